/*
 * Converts between exceptions and Failure records in both directions. ToFailure flattens an
 * exception into code, message, item and request type; ThrowFailure picks an exception type by the
 * code alone, so the code has to survive the trip for the right type to come back.
 */
#include "platform/tfs/detail/FailureMapping.h"

#include <functional>
#include <map>
#include <string_view>

namespace vantrel::tfs::detail {

Failure ToFailure(const VersionControlException& error, RequestType request) {
    Failure failure;
    failure.Code = error.Code();
    failure.Message = error.what();
    failure.ServerItem = error.ServerItem();
    failure.RequestType = request;
    return failure;
}

namespace {

// One instantiation per exception type gives the table below plain function pointers of a single
// signature. E must be constructible from message, code and server item, in that order.
template <class E> [[noreturn]] void Raise(const Failure& f) {
    throw E(f.Message, f.Code, f.ServerItem);
}

} // namespace

void ThrowFailure(const Failure& f) {
    using Thrower = void (*)(const Failure&);
    // Built once, on the first call. Several codes may share a type, as the two invalid path codes
    // do. A new code that needs its own exception type needs a row here.
    static const std::map<std::string_view, Thrower> Throwers{
        {FailureCodes::ItemNotFound, &Raise<ItemNotFoundException>},
        {FailureCodes::BranchSourceNotFound, &Raise<BranchSourceNotFoundException>},
        {FailureCodes::ItemExists, &Raise<ItemExistsException>},
        {FailureCodes::PendingChild, &Raise<PendingChildException>},
        {FailureCodes::ChangeAlreadyPending, &Raise<ChangeAlreadyPendingException>},
        {FailureCodes::PendingDeleteConflict, &Raise<PendingDeleteConflictException>},
        {FailureCodes::PathTooLong, &Raise<PathTooLongException>},
        {FailureCodes::InvalidPathCharacter, &Raise<InvalidPathException>},
        {FailureCodes::InvalidPathSegment, &Raise<InvalidPathException>},
        {FailureCodes::ReservedName, &Raise<ReservedNameException>},
        {FailureCodes::LabelNameInvalid, &Raise<InvalidLabelNameException>},
        {FailureCodes::TeamProjectPendingChange, &Raise<TeamProjectPendingChangeException>},
        {FailureCodes::IdentityNotFound, &Raise<IdentityNotFoundException>},
        {FailureCodes::NotAuthorized, &Raise<AuthorizationException>},
        {FailureCodes::MappingNotFound, &Raise<MappingNotFoundException>},
        {FailureCodes::LabelDuplicateItem, &Raise<LabelDuplicateItemException>},
        {FailureCodes::LabelOwnerChange, &Raise<LabelOwnerChangeException>},
    };
    auto found = Throwers.find(f.Code);
    if (found != Throwers.end())
        found->second(f);
    // Codes without a row end up here and still carry their own code, message and item.
    throw VersionConflictException(f.Message, f.Code, f.ServerItem);
}

} // namespace vantrel::tfs::detail
