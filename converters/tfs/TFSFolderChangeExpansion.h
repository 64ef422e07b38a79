#pragma once

#include "converters/tfs/TFSChangeset.h"
#include "converters/tfs/TFSHistoryItem.h"
#include "framework/CommonAnalysisProvider.h"
#include "framework/CommonChangeKind.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::tfs {
class VersionControlServer;
}
namespace vantrel::toolkit {
class VersionControlSession;
}

namespace vantrel::converters::tfs {

// A branch, rename or undelete of a folder shows in a source changeset as one change on the folder
// and one on every item below it; a label holds one entry per labelled item. This expansion
// compares what the changeset (or label) holds below such a folder with what the source server
// held below the folder's source at one version. Where the two agree item for item, the children
// are dropped (or keep only what else they changed) and the folder becomes one operation pinned
// to that version; where they do not, each sub-folder is tried on its own. Branch and rename
// entries whose source is a deleted version are dropped.
class TFSFolderChangeExpansion {
public:
    using Provider = framework::CommonAnalysisProvider<TFSChangeset, TFSHistoryItem>;
    using ItemPtr = std::shared_ptr<TFSHistoryItem>;
    using ItemList = std::vector<ItemPtr>;

    // The server, the session (for its mappings) and the provider are borrowed for the
    // expansion's life.
    TFSFolderChangeExpansion(const vantrel::tfs::VersionControlServer& source,
                             const toolkit::VersionControlSession& session, const Provider& provider);

    // Traces each folder operation looked at.
    void SetVerbose(bool verbose) { m_verbose = verbose; }

    // Expands and collapses the folder operations of one kind (Branch, Rename, Undelete or Label)
    // in the changeset's Files, in place. Another kind raises MigrationException naming it. A
    // folder whose source version cannot be told, or any failure but a MigrationException, ends
    // the expansion with an error trace; the changeset keeps the items it has at that moment.
    void ExpandFolderChanges(TFSChangeset& changeset, framework::CommonChangeKind kind);
    // The same, leaving the given folders as they are: a label page that holds only part of a
    // folder's content cannot tell whether the folder stands for it.
    void ExpandFolderChanges(TFSChangeset& changeset, framework::CommonChangeKind kind,
                             const std::set<const TFSHistoryItem*>& keep);

    // The name order of folder look-up, made total: items of one path put the live one first,
    // then the deleted ones by deletion id.
    static bool FolderLookupLess(const ItemPtr& a, const ItemPtr& b);

private:
    // A deleted version by identity: (item id, deletion id).
    using DeletedVersions = std::set<std::pair<int, int>>;

    struct Operation {
        TFSChangeset* Changeset = nullptr;
        framework::CommonChangeKind Kind = framework::CommonChangeKind::None;
        // The version both compared and pinned to.
        int Version = 0;
        DeletedVersions DeletedSources;
    };

    // False when the expansion must end (traced).
    bool ExpandOne(TFSChangeset& changeset, framework::CommonChangeKind kind, const ItemPtr& folder);
    // The version the folder's operation is compared at, over its own subtree only; none when an
    // item lacks the version it needs (traced).
    std::optional<int> SourceVersion(const TFSChangeset& changeset, framework::CommonChangeKind kind,
                                     const ItemPtr& folder, const ItemList& operations) const;
    void MatchFolderOperation(const std::string& folderPath, Operation& operation, const ItemList& changed,
                              const ItemList& serverChildren);
    bool ContentsAgree(const Operation& operation, const TFSHistoryItem& folder, const std::string& source,
                       const ItemList& changed, const ItemList& serverChildren) const;
    void Collapse(Operation& operation, const ItemPtr& folder, const ItemList& changed);
    std::shared_ptr<TFSChangeset> PinnedChangeset(const Operation& operation, const ItemList& changed) const;

    const vantrel::tfs::VersionControlServer& m_source;
    const toolkit::VersionControlSession& m_session;
    const Provider& m_provider;
    bool m_verbose = false;
};

} // namespace vantrel::converters::tfs
