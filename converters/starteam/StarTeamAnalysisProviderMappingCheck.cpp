// Every active mapping must meet the analysed history: one that matches no folder or file names a
// path the view never had (a typo, or a path without its leading separator), and a run that went
// on would migrate nothing for it and still end as a success.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/core/Text.h"
#include "platform/toolkit/MigrationException.h"

#include <algorithm>

namespace vantrel::converters::starteam {

namespace {

struct PendingMapping {
    std::string View;
    std::string Path;
    toolkit::VersionControlMapping Mapping;
};

} // namespace

void StarTeamAnalysisProvider::CheckEveryMappingMatches(const ChangesetList& changesets) const {
    std::vector<PendingMapping> pending;
    for (const std::string& view : m_session.GetMappedBranches(false)) {
        if (m_passedOverViews.contains(core::FoldCase(view)))
            continue;
        for (const toolkit::VersionControlMapping& mapping : m_session.GetBranchMappings(view)) {
            if (mapping.Cloak)
                continue;
            std::string path, branch;
            framework::CommonVersionControlSession::SplitBranchPrefix(mapping.Source, path, branch);
            pending.push_back({view, path, mapping});
        }
    }
    const framework::PathMatcher& matcher = Matcher();
    // A deleted item that discovery left out (with its Warning) is no typo.
    std::erase_if(pending, [&](const PendingMapping& entry) {
        return std::any_of(m_deletedItemsLeftOut.begin(), m_deletedItemsLeftOut.end(), [&](const auto& left) {
            return core::FoldCase(left.first) == core::FoldCase(entry.View) && !entry.Path.empty() &&
                   (matcher.IsAtOrBelow(left.second, entry.Path) ||
                    matcher.IsAtOrBelow(entry.Path, left.second));
        });
    });
    for (const ChangesetPtr& changeset : changesets) {
        if (pending.empty())
            return;
        if (!changeset)
            continue;
        for (const auto& file : changeset->ReadOnlyFiles())
            std::erase_if(pending, [&](const PendingMapping& entry) {
                return core::FoldCase(file->Branch()) == core::FoldCase(entry.View) && !entry.Path.empty() &&
                       matcher.IsAtOrBelow(file->Name(), entry.Path);
            });
    }
    if (pending.empty())
        return;
    std::string named;
    for (const PendingMapping& entry : pending)
        named += (named.empty() ? "" : ", ") + entry.View + ":" + entry.Path + " (to " +
                 entry.Mapping.Target + ")";
    throw toolkit::MigrationException(
        (pending.size() == 1 ? "The mapping " : "The mappings ") + named +
        (pending.size() == 1 ? " matches" : " match") + " no folder or file of the StarTeam project " +
        m_projectName +
        "; nothing is migrated. A source is the view, a colon and the folder's path, which starts with " +
        "\\ and the view's root folder (" + pending.front().View + ":\\Root\\src).");
}

} // namespace vantrel::converters::starteam
