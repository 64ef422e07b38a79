#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace vantrel::configuration {

// The migration database of one configuration file, as its database pages edit it. There is one
// Database element per file, so every session's page shows this one model: an edit made on one
// session's page is what another session's page shows and saves.
struct DatabaseModel {
    std::string Provider; // the element's Provider attribute, kept as loaded ("" = absent)
    std::string Server;
    std::string Name;
    bool IntegratedSecurity = true;
    std::string User;
    std::string Password;
    std::string Timeout;
    // The connection string loaded (or built from the defaults): its other keywords are kept.
    std::string Remembered;
    // The file it was loaded from (0: not loaded).
    std::uint64_t LoadedDocument = 0;

    // The model of the document (made with the defaults the first time).
    static std::shared_ptr<DatabaseModel> ForDocument(const pugi::xml_document& document);

    // The connection string of the fields, over the remembered one (ignored when it does not
    // parse): integrated security or user and password, the timeout (300 when it is no number),
    // the server and the database.
    std::string BuildConnectionString() const;
    // Fills the fields from the Database element; a connection string that does not parse throws
    // toolkit::ConnectionStringException naming it.
    void Load(const pugi::xml_node& database);
    // Writes the fields into the element.
    void Save(pugi::xml_node database) const;

    static constexpr const char* DefaultServer = "localhost";
    static constexpr const char* DefaultName = "migration";
    static constexpr const char* DefaultTimeout = "15";
    static constexpr int UnreadableTimeout = 300;
    static constexpr const char* DatabaseElement = "Database";
    static constexpr const char* ProviderAttribute = "Provider";
    static constexpr const char* ServerElement = "Server";
    static constexpr const char* NameElement = "Name";
    static constexpr const char* ConnectionStringElement = "ConnectionString";
    static constexpr const char* DefaultProvider = "sqlite";
};

} // namespace vantrel::configuration
