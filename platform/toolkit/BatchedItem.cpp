/*
 * Turns a caught failure into the event arguments that a failure handler reads. The exception
 * pointer is rethrown and caught by type twice, first for the message and then for the TFS code
 * and item, and the results are packed with the failed item.
 */
#include "platform/toolkit/BatchedItem.h"

#include "platform/tfs/Exceptions.h"
#include "platform/toolkit/MigrationException.h"

namespace vantrel::toolkit {

namespace {

struct TfsFailureInfo {
    std::string Code;
    std::string ServerItem;
};

// The code and item of the TFS failure behind `failure`: itself, or the inner failure of a
// framework exception.
TfsFailureInfo FindTfsFailure(const std::exception_ptr& failure) {
    std::exception_ptr inner;
    try {
        std::rethrow_exception(failure);
    } catch (const tfs::VersionControlException& tfsFailure) {
        return {tfsFailure.Code(), tfsFailure.ServerItem()};
    } catch (const MigrationException& wrapper) {
        inner = wrapper.Inner();
    } catch (...) {
    }
    // Unwraps one wrapper per call; a null inner failure or an unrelated exception ends the search
    // with both strings empty.
    return inner ? FindTfsFailure(inner) : TfsFailureInfo{};
}

std::string MessageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown failure";
    }
}

} // namespace

BatchedItemEventArgs BatchedItemEventArgs::FromFailure(BatchedItem item, std::exception_ptr failure) {
    std::string message = MessageOf(failure);
    auto info = FindTfsFailure(failure);
    // The message comes from the outermost exception, while the code and item may come from one
    // nested inside it.
    return BatchedItemEventArgs(std::move(item), std::move(failure), std::move(message), std::move(info.Code),
                                std::move(info.ServerItem));
}

} // namespace vantrel::toolkit
