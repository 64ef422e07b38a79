/*
 * Builds a libsvn client context from options, with no server or request, and reads back what
 * libsvn would find in it: configuration, authentication parameters and cancel callback. The raw
 * pointers belong to the context object, which has to stay alive while they are used.
 */
#include "platform/svn/detail/ClientContext.h"

#include <svn_auth.h>
#include <svn_config.h>
#include <svn_hash.h>

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::svn;

// The context is built in memory: what it says here is all libsvn knows, whatever the user's
// ~/.subversion holds.
TEST(SvnClientContextTest, TheConfigurationComesFromTheOptionsAlone) {
    SvnClientOptions options;
    options.HttpTimeout = std::chrono::seconds(42);
    detail::ClientContext context(options);
    svn_client_ctx_t* ctx = context.Get();

    auto* servers = static_cast<svn_config_t*>(svn_hash_gets(ctx->config, SVN_CONFIG_CATEGORY_SERVERS));
    auto* config = static_cast<svn_config_t*>(svn_hash_gets(ctx->config, SVN_CONFIG_CATEGORY_CONFIG));
    ASSERT_NE(servers, nullptr);
    ASSERT_NE(config, nullptr);
    const char* value = nullptr;
    // With a null default, a missing option shows up as a null pointer.
    svn_config_get(servers, &value, SVN_CONFIG_SECTION_GLOBAL, SVN_CONFIG_OPTION_HTTP_TIMEOUT, nullptr);
    EXPECT_STREQ(value, "42");
    svn_config_get(config, &value, SVN_CONFIG_SECTION_TUNNELS, "ssh", nullptr);
    // BatchMode makes ssh fail instead of asking, and "--" keeps a host name from being read as an
    // option.
    EXPECT_STREQ(value, "ssh -q -o BatchMode=yes --");
    // The default "unset" tells an option set to nothing from one that is missing.
    svn_config_get(config, &value, SVN_CONFIG_SECTION_AUTH, SVN_CONFIG_OPTION_PASSWORD_STORES, "unset");
    EXPECT_STREQ(value, "");

    EXPECT_NE(svn_auth_get_parameter(ctx->auth_baton, SVN_AUTH_PARAM_NON_INTERACTIVE), nullptr);
    EXPECT_NE(svn_auth_get_parameter(ctx->auth_baton, SVN_AUTH_PARAM_DONT_STORE_PASSWORDS), nullptr);
    EXPECT_EQ(svn_auth_get_parameter(ctx->auth_baton, SVN_AUTH_PARAM_CONFIG_DIR), nullptr);
    EXPECT_NE(ctx->cancel_func, nullptr);
}

TEST(SvnClientContextTest, TheCancelCallbackFollowsBothTokens) {
    auto session = std::make_shared<core::AbortToken>();
    auto request = std::make_shared<core::AbortToken>();
    SvnClientOptions options;
    options.Abort = session;
    options.RequestCancel = request;
    detail::ClientContext context(options);
    svn_client_ctx_t* ctx = context.Get();
    auto cancelled = [&] {
        // The caller owns the returned error and must clear it; clearing null does nothing.
        svn_error_t* error = ctx->cancel_func(ctx->cancel_baton);
        bool result = error != nullptr && error->apr_err == SVN_ERR_CANCELLED;
        svn_error_clear(error);
        return result;
    };
    EXPECT_FALSE(cancelled());
    request->Abort();
    EXPECT_TRUE(cancelled());
    // Takes back the request's cancellation alone; the session token then cancels by itself.
    request->Reset();
    EXPECT_FALSE(cancelled());
    session->Abort();
    EXPECT_TRUE(cancelled());
}
