#pragma once

#include "platform/tfs/Identity.h"

#include <map>
#include <memory>
#include <string>

namespace vantrel::tfs {

namespace detail {
class Store;
}
class VersionControlServer;

// How `Create` makes a collection.
struct CollectionOptions {
    std::string Name;                 // empty = the folder's name
    bool SupportsCheckinDates = true; // false: CheckinDate and ResetCheckinDates are refused
    int ServerVersion = 1;            // 0 = the older server level (WebServiceLevel 1), 1 = level 2
    std::string AuthenticatedUser = "VANTREL\\migrator"; // created as an identity
    std::string DefaultDomain = "VANTREL";
};

// A team project collection: a folder holding the store, addressed by a file:/// URI.
class TfsTeamProjectCollection {
public:
    // Creates the collection folder (which must be absent or empty) with changeset 1 = "$/".
    static std::shared_ptr<TfsTeamProjectCollection> Create(const std::string& folder,
                                                            const CollectionOptions& options = {});
    // Opens by "file:///abs/folder" (a query part after '?' is ignored) or by a plain absolute folder
    // path. CollectionNotFoundException names the URI when no collection is there.
    static std::shared_ptr<TfsTeamProjectCollection> Open(const std::string& uri);
    // Opens by a server name through a server list (name → URI, names compared ignoring case); a
    // text that is itself a URI opens directly. An unknown name raises CollectionNotFoundException.
    static std::shared_ptr<TfsTeamProjectCollection>
    Open(const std::string& nameOrUri, const std::map<std::string, std::string>& serverList);

    ~TfsTeamProjectCollection();
    TfsTeamProjectCollection(const TfsTeamProjectCollection&) = delete;
    TfsTeamProjectCollection& operator=(const TfsTeamProjectCollection&) = delete;

    // "file:///abs/folder", with the marker "?tfs2010" for collections of server version 1.
    std::string Uri() const;
    std::string Name() const;
    const std::string& Folder() const;

    VersionControlServer& GetVersionControlServer();
    IdentityManagementService& GetIdentityManagementService();
    // The identity this connection acts as (default: the collection's authenticated user).
    const TeamFoundationIdentity& AuthorizedIdentity() const;
    // Acts as another identity from now on (tests and fixtures); IdentityNotFoundException if unknown.
    void Impersonate(const std::string& accountName);
    void EnsureAuthenticated() const {}
    // Bounds this connection's page cache (default DefaultPageCacheKibibytes, at least 1 MB). A
    // client that reads a history once, as a migration's source does, needs less, and its memory
    // then stops growing with the store. The default holds the pages a check-in into a large
    // history comes back to, and no more: at the end of each transaction that split a page,
    // SQLite walks every page its cache holds, which at 32 MB cost a check-in more than the
    // reads it saved.
    void SetPageCacheKibibytes(int kibibytes);
    static constexpr int DefaultPageCacheKibibytes = 8192;

    // The URI marker text that tells a collection of server version 1.
    static constexpr const char* ServerVersionMarker = "tfs2010";
    static std::string FolderToUri(const std::string& folder);
    static std::string UriToFolder(const std::string& uri);

private:
    explicit TfsTeamProjectCollection(std::shared_ptr<detail::Store> store);

    std::shared_ptr<detail::Store> m_store;
    std::unique_ptr<VersionControlServer> m_server;
    std::unique_ptr<IdentityManagementService> m_identities;
    TeamFoundationIdentity m_authorized;
};

} // namespace vantrel::tfs
