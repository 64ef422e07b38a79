#pragma once

#include "configuration/program/shared/ProjectViewBrowser.h"
#include "configuration/program/shared/ServerSlot.h"
#include "configuration/program/starbase/StarBaseClient.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::setwright {

class StarBaseConnectionPage;

// Browses a StarBase server through the client its factory makes: the projects for the chooser,
// the tree of a project's views (a view without parent is the root; keyed by view identity, so
// views sharing a name each appear once) and the whole folder tree of a view. Projects and views
// are found by name ignoring letter case. Every failed log-on reads the same, with the client's
// words.
class StarBaseRepositoryBrowser : public ProjectViewBrowser {
public:
    StarBaseRepositoryBrowser(StarBaseConnectionPage* page,
                              std::shared_ptr<starbase::StServerFactory> factory);
    ~StarBaseRepositoryBrowser() override;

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
    // The current project (letter case ignored); none, with the message, when it is missing.
    std::shared_ptr<starbase::StProject> CurrentProject();
    std::shared_ptr<starbase::StView> CurrentView(const std::string& name);

    std::shared_ptr<starbase::StServerFactory> m_factory;
    ServerSlot<starbase::StServer> m_server;
};

} // namespace vantrel::setwright
