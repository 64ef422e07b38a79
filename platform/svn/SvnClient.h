#pragma once

#include "platform/svn/SvnClientOptions.h"
#include "platform/svn/SvnTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::svn {

namespace detail {
class ClientContext;
class SilenceWatch;
} // namespace detail

// The repository reads of the converter, over libsvn's client layer. Targets are URLs (they are
// canonicalised here; build them with JoinUrl). Every failure throws an SvnException subclass.
//
// One client per thread: it owns its pool, client context and auth baton, and keeps one
// repository-access session for the frequent small reads (existence, head, root). It is not
// copyable; a background download makes its own client and shares it with its worker.
//
// A request to an svn:// (or svn+ssh://) server runs on a worker thread while the caller waits,
// so a server that stops answering fails it (SvnRepositoryIOException naming the server) after
// the options' SilenceTimeout instead of holding the caller for ever; receivers and sinks are
// then called on that worker, one at a time, and never after the request was given up. A request
// given up leaves its context to the worker; the client goes on with a fresh one.
class SvnClient {
public:
    explicit SvnClient(SvnClientOptions options = {});
    ~SvnClient();
    SvnClient(const SvnClient&) = delete;
    SvnClient& operator=(const SvnClient&) = delete;
    SvnClient(SvnClient&&) noexcept;
    SvnClient& operator=(SvnClient&&) noexcept;

    // Receivers return false to stop early (the request ends without error).
    using LogReceiver = std::function<bool(LogEntry&&)>;
    using ListReceiver = std::function<bool(ListEntry&&)>;
    using ContentSink = std::function<void(std::string_view)>;

    RepositoryIdentity GetRepositoryIdentity(const std::string& url);
    std::string GetRepositoryRoot(const std::string& url) { return GetRepositoryIdentity(url).RootUrl; }
    RevisionNumber GetHeadRevision(const std::string& url);

    void Log(const std::string& url, const LogOptions& options, const LogReceiver& receiver);
    std::vector<LogEntry> GetLog(const std::string& url, const LogOptions& options);

    // The segments of url@peg's line of history, youngest first, down to revision oldest: where
    // the node lay, copy by copy. Through the kept session; it reads the copies, not each change.
    std::vector<LocationSegment> GetLocationSegments(const std::string& url, RevisionNumber peg,
                                                     RevisionNumber oldest = 0);

    // nullopt when the revision does not have the property.
    std::optional<std::string> GetRevisionProperty(const std::string& url, RevisionNumber revision,
                                                   const std::string& name);

    void List(const std::string& url, Revision revision, const ListOptions& options,
              const ListReceiver& receiver);
    std::vector<ListEntry> GetList(const std::string& url, Revision revision,
                                   const ListOptions& options = {});

    // NodeKind::None when the path does not exist at the revision (a missing revision throws).
    NodeKind CheckPath(const std::string& url, Revision revision);
    bool Exists(const std::string& url, Revision revision) {
        return CheckPath(url, revision) != NodeKind::None;
    }

    InfoEntry GetInfo(const std::string& url, Revision revision);
    std::vector<InfoEntry> GetInfo(const std::string& url, Revision revision, Depth depth);

    std::vector<DiffSummaryEntry> GetDiffSummary(const std::string& url1, Revision revision1,
                                                 const std::string& url2, Revision revision2,
                                                 const DiffSummaryOptions& options = {});

    // The values of one versioned property at and below url, sorted by repository path; a node
    // without the property has no entry.
    std::vector<PropertyValue> GetProperty(const std::string& url, Revision revision, const std::string& name,
                                           Depth depth = Depth::Empty);

    // Streams a file's contents (keywords expanded unless asked not to, native end-of-line
    // styles as LF). A folder throws SvnNotAFileException; a symbolic link arrives as its
    // "link TARGET" text. Returns the file's versioned properties.
    std::map<std::string, std::string> Cat(const std::string& url, Revision revision, const ContentSink& sink,
                                           const CatOptions& options = {});
    std::string CatToString(const std::string& url, Revision revision, const CatOptions& options = {});
    // Writes the contents to localPath (created or truncated, never through a symbolic link).
    void CatToFile(const std::string& url, Revision revision, const std::string& localPath,
                   const CatOptions& options = {});

private:
    // One node's value, through the kept session.
    std::vector<PropertyValue> GetOwnProperty(const std::string& canonical, Revision revision,
                                              const std::string& name);

    // The watch of a request to canonical: none for a server libsvn itself times out (file://,
    // http) or when no SilenceTimeout is set; the request then runs on the calling thread.
    std::shared_ptr<detail::SilenceWatch> WatchFor(const std::string& canonical) const;
    // Runs work(ClientContext&) (which owns all it uses) under the watch and returns its result.
    template <class Work>
    auto Run(const std::shared_ptr<detail::SilenceWatch>& watch, const std::string& canonical, Work work);

    std::shared_ptr<detail::ClientContext> m_context;
};

} // namespace vantrel::svn
