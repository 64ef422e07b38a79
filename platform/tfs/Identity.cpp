#include "platform/tfs/Identity.h"

#include "platform/tfs/detail/Identities.h"

#include <mutex>

namespace vantrel::tfs {

std::optional<TeamFoundationIdentity> IdentityManagementService::ReadIdentity(IdentitySearchFactor factor,
                                                                              const std::string& value,
                                                                              MembershipQuery,
                                                                              ReadIdentityOptions) const {
    std::lock_guard lock(m_store->Mutex());
    if (factor == IdentitySearchFactor::DisplayName) {
        detail::Cursor q(
            m_store->Sql("SELECT unique_name FROM identities WHERE display_name = ? COLLATE NOCASE"));
        q->Bind(1, value);
        std::vector<std::string> names;
        while (q->Step())
            names.push_back(q->ColumnText(0));
        if (names.size() == 1)
            return detail::Identities::Find(*m_store, names.front());
        if (names.empty())
            return std::nullopt;
        std::vector<IdentityMatch> list;
        for (const auto& n : names) {
            auto found = detail::Identities::Find(*m_store, n);
            list.push_back({found->UniqueName, found->DisplayName, found->IsActive});
        }
        throw MultipleIdentitiesFoundException("The display name " + value + " matches several identities.",
                                               std::move(list));
    }
    return detail::Identities::Find(*m_store, value);
}

TeamFoundationIdentity IdentityManagementService::AddIdentity(const std::string& accountName,
                                                              const std::string& displayName, bool active) {
    std::lock_guard lock(m_store->Mutex());
    return detail::Identities::Add(*m_store, accountName, displayName, active);
}

} // namespace vantrel::tfs
