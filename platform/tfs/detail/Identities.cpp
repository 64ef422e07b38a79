/*
 * Looks up and adds identities, and answers permission questions from stored denies. Names are
 * matched by their Store::Key form, either whole or by account part, so Add stores both keys for
 * Find to use. Permissions work by exception: a row in the permissions table takes a right away at
 * a path and below it, and no row means the right is held.
 */
#include "platform/tfs/detail/Identities.h"

#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/VersionControlServer.h"

namespace vantrel::tfs::detail {

namespace {

// Gives the part after the first backslash, so DOMAIN\anna becomes anna; a name without one is
// returned whole.
std::string AccountPart(const std::string& name) {
    auto slash = name.find('\\');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Relies on the column order unique_name, display_name, active, which both queries in Find must
// keep.
TeamFoundationIdentity Read(core::SqliteStatement& s) {
    return {s.ColumnText(0), s.ColumnText(1), s.ColumnInt(2) != 0};
}

} // namespace

std::optional<TeamFoundationIdentity> Identities::Find(Store& store, const std::string& accountName) {
    auto name = core::Trim(accountName);
    if (name.empty())
        return std::nullopt;
    // A name with a domain is looked up only by its full key; it never falls back to the same
    // account in another domain.
    if (name.find('\\') != std::string::npos) {
        Cursor q(store.Sql("SELECT unique_name, display_name, active FROM identities WHERE unique_key = ?"));
        q->Bind(1, Store::Key(name));
        if (q->Step())
            return Read(*q);
        return std::nullopt;
    }
    std::vector<TeamFoundationIdentity> matches;
    Cursor q(store.Sql(
        "SELECT unique_name, display_name, active FROM identities WHERE account_key = ? ORDER BY id"));
    q->Bind(1, Store::Key(name));
    while (q->Step())
        matches.push_back(Read(*q));
    if (matches.empty())
        return std::nullopt;
    // A bare account name is accepted only when a single domain has it. With A\anna and B\anna
    // stored, "anna" raises the error below, which lists both so the caller can choose.
    if (matches.size() == 1)
        return matches.front();
    std::vector<IdentityMatch> list;
    std::string names;
    for (const auto& m : matches) {
        list.push_back({m.UniqueName, m.DisplayName, m.IsActive});
        names += (names.empty() ? "" : ", ") + m.UniqueName;
    }
    throw MultipleIdentitiesFoundException(
        "The account name " + name + " matches several identities: " + names + ".", std::move(list));
}

TeamFoundationIdentity Identities::Require(Store& store, const std::string& accountName,
                                           const std::string& purpose) {
    auto found = Find(store, accountName);
    if (!found)
        throw IdentityNotFoundException("The identity " + accountName + " (" + purpose +
                                            ") is not known to the collection.",
                                        FailureCodes::IdentityNotFound);
    return *found;
}

TeamFoundationIdentity Identities::Add(Store& store, const std::string& accountName,
                                       const std::string& displayName, bool active) {
    auto name = core::Trim(accountName);
    if (name.empty())
        throw IdentityNotFoundException("An identity needs an account name.");
    // Each stored name carries a domain, so a bare name takes the collection's default one. Find
    // depends on this for its exact match.
    if (name.find('\\') == std::string::npos)
        name = store.Meta("default_domain", "VANTREL") + "\\" + name;
    auto display = displayName.empty() ? AccountPart(name) : displayName;
    // Adding a known identity again updates its display name and active flag in place instead of
    // failing or making a second row.
    Cursor q(store.Sql("INSERT INTO identities(unique_name, unique_key, account_key, display_name, active) "
                       "VALUES(?, ?, ?, ?, ?) ON CONFLICT(unique_key) DO UPDATE SET "
                       "display_name = excluded.display_name, active = excluded.active"));
    q->Bind(1, name)
        .Bind(2, Store::Key(name))
        .Bind(3, Store::Key(AccountPart(name)))
        .Bind(4, display)
        .Bind(5, active ? 1 : 0);
    q->Step();
    return {name, display, active};
}

std::vector<std::string> Identities::EffectivePermissions(Store& store, const std::string& identity,
                                                          const std::string& path) {
    std::vector<std::string> result;
    // Asks Has for each permission in turn, so the result keeps this order and costs one query per
    // permission.
    for (const char* p :
         {Permissions::Read, Permissions::Checkin, Permissions::CheckinOther, Permissions::Label})
        if (Has(store, identity, path, p))
            result.emplace_back(p);
    return result;
}

// Returns the path keys themselves; the caller still has to test whether its path lies at or below
// one of them.
std::vector<std::string> Identities::Denied(Store& store, const std::string& identity,
                                            const std::string& permission) {
    std::vector<std::string> paths;
    Cursor q(store.Sql("SELECT path_key FROM permissions WHERE identity_key = ? AND permission = ?"));
    q->Bind(1, Store::Key(identity)).Bind(2, permission);
    while (q->Step())
        paths.push_back(q->ColumnText(0));
    return paths;
}

bool Identities::Has(Store& store, const std::string& identity, const std::string& path,
                     const std::string& permission) {
    Cursor q(store.Sql("SELECT path_key FROM permissions WHERE identity_key = ? AND permission = ?"));
    q->Bind(1, Store::Key(identity)).Bind(2, permission);
    // One covering deny is enough to refuse. A deny at $/A/Docs refuses $/A/Docs/x.txt but leaves
    // $/A/b.txt allowed, and an identity with no denies has the permission everywhere.
    while (q->Step())
        if (core::IsServerPathAtOrBelow(path, q->ColumnText(0)))
            return false;
    return true;
}

void Identities::Deny(Store& store, const std::string& identity, const std::string& path,
                      const std::string& permission) {
    // OR IGNORE skips a row that would break a uniqueness rule, so repeating a deny raises no
    // error.
    Cursor q(
        store.Sql("INSERT OR IGNORE INTO permissions(identity_key, path_key, permission) VALUES(?, ?, ?)"));
    q->Bind(1, Store::Key(identity)).Bind(2, Store::Key(path)).Bind(3, permission);
    q->Step();
}

} // namespace vantrel::tfs::detail
