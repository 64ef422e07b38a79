#include "platform/toolkit/SessionVariables.h"

#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"

namespace vantrel::toolkit {

std::shared_ptr<DataAccessManager> SessionVariables::Database() const {
    auto database = DataAccessManager::Current();
    if (!database) {
        throw MigrationException(
            "The variables of session '" + m_sessionId +
            "' need the migration database, which is not set up; load the configuration first.");
    }
    return database;
}

std::string SessionVariables::GetSessionVariable(std::string_view name) const {
    auto value = Database()->ExecuteScalar(
        Statements::GetSessionVariable,
        {SqlParameter::Text("SessionId", m_sessionId), SqlParameter::Text("Name", name)});
    if (!value) {
        return {};
    }
    return SqlRow(nullptr, {*value}).Text(0);
}

void SessionVariables::SetSessionVariable(std::string_view name, std::string_view value) {
    Database()->ExecuteNonQuery(Statements::SetSessionVariable,
                                {SqlParameter::Text("SessionId", m_sessionId),
                                 SqlParameter::Text("Name", name), SqlParameter::Text("Value", value)});
}

} // namespace vantrel::toolkit
