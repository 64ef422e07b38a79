#include "platform/svn/detail/ClientContext.h"

#include "platform/svn/detail/Check.h"

#include <svn_config.h>
#include <svn_error_codes.h>
#include <svn_hash.h>

#include <algorithm>

namespace vantrel::svn::detail {

namespace {

svn_error_t* CancelCallback(void* baton) {
    auto* context = static_cast<const ClientContext*>(baton);
    // libsvn asks before each read of a connection: the request is alive.
    if (const auto& watch = context->Watch())
        watch->NoteActivity();
    if (context->IsCancelled())
        return svn_error_create(SVN_ERR_CANCELLED, nullptr, "The request was cancelled");
    return SVN_NO_ERROR;
}

// An in-memory configuration: the user's ~/.subversion is never read, so no stored password,
// helper program or cache outside the migration's own settings can change what is done.
apr_hash_t* MakeConfiguration(const SvnClientOptions& options, apr_pool_t* pool) {
    svn_config_t* config = nullptr;
    svn_config_t* servers = nullptr;
    Check(svn_config_create2(&config, FALSE, FALSE, pool), "creating the Subversion configuration");
    Check(svn_config_create2(&servers, FALSE, FALSE, pool), "creating the Subversion configuration");
    // No password store; "store-auth-creds" keeps its default because libsvn turns a "no" into
    // the parameter that skips the providers' save step, which is how ours hear of success.
    svn_config_set(config, SVN_CONFIG_SECTION_AUTH, SVN_CONFIG_OPTION_PASSWORD_STORES, "");
    svn_config_set(config, SVN_CONFIG_SECTION_TUNNELS, "ssh", options.SshTunnel.c_str());
    svn_config_set(servers, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_HTTP_TIMEOUT,
                   std::to_string(options.HttpTimeout.count()).c_str());
    apr_hash_t* hash = apr_hash_make(pool);
    svn_hash_sets(hash, SVN_CONFIG_CATEGORY_CONFIG, config);
    svn_hash_sets(hash, SVN_CONFIG_CATEGORY_SERVERS, servers);
    return hash;
}

} // namespace

bool IsAtOrBelowUrl(const std::string& url, const std::string& root) {
    if (url.compare(0, root.size(), root) != 0)
        return false;
    return url.size() == root.size() || root.ends_with('/') || url[root.size()] == '/';
}

bool BreaksSession(const SvnException& failure) {
    return failure.Category() == SvnErrorCategory::RepositoryIO ||
           failure.Category() == SvnErrorCategory::General;
}

RaSession::RaSession(ClientContext& context, const std::string& url) : m_url(url) {
    Pool scratch(m_pool.Get());
    context.Check(
        svn_client_open_ra_session2(&m_session, url.c_str(), nullptr, context.Get(), m_pool, scratch),
        "opening a session to " + url);
    const char* root = nullptr;
    const char* uuid = nullptr;
    context.Check(svn_ra_get_repos_root2(m_session, &root, scratch), "reading the repository root of " + url);
    context.Check(svn_ra_get_uuid2(m_session, &uuid, scratch), "reading the repository UUID of " + url);
    m_rootUrl = root;
    m_uuid = uuid;
}

bool RaSession::Covers(const std::string& canonicalUrl) const {
    return IsAtOrBelowUrl(canonicalUrl, m_rootUrl);
}

void RaSession::Reparent(const std::string& canonicalUrl) {
    if (canonicalUrl == m_url)
        return;
    Pool scratch(m_pool.Get());
    Check(svn_ra_reparent(m_session, canonicalUrl.c_str(), scratch), "moving the session to " + canonicalUrl);
    m_url = canonicalUrl;
}

ClientContext::ClientContext(SvnClientOptions options) : m_options(std::move(options)) {
    apr_hash_t* config = MakeConfiguration(m_options, m_pool);
    Check(svn_client_create_context2(&m_context, config, m_pool), "creating the Subversion client");
    m_context->auth_baton = OpenAuthentication(*this, m_pool);
    m_context->cancel_func = CancelCallback;
    m_context->cancel_baton = this;
}

bool ClientContext::IsCancelled() const {
    return (m_options.Abort && m_options.Abort->IsAborted()) ||
           (m_options.RequestCancel && m_options.RequestCancel->IsAborted()) ||
           (m_watch && m_watch->GivenUp());
}

RaSession& ClientContext::SessionFor(const std::string& canonicalUrl) {
    if (m_session && m_session->Covers(canonicalUrl)) {
        try {
            m_session->Reparent(canonicalUrl);
            return *m_session;
        } catch (const SvnException& failure) {
            if (!BreaksSession(failure))
                throw;
            // A broken connection: open a fresh session below.
            m_session.reset();
        }
    }
    m_session.reset();
    m_session = std::make_unique<RaSession>(*this, canonicalUrl);
    RememberRoot(m_session->RootUrl());
    return *m_session;
}

void ClientContext::BeginRequest() {
    m_answered = m_accepted = m_exhausted = false;
    m_realm.clear();
    Pool scratch(m_pool.Get());
    svn_error_clear(svn_auth_forget_credentials(m_context->auth_baton, nullptr, nullptr, scratch));
}

void ClientContext::NoteAnswered(const std::string& realm) {
    m_answered = true;
    m_accepted = false;
    m_realm = realm;
}

void ClientContext::NoteExhausted(const std::string& realm) {
    m_exhausted = true;
    m_realm = realm;
}

void ClientContext::NoteAccepted() {
    m_accepted = true;
}

void ClientContext::Check(svn_error_t* error, const std::string& what) {
    if (std::exception_ptr exception = std::exchange(m_callbackException, nullptr)) {
        svn_error_clear(error);
        std::rethrow_exception(exception);
    }
    if (error == nullptr)
        return;
    // Only a failure that is about credentials says the answer was refused: a missing path
    // after an answer the server never confirmed must not cost the user the password.
    bool credentialFailure = IsCredentialFailure(error);
    bool refused = credentialFailure && m_answered && !m_accepted;
    if (refused && m_options.Credentials)
        m_options.Credentials->Refused(m_realm);
    if (refused || (credentialFailure && m_exhausted)) {
        // Never let libsvn offer a refused password again on its own.
        Pool scratch(m_pool.Get());
        svn_error_clear(svn_auth_forget_credentials(m_context->auth_baton, nullptr, nullptr, scratch));
    }
    detail::Check(error, what, refused || (credentialFailure && m_exhausted));
}

std::string ClientContext::KnownRootOf(const std::string& canonicalUrl) const {
    for (const std::string& root : m_knownRoots)
        if (IsAtOrBelowUrl(canonicalUrl, root))
            return root;
    return {};
}

void ClientContext::RememberRoot(const std::string& rootUrl) {
    if (std::find(m_knownRoots.begin(), m_knownRoots.end(), rootUrl) == m_knownRoots.end())
        m_knownRoots.push_back(rootUrl);
}

} // namespace vantrel::svn::detail
