#pragma once

#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/SettingsSection.h"
#include "platform/toolkit/VersionControlMapping.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::toolkit {

class VersionControlSession;
class WorkItemSession;

// A configuration file that cannot be used: names the file, the line and what is wrong.
class ConfigurationException : public MigrationException {
public:
    ConfigurationException(const std::string& file, int line, const std::string& what);
    const std::string& File() const { return m_file; }
    int Line() const { return m_line; }
    const std::string& What() const { return m_what; }

private:
    std::string m_file;
    int m_line;
    std::string m_what;
};

// A plug-in provider: its id and type reference ("module:FactoryClass").
struct ProviderConfiguration {
    std::string ProviderId;
    std::string ProviderType;
    int Line = 0;
    int Key = -1; // internal: the element it was read from
};

// A TFS collection the sessions refer to by name.
struct TfsServerConfiguration {
    std::string Name;
    std::string Uri;
    bool UseStoredCredentials = false;
    int Key = -1;
};

struct DatabaseConfiguration {
    std::string Provider = "sqlite";
    std::string Server;
    std::string Name;
    std::string ConnectionString;
    bool Present = false;
};

struct TargetConfiguration {
    std::string Server;
    std::string Workspace;
    std::string WorkspaceRoot;
    bool Present = false;
};

struct VersionControlSessionConfiguration {
    std::string Id;
    std::string ProviderId;
    SettingsSection Settings;
    std::vector<VersionControlMapping> Mappings;
    // The source endpoint element as XML (what the plug-in's factory reads), and its server.
    std::string SourceXml;
    std::string SourceServer;
    TargetConfiguration Target;
    // The session element as XML (what the plug-in's factory gets for the session).
    std::string SessionXml;
    int Line = 0;
    int Key = -1;
    // Set by MigrationConfiguration::Load.
    std::shared_ptr<VersionControlSession> Session;
};

struct WorkItemSessionConfiguration {
    std::string Id;
    std::string ProviderId;
    SettingsSection Settings;
    int Line = 0;
    std::shared_ptr<WorkItemSession> Session;
};

// The version-control part of a configuration: its sessions in file order.
struct VersionControlConfiguration {
    std::vector<VersionControlSessionConfiguration> Sessions;
    VersionControlSessionConfiguration* Find(std::string_view id);
    const VersionControlSessionConfiguration* Find(std::string_view id) const;
};

struct WorkItemConfiguration {
    std::vector<WorkItemSessionConfiguration> Sessions;
};

// The migration configuration file (format in docs/configuration.md). Parse reads it into
// this model and keeps the document, so that Save writes back everything it did not
// understand; Load also builds the sessions through their plug-ins, makes the result the
// process's Current configuration and sets up DataAccessManager::Current from its database.
class MigrationConfiguration {
public:
    ~MigrationConfiguration();
    MigrationConfiguration(const MigrationConfiguration&) = delete;
    MigrationConfiguration& operator=(const MigrationConfiguration&) = delete;

    // Reads and checks the file; builds no session. Errors are ConfigurationException.
    static std::shared_ptr<MigrationConfiguration> Parse(const std::string& path);
    // The same over text (`sourceName` names it in errors; the folder is that of sourceName).
    static std::shared_ptr<MigrationConfiguration> ParseText(std::string_view xml,
                                                             const std::string& sourceName);
    // Parse, then build every version-control session through its provider's plug-in and the
    // work-item sessions, set Current and DataAccessManager::Current.
    static std::shared_ptr<MigrationConfiguration> Load(const std::string& path);

    // One session of a parsed configuration built afresh through its provider's plug-in, with its
    // endpoints; neither Current nor the configuration's own session is set. An unknown id is a
    // ConfigurationException; a plug-in failure as in Load.
    std::shared_ptr<VersionControlSession> BuildSession(std::string_view id) const;

    static std::shared_ptr<MigrationConfiguration> Current();
    static void SetCurrent(std::shared_ptr<MigrationConfiguration> configuration);

    // Writes the model back into the kept document and the document to `path` (atomically,
    // mode 0600). Unknown elements and attributes are written as they were read.
    void Save(const std::string& path);
    std::string ToXml();

    const std::string& FilePath() const { return m_path; }
    // The folder of the file: session files and a relative database file go there.
    const std::string& Folder() const { return m_folder; }

    SettingsSection& Settings() { return m_settings; }
    const SettingsSection& Settings() const { return m_settings; }
    std::vector<ProviderConfiguration>& Providers() { return m_providers; }
    const ProviderConfiguration* FindProvider(std::string_view providerId) const;
    std::vector<TfsServerConfiguration>& TfsServers() { return m_servers; }
    const TfsServerConfiguration* FindServer(std::string_view name) const;
    DatabaseConfiguration& Database() { return m_database; }
    // Null when the file has no such part.
    VersionControlConfiguration* VC() { return m_hasVc ? &m_vc : nullptr; }
    WorkItemConfiguration* Wit() { return m_hasWit ? &m_wit : nullptr; }

    // The database the configuration names, resolved against the file's folder.
    DatabaseSettings ResolveDatabase() const;

private:
    MigrationConfiguration();
    void Read(std::string_view xml);
    void BuildSessions();
    std::shared_ptr<VersionControlSession> Build(const VersionControlSessionConfiguration& session) const;
    [[noreturn]] void Fail(int line, const std::string& what) const;

    struct Document;
    std::unique_ptr<Document> m_document;
    std::string m_path;
    std::string m_folder;
    SettingsSection m_settings;
    std::vector<ProviderConfiguration> m_providers;
    std::vector<TfsServerConfiguration> m_servers;
    DatabaseConfiguration m_database;
    bool m_hasVc = false;
    bool m_hasWit = false;
    VersionControlConfiguration m_vc;
    WorkItemConfiguration m_wit;
};

} // namespace vantrel::toolkit
