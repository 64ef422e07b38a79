#include "configuration/program/starbase/StarBaseRepositoryBrowser.h"

#include "configuration/common/ResourceStrings.h"
#include "configuration/program/shared/FolderTree.h"
#include "configuration/program/starbase/StarBaseConnectionPage.h"
#include "platform/core/Error.h"
#include "platform/core/Text.h"

namespace vantrel::setwright {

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
    : ProjectViewBrowser(page,
                         {NoServerMessage, NoPortMessage, NoUserMessage, NoProjectMessage, CancelledMessage}),
      m_factory(std::move(factory)) {}

StarBaseRepositoryBrowser::~StarBaseRepositoryBrowser() = default;

std::shared_ptr<StProject>
StarBaseRepositoryBrowser::FindProject(const std::vector<std::shared_ptr<StProject>>& projects,
                                       const std::string& name, bool ignoreCase) {
    return FindNamed(projects, name, ignoreCase);
}

std::shared_ptr<StView> StarBaseRepositoryBrowser::FindView(const std::vector<std::shared_ptr<StView>>& views,
                                                            const std::string& name, bool ignoreCase) {
    return FindNamed(views, name, ignoreCase);
}

bool StarBaseRepositoryBrowser::HasServer() const {
    return m_server.Current() != nullptr;
}

void StarBaseRepositoryBrowser::DropServer() {
    m_server.Drop();
}

void StarBaseRepositoryBrowser::InterruptServer() {
    m_server.Interrupt();
}

void StarBaseRepositoryBrowser::LogOn(const ServerLogOnFields& fields) {
    std::shared_ptr<StServer> server = m_factory->Create(fields.Address, fields.Port);
    if (!server) {
        throw core::Error("the StarBase client made no server object");
    }
    // Kept where Cancel finds it while the log-on runs.
    m_server.Keep(server);
    if (!CancelRequested()) {
        server->LogOn(fields.User, fields.Password);
    }
}

std::string StarBaseRepositoryBrowser::LogOnFailure(const std::exception& error) {
    return CancelRequested() ? std::string(CancelledMessage) : LogonFailedText + std::string(error.what());
}

std::vector<std::string> StarBaseRepositoryBrowser::ProjectNames() {
    std::vector<std::string> names;
    for (const auto& project : m_server.Current()->Projects()) {
        names.push_back(project->Name());
    }
    return names;
}

std::shared_ptr<StProject> StarBaseRepositoryBrowser::CurrentProject() {
    const auto server = m_server.Current();
    if (!server) {
        return nullptr;
    }
    const std::string name = LastProject();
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

bool StarBaseRepositoryBrowser::ProjectExists(const std::string& name) {
    return FindProject(m_server.Current()->Projects(), name, true) != nullptr;
}

bool StarBaseRepositoryBrowser::ViewExists(const std::string& name) {
    const auto project = CurrentProject();
    return project && FindView(project->Views(), name, true) != nullptr;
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
    return ViewTreeOf(std::move(views), NoRootViewMessage);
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
    const auto server = m_server.Current();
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
