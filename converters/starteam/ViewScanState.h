#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::converters::starteam {

// What the deleted-item scan knows of one item: the view in which it was seen or found deleted
// (or all views, or none), whether it was found as a deleted item there, and the views for which
// an all-views state does not hold.
class ViewScanState {
public:
    static constexpr std::int32_t AllViews = -1;
    static constexpr std::int32_t NoViews = -2;

    ViewScanState() = default;
    ViewScanState(std::int32_t viewId, bool complete) : m_viewId(viewId), m_complete(complete) {}
    ViewScanState(std::int32_t seenViewId, std::int32_t stateViewId, bool complete) {
        Record(seenViewId, stateViewId, complete);
    }

    // A state that names no real view yet (negative) takes the new view and flag and forgets its
    // exclusions; one that names a real view keeps it.
    void Record(std::int32_t seenViewId, std::int32_t stateViewId, bool complete);
    // Its own view; never for NoViews; for AllViews every view but the excluded ones.
    bool IsCovered(std::int32_t viewId) const;

    std::int32_t ViewId() const { return m_viewId; }
    bool Complete() const { return m_complete; }
    const std::vector<std::int32_t>& ExcludedIds() const { return m_excludedIds; }
    std::vector<std::int32_t>& ExcludedIds() { return m_excludedIds; }

    // "view ID, complete|incomplete".
    std::string ToString() const;

private:
    std::int32_t m_viewId = AllViews;
    bool m_complete = false;
    std::vector<std::int32_t> m_excludedIds;
};

} // namespace vantrel::converters::starteam
