#pragma once

#include "converters/subversion/RequestThrottle.h"
#include "framework/CommonProvider.h"
#include "platform/svn/SvnClient.h"
#include "platform/svn/SvnCredentials.h"
#include "platform/svn/SvnTypes.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantrel::converters::subversion {

// The converter's source endpoint: the repository named by Server, reached through the
// Subversion facade. It paces every repository request through a sliding-window throttle, turns
// repository paths into escaped URLs, checks that Server is the repository root, streams file
// contents at a revision into the working directory under the download time-out, reads versioned
// properties, and keeps downloads in a cache keyed by repository and keyword mode.
//
// Endpoint element (XML type "SVN"): the common WorkingDirectory and DownloadCacheDirectory, and
// Server, User and Password (the password stored protected or plain). The element may be the
// session's Source element itself or an SVN element inside it.
//
// Threads: the session's analysis and migration threads share the endpoint. Client() gives each
// thread a client of its own (libsvn's contexts serve one thread at a time); every download makes
// its own client on its own worker. All clients share one credential source, so a refused
// password is never sent again during the session.
class SVNProvider : public framework::CommonProvider {
public:
    SVNProvider();
    ~SVNProvider() override;

    // The endpoint of an endpoint element. Malformed XML is a MigrationException.
    static std::unique_ptr<SVNProvider> FromXml(const std::string& xml);
    // The endpoint element (root "SVN").
    std::string ToXml() const;

    // Server is the endpoint's Server() / SetServer().
    const std::string& User() const { return m_user; }
    void SetUser(std::string user);
    // As stored: protected ("vp1:...") or plain.
    const std::string& Password() const { return m_password; }
    void SetPassword(std::string password);

    // Contents come with keywords unexpanded when set (the migration engine sets it).
    bool IgnoreKeywordSubstitution() const { return m_ignoreKeywordSubstitution.load(); }
    void SetIgnoreKeywordSubstitution(bool ignore) { m_ignoreKeywordSubstitution.store(ignore); }
    // The base's download settings and IgnoreKeywordSubstitution.
    void ApplyDownloadSettings(const toolkit::SettingsSection& settings) override;

    // The calling thread's client, made on first use. A protected password that cannot be
    // decrypted is a MigrationException. The caller shares ownership: a new user or password
    // drops the endpoint's clients, never one another thread is still using.
    std::shared_ptr<svn::SvnClient> Client();
    // Drops the calling thread's client (and the connection it keeps), for a worker that ends.
    void ReleaseClient();

    // Called before each repository request of the analysis and each download and property read.
    // A server whose URL begins with ThrottleExemptPrefix (a local repository) is never paced.
    void ThrottleRequest();
    std::chrono::seconds ThrottleWindow() const { return m_throttle->Window(); }
    // The window is read from the machine settings when the endpoint is made; a tool may set
    // another.
    void SetThrottleWindow(std::chrono::seconds window);

    // The escaped URL of a repository path ("/trunk/a b.txt", "trunk/x", "^/trunk"): the
    // repository root once OpenRepository has learnt it (repository paths are root-relative, also
    // when Server lies below the root), else Server; then the path with each segment URI-encoded;
    // Server's own prefix (scheme, user info, host, port) is kept. A path that is already a URL at
    // or below Server (compared in canonical form) is returned canonical. A path with a ".."
    // segment is refused (svn::SvnArgumentException).
    std::string BuildItemUri(std::string_view path) const;

    // Asks the repository once for its root and UUID (later calls return at once). Failures are
    // a MigrationException naming Server. Engines call it when they start, so downloads never
    // need the network to find their cache folder.
    void OpenRepository();
    // The repository root in Server's form (scheme, user info, host and port as Server has
    // them); empty before OpenRepository.
    std::string RepositoryRootUri() const;

    // Whether Server is the repository root. One trailing separator is first removed from Server
    // (and stored back). rootUrl receives the root's URL. No root, or any failure, is a
    // MigrationException naming Server.
    bool CheckServerIsRepositoryRoot(std::string& rootUrl);

    // One versioned property of a path at a revision (pegged there), at a depth: one value per node
    // that has it. Passes the throttle; the facade's errors reach the caller.
    bool ReadProperty(std::string_view path, svn::RevisionNumber revision, const std::string& name,
                      svn::Depth depth, std::vector<svn::PropertyValue>& properties);

    // The repository's UUID (OpenRepository asks for it once).
    std::string RepositoryUuid();

    // Removes the working directory when this system made it (it carries the folder marker);
    // never follows links, and refuses "/", the home folder and an empty setting.
    void CleanWorkingDirectory() override;

    void AttachSession(toolkit::VersionControlSession* session) override;

    // --- the framework's download calls ---
    // Streams one file revision into workingPath on a worker of its own, waiting at most
    // FileDownloadTimeout seconds (a file:// repository is read on the calling thread, without a
    // time-out: nothing there can stall). A folder is refused; a symbolic link arrives as its link
    // text. An abandoned worker never writes to workingPath. Failures are traced and give false.
    bool PerformDownload(const std::string& workingPath, const std::string& serverPath,
                         const std::string& revision, const toolkit::IMigrationItem* item) override;
    // Batched downloads are not offered: false, so the framework fetches the files one by one.
    bool PerformDownload(std::vector<framework::DownloadRequest>& requests) override;
    // DownloadCacheDirectory / <repository UUID> / <keyword mode> / <revision / 1000> / <revision>
    // / <key of the server path>; a revision text that is not a number counts as 0 for the bucket.
    // Before OpenRepository has learnt the UUID there is no cache path (empty): this never asks
    // the network.
    std::string GetCacheFilePath(const std::string& cacheKey, const std::string& revision,
                                 const toolkit::IMigrationItem* item) override;

    static constexpr std::string_view XmlTypeName = "SVN";
    static constexpr std::size_t ThrottleLimit = 2000;
    static constexpr std::chrono::seconds DefaultThrottleWindow{30};
    static constexpr std::string_view ThrottleWindowSettingKey = "Subversion.ThrottleWindowSeconds";
    static constexpr std::string_view ThrottleExemptPrefix = "file://";
    // A repository path may start with the root marker of Subversion's own notation ("^/trunk").
    static constexpr char RootMarker = '^';
    static constexpr std::string_view KeywordsExpandedFolder = "keywords-expanded";
    static constexpr std::string_view KeywordsUnexpandedFolder = "keywords-unexpanded";
    static constexpr int CacheBucketSize = 1000;

private:
    std::shared_ptr<svn::SvnCredentialSource> Credentials();
    svn::SvnClientOptions SessionClientOptions();

    std::string m_user;
    std::string m_password;
    std::atomic<bool> m_ignoreKeywordSubstitution{false};
    std::unique_ptr<RequestThrottle> m_throttle;

    mutable std::mutex m_lock; // guards what follows
    std::shared_ptr<svn::SvnCredentialSource> m_credentials;
    std::map<std::thread::id, std::shared_ptr<svn::SvnClient>> m_clients;
    std::string m_repositoryUuid;
    std::string m_rootUri;
};

} // namespace vantrel::converters::subversion
