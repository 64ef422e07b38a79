#pragma once

#include "platform/tfs/Identity.h"
#include "platform/tfs/detail/Store.h"

#include <optional>
#include <string>
#include <vector>

namespace vantrel::tfs::detail {

// Identity look-ups and the permission denies. Callers hold the store's lock.
struct Identities {
    // "DOMAIN\user" matches exactly; "user" matches that account in any domain. Several matches
    // raise MultipleIdentitiesFoundException.
    static std::optional<TeamFoundationIdentity> Find(Store& store, const std::string& accountName);
    // Find, or IdentityNotFoundException naming what `purpose` needed it for.
    static TeamFoundationIdentity Require(Store& store, const std::string& accountName,
                                          const std::string& purpose);
    static TeamFoundationIdentity Add(Store& store, const std::string& accountName,
                                      const std::string& displayName, bool active);

    static std::vector<std::string> EffectivePermissions(Store& store, const std::string& identity,
                                                         const std::string& path);
    // The paths where an identity is denied a permission (usually none): check many paths at once.
    static std::vector<std::string> Denied(Store& store, const std::string& identity,
                                           const std::string& permission);
    static bool Has(Store& store, const std::string& identity, const std::string& path,
                    const std::string& permission);
    static void Deny(Store& store, const std::string& identity, const std::string& path,
                     const std::string& permission);
};

} // namespace vantrel::tfs::detail
