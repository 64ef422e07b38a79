/*
 * Creates, opens and addresses collections, and hands out the version control and identity
 * services that share one store. Create seeds a new store and Open finds an existing one; both end
 * in the private constructor, which reads the authenticated user from the store's metadata, so
 * that entry must exist before a connection is built. The identity acted as belongs to the
 * connection, not to the store.
 */
#include "platform/tfs/TfsTeamProjectCollection.h"

#include "platform/core/Text.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/detail/Identities.h"
#include "platform/tfs/detail/Store.h"

#include <filesystem>

namespace vantrel::tfs {

namespace fs = std::filesystem;

// The server receives *this while the collection is still being built, which works because its
// constructor just keeps the reference.
TfsTeamProjectCollection::TfsTeamProjectCollection(std::shared_ptr<detail::Store> store)
    : m_store(std::move(store)) {
    m_server = std::make_unique<VersionControlServer>(m_store, *this);
    m_identities = std::make_unique<IdentityManagementService>(m_store);
    std::lock_guard lock(m_store->Mutex());
    m_authorized =
        detail::Identities::Require(*m_store, m_store->Meta("authenticated_user"), "authenticated user");
}

// Defaulted here because the header merely forward-declares VersionControlServer, and unique_ptr
// needs the complete type to delete it.
TfsTeamProjectCollection::~TfsTeamProjectCollection() = default;

std::shared_ptr<TfsTeamProjectCollection> TfsTeamProjectCollection::Create(const std::string& folder,
                                                                           const CollectionOptions& options) {
    auto store = detail::Store::Create(folder);
    {
        // The seed data commits in one transaction. The block ends before the constructor runs,
        // since that locks the same mutex.
        std::lock_guard lock(store->Mutex());
        core::SqliteTransaction transaction(store->Db());
        auto name = options.Name.empty() ? fs::path(store->Folder()).filename().string() : options.Name;
        store->SetMeta("name", name);
        store->SetMeta("server_version", std::to_string(options.ServerVersion == 0 ? 0 : 1));
        store->SetMeta("checkin_dates", options.SupportsCheckinDates ? "1" : "0");
        store->SetMeta("default_domain", options.DefaultDomain);
        auto user = detail::Identities::Add(*store, options.AuthenticatedUser, {}, true);
        // The constructor looks this name up again, so the identity is added first and recorded
        // under the UniqueName that Add returned.
        store->SetMeta("authenticated_user", user.UniqueName);
        // Changeset 1 creates the root folder, as on a new server; getting at changeset 1 therefore
        // leaves a workspace empty.
        auto now = core::DateTime::UtcNow().Ticks();
        {
            detail::Cursor q(
                store->Sql("INSERT INTO changesets(id, owner, committer, comment, creation_date, token) "
                           "VALUES(1, ?, ?, 'Created the collection', ?, NULL)"));
            q->Bind(1, user.UniqueName).Bind(2, user.UniqueName).Bind(3, now);
            q->Step();
        }
        store->Db().Execute("INSERT INTO items(item_id, item_type) VALUES(1, 1)");
        // The root's version row runs from changeset 1 to 2147483647, the largest 32-bit int, so
        // it has no end yet.
        store->Db().Execute(
            "INSERT INTO versions(item_id, version_from, version_to, path, path_key, item_type, "
            "deletion_id, hash, length, encoding) VALUES(1, 1, 2147483647, '$/', '$/', 1, 0, NULL, 0, -3)");
        store->Db().Execute(
            "INSERT INTO changes(changeset_id, item_id, change_type, path_key) VALUES(1, 1, 2, '$/')");
        transaction.Commit();
    }
    return std::shared_ptr<TfsTeamProjectCollection>(new TfsTeamProjectCollection(store));
}

std::string TfsTeamProjectCollection::FolderToUri(const std::string& folder) {
    return "file://" + fs::absolute(folder).lexically_normal().string();
}

std::string TfsTeamProjectCollection::UriToFolder(const std::string& uri) {
    std::string text = uri;
    auto query = text.find('?');
    if (query != std::string::npos)
        text.resize(query);
    if (core::StartsWithIgnoreCase(text, "file://"))
        text = text.substr(7);
    if (text.empty() || text.front() != '/')
        throw CollectionNotFoundException("'" + uri + "' is not a collection URI (file:///absolute/folder).");
    // Percent-escapes of a URI (spaces and the like) stand for their bytes.
    std::string folder;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            folder += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            folder += text[i];
        }
    }
    // The size test keeps "/" from shrinking to an empty path.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::shared_ptr<TfsTeamProjectCollection> TfsTeamProjectCollection::Open(const std::string& uri) {
    // Stays outside the try, since UriToFolder's own message already names the URI.
    auto folder = UriToFolder(uri);
    try {
        return std::shared_ptr<TfsTeamProjectCollection>(
            new TfsTeamProjectCollection(detail::Store::Open(folder)));
    } catch (const CollectionNotFoundException& e) {
        throw CollectionNotFoundException("Cannot open the collection " + uri + ": " + e.what());
    }
}

std::shared_ptr<TfsTeamProjectCollection>
TfsTeamProjectCollection::Open(const std::string& nameOrUri,
                               const std::map<std::string, std::string>& serverList) {
    // List names win over the URI form. Names that differ just in case resolve to the first in the
    // map's key order.
    for (const auto& [name, uri] : serverList)
        if (core::EqualsIgnoreCase(name, nameOrUri))
            return Open(uri);
    if (core::StartsWithIgnoreCase(nameOrUri, "file://"))
        return Open(nameOrUri);
    throw CollectionNotFoundException("The server list names no TFS server '" + nameOrUri + "'.");
}

// ServerVersion takes the store's lock itself, so none is held here.
std::string TfsTeamProjectCollection::Uri() const {
    auto uri = FolderToUri(m_store->Folder());
    if (m_server->ServerVersion() >= 1)
        uri += std::string("?") + ServerVersionMarker;
    return uri;
}

std::string TfsTeamProjectCollection::Name() const {
    std::lock_guard lock(m_store->Mutex());
    return m_store->Meta("name");
}

const std::string& TfsTeamProjectCollection::Folder() const {
    return m_store->Folder();
}

void TfsTeamProjectCollection::SetPageCacheKibibytes(int kibibytes) {
    m_store->SetPageCacheKibibytes(kibibytes);
}

VersionControlServer& TfsTeamProjectCollection::GetVersionControlServer() {
    return *m_server;
}

IdentityManagementService& TfsTeamProjectCollection::GetIdentityManagementService() {
    return *m_identities;
}

// The reference follows a later Impersonate, which assigns to this same member.
const TeamFoundationIdentity& TfsTeamProjectCollection::AuthorizedIdentity() const {
    return m_authorized;
}

// Require throws before the assignment, so an unknown name leaves the current identity in place.
// The stored authenticated user is untouched, and a new connection starts from that one.
void TfsTeamProjectCollection::Impersonate(const std::string& accountName) {
    std::lock_guard lock(m_store->Mutex());
    m_authorized = detail::Identities::Require(*m_store, accountName, "identity to act as");
}

} // namespace vantrel::tfs
