#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace vantrel::framework::detail {

// The one lock per target collection under which back-dated check-in times are chosen and
// checked in, so that two sessions of the process never interleave dates the server refuses.
class CheckinClock {
public:
    // The clock of a collection, by its folder (or URI); process-wide.
    static std::shared_ptr<CheckinClock> ForCollection(const std::string& key);

    std::mutex& Lock() { return m_lock; }

private:
    std::mutex m_lock;
};

} // namespace vantrel::framework::detail
