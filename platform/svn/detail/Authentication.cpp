#include "platform/svn/detail/ClientContext.h"
#include "platform/svn/detail/ServerTrust.h"

#include <svn_auth.h>
#include <svn_hash.h>

#include <apr_strings.h>

#include <exception>

namespace vantrel::svn::detail {

namespace {

// One iteration of libsvn over a realm: first_credentials, then next_credentials per refusal.
struct Iteration {
    int Attempt = 0;
    bool UserNameOnly = false;
};

std::optional<core::Credentials> Ask(ClientContext& context, const char* realm, apr_hash_t* parameters,
                                     const Iteration& iteration) {
    const auto& source = context.Options().Credentials;
    if (!source)
        return std::nullopt;
    SvnCredentialRequest request;
    request.Realm = realm ? realm : "";
    if (const char* user =
            static_cast<const char*>(svn_hash_gets(parameters, SVN_AUTH_PARAM_DEFAULT_USERNAME)))
        request.User = user;
    request.Attempt = iteration.Attempt;
    request.UserNameOnly = iteration.UserNameOnly;
    try {
        return source->Answer(request);
    } catch (...) {
        // No exception may cross libsvn's C frames; the operation rethrows it.
        context.SetCallbackException(std::current_exception());
        return std::nullopt;
    }
}

void* MakeCredentials(const core::Credentials& answer, bool userNameOnly, apr_pool_t* pool) {
    if (userNameOnly) {
        auto* credentials =
            static_cast<svn_auth_cred_username_t*>(apr_pcalloc(pool, sizeof(svn_auth_cred_username_t)));
        credentials->username = apr_pstrdup(pool, answer.User.c_str());
        credentials->may_save = FALSE;
        return credentials;
    }
    auto* credentials =
        static_cast<svn_auth_cred_simple_t*>(apr_pcalloc(pool, sizeof(svn_auth_cred_simple_t)));
    credentials->username = apr_pstrdup(pool, answer.User.c_str());
    credentials->password = apr_pstrdup(pool, answer.Password.c_str());
    credentials->may_save = FALSE;
    return credentials;
}

void Answer(ClientContext& context, const char* realm, apr_hash_t* parameters, const Iteration& iteration,
            void** credentials, apr_pool_t* pool) {
    std::optional<core::Credentials> answer = Ask(context, realm, parameters, iteration);
    *credentials = answer ? MakeCredentials(*answer, iteration.UserNameOnly, pool) : nullptr;
    if (iteration.UserNameOnly)
        return;
    if (answer)
        context.NoteAnswered(realm ? realm : "");
    else
        context.NoteExhausted(realm ? realm : "");
}

template <bool UserNameOnly>
svn_error_t* FirstCredentials(void** credentials, void** iterBaton, void* providerBaton,
                              apr_hash_t* parameters, const char* realm, apr_pool_t* pool) {
    auto* context = static_cast<ClientContext*>(providerBaton);
    auto* iteration = static_cast<Iteration*>(apr_pcalloc(pool, sizeof(Iteration)));
    iteration->Attempt = 0;
    iteration->UserNameOnly = UserNameOnly;
    *iterBaton = iteration;
    Answer(*context, realm, parameters, *iteration, credentials, pool);
    return SVN_NO_ERROR;
}

template <bool UserNameOnly>
svn_error_t* NextCredentials(void** credentials, void* iterBaton, void* providerBaton, apr_hash_t* parameters,
                             const char* realm, apr_pool_t* pool) {
    auto* context = static_cast<ClientContext*>(providerBaton);
    auto* iteration = static_cast<Iteration*>(iterBaton);
    ++iteration->Attempt;
    Answer(*context, realm, parameters, *iteration, credentials, pool);
    return SVN_NO_ERROR;
}

// Called by libsvn once the server accepted the credentials; nothing is stored anywhere.
svn_error_t* SaveCredentials(svn_boolean_t* saved, void*, void* providerBaton, apr_hash_t*, const char*,
                             apr_pool_t*) {
    static_cast<ClientContext*>(providerBaton)->NoteAccepted();
    *saved = TRUE;
    return SVN_NO_ERROR;
}

const svn_auth_provider_t SimpleProvider = {SVN_AUTH_CRED_SIMPLE, FirstCredentials<false>,
                                            NextCredentials<false>, SaveCredentials};
const svn_auth_provider_t UserNameProvider = {SVN_AUTH_CRED_USERNAME, FirstCredentials<true>,
                                              NextCredentials<true>, nullptr};

svn_error_t* TrustPrompt(svn_auth_cred_ssl_server_trust_t** credentials, void* baton, const char* realm,
                         apr_uint32_t failures, const svn_auth_ssl_server_cert_info_t* info, svn_boolean_t,
                         apr_pool_t* pool) {
    auto* context = static_cast<ClientContext*>(baton);
    *credentials = nullptr;
    try {
        ServerCertificate certificate;
        certificate.Realm = realm ? realm : "";
        certificate.Failures = failures;
        if (info) {
            certificate.HostName = info->hostname ? info->hostname : "";
            certificate.Fingerprint = info->fingerprint ? info->fingerprint : "";
            certificate.ValidFrom = info->valid_from ? info->valid_from : "";
            certificate.ValidUntil = info->valid_until ? info->valid_until : "";
            certificate.Issuer = info->issuer_dname ? info->issuer_dname : "";
        }
        if (AskServerTrust(certificate)) {
            *credentials = static_cast<svn_auth_cred_ssl_server_trust_t*>(
                apr_pcalloc(pool, sizeof(svn_auth_cred_ssl_server_trust_t)));
            (*credentials)->may_save = FALSE;
            (*credentials)->accepted_failures = failures;
        }
    } catch (...) {
        context->SetCallbackException(std::current_exception());
        *credentials = nullptr;
    }
    return SVN_NO_ERROR;
}

} // namespace

svn_auth_baton_t* OpenAuthentication(ClientContext& context, apr_pool_t* pool) {
    apr_array_header_t* providers = apr_array_make(pool, 3, sizeof(svn_auth_provider_object_t*));
    auto add = [&](const svn_auth_provider_t* vtable) {
        auto* object =
            static_cast<svn_auth_provider_object_t*>(apr_pcalloc(pool, sizeof(svn_auth_provider_object_t)));
        object->vtable = vtable;
        object->provider_baton = &context;
        APR_ARRAY_PUSH(providers, svn_auth_provider_object_t*) = object;
    };
    add(&SimpleProvider);
    add(&UserNameProvider);
    svn_auth_provider_object_t* trust = nullptr;
    svn_auth_get_ssl_server_trust_prompt_provider(&trust, TrustPrompt, &context, pool);
    APR_ARRAY_PUSH(providers, svn_auth_provider_object_t*) = trust;

    svn_auth_baton_t* baton = nullptr;
    svn_auth_open(&baton, providers, pool);
    svn_auth_set_parameter(baton, SVN_AUTH_PARAM_NON_INTERACTIVE, "");
    // SVN_AUTH_PARAM_NO_AUTH_CACHE stays unset on purpose: with it libsvn skips the providers'
    // save step, which is how ours learns that the server accepted an answer. Our providers
    // are the only ones and store nothing, and every request first makes libsvn forget what
    // it holds in memory (ClientContext::BeginRequest).
    svn_auth_set_parameter(baton, SVN_AUTH_PARAM_DONT_STORE_PASSWORDS, "");
    svn_auth_set_parameter(baton, SVN_AUTH_PARAM_CONFIG_DIR, nullptr);
    return baton;
}

} // namespace vantrel::svn::detail
