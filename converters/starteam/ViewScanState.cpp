/*
 * Keeps which view a scan state stands for and whether it is complete, and answers whether a given
 * view is covered by it.
 */
#include "converters/starteam/ViewScanState.h"

#include <algorithm>

namespace vantrel::converters::starteam {

void ViewScanState::Record(std::int32_t /*seenViewId*/, std::int32_t stateViewId, bool complete) {
    if (m_viewId >= 0)
        return;
    m_viewId = stateViewId;
    m_complete = complete;
    m_excludedIds.clear();
}

bool ViewScanState::IsCovered(std::int32_t viewId) const {
    if (m_viewId == viewId)
        return true;
    // Exclusions count only for a state that spans all views; a single-view state covers just its
    // own id.
    if (m_viewId != AllViews)
        return false;
    return std::find(m_excludedIds.begin(), m_excludedIds.end(), viewId) == m_excludedIds.end();
}

std::string ViewScanState::ToString() const {
    return "view " + std::to_string(m_viewId) + ", " + (m_complete ? "complete" : "incomplete");
}

} // namespace vantrel::converters::starteam
