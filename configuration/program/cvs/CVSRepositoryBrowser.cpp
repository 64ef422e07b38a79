/*
 * Lists a CVS repository by running a cvs client and turning its output into names and folder
 * items. Connect and SelectScope only check and remember the page's root and module, under
 * m_fieldsLock; the loading methods later work from these copies. Each load arms an abort token,
 * opens the session if none is open, runs a listing and parses the text the client collected.
 * OpenSession logs in with the root that Connect stored, so Connect has to come first. Failures
 * end up in the error message, with secrets redacted from the client's own texts.
 */
#include "configuration/program/cvs/CVSRepositoryBrowser.h"

#include "configuration/program/cvs/CVSConnectionPage.h"
#include "cvsclient/CVSClient.h"
#include "cvsclient/detail/Operands.h"
#include "platform/core/Abort.h"
#include "platform/core/Error.h"
#include "platform/core/Secrets.h"
#include "platform/core/Text.h"

#include <stdexcept>

namespace vantrel::setwright {

using namespace configuration;

CVSRepositoryBrowser::CVSRepositoryBrowser(CVSConnectionPage* page) : CVSRepositoryBrowser(page, nullptr) {}

CVSRepositoryBrowser::CVSRepositoryBrowser(CVSConnectionPage* page, std::unique_ptr<cvs::CVSClient> client)
    : RepositoryBrowser('/', RootPathText), m_page(page), m_client(std::move(client)),
      m_privateFolder({}, "vantrel-cvs-browse-") {
    // The one-argument constructor passes null and gets the real client here, so the other methods
    // use m_client without checking it.
    if (!m_client) {
        m_client = std::make_unique<cvs::CVSClient>();
    }
}

// Defined here because the header only declares CVSClient, and unique_ptr needs the complete type
// to delete it.
CVSRepositoryBrowser::~CVSRepositoryBrowser() = default;

void CVSRepositoryBrowser::SetPrompt(std::shared_ptr<core::UserPrompt> prompt) {
    m_client->SetPrompt(std::move(prompt));
}

void CVSRepositoryBrowser::SetPasswordFile(const std::string& path) {
    m_client->SetPasswordFile(path);
}

// Returns a copy made under the lock, since SelectScope may replace the string while a loader
// reads it.
std::string CVSRepositoryBrowser::Module() const {
    std::lock_guard guard(m_fieldsLock);
    return m_lastModule;
}

std::string CVSRepositoryBrowser::Failure(const std::exception& error) const {
    if (dynamic_cast<const core::AbortedError*>(&error)) {
        return CancelledText;
    }
    return FailureFormat + core::RedactSecrets(error.what());
}

RepositoryItemPtr CVSRepositoryBrowser::FindByName(const RepositoryItemPtr&, const std::string&) {
    throw std::logic_error("The CVS browser has no second level to look names up in.");
}

bool CVSRepositoryBrowser::SecondLevelExists(const std::string&) {
    return true;
}

RepositoryItemPtr CVSRepositoryBrowser::GetRootItem() {
    throw std::logic_error("The CVS browser has no second level.");
}

// Joins the names below the root item: a chain of module, "src", "lib" builds "/src/lib/" and
// drops the last slash to give "/src/lib". For the root item itself nothing is appended, and the
// flag keeps its single "/" from being removed.
std::string CVSRepositoryBrowser::GetItemPath(const RepositoryItem& item) {
    std::string path = "/";
    bool any = false;
    for (RepositoryItem* at : AncestorChain(const_cast<RepositoryItem&>(item))) {
        if (!at->Parent) {
            continue; // the root item is the module itself
        }
        path += at->Name + "/";
        any = true;
    }
    if (any) {
        path.pop_back();
    }
    return path;
}

// OnGetFolders names the root item after the module, so the module goes in front of the path
// before the base class searches.
RepositoryItemPtr CVSRepositoryBrowser::FindChild(const RepositoryItemPtr& item, const std::string& path) {
    return RepositoryBrowser::FindChild(item, Module() + "/" + path);
}

// True means only that the root is present and parses; no cvs command runs here, and the log-in
// waits for OpenSession.
bool CVSRepositoryBrowser::Connect() {
    const std::string root = m_page->CVSROOT();
    {
        std::lock_guard guard(m_fieldsLock);
        // Roots that differ only in what the redaction hides count as the same, so they keep an
        // open session. Any other change clears the flag, and the next load logs in again.
        if (core::RedactCvsRoot(root) != core::RedactCvsRoot(m_lastRoot)) {
            SetConnected(false);
        }
        // The latest text, so a password typed in it after a first log-in still reaches the client.
        m_lastRoot = root;
    }
    if (root.empty()) {
        SetErrorMessage(NoRootMessage);
        return false;
    }
    try {
        cvs::CvsRoot::Parse(root);
    } catch (const cvs::CvsRootError& error) {
        SetErrorMessage(error.what());
        return false;
    }
    return true;
}

bool CVSRepositoryBrowser::SelectScope() {
    const std::string module = m_page->Module();
    std::lock_guard guard(m_fieldsLock);
    // The cached trees belong to one module, so they go as soon as it changes, even when the new
    // text then fails the checks below.
    if (module != m_lastModule) {
        m_lastModule = module;
        DropTrees();
    }
    if (module.empty()) {
        SetErrorMessage(NoModuleMessage);
        return false;
    }
    try {
        // Checked here as the client would, so that no command starts for it (not even the log-in).
        cvs::detail::CheckRepositoryPath(module, "module");
    } catch (const core::Error& error) {
        SetErrorMessage(error.what());
        return false;
    }
    return true;
}

void CVSRepositoryBrowser::ArmAbort() {
    auto token = std::make_shared<core::AbortToken>();
    {
        std::lock_guard guard(m_abortLock);
        m_abort = token;
    }
    m_client->SetAbortToken(token);
    // Checked after the token is stored: a Cancel that came earlier could reach only the previous
    // token, or none, and would otherwise be lost for this load.
    if (CancelRequested()) {
        token->Abort();
    }
}

void CVSRepositoryBrowser::InterruptLoad() {
    std::lock_guard guard(m_abortLock);
    if (m_abort) {
        m_abort->Abort();
    }
}

bool CVSRepositoryBrowser::OpenSession() {
    if (IsConnected()) {
        return true;
    }
    try {
        // Reset before the log-in, so that the format of a former server is not used for a new one
        // whose version cannot be read.
        m_format = CVSListingFormat::Undetected;
        std::string root;
        {
            // Held just for the copy; the log-in may wait for the server or a password, and
            // Connect needs the same lock.
            std::lock_guard guard(m_fieldsLock);
            root = m_lastRoot;
        }
        m_client->SetCVSRoot(root);
        const std::string folder = m_page->WorkingDirectory();
        m_client->SetWorkingDirectory(folder.empty() ? m_privateFolder.Path() : folder);
        if (!m_client->Login()) {
            SetErrorMessage(LoginFailedFormat + core::RedactSecrets(core::Trim(m_client->StderrText())));
            return false;
        }
        std::string version;
        // A version that cannot be had is no failure: the format stays undetected and the parser
        // tries both forms.
        if (m_client->GetVersion(version)) {
            m_format = CVSListingParser::DetectFormat(version);
        }
        // Set only after the log-in succeeded, so a failed attempt is repeated by the next load.
        SetConnected(true);
        return true;
    } catch (const std::exception& error) {
        SetErrorMessage(Failure(error));
        return false;
    }
}

void CVSRepositoryBrowser::ReportListAllError() {
    const std::string errors = m_client->StderrText();
    // The text is lowered first, so "Unknown command" matches the lower-case marker too; other
    // errors are shown as cvs wrote them, trimmed and redacted.
    SetErrorMessage(core::ToLowerAscii(errors).find(ListAllErrorMarker) != std::string::npos
                        ? ListAllErrorText
                        : ListingFailedFormat + core::RedactSecrets(core::Trim(errors)));
}

void CVSRepositoryBrowser::ReportListError() {
    const std::string errors = m_client->StderrText();
    SetErrorMessage(core::ToLowerAscii(errors).find(ListErrorMarker) != std::string::npos
                        ? ListErrorText
                        : ListingFailedFormat + core::RedactSecrets(core::Trim(errors)));
}

// Callers set the error message first, as it becomes the exception's text; a requested cancel
// takes precedence over it.
void CVSRepositoryBrowser::FailLoad() {
    if (CancelRequested()) {
        throw core::AbortedError(CancelledText);
    }
    throw core::Error(ErrorMessage());
}

// A failure throws: an empty list would be cached as the repository's names and shown as an
// empty choice instead of the reason.
std::vector<std::string> CVSRepositoryBrowser::GetTopLevelNames() {
    // Armed before the session opens, so that Cancel can also end a log-in.
    ArmAbort();
    if (!OpenSession()) {
        FailLoad();
    }
    bool listed = false;
    try {
        listed = m_client->ListAll();
    } catch (const std::exception& error) {
        SetErrorMessage(Failure(error));
        FailLoad();
    }
    if (!listed) {
        ReportListAllError();
        FailLoad();
    }
    return CVSListingParser::TopLevelNames(m_client->StdoutText());
}

// False stands both for a name that is not listed and for a listing that failed; only the failure
// sets an error message.
bool CVSRepositoryBrowser::TopLevelExists(const std::string& name) {
    LoadBracket bracket(*this);
    ArmAbort();
    try {
        if (!Connect() || !OpenSession()) {
            return false;
        }
        if (!m_client->ListAll()) {
            ReportListAllError();
            return false;
        }
        for (const std::string& line : core::Split(m_client->StdoutText(), '\n')) {
            if (line == name) {
                return true;
            }
        }
        return false;
    } catch (const std::exception& error) {
        SetErrorMessage(Failure(error));
        return false;
    }
}

// Lists from the given path, then continues from the deepest item found towards the initial path.
// Without -R one round covers three levels: for "/a/b/c/d/e" the first reaches "/a/b/c", and the
// second starts there and finds the target. The result stays null until a round has been parsed,
// and a later round that fails keeps the tree built so far unless it throws.
RepositoryItemPtr CVSRepositoryBrowser::OnGetFolders(const std::string&, const std::string& path,
                                                     const std::optional<std::string>& initialPath) {
    ArmAbort();
    if (!OpenSession()) {
        return nullptr;
    }
    RepositoryItemPtr result;
    try {
        const std::string module = Module();
        const std::string target = initialPath.value_or(std::string());
        auto root = std::make_shared<RepositoryItem>(module);
        root->FullPath = RootPathText;
        std::string folderPath = path;
        if (!folderPath.empty()) {
            BuildTree(*root, {folderPath}, true);
        }
        // Where the search stands before any listing, so that the first round can already tell
        // whether it got further.
        RepositoryItemPtr current = FindChild(root, target);
        while (true) {
            std::vector<std::string> folders;
            std::string error;
            if (m_client->ListDirectory(module, folderPath, true)) {
                if (CVSListingParser::Parse(m_format, m_client->CombinedText(), module, folders, error)) {
                    BuildTree(*root, folders, true);
                    result = root;
                } else {
                    SetErrorMessage(error);
                }
            } else if (m_client->ListDirectory(module, folderPath, false)) {
                // A server that refuses -R: this level, and two more file by file.
                if (CVSListingParser::Parse(m_format, m_client->CombinedText(), module, folders, error)) {
                    BuildTree(*root, folders, false);
                    if (ListFilesToDepth(root, folders, 2)) {
                        result = root;
                    }
                } else {
                    SetErrorMessage(error);
                }
            } else {
                ReportListError();
                break;
            }
            const RepositoryItemPtr found = FindChild(root, target);
            // Stops when nothing matches, the target is reached, or the round got no deeper than
            // the one before. Without the last test, a target missing from the repository would be
            // listed for ever.
            if (!found || found->FullPath == target || found == current) {
                break;
            }
            current = found;
            current->ChildrenLoaded = true;
            folderPath = current->FullPath;
        }
    } catch (const std::exception& error) {
        SetErrorMessage(Failure(error));
        return nullptr;
    }
    return result;
}

// Runs one command for all folders of a level, then calls itself with the folders found. With
// depth 2, "/a" yields "/a/b", whose listing yields "/a/b/c", and depth 0 ends it. Only an
// unreadable listing returns false; a refused command leaves its message and returns true.
bool CVSRepositoryBrowser::ListFilesToDepth(const RepositoryItemPtr& root,
                                            const std::vector<std::string>& folders, int depth) {
    if (depth == 0 || folders.empty()) {
        return true;
    }
    const std::string module = Module();
    if (!m_client->ListFiles(module, folders)) {
        // The tree keeps what it has; the folders not listed load when they are opened.
        ReportListError();
        return true;
    }
    for (const std::string& folder : folders) {
        const RepositoryItemPtr item = FindChild(root, folder);
        // FindChild may answer with an item higher up, so only an exact path match is marked as
        // loaded; marking a parent would hide folders not yet listed.
        if (item && item != root && item->FullPath == folder) {
            item->ChildrenLoaded = true;
        }
    }
    std::vector<std::string> below;
    std::string error;
    if (!CVSListingParser::Parse(m_format, m_client->CombinedText(), module, below, error)) {
        SetErrorMessage(error);
        return false;
    }
    BuildTree(*root, below, false);
    return ListFilesToDepth(root, below, depth - 1);
}

} // namespace vantrel::setwright
