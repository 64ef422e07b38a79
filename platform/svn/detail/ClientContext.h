#pragma once

#include "platform/svn/SvnClientOptions.h"
#include "platform/svn/SvnErrors.h"
#include "platform/svn/detail/Pool.h"
#include "platform/svn/detail/SilenceWatch.h"

#include <svn_client.h>
#include <svn_ra.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::svn::detail {

// Whether a failure may have left a session's connection unusable (network or unclassified).
bool BreaksSession(const SvnException& failure);

// A repository-access session with the pool it lives in. Serves one thread at a time.
class ClientContext;

class RaSession {
public:
    RaSession(ClientContext& context, const std::string& url);
    RaSession(const RaSession&) = delete;
    RaSession& operator=(const RaSession&) = delete;

    svn_ra_session_t* Get() const { return m_session; }
    const std::string& RootUrl() const { return m_rootUrl; }
    const std::string& Uuid() const { return m_uuid; }
    const std::string& Url() const { return m_url; }
    bool Covers(const std::string& canonicalUrl) const; // at or below the root
    void Reparent(const std::string& canonicalUrl);

private:
    Pool m_pool;
    svn_ra_session_t* m_session = nullptr;
    std::string m_rootUrl, m_uuid, m_url;
};

// A client context with its auth baton, configuration and cancel callback, all in one pool.
// Credentials are answered from memory through the options' source; nothing is cached, stored
// or asked on a terminal.
class ClientContext {
public:
    explicit ClientContext(SvnClientOptions options);
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;

    svn_client_ctx_t* Get() const { return m_context; }
    apr_pool_t* GetPool() const { return m_pool.Get(); }
    const SvnClientOptions& Options() const { return m_options; }
    // The session's abort, the request's cancel, or a watched request given up by its caller.
    bool IsCancelled() const;
    // The watch of the request running on a worker (null when it runs on the caller's thread):
    // libsvn's reads report activity to it, and a request given up stops at the next one.
    void SetWatch(std::shared_ptr<SilenceWatch> watch) { m_watch = std::move(watch); }
    const std::shared_ptr<SilenceWatch>& Watch() const { return m_watch; }

    // The kept session for small reads, reparented to url (opened anew for another repository).
    RaSession& SessionFor(const std::string& canonicalUrl);
    void DropSession() { m_session.reset(); }
    // Runs work(RaSession&) on the kept session. A transport or general failure may leave the
    // connection broken or half-read: the session is dropped, so the next request connects anew.
    template <class Work> auto WithSession(const std::string& canonicalUrl, Work&& work) {
        try {
            return work(SessionFor(canonicalUrl));
        } catch (const SvnException& failure) {
            if (BreaksSession(failure))
                DropSession();
            throw;
        }
    }
    // A root already seen that holds url, else empty.
    std::string KnownRootOf(const std::string& canonicalUrl) const;
    void RememberRoot(const std::string& rootUrl);

    // A failure inside a credential callback, rethrown by the operation in place of libsvn's error.
    void SetCallbackException(std::exception_ptr exception) { m_callbackException = exception; }

    // Called at the start of every request: libsvn forgets the credentials it holds in memory,
    // so every connection asks the source, and nothing the source withdrew is ever resent.
    void BeginRequest();
    // What the auth providers saw during the request.
    void NoteAnswered(const std::string& realm);
    void NoteExhausted(const std::string& realm);
    void NoteAccepted();

    // The context's check of a request's error: a failure stored by a callback comes first;
    // credentials given and never accepted are reported to the source as refused, and the
    // request fails as an authentication error.
    void Check(svn_error_t* error, const std::string& what);

private:
    Pool m_pool;
    SvnClientOptions m_options;
    svn_client_ctx_t* m_context = nullptr;
    std::unique_ptr<RaSession> m_session;
    std::vector<std::string> m_knownRoots;
    std::exception_ptr m_callbackException;
    std::shared_ptr<SilenceWatch> m_watch;
    bool m_answered = false, m_accepted = false, m_exhausted = false;
    std::string m_realm;
};

// Builds the auth baton of a context: simple and user-name providers over the source, a
// server-trust provider that asks the installed UserPrompt (a headless host rejects).
svn_auth_baton_t* OpenAuthentication(ClientContext& context, apr_pool_t* pool);

bool IsAtOrBelowUrl(const std::string& url, const std::string& root);

} // namespace vantrel::svn::detail
