#pragma once

#include "platform/svn/SvnClient.h"
#include "platform/svn/SvnClientOptions.h"
#include "platform/svn/SvnTypes.h"

#include <memory>
#include <string>
#include <vector>

struct svn_error_t;

namespace vantrel::svn {

namespace detail {
class CallbackFailure;
class ClientContext;
class RaSession;
} // namespace detail

// One repository-access session, as the repository browser uses it: open on a URL, learn the
// root, list folders and read logs with paths relative to the session URL. It serves one thread
// at a time; the connection stays open between calls until Close or another Open. A listing or
// log stopped early, or a network failure, drops the connection (it may hold unread answers);
// the next call opens it again at the same URL.
class SvnRemoteSession {
public:
    explicit SvnRemoteSession(SvnClientOptions options = {});
    ~SvnRemoteSession();
    SvnRemoteSession(const SvnRemoteSession&) = delete;
    SvnRemoteSession& operator=(const SvnRemoteSession&) = delete;
    SvnRemoteSession(SvnRemoteSession&&) noexcept;
    SvnRemoteSession& operator=(SvnRemoteSession&&) noexcept;

    // Opens the session on url (any URL inside a repository); an open session is closed first.
    void Open(const std::string& url);
    bool IsOpen() const;
    void Close();

    const std::string& SessionUrl() const;
    const std::string& RepositoryRoot() const;
    const std::string& RepositoryUuid() const;
    // Moves the session to another URL of the same repository.
    void Reparent(const std::string& url);

    RevisionNumber GetLatestRevision();
    // NodeKind::None for a path that does not exist at the revision.
    NodeKind CheckPath(const std::string& relativePath, Revision revision);

    // Entries at and below relativePath down to depth; each Path is relative to the session URL
    // ("" is the session URL itself), and relativePath must be a folder.
    void List(const std::string& relativePath, Revision revision, Depth depth,
              const SvnClient::ListReceiver& receiver, bool allFields = false);
    std::vector<ListEntry> GetList(const std::string& relativePath, Revision revision,
                                   Depth depth = Depth::Immediates);

    // The log of paths relative to the session URL ("" for the URL itself) over range; the
    // Peg and Ranges of options are not used here.
    void Log(const std::vector<std::string>& relativePaths, RevisionRange range, const LogOptions& options,
             const SvnClient::LogReceiver& receiver);
    std::vector<LogEntry> GetLog(const std::vector<std::string>& relativePaths, RevisionRange range,
                                 const LogOptions& options);

private:
    detail::RaSession& Session();
    RevisionNumber Resolve(const Revision& revision);
    // Closes the connection but keeps where it was, for the next call to open it again.
    void Drop();
    // Checks a listing's or log's end; a stopped or failed one drops the connection.
    void FinishStreamed(detail::CallbackFailure& failure, svn_error_t* error, const std::string& what);
    // Runs work; a failure that may have broken the connection drops it.
    template <class Work> auto Guarded(Work&& work);

    // Declared first so it is destroyed last: the session lives in the context's pools.
    std::unique_ptr<detail::ClientContext> m_context;
    std::unique_ptr<detail::RaSession> m_session;
    // Where a dropped session was (empty when none was dropped).
    std::string m_droppedUrl, m_droppedRoot, m_droppedUuid;
};

} // namespace vantrel::svn
