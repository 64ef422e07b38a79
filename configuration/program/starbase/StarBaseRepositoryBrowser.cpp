#include "configuration/program/starbase/StarBaseRepositoryBrowser.h"

#include "configuration/common/ResourceStrings.h"
#include "configuration/program/shared/FolderTree.h"
#include "configuration/program/starbase/StarBaseConnectionPage.h"
#include "platform/core/Error.h"
#include "platform/core/Text.h"

namespace vantrel::setwright {

using configuration::RepositoryItem;
using configuration::RepositoryItemPtr;
using configuration::ResourceStrings;
using namespace starbase;

namespace {

template <class Item>
std::shared_ptr<Item> FindNamed(const std::vector<std::shared_ptr<Item>>& items, const std::string& name,
                                bool ignoreCase) {
    for (const auto& item : items) {
        if (item && (ignoreCase ? core::EqualsIgnoreCase(item->Name(), name) : item->Name() == name)) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

StarBaseRepositoryBrowser::StarBaseRepositoryBrowser(StarBaseConnectionPage* page,
                                                     std::shared_ptr<StServerFactory> factory)
    : RepositoryBrowser('\\', {}), m_page(page), m_factory(std::move(factory)) {}

StarBaseRepositoryBrowser::~StarBaseRepositoryBrowser() {
    DropServer();
}

std::shared_ptr<StProject>
StarBaseRepositoryBrowser::FindProject(const std::vector<std::shared_ptr<StProject>>& projects,
                                       const std::string& name, bool ignoreCase) {
    return FindNamed(projects, name, ignoreCase);
}

std::shared_ptr<StView> StarBaseRepositoryBrowser::FindView(const std::vector<std::shared_ptr<StView>>& views,
                                                            const std::string& name, bool ignoreCase) {
    return FindNamed(views, name, ignoreCase);
}

std::shared_ptr<StServer> StarBaseRepositoryBrowser::CurrentServer() const {
    std::lock_guard guard(m_serverLock);
    return m_server;
}

void StarBaseRepositoryBrowser::DropServer() {
    std::shared_ptr<StServer> server;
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

bool StarBaseRepositoryBrowser::Connect() {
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

bool StarBaseRepositoryBrowser::SelectScope() {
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

bool StarBaseRepositoryBrowser::OpenSession() {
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
        std::shared_ptr<StServer> server = m_factory->Create(address, port);
        if (!server) {
            throw core::Error("the StarBase client made no server object");
        }
        {
            // Kept where Cancel finds it while the log-on runs (outside the lock).
            std::lock_guard guard(m_serverLock);
            m_server = server;
        }
        if (!CancelRequested()) {
            server->LogOn(user, password);
        }
    } catch (const std::exception& error) {
        // Every failure drops the object: kept, it would count as logged on.
        DropServer();
        SetErrorMessage(CancelRequested() ? std::string(CancelledMessage)
                                          : LogonFailedText + std::string(error.what()));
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

void StarBaseRepositoryBrowser::InterruptLoad() {
    Disconnect();
}

void StarBaseRepositoryBrowser::Disconnect() {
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

std::vector<std::string> StarBaseRepositoryBrowser::GetTopLevelNames() {
    // A failure throws: an empty list would be cached as the server's projects.
    if (!OpenSession()) {
        throw core::Error(ErrorMessage());
    }
    std::vector<std::string> names;
    for (const auto& project : CurrentServer()->Projects()) {
        names.push_back(project->Name());
    }
    return names;
}

std::shared_ptr<StProject> StarBaseRepositoryBrowser::CurrentProject() {
    const auto server = CurrentServer();
    if (!server) {
        return nullptr;
    }
    std::string name;
    {
        std::lock_guard guard(m_fieldsLock);
        name = m_lastProject;
    }
    auto project = FindProject(server->Projects(), name, true);
    if (!project) {
        SetErrorMessage(ResourceStrings::Format(UnknownProjectFormat, {name}));
    }
    return project;
}

std::shared_ptr<StView> StarBaseRepositoryBrowser::CurrentView(const std::string& name) {
    const auto project = CurrentProject();
    if (!project) {
        return nullptr;
    }
    auto view = FindView(project->Views(), name, true);
    if (!view) {
        SetErrorMessage(ResourceStrings::Format(UnknownViewFormat, {name}));
    }
    return view;
}

bool StarBaseRepositoryBrowser::TopLevelExists(const std::string& name) {
    LoadBracket bracket(*this);
    if (!Connect() || !OpenSession()) {
        return false;
    }
    return FindProject(CurrentServer()->Projects(), name, true) != nullptr;
}

bool StarBaseRepositoryBrowser::SecondLevelExists(const std::string& name) {
    LoadBracket bracket(*this);
    if (!Connect() || !SelectScope() || !OpenSession()) {
        return false;
    }
    const auto project = CurrentProject();
    return project && FindView(project->Views(), name, true) != nullptr;
}

RepositoryItemPtr StarBaseRepositoryBrowser::FindByName(const RepositoryItemPtr& item,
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

std::string StarBaseRepositoryBrowser::GetItemPath(const RepositoryItem& item) {
    return ViewTreeItemPath(const_cast<RepositoryItem&>(item));
}

RepositoryItemPtr StarBaseRepositoryBrowser::GetRootItem() {
    // Failures of the client pass to the caller, whose worker shows them.
    if (!OpenSession()) {
        return nullptr;
    }
    const auto project = CurrentProject();
    if (!project) {
        return nullptr;
    }
    // The root is a view without parent (the last one seen, when several); every item is of kind 1.
    std::vector<ViewRecord> views;
    for (const auto& view : project->Views()) {
        ViewRecord record;
        record.Id = view->ViewID();
        record.Name = view->Name();
        if (const auto parent = view->ParentView()) {
            record.ParentId = parent->ViewID();
        }
        record.IsRoot = !record.ParentId;
        record.Kind = 1;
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
}

std::vector<std::string> StarBaseRepositoryBrowser::SharedViewNames() const {
    std::lock_guard guard(m_fieldsLock);
    return setwright::SharedViewNames(m_lastViews);
}

RepositoryItemPtr StarBaseRepositoryBrowser::OnGetFolders(const std::string& viewName, const std::string&,
                                                          const std::optional<std::string>&) {
    if (!OpenSession()) {
        return nullptr;
    }
    const auto view = CurrentView(viewName);
    if (!view) {
        return nullptr;
    }
    const auto server = CurrentServer();
    const StTypeNames typeNames = server->TypeNames();
    // The descriptors of files, then of folders, fetched with the tree in one call.
    std::vector<std::string> properties;
    for (const std::string& typeName : {typeNames.File, typeNames.Folder}) {
        const StType type = server->TypeForName(typeName);
        const StProperty* primary = nullptr;
        const StProperty* secondary = nullptr;
        for (const StProperty& property : type.Properties) {
            if (!primary && property.PrimaryDescriptor) {
                primary = &property;
            } else if (!secondary && property.Descriptor && !property.PrimaryDescriptor) {
                secondary = &property;
            }
        }
        for (const StProperty* property : {primary, secondary}) {
            if (property) {
                properties.push_back(property->Name);
            }
        }
    }
    const std::shared_ptr<StFolder> root = view->RootFolder();
    if (!root) {
        throw core::Error("the StarBase view " + view->Name() + " has no root folder");
    }
    root->PopulateNow(typeNames.File, properties, -1);
    // Paths begin at the separator ("\\Proj\\src"), as the StarTeam-like converters' mappings do.
    using FolderPtr = std::shared_ptr<StFolder>;
    return BuildFolderTree(
        root, [](const FolderPtr& folder) { return folder->SubFolders(); },
        [](const FolderPtr& folder) { return folder->ItemID(); },
        [](const FolderPtr& folder) { return folder->Name(); }, FolderPathSeparator);
}

} // namespace vantrel::setwright
