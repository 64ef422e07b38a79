#pragma once

// For tests of local times: the process's time zone set for a scope.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vantrel::core::testing {

// Sets TZ to `zone` and puts back the value before it, or none, when it goes; tzset after each
// change, since the C library reads TZ only then.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* previous = std::getenv("TZ")) {
            m_previous = previous;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedZone() {
        if (m_previous) {
            ::setenv("TZ", m_previous->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    std::optional<std::string> m_previous;
};

} // namespace vantrel::core::testing
