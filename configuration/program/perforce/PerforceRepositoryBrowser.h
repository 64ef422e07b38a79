#pragma once

#include "configuration/common/RepositoryBrowser.h"
#include "configuration/program/perforce/PerforceConnection.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::setwright {

class PerforceConnectionPage;

// Browses a Perforce server through a connection of its factory: the depots for the chooser and
// the folders of the page's depot, as a tree whose root is "//depot" and whose item paths are
// depot paths as people write them ("//depot/a@b"). The log-on happens lazily inside a load; a
// changed server, port, client, user, password or depot logs on again with a new connection, and
// so does the load after a failed command, since the client cannot tell a refused command from a
// connection the server dropped (a restarted server would fail every later listing). A typed
// path reaches the server with its revision and wildcard characters escaped, and one holding
// "..." is refused, so it lists exactly the folder it names. Without a Perforce client every
// operation fails with the factory's "not installed" message.
class PerforceRepositoryBrowser : public configuration::RepositoryBrowser {
public:
    PerforceRepositoryBrowser(PerforceConnectionPage* page,
                              std::shared_ptr<const PerforceConnectionFactory> factory);
    ~PerforceRepositoryBrowser() override;

    bool HasTopLevelNames() const override { return true; }
    // Lists the depots anew each time.
    bool TopLevelExists(const std::string& name) override;
    bool HasSecondLevel() const override { return false; }
    configuration::RepositoryItemPtr FindByName(const configuration::RepositoryItemPtr& item,
                                                const std::string& name) override;
    bool SecondLevelExists(const std::string& name) override;
    bool TreeDependsOnTopLevel() const override { return false; }
    std::string GetItemPath(const configuration::RepositoryItem& item) override;
    bool Connect() override;
    bool SelectScope() override;
    void Disconnect() override {}
    // The path may start with the depot's root text or leave it out; a path of another depot
    // finds the item itself.
    configuration::RepositoryItemPtr FindChild(const configuration::RepositoryItemPtr& item,
                                               const std::string& path) override;
    // A path typed without the depot's root text is a path inside the depot: "src/lib" is
    // "//depot/src/lib".
    std::string FullPathOf(const std::string& path) override;

    // "//depot": the root of a depot's paths.
    static std::string RootText(const std::string& depot);

    static constexpr const char* RootPathText = "//";
    static constexpr const char* DepotsCommand = "depots";
    static constexpr const char* DepotField = "name";
    static constexpr const char* DirsCommand = "dirs";
    // Also folders whose files were all deleted: their history is migrated too.
    static constexpr const char* DirsOption = "-D";
    static constexpr const char* DirsSuffix = "/*";
    static constexpr const char* DirField = "dir";
    static constexpr char PortSeparator = ':';

    static constexpr const char* NoServerMessage = "Enter the Perforce server first.";
    static constexpr const char* NoPortMessage =
        "Enter the port of the Perforce server (a number from 1 to 65535).";
    static constexpr const char* NoUserMessage = "Enter the Perforce user first.";
    static constexpr const char* NoClientMessage = "Enter the Perforce client (workspace) first.";
    static constexpr const char* NoDepotMessage = "Enter the Perforce depot first.";
    static constexpr const char* LogonFailedText = "The log-on to the Perforce server failed: ";
    static constexpr const char* RecursiveWildcardMessage =
        "A Perforce folder path cannot hold '...' (it would list every folder below): ";

protected:
    std::vector<std::string> GetTopLevelNames() override;
    configuration::RepositoryItemPtr GetRootItem() override { return nullptr; }
    configuration::RepositoryItemPtr OnGetFolders(const std::string& depot, const std::string& path,
                                                  const std::optional<std::string>& initialPath) override;

private:
    // The connection, logged on; none on failure, with ErrorMessage.
    std::shared_ptr<PerforceConnection> OpenSession();
    void DropConnection();
    // Runs a command; a failure drops the connection (when it is still the browser's) and passes
    // on.
    PerforceRecordSet Run(const std::shared_ptr<PerforceConnection>& connection, const std::string& command,
                          const std::vector<std::string>& arguments);
    std::vector<std::string> RunDirsCommand(const std::shared_ptr<PerforceConnection>& connection,
                                            const std::string& path);
    // The depot path of a typed path: as typed when it starts with "//", else inside the depot.
    static std::string DepotPath(const std::string& depot, const std::string& path);
    // The pieces of a path below the depot's root; none for a path of another depot.
    static std::optional<std::vector<std::string>> PiecesBelowRoot(const std::string& depot,
                                                                   const std::string& path);

    PerforceConnectionPage* m_page;
    std::shared_ptr<const PerforceConnectionFactory> m_factory;
    mutable std::mutex m_lock; // the connection and the last values taken from the page
    std::shared_ptr<PerforceConnection> m_connection;
    std::string m_lastServer;
    std::uint16_t m_lastPort = 0;
    std::string m_lastDepot;
    bool m_depotTaken = false;
    std::string m_lastUser;
    std::string m_lastPassword;
    std::string m_lastClient;
};

} // namespace vantrel::setwright
