/*
 * Keeps one server session for browsing projects and views, and decides when it can be reused.
 * Connect copies the log-on fields from the page and SelectScope the project; OpenSession then
 * logs on from the stored copy, so Connect has to come before it. A changed log-on drops the
 * server, a changed project just the trees and views. The stored fields, project and views are
 * shared under m_fieldsLock.
 */
#include "configuration/program/shared/ProjectViewBrowser.h"

#include "configuration/program/shared/ServerConnectionPage.h"
#include "platform/core/Error.h"

namespace vantrel::setwright {

using configuration::RepositoryItem;
using configuration::RepositoryItemPtr;

ProjectViewBrowser::ProjectViewBrowser(ServerConnectionPage* page, Texts texts)
    : RepositoryBrowser('\\', {}), m_page(page), m_texts(texts) {}

bool ProjectViewBrowser::Connect() {
    const auto fields =
        ServerLogOnFields::Take(m_page->Server(), m_page->PortText(), m_page->User(), m_page->Password());
    bool changed = false;
    {
        // The lock covers just the comparison and the copy; dropping the server happens after it
        // is released. The new fields are stored even when a check below fails, so the next call
        // compares with what was last entered.
        std::lock_guard guard(m_fieldsLock);
        changed = !fields.SameLogOn(m_lastLogOn);
        m_lastLogOn = fields;
    }
    if (changed) {
        SetConnected(false);
        DropServer();
    }
    if (fields.Address.empty()) {
        SetErrorMessage(m_texts.NoServer);
        return false;
    }
    if (fields.Port == 0) {
        SetErrorMessage(m_texts.NoPort);
        return false;
    }
    if (fields.User.empty()) {
        SetErrorMessage(m_texts.NoUser);
        return false;
    }
    return true;
}

// An emptied project name counts as a change too: the old views and trees go before the error is
// reported.
bool ProjectViewBrowser::SelectScope() {
    const std::string project = m_page->TopLevelName();
    bool changed = false;
    {
        std::lock_guard guard(m_fieldsLock);
        changed = project != m_lastProject;
        m_lastProject = project;
        if (changed) {
            m_lastViews.clear();
        }
    }
    if (changed) {
        DropTrees();
    }
    if (project.empty()) {
        SetErrorMessage(m_texts.NoProject);
        return false;
    }
    return true;
}

bool ProjectViewBrowser::OpenSession() {
    // Both conditions must hold for reuse. A server object whose log-on did not complete is
    // dropped, and a new log-on starts.
    if (HasServer() && IsConnected()) {
        return true;
    }
    DropServer();
    ServerLogOnFields logOn;
    {
        std::lock_guard guard(m_fieldsLock);
        logOn = m_lastLogOn;
    }
    try {
        LogOn(logOn);
    } catch (const std::exception& error) {
        // Kept, the object would count as logged on and every later operation would fail.
        DropServer();
        SetErrorMessage(LogOnFailure(error));
        return false;
    }
    if (CancelRequested()) {
        // A log-on that ended after the cancel does not count: the next operation logs on anew.
        DropServer();
        SetErrorMessage(m_texts.Cancelled);
        return false;
    }
    // Set only after the log-on has succeeded and no cancel was requested. Until then Disconnect
    // still interrupts the server; afterwards it leaves it alone.
    SetConnected(true);
    return true;
}

void ProjectViewBrowser::InterruptLoad() {
    Disconnect();
}

void ProjectViewBrowser::Disconnect() {
    // Only a log-on in progress: a logged-on server stays for the next operation.
    if (IsConnected()) {
        return;
    }
    InterruptServer();
}

std::string ProjectViewBrowser::LastProject() const {
    // Returns a copy made under the lock, since a reference could be read while SelectScope
    // replaces the text.
    std::lock_guard guard(m_fieldsLock);
    return m_lastProject;
}

std::vector<std::string> ProjectViewBrowser::GetTopLevelNames() {
    // A failure throws: an empty list would be cached as the server's projects.
    if (!OpenSession()) {
        // OpenSession has already set the message for a failed or cancelled log-on, and the
        // exception carries it on.
        throw core::Error(ErrorMessage());
    }
    return ProjectNames();
}

bool ProjectViewBrowser::TopLevelExists(const std::string& name) {
    LoadBracket bracket(*this);
    // The order matters: Connect stores the fields that OpenSession logs on with. False can
    // therefore also mean that a field was missing or the log-on failed, not just that the project
    // does not exist.
    if (!Connect() || !OpenSession()) {
        return false;
    }
    return ProjectExists(name);
}

bool ProjectViewBrowser::SecondLevelExists(const std::string& name) {
    LoadBracket bracket(*this);
    // SelectScope runs before the log-on, so the current project is stored by the time ViewExists
    // is asked.
    if (!Connect() || !SelectScope() || !OpenSession()) {
        return false;
    }
    return ViewExists(name);
}

RepositoryItemPtr ProjectViewBrowser::FindByName(const RepositoryItemPtr& item, const std::string& name) {
    if (!item) {
        return nullptr;
    }
    if (item->Name == name) {
        return item;
    }
    for (const RepositoryItemPtr& child : item->Children) {
        if (FindByName(child, name)) {
            return child;
        }
    }
    return nullptr;
}

std::string ProjectViewBrowser::GetItemPath(const RepositoryItem& item) {
    return ViewTreeItemPath(const_cast<RepositoryItem&>(item));
}

RepositoryItemPtr ProjectViewBrowser::ViewTreeOf(std::vector<ViewRecord> views, const char* noRootMessage) {
    {
        std::lock_guard guard(m_fieldsLock);
        // The records are kept even when no root is found, so SharedViewNames answers from the
        // latest list in either case.
        m_lastViews = views;
    }
    RepositoryItemPtr root = BuildViewTree(views);
    if (!root) {
        SetErrorMessage(noRootMessage);
    }
    return root;
}

std::vector<std::string> ProjectViewBrowser::SharedViewNames() const {
    std::lock_guard guard(m_fieldsLock);
    // The namespace is needed: inside the class the plain name finds this member, which hides the
    // free function.
    return setwright::SharedViewNames(m_lastViews);
}

} // namespace vantrel::setwright
