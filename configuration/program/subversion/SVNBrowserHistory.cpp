/*
 * Passes a history walk on to the repository browser and narrows the revisions it reports from 64
 * to 32 bits.
 */
#include "configuration/program/subversion/SVNBrowserHistory.h"

#include "configuration/program/subversion/SVNRepositoryBrowser.h"

#include <algorithm>
#include <limits>

namespace vantrel::setwright {

std::optional<std::vector<std::string>>
SVNBrowserHistory::GetHistoricalChildrenFolders(const std::string& path, std::int32_t start, std::int32_t end,
                                                const SVNBrowserCallback& callback) {
    // The callback is held by reference, so the lambda must not be called after this call returns.
    return m_browser->GetHistoricalChildrenFolders(
        path, start, end, [&callback](std::int64_t revision, const std::vector<std::string>& found) {
            if (callback) {
                // Clamping keeps the cast in range: 3000000000 is reported as 2147483647 and -1 as
                // 0.
                callback(static_cast<std::int32_t>(
                             std::clamp<std::int64_t>(revision, 0, std::numeric_limits<std::int32_t>::max())),
                         found);
            }
        });
}

} // namespace vantrel::setwright
