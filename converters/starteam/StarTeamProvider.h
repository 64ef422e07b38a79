#pragma once

#include "framework/CommonProvider.h"
#include "framework/IMigrationItemFactory.h"
#include "platform/core/DateTime.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::starteam {
class Server;
class View;
class File;
} // namespace vantrel::starteam

namespace vantrel::converters::starteam {

class StarTeamMigrationItem;

// The converter's source endpoint: one project on one StarTeam server, reached through one
// client connection that the whole session shares (the analysis takes it from here). It checks
// single file revisions out by view, item id and view version into the base's staging path.
//
// Endpoint element (XML type "StarTeam", the session's Source element itself or a StarTeam element
// in it): Server, Port (default 49201), Project, User, Password ("vp1:" protected or plain), then the
// common WorkingDirectory and DownloadCacheDirectory.
//
// Threads: the analysis thread (connection) and then the migration thread (check-outs) use it
// one after the other.
class StarTeamProvider : public framework::CommonProvider, public framework::IMigrationItemFactory {
public:
    StarTeamProvider();
    // Disconnects.
    ~StarTeamProvider() override;

    // Malformed XML or a Port that is no number is a MigrationException.
    static std::unique_ptr<StarTeamProvider> FromXml(const std::string& xml);
    std::string ToXml() const;

    const std::string& Server() const { return m_server; }
    void SetServer(std::string server) { m_server = std::move(server); }
    int Port() const { return m_port; }
    void SetPort(int port) { m_port = port; }
    const std::string& Project() const { return m_project; }
    void SetProject(std::string project) { m_project = std::move(project); }
    const std::string& User() const { return m_user; }
    void SetUser(std::string user) { m_user = std::move(user); }
    // As stored: protected or plain.
    const std::string& Password() const { return m_password; }
    void SetPassword(std::string password) { m_password = std::move(password); }

    // "server:port", for messages.
    std::string ServerText() const;

    // The connected client server; connects first (see Connect).
    vantrel::starteam::Server& GetServer();
    // Logs on again on the same server object (logged off first when logged on). A failure asks
    // Abort/Retry/Ignore: Abort is a MigrationException, Ignore returns without a connection,
    // Retry tries again. A headless host answers Abort.
    void Reconnect();
    bool HasServer() const { return m_connection != nullptr; }

    // A migration item with only view, item id and view version set; the placeholder form checks
    // and reads those three lines first.
    using framework::IMigrationItemFactory::CreateMigrationItem;
    std::shared_ptr<toolkit::IMigrationItem> CreateMigrationItem(const std::string& view, std::int32_t itemId,
                                                                 std::int32_t viewVersion) override;

    // The view of the project by exact name, else ignoring case; none when missing.
    std::optional<vantrel::starteam::View> FindView(const std::string& viewName);

    // The pause between the two check-out tries (15 s each side of the retry); it ends at once on
    // abort. Tests shorten it.
    std::chrono::milliseconds CheckoutRetryWait() const { return m_checkoutRetryWait; }
    void SetCheckoutRetryWait(std::chrono::milliseconds wait) { m_checkoutRetryWait = wait; }

    static constexpr std::string_view XmlTypeName = "StarTeam";
    static constexpr int DefaultPort = 49201;
    // Its placeholders' View, ItemId and ViewVersion keys are CommonProvider's.
    // Cache paths this long or longer (UTF-16 units) take the short form.
    static constexpr std::size_t CachePathLimit = 260;

    // --- for tests and the framework's download calls ---
    bool PerformDownload(const std::string& workingPath, const std::string& serverPath,
                         const std::string& revision, const toolkit::IMigrationItem* item) override;
    // The local path itself: a check-out replaces the file atomically, so it is written straight
    // into place, never staged in the working folder and copied (the folder's listing and the
    // copy cost more than the check-out).
    std::string GetWorkingFilePath(const std::string& relativePath, const std::string& localPath) override;
    // DownloadCacheDirectory / <server:port> / <project> / <view> / <server path> / <item id> /
    // <revision> / <file name>, every part file-safe; at 260 UTF-16 units or more, or when the
    // file system would refuse it, the short form without the file name.
    std::string GetCacheFilePath(const std::string& cacheKey, const std::string& revision,
                                 const toolkit::IMigrationItem* item) override;
    // The base lines, then View=, ItemId= and ViewVersion= of a StarTeam item.
    void WritePlaceHolderData(std::ostream& writer, const std::string& localPath,
                              const std::string& serverPath, const std::string& revision,
                              const toolkit::IMigrationItem* item) override;

protected:
    // Makes the server object and logs on when there is none yet. Every failure of the log-on, a
    // refused password included, is a MigrationException naming server, port and user (never the
    // password); it leaves no server object behind.
    void Connect();

private:
    std::string PlainPassword() const;
    bool CheckOut(const std::string& target, const std::string& serverPath,
                  const StarTeamMigrationItem& item);
    bool CheckOutInView(const std::string& target, const std::string& serverPath,
                        const vantrel::starteam::View& view, const vantrel::starteam::File& file,
                        const StarTeamMigrationItem& item);
    bool CheckOutGone(const std::string& target, const std::string& serverPath,
                      const vantrel::starteam::View& view, const StarTeamMigrationItem& item);
    bool CheckOutAt(const std::string& target, const std::string& serverPath,
                    const vantrel::starteam::View& view, const StarTeamMigrationItem& item,
                    const core::DateTime& time);
    bool RecycleBinReadable(const vantrel::starteam::View& view);
    void WaitBeforeRetry();

    std::string m_server;
    int m_port = DefaultPort;
    std::string m_project;
    std::string m_user;
    std::string m_password;
    std::unique_ptr<vantrel::starteam::Server> m_connection;
    std::optional<bool> m_recycleBinReadable;
    std::chrono::milliseconds m_checkoutRetryWait{15000};
};

} // namespace vantrel::converters::starteam
