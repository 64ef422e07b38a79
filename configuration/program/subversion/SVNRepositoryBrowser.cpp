/*
 * Connects to a Subversion repository and lists its folders for the configuration window. Connect
 * takes the current fields, checks them and finds the repository root, on a worker behind a busy
 * dialog when called on the window thread. OpenSession then opens a session at that root, from
 * which OnGetFolders builds the tree. Two locks divide the state: m_stateLock guards the URL,
 * user, password, root name and remembered answers, m_sessionLock the remote session and its URL.
 * Where both are held, m_sessionLock is taken first.
 */
#include "configuration/program/subversion/SVNRepositoryBrowser.h"

#include "configuration/common/ResourceStrings.h"
#include "configuration/program/shared/BusyDialog.h"
#include "configuration/program/subversion/SVNConnectionPage.h"
#include "configuration/program/subversion/SVNRemoteCall.h"
#include "platform/core/Abort.h"
#include "platform/core/Secrets.h"
#include "platform/core/Text.h"
#include "platform/core/UserPrompt.h"
#include "platform/svn/SvnCredentials.h"
#include "platform/svn/SvnErrors.h"
#include "platform/svn/SvnRemoteSession.h"
#include "platform/svn/SvnUrl.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>

namespace vantrel::setwright {

using configuration::RepositoryItem;
using configuration::RepositoryItemPtr;
using configuration::ResourceStrings;

namespace {

// The folder path below the session's root, as the remote session takes it.
std::string Relative(const std::string& repositoryPath) {
    return svn::CanonicalRelativePath(repositoryPath);
}

} // namespace

// The credential source starts empty and is filled by Connect. It and the abort token are shared
// with each session opened later.
SVNRepositoryBrowser::SVNRepositoryBrowser(std::shared_ptr<SVNConnectionFields> fields)
    : RepositoryBrowser('/', RootPathText), m_fields(std::move(fields)),
      m_credentials(std::make_shared<svn::RepeatingCredentialSource>("", "")),
      m_abort(std::make_shared<core::AbortToken>()) {}

SVNRepositoryBrowser::~SVNRepositoryBrowser() = default;

std::string SVNRepositoryBrowser::GetItemPath(const RepositoryItem& item) {
    std::vector<const RepositoryItem*> chain;
    // The root has no parent and is left out of the chain, so its display name never enters a
    // path. Items "trunk" and "src" give "/trunk/src"; the root alone gives "/".
    for (const RepositoryItem* at = &item; at && at->Parent; at = at->Parent) {
        chain.push_back(at);
    }
    std::string path = RootPathText;
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        path += (*at)->Name + "/";
    }
    if (!chain.empty()) {
        path.pop_back();
    }
    return path;
}

RepositoryItemPtr SVNRepositoryBrowser::FindChild(const RepositoryItemPtr& item, const std::string& path) {
    std::string rootName;
    {
        // The name is copied so that the base class searches without the lock held.
        std::lock_guard guard(m_stateLock);
        rootName = m_rootName;
    }
    // The base skips the first piece of the path: it names the item itself.
    return RepositoryBrowser::FindChild(item,
                                        (rootName.empty() ? std::string("root") : rootName) + "/" + path);
}

std::string SVNRepositoryBrowser::RepositoryUrl() const {
    std::lock_guard guard(m_stateLock);
    return m_url;
}

// Asks once per URL whether a user name is needed and remembers the answer, so repeated connects
// do not ask again. Without a prompt the answer is no, and that is remembered as well.
bool SVNRepositoryBrowser::ConfirmUserNameNeeded(const std::string& url) {
    if (core::StartsWith(core::ToLowerAscii(url), NoUserPrefix)) {
        return false;
    }
    {
        std::lock_guard guard(m_stateLock);
        if (const auto known = m_userNameNeeded.find(url); known != m_userNameNeeded.end()) {
            return known->second;
        }
    }
    // Asked without a lock held: the question may wait for the window thread.
    const auto prompt = core::UserPrompt::Current();
    const bool needed = prompt && prompt->AskYesNo("", ResourceStrings::Format(UserQuestion, {url})) ==
                                      core::PromptAnswer::Yes;
    std::lock_guard guard(m_stateLock);
    // Two threads may have asked at the same time; emplace keeps the answer stored first.
    m_userNameNeeded.emplace(url, needed);
    return needed;
}

// Returns the reason a URL is refused, worded to be inserted into InvalidUrlMessage, or an empty
// string when these checks find nothing.
std::string SVNRepositoryBrowser::CheckUrl(const std::string& url) {
    for (const char c : url) {
        // Without the cast, bytes of non-ASCII characters would be negative where char is signed
        // and would be refused as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            return "it holds blanks or control characters.";
        }
    }
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        return "it does not start with file://, svn://, svn+ssh://, http:// or https://.";
    }
    static const std::array<const char*, 5> schemes = {"file", "svn", "svn+ssh", "http", "https"};
    const std::string scheme = core::ToLowerAscii(url.substr(0, schemeEnd));
    if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) {
        return "the scheme " + scheme + " is not supported (file, svn, svn+ssh, http, https).";
    }
    const auto authorityStart = schemeEnd + 3;
    const auto authorityEnd = url.find('/', authorityStart);
    std::string authority =
        url.substr(authorityStart,
                   authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
    // Searching from the end drops the whole user info even if it contains an '@' itself:
    // "ann@host:3690" leaves "host:3690".
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        authority = authority.substr(at + 1);
    }
    if (scheme != "file" && authority.empty()) {
        return "it names no server.";
    }
    // A host that looks like an option would reach the ssh tunnel as one.
    if (!authority.empty() && authority.front() == '-') {
        return "the server name starts with '-'.";
    }
    return {};
}

// The token is shared by successive requests, so an earlier stop must be cleared before a new
// load. Clearing comes before the check: the other way round, a Cancel arriving between the two
// would be lost.
void SVNRepositoryBrowser::ResetAbort() {
    m_abort->Reset();
    // A Cancel that came between the load's start and here still stops it.
    if (CancelRequested()) {
        m_abort->Abort();
    }
}

void SVNRepositoryBrowser::InterruptLoad() {
    // Takes no lock, because the load to be stopped holds m_sessionLock while it waits. CallRemote
    // looks at the token about every 20 milliseconds and then gives up its wait.
    m_abort->Abort();
}

// The caller must hold m_sessionLock. An open session at the same canonical URL is reused;
// otherwise a new one replaces it.
void SVNRepositoryBrowser::OpenRemoteSession(const std::string& url) {
    const std::string canonical = svn::CanonicalUrl(url);
    if (m_session && m_session->IsOpen() && m_sessionUrl == canonical) {
        return;
    }
    svn::SvnClientOptions options;
    options.Credentials = m_credentials;
    options.Abort = m_abort;
    // The slot must be filled before CallRemote, which runs its work on the session found there
    // and empties the slot again if the wait is stopped.
    m_session = std::make_shared<svn::SvnRemoteSession>(options);
    m_sessionUrl = canonical;
    CallRemote<bool>(m_session, *m_abort, m_running, [canonical](svn::SvnRemoteSession& session) {
        session.Open(canonical);
        return true;
    });
}

void SVNRepositoryBrowser::SetFailure(const std::exception& error) {
    std::string message;
    if (dynamic_cast<const svn::SvnAuthenticationException*>(&error)) {
        message = AuthenticationMessage;
    } else if (dynamic_cast<const svn::SvnAuthorizationException*>(&error)) {
        message = AuthorizationMessage;
    } else if (dynamic_cast<const svn::SvnRepositoryIOException*>(&error)) {
        message = RepositoryIOMessage;
    } else {
        // Other kinds carry the library's own text, which may quote the URL; that is why the
        // message is redacted before it is shown.
        message = ResourceStrings::Format(OtherFailureMessage, {error.what()});
    }
    SetErrorMessage(core::RedactSecrets(message));
}

bool SVNRepositoryBrowser::Connect() {
    // Works on one snapshot of the fields, so edits made while connecting cannot mix old and new
    // values. Without a fields object the values are empty and the connect ends with
    // EmptyUrlMessage.
    const SVNConnectionFields::Values fields = m_fields ? m_fields->Get() : SVNConnectionFields::Values{};
    bool changed = false;
    {
        std::lock_guard guard(m_stateLock);
        // The first call counts as a change even if all fields are empty.
        changed = !m_haveFields || fields.Repository != m_url || fields.User != m_user ||
                  fields.Password != m_password;
        if (changed) {
            m_haveFields = true;
            m_url = fields.Repository;
            m_user = fields.User;
            m_password = fields.Password;
        }
    }
    // The session opened with the old values must not serve the new ones. m_stateLock is released
    // before m_sessionLock is taken: OnGetFolders takes them in the opposite order, and holding
    // both here could deadlock.
    if (changed) {
        SetConnected(false);
        std::lock_guard session(m_sessionLock);
        m_session.reset();
        m_sessionUrl.clear();
    }
    m_credentials->SetCredentials(fields.User, fields.Password);
    const std::string& url = fields.Repository;
    if (url.empty()) {
        SetErrorMessage(EmptyUrlMessage);
        return false;
    }
    if (const std::string problem = CheckUrl(url); !problem.empty()) {
        SetErrorMessage(core::RedactSecrets(ResourceStrings::Format(InvalidUrlMessage, {problem})));
        return false;
    }
    std::string passwordInUrl;
    if (SVNConnectionPage::WithoutPassword(url, passwordInUrl) != url) {
        // Sent in the URL, the password would travel and be shown outside the protected box.
        SetErrorMessage(PasswordInUrlMessage);
        return false;
    }
    // Asked only after the URL has passed the checks above, since the question shows it and the
    // answer is stored under it.
    if (fields.User.empty() && ConfirmUserNameNeeded(url)) {
        SetErrorMessage(UserNeededMessage);
        return false;
    }

    // With a session already open at this URL there is no connection to wait for, so no dialog is
    // shown.
    if (OnWindowThread() && !SessionOpenAt(url)) {
        return ConnectBehindBusyDialog(url);
    }
    return OpenAndFindRoot(url);
}

bool SVNRepositoryBrowser::OnWindowThread() {
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool SVNRepositoryBrowser::SessionOpenAt(const std::string& url) {
    std::lock_guard session(m_sessionLock);
    try {
        // CanonicalUrl may throw for a URL it cannot handle; that counts as not open, and the real
        // attempt then reports the error.
        return m_session && m_session->IsOpen() && m_sessionUrl == svn::CanonicalUrl(url);
    } catch (const std::exception&) {
        return false;
    }
}

bool SVNRepositoryBrowser::ConnectBehindBusyDialog(const std::string& url) {
    // The window must not wait for the server: the connection is made on a worker that owns the
    // browser, behind a busy indicator whose Cancel stops the request in flight.
    auto self = weak_from_this().lock();
    if (!self) {
        return OpenAndFindRoot(url); // not shared, so nothing could keep it alive for a worker
    }
    // Shared with the worker, which may still write its result after a Cancel has let this method
    // return.
    auto connected = std::make_shared<std::atomic<bool>>(false);
    BusyDialog busy(QString::fromStdString(ResourceStrings::ProgramName()), QObject::tr(ConnectingText),
                    QApplication::activeWindow());
    const auto outcome = busy.Run(
        [self, url, connected](const configuration::BackgroundWorker::Token&) {
            *connected = self->OpenAndFindRoot(url);
        },
        [self] { self->Cancel(); });
    // Cancel is judged by the dialog's outcome, not by the flag, which the worker may set late.
    if (outcome == BusyDialog::Outcome::Cancelled) {
        SetErrorMessage(ConnectCancelledMessage);
        return false;
    }
    if (outcome == BusyDialog::Outcome::Failed) {
        SetErrorMessage(core::RedactSecrets(ResourceStrings::Format(OtherFailureMessage, {busy.Error()})));
        return false;
    }
    // When the worker ran to its end but could not connect, OpenAndFindRoot has already set the
    // message.
    return *connected;
}

// Opens a session at the URL as entered and asks it for the repository root, which then replaces
// the URL. It may run on a worker, so it reports through the return value and the error message
// and does not touch the window.
bool SVNRepositoryBrowser::OpenAndFindRoot(const std::string& url) {
    LoadBracket bracket(*this);
    ResetAbort();
    std::string root;
    try {
        std::lock_guard session(m_sessionLock);
        OpenRemoteSession(url);
        root = m_session->RepositoryRoot();
    } catch (const std::exception& error) {
        // A cancelled connection ends here after the window said so: its stopped request must
        // not turn that into a failure. Else said by its kind: a refused password is no missing
        // repository.
        if (CancelRequested()) {
            SetErrorMessage(ConnectCancelledMessage);
        } else {
            SetFailure(error);
        }
        return false;
    }
    if (root.empty()) {
        SetErrorMessage(NoRootMessage);
        return false;
    }
    if (root != url) {
        // Below the root, or written another way (a trailing '/'): the page shows the root.
        while (!root.empty() && root.back() == '/') {
            root.pop_back();
        }
        {
            std::lock_guard guard(m_stateLock);
            m_url = root;
        }
        // The fields have to follow m_url: Connect compares the two, and a difference would count
        // as a change and drop the session.
        m_fields->RewriteRepository(root);
    }
    std::lock_guard guard(m_stateLock);
    const auto slash = m_url.rfind('/');
    m_rootName = slash == std::string::npos ? std::string() : m_url.substr(slash + 1);
    return true;
}

// Opens the session at the stored URL, which Connect has set to the root by then. Listings and the
// history walk use paths relative to that root.
bool SVNRepositoryBrowser::OpenSession() {
    if (IsConnected()) {
        return true;
    }
    const std::string url = RepositoryUrl();
    try {
        std::lock_guard session(m_sessionLock);
        OpenRemoteSession(url);
        SetConnected(true);
        return true;
    } catch (const std::exception& error) {
        SetFailure(error);
        return false;
    }
}

// Lists one folder at head or, with a target path, goes down level by level until the target is in
// the tree. For the target "/branches/b1" it lists "/", then "/branches/", and stops once b1 is
// found, without listing b1 itself.
RepositoryItemPtr SVNRepositoryBrowser::OnGetFolders(const std::string& /*scope*/, const std::string& path,
                                                     const std::optional<std::string>& targetPath) {
    ResetAbort();
    if (!OpenSession()) {
        return nullptr;
    }
    std::string rootName;
    {
        std::lock_guard guard(m_stateLock);
        rootName = m_rootName;
    }
    auto root = std::make_shared<RepositoryItem>(rootName);
    root->FullPath = RootPathText;
    std::string folder = path.empty() ? std::string(RootPathText) : path;
    if (folder != RootPathText) {
        // A start folder below the root is put into the tree without asking the server, so that
        // its children have an item to hang on.
        BuildTree(*root, {folder}, true);
    }
    const std::string target = targetPath.value_or(std::string());
    RepositoryItemPtr current = FindChild(root, target.empty() ? folder : target);
    if (folder.back() != '/') {
        folder += '/';
    }
    std::lock_guard session(m_sessionLock);
    // Checked again under the lock, since another thread may have dropped or replaced the session
    // after OpenSession released it. Errors from here on leave the method as exceptions.
    OpenRemoteSession(RepositoryUrl());
    for (;;) {
        const std::string relative = Relative(folder);
        const auto entries = CallRemote<std::vector<svn::ListEntry>>(
            m_session, *m_abort, m_running, [relative](svn::SvnRemoteSession& session) {
                return session.GetList(relative, svn::Revision::Head(), svn::Depth::Immediates);
            });
        std::vector<std::string> paths;
        paths.reserve(entries.size());
        // Entry paths are relative to the session's URL, the root; the folder itself is one.
        for (const auto& entry : entries) {
            // Files are dropped, as is the entry for the listed folder itself, which would
            // otherwise appear as its own child.
            if (entry.Kind == svn::NodeKind::Directory && !entry.Path.empty() && entry.Path != relative) {
                paths.push_back(RootPathText + entry.Path);
            }
        }
        std::sort(paths.begin(), paths.end());
        BuildTree(*root, paths, false);
        // Set for an empty folder too, so that having no children can be told from not having been
        // listed.
        current->ChildrenLoaded = true;
        if (target.empty()) {
            break;
        }
        const RepositoryItemPtr found = FindChild(root, target);
        // Stops when the target is reached, and also when the search gets no deeper than the
        // folder just listed. Without that second test a target missing from the repository would
        // make the loop list the same folder forever.
        if (!found || found == current || GetItemPath(*found) == target) {
            break;
        }
        current = found;
        folder = GetItemPath(*found) + "/";
    }
    return root;
}

} // namespace vantrel::setwright
