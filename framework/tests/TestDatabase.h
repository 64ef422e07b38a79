#pragma once

#include "platform/toolkit/DataAccessManager.h"

#include <memory>
#include <string>

namespace vantrel::framework::testsupport {

// A migration database named "migration" in `folder`, with the framework's schema.
inline std::shared_ptr<toolkit::DataAccessManager> CreateTestDatabase(const std::string& folder) {
    toolkit::DatabaseSettings settings;
    settings.Name = "migration";
    settings.FilePath = folder + "/migration.db";
    auto database = std::make_shared<toolkit::DataAccessManager>(settings);
    database->CreateSchema();
    return database;
}

} // namespace vantrel::framework::testsupport
