#pragma once

#include "platform/tfs/Enums.h"

#include <exception>
#include <optional>
#include <string>

namespace vantrel::tfs {

// A failure of one item in a pend, get or label request, as NonFatalError reports it.
struct Failure {
    std::string Code; // one of FailureCodes
    SeverityType Severity = SeverityType::Error;
    std::string Message;
    std::string ServerItem;
    std::string LocalItem;
    tfs::RequestType RequestType = tfs::RequestType::None;
};

// NonFatalError's data: a Failure, or an exception that stopped a request.
struct ExceptionEventArgs {
    std::optional<tfs::Failure> Failure;
    std::exception_ptr Exception;
};

// Raised when a get or a merge meets a conflict it cannot settle by itself.
struct ConflictEventArgs {
    std::string Message;
    std::string ServerItem;
    bool Resolvable = true;
};

struct OperationEventArgs {
    OperationType Type = OperationType::Get;
};

} // namespace vantrel::tfs
