#include "platform/svn/SvnRemoteSession.h"

#include "platform/svn/SvnUrl.h"
#include "platform/svn/detail/ClientContext.h"
#include "platform/svn/detail/Conversions.h"
#include "platform/svn/detail/LogReceiver.h"
#include "platform/svn/detail/Receivers.h"

#include <svn_path.h>

#include <apr_strings.h>

#include <algorithm>

namespace vantrel::svn {

using detail::CopyString;
using detail::Pool;

namespace {

std::string NotOpen() {
    return "The Subversion remote session is not open";
}

} // namespace

SvnRemoteSession::SvnRemoteSession(SvnClientOptions options)
    : m_context(std::make_unique<detail::ClientContext>(std::move(options))) {}

SvnRemoteSession::~SvnRemoteSession() = default;
SvnRemoteSession::SvnRemoteSession(SvnRemoteSession&&) noexcept = default;

SvnRemoteSession& SvnRemoteSession::operator=(SvnRemoteSession&& other) noexcept {
    if (this != &other) {
        // The old session uses the old context: it must go before the context does.
        m_session.reset();
        m_context = std::move(other.m_context);
        m_session = std::move(other.m_session);
        m_droppedUrl = std::move(other.m_droppedUrl);
        m_droppedRoot = std::move(other.m_droppedRoot);
        m_droppedUuid = std::move(other.m_droppedUuid);
    }
    return *this;
}

void SvnRemoteSession::Open(const std::string& url) {
    std::string canonical = CanonicalUrl(url);
    m_session.reset();
    m_droppedUrl.clear();
    m_context->BeginRequest();
    m_session = std::make_unique<detail::RaSession>(*m_context, canonical);
}

bool SvnRemoteSession::IsOpen() const {
    return m_session != nullptr || !m_droppedUrl.empty();
}

void SvnRemoteSession::Close() {
    m_session.reset();
    m_droppedUrl.clear();
}

void SvnRemoteSession::Drop() {
    if (!m_session)
        return;
    m_droppedUrl = m_session->Url();
    m_droppedRoot = m_session->RootUrl();
    m_droppedUuid = m_session->Uuid();
    m_session.reset();
}

template <class Work> auto SvnRemoteSession::Guarded(Work&& work) {
    try {
        return work();
    } catch (const SvnException& failure) {
        if (detail::BreaksSession(failure))
            Drop();
        throw;
    }
}

detail::RaSession& SvnRemoteSession::Session() {
    if (!m_session) {
        if (m_droppedUrl.empty())
            throw SvnArgumentException(NotOpen(), SvnErrorCategory::InvalidArgument, {});
        m_context->BeginRequest();
        m_session = std::make_unique<detail::RaSession>(*m_context, m_droppedUrl);
        m_droppedUrl.clear();
    }
    return *m_session;
}

const std::string& SvnRemoteSession::SessionUrl() const {
    return m_session ? m_session->Url() : m_droppedUrl;
}

const std::string& SvnRemoteSession::RepositoryRoot() const {
    static const std::string none;
    return m_session ? m_session->RootUrl() : m_droppedUrl.empty() ? none : m_droppedRoot;
}

const std::string& SvnRemoteSession::RepositoryUuid() const {
    static const std::string none;
    return m_session ? m_session->Uuid() : m_droppedUrl.empty() ? none : m_droppedUuid;
}

void SvnRemoteSession::Reparent(const std::string& url) {
    std::string canonical = CanonicalUrl(url);
    detail::RaSession& session = Session();
    if (!session.Covers(canonical))
        throw SvnArgumentException("The URL '" + canonical + "' is not inside the repository at '" +
                                       session.RootUrl() + "'",
                                   SvnErrorCategory::InvalidArgument, {});
    m_context->BeginRequest();
    Guarded([&] { session.Reparent(canonical); });
}

RevisionNumber SvnRemoteSession::GetLatestRevision() {
    detail::RaSession& session = Session();
    m_context->BeginRequest();
    return Guarded([&] {
        svn_revnum_t head = SVN_INVALID_REVNUM;
        Pool scratch;
        m_context->Check(svn_ra_get_latest_revnum(session.Get(), &head, scratch),
                         "reading the head revision of " + session.Url());
        return static_cast<RevisionNumber>(head);
    });
}

RevisionNumber SvnRemoteSession::Resolve(const Revision& revision) {
    return revision.IsNumber() ? revision.Value() : GetLatestRevision();
}

NodeKind SvnRemoteSession::CheckPath(const std::string& relativePath, Revision revision) {
    std::string path = CanonicalRelativePath(relativePath);
    detail::RaSession& session = Session();
    m_context->BeginRequest();
    return Guarded([&] {
        svn_node_kind_t kind = svn_node_none;
        Pool scratch;
        m_context->Check(
            svn_ra_check_path(session.Get(), path.c_str(), detail::ToRevnum(revision), &kind, scratch),
            "checking '" + path + "' below " + session.Url() + "@" + revision.ToString());
        return detail::FromSvnNodeKind(kind);
    });
}

void SvnRemoteSession::FinishStreamed(detail::CallbackFailure& failure, svn_error_t* error,
                                      const std::string& what) {
    // A stopped or failed answer may be only partly read: over svn:// the rest would be taken
    // for the answer of the next request, so the connection goes.
    try {
        m_context->Check(failure.Filter(error), what);
    } catch (...) {
        Drop();
        throw;
    }
    if (failure.Stopped())
        Drop();
}

void SvnRemoteSession::List(const std::string& relativePath, Revision revision, Depth depth,
                            const SvnClient::ListReceiver& receiver, bool allFields) {
    std::string path = CanonicalRelativePath(relativePath);
    detail::RaSession& session = Session();
    RevisionNumber number = Resolve(revision);
    m_context->BeginRequest();
    Pool pool;
    std::string base = RepositoryPathOf(session.RootUrl(), session.Url());
    detail::ListBaton baton(receiver, session.Url(), base, m_context->Get(), pool);
    apr_uint32_t fields = allFields ? SVN_DIRENT_ALL : (SVN_DIRENT_KIND | SVN_DIRENT_CREATED_REV);
    svn_error_t* error = svn_ra_list(session.Get(), path.c_str(), static_cast<svn_revnum_t>(number), nullptr,
                                     detail::ToSvnDepth(depth), fields, detail::RaListCallback, &baton, pool);
    FinishStreamed(baton.Failure, error,
                   "listing '" + path + "' below " + session.Url() + "@" + std::to_string(number));
}

std::vector<ListEntry> SvnRemoteSession::GetList(const std::string& relativePath, Revision revision,
                                                 Depth depth) {
    std::vector<ListEntry> entries;
    List(relativePath, revision, depth, [&](ListEntry&& entry) {
        entries.push_back(std::move(entry));
        return true;
    });
    return entries;
}

void SvnRemoteSession::Log(const std::vector<std::string>& relativePaths, RevisionRange range,
                           const LogOptions& options, const SvnClient::LogReceiver& receiver) {
    detail::RaSession& session = Session();
    Pool pool;
    apr_array_header_t* paths =
        apr_array_make(pool, static_cast<int>(relativePaths.size()), sizeof(const char*));
    for (const std::string& relative : relativePaths)
        APR_ARRAY_PUSH(paths, const char*) = apr_pstrdup(pool, CanonicalRelativePath(relative).c_str());
    RevisionNumber start = Resolve(range.Start);
    RevisionNumber end = Resolve(range.End);
    apr_array_header_t* revprops = nullptr;
    if (!options.AllRevisionProperties) {
        revprops =
            apr_array_make(pool, static_cast<int>(options.RevisionProperties.size()), sizeof(const char*));
        for (const std::string& name : options.RevisionProperties)
            APR_ARRAY_PUSH(revprops, const char*) = apr_pstrdup(pool, name.c_str());
    }
    m_context->BeginRequest();
    detail::LogBaton baton(receiver, m_context->Get()->cancel_func, m_context->Get()->cancel_baton);
    svn_error_t* error = svn_ra_get_log2(session.Get(), paths, static_cast<svn_revnum_t>(start),
                                         static_cast<svn_revnum_t>(end), options.Limit, options.ChangedPaths,
                                         options.StrictNodeHistory, options.IncludeMergedRevisions, revprops,
                                         detail::LogCallback, &baton, pool);
    FinishStreamed(baton.Failure, error,
                   "reading the log below " + session.Url() + " from revision " + std::to_string(start) +
                       " to " + std::to_string(end));
}

std::vector<LogEntry> SvnRemoteSession::GetLog(const std::vector<std::string>& relativePaths,
                                               RevisionRange range, const LogOptions& options) {
    std::vector<LogEntry> entries;
    Log(relativePaths, range, options, [&](LogEntry&& entry) {
        entries.push_back(std::move(entry));
        return true;
    });
    return entries;
}

} // namespace vantrel::svn
