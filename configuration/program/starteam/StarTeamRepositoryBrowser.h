#pragma once

#include "configuration/common/RepositoryBrowser.h"
#include "configuration/program/shared/ServerLogOnFields.h"
#include "configuration/program/shared/ViewTree.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::starteam {
class Server;
class Project;
class View;
} // namespace vantrel::starteam

namespace vantrel::setwright {

class StarTeamConnectionPage;

// Browses a StarTeam server through the client: the projects for the chooser, the tree of a
// project's views (keyed by view id, so views sharing a name each appear once) and the whole
// folder tree of a view. The log-on happens lazily inside a load (a worker's thread); Cancel
// disconnects a log-on in progress, and a failed or cancelled log-on drops the server object,
// so the next operation logs on anew. A changed server, port, user or password logs off.
class StarTeamRepositoryBrowser : public configuration::RepositoryBrowser {
public:
    explicit StarTeamRepositoryBrowser(StarTeamConnectionPage* page);
    ~StarTeamRepositoryBrowser() override;

    bool HasTopLevelNames() const override { return true; }
    bool TopLevelExists(const std::string& name) override;
    bool HasSecondLevel() const override { return true; }
    configuration::RepositoryItemPtr FindByName(const configuration::RepositoryItemPtr& item,
                                                const std::string& name) override;
    bool SecondLevelExists(const std::string& name) override;
    bool IsRootView(const std::string& name) override;
    bool TreeDependsOnTopLevel() const override { return true; }
    std::string GetItemPath(const configuration::RepositoryItem& item) override;
    bool Connect() override;
    bool SelectScope() override;
    void Disconnect() override;

    // Each name the root folder of the view had in its history, once, in history order.
    std::vector<std::string> GetRootFolderHistoryNames(const std::string& viewName);
    // The names more than one view of the current project carries (from the last view tree).
    std::vector<std::string> SharedViewNames() const;

    // The kind of a view's item in the view tree: 2 for a view whose edits do not branch.
    static int ViewKind(const starteam::View& view);

    static constexpr const char* NoServerMessage = "Enter the StarTeam server first.";
    static constexpr const char* NoPortMessage = "Enter the port of the StarTeam server (a number).";
    static constexpr const char* NoUserMessage = "Enter the StarTeam user first.";
    static constexpr const char* NoProjectMessage = "Enter the StarTeam project first.";
    static constexpr const char* LogonRefusedMessage =
        "The StarTeam server refused the log-on: check the user and the password.";
    // The inner failure of a connection that could not be made.
    static constexpr const char* UnreachableTypeName = "ConnectionRefused";
    static constexpr const char* UnreachableMessage =
        "The StarTeam server cannot be reached: check the server address and the port.";
    static constexpr const char* CancelledMessage = "The log-on to the StarTeam server was cancelled.";
    static constexpr const char* NoRootViewMessage = "The StarTeam project has no root view.";
    static constexpr const char* ViewTreeFailedText = "The views of the StarTeam project cannot be read: ";
    static constexpr const char* LogonFailedText = "The log-on to the StarTeam server failed: ";

protected:
    std::vector<std::string> GetTopLevelNames() override;
    configuration::RepositoryItemPtr GetRootItem() override;
    configuration::RepositoryItemPtr OnGetFolders(const std::string& viewName, const std::string& path,
                                                  const std::optional<std::string>& initialPath) override;
    void InterruptLoad() override;

private:
    bool OpenSession();
    std::shared_ptr<starteam::Server> CurrentServer() const;
    void DropServer();
    std::optional<starteam::Project> CurrentProject() const;
    std::optional<starteam::View> FindView(const std::string& name) const;

    StarTeamConnectionPage* m_page;
    mutable std::mutex m_serverLock; // the server object, which Cancel reaches from the window
    std::shared_ptr<starteam::Server> m_server;
    mutable std::mutex m_fieldsLock; // the last values taken from the page
    ServerLogOnFields m_lastLogOn;
    std::string m_lastProject;
    std::vector<ViewRecord> m_lastViews;
};

} // namespace vantrel::setwright
