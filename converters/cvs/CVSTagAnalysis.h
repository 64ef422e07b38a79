#pragma once

#include "converters/cvs/CVSAnalysisEngine.h"

#include <map>
#include <set>
#include <string>

namespace vantrel::converters::cvs {

// The analysis pass that turns each tag into a label changeset: one label item per tagged
// revision that is migrated (or its nearest migrated revision of the same content), plus the
// folder items up to the mapping root, all on the branch the tag belongs to. A CVS tag may name
// revisions on several branches; the pass decides which branch it belongs to, warns about tags
// that span branches, and appends the label changesets after every other changeset.
class CVSTagAnalysis {
public:
    using ChangesetList = CVSAnalysisEngine::ChangesetList;
    using ChangesetPtr = CVSAnalysisEngine::ChangesetPtr;
    using ItemPtr = CVSAnalysisEngine::ItemPtr;
    // Path -> the folder label item of one label changeset.
    using FolderItems = std::map<std::string, ItemPtr>;

    // The branch `cvs import` makes, whatever name it was given, and the revision it imports.
    static constexpr const char* VendorBranchNumber = "1.1.1";
    static constexpr const char* VendorImportRevision = "1.1.1.1";
    // The State of folder label items; the folder of a file at the module's top.
    static constexpr const char* FolderState = "folder";
    static constexpr const char* RootFolder = "/";
    // The message-log texts of a tag across branches.
    static constexpr const char* TrunkAndBranchMessage =
        "The tag names revisions on the trunk and on one branch; it is labelled on the branch.";
    static constexpr const char* ManyBranchesMessage =
        "The tag names revisions on several branches; each revision is labelled on its own branch.";
    static constexpr const char* LeftOutMessage =
        "The tagged revision is not migrated and differs from every earlier migrated revision, so the "
        "label leaves the file out.";

    explicit CVSTagAnalysis(CVSAnalysisEngine& engine);

    // Appends the label changesets to `changesets`; `labelMap` gets each label changeset whose
    // items lie on one branch, mapped to that branch.
    void AnalyseTags(ChangesetList& changesets,
                     const std::map<std::string, CVSAnalysisProvider::TagPtr>& tags,
                     CVSAnalysisEngine::ChangesetBranchMap& labelMap);

    // True when every file that `tag` names on `child` has the child's branch point on `parent`.
    bool TagHasParentChildRelationship(const CVSTag& tag, const std::string& parent,
                                       const std::string& child);

    void AddLabelFolderChain(const ChangesetPtr& label, const ItemPtr& item, FolderItems& folders);

    // The revision lies on the vendor branch (not on the trunk it stands for).
    static bool IsOnVendorBranch(const CVSHistoryItem& revision);

private:
    void AnalyseTag(ChangesetList& changesets, const CVSTag& tag,
                    CVSAnalysisEngine::ChangesetBranchMap& labelMap);
    std::vector<std::string> CandidateBranches(const CVSTag& tag);
    void PruneParents(const CVSTag& tag, std::vector<std::string>& candidates);
    ItemPtr ChooseRevision(const ItemPtr& revision);
    ItemPtr Migrated(const ItemPtr& revision, const ItemPtr& chosen);

    CVSAnalysisEngine& m_engine;
    // One label item per (branch, path, revision), shared by the tags that name it.
    std::map<std::string, ItemPtr> m_labelItems;
    // The changesets of the list as the pass found it: what is migrated.
    std::set<const CVSChangeset*> m_listed;
};

} // namespace vantrel::converters::cvs
