#pragma once

#include "platform/toolkit/DataAccessManager.h"

#include <string>

namespace vantrel::configuration {

// The framework's database access over a connection string that a page built: the file it names
// is resolved against the configuration's folder as the framework resolves it at a run.
class MigrationDatabaseAccess : public toolkit::DataAccessManager {
public:
    MigrationDatabaseAccess(const std::string& connectionString, const std::string& databaseName,
                            const std::string& provider, const std::string& server,
                            const std::string& configurationFolder);

    std::string ConnectionString() const override { return m_connectionString; }
    std::string DatabaseName() const override { return m_databaseName; }

private:
    std::string m_connectionString;
    std::string m_databaseName;
};

} // namespace vantrel::configuration
