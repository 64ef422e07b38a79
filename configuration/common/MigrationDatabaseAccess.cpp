/*
 * Resolves the provider, server, database name and connection string against the configuration
 * folder to build the base class, and keeps the connection string and database name as they were
 * passed in, which is what the overrides return.
 */
#include "configuration/common/MigrationDatabaseAccess.h"

namespace vantrel::configuration {

MigrationDatabaseAccess::MigrationDatabaseAccess(const std::string& connectionString,
                                                 const std::string& databaseName, const std::string& provider,
                                                 const std::string& server,
                                                 const std::string& configurationFolder)
    : toolkit::DataAccessManager(toolkit::ResolveDatabaseSettings(provider, server, databaseName,
                                                                  connectionString, configurationFolder)),
      m_connectionString(connectionString), m_databaseName(databaseName) {}

} // namespace vantrel::configuration
