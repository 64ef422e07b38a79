#include "framework/detail/CommonMigrationEngineClock.h"

#include <map>

namespace vantrel::framework::detail {

std::shared_ptr<CheckinClock> CheckinClock::ForCollection(const std::string& key) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<CheckinClock>> clocks;
    std::lock_guard guard(lock);
    auto& clock = clocks[key];
    if (!clock) {
        clock = std::make_shared<CheckinClock>();
    }
    return clock;
}

} // namespace vantrel::framework::detail
