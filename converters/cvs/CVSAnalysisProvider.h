#pragma once

#include "converters/cvs/CVSBranch.h"
#include "converters/cvs/CVSChangeset.h"
#include "converters/cvs/CVSChangesetComparer.h"
#include "converters/cvs/CVSHistoryItem.h"
#include "converters/cvs/CVSTag.h"
#include "framework/CommonAnalysisProvider.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vantrel::converters::cvs {

class CVSVersionControlSession;

namespace detail {
class LogLineReader;
}

// The converter's history store. The log parser fills it from a `cvs log` of the whole module:
// every file's revisions with predecessor links, one single-revision changeset per revision (in
// CVSChangesetComparer order), the module's tags and branches and each file's branch points.
// Consolidate then merges the one-revision changesets into multi-file changesets: by commit id
// when asked, then by the framework's window (same author and comment, at most two hours
// apart), cut where a tag names a file of the open changeset. Folders are not versioned.
class CVSAnalysisProvider : public framework::CommonAnalysisProvider<CVSChangeset, CVSHistoryItem> {
public:
    using TagPtr = std::shared_ptr<CVSTag>;
    using BranchPtr = std::shared_ptr<CVSBranch>;

    // The first revision of a file and the suffix of a first revision on a branch. A file whose
    // own log lists the vendor-import revision starts there instead.
    struct RevisionRules {
        std::string InitialRevision;
        std::string BranchStartSuffix;
    };
    static constexpr const char* DefaultInitialRevision = "1.1";
    static constexpr const char* VendorImportRevision = "1.1.1.1";
    static constexpr const char* BranchStartSuffixText = ".1";
    // Item names are this prefix followed by the log's working-file path.
    static constexpr const char* PathPrefix = "/";
    // Where the changesets collected before a doubly listed revision are written, beside the log.
    static constexpr const char* DuplicateDiagnosticFileName = "DuplicateRevisions.xml";

    CVSAnalysisProvider();

    // --- what the parser fills ---
    ChangesetList ParsedChangesets;
    ChangesetList ConsolidatedChangesets;
    std::map<std::string, TagPtr> Tags;
    std::map<std::string, BranchPtr> Branches;
    std::map<std::string, ItemList> FileRevisions;
    std::map<std::string, std::map<std::string, std::string>> FileBranchPoints;
    // Per file path; a file not listed takes the defaults.
    std::map<std::string, RevisionRules> FileRevisionRules;
    RevisionRules RulesFor(const std::string& path) const;

    bool UseCommitIdForConsolidation = false;
    // Which tag names are kept; none: all.
    std::function<bool(const std::string&)> TagFilter;
    // The branch filter asks its per-branch mapping table; none: every branch passes.
    CVSVersionControlSession* Session = nullptr;

    // Parses the whole log (decoded strictly from `encoding`, default UTF-8; bytes that do not
    // decode are kept as \xNN, with one warning per file). Every failure is a MigrationException
    // naming the log, the line, the working file and the fault, and leaves the store empty.
    bool ParseLogFile(const std::string& logPath, const std::string& encoding = {});

    // Merges the parsed changesets: by commit id when UseCommitIdForConsolidation (one group per
    // commit id and branch, a file's second revision starting a new group), then by the window.
    bool Consolidate();

    void SaveParsedChangesets(const std::string& path) { SaveChangesets(path, ParsedChangesets); }
    void SaveConsolidatedChangesets(const std::string& path) { SaveChangesets(path, ConsolidatedChangesets); }

    bool RegisterTag(const ItemPtr& item, const std::string& name);
    bool RegisterBranch(const ItemPtr& item, const std::string& name);
    bool RegisterBranchPoint(const ItemPtr& item, const std::string& name);

    // The automatic comments cvs gives the dead first revision of a file added on a branch.
    static std::string InitiallyAddedComment(const std::string& fileName, const std::string& branch);
    static constexpr const char* AutoCommentStart = "file ";
    static constexpr const char* AutoCommentReplacement = "file";

protected:
    void AugmentCommentForConsolidation(CVSChangeset& changeset) override;
    bool ShouldCloseOutChangeset(const CVSChangeset& open, const core::DateTime& date) override;
    void WriteItem(framework::AnalysedHistoryWriter& writer, const CVSHistoryItem& item) override;
    void WriteExtraInformation(framework::AnalysedHistoryWriter& writer) override;
    bool FoldersAreVersioned() const override { return false; }

private:
    struct FileHeader;
    void ParseFile(detail::LogLineReader& reader, const std::string& path, const std::string& logPath);
    FileHeader ParseFileHeader(detail::LogLineReader& reader, const std::string& path);
    ItemList ParseRevisions(detail::LogLineReader& reader, const std::string& path, long long count,
                            RevisionRules& rules, ChangesetList& changesets);
    bool PassesTagFilter(const std::string& name);
    bool PassesBranchFilter(const std::string& name);
    void Clear();

    // The parse's sorted set of changesets and the changesets in the order they were collected.
    std::set<ChangesetPtr, CVSChangesetComparer>* m_sorted = nullptr;
    std::vector<ChangesetPtr>* m_collected = nullptr;
    // The revisions of the file being parsed that carry their own keyword option.
    std::set<const CVSHistoryItem*> m_ownKeywordOption;
    std::map<std::string, bool> m_tagAnswers;
    std::map<std::string, bool> m_branchAnswers;
};

} // namespace vantrel::converters::cvs
