#pragma once

#include "configuration/common/RepositoryBrowser.h"
#include "configuration/program/shared/ServerLogOnFields.h"
#include "configuration/program/shared/ViewTree.h"
#include "configuration/program/starbase/StarBaseClient.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::setwright {

class StarBaseConnectionPage;

// Browses a StarBase server through the client its factory makes: the projects for the chooser,
// the tree of a project's views (a view without parent is the root; keyed by view identity, so
// views sharing a name each appear once) and the whole folder tree of a view. Projects and views
// are found by name ignoring letter case. The log-on happens lazily inside a load; Cancel
// disconnects a log-on in progress, and a failed or cancelled log-on drops the server object, so
// the next operation logs on anew. A changed server, port, user or password logs off.
class StarBaseRepositoryBrowser : public configuration::RepositoryBrowser {
public:
    StarBaseRepositoryBrowser(StarBaseConnectionPage* page,
                              std::shared_ptr<starbase::StServerFactory> factory);
    ~StarBaseRepositoryBrowser() override;

    bool HasTopLevelNames() const override { return true; }
    bool TopLevelExists(const std::string& name) override;
    bool HasSecondLevel() const override { return true; }
    configuration::RepositoryItemPtr FindByName(const configuration::RepositoryItemPtr& item,
                                                const std::string& name) override;
    bool SecondLevelExists(const std::string& name) override;
    bool TreeDependsOnTopLevel() const override { return true; }
    std::string GetItemPath(const configuration::RepositoryItem& item) override;
    bool Connect() override;
    bool SelectScope() override;
    void Disconnect() override;

    // The names more than one view of the current project carries (from the last view tree).
    std::vector<std::string> SharedViewNames() const;

    // The first of the collection whose name equals the name (ignoring letter case when asked).
    static std::shared_ptr<starbase::StProject>
    FindProject(const std::vector<std::shared_ptr<starbase::StProject>>& projects, const std::string& name,
                bool ignoreCase);
    static std::shared_ptr<starbase::StView>
    FindView(const std::vector<std::shared_ptr<starbase::StView>>& views, const std::string& name,
             bool ignoreCase);

    static constexpr const char* NoServerMessage = "Enter the StarBase server first.";
    static constexpr const char* NoPortMessage = "Enter the port of the StarBase server (a number).";
    static constexpr const char* NoUserMessage = "Enter the StarBase user first.";
    static constexpr const char* NoProjectMessage = "Enter the StarBase project first.";
    static constexpr const char* LogonFailedText = "The log-on to the StarBase server failed: ";
    static constexpr const char* CancelledMessage = "The log-on to the StarBase server was cancelled.";
    static constexpr const char* NoRootViewMessage =
        "The StarBase project has no root view (a view without a parent view).";
    // {0} = the project's name as typed.
    static constexpr const char* UnknownProjectFormat = "The StarBase server has no project named \"{0}\".";
    // {0} = the view's name.
    static constexpr const char* UnknownViewFormat = "The StarBase project has no view named \"{0}\".";

protected:
    std::vector<std::string> GetTopLevelNames() override;
    configuration::RepositoryItemPtr GetRootItem() override;
    configuration::RepositoryItemPtr OnGetFolders(const std::string& viewName, const std::string& path,
                                                  const std::optional<std::string>& initialPath) override;
    void InterruptLoad() override;

private:
    bool OpenSession();
    std::shared_ptr<starbase::StServer> CurrentServer() const;
    void DropServer();
    // The current project (letter case ignored); none, with the message, when it is missing.
    std::shared_ptr<starbase::StProject> CurrentProject();
    std::shared_ptr<starbase::StView> CurrentView(const std::string& name);

    StarBaseConnectionPage* m_page;
    std::shared_ptr<starbase::StServerFactory> m_factory;
    mutable std::mutex m_serverLock; // the server object, which Cancel reaches from the window
    std::shared_ptr<starbase::StServer> m_server;
    mutable std::mutex m_fieldsLock; // the last values taken from the page
    ServerLogOnFields m_lastLogOn;
    std::string m_lastProject;
    std::vector<ViewRecord> m_lastViews;
};

} // namespace vantrel::setwright
