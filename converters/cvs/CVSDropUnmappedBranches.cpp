// Changesets of branches that no mapping names are left out (a changeset holds one branch).

#include "converters/cvs/CVSAnalysisEngine.h"
#include "converters/cvs/CVSMappingHelper.h"

#include <algorithm>

namespace vantrel::converters::cvs {

// Goes by the branch of the first file, which stands for the whole changeset; remove_if keeps the
// order of those that stay.
void CVSAnalysisEngine::DropUnmappedBranches(ChangesetList& changesets) {
    // Remembers the answer per branch, so IsBranchMapped runs once for each branch name rather
    // than once per changeset.
    std::map<std::string, bool> mapped;
    changesets.erase(
        std::remove_if(
            changesets.begin(), changesets.end(),
            [&](const ChangesetPtr& changeset) {
                const auto& files = changeset->ReadOnlyFiles();
                if (files.empty()) {
                    // No file means no branch to judge by, so the changeset stays.
                    return false;
                }
                const std::string& branch = files.front()->Branch();
                auto known = mapped.find(branch);
                if (known == mapped.end()) {
                    known = mapped.emplace(branch, CVSMappingHelper::IsBranchMapped(branch, Session())).first;
                }
                return !known->second;
            }),
        changesets.end());
}

} // namespace vantrel::converters::cvs
