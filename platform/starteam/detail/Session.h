#pragma once

#include "platform/starteam/Exceptions.h"
#include "platform/starteam/Types.h"
#include "platform/starteam/detail/Model.h"
#include "platform/starteam/detail/Password.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::starteam::detail {

struct InjectedFailure {
    std::string Call;
    int ItemId = 0;
    int Left = -1; // < 0: every time
};

// The state a Server and every handle made through it share. Handles outlive a Disconnect; each
// read asks Require, which raises NotLoggedOn while the server is logged off.
class Session {
public:
    Session(std::string address, int port) : m_address(std::move(address)), m_port(port) {}

    const std::string& Address() const { return m_address; }
    int Port() const { return m_port; }
    std::string Where() const { return m_address + ":" + std::to_string(m_port); }

    int LogOn(const std::string& user, const std::string& password);
    void OpenLocal(const std::string& storeFolder);
    void Disconnect();
    bool IsConnected() const;
    bool IsLoggedOn() const;
    int UserId() const;
    bool IsAdmin() const;
    std::string StoreFolder() const;

    // The store's model; raises NotLoggedOn naming the call while logged off. A call with
    // arguments is a request to the server and goes to the request log.
    Model& Require(const char* call, const std::string& arguments = {});
    // Raises ServerException Injected when the store asks this call to fail.
    void MaybeFail(const std::string& call, int itemId);

    std::vector<Type> Types();
    const Type& TypeFor(ItemKind kind);

private:
    UserRow Authenticate(Store& store, const std::string& folder, const std::string& user,
                         const std::string& password);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_address;
    int m_port;
    bool m_connected = false;
    bool m_loggedOn = false;
    bool m_cancel = false;
    int m_userId = 0;
    bool m_admin = false;
    std::shared_ptr<Model> m_model;
    VerifiedPassword m_verifiedPassword;
    std::optional<std::vector<InjectedFailure>> m_failures;
    std::vector<Type> m_types;
};

// A view seen at one point (now, a time, a label); its tree is built on first need and dropped
// by DiscardItems.
struct ViewContext {
    std::shared_ptr<Session> Owner;
    ViewRow Row;
    ViewPoint Point;
    bool RecycleBin = false;
    bool IncludeActive = true, IncludeDeletedFolders = false, IncludeDeletedItems = false;
    std::shared_ptr<Snapshot> Tree;

    Snapshot& Populated(Model& model);
};

struct ItemData {
    std::shared_ptr<ViewContext> View;
    ItemRow Row;
    History ItemHistory;
    int Index = 0;
    int FolderId = -1;
    bool Disembodied = false;
};

} // namespace vantrel::starteam::detail
