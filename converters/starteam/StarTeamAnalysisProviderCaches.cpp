// Views and projects fetched once and cached; the connection recycled with the caches dropped.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamProvider.h"
#include "platform/core/Text.h"
#include "platform/starteam/Server.h"
#include "platform/toolkit/MigrationException.h"

#include <fstream>
#include <unistd.h>

namespace vantrel::converters::starteam {

using toolkit::MigrationException;
namespace st = vantrel::starteam;

// Multiplies the resident page count, the second number in statm, by the page size: 2500 pages of
// 4096 bytes give 10240000. An unreadable file yields 0 instead of an error, because the figure
// only feeds messages.
std::int64_t StarTeamAnalysisProvider::MemoryInUse() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// The cache key ignores case. A missing project throws and leaves no cache entry, so a later call
// asks the server again.
st::Project StarTeamAnalysisProvider::GetProject() {
    const std::string key = core::FoldCase(m_projectName);
    if (auto cached = m_projectCache.find(key); cached != m_projectCache.end())
        return cached->second;
    std::optional<st::Project> project = m_server->Projects().FindByName(m_projectName);
    if (!project)
        throw MigrationException("The StarTeam server " + m_endpoint.ServerText() + " has no project \"" +
                                 m_projectName + "\".");
    m_projectCache.emplace(key, *project);
    return *project;
}

st::View StarTeamAnalysisProvider::GetView(int viewId) {
    if (auto cached = m_viewCache.find(viewId); cached != m_viewCache.end())
        return cached->second;
    const st::Project project = GetProject();
    const st::ViewCollection views = project.Views();
    std::optional<st::View> view = views.FindByID(viewId);
    if (!view) {
        // Second attempt for a view that the lookup by id does not return although the project
        // lists it.
        for (const st::View& candidate : views)
            if (candidate.ViewID() == viewId) {
                DetailLine("The view " + std::to_string(viewId) +
                           " was found by a walk of the project's views.");
                view = candidate;
                break;
            }
    }
    if (!view)
        throw MigrationException("The StarTeam project " + m_projectName + " has no view with the id " +
                                 std::to_string(viewId) + ".");
    CacheView(*view);
    return *view;
}

void StarTeamAnalysisProvider::CacheView(const st::View& view) {
    m_viewCache.insert_or_assign(view.ViewID(), view);
}

// The server pointer is taken anew and both caches are emptied, because what they hold came
// through the old connection. A caller must go on with the returned view instead of its own. The
// result is empty only if no view was passed; a view that cannot be found again throws. The freed
// figure is negative if memory grew.
std::optional<st::View> StarTeamAnalysisProvider::RecycleConnection(const std::optional<st::View>& view) {
    const std::int64_t before = MemoryInUse();
    m_endpoint.Reconnect();
    m_server = &m_endpoint.GetServer();
    m_viewCache.clear();
    m_projectCache.clear();
    const std::int64_t after = MemoryInUse();
    DetailLine("Connection recycled: freed " + std::to_string(before - after) + " bytes (before " +
               std::to_string(before) + ", after " + std::to_string(after) + ")");
    if (!view)
        return std::nullopt;
    return GetView(view->ViewID());
}

} // namespace vantrel::converters::starteam
