#pragma once

#include "configuration/program/shared/ProjectViewBrowser.h"
#include "configuration/program/shared/ServerSlot.h"

#include <optional>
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
// folder tree of a view.
class StarTeamRepositoryBrowser : public ProjectViewBrowser {
public:
    explicit StarTeamRepositoryBrowser(StarTeamConnectionPage* page);
    ~StarTeamRepositoryBrowser() override;

    bool IsRootView(const std::string& name) override;

    // Each name the root folder of the view had in its history, once, in history order.
    std::vector<std::string> GetRootFolderHistoryNames(const std::string& viewName);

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
    configuration::RepositoryItemPtr GetRootItem() override;
    configuration::RepositoryItemPtr OnGetFolders(const std::string& viewName, const std::string& path,
                                                  const std::optional<std::string>& initialPath) override;

    bool HasServer() const override;
    void DropServer() override;
    void InterruptServer() override;
    void LogOn(const ServerLogOnFields& fields) override;
    std::string LogOnFailure(const std::exception& error) override;
    std::vector<std::string> ProjectNames() override;
    bool ProjectExists(const std::string& name) override;
    bool ViewExists(const std::string& name) override;

private:
    std::optional<starteam::Project> CurrentProject() const;
    std::optional<starteam::View> FindView(const std::string& name) const;

    ServerSlot<starteam::Server> m_server;
};

} // namespace vantrel::setwright
