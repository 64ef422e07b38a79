#pragma once

#include "configuration/common/RepositoryBrowser.h"
#include "configuration/program/subversion/SVNConnectionFields.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::core {
class AbortToken;
}

namespace vantrel::svn {
class RepeatingCredentialSource;
class SvnRemoteSession;
} // namespace vantrel::svn

namespace vantrel::setwright {

// The folders of a Subversion repository, through one remote session used under a lock. Connect
// checks the page's fields, opens the session and rewrites the page's URL to the repository root;
// folder paths are repository paths ("/", "/trunk"). Loads run on a worker; Cancel (window
// thread) stops the request in flight.
class SVNRepositoryBrowser : public configuration::RepositoryBrowser,
                             public std::enable_shared_from_this<SVNRepositoryBrowser> {
public:
    // Receives the revision the walk has reached and the folders found so far; runs on the
    // walk's thread.
    using SVNBrowserCallback =
        std::function<void(std::int64_t revision, const std::vector<std::string>& foldersSoFar)>;

    explicit SVNRepositoryBrowser(std::shared_ptr<SVNConnectionFields> fields);
    ~SVNRepositoryBrowser() override;

    bool HasTopLevelNames() const override { return false; }
    bool TopLevelExists(const std::string&) override { return false; }
    bool HasSecondLevel() const override { return false; }
    configuration::RepositoryItemPtr FindByName(const configuration::RepositoryItemPtr&,
                                                const std::string&) override {
        return nullptr;
    }
    bool SecondLevelExists(const std::string&) override { return false; }
    bool IsRootView(const std::string&) override { return false; }
    bool TreeDependsOnTopLevel() const override { return false; }
    std::string GetItemPath(const configuration::RepositoryItem& item) override;
    bool Connect() override;
    bool SelectScope() override { return true; }
    void Disconnect() override {}
    configuration::RepositoryItemPtr FindChild(const configuration::RepositoryItemPtr& item,
                                               const std::string& path) override;

    // Every folder that was a direct child of path (a repository path) between the two revisions
    // (0: no limit), following the path back through copies of its ancestors; sorted. None when
    // the walk failed (ErrorMessage says why); a cancelled walk returns what it had found.
    std::optional<std::vector<std::string>> GetHistoricalChildrenFolders(const std::string& path,
                                                                         std::int64_t startRevision,
                                                                         std::int64_t endRevision,
                                                                         const SVNBrowserCallback& callback);
    // Whether an empty user name stops Connect for this URL: file:// needs none; otherwise the
    // user is asked once per URL.
    bool ConfirmUserNameNeeded(const std::string& url);

    // The URL Connect last used (the repository root once connected).
    std::string RepositoryUrl() const;
    // Log entries per request of the history walk (tests use small batches).
    void SetLogBatchSize(int size) { m_logBatchSize = size; }
    // Requests whose threads have not ended yet; a cancelled one ends when its server answers.
    int RunningRequests() const { return *m_running; }

    static constexpr const char* RootPathText = "/";
    static constexpr const char* NoUserPrefix = "file://";
    static constexpr int LogBatchSize = 250;

    static constexpr const char* EmptyUrlMessage = "Enter the repository URL on the source page first.";
    // {0} = the reason.
    static constexpr const char* InvalidUrlMessage = "The repository URL is not valid: {0}";
    static constexpr const char* PasswordInUrlMessage =
        "The repository URL holds a password. Remove it from the URL and type it into the password box.";
    static constexpr const char* UserNeededMessage = "Enter the user name on the source page first.";
    // {0} = the URL.
    static constexpr const char* UserQuestion =
        "No user name is entered for {0}. Does this repository need one?";
    static constexpr const char* NoRootMessage = "No Subversion repository was found at this URL.";
    static constexpr const char* RepositoryIOMessage =
        "The repository cannot be reached: check the URL and that the server is running.";
    static constexpr const char* AuthorizationMessage = "The user has no read access to the repository.";
    static constexpr const char* AuthenticationMessage =
        "The repository refused the user name and password (or needs them).";
    static constexpr const char* ConnectingText = "Connecting to the Subversion repository...";
    static constexpr const char* ConnectCancelledMessage = "The connection to the repository was cancelled.";
    // {0} = the reason.
    static constexpr const char* OtherFailureMessage = "The repository cannot be opened: {0}";
    // {0} = the URL.
    static constexpr const char* PathNotFoundMessage = "The folder {0} does not exist in the repository.";
    // {0} = the revision.
    static constexpr const char* PathNotFoundAtMessage = "The folder does not exist at revision {0}.";
    // {0} = the URL, {1} = the reason.
    static constexpr const char* WalkFailedMessage = "The history of {0} cannot be read: {1}";

protected:
    std::vector<std::string> GetTopLevelNames() override { return {}; }
    configuration::RepositoryItemPtr GetRootItem() override { return nullptr; }
    configuration::RepositoryItemPtr OnGetFolders(const std::string& scope, const std::string& path,
                                                  const std::optional<std::string>& targetPath) override;
    void InterruptLoad() override;

private:
    // Opens the session on url unless it is open there; under m_sessionLock.
    void OpenRemoteSession(const std::string& url);
    bool OpenSession();
    // A failure of Connect's own session work as the user's message (secrets removed).
    void SetFailure(const std::exception& error);
    // Opens the session on the URL and rewrites the URL to the root (Connect's network part).
    bool OpenAndFindRoot(const std::string& url);
    // Connect asked on the window thread: the network part runs on a worker behind a busy dialog.
    bool ConnectBehindBusyDialog(const std::string& url);
    bool SessionOpenAt(const std::string& url);
    static bool OnWindowThread();
    // Clears the stop request of the last load, keeping one that came for this load.
    void ResetAbort();

public:
    // The check of a typed URL: empty when it may be opened, else the reason.
    static std::string CheckUrl(const std::string& url);

private:
    std::shared_ptr<SVNConnectionFields> m_fields;
    std::shared_ptr<svn::RepeatingCredentialSource> m_credentials;
    std::shared_ptr<core::AbortToken> m_abort;
    std::atomic<int> m_logBatchSize{LogBatchSize};
    // Requests still running on their own threads, abandoned ones included.
    std::shared_ptr<std::atomic<int>> m_running = std::make_shared<std::atomic<int>>(0);

    // Taken before m_stateLock when both are needed; never held while the user is asked.
    std::mutex m_sessionLock; // the session and its URL
    std::shared_ptr<svn::SvnRemoteSession> m_session;
    std::string m_sessionUrl;
    mutable std::mutex m_stateLock; // the fields below
    std::string m_url, m_user, m_password;
    bool m_haveFields = false;
    std::string m_rootName;
    std::map<std::string, bool> m_userNameNeeded;
};

} // namespace vantrel::setwright
