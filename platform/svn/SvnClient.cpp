#include "platform/svn/SvnClient.h"

#include "platform/svn/SvnUrl.h"
#include "platform/svn/detail/Check.h"
#include "platform/svn/detail/ClientContext.h"
#include "platform/svn/detail/ContentStream.h"
#include "platform/svn/detail/Conversions.h"
#include "platform/svn/detail/LogReceiver.h"
#include "platform/svn/detail/Receivers.h"
#include "platform/svn/detail/SilenceWatch.h"

#include <svn_dirent_uri.h>
#include <svn_hash.h>
#include <svn_path.h>
#include <svn_props.h>

#include <apr_strings.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace vantrel::svn {

using detail::CallbackFailure;
using detail::CopyString;
using detail::Pool;

namespace {

// Runs a libsvn call's error through the context's one check, after a failure or stop request
// of our own callback.
void Finish(detail::ClientContext& context, CallbackFailure& failure, svn_error_t* error,
            const std::string& what) {
    // Filter has to see the error before Check does, because a receiver that failed or asked to
    // stop also makes libsvn return an error, and that one must be told apart from a failure of
    // the server.
    context.Check(failure.Filter(error), what);
}

// For calls that run none of our callbacks, or whose callback failure has already been dealt with,
// as in Cat.
void Finish(detail::ClientContext& context, svn_error_t* error, const std::string& what) {
    context.Check(error, what);
}

// Used for message text, not for addressing: the calls to libsvn pass the URL and the revision
// separately.
std::string At(const std::string& url, const Revision& revision) {
    return url + "@" + revision.ToString();
}

// A caller's receiver or sink, called through the watch: never once the caller has given up.
SvnClient::LogReceiver Watched(const std::shared_ptr<detail::SilenceWatch>& watch,
                               const SvnClient::LogReceiver& receiver) {
    // With no watch the work runs on the caller's own thread and cannot outlive the call, so the
    // receiver needs no wrapping.
    if (!watch)
        return receiver;
    // Watch and receiver are captured by value because the worker thread may still hold this
    // function after the caller has left. A false from Deliver means the request was given up, and
    // more starts as false, so both a receiver that was not run and one that returned false tell
    // libsvn to stop.
    return [watch, receiver](LogEntry&& entry) {
        bool more = false;
        return watch->Deliver([&] { more = receiver(std::move(entry)); }) && more;
    };
}

SvnClient::ListReceiver Watched(const std::shared_ptr<detail::SilenceWatch>& watch,
                                const SvnClient::ListReceiver& receiver) {
    if (!watch)
        return receiver;
    return [watch, receiver](ListEntry&& entry) {
        bool more = false;
        return watch->Deliver([&] { more = receiver(std::move(entry)); }) && more;
    };
}

SvnClient::ContentSink Watched(const std::shared_ptr<detail::SilenceWatch>& watch,
                               const SvnClient::ContentSink& sink) {
    if (!watch)
        return sink;
    // A sink returns nothing, so unlike the receivers it cannot ask for a stop with false; an
    // exception ends the read instead. CatToString and CatToFile rely on this guard, since their
    // sinks refer to locals of a call that may already have returned.
    return [watch, sink](std::string_view data) {
        if (!watch->Deliver([&] { sink(data); }))
            throw SvnCancelledException("The request was given up", SvnErrorCategory::Cancelled, {});
    };
}

bool IsSvnProtocol(const std::string& canonical) {
    return canonical.rfind("svn://", 0) == 0 || canonical.rfind("svn+", 0) == 0;
}

} // namespace

// ====================================================================== SvnClient

SvnClient::SvnClient(SvnClientOptions options)
    : m_context(std::make_shared<detail::ClientContext>(std::move(options))) {}

// Releasing m_context does not have to destroy the context: a worker that was given up holds its
// own share, and the context lives until that worker ends.
SvnClient::~SvnClient() = default;
// Moving leaves the source with a null m_context, which requests read without a check, so a
// moved-from client must be assigned a new value before it is used again.
SvnClient::SvnClient(SvnClient&&) noexcept = default;
SvnClient& SvnClient::operator=(SvnClient&&) noexcept = default;

// Makes a new watch for one request, or returns null, which tells Run and Watched to work
// directly. A timeout of zero or less turns watching off for every URL. The same watch must go to
// Run and to the wrapped receiver, so Log, List and Cat keep it in a variable first.
std::shared_ptr<detail::SilenceWatch> SvnClient::WatchFor(const std::string& canonical) const {
    const auto silence = m_context->Options().SilenceTimeout;
    if (silence.count() <= 0 || !IsSvnProtocol(canonical))
        return nullptr;
    return std::make_shared<detail::SilenceWatch>(silence);
}

// Runs one request and returns what the work returns, or throws what it throws, whichever thread
// it ran on. Work must own everything it uses, since a request that is given up leaves the worker
// running after this function has thrown; references to locals of the caller would then dangle.
// The return type is deduced, so this definition has to stand above the first method that calls
// it.
template <class Work>
auto SvnClient::Run(const std::shared_ptr<detail::SilenceWatch>& watch, const std::string& canonical,
                    Work work) {
    using Result = std::invoke_result_t<Work&, detail::ClientContext&>;
    if (!watch)
        return work(*m_context);
    // A separate share, so that the worker and the code below keep to the same context even after
    // m_context has been replaced.
    std::shared_ptr<detail::ClientContext> context = m_context;
    using Stored = std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>>;
    // Shared with the worker, which may write its result after the caller has gone. The optional
    // lets Result be a type without a default constructor; for void work a bool merely fills the
    // place.
    auto result = std::make_shared<Stored>();
    // Set before the thread starts, so the worker finds the watch in place from its first step.
    context->SetWatch(watch);
    try {
        std::thread([context, watch, result, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    work(*context);
                else
                    result->emplace(work(*context));
                // Comes after the result is stored: the caller reads the result once the wait
                // reports Finished, so the order must stay.
                watch->Finish(nullptr);
            } catch (...) {
                // An exception leaving a thread function would end the process, so it is carried
                // over in the watch and thrown again on the caller's thread.
                watch->Finish(std::current_exception());
            }
        }).detach();
    } catch (...) {
        // Starting a thread can itself throw, and then no worker exists to finish the watch. The
        // context stays in use for later requests and must not keep it.
        context->SetWatch(nullptr);
        throw;
    }
    // Both abort flags are optional and either one is enough to cancel. The test runs on behalf of
    // the waiting caller, so a cancel takes effect even while the worker is blocked in a network
    // read.
    const auto outcome = watch->Wait([&context] {
        const SvnClientOptions& options = context->Options();
        return (options.Abort && options.Abort->IsAborted()) ||
               (options.RequestCancel && options.RequestCancel->IsAborted());
    });
    if (outcome != detail::SilenceWatch::Outcome::Finished) {
        // The worker keeps the context it is blocked in; later requests get a fresh one.
        m_context = std::make_shared<detail::ClientContext>(context->Options());
        if (outcome == detail::SilenceWatch::Outcome::Cancelled)
            throw SvnCancelledException("The request to " + canonical + " was cancelled",
                                        SvnErrorCategory::Cancelled, {});
        // The cast drops fractions, so a silence of 1.5 seconds would read as 1 in the message.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(watch->Silence()).count();
        throw SvnRepositoryIOException("The server of " + canonical + " sent nothing for " +
                                           std::to_string(seconds) + " seconds; the request was given up",
                                       SvnErrorCategory::RepositoryIO, {});
    }
    // Reached only when the worker has finished, so the context is free again; it serves later
    // requests too, which must not find this request's watch in it.
    context->SetWatch(nullptr);
    if (const std::exception_ptr failure = watch->Failure())
        std::rethrow_exception(failure);
    // The first star goes through the shared pointer, the second through the optional. The
    // optional is filled here, because work that did not store a result has stored a failure, and
    // that was thrown just above.
    if constexpr (!std::is_void_v<Result>)
        return std::move(**result);
}

RepositoryIdentity SvnClient::GetRepositoryIdentity(const std::string& url) {
    std::string canonical = CanonicalUrl(url);
    return Run(WatchFor(canonical), canonical, [canonical](detail::ClientContext& context) {
        context.BeginRequest();
        return context.WithSession(canonical, [](detail::RaSession& session) {
            return RepositoryIdentity{session.RootUrl(), session.Uuid()};
        });
    });
}

RevisionNumber SvnClient::GetHeadRevision(const std::string& url) {
    std::string canonical = CanonicalUrl(url);
    return Run(WatchFor(canonical), canonical, [canonical](detail::ClientContext& context) {
        context.BeginRequest();
        return context.WithSession(canonical, [&](detail::RaSession& session) {
            svn_revnum_t head = SVN_INVALID_REVNUM;
            Pool scratch;
            // An error throws out of Finish, so the invalid starting value of head is not what a
            // caller gets after a failed read.
            Finish(context, svn_ra_get_latest_revnum(session.Get(), &head, scratch),
                   "reading the head revision of " + canonical);
            return static_cast<RevisionNumber>(head);
        });
    });
}

// Asks the server for the kind of the session's own URL, hence the empty path. A missing node can
// show in two ways, as svn_node_none from the server or as a not-found error while the session is
// opened; both end as NodeKind::None, while other errors still reach the caller.
NodeKind SvnClient::CheckPath(const std::string& url, Revision revision) {
    std::string canonical = CanonicalUrl(url);
    try {
        return Run(WatchFor(canonical), canonical, [canonical, revision](detail::ClientContext& context) {
            context.BeginRequest();
            return context.WithSession(canonical, [&](detail::RaSession& session) {
                svn_node_kind_t kind = svn_node_none;
                Pool scratch;
                Finish(context,
                       svn_ra_check_path(session.Get(), "", detail::ToRevnum(revision), &kind, scratch),
                       "checking " + At(canonical, revision));
                return detail::FromSvnNodeKind(kind);
            });
        });
    } catch (const SvnNotFoundException&) {
        // The URL lies outside every repository path the server knows: it does not exist.
        return NodeKind::None;
    }
}

namespace {

// The revision properties a log asks for; null asks for all of them.
apr_array_header_t* RevisionPropertiesAsked(const LogOptions& options, apr_pool_t* pool) {
    if (options.AllRevisionProperties)
        return nullptr;
    // An empty list of names gives an empty array, which asks for no properties at all; that
    // differs from the null above, which asks for all of them.
    apr_array_header_t* revprops =
        apr_array_make(pool, static_cast<int>(options.RevisionProperties.size()), sizeof(const char*));
    // The names are copied into the pool, so the array stays valid as long as the pool does,
    // whatever becomes of the options.
    for (const std::string& name : options.RevisionProperties)
        APR_ARRAY_PUSH(revprops, const char*) = apr_pstrdup(pool, name.c_str());
    return revprops;
}

// The log of a repository root, read through the kept session: the root lies at the same place in
// every revision, so nothing needs tracing and the answer is the client layer's, without the
// connection of its own that the client layer opens for every call (a page of the analysis reads
// one). False, having read nothing, when the request is not of that form.
bool LogOfRootOnKeptSession(detail::ClientContext& context, const std::string& canonical,
                            const LogOptions& options, const SvnClient::LogReceiver& receiver) {
    const Revision peg =
        options.Peg.GetKind() == Revision::Kind::Unspecified ? Revision::Head() : options.Peg;
    // With no ranges given, the log runs from the peg back to revision 0, newest first, the same
    // default as in the client call in Log.
    std::vector<RevisionRange> ranges = options.Ranges;
    if (ranges.empty())
        ranges.push_back({peg, Revision::Number(0)});
    RevisionNumber youngest = 0;
    for (const RevisionRange& range : ranges) {
        for (const Revision& end : {range.Start, range.End}) {
            // With a numbered peg, an end at HEAD cannot be compared without asking the server, so
            // that case is turned down before anything is sent.
            if (end.GetKind() == Revision::Kind::Unspecified || (peg.IsNumber() && end.IsHead()))
                return false;
            youngest = std::max(youngest, end.Value());
        }
    }
    // A peg the ranges do not reach, or a limit over several ranges, are left to the client layer.
    if ((peg.IsNumber() && peg.Value() != youngest) || (ranges.size() > 1 && options.Limit != 0))
        return false;
    return context.WithSession(canonical, [&](detail::RaSession& session) {
        // A URL below the root may have been moved or copied, which needs its history traced;
        // nothing has been delivered yet, so the caller can still start over through the client
        // layer.
        if (session.RootUrl() != canonical)
            return false;
        Pool pool;
        apr_array_header_t* paths = apr_array_make(pool, 1, sizeof(const char*));
        // The empty path stands for the session's URL, here the root itself.
        if (options.Paths.empty())
            APR_ARRAY_PUSH(paths, const char*) = "";
        for (const std::string& path : options.Paths)
            APR_ARRAY_PUSH(paths, const char*) = apr_pstrdup(pool, CanonicalRelativePath(path).c_str());
        apr_array_header_t* revprops = RevisionPropertiesAsked(options, pool);
        const std::string what = "reading the log of " + At(canonical, options.Peg);
        svn_revnum_t head = SVN_INVALID_REVNUM;
        // Turns a range end into a number, since the session call takes no symbolic revisions.
        // HEAD is asked for at most once and then kept, so HEAD means the same revision in all
        // ranges even if someone commits in between, and ranges made of numbers cost no extra
        // request.
        const auto number = [&](const Revision& revision) {
            if (revision.IsNumber())
                return static_cast<svn_revnum_t>(revision.Value());
            if (!SVN_IS_VALID_REVNUM(head))
                Finish(context, svn_ra_get_latest_revnum(session.Get(), &head, pool), what);
            return head;
        };
        for (const RevisionRange& range : ranges) {
            // A new baton for each range, so that the stop tested below belongs to this range's
            // answer.
            detail::LogBaton baton(receiver, context.Get()->cancel_func, context.Get()->cancel_baton);
            svn_error_t* error =
                svn_ra_get_log2(session.Get(), paths, number(range.Start), number(range.End), options.Limit,
                                options.ChangedPaths, options.StrictNodeHistory,
                                options.IncludeMergedRevisions, revprops, detail::LogCallback, &baton, pool);
            // A stopped or failed answer may be only partly read: over svn:// the rest would be
            // taken for the answer of the next request, so the connection goes.
            try {
                Finish(context, baton.Failure, error, what);
            } catch (...) {
                context.DropSession();
                throw;
            }
            // A stop wished for by the receiver need not throw from Finish, so it is tested
            // separately. It ends the remaining ranges as well, and the result is still true, or
            // Log would read everything again.
            if (baton.Failure.Stopped()) {
                context.DropSession();
                break;
            }
        }
        return true;
    });
}

} // namespace

// Delivers entries one by one to the receiver, which returns false to stop. A log of the
// repository root goes through the kept session where its form allows; the rest goes through
// svn_client_log5, which can follow a node through its copies and renames.
void SvnClient::Log(const std::string& url, const LogOptions& options, const LogReceiver& receiver) {
    std::string canonical = CanonicalUrl(url);
    const auto watch = WatchFor(canonical);
    Run(watch, canonical,
        [canonical, options, receiver = Watched(watch, receiver)](detail::ClientContext& context) {
            context.BeginRequest();
            // False means that no entry was delivered, so going on with the client call cannot
            // hand the receiver an entry twice.
            if (LogOfRootOnKeptSession(context, canonical, options, receiver))
                return;
            Pool pool;
            // The first target is the URL and those after it are paths relative to it, as
            // svn_client_log5 expects. The 1 is a starting capacity; the array grows when paths
            // are added.
            apr_array_header_t* targets = apr_array_make(pool, 1, sizeof(const char*));
            APR_ARRAY_PUSH(targets, const char*) = apr_pstrdup(pool, canonical.c_str());
            for (const std::string& path : options.Paths)
                APR_ARRAY_PUSH(targets, const char*) = apr_pstrdup(pool, CanonicalRelativePath(path).c_str());

            apr_array_header_t* ranges = apr_array_make(pool, 1, sizeof(svn_opt_revision_range_t*));
            if (options.Ranges.empty()) {
                // The array holds pointers, so each range is allocated in the pool to live until
                // the call is over.
                auto* range = static_cast<svn_opt_revision_range_t*>(
                    apr_pcalloc(pool, sizeof(svn_opt_revision_range_t)));
                range->start = detail::ToOptRevision(
                    options.Peg.GetKind() == Revision::Kind::Unspecified ? Revision::Head() : options.Peg);
                range->end = detail::ToOptRevision(Revision::Number(0));
                APR_ARRAY_PUSH(ranges, svn_opt_revision_range_t*) = range;
            }
            for (const RevisionRange& r : options.Ranges) {
                auto* range = static_cast<svn_opt_revision_range_t*>(
                    apr_pcalloc(pool, sizeof(svn_opt_revision_range_t)));
                range->start = detail::ToOptRevision(r.Start);
                range->end = detail::ToOptRevision(r.End);
                APR_ARRAY_PUSH(ranges, svn_opt_revision_range_t*) = range;
            }
            apr_array_header_t* revprops = RevisionPropertiesAsked(options, pool);
            // An unspecified peg is passed on as it is; for a URL libsvn takes that as HEAD, which
            // agrees with the start chosen for the default range.
            svn_opt_revision_t peg = detail::ToOptRevision(options.Peg);

            detail::LogBaton baton(receiver, context.Get()->cancel_func, context.Get()->cancel_baton);
            svn_error_t* error = svn_client_log5(targets, &peg, ranges, options.Limit, options.ChangedPaths,
                                                 options.StrictNodeHistory, options.IncludeMergedRevisions,
                                                 revprops, detail::LogCallback, &baton, context.Get(), pool);
            Finish(context, baton.Failure, error, "reading the log of " + At(canonical, options.Peg));
        });
}

std::vector<LogEntry> SvnClient::GetLog(const std::string& url, const LogOptions& options) {
    std::vector<LogEntry> entries;
    // Capturing entries by reference works although Log may leave a worker behind: the wrapped
    // receiver is not run after the request has been given up.
    Log(url, options, [&](LogEntry&& entry) {
        entries.push_back(std::move(entry));
        return true;
    });
    return entries;
}

// Lists where the node lay from peg back to oldest, one segment for each stretch of revisions in
// which its path stayed the same. The peg is also the start of the range, so the trace begins at
// the node the URL names in that revision.
std::vector<LocationSegment> SvnClient::GetLocationSegments(const std::string& url, RevisionNumber peg,
                                                            RevisionNumber oldest) {
    std::string canonical = CanonicalUrl(url);
    return Run(WatchFor(canonical), canonical, [canonical, peg, oldest](detail::ClientContext& context) {
        context.BeginRequest();
        return context.WithSession(canonical, [&](detail::RaSession& session) {
            std::vector<LocationSegment> segments;
            // The lambda captures nothing, so it converts to the plain function pointer libsvn
            // wants; the vector travels through the baton instead. The segment is copied because
            // its memory belongs to libsvn.
            const auto receive = [](svn_location_segment_t* segment, void* baton,
                                    apr_pool_t*) -> svn_error_t* {
                auto& into = *static_cast<std::vector<LocationSegment>*>(baton);
                LocationSegment& copied = into.emplace_back();
                copied.RangeStart = segment->range_start;
                copied.RangeEnd = segment->range_end;
                // A null path marks a gap, a stretch in which the node did not exist, and Path is
                // then left as constructed. Otherwise a path such as trunk/a is stored as
                // /trunk/a.
                if (segment->path)
                    copied.Path = "/" + std::string(segment->path);
                return SVN_NO_ERROR;
            };
            Pool scratch;
            Finish(context,
                   svn_ra_get_location_segments(
                       session.Get(), "", static_cast<svn_revnum_t>(peg), static_cast<svn_revnum_t>(peg),
                       static_cast<svn_revnum_t>(oldest), receive, &segments, scratch),
                   "reading the locations of " + At(canonical, Revision::Number(peg)));
            return segments;
        });
    });
}

std::optional<std::string> SvnClient::GetRevisionProperty(const std::string& url, RevisionNumber revision,
                                                          const std::string& name) {
    std::string canonical = CanonicalUrl(url);
    return Run(WatchFor(canonical), canonical, [canonical, revision, name](detail::ClientContext& context) {
        context.BeginRequest();
        // Through the kept session: a revision property is read for many revisions in a row, and a
        // connection per read would cost a log-in each.
        return context.WithSession(canonical, [&](detail::RaSession& session) -> std::optional<std::string> {
            Pool pool;
            svn_string_t* value = nullptr;
            Finish(context,
                   svn_ra_rev_prop(session.Get(), static_cast<svn_revnum_t>(revision), name.c_str(), &value,
                                   pool),
                   "reading the revision property " + name + " of revision " + std::to_string(revision) +
                       " of " + canonical);
            // Tells a property that is not set from one that is set to an empty value: the first
            // gives nullopt, the second a string.
            if (value == nullptr)
                return std::nullopt;
            return CopyString(value);
        });
    });
}

void SvnClient::List(const std::string& url, Revision revision, const ListOptions& options,
                     const ListReceiver& receiver) {
    std::string canonical = CanonicalUrl(url);
    const auto watch = WatchFor(canonical);
    Run(watch, canonical,
        [canonical, revision, options, receiver = Watched(watch, receiver)](detail::ClientContext& context) {
            context.BeginRequest();
            Pool pool;
            // Passed as both peg and operative revision, so the URL is looked up as it was in that
            // revision and not traced back from HEAD.
            svn_opt_revision_t rev = detail::ToOptRevision(revision);
            // Asks for no more than is needed, as further fields can cost the server work for each
            // entry. AllFields wins over CreatedRevisions when both are set; with neither, just
            // the kind is read.
            apr_uint32_t fields = options.AllFields          ? SVN_DIRENT_ALL
                                  : options.CreatedRevisions ? (SVN_DIRENT_KIND | SVN_DIRENT_CREATED_REV)
                                                             : SVN_DIRENT_KIND;
            detail::ListBaton baton(receiver, canonical, "/", context.Get(), pool);
            svn_error_t* error = svn_client_list4(canonical.c_str(), &rev, &rev, nullptr,
                                                  detail::ToSvnDepth(options.ListDepth), fields, FALSE, FALSE,
                                                  detail::ClientListCallback, &baton, context.Get(), pool);
            Finish(context, baton.Failure, error, "listing " + At(canonical, revision));
        });
}

std::vector<ListEntry> SvnClient::GetList(const std::string& url, Revision revision,
                                          const ListOptions& options) {
    std::vector<ListEntry> entries;
    List(url, revision, options, [&](ListEntry&& entry) {
        entries.push_back(std::move(entry));
        return true;
    });
    return entries;
}

// Depth::Empty limits the answer to the node itself, so the first entry is the one wanted. An
// empty answer becomes a not-found exception, whereas the overload with a depth returns the empty
// vector.
InfoEntry SvnClient::GetInfo(const std::string& url, Revision revision) {
    std::vector<InfoEntry> entries = GetInfo(url, revision, Depth::Empty);
    if (entries.empty())
        throw SvnNotFoundException("No information about " + At(url, revision), SvnErrorCategory::NotFound,
                                   {});
    return std::move(entries.front());
}

std::vector<InfoEntry> SvnClient::GetInfo(const std::string& url, Revision revision, Depth depth) {
    std::string canonical = CanonicalUrl(url);
    return Run(WatchFor(canonical), canonical, [canonical, revision, depth](detail::ClientContext& context) {
        context.BeginRequest();
        Pool pool;
        svn_opt_revision_t rev = detail::ToOptRevision(revision);
        std::vector<InfoEntry> entries;
        detail::InfoBaton baton{entries, {}};
        svn_error_t* error =
            svn_client_info4(canonical.c_str(), &rev, &rev, detail::ToSvnDepth(depth), FALSE, FALSE, FALSE,
                             nullptr, detail::InfoCallback, &baton, context.Get(), pool);
        Finish(context, baton.Failure, error, "reading information about " + At(canonical, revision));
        return entries;
    });
}

// Compares two trees, each URL looked up in its own revision, and returns the changes sorted by
// path. The watch and the timeout message go by the first URL alone.
std::vector<DiffSummaryEntry> SvnClient::GetDiffSummary(const std::string& url1, Revision revision1,
                                                        const std::string& url2, Revision revision2,
                                                        const DiffSummaryOptions& options) {
    std::string from = CanonicalUrl(url1);
    std::string to = CanonicalUrl(url2);
    return Run(WatchFor(from), from,
               [from, to, revision1, revision2, options](detail::ClientContext& context) {
                   context.BeginRequest();
                   Pool pool;
                   svn_opt_revision_t rev1 = detail::ToOptRevision(revision1);
                   svn_opt_revision_t rev2 = detail::ToOptRevision(revision2);
                   std::vector<DiffSummaryEntry> entries;
                   detail::SummaryBaton baton{entries, from, to, {}};
                   svn_error_t* error = svn_client_diff_summarize2(
                       from.c_str(), &rev1, to.c_str(), &rev2, detail::ToSvnDepth(options.SummaryDepth),
                       options.IgnoreAncestry, nullptr, detail::SummaryCallback, &baton, context.Get(), pool);
                   Finish(context, baton.Failure, error,
                          "comparing " + At(from, revision1) + " with " + At(to, revision2));
                   std::sort(entries.begin(), entries.end(),
                             [](const DiffSummaryEntry& a, const DiffSummaryEntry& b) {
                                 return detail::RepositoryPathLess(a.Path, b.Path);
                             });
                   return entries;
               });
}

// Reads one property from a tree of nodes, giving one value for each node that has it, sorted by
// repository path. A read of a single node takes the cheaper way through the kept session.
std::vector<PropertyValue> SvnClient::GetProperty(const std::string& url, Revision revision,
                                                  const std::string& name, Depth depth) {
    std::string canonical = CanonicalUrl(url);
    if (depth == Depth::Empty)
        return GetOwnProperty(canonical, revision, name);
    // The root is needed to turn URLs into repository paths. It is fetched before Run and not
    // inside the work, because GetRepositoryIdentity calls Run itself and would set and clear the
    // watch of a context already in use.
    std::string root = m_context->KnownRootOf(canonical);
    if (root.empty())
        root = GetRepositoryIdentity(canonical).RootUrl;
    return Run(
        WatchFor(canonical), canonical,
        [canonical, revision, name, depth, root](detail::ClientContext& context) {
            context.BeginRequest();
            Pool pool;
            // A child of pool for what one turn of the loop needs, cleared at each turn so that a
            // large tree does not pile up memory. Results must be copied out before the next
            // clear.
            Pool iteration(pool.Get());
            svn_opt_revision_t rev = detail::ToOptRevision(revision);
            apr_hash_t* props = nullptr;
            svn_revnum_t actual = SVN_INVALID_REVNUM;
            Finish(context,
                   svn_client_propget5(&props, nullptr, name.c_str(), canonical.c_str(), &rev, &rev, &actual,
                                       detail::ToSvnDepth(depth), nullptr, context.Get(), pool, pool),
                   "reading the property " + name + " of " + At(canonical, revision));
            std::vector<PropertyValue> values;
            for (apr_hash_index_t* hi = apr_hash_first(pool, props); hi; hi = apr_hash_next(hi)) {
                iteration.Clear();
                const char* key = static_cast<const char*>(apr_hash_this_key(hi));
                const auto* value = static_cast<const svn_string_t*>(apr_hash_this_val(hi));
                PropertyValue entry;
                entry.Url = key;
                // For a node trunk/a below the root this gives trunk/a, stored as /trunk/a; for
                // the root itself it gives an empty string, stored as /. A URL that is not below
                // the root gives null and is stored whole.
                const char* relative = svn_uri_skip_ancestor(root.c_str(), key, iteration);
                entry.RepositoryPath = relative ? "/" + std::string(relative) : std::string(key);
                entry.Value = CopyString(value);
                values.push_back(std::move(entry));
            }
            // An APR hash has no dependable order, so without the sort the result could differ
            // from run to run.
            std::sort(values.begin(), values.end(), [](const PropertyValue& a, const PropertyValue& b) {
                return detail::RepositoryPathLess(a.RepositoryPath, b.RepositoryPath);
            });
            return values;
        });
}

// Returns one value, or an empty vector when the node does not have the property. Takes a URL that
// is already canonical, as GetProperty passes it.
std::vector<PropertyValue> SvnClient::GetOwnProperty(const std::string& canonical, Revision revision,
                                                     const std::string& name) {
    return Run(WatchFor(canonical), canonical, [canonical, revision, name](detail::ClientContext& context) {
        context.BeginRequest();
        // Through the kept session: the analysis reads one node's property for many nodes in a row,
        // and the client's property read opens a session (a log-in) for each.
        return context.WithSession(canonical, [&](detail::RaSession& session) {
            const std::string what = "reading the property " + name + " of " + At(canonical, revision);
            const svn_revnum_t number = detail::ToRevnum(revision);
            Pool pool;
            // The folder form first, with no entries asked for: most reads are of folders, and a
            // look at the node's kind first walked the path once more for each read.
            apr_hash_t* props = nullptr;
            svn_error_t* error =
                svn_ra_get_dir2(session.Get(), nullptr, nullptr, &props, "", number, 0, pool);
            // The node is a file, so it is read again in the file form. The first error must be
            // cleared before its pointer is overwritten, since libsvn errors own memory; other
            // errors stay and are reported by Finish.
            if (error && error->apr_err == SVN_ERR_FS_NOT_DIRECTORY) {
                svn_error_clear(error);
                props = nullptr;
                // The null stream asks for no contents, so a large file costs no more than its
                // properties.
                error = svn_ra_get_file(session.Get(), "", number, nullptr, nullptr, &props, pool);
            }
            Finish(context, error, what);
            std::vector<PropertyValue> values;
            const auto* value =
                props ? static_cast<const svn_string_t*>(svn_hash_gets(props, name.c_str())) : nullptr;
            if (value != nullptr) {
                PropertyValue entry;
                entry.Url = canonical;
                const char* relative =
                    svn_uri_skip_ancestor(session.RootUrl().c_str(), canonical.c_str(), pool);
                entry.RepositoryPath = relative ? "/" + std::string(relative) : canonical;
                entry.Value = CopyString(value);
                values.push_back(std::move(entry));
            }
            return values;
        });
    });
}

// Sends the contents to the sink piece by piece and returns the node's properties, so a large file
// need not fit in memory. The sink may have received part of the contents before an exception is
// thrown.
std::map<std::string, std::string> SvnClient::Cat(const std::string& url, Revision revision,
                                                  const ContentSink& sink, const CatOptions& options) {
    std::string canonical = CanonicalUrl(url);
    const auto watch = WatchFor(canonical);
    return Run(watch, canonical,
               [canonical, revision, options, sink = Watched(watch, sink)](detail::ClientContext& context) {
                   context.BeginRequest();
                   Pool pool;
                   detail::SinkStream stream(sink, pool);
                   svn_opt_revision_t rev = detail::ToOptRevision(revision);
                   apr_hash_t* props = nullptr;
                   svn_error_t* error =
                       svn_client_cat3(&props, stream.Get(), canonical.c_str(), &rev, &rev,
                                       !options.IgnoreKeywordSubstitution, context.Get(), pool, pool);
                   // Must come before Finish: when the sink throws, libsvn sees just a failed
                   // write, and Finish would report that in place of the sink's own exception.
                   stream.RethrowSinkFailure(error);
                   Finish(context, error, "reading the contents of " + At(canonical, revision));
                   std::map<std::string, std::string> properties;
                   if (props)
                       for (apr_hash_index_t* hi = apr_hash_first(pool, props); hi; hi = apr_hash_next(hi))
                           properties.emplace(
                               static_cast<const char*>(apr_hash_this_key(hi)),
                               CopyString(static_cast<const svn_string_t*>(apr_hash_this_val(hi))));
                   return properties;
               });
}

// Holds the whole file in memory. If the read fails midway the exception discards what had
// arrived, so a caller never gets a shortened text.
std::string SvnClient::CatToString(const std::string& url, Revision revision, const CatOptions& options) {
    std::string contents;
    Cat(
        url, revision, [&](std::string_view data) { contents.append(data); }, options);
    return contents;
}

void SvnClient::CatToFile(const std::string& url, Revision revision, const std::string& localPath,
                          const CatOptions& options) {
    detail::OutputFile file(localPath);
    Cat(
        url, revision, [&](std::string_view data) { file.Write(data); }, options);
    // Reached only when the whole contents have been written. Closing here and not leaving it to
    // the destructor gives a failure at the close a chance to reach the caller.
    file.Close();
}

} // namespace vantrel::svn
