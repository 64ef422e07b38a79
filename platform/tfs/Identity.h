#pragma once

#include "platform/tfs/Exceptions.h"

#include <memory>
#include <optional>
#include <string>

namespace vantrel::tfs {

namespace detail {
class Store;
}

enum class IdentitySearchFactor { AccountName = 0, DisplayName = 1 };
enum class MembershipQuery { None = 0, Direct = 1, Expanded = 2 };
enum class ReadIdentityOptions { None = 0, IncludeReadFromSource = 1 };

struct TeamFoundationIdentity {
    std::string UniqueName; // canonical DOMAIN\user
    std::string DisplayName;
    bool IsActive = true;
};

// The collection's identities. An account name is "DOMAIN\user" or "user" alone; both compare
// ignoring case. "user" alone matching several domains is ambiguous.
class IdentityManagementService {
public:
    explicit IdentityManagementService(std::shared_ptr<detail::Store> store) : m_store(std::move(store)) {}

    // Nothing when no identity matches; MultipleIdentitiesFoundException (listing every match with
    // its active flag) when several do.
    std::optional<TeamFoundationIdentity>
    ReadIdentity(IdentitySearchFactor factor, const std::string& value,
                 MembershipQuery membership = MembershipQuery::None,
                 ReadIdentityOptions options = ReadIdentityOptions::None) const;

    // Adds (or updates) an identity; returns its canonical form. A name without a domain gets the
    // collection's default domain.
    TeamFoundationIdentity AddIdentity(const std::string& accountName, const std::string& displayName = {},
                                       bool active = true);

private:
    std::shared_ptr<detail::Store> m_store;
};

struct IdentityHelper {
    static std::string GetDomainUserName(const TeamFoundationIdentity& identity) {
        return identity.UniqueName;
    }
};

} // namespace vantrel::tfs
