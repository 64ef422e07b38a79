/*
 * Fits a TFS collection into the general repository browser, whose interface also allows for a top
 * and a second level of names. TFS needs neither here, so those overrides answer with false, null
 * or an empty list, and the work lies in Connect and OnGetFolders. Both share the last server name
 * and the open collection, guarded by the mutex.
 */
#pragma once

#include "configuration/common/ITfsServerNameSource.h"
#include "configuration/common/RepositoryBrowser.h"
#include "configuration/common/TfsServerList.h"

#include <memory>
#include <mutex>
#include <string>

namespace vantrel::tfs {
// A forward declaration is enough for the shared_ptr member, so users of this header do not pull
// in the client's.
class TfsTeamProjectCollection;
}

namespace vantrel::configuration {

// The folders of a TFS collection's version control: the server that the name source names, found
// in the file's server list (read under its lock), opened through the client's factory on every
// fetch. Separator "/", root path "$/".
class TfsRepositoryBrowser : public RepositoryBrowser {
public:
    // Either pointer may be null: Connect then reports that no server is chosen, or that the
    // server is unknown.
    TfsRepositoryBrowser(std::shared_ptr<TfsServerList> list,
                         std::shared_ptr<ITfsServerNameSource> nameSource);

    bool HasTopLevelNames() const override { return false; }
    bool TopLevelExists(const std::string&) override { return false; }
    bool HasSecondLevel() const override { return false; }
    RepositoryItemPtr FindByName(const RepositoryItemPtr&, const std::string&) override { return nullptr; }
    bool SecondLevelExists(const std::string&) override { return false; }
    bool TreeDependsOnTopLevel() const override { return false; }
    std::string GetItemPath(const RepositoryItem& item) override { return item.FullPath; }
    bool Connect() override;
    // There is no scope to choose, so this step succeeds at once.
    bool SelectScope() override { return true; }
    // Keeps the collection; it is dropped when Connect sees another name or when opening fails.
    void Disconnect() override {}

    static constexpr const char* RootName = "$";
    static constexpr const char* RootPathText = "$/";
    static constexpr const char* NoServerMessage =
        "Choose the destination collection on the destination page first.";
    // {0} = the name.
    static constexpr const char* UnknownServerMessage =
        "The collection \"{0}\" is not in the file's server list.";
    // {0} = the address, {1} = the reason.
    static constexpr const char* ConnectFailedMessage = "The collection at {0} cannot be opened: {1}";

protected:
    std::vector<std::string> GetTopLevelNames() override { return {}; }
    RepositoryItemPtr GetRootItem() override { return nullptr; }
    RepositoryItemPtr OnGetFolders(const std::string& scope, const std::string& path,
                                   const std::optional<std::string>& initialPath) override;

private:
    bool ConnectCollection();

    std::shared_ptr<TfsServerList> m_list;
    std::shared_ptr<ITfsServerNameSource> m_nameSource;
    // Guards m_lastServer and m_collection.
    std::mutex m_lock;
    std::string m_lastServer;
    std::shared_ptr<tfs::TfsTeamProjectCollection> m_collection;
};

} // namespace vantrel::configuration
