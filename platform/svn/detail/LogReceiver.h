#pragma once

#include "platform/svn/SvnClient.h"
#include "platform/svn/detail/Check.h"

#include <svn_types.h>

namespace vantrel::svn::detail {

// Copies each log entry out of libsvn's per-entry pool into a LogEntry and hands it on.
struct LogBaton {
    explicit LogBaton(const SvnClient::LogReceiver& receiver) : Receiver(receiver) {}
    const SvnClient::LogReceiver& Receiver;
    CallbackFailure Failure;
};

svn_error_t* LogCallback(void* baton, svn_log_entry_t* entry, apr_pool_t* pool);

LogEntry CopyLogEntry(const svn_log_entry_t* entry, apr_pool_t* scratch);

} // namespace vantrel::svn::detail
