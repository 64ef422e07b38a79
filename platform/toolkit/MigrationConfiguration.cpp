/*
 * Reads the migration configuration from XML into model lists, builds session objects from them
 * and writes the model back into the same XML tree. Parse finds the file and ParseText calls Read,
 * which stops at the first problem with a ConfigurationException that gives the line where known.
 * The parsed tree stays in Document, and each provider, server and version-control session holds a
 * Key, the index of its element there, so ToXml can update elements in place and keep foreign
 * content. Load runs the whole path and publishes the result as the current configuration, whose
 * pointer a mutex guards.
 */
#include "platform/toolkit/MigrationConfiguration.h"

#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/toolkit/IVersionControlEndpoint.h"
#include "platform/toolkit/PluginLoader.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"
#include "platform/toolkit/WorkItemSession.h"

#include <algorithm>
#include <pugixml.hpp>

#include <climits>
#include <mutex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace vantrel::toolkit {

namespace {

std::mutex g_currentLock;
std::shared_ptr<MigrationConfiguration> g_current;

constexpr const char* RootName = "Migration";
constexpr const char* LineEndingsAttribute = "LineEndings";
// Older files and hand-written ones use this name; read it when the first one is empty.
constexpr const char* LineEndingsAlternative = "EolStyle";

// Raw format adds no indentation or line breaks, so an unchanged tree prints as the same text each
// time; ToXml relies on that when it compares a Source element with the stored SourceXml.
std::string OuterXml(const pugi::xml_node& node) {
    std::ostringstream out;
    node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// Accepts true and false in any ASCII case with surrounding blanks, so " True " gives true. Other
// text, such as "1" or an empty value, gives nullopt and leaves the caller to choose between a
// default and an error.
std::optional<bool> ParseBool(std::string_view text) {
    std::string lower = core::ToLowerAscii(core::Trim(text));
    if (lower == "true") {
        return true;
    }
    if (lower == "false") {
        return false;
    }
    return std::nullopt;
}

pugi::xml_node EnsureChild(pugi::xml_node parent, const char* name) {
    pugi::xml_node child = parent.child(name);
    return child ? child : parent.append_child(name);
}

void SetChildText(pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node child = EnsureChild(parent, name);
    child.text().set(text.c_str());
}

void SetAttribute(pugi::xml_node node, const char* name, const std::string& value) {
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute) {
        attribute = node.append_attribute(name);
    }
    attribute.set_value(value.c_str());
}

// Writes a settings section into its container, keeping unknown attributes of the settings
// that stay and the order of the file.
void WriteSettings(pugi::xml_node container, const SettingsSection& settings) {
    // Keys already given a value in this container. A second element with the same Key is removed,
    // and settings not in the set when the loop ends are appended. With elements A and B and
    // settings A and C, A is updated, B removed and C appended.
    std::set<std::string> written;
    for (pugi::xml_node element = container.child("Setting"); element;) {
        // Taken before the element may be removed, since a removed node can no longer lead to its
        // sibling.
        pugi::xml_node next = element.next_sibling("Setting");
        std::string key = element.attribute("Key").value();
        if (auto value = settings.TryGetValue(key); value && !written.count(key)) {
            SetAttribute(element, "Value", *value);
            written.insert(key);
        } else {
            container.remove_child(element);
        }
        element = next;
    }
    for (const auto& entry : settings.Entries()) {
        if (!written.count(entry.Name)) {
            pugi::xml_node element = container.append_child("Setting");
            SetAttribute(element, "Key", entry.Name);
            SetAttribute(element, "Value", entry.Value);
        }
    }
}

// What a mapping element says, read leniently (for comparing with the model on save).
VersionControlMapping MappingOf(const pugi::xml_node& mapping) {
    VersionControlMapping entry;
    entry.Source = mapping.attribute("Source").value();
    entry.Target = mapping.attribute("Target").value();
    entry.Cloak = ParseBool(mapping.attribute("Cloak").value()).value_or(false);
    std::string endings = mapping.attribute(LineEndingsAttribute).value();
    if (core::Trim(endings).empty()) {
        endings = mapping.attribute(LineEndingsAlternative).value();
    }
    // Read stops at unknown line endings; here they count as Default, since the result is only
    // compared with the model entry.
    entry.LineEndings = ParseLineEndingType(endings).value_or(LineEndingType::Default);
    return entry;
}

std::string LowerName(LineEndingType type) {
    return core::ToLowerAscii(LineEndingTypeName(type));
}

} // namespace

// The parsed tree and the handles into it. A model entry's Key is an index into the list of its
// kind, so ToXml empties the slot of a removed element rather than erasing it, which would shift
// the keys behind it. The handles are valid only as long as Xml holds their nodes.
struct MigrationConfiguration::Document {
    std::string Text;
    pugi::xml_document Xml;
    std::vector<pugi::xml_node> Providers;
    std::vector<pugi::xml_node> Servers;
    std::vector<pugi::xml_node> Sessions;

    // Offsets just past each line break, found once: a line look-up per element is then a binary
    // search, not a scan from the start (which made reading a large file quadratic).
    std::vector<std::ptrdiff_t> LineStarts;

    void SetText(std::string_view xml) {
        Text = std::string(xml);
        LineStarts.clear();
        for (std::size_t i = 0; i < Text.size(); ++i) {
            if (Text[i] == '\n') {
                LineStarts.push_back(static_cast<std::ptrdiff_t>(i) + 1);
            }
        }
    }

    int LineOf(std::ptrdiff_t offset) const {
        if (offset < 0) {
            return 0;
        }
        const auto breaks =
            std::upper_bound(LineStarts.begin(), LineStarts.end(), offset) - LineStarts.begin();
        return 1 + static_cast<int>(breaks);
    }
    int LineOf(const pugi::xml_node& node) const { return LineOf(node.offset_debug()); }
};

// Puts the place before the message, as in "/srv/m.xml:12: "; a line of 0 is left out and gives
// "/srv/m.xml: ". File, line and bare message are also kept apart in the members.
ConfigurationException::ConfigurationException(const std::string& file, int line, const std::string& what)
    : MigrationException(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what),
      m_file(file), m_line(line), m_what(what) {}

// Compares ids exactly, case included, and gives null when none matches. The pointer leads into
// Sessions itself, so treat it as invalid once sessions are added or removed.
VersionControlSessionConfiguration* VersionControlConfiguration::Find(std::string_view id) {
    for (auto& session : Sessions) {
        if (session.Id == id) {
            return &session;
        }
    }
    return nullptr;
}

const VersionControlSessionConfiguration* VersionControlConfiguration::Find(std::string_view id) const {
    return const_cast<VersionControlConfiguration*>(this)->Find(id);
}

MigrationConfiguration::MigrationConfiguration() : m_document(std::make_unique<Document>()) {
    m_settings.SetOwner("the configuration");
}

// Defaulted here, where Document is a complete type, because the unique_ptr that owns it must be
// able to delete it.
MigrationConfiguration::~MigrationConfiguration() = default;

// Never returns. Callers go on to use values, such as the optionals in Read, that are filled only
// because a failed check has thrown.
void MigrationConfiguration::Fail(int line, const std::string& what) const {
    throw ConfigurationException(m_path, line, what);
}

std::shared_ptr<MigrationConfiguration> MigrationConfiguration::Parse(const std::string& given) {
    // A relative path is taken against the folder the program was started in, once, so that
    // the session files and a relative database stay beside the file whatever happens later.
    std::string path = given;
    // Started in /srv, "conf/m.xml" becomes "/srv/conf/m.xml". An empty path, or a failing getcwd,
    // leaves the text as given for the read below.
    if (!path.empty() && path.front() != '/') {
        char buffer[PATH_MAX];
        if (::getcwd(buffer, sizeof(buffer))) {
            path = std::string(buffer) + "/" + path;
        }
    }
    std::string text;
    try {
        text = core::ReadFile(path);
    } catch (const std::exception& e) {
        throw ConfigurationException(path, 0,
                                     std::string("the configuration file cannot be read: ") + e.what());
    }
    return ParseText(text, path);
}

std::shared_ptr<MigrationConfiguration> MigrationConfiguration::ParseText(std::string_view xml,
                                                                          const std::string& sourceName) {
    std::shared_ptr<MigrationConfiguration> configuration(new MigrationConfiguration());
    configuration->m_path = sourceName;
    auto slash = sourceName.rfind('/');
    // The folder part of the name: "/srv/conf/m.xml" gives "/srv/conf", a bare "m.xml" gives ".",
    // and "/m.xml" gives an empty text that the next check turns into "/".
    configuration->m_folder = slash == std::string::npos ? std::string(".") : sourceName.substr(0, slash);
    if (configuration->m_folder.empty()) {
        configuration->m_folder = "/";
    }
    configuration->Read(xml);
    return configuration;
}

// Fills the model in an order the checks depend on: providers come before the sessions that must
// name one of them. It expects a new object, since it appends to the lists. A failure leaves them
// partly filled, but the exception then leaves ParseText too, and the unfinished configuration is
// dropped.
void MigrationConfiguration::Read(std::string_view xml) {
    Document& document = *m_document;
    document.SetText(xml);
    // parse_default keeps neither the declaration nor comments, so both are asked for here;
    // without these flags a save would lose the file's own declaration and its comments.
    pugi::xml_parse_result parsed = document.Xml.load_buffer(
        document.Text.data(), document.Text.size(),
        pugi::parse_default | pugi::parse_declaration | pugi::parse_comments, pugi::encoding_utf8);
    if (!parsed) {
        Fail(document.LineOf(parsed.offset),
             std::string("the file is not well-formed XML: ") + parsed.description());
    }
    pugi::xml_node root = document.Xml.document_element();
    if (std::string_view(root.name()) != RootName) {
        Fail(document.LineOf(root), "the root element is <" + std::string(root.name()) +
                                        ">; a migration configuration starts with <" + RootName + ">");
    }

    // Used for the global settings and for those of each session. A missing container leaves the
    // section as it is, whereas a missing or empty Key, a repeated Key or a missing Value
    // attribute stops the reading; an empty Value is accepted.
    auto readSettings = [&](pugi::xml_node container, SettingsSection& settings) {
        if (!container) {
            return;
        }
        for (pugi::xml_node element : container.children()) {
            if (element.type() != pugi::node_element) {
                continue;
            }
            if (std::string_view(element.name()) != "Setting") {
                continue; // foreign content is kept, not read
            }
            pugi::xml_attribute key = element.attribute("Key");
            if (!key || std::string_view(key.value()).empty()) {
                Fail(document.LineOf(element), "a <Setting> has no Key attribute");
            }
            if (settings.Has(key.value())) {
                Fail(document.LineOf(element),
                     "the setting '" + std::string(key.value()) + "' appears twice");
            }
            if (!element.attribute("Value")) {
                Fail(document.LineOf(element),
                     "the setting '" + std::string(key.value()) + "' has no Value attribute");
            }
            settings.SetValue(key.value(), element.attribute("Value").value());
        }
    };

    readSettings(root.child("Settings"), m_settings);

    for (pugi::xml_node element : root.child("Providers").children("Provider")) {
        ProviderConfiguration provider;
        provider.ProviderId = element.attribute("Id").value();
        provider.ProviderType = core::Trim(element.child_value("Type"));
        provider.Line = document.LineOf(element);
        if (provider.ProviderId.empty()) {
            Fail(provider.Line, "a <Provider> has no Id attribute");
        }
        if (FindProvider(provider.ProviderId)) {
            Fail(provider.Line, "the provider id '" + provider.ProviderId + "' appears twice");
        }
        // Only checks that the type reference can be parsed; the text itself is stored, and Build
        // parses it again when it needs the parts. The new exception adds the line and the
        // provider id.
        try {
            (void)ProviderTypeReference::Parse(provider.ProviderType);
        } catch (const MigrationException& e) {
            Fail(provider.Line, "provider '" + provider.ProviderId + "': " + e.what());
        }
        // Key and handle are set together: the first provider gets Key 0 and its element goes into
        // slot 0. ToXml finds the element through this pair.
        provider.Key = static_cast<int>(document.Providers.size());
        document.Providers.push_back(element);
        m_providers.push_back(std::move(provider));
    }

    for (pugi::xml_node element : root.child("TfsServers").children("Server")) {
        TfsServerConfiguration server;
        server.Name = element.attribute("Name").value();
        server.Uri = core::Trim(element.child_value("Uri"));
        const int line = document.LineOf(element);
        if (server.Name.empty()) {
            Fail(line, "a TFS <Server> has no Name attribute");
        }
        if (FindServer(server.Name)) {
            Fail(line, "the TFS server name '" + server.Name + "' appears twice");
        }
        if (server.Uri.empty()) {
            Fail(line, "the TFS server '" + server.Name + "' has no <Uri>");
        }
        // Without this element the flag keeps its default; with it, an empty or misspelt value is
        // an error rather than a silent false.
        if (pugi::xml_node flag = element.child("UseStoredCredentials")) {
            auto value = ParseBool(flag.child_value());
            if (!value) {
                Fail(document.LineOf(flag), "<UseStoredCredentials> of TFS server '" + server.Name +
                                                "' is '" + flag.child_value() +
                                                "', not \"true\" or \"false\"");
            }
            server.UseStoredCredentials = *value;
        }
        server.Key = static_cast<int>(document.Servers.size());
        document.Servers.push_back(element);
        m_servers.push_back(std::move(server));
    }

    if (pugi::xml_node database = root.child("Database")) {
        m_database.Present = true;
        std::string provider = core::Trim(database.attribute("Provider").value());
        // A missing or blank provider means sqlite. The name is compared in lower case, so
        // "PostgreSQL" is accepted and stored as "postgresql", while the error text shows the
        // spelling of the file.
        m_database.Provider = provider.empty() ? "sqlite" : core::ToLowerAscii(provider);
        if (m_database.Provider != "sqlite" && m_database.Provider != "postgresql") {
            Fail(document.LineOf(database),
                 "the database provider '" + provider + "' is unknown; use \"sqlite\" (or \"postgresql\")");
        }
        m_database.Server = database.child_value("Server");
        m_database.Name = database.child_value("Name");
        m_database.ConnectionString = database.child_value("ConnectionString");
    }

    if (pugi::xml_node vc = root.child("VC")) {
        m_hasVc = true;
        for (pugi::xml_node element : vc.child("Sessions").children("Session")) {
            VersionControlSessionConfiguration session;
            session.Id = element.attribute("Id").value();
            session.ProviderId = element.attribute("Provider").value();
            session.Line = document.LineOf(element);
            if (session.Id.empty()) {
                Fail(session.Line, "a version-control <Session> has no Id attribute");
            }
            if (m_vc.Find(session.Id)) {
                Fail(session.Line, "the session id '" + session.Id + "' appears twice");
            }
            if (session.ProviderId.empty()) {
                Fail(session.Line, "session '" + session.Id + "' names no Provider");
            }
            if (!FindProvider(session.ProviderId)) {
                Fail(session.Line, "session '" + session.Id + "' names the provider '" + session.ProviderId +
                                       "', which <Providers> does not list");
            }
            session.Settings.SetOwner("session '" + session.Id + "'");
            readSettings(element.child("Settings"), session.Settings);
            for (pugi::xml_node mapping : element.child("Mappings").children("Mapping")) {
                VersionControlMapping entry;
                const int line = document.LineOf(mapping);
                if (!mapping.attribute("Source") || !mapping.attribute("Target")) {
                    Fail(line, "a <Mapping> of session '" + session.Id + "' needs both Source and Target");
                }
                entry.Source = mapping.attribute("Source").value();
                entry.Target = mapping.attribute("Target").value();
                if (pugi::xml_attribute cloak = mapping.attribute("Cloak")) {
                    auto value = ParseBool(cloak.value());
                    if (!value) {
                        Fail(line, "the Cloak of mapping '" + entry.Source + "' is '" + cloak.value() +
                                       "', not \"true\" or \"false\"");
                    }
                    entry.Cloak = *value;
                }
                // LineEndings wins over the alternative name: when it says "unix", EolStyle is not
                // looked at. When both are blank the entry keeps its default.
                std::string endings = mapping.attribute(LineEndingsAttribute).value();
                if (core::Trim(endings).empty()) {
                    endings = mapping.attribute(LineEndingsAlternative).value();
                }
                if (!core::Trim(endings).empty()) {
                    auto type = ParseLineEndingType(endings);
                    if (!type) {
                        Fail(line, "the line endings '" + endings + "' of mapping '" + entry.Source +
                                       "' are unknown; use windows, unix or leave them out");
                    }
                    entry.LineEndings = *type;
                }
                session.Mappings.push_back(std::move(entry));
            }
            // The source element is kept whole, as text, because its content is for the plug-in:
            // Build hands it to the factory, and only the Server attribute is read here.
            if (pugi::xml_node source = element.child("Source")) {
                session.SourceXml = OuterXml(source);
                session.SourceServer = source.attribute("Server").value();
            }
            if (pugi::xml_node target = element.child("Target")) {
                session.Target.Present = true;
                session.Target.Server = target.attribute("Server").value();
                session.Target.Workspace = core::Trim(target.child_value("Workspace"));
                session.Target.WorkspaceRoot = core::Trim(target.child_value("WorkspaceRoot"));
            }
            session.SessionXml = OuterXml(element);
            session.Key = static_cast<int>(document.Sessions.size());
            document.Sessions.push_back(element);
            m_vc.Sessions.push_back(std::move(session));
        }
    }

    if (pugi::xml_node wit = root.child("Wit")) {
        m_hasWit = true;
        // Work-item sessions have a set of ids of their own, so one may share its id with a
        // version-control session. They get no Key, and ToXml leaves their elements as read.
        std::set<std::string> ids;
        for (pugi::xml_node element : wit.child("Sessions").children("Session")) {
            WorkItemSessionConfiguration session;
            session.Id = element.attribute("Id").value();
            session.ProviderId = element.attribute("Provider").value();
            session.Line = document.LineOf(element);
            if (session.Id.empty()) {
                Fail(session.Line, "a work-item <Session> has no Id attribute");
            }
            if (!ids.insert(session.Id).second) {
                Fail(session.Line, "the work-item session id '" + session.Id + "' appears twice");
            }
            session.Settings.SetOwner("work-item session '" + session.Id + "'");
            readSettings(element.child("Settings"), session.Settings);
            m_wit.Sessions.push_back(std::move(session));
        }
    }
}

const ProviderConfiguration* MigrationConfiguration::FindProvider(std::string_view providerId) const {
    for (const auto& provider : m_providers) {
        if (provider.ProviderId == providerId) {
            return &provider;
        }
    }
    return nullptr;
}

const TfsServerConfiguration* MigrationConfiguration::FindServer(std::string_view name) const {
    for (const auto& server : m_servers) {
        if (server.Name == name) {
            return &server;
        }
    }
    return nullptr;
}

DatabaseSettings MigrationConfiguration::ResolveDatabase() const {
    return ResolveDatabaseSettings(m_database.Provider, m_database.Server, m_database.Name,
                                   m_database.ConnectionString, m_folder);
}

// The order matters: the database manager and all sessions are made before either the manager or
// the configuration is published, so an exception on the way leaves the previous configuration
// current. The trace setting is applied first, so it already holds while the sessions are built.
std::shared_ptr<MigrationConfiguration> MigrationConfiguration::Load(const std::string& path) {
    auto configuration = Parse(path);
    TraceManager::SetShowMethodDetails(configuration->m_settings.GetBool("ShowMethodDetails", false));
    auto database = std::make_shared<DataAccessManager>(configuration->ResolveDatabase());
    configuration->BuildSessions();
    DataAccessManager::SetCurrent(database);
    SetCurrent(configuration);
    return configuration;
}

// Makes one session in three steps: the plug-in's factory creates the object from the session's
// XML, a SessionSetup gathers ids, settings, mappings, servers and both endpoints, and Configure
// hands that over at the end. If the factory makes the wrong kind of object, or none, the cast
// gives null and the error names the provider, its type and the session.
std::shared_ptr<VersionControlSession>
MigrationConfiguration::Build(const VersionControlSessionConfiguration& session) const {
    const ProviderConfiguration* provider = FindProvider(session.ProviderId);
    ProviderTypeReference type;
    try {
        type = ProviderTypeReference::Parse(provider->ProviderType);
    } catch (const MigrationException& e) {
        Fail(provider->Line, e.what());
    }
    IConfigFactory& factory = PluginLoader::LoadFactory(provider->ProviderId, type);
    std::unique_ptr<ConfigObject> made =
        factory.CreateInstance(ConfigInterface::MigrationProvider, session.SessionXml);
    auto* typed = dynamic_cast<VersionControlSession*>(made.get());
    if (!typed) {
        Fail(session.Line, "provider '" + provider->ProviderId + "' (" + type.ToString() + ") made no " +
                               "version-control session for session '" + session.Id + "'");
    }
    // Released only after the cast has succeeded: until then made still owns the object and frees
    // it when Fail throws. From the next line on the shared_ptr is the owner.
    made.release();
    std::shared_ptr<VersionControlSession> instance(typed);

    SessionSetup setup;
    setup.Id = session.Id;
    setup.ProviderId = session.ProviderId;
    setup.Settings = session.Settings;
    setup.Mappings = session.Mappings;
    setup.ConfigurationFolder = m_folder;
    for (const auto& server : m_servers) {
        setup.TfsServerUris.emplace(server.Name, server.Uri);
    }
    if (!session.SourceXml.empty()) {
        std::unique_ptr<ConfigObject> endpoint =
            factory.CreateInstance(ConfigInterface::VersionControlEndpoint, session.SourceXml);
        auto* source = dynamic_cast<IVersionControlEndpoint*>(endpoint.get());
        if (!source) {
            Fail(session.Line, "provider '" + provider->ProviderId + "' (" + type.ToString() +
                                   ") made no source endpoint for session '" + session.Id + "'");
        }
        endpoint.release();
        setup.Source.reset(source);
        // A server the plug-in has set itself wins; otherwise the Server attribute read from the
        // file is filled in.
        if (setup.Source->Server().empty()) {
            setup.Source->SetServer(session.SourceServer);
        }
    }
    if (session.Target.Present) {
        const TfsServerConfiguration* server = FindServer(session.Target.Server);
        setup.Target = std::make_unique<TfsVersionControlTargetEndpoint>(
            session.Target.Server, server ? server->Uri : std::string(),
            server && server->UseStoredCredentials, session.Target.Workspace, session.Target.WorkspaceRoot);
    }
    instance->Configure(std::move(setup));
    return instance;
}

std::shared_ptr<VersionControlSession> MigrationConfiguration::BuildSession(std::string_view id) const {
    const VersionControlSessionConfiguration* session = m_hasVc ? m_vc.Find(id) : nullptr;
    if (!session) {
        Fail(0, "the configuration has no version-control session '" + std::string(id) + "'");
    }
    return Build(*session);
}

// If one Build throws, the sessions built before it stay in the model; in Load the exception then
// drops the whole configuration.
void MigrationConfiguration::BuildSessions() {
    for (auto& session : m_vc.Sessions) {
        session.Session = Build(session);
    }
    for (auto& session : m_wit.Sessions) {
        session.Session = std::make_shared<WorkItemSession>(session.Id, session.ProviderId, session.Settings);
    }
}

// The shared pointer is copied under the lock, so the caller's configuration stays alive even if
// SetCurrent replaces it meanwhile. It is null until one has been set.
std::shared_ptr<MigrationConfiguration> MigrationConfiguration::Current() {
    std::lock_guard guard(g_currentLock);
    return g_current;
}

void MigrationConfiguration::SetCurrent(std::shared_ptr<MigrationConfiguration> configuration) {
    std::lock_guard guard(g_currentLock);
    g_current = std::move(configuration);
}

// Brings the XML tree in step with the model and prints it. It changes the model as well: new
// entries get their Key and each version-control session gets fresh SessionXml, so a second call
// updates the same elements instead of appending them again.
std::string MigrationConfiguration::ToXml() {
    Document& document = *m_document;
    pugi::xml_node root = document.Xml.document_element();
    if (!root) {
        root = document.Xml.append_child(RootName);
    }

    // A file without a Settings element gets one only when there is something to write; an
    // existing one is visited even when the section is empty, so that removed settings go.
    if (!m_settings.Entries().empty() || root.child("Settings")) {
        WriteSettings(EnsureChild(root, "Settings"), m_settings);
    }

    // Providers and servers: update the elements read, drop removed ones, append new ones.
    {
        pugi::xml_node container = EnsureChild(root, "Providers");
        std::vector<bool> kept(document.Providers.size(), false);
        for (auto& provider : m_providers) {
            pugi::xml_node element;
            // A Key outside the list marks an entry that has no element yet. With two providers
            // read, a new one is appended and gets Key 2, the length of the list before it was
            // added.
            if (provider.Key >= 0 && provider.Key < static_cast<int>(document.Providers.size())) {
                element = document.Providers[static_cast<std::size_t>(provider.Key)];
                kept[static_cast<std::size_t>(provider.Key)] = true;
            } else {
                element = container.append_child("Provider");
                provider.Key = static_cast<int>(document.Providers.size());
                document.Providers.push_back(element);
                kept.push_back(true);
            }
            SetAttribute(element, "Id", provider.ProviderId);
            SetChildText(element, "Type", provider.ProviderType);
        }
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (!kept[i] && document.Providers[i]) {
                document.Providers[i].parent().remove_child(document.Providers[i]);
                document.Providers[i] = pugi::xml_node();
            }
        }
    }
    {
        pugi::xml_node container = EnsureChild(root, "TfsServers");
        std::vector<bool> kept(document.Servers.size(), false);
        for (auto& server : m_servers) {
            pugi::xml_node element;
            if (server.Key >= 0 && server.Key < static_cast<int>(document.Servers.size())) {
                element = document.Servers[static_cast<std::size_t>(server.Key)];
                kept[static_cast<std::size_t>(server.Key)] = true;
            } else {
                element = container.append_child("Server");
                server.Key = static_cast<int>(document.Servers.size());
                document.Servers.push_back(element);
                kept.push_back(true);
            }
            SetAttribute(element, "Name", server.Name);
            SetChildText(element, "Uri", server.Uri);
            SetChildText(element, "UseStoredCredentials", server.UseStoredCredentials ? "true" : "false");
        }
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (!kept[i] && document.Servers[i]) {
                document.Servers[i].parent().remove_child(document.Servers[i]);
                document.Servers[i] = pugi::xml_node();
            }
        }
    }

    if (m_database.Present) {
        pugi::xml_node database = EnsureChild(root, "Database");
        SetAttribute(database, "Provider", m_database.Provider);
        SetChildText(database, "Server", m_database.Server);
        SetChildText(database, "Name", m_database.Name);
        SetChildText(database, "ConnectionString", m_database.ConnectionString);
    }

    if (m_hasVc) {
        pugi::xml_node container = EnsureChild(EnsureChild(root, "VC"), "Sessions");
        std::vector<bool> kept(document.Sessions.size(), false);
        for (auto& session : m_vc.Sessions) {
            pugi::xml_node element;
            if (session.Key >= 0 && session.Key < static_cast<int>(document.Sessions.size())) {
                element = document.Sessions[static_cast<std::size_t>(session.Key)];
                kept[static_cast<std::size_t>(session.Key)] = true;
            } else {
                element = container.append_child("Session");
                // A new session starts with these children in this order; Source and Target are
                // appended behind them further down.
                for (const char* child : {"Settings", "Mappings", "Conflicts", "Extensions"}) {
                    element.append_child(child);
                }
                session.Key = static_cast<int>(document.Sessions.size());
                document.Sessions.push_back(element);
                kept.push_back(true);
            }
            SetAttribute(element, "Id", session.Id);
            SetAttribute(element, "Provider", session.ProviderId);
            WriteSettings(EnsureChild(element, "Settings"), session.Settings);

            pugi::xml_node mappings = EnsureChild(element, "Mappings");
            // Mappings carry no Key and are matched by position. With elements A, B, C and entries
            // A, C, the first stays, the second is rewritten as C and the third is removed. The
            // list is taken before the loop appends to the same parent.
            std::vector<pugi::xml_node> existing;
            for (pugi::xml_node mapping : mappings.children("Mapping")) {
                existing.push_back(mapping);
            }
            for (std::size_t i = 0; i < session.Mappings.size(); ++i) {
                const auto& entry = session.Mappings[i];
                pugi::xml_node mapping = i < existing.size() ? existing[i] : mappings.append_child("Mapping");
                if (i < existing.size() && MappingOf(mapping) == entry) {
                    continue; // unchanged: the element stays exactly as written
                }
                SetAttribute(mapping, "Source", entry.Source);
                SetAttribute(mapping, "Target", entry.Target);
                SetAttribute(mapping, "Cloak", entry.Cloak ? "true" : "false");
                // Read falls back to this name when LineEndings is empty, so leaving it would
                // bring the old value back: with EolStyle "unix" and an entry changed to Default,
                // the next read would give unix again.
                mapping.remove_attribute(LineEndingsAlternative);
                if (entry.LineEndings == LineEndingType::Default) {
                    mapping.remove_attribute(LineEndingsAttribute);
                } else {
                    SetAttribute(mapping, LineEndingsAttribute, LowerName(entry.LineEndings));
                }
            }
            for (std::size_t i = session.Mappings.size(); i < existing.size(); ++i) {
                mappings.remove_child(existing[i]);
            }

            pugi::xml_node source = element.child("Source");
            // Compared as raw text, so an unchanged source element is not touched. An empty
            // SourceXml leaves an existing element in place.
            if (!session.SourceXml.empty() && (!source || OuterXml(source) != session.SourceXml)) {
                pugi::xml_document fragment;
                if (!fragment.load_string(session.SourceXml.c_str())) {
                    throw MigrationException("The source endpoint of session '" + session.Id +
                                             "' is not well-formed XML and cannot be saved.");
                }
                // The copy goes in right after the old element before that one is removed, so the
                // source keeps its place among the session's children.
                pugi::xml_node copy = source ? element.insert_copy_after(fragment.document_element(), source)
                                             : element.append_copy(fragment.document_element());
                if (source) {
                    element.remove_child(source);
                }
                source = copy;
            }
            if (session.Target.Present) {
                pugi::xml_node target = EnsureChild(element, "Target");
                SetAttribute(target, "Server", session.Target.Server);
                SetChildText(target, "Workspace", session.Target.Workspace);
                SetChildText(target, "WorkspaceRoot", session.Target.WorkspaceRoot);
            }
            // Printed after all changes to the element, since Build gives this text to the
            // plug-in's factory.
            session.SessionXml = OuterXml(element);
        }
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (!kept[i] && document.Sessions[i]) {
                document.Sessions[i].parent().remove_child(document.Sessions[i]);
                document.Sessions[i] = pugi::xml_node();
            }
        }
    }

    std::ostringstream out;
    // Indents by two spaces whatever the layout of the file was, because the parser drops the
    // whitespace between elements.
    document.Xml.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void MigrationConfiguration::Save(const std::string& path) {
    // Made outside the try block, so that an error from ToXml reaches the caller with its own
    // message, and before anything is written to the path.
    const std::string text = ToXml();
    try {
        // The file may hold connection details: readable by its owner only.
        core::WriteFileAtomically(path, text, 0600);
    } catch (const std::exception& e) {
        throw MigrationException("The configuration cannot be saved to '" + path + "': " + e.what(),
                                 std::current_exception());
    }
}

} // namespace vantrel::toolkit
