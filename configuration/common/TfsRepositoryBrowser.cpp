/*
 * Lists the folders of a TFS collection one level at a time. Connect only checks the chosen server
 * name against the list and remembers it; the collection is opened by OnGetFolders through
 * ConnectCollection, which works with the remembered name. Connect therefore has to run first, and
 * again after another server is chosen. The remembered name and the open collection are shared
 * under one mutex, which is held for short copies and not during server calls.
 */
#include "configuration/common/TfsRepositoryBrowser.h"

#include "configuration/common/ResourceStrings.h"

#include "platform/tfs/TfsTeamProjectCollectionFactory.h"
#include "platform/tfs/VersionControlServer.h"

namespace vantrel::configuration {

TfsRepositoryBrowser::TfsRepositoryBrowser(std::shared_ptr<TfsServerList> list,
                                           std::shared_ptr<ITfsServerNameSource> nameSource)
    : RepositoryBrowser('/', RootPathText), m_list(std::move(list)), m_nameSource(std::move(nameSource)) {}

bool TfsRepositoryBrowser::Connect() {
    const std::string name = m_nameSource ? m_nameSource->ServerName() : std::string();
    {
        std::lock_guard guard(m_lock);
        // Compared before the new name is stored. Going from "A" to "B" drops the collection of
        // "A", while a second Connect with "A" keeps it.
        if (name != m_lastServer) {
            // Another collection: what was cached belongs to the old one.
            SetConnected(false);
            m_collection.reset();
        }
        m_lastServer = name;
    }
    if (name.empty()) {
        SetErrorMessage(NoServerMessage);
        return false;
    }
    if (!m_list || m_list->IndexOfName(name) < 0) {
        SetErrorMessage(ResourceStrings::Format(UnknownServerMessage, {name}));
        return false;
    }
    return true;
}

bool TfsRepositoryBrowser::ConnectCollection() {
    TfsServerEntry entry;
    std::string server;
    {
        std::lock_guard guard(m_lock);
        server = m_lastServer;
    }
    if (m_list && m_list->FindByName(server, entry)) {
        try {
            // Opening and authenticating run without the lock, so a slow server does not hold up
            // Connect. The member is replaced only after authentication has succeeded.
            auto collection = tfs::TfsTeamProjectCollectionFactory::GetTeamProjectCollection(entry.Uri);
            collection->EnsureAuthenticated();
            std::lock_guard guard(m_lock);
            m_collection = std::move(collection);
        } catch (const std::exception& e) {
            SetErrorMessage(ResourceStrings::Format(ConnectFailedMessage, {entry.Uri, e.what()}));
            std::lock_guard guard(m_lock);
            m_collection.reset();
        }
    }
    // The mutex is not recursive; this lock works because the guards in the try and catch blocks
    // have ended with their scopes.
    std::lock_guard guard(m_lock);
    SetConnected(m_collection != nullptr);
    return m_collection != nullptr;
}

RepositoryItemPtr TfsRepositoryBrowser::OnGetFolders(const std::string& /*scope*/, const std::string& path,
                                                     const std::optional<std::string>& /*initialPath*/) {
    if (!ConnectCollection()) {
        return nullptr;
    }
    std::shared_ptr<tfs::TfsTeamProjectCollection> collection;
    {
        std::lock_guard guard(m_lock);
        // The copied pointer keeps the collection alive during the fetch even if Connect resets
        // the member meanwhile.
        collection = m_collection;
    }
    auto root = std::make_shared<RepositoryItem>(RootName);
    root->FullPath = RootPathText;
    std::string at = path;
    if (at.empty()) {
        at = RootPathText;
    } else {
        BuildTree(*root, {at}, true);
    }
    const auto items = collection->GetVersionControlServer().GetItems(
        at, tfs::VersionSpec::Latest(), tfs::RecursionType::OneLevel, tfs::DeletedState::Any,
        tfs::ItemType::Folder);
    std::vector<std::string> paths;
    for (const auto& item : items) {
        // A one-level query also returns the folder asked for. For "$/A" with the results "$/A"
        // and "$/A/B", only "$/A/B" is passed on.
        if (item.ServerItem != at && item.ServerItem != RootPathText) {
            paths.push_back(item.ServerItem);
        }
    }
    BuildTree(*root, paths, false);
    if (!path.empty()) {
        // The folder asked for is loaded now, whatever BuildTree made of it.
        if (auto folder = FindChild(root, path)) {
            folder->ChildrenLoaded = true;
        }
    }
    return root;
}

} // namespace vantrel::configuration
