#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vantrel::toolkit {

class DataAccessManager;

// Named text values of one session kept in the migration database across runs (the last
// start time, the last check-in time). An absent variable reads as "".
class SessionVariables {
public:
    explicit SessionVariables(std::string sessionId) : m_sessionId(std::move(sessionId)) {}

    std::string GetSessionVariable(std::string_view name) const;
    void SetSessionVariable(std::string_view name, std::string_view value);

    const std::string& SessionId() const { return m_sessionId; }

private:
    std::shared_ptr<DataAccessManager> Database() const;
    std::string m_sessionId;
};

} // namespace vantrel::toolkit
