#include "configuration/program/starteam/StarTeamRepositoryBrowser.h"

#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/program/shared/FolderTree.h"
#include "configuration/program/starteam/StarTeamConnectionPage.h"
#include "platform/core/Error.h"
#include "platform/starteam/Exceptions.h"
#include "platform/starteam/Server.h"

#include <set>

namespace vantrel::setwright {

using configuration::RepositoryItem;
using configuration::RepositoryItemPtr;

StarTeamRepositoryBrowser::StarTeamRepositoryBrowser(StarTeamConnectionPage* page)
    : RepositoryBrowser('\\', {}), m_page(page) {}

StarTeamRepositoryBrowser::~StarTeamRepositoryBrowser() {
    DropServer();
}

std::shared_ptr<starteam::Server> StarTeamRepositoryBrowser::CurrentServer() const {
    std::lock_guard guard(m_serverLock);
    return m_server;
}

void StarTeamRepositoryBrowser::DropServer() {
    std::shared_ptr<starteam::Server> server;
    {
        std::lock_guard guard(m_serverLock);
        server.swap(m_server);
    }
    if (server) {
        try {
            server->Disconnect();
        } catch (const std::exception&) {
            // Logging off a server that is gone changes nothing.
        }
    }
}

int StarTeamRepositoryBrowser::ViewKind(const starteam::View& view) {
    if (view.IsRoot() || view.IsBranch() || view.IsBranchAll() || view.IsBranchOnShare() ||
        (view.IsBranchNone() && view.IsNonDerived())) {
        return 1;
    }
    return 2;
}

bool StarTeamRepositoryBrowser::Connect() {
    const auto fields =
        ServerLogOnFields::Take(m_page->Server(), m_page->Port(), m_page->User(), m_page->Password());
    bool changed = false;
    {
        std::lock_guard guard(m_fieldsLock);
        changed = !fields.SameLogOn(m_lastLogOn);
        m_lastLogOn = fields;
    }
    if (changed) {
        SetConnected(false);
        DropServer();
    }
    if (fields.Address.empty()) {
        SetErrorMessage(NoServerMessage);
        return false;
    }
    if (fields.Port == 0) {
        SetErrorMessage(NoPortMessage);
        return false;
    }
    if (fields.User.empty()) {
        SetErrorMessage(NoUserMessage);
        return false;
    }
    return true;
}

bool StarTeamRepositoryBrowser::SelectScope() {
    const std::string project = m_page->Project();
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
        SetErrorMessage(NoProjectMessage);
        return false;
    }
    return true;
}

bool StarTeamRepositoryBrowser::OpenSession() {
    if (CurrentServer() && IsConnected()) {
        return true;
    }
    DropServer();
    ServerLogOnFields logOn;
    {
        std::lock_guard guard(m_fieldsLock);
        logOn = m_lastLogOn;
    }
    const std::string& address = logOn.Address;
    const int port = logOn.Port;
    const std::string& user = logOn.User;
    const std::string& password = logOn.Password;
    try {
        auto server = std::make_shared<starteam::Server>(address, port);
        {
            // Kept where Cancel finds it while the log-on runs (outside the lock).
            std::lock_guard guard(m_serverLock);
            m_server = server;
        }
        if (CancelRequested()) {
            throw starteam::SDKRuntimeException(starteam::ErrorCodes::Cancelled,
                                                "cancelled before the log-on");
        }
        server->LogOn(user, password);
    } catch (const starteam::SDKRuntimeException& error) {
        DropServer();
        if (CancelRequested() || error.InnerException().TypeName() == starteam::ErrorCodes::Cancelled) {
            SetErrorMessage(CancelledMessage);
        } else if (error.InnerException().TypeName() == UnreachableTypeName ||
                   error.InnerException().TypeName() == starteam::ErrorCodes::ConnectionTimedOut) {
            SetErrorMessage(UnreachableMessage);
        } else {
            SetErrorMessage(LogonFailedText + std::string(error.what()));
        }
        return false;
    } catch (const starteam::LogonException&) {
        DropServer();
        SetErrorMessage(LogonRefusedMessage);
        return false;
    } catch (const std::exception& error) {
        // Kept, the object would count as logged on and every later operation would fail.
        DropServer();
        SetErrorMessage(LogonFailedText + std::string(error.what()));
        return false;
    }
    if (CancelRequested()) {
        // A log-on that ended after the cancel does not count: the next operation logs on anew.
        DropServer();
        SetErrorMessage(CancelledMessage);
        return false;
    }
    SetConnected(true);
    return true;
}

void StarTeamRepositoryBrowser::InterruptLoad() {
    Disconnect();
}

void StarTeamRepositoryBrowser::Disconnect() {
    // Only a log-on in progress: a logged-on server stays for the next operation.
    if (IsConnected()) {
        return;
    }
    std::lock_guard guard(m_serverLock);
    if (m_server) {
        try {
            m_server->Disconnect();
        } catch (const std::exception&) {
        }
    }
}

std::vector<std::string> StarTeamRepositoryBrowser::GetTopLevelNames() {
    // A failure throws: an empty list would be cached as the server's projects.
    if (!OpenSession()) {
        throw core::Error(ErrorMessage());
    }
    std::vector<std::string> names;
    for (const starteam::Project& project : CurrentServer()->Projects()) {
        names.push_back(project.Name());
    }
    return names;
}

std::optional<starteam::Project> StarTeamRepositoryBrowser::CurrentProject() const {
    const auto server = CurrentServer();
    if (!server) {
        return std::nullopt;
    }
    std::string project;
    {
        std::lock_guard guard(m_fieldsLock);
        project = m_lastProject;
    }
    return server->Projects().Get(project);
}

std::optional<starteam::View> StarTeamRepositoryBrowser::FindView(const std::string& name) const {
    const auto project = CurrentProject();
    if (!project) {
        return std::nullopt;
    }
    return project->Views().Get(name);
}

bool StarTeamRepositoryBrowser::TopLevelExists(const std::string& name) {
    LoadBracket bracket(*this);
    if (!Connect() || !OpenSession()) {
        return false;
    }
    return CurrentServer()->Projects().Get(name).has_value();
}

bool StarTeamRepositoryBrowser::SecondLevelExists(const std::string& name) {
    LoadBracket bracket(*this);
    if (!Connect() || !SelectScope() || !OpenSession()) {
        return false;
    }
    return FindView(name).has_value();
}

bool StarTeamRepositoryBrowser::IsRootView(const std::string& name) {
    LoadBracket bracket(*this);
    if (!Connect() || !SelectScope() || !OpenSession()) {
        return false;
    }
    const auto view = FindView(name);
    return view && view->IsRoot();
}

RepositoryItemPtr StarTeamRepositoryBrowser::FindByName(const RepositoryItemPtr& item,
                                                        const std::string& name) {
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

std::string StarTeamRepositoryBrowser::GetItemPath(const RepositoryItem& item) {
    return ViewTreeItemPath(const_cast<RepositoryItem&>(item));
}

RepositoryItemPtr StarTeamRepositoryBrowser::GetRootItem() {
    if (!OpenSession()) {
        return nullptr;
    }
    try {
        const auto project = CurrentProject();
        if (!project) {
            return nullptr;
        }
        std::vector<ViewRecord> views;
        for (const starteam::View& view : project->Views()) {
            ViewRecord record;
            record.Id = view.ViewID();
            record.Name = view.Name();
            if (const auto parent = view.ParentView()) {
                record.ParentId = parent->ViewID();
            }
            record.IsRoot = view.IsRoot();
            record.Kind = ViewKind(view);
            views.push_back(std::move(record));
        }
        {
            std::lock_guard guard(m_fieldsLock);
            m_lastViews = views;
        }
        RepositoryItemPtr root = BuildViewTree(views);
        if (!root) {
            SetErrorMessage(NoRootViewMessage);
        }
        return root;
    } catch (const std::exception& error) {
        // The reason goes to ErrorMessage, which the window shows: the worker has no window.
        SetErrorMessage(ViewTreeFailedText + std::string(error.what()));
        return nullptr;
    }
}

std::vector<std::string> StarTeamRepositoryBrowser::SharedViewNames() const {
    std::lock_guard guard(m_fieldsLock);
    return setwright::SharedViewNames(m_lastViews);
}

RepositoryItemPtr StarTeamRepositoryBrowser::OnGetFolders(const std::string& viewName, const std::string&,
                                                          const std::optional<std::string>&) {
    if (!OpenSession()) {
        return nullptr;
    }
    const auto view = FindView(viewName);
    if (!view) {
        return nullptr;
    }
    const auto server = CurrentServer();
    // The descriptors of files, then of folders, fetched with the tree in one call.
    std::vector<std::string> properties;
    for (const char* typeName : {starteam::TypeNames::FILE, starteam::TypeNames::FOLDER}) {
        const starteam::Type type = server->TypeForName(typeName);
        const starteam::Property* primary = nullptr;
        const starteam::Property* secondary = nullptr;
        for (const starteam::Property& property : type.Properties()) {
            if (!primary && property.IsPrimaryDescriptor()) {
                primary = &property;
            } else if (!secondary && property.IsDescriptor() && !property.IsPrimaryDescriptor()) {
                secondary = &property;
            }
        }
        for (const starteam::Property* property : {primary, secondary}) {
            if (property) {
                properties.push_back(property->Name());
            }
        }
    }
    const starteam::Folder root = view->RootFolder();
    root.PopulateNow(starteam::TypeNames::FILE, properties, -1);
    // Paths begin at the separator ("\\Proj\\src"), the form the converter's mappings match.
    return BuildFolderTree(
        root, [](const starteam::Folder& folder) { return folder.SubFolders(); },
        [](const starteam::Folder& folder) { return folder.ItemID(); },
        [](const starteam::Folder& folder) { return folder.Name(); }, FolderPathSeparator);
}

std::vector<std::string> StarTeamRepositoryBrowser::GetRootFolderHistoryNames(const std::string& viewName) {
    std::vector<std::string> names;
    if (!Connect() || !SelectScope() || !OpenSession()) {
        return names;
    }
    const auto view = FindView(viewName);
    if (!view) {
        return names;
    }
    std::set<std::string> seen;
    for (const starteam::Item& revision : view->RootFolder().History()) {
        if (seen.insert(revision.Name()).second) {
            names.push_back(revision.Name());
        }
    }
    return names;
}

} // namespace vantrel::setwright
