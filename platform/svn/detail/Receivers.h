#pragma once

#include "platform/svn/SvnClient.h"
#include "platform/svn/detail/Check.h"
#include "platform/svn/detail/Pool.h"

#include <svn_client.h>
#include <svn_ra.h>

#include <string>
#include <vector>

// libsvn's list, info and diff-summary callbacks: each copies its record out of libsvn's pool
// into our value type and hands it on. A C++ exception never crosses libsvn's frames.
namespace vantrel::svn::detail {

struct ListBaton {
    ListBaton(const SvnClient::ListReceiver& receiver, std::string url, std::string repositoryPath,
              const svn_client_ctx_t* context, apr_pool_t* parent)
        : Receiver(receiver), Url(std::move(url)), RepositoryPath(std::move(repositoryPath)),
          Cancel(context->cancel_func), CancelBaton(context->cancel_baton), IterationPool(parent) {}

    const SvnClient::ListReceiver& Receiver;
    std::string Url;            // of the listed target (or session)
    std::string RepositoryPath; // of the same, with a leading '/'; from libsvn when it tells
    svn_cancel_func_t Cancel;   // checked between entries too
    void* CancelBaton;
    Pool IterationPool;
    CallbackFailure Failure;
};

// svn_client_list4's receiver.
svn_error_t* ClientListCallback(void* baton, const char* path, const svn_dirent_t* dirent,
                                const svn_lock_t* lock, const char* absPath, const char* externalParentUrl,
                                const char* externalTarget, apr_pool_t* scratch);
// svn_ra_list's receiver.
svn_error_t* RaListCallback(const char* relPath, svn_dirent_t* dirent, void* baton, apr_pool_t* scratch);

struct InfoBaton {
    std::vector<InfoEntry>& Entries;
    CallbackFailure Failure;
};

svn_error_t* InfoCallback(void* baton, const char* url, const svn_client_info2_t* info, apr_pool_t* scratch);

struct SummaryBaton {
    std::vector<DiffSummaryEntry>& Entries;
    std::string FromUrl, ToUrl;
    CallbackFailure Failure;
};

svn_error_t* SummaryCallback(const svn_client_diff_summarize_t* diff, void* baton, apr_pool_t* scratch);

} // namespace vantrel::svn::detail
