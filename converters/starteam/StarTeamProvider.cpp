#include "converters/starteam/StarTeamProvider.h"

#include "converters/starteam/StarTeamMigrationItem.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Secrets.h"
#include "platform/core/Text.h"
#include "platform/core/UserPrompt.h"
#include "platform/starteam/Exceptions.h"
#include "platform/starteam/Server.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <pugixml.hpp>

#include <charconv>
#include <sstream>

namespace vantrel::converters::starteam {

using toolkit::MigrationException;
using toolkit::TraceManager;
namespace st = vantrel::starteam;

namespace {

std::string ChildText(const pugi::xml_node& element, const char* name) {
    return element.child(name).text().as_string();
}

} // namespace

StarTeamProvider::StarTeamProvider() = default;

StarTeamProvider::~StarTeamProvider() {
    if (m_connection) {
        try {
            m_connection->Disconnect();
        } catch (const std::exception& failure) {
            TraceManager::TraceWarning("Disconnecting from the StarTeam server " + ServerText() +
                                       " failed: " + failure.what());
        }
    }
}

std::unique_ptr<StarTeamProvider> StarTeamProvider::FromXml(const std::string& xml) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_string(xml.c_str());
    if (!parsed)
        throw MigrationException("The StarTeam endpoint element is not well-formed XML (" +
                                 std::string(parsed.description()) + " at offset " +
                                 std::to_string(parsed.offset) + ").");
    const pugi::xml_node root = document.document_element();
    pugi::xml_node element = root;
    if (std::string_view(root.name()) != XmlTypeName)
        if (const pugi::xml_node inner = root.child(std::string(XmlTypeName).c_str()))
            element = inner;
    auto provider = std::make_unique<StarTeamProvider>();
    provider->SetServer(core::Trim(ChildText(element, "Server")));
    const std::string port = core::Trim(ChildText(element, "Port"));
    if (!port.empty()) {
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (error != std::errc() || end != port.data() + port.size() || value <= 0 || value > 65535)
            throw MigrationException("The Port \"" + port +
                                     "\" of the StarTeam endpoint element is no port number.");
        provider->SetPort(value);
    }
    provider->SetProject(core::Trim(ChildText(element, "Project")));
    provider->SetUser(ChildText(element, "User"));
    provider->SetPassword(ChildText(element, "Password"));
    provider->ReadCommonElements(element);
    return provider;
}

std::string StarTeamProvider::ToXml() const {
    pugi::xml_document document;
    pugi::xml_node element = document.append_child(std::string(XmlTypeName).c_str());
    element.append_child("Server").text().set(m_server.c_str());
    element.append_child("Port").text().set(std::to_string(m_port).c_str());
    element.append_child("Project").text().set(m_project.c_str());
    element.append_child("User").text().set(m_user.c_str());
    element.append_child("Password").text().set(m_password.c_str());
    WriteCommonElements(element);
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

std::string StarTeamProvider::ServerText() const {
    return m_server + ":" + std::to_string(m_port);
}

std::string StarTeamProvider::PlainPassword() const {
    try {
        return core::UnprotectSecret(m_password);
    } catch (const core::SecretError& failure) {
        throw MigrationException(
            "The password of the StarTeam endpoint " + ServerText() + " (user " + m_user +
                ") is stored protected but cannot be decrypted for this user: " + failure.what(),
            std::current_exception());
    }
}

void StarTeamProvider::Connect() {
    if (m_connection)
        return;
    const std::string password = PlainPassword();
    auto server = std::make_unique<st::Server>(m_server, m_port);
    try {
        server->LogOn(m_user, password);
    } catch (const st::StarTeamException& failure) {
        // A refused log-on (LogonException) is no runtime failure of the client, but it is as
        // fatal here: the session cannot read anything.
        throw MigrationException("Cannot log on to the StarTeam server " + ServerText() + " as user " +
                                     m_user + ": " + failure.what(),
                                 std::current_exception());
    }
    server->SetKeepAlive(true);
    m_connection = std::move(server);
}

st::Server& StarTeamProvider::GetServer() {
    Connect();
    return *m_connection;
}

void StarTeamProvider::Reconnect() {
    const std::string password = PlainPassword();
    for (;;) {
        try {
            if (!m_connection) {
                m_connection = std::make_unique<st::Server>(m_server, m_port);
                m_connection->SetKeepAlive(true);
            } else if (m_connection->IsConnected() && m_connection->IsLoggedOn()) {
                try {
                    m_connection->Disconnect();
                } catch (const std::exception& failure) {
                    TraceManager::TraceWarning("Disconnecting before a new log-on failed: " +
                                               std::string(failure.what()));
                }
            }
            m_connection->LogOn(m_user, password);
            return;
        } catch (const st::StarTeamException& failure) {
            // Refused log-ons and connection failures alike: the user decides.
            const std::string message = "Cannot log on again to the StarTeam server " + ServerText() +
                                        " as user " + m_user + ": " + failure.what();
            TraceManager::TraceError(message);
            const core::PromptAnswer answer =
                core::UserPrompt::Current()->AskAbortRetryIgnore("StarTeam connection", message);
            if (answer == core::PromptAnswer::Ignore)
                return;
            if (answer != core::PromptAnswer::Retry)
                throw MigrationException(message, std::current_exception());
        }
    }
}

std::shared_ptr<toolkit::IMigrationItem> StarTeamProvider::CreateMigrationItem(const std::string& view,
                                                                               std::int32_t itemId,
                                                                               std::int32_t viewVersion) {
    auto item = std::make_shared<StarTeamMigrationItem>();
    item->SetView(view);
    item->SetItemId(itemId);
    item->SetViewVersion(viewVersion);
    return item;
}

std::optional<st::View> StarTeamProvider::FindView(const std::string& viewName) {
    auto project = GetServer().Projects().Get(m_project);
    if (!project)
        project = GetServer().Projects().FindByName(m_project);
    if (!project)
        throw MigrationException("The StarTeam server " + ServerText() + " has no project \"" + m_project +
                                 "\".");
    const st::ViewCollection views = project->Views();
    if (auto view = views.Get(viewName))
        return view;
    return views.FindByName(viewName);
}

void StarTeamProvider::WritePlaceHolderData(std::ostream& writer, const std::string& localPath,
                                            const std::string& serverPath, const std::string& revision,
                                            const toolkit::IMigrationItem* item) {
    CommonProvider::WritePlaceHolderData(writer, localPath, serverPath, revision, item);
    if (const auto* starTeamItem = dynamic_cast<const StarTeamMigrationItem*>(item)) {
        writer << PlaceHolderViewKey << PlaceHolderSeparator << starTeamItem->View() << '\n';
        writer << PlaceHolderItemIdKey << PlaceHolderSeparator << starTeamItem->ItemId() << '\n';
        writer << PlaceHolderViewVersionKey << PlaceHolderSeparator << starTeamItem->ViewVersion() << '\n';
    }
}

std::string StarTeamProvider::GetCacheFilePath(const std::string& cacheKey, const std::string& revision,
                                               const toolkit::IMigrationItem* item) {
    const auto* starTeamItem = dynamic_cast<const StarTeamMigrationItem*>(item);
    if (!starTeamItem)
        return CommonProvider::GetCacheFilePath(cacheKey, revision, item);
    std::string name = cacheKey;
    if (auto slash = cacheKey.find_last_of('/'); slash != std::string::npos)
        name = cacheKey.substr(slash + 1);
    const std::string shortForm =
        core::SafeJoin(DownloadCacheDirectory(),
                       core::FileSafeName(ServerText()) + "/" + core::FileSafeName(m_project) + "/" +
                           core::FileSafeName(starTeamItem->View().empty() ? "-" : starTeamItem->View()) +
                           "/" + cacheKey + "/" + std::to_string(starTeamItem->ItemId()) + "/" +
                           core::FileSafeName(revision.empty() ? "-" : revision));
    const std::string longForm = shortForm + "/" + name;
    bool valid = longForm.size() < 4096;
    for (std::size_t start = 0; valid && start < longForm.size();) {
        const std::size_t end = std::min(longForm.find('/', start), longForm.size());
        valid = end - start <= 255;
        start = end + 1;
    }
    return valid && core::Utf16Length(longForm) < CachePathLimit ? longForm : shortForm;
}

} // namespace vantrel::converters::starteam
