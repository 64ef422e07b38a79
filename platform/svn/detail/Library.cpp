#include "platform/svn/detail/Library.h"

#include "platform/core/Error.h"

#include <apr_general.h>
#include <svn_cache_config.h>
#include <svn_dso.h>
#include <svn_error.h>
#include <svn_pools.h>
#include <svn_ra.h>
#include <svn_utf.h>

#include <csignal>
#include <mutex>
#include <string>

namespace vantrel::svn::detail {

namespace {

constexpr apr_uint64_t FileSystemCacheBytes = 4u << 20;

std::string Describe(svn_error_t* error) {
    char buffer[512];
    std::string text = svn_err_best_message(error, buffer, sizeof buffer);
    svn_error_clear(error);
    return text;
}

// A peer that closes an svn:// or svn+ssh:// connection must give a write error libsvn can
// report, not a SIGPIPE that ends the process. A handler the host installed is left alone.
void IgnoreBrokenPipes() {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
}

void Initialize() {
    IgnoreBrokenPipes();
    if (apr_status_t status = apr_initialize(); status != APR_SUCCESS)
        throw core::Error("Cannot initialise the Apache Portable Runtime (status " + std::to_string(status) +
                          ")");
    // A malfunction inside libsvn becomes an SVN_ERR_ASSERTION_FAIL error we can report,
    // never an abort() of the whole migration.
    svn_error_set_malfunction_handler(svn_error_raise_on_malfunction);
    if (svn_error_t* error = svn_dso_initialize2())
        throw core::Error("Cannot initialise Subversion's module loader: " + Describe(error));
    // libsvn's in-process cache of repository data (file://) fills up to its size as a long
    // history is read: a small fixed size keeps a migration's memory flat, and costs the
    // converter's reads, which each touch a revision once, nothing measurable.
    svn_cache_config_t cache = *svn_cache_config_get();
    cache.cache_size = FileSystemCacheBytes;
    svn_cache_config_set(&cache);
    // Lives as long as the process: the repository-access layer keeps its modules in it.
    apr_pool_t* pool = svn_pool_create(nullptr);
    // Every path and text this program hands libsvn is UTF-8, whatever the process locale: taken
    // as it is, never converted to the locale's character set (which fails for a name the C
    // locale cannot spell, and opened a converter for each file a repository read opens).
    svn_utf_initialize2(TRUE, pool);
    if (svn_error_t* error = svn_ra_initialize(pool))
        throw core::Error("Cannot initialise Subversion's repository access: " + Describe(error));
}

} // namespace

void EnsureLibraryInitialized() {
    static std::once_flag once;
    std::call_once(once, Initialize);
}

} // namespace vantrel::svn::detail
