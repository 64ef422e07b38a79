// The view tree: which views are analysed, each with the view whose history it continues.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/core/Text.h"
#include "platform/toolkit/MigrationException.h"

#include <set>

namespace vantrel::converters::starteam {

using toolkit::MigrationException;
namespace st = vantrel::starteam;

// An empty name counts as not mapped, and the mapping helper is not asked.
bool StarTeamAnalysisProvider::HasActiveMapping(const std::string& viewName) const {
    return !viewName.empty() && StarTeamMappingHelper::HasActiveMapping(viewName, &m_session);
}

// Compares names without regard to case and throws unless exactly one view matches, so a result
// that is returned always holds a view and the caller may dereference it.
std::optional<st::View> StarTeamAnalysisProvider::FindMappedView(const st::ViewCollection& views,
                                                                 const std::string& name) const {
    // Mappings, migration items and check-outs find views by name: a name must name one view.
    const std::string folded = core::FoldCase(name);
    std::optional<st::View> found;
    int count = 0;
    for (const st::View& view : views)
        if (core::FoldCase(view.Name()) == folded) {
            if (!found)
                found = view;
            // Counting goes on after the first match, so that the error can state how many views
            // share the name.
            ++count;
        }
    if (count == 0)
        throw MigrationException("The mapped view \"" + name + "\" is not a view of the StarTeam project " +
                                 m_projectName + ".");
    if (count > 1)
        throw MigrationException("The mapped view \"" + name + "\" names " + std::to_string(count) +
                                 " views of the StarTeam project " + m_projectName +
                                 "; a mapped view must have a name of its own.");
    return found;
}

// Works in three steps: choose the candidate views, sort them into roots and branches, then give
// each branch its nearest analysed ancestor. The result maps a view's id to its parent's id, or to
// nothing where a tree begins. The ancestor and mapping queries below read the members filled
// here, so this must run first.
const StarTeamAnalysisProvider::ViewTree& StarTeamAnalysisProvider::BuildViewTree() {
    const st::Project project = GetProject();
    const st::ViewCollection views = project.Views();
    const bool scanAllViews = m_session.Settings().GetBool("ScanAllViews", true);

    std::map<int, st::View> candidates;
    for (const std::string& name : m_session.GetMappedBranches(false)) {
        if (name == ForbiddenViewName)
            throw MigrationException(std::string("A mapping names the view \"") + ForbiddenViewName +
                                     "\", which is the template key of the mappings and no StarTeam view.");
        // The lookup runs in both modes, so a mapped name that is missing or ambiguous stops the
        // run even when all views are scanned.
        const st::View view = *FindMappedView(views, name);
        if (!scanAllViews)
            candidates.emplace(view.ViewID(), view);
    }
    if (scanAllViews) {
        for (const st::View& view : views)
            candidates.emplace(view.ViewID(), view);
    } else {
        // The branch views above a mapped one carry the history it continues.
        std::vector<st::View> pending;
        // Copied first, because the climb below adds to the candidates and should start only from
        // the mapped views.
        for (const auto& [id, view] : candidates)
            pending.push_back(view);
        for (const st::View& start : pending) {
            std::optional<st::View> current = start;
            while (current && current->IsBranch()) {
                std::optional<st::View> parent = current->ParentView();
                // The climb may stop at a parent that is already a candidate: either it is mapped
                // and has a climb of its own, or an earlier climb added it and went on from there.
                if (!parent || candidates.contains(parent->ViewID()))
                    break;
                candidates.emplace(parent->ViewID(), *parent);
                current = parent;
            }
        }
    }

    m_viewTree.clear();
    m_parentIds.clear();
    std::set<int> rootsOrBlank;
    std::set<int> mappedReferences;
    for (const auto& [id, view] : candidates) {
        CacheView(view);
        m_viewNames[id] = view.Name();
        std::optional<st::View> parent = view.ParentView();
        std::string flags;
        for (const auto& [flag, on] : view.Flags())
            if (on)
                flags += (flags.empty() ? "" : ", ") + flag;
        DetailLine("View " + view.Name() + " (id " + std::to_string(id) + ", created " +
                   view.CreatedTime().ToIsoString() + ", parent " + (parent ? parent->Name() : "(none)") +
                   "): " + flags);
        // A root view gets no entry in the parent map, which is where the climbs through that map
        // end.
        if (view.IsRoot()) {
            m_viewTree[id] = std::nullopt;
            rootsOrBlank.insert(id);
            continue;
        }
        // Recorded for reference views that are not analysed as well, so a branch below one of
        // them can still climb through it to an analysed view.
        if (parent)
            m_parentIds[id] = parent->ViewID();
        if (view.IsBranch() || view.IsBranchAll() || view.IsBranchOnShare()) {
            // Empty for now. The parent is filled in by the next loop, because candidates come in
            // id order and the parent may not have been classified yet.
            m_viewTree[id] = std::nullopt;
        } else if (view.IsBranchNone() && view.IsNonDerived()) {
            // A view that neither branches nor derives from its parent shares no history with it
            // and begins a tree of its own.
            m_viewTree[id] = std::nullopt;
            rootsOrBlank.insert(id);
        } else if (HasActiveMapping(view.Name())) {
            // A reference view is analysed only when it is mapped, and then begins its own tree.
            // Its id is kept apart because its direct children are treated differently below.
            m_viewTree[id] = std::nullopt;
            mappedReferences.insert(id);
        } else {
            DetailLine("The reference view " + view.Name() + " has no active mapping and is not analysed.");
        }
    }
    for (auto& [id, treeParent] : m_viewTree) {
        if (rootsOrBlank.contains(id) || mappedReferences.contains(id))
            continue;
        auto parent = m_parentIds.find(id);
        if (parent != m_parentIds.end() && mappedReferences.contains(parent->second))
            continue; // a child of a mapped reference view starts a tree of its own
        std::optional<int> found;
        std::set<int> seen;
        // Climbs to the nearest ancestor in the tree. If view 30 lies under an unmapped reference
        // view 20, and 20 under the analysed view 10, then 30 gets 10 as its parent. The set of
        // seen ids ends the climb if the parent links form a circle.
        for (auto step = parent; step != m_parentIds.end() && seen.insert(step->second).second;
             step = m_parentIds.find(step->second)) {
            if (m_viewTree.contains(step->second)) {
                found = step->second;
                break;
            }
            if (!m_parentIds.contains(step->second) && !candidates.contains(step->second)) {
                // An ancestor outside the candidates: look its own parent up through the client.
                const st::View ancestor = GetView(step->second);
                // Storing the grandparent lets the loop's own step find it next; without this
                // entry the climb would end here.
                if (auto grand = ancestor.ParentView())
                    m_parentIds[ancestor.ViewID()] = grand->ViewID();
            }
        }
        // A branch without an analysed ancestor would have no history to continue, so the run
        // stops instead of treating it as a root.
        if (!found)
            throw MigrationException("The view " + m_viewNames[id] + " (id " + std::to_string(id) +
                                     ") has no ancestor among the analysed views.");
        treeParent = found;
    }
    m_mappedReferenceIds = mappedReferences;
    m_hasViewTree = true;
    for (const auto& [id, treeParent] : m_viewTree) {
        const st::View view = GetView(id);
        DetailLine("View tree: " + view.Name() + " (id " + std::to_string(id) + "), parent " +
                   (treeParent ? m_viewNames[*treeParent] : std::string("(none)")) + ", base configuration " +
                   view.BaseConfiguration().ToString());
    }
    return m_viewTree;
}

// Lists the tree level by level, so a parent's id comes before those of its children. If 2 and 4
// are children of 1, and 3 is a child of 2, then 1 comes first, 2 and 4 next, and 3 last.
std::vector<int> StarTeamAnalysisProvider::ParentsFirst() const {
    std::vector<int> order;
    std::vector<int> level;
    for (const auto& [id, parent] : m_viewTree)
        if (!parent)
            level.push_back(id);
    while (!level.empty()) {
        order.insert(order.end(), level.begin(), level.end());
        std::vector<int> next;
        for (int parentId : level)
            for (const auto& [id, parent] : m_viewTree)
                if (parent && *parent == parentId)
                    next.push_back(id);
        level = std::move(next);
    }
    return order;
}

// Gives nothing both for a view that begins a tree and for one that is not in the tree.
std::optional<st::View> StarTeamAnalysisProvider::GetParentView(const st::View& view) {
    auto found = m_viewTree.find(view.ViewID());
    if (found == m_viewTree.end() || !found->second)
        return std::nullopt;
    return GetView(*found->second);
}

// The search begins at the view's parent, so a mapping of the view itself does not count. The
// result is cleared first and stays empty when false is returned.
bool StarTeamAnalysisProvider::TryGetMappedAncestorView(const st::View& view,
                                                        std::optional<st::View>& result) {
    result.reset();
    auto found = m_viewTree.find(view.ViewID());
    std::set<int> seen;
    while (found != m_viewTree.end() && found->second && seen.insert(*found->second).second) {
        const int parentId = *found->second;
        auto name = m_viewNames.find(parentId);
        if (name != m_viewNames.end() && HasActiveMapping(name->second)) {
            result = GetView(parentId);
            return true;
        }
        found = m_viewTree.find(parentId);
    }
    return false;
}

std::optional<st::View> StarTeamAnalysisProvider::GetMappedAncestorView(const st::View& view) {
    std::optional<st::View> result;
    TryGetMappedAncestorView(view, result);
    return result;
}

// Climbs from the view's parent and counts mappings only once the given ancestor has been reached.
// In the chain 40, 30, 20, 10 with ancestor 20, a mapping of 30 is ignored, while one of 20 or 10
// gives true. If the ancestor is not above the view, the answer is false.
bool StarTeamAnalysisProvider::IsMappedAtOrAbove(const st::View& view, const st::View& ancestor) {
    auto found = m_viewTree.find(view.ViewID());
    std::set<int> seen;
    bool reached = false;
    while (found != m_viewTree.end() && found->second && seen.insert(*found->second).second) {
        const int parentId = *found->second;
        reached = reached || parentId == ancestor.ViewID();
        auto name = m_viewNames.find(parentId);
        if (reached && name != m_viewNames.end() && HasActiveMapping(name->second))
            return true;
        found = m_viewTree.find(parentId);
    }
    return false;
}

bool StarTeamAnalysisProvider::IsMappedReferenceView(const st::View& view) const {
    return m_mappedReferenceIds.contains(view.ViewID());
}

core::DateTime StarTeamAnalysisProvider::NotBeforeReferenceView(const st::View& view,
                                                                const core::DateTime& date) const {
    // Before it was made the view held nothing: the parent's older revisions are its start.
    return IsMappedReferenceView(view) ? std::max(date, view.CreatedTime()) : date;
}

// Follows the parent ids recorded from the client and not the tree, so views that are not analysed
// count as ancestors too. The climb starts at the parent, so a view is not taken as its own
// descendant.
bool StarTeamAnalysisProvider::IsDescendantById(int viewId, int ancestorId) const {
    std::set<int> seen;
    for (auto parent = m_parentIds.find(viewId);
         parent != m_parentIds.end() && seen.insert(parent->second).second;
         parent = m_parentIds.find(parent->second))
        if (parent->second == ancestorId)
            return true;
    return false;
}

// Reads the same recorded parents, one step up; a root view has no entry and gives false.
bool StarTeamAnalysisProvider::IsDirectChildById(int viewId, int parentId) const {
    auto parent = m_parentIds.find(viewId);
    return parent != m_parentIds.end() && parent->second == parentId;
}

} // namespace vantrel::converters::starteam
