#pragma once

#include "configuration/common/RepositoryBrowser.h"
#include "configuration/program/shared/ServerLogOnFields.h"
#include "configuration/program/shared/ViewTree.h"

#include <exception>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::setwright {

class ServerConnectionPage;

// A browser of a server whose projects hold trees of views (the StarTeam-like products): the
// page's log-on fields and project are taken once per operation (a changed server, port, user or
// password logs off; a changed project drops the trees), the log-on happens lazily inside a load,
// Cancel disconnects a log-on in progress, and a failed or cancelled log-on drops the server
// object, so the next operation logs on anew. A product's browser makes its server object, logs
// on with it, words a failed log-on and reads its projects and views.
class ProjectViewBrowser : public configuration::RepositoryBrowser {
public:
    // The product's own words for what the page lacks and for a cancelled log-on.
    struct Texts {
        const char* NoServer;
        const char* NoPort;
        const char* NoUser;
        const char* NoProject;
        const char* Cancelled;
    };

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

protected:
    ProjectViewBrowser(ServerConnectionPage* page, Texts texts);

    std::vector<std::string> GetTopLevelNames() override;
    void InterruptLoad() override;

    // Logs on with the fields the last Connect took, unless logged on already; on failure sets
    // ErrorMessage and answers false.
    bool OpenSession();
    // The project the last SelectScope took.
    std::string LastProject() const;
    // The view tree of the views (kept for SharedViewNames); none, with the message, without a
    // root view.
    configuration::RepositoryItemPtr ViewTreeOf(std::vector<ViewRecord> views, const char* noRootMessage);

    virtual bool HasServer() const = 0;
    virtual void DropServer() = 0;
    // Disconnects the kept server object, which stays kept.
    virtual void InterruptServer() = 0;
    // Makes the server object, keeps it where Cancel finds it and logs on, unless a cancel came
    // first; a failure throws.
    virtual void LogOn(const ServerLogOnFields& fields) = 0;
    // What the window shows for a log-on that threw.
    virtual std::string LogOnFailure(const std::exception& error) = 0;
    // With a logged-on server object.
    virtual std::vector<std::string> ProjectNames() = 0;
    virtual bool ProjectExists(const std::string& name) = 0;
    // In the project of the last SelectScope.
    virtual bool ViewExists(const std::string& name) = 0;

private:
    ServerConnectionPage* m_page;
    Texts m_texts;
    mutable std::mutex m_fieldsLock; // the last values taken from the page
    ServerLogOnFields m_lastLogOn;
    std::string m_lastProject;
    std::vector<ViewRecord> m_lastViews;
};

} // namespace vantrel::setwright
