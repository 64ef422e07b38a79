#include "configuration/program/starteam/StarTeamRepositoryBrowser.h"

#include "configuration/program/shared/FolderTree.h"
#include "configuration/program/starteam/StarTeamConnectionPage.h"
#include "platform/starteam/Exceptions.h"
#include "platform/starteam/Server.h"

#include <set>

namespace vantrel::setwright {

using configuration::RepositoryItemPtr;

StarTeamRepositoryBrowser::StarTeamRepositoryBrowser(StarTeamConnectionPage* page)
    : ProjectViewBrowser(
          page, {NoServerMessage, NoPortMessage, NoUserMessage, NoProjectMessage, CancelledMessage}) {}

StarTeamRepositoryBrowser::~StarTeamRepositoryBrowser() = default;

bool StarTeamRepositoryBrowser::HasServer() const {
    return m_server.Current() != nullptr;
}

void StarTeamRepositoryBrowser::DropServer() {
    m_server.Drop();
}

void StarTeamRepositoryBrowser::InterruptServer() {
    m_server.Interrupt();
}

int StarTeamRepositoryBrowser::ViewKind(const starteam::View& view) {
    if (view.IsRoot() || view.IsBranch() || view.IsBranchAll() || view.IsBranchOnShare() ||
        (view.IsBranchNone() && view.IsNonDerived())) {
        return 1;
    }
    return 2;
}

void StarTeamRepositoryBrowser::LogOn(const ServerLogOnFields& fields) {
    auto server = std::make_shared<starteam::Server>(fields.Address, fields.Port);
    // Kept where Cancel finds it while the log-on runs.
    m_server.Keep(server);
    if (CancelRequested()) {
        throw starteam::SDKRuntimeException(starteam::ErrorCodes::Cancelled, "cancelled before the log-on");
    }
    server->LogOn(fields.User, fields.Password);
}

std::string StarTeamRepositoryBrowser::LogOnFailure(const std::exception& error) {
    if (const auto* sdk = dynamic_cast<const starteam::SDKRuntimeException*>(&error)) {
        const std::string& type = sdk->InnerException().TypeName();
        if (CancelRequested() || type == starteam::ErrorCodes::Cancelled) {
            return CancelledMessage;
        }
        if (type == UnreachableTypeName || type == starteam::ErrorCodes::ConnectionTimedOut) {
            return UnreachableMessage;
        }
        return LogonFailedText + std::string(error.what());
    }
    if (dynamic_cast<const starteam::LogonException*>(&error)) {
        return LogonRefusedMessage;
    }
    return LogonFailedText + std::string(error.what());
}

std::vector<std::string> StarTeamRepositoryBrowser::ProjectNames() {
    std::vector<std::string> names;
    for (const starteam::Project& project : m_server.Current()->Projects()) {
        names.push_back(project.Name());
    }
    return names;
}

std::optional<starteam::Project> StarTeamRepositoryBrowser::CurrentProject() const {
    const auto server = m_server.Current();
    if (!server) {
        return std::nullopt;
    }
    return server->Projects().Get(LastProject());
}

std::optional<starteam::View> StarTeamRepositoryBrowser::FindView(const std::string& name) const {
    const auto project = CurrentProject();
    if (!project) {
        return std::nullopt;
    }
    return project->Views().Get(name);
}

bool StarTeamRepositoryBrowser::ProjectExists(const std::string& name) {
    return m_server.Current()->Projects().Get(name).has_value();
}

bool StarTeamRepositoryBrowser::ViewExists(const std::string& name) {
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
        return ViewTreeOf(std::move(views), NoRootViewMessage);
    } catch (const std::exception& error) {
        // The reason goes to ErrorMessage, which the window shows: the worker has no window.
        SetErrorMessage(ViewTreeFailedText + std::string(error.what()));
        return nullptr;
    }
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
    const auto server = m_server.Current();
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
