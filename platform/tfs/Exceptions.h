#pragma once

#include "platform/core/Error.h"

#include <string>
#include <vector>

namespace vantrel::tfs {

// Stable failure codes. Converters match these (never the message text) to decide how to recover;
// docs/tfs-store.md lists which operation raises which.
namespace FailureCodes {
inline constexpr const char* ItemNotFound = "ItemNotFound";
inline constexpr const char* ItemExists = "ItemExists";
inline constexpr const char* BranchSourceNotFound = "BranchSourceNotFound";
inline constexpr const char* PendingChild = "PendingChild";
inline constexpr const char* ChangeAlreadyPending = "ChangeAlreadyPending";
inline constexpr const char* PendingDeleteConflict = "PendingDeleteConflict";
inline constexpr const char* PathTooLong = "PathTooLong";
inline constexpr const char* InvalidPathCharacter = "InvalidPathCharacter";
inline constexpr const char* InvalidPathSegment = "InvalidPathSegment";
inline constexpr const char* ReservedName = "ReservedName";
inline constexpr const char* LabelNameInvalid = "LabelNameInvalid";
inline constexpr const char* TeamProjectPendingChange = "TeamProjectPendingChange";
inline constexpr const char* CheckinDateNotIncreasing = "CheckinDateNotIncreasing";
inline constexpr const char* NoPendingChanges = "NoPendingChanges";
inline constexpr const char* LocalItemMissing = "LocalItemMissing";
inline constexpr const char* IdentityNotFound = "IdentityNotFound";
inline constexpr const char* MultipleIdentitiesFound = "MultipleIdentitiesFound";
inline constexpr const char* NotAuthorized = "NotAuthorized";
inline constexpr const char* MappingNotFound = "MappingNotFound";
inline constexpr const char* ChangesetNotFound = "ChangesetNotFound";
inline constexpr const char* ResourceAccess = "ResourceAccess";
inline constexpr const char* LabelNotFound = "LabelNotFound";
inline constexpr const char* LabelDuplicateItem = "LabelDuplicateItem";
inline constexpr const char* LabelOwnerChange = "LabelOwnerChange";
inline constexpr const char* FeatureNotSupported = "FeatureNotSupported";
inline constexpr const char* WorkspaceExists = "WorkspaceExists";
inline constexpr const char* WorkspaceNotFound = "WorkspaceNotFound";
inline constexpr const char* CollectionNotFound = "CollectionNotFound";
inline constexpr const char* ClientNotCompatible = "ClientNotCompatible";
inline constexpr const char* ServerNotCompatible = "ServerNotCompatible";
inline constexpr const char* VersionConflict = "VersionConflict";
inline constexpr const char* NoChangesToMerge = "NoChangesToMerge";
inline constexpr const char* CheckinTokenExists = "CheckinTokenExists";
} // namespace FailureCodes

// Base of every failure of the version-control client. Code() is one of FailureCodes; ServerItem()
// names the item concerned when there is one.
class VersionControlException : public core::Error {
public:
    VersionControlException(const std::string& message, std::string code = FailureCodes::VersionConflict,
                            std::string serverItem = {})
        : core::Error(message), m_code(std::move(code)), m_serverItem(std::move(serverItem)) {}
    const std::string& Code() const { return m_code; }
    const std::string& ServerItem() const { return m_serverItem; }

private:
    std::string m_code;
    std::string m_serverItem;
};

#define VANTREL_TFS_EXCEPTION(Name, Base, DefaultCode)                                                       \
    class Name : public Base {                                                                               \
    public:                                                                                                  \
        explicit Name(const std::string& message, std::string code = DefaultCode,                            \
                      std::string serverItem = {})                                                           \
            : Base(message, std::move(code), std::move(serverItem)) {}                                       \
    }

// An item failure during pend or check-in (the framework derives its per-item conflict from it).
VANTREL_TFS_EXCEPTION(VersionConflictException, VersionControlException, FailureCodes::VersionConflict);
VANTREL_TFS_EXCEPTION(ItemNotFoundException, VersionControlException, FailureCodes::ItemNotFound);
VANTREL_TFS_EXCEPTION(BranchSourceNotFoundException, ItemNotFoundException,
                      FailureCodes::BranchSourceNotFound);
VANTREL_TFS_EXCEPTION(ItemExistsException, VersionControlException, FailureCodes::ItemExists);
VANTREL_TFS_EXCEPTION(PendingChildException, VersionConflictException, FailureCodes::PendingChild);
VANTREL_TFS_EXCEPTION(ChangeAlreadyPendingException, VersionConflictException,
                      FailureCodes::ChangeAlreadyPending);
VANTREL_TFS_EXCEPTION(PendingDeleteConflictException, VersionConflictException,
                      FailureCodes::PendingDeleteConflict);
VANTREL_TFS_EXCEPTION(PathTooLongException, VersionControlException, FailureCodes::PathTooLong);
VANTREL_TFS_EXCEPTION(InvalidPathException, VersionControlException, FailureCodes::InvalidPathCharacter);
VANTREL_TFS_EXCEPTION(ReservedNameException, InvalidPathException, FailureCodes::ReservedName);
VANTREL_TFS_EXCEPTION(InvalidLabelNameException, VersionControlException, FailureCodes::LabelNameInvalid);
VANTREL_TFS_EXCEPTION(TeamProjectPendingChangeException, VersionControlException,
                      FailureCodes::TeamProjectPendingChange);
VANTREL_TFS_EXCEPTION(CheckinDateException, VersionControlException, FailureCodes::CheckinDateNotIncreasing);
VANTREL_TFS_EXCEPTION(CheckinException, VersionControlException, FailureCodes::NoPendingChanges);
VANTREL_TFS_EXCEPTION(IdentityNotFoundException, VersionControlException, FailureCodes::IdentityNotFound);
VANTREL_TFS_EXCEPTION(AuthorizationException, VersionControlException, FailureCodes::NotAuthorized);
VANTREL_TFS_EXCEPTION(MappingNotFoundException, VersionControlException, FailureCodes::MappingNotFound);
VANTREL_TFS_EXCEPTION(ChangesetNotFoundException, VersionControlException, FailureCodes::ChangesetNotFound);
VANTREL_TFS_EXCEPTION(ResourceAccessException, VersionControlException, FailureCodes::ResourceAccess);
VANTREL_TFS_EXCEPTION(LabelNotFoundException, VersionControlException, FailureCodes::LabelNotFound);
VANTREL_TFS_EXCEPTION(LabelDuplicateItemException, VersionControlException, FailureCodes::LabelDuplicateItem);
VANTREL_TFS_EXCEPTION(LabelOwnerChangeException, VersionControlException, FailureCodes::LabelOwnerChange);
VANTREL_TFS_EXCEPTION(FeatureNotSupportedException, VersionControlException,
                      FailureCodes::FeatureNotSupported);
VANTREL_TFS_EXCEPTION(WorkspaceException, VersionControlException, FailureCodes::WorkspaceNotFound);
VANTREL_TFS_EXCEPTION(CollectionNotFoundException, VersionControlException, FailureCodes::CollectionNotFound);
// A merge query answer the client cannot read (a collection configured to fail so, for tests).
VANTREL_TFS_EXCEPTION(ClientNotCompatibleException, VersionControlException,
                      FailureCodes::ClientNotCompatible);
// The server's own fault behind a version-control failure; raised as the nested exception of a
// VersionControlException with code ServerNotCompatible (std::rethrow_if_nested finds it).
VANTREL_TFS_EXCEPTION(ServerFaultException, VersionControlException, FailureCodes::ServerNotCompatible);

#undef VANTREL_TFS_EXCEPTION

// One identity that an ambiguous account name matched.
struct IdentityMatch {
    std::string UniqueName; // DOMAIN\user
    std::string DisplayName;
    bool IsActive = true;
};

class MultipleIdentitiesFoundException : public VersionControlException {
public:
    MultipleIdentitiesFoundException(const std::string& message, std::vector<IdentityMatch> matches)
        : VersionControlException(message, FailureCodes::MultipleIdentitiesFound),
          m_matches(std::move(matches)) {}
    const std::vector<IdentityMatch>& MatchingIdentities() const { return m_matches; }

private:
    std::vector<IdentityMatch> m_matches;
};

} // namespace vantrel::tfs
