#include "converters/subversion/SVNProvider.h"

#include "converters/subversion/detail/MachineSettings.h"
#include "platform/core/Abort.h"
#include "platform/core/Error.h"
#include "platform/core/Text.h"
#include "platform/svn/SvnErrors.h"
#include "platform/svn/SvnUrl.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <sstream>

namespace vantrel::converters::subversion {

using toolkit::MigrationException;
using toolkit::TraceManager;

namespace {

std::chrono::seconds ReadThrottleWindow() {
    const auto text = detail::ReadMachineSetting(SVNProvider::ThrottleWindowSettingKey);
    if (!text) {
        return SVNProvider::DefaultThrottleWindow;
    }
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
    if (error != std::errc() || end != text->data() + text->size() || seconds < 0) {
        TraceManager::TraceWarning("The machine setting " +
                                   std::string(SVNProvider::ThrottleWindowSettingKey) + " is '" + *text +
                                   "', not a number of seconds; the window is " +
                                   std::to_string(SVNProvider::DefaultThrottleWindow.count()) + " seconds.");
        return SVNProvider::DefaultThrottleWindow;
    }
    return std::chrono::seconds(seconds);
}

// The decoded path of a URL without a trailing '/': what identifies a place in the repository
// whatever the scheme, user info or escaping.
std::string UrlPath(const std::string& url) {
    const std::string canonical = svn::CanonicalUrl(url);
    const auto scheme = canonical.find("://");
    const auto slash = scheme == std::string::npos ? std::string::npos : canonical.find('/', scheme + 3);
    std::string path =
        slash == std::string::npos ? std::string("/") : svn::DecodeUri(canonical.substr(slash));
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool IsAtOrBelowUrl(std::string_view url, std::string_view root) {
    if (!url.starts_with(root)) {
        return false;
    }
    return url.size() == root.size() || root.ends_with('/') || url[root.size()] == '/';
}

std::string ChildText(const pugi::xml_node& element, const char* name) {
    return element.child(name).text().as_string();
}

} // namespace

SVNProvider::SVNProvider()
    : m_throttle(std::make_unique<RequestThrottle>(ReadThrottleWindow(), ThrottleLimit)) {}

SVNProvider::~SVNProvider() = default;

std::unique_ptr<SVNProvider> SVNProvider::FromXml(const std::string& xml) {
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_string(xml.c_str());
    if (!parsed) {
        throw MigrationException("The Subversion endpoint element is not well-formed XML (" +
                                 std::string(parsed.description()) + " at offset " +
                                 std::to_string(parsed.offset) + ").");
    }
    const pugi::xml_node root = document.document_element();
    pugi::xml_node element = root;
    if (std::string_view(root.name()) != XmlTypeName) {
        if (const pugi::xml_node inner = root.child(std::string(XmlTypeName).c_str())) {
            element = inner;
        }
    }
    auto provider = std::make_unique<SVNProvider>();
    provider->ReadCommonElements(element);
    if (element.child("Server")) {
        provider->SetServer(core::Trim(ChildText(element, "Server")));
    } else if (root.attribute("Server")) {
        provider->SetServer(core::Trim(root.attribute("Server").value()));
    }
    provider->SetUser(core::Trim(ChildText(element, "User")));
    provider->SetPassword(ChildText(element, "Password"));
    return provider;
}

std::string SVNProvider::ToXml() const {
    pugi::xml_document document;
    pugi::xml_node element = document.append_child(std::string(XmlTypeName).c_str());
    WriteCommonElements(element);
    element.append_child("Server").text().set(Server().c_str());
    element.append_child("User").text().set(m_user.c_str());
    element.append_child("Password").text().set(m_password.c_str());
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

void SVNProvider::SetUser(std::string user) {
    std::lock_guard lock(m_lock);
    m_user = std::move(user);
    m_credentials.reset();
    m_clients.clear();
}

void SVNProvider::SetPassword(std::string password) {
    std::lock_guard lock(m_lock);
    m_password = std::move(password);
    m_credentials.reset();
    m_clients.clear();
}

void SVNProvider::AttachSession(toolkit::VersionControlSession* session) {
    std::lock_guard lock(m_lock);
    CommonProvider::AttachSession(session);
    // Clients made before answer to the abort of the session they were made for.
    m_clients.clear();
}

std::shared_ptr<svn::SvnCredentialSource> SVNProvider::Credentials() {
    if (!m_credentials) {
        try {
            m_credentials = std::make_shared<svn::ConfiguredCredentialSource>(m_user, m_password);
        } catch (const core::SecretError& failure) {
            throw MigrationException(
                "The password of the Subversion endpoint " + Server() +
                    " is stored protected but cannot be decrypted for this user: " + failure.what(),
                std::current_exception());
        }
    }
    return m_credentials;
}

svn::SvnClientOptions SVNProvider::SessionClientOptions() {
    svn::SvnClientOptions options;
    options.Credentials = Credentials();
    if (const auto* session = Session()) {
        // The session outlives every request made on its threads; the pointer owns nothing.
        options.Abort = std::shared_ptr<const core::AbortToken>(std::shared_ptr<const core::AbortToken>(),
                                                                &session->AbortToken());
    }
    return options;
}

std::shared_ptr<svn::SvnClient> SVNProvider::Client() {
    std::lock_guard lock(m_lock);
    std::shared_ptr<svn::SvnClient>& client = m_clients[std::this_thread::get_id()];
    if (!client) {
        client = std::make_shared<svn::SvnClient>(SessionClientOptions());
    }
    return client;
}

void SVNProvider::ReleaseClient() {
    std::shared_ptr<svn::SvnClient> client;
    {
        std::lock_guard lock(m_lock);
        const auto found = m_clients.find(std::this_thread::get_id());
        if (found == m_clients.end()) {
            return;
        }
        client = std::move(found->second);
        m_clients.erase(found);
    }
    // Closed outside the lock: another thread's call need not wait for the connection to end.
}

void SVNProvider::SetThrottleWindow(std::chrono::seconds window) {
    m_throttle->SetWindow(window);
}

void SVNProvider::ThrottleRequest() {
    if (core::StartsWithIgnoreCase(Server(), ThrottleExemptPrefix)) {
        return;
    }
    const auto* session = Session();
    m_throttle->Pass(session ? &session->AbortToken() : nullptr);
    ThrowIfAborted();
}

std::string SVNProvider::BuildItemUri(std::string_view path) const {
    std::string_view server = Server();
    while (server.size() > 1 && server.back() == '/') {
        server.remove_suffix(1);
    }
    if (server.empty()) {
        throw MigrationException("The Subversion endpoint names no repository: set its Server element.");
    }
    if (svn::IsUrl(path)) {
        // libsvn gives URLs canonical (host lower-cased, default port dropped, escapes normalised);
        // Server is as the user wrote it.
        std::string canonical = svn::CanonicalUrl(path);
        if (IsAtOrBelowUrl(canonical, svn::CanonicalUrl(server))) {
            return canonical;
        }
    }
    if (!path.empty() && path.front() == RootMarker) {
        path.remove_prefix(1);
    }
    std::string root;
    {
        std::lock_guard lock(m_lock);
        root = m_rootUri;
    }
    return svn::JoinUrl(root.empty() ? server : std::string_view(root), path);
}

void SVNProvider::OpenRepository() {
    {
        std::lock_guard lock(m_lock);
        if (!m_repositoryUuid.empty()) {
            return;
        }
    }
    std::string server = Server();
    while (server.size() > 1 && server.back() == '/') {
        server.pop_back();
    }
    svn::RepositoryIdentity identity;
    try {
        identity = Client()->GetRepositoryIdentity(server);
    } catch (const std::exception& failure) {
        ThrowIfAborted();
        throw MigrationException("The Subversion repository " + server +
                                     " cannot be opened: " + failure.what(),
                                 std::current_exception());
    }
    if (identity.Uuid.empty() || identity.RootUrl.empty()) {
        throw MigrationException("The Subversion repository " + server + " did not tell its root and UUID.");
    }
    // The root in Server's own form: Server without its part below the root.
    std::string root = identity.RootUrl;
    try {
        const std::string canonical = svn::CanonicalUrl(server);
        const std::string below = svn::RepositoryPathOf(identity.RootUrl, canonical);
        const std::size_t depth = std::count(below.begin(), below.end(), '/') - (below == "/" ? 1 : 0);
        std::string_view text = server;
        for (std::size_t i = 0; i < depth; ++i) {
            text = text.substr(0, text.rfind('/'));
        }
        root = std::string(text);
    } catch (const std::exception&) {
        // Server's form cannot be kept (another spelling of the host): the root as libsvn says.
    }
    std::lock_guard lock(m_lock);
    m_repositoryUuid = identity.Uuid;
    m_rootUri = root;
}

std::string SVNProvider::RepositoryRootUri() const {
    std::lock_guard lock(m_lock);
    return m_rootUri;
}

bool SVNProvider::CheckServerIsRepositoryRoot(std::string& rootUrl) {
    rootUrl.clear();
    std::string server = Server();
    if (!server.empty() && (server.back() == '/' || server.back() == '\\')) {
        server.pop_back();
        SetServer(server);
    }
    try {
        const std::string root = Client()->GetRepositoryRoot(server);
        if (root.empty()) {
            throw MigrationException("No repository root was found for the Subversion server " + server +
                                     ".");
        }
        rootUrl = root;
        return UrlPath(server) == UrlPath(root);
    } catch (const MigrationException&) {
        throw;
    } catch (const std::exception& failure) {
        ThrowIfAborted();
        throw MigrationException("The repository root check failed for the Subversion server " + server +
                                     ": " + failure.what(),
                                 std::current_exception());
    }
}

bool SVNProvider::ReadProperty(std::string_view path, svn::RevisionNumber revision, const std::string& name,
                               svn::Depth depth, std::vector<svn::PropertyValue>& properties) {
    ThrottleRequest();
    properties = Client()->GetProperty(BuildItemUri(path), svn::Revision::Number(revision), name, depth);
    return true;
}

std::string SVNProvider::RepositoryUuid() {
    OpenRepository();
    std::lock_guard lock(m_lock);
    return m_repositoryUuid;
}

} // namespace vantrel::converters::subversion
