#pragma once

#include "platform/tfs/Exceptions.h"
#include "platform/tfs/Failure.h"

namespace vantrel::tfs::detail {

// A failure as NonFatalError carries it, from the exception an item raised.
Failure ToFailure(const VersionControlException& error, RequestType request);
// Throws the exception type that belongs to the failure's code.
[[noreturn]] void ThrowFailure(const Failure& failure);

} // namespace vantrel::tfs::detail
