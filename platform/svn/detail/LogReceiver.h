#pragma once

#include "platform/svn/SvnClient.h"
#include "platform/svn/detail/Check.h"

#include <svn_types.h>

namespace vantrel::svn::detail {

// Copies each log entry out of libsvn's per-entry pool into a LogEntry and hands it on.
struct LogBaton {
    LogBaton(const SvnClient::LogReceiver& receiver, svn_cancel_func_t cancel, void* cancelBaton)
        : Receiver(receiver), Cancel(cancel), CancelBaton(cancelBaton) {}
    const SvnClient::LogReceiver& Receiver;
    // Checked before each entry too, so a stop takes effect between entries on every transport.
    svn_cancel_func_t Cancel;
    void* CancelBaton;
    CallbackFailure Failure;
};

svn_error_t* LogCallback(void* baton, svn_log_entry_t* entry, apr_pool_t* pool);

LogEntry CopyLogEntry(const svn_log_entry_t* entry, apr_pool_t* scratch);

} // namespace vantrel::svn::detail
