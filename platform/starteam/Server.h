#pragma once

#include "platform/starteam/Project.h"
#include "platform/starteam/Types.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::starteam {

namespace detail {
class Session;
}

// What the server can do, asked one by one (a feature the store marks failing raises Injected).
class FeatureSet {
public:
    bool HasItemRevision() const;
    bool HasDeletedItems() const;
    bool HasShares() const;
    bool HasViewLabels() const;
    bool HasPromotionStates() const;
    bool Has(const std::string& name) const;
    // Every feature as (name, value), in name order, for a trace.
    std::vector<std::pair<std::string, bool>> Features() const;

private:
    friend class Server;
    explicit FeatureSet(std::shared_ptr<detail::Session> session) : m_session(std::move(session)) {}
    std::shared_ptr<detail::Session> m_session;
};

class User {
public:
    User(int id, std::string name) : m_id(id), m_name(std::move(name)) {}
    int ID() const { return m_id; }
    const std::string& Name() const { return m_name; } // empty for an unknown id

private:
    int m_id;
    std::string m_name;
};

class UserAccount {
public:
    UserAccount(int id, std::string logOnName, std::string name)
        : m_id(id), m_logOnName(std::move(logOnName)), m_name(std::move(name)) {}
    int ID() const { return m_id; }
    const std::string& LogOnName() const { return m_logOnName; }
    const std::string& Name() const { return m_name; }

private:
    int m_id;
    std::string m_logOnName;
    std::string m_name;
};

// User administration; only an administrator may read it (ServerException AccessDenied otherwise).
class ServerAdministration {
public:
    std::optional<UserAccount> FindUserAccount(int userId) const;

private:
    friend class Server;
    explicit ServerAdministration(std::shared_ptr<detail::Session> session) : m_session(std::move(session)) {}
    std::shared_ptr<detail::Session> m_session;
};

// A connection to the server at an address and port, found in the server registry. Serves one
// thread at a time; Disconnect may come from another thread and cancels a LogOn in progress.
class Server {
public:
    Server(std::string address, int port);
    // For tools on the machine that holds the store (ststore): reads the store folder directly,
    // as an administrator, without the registry or a log-on. Raises StoreUnreadable.
    static std::unique_ptr<Server> OpenStore(const std::string& storeFolder);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Connects and logs on; returns the user id. SDKRuntimeException when no connection can be
    // made (ConnectionRefused, ConnectionTimedOut, StoreUnreadable, Cancelled), LogonException
    // when the name, password or account is refused.
    int LogOn(const std::string& user, const std::string& password);
    void Disconnect();
    bool IsConnected() const;
    bool IsLoggedOn() const;
    bool IsKeepAlive() const { return m_keepAlive; }
    void SetKeepAlive(bool keepAlive) { m_keepAlive = keepAlive; }
    const std::string& Address() const;
    int Port() const;

    std::string ServerBuild() const;
    std::string Description() const;
    FeatureSet SupportedFeatures() const;

    ProjectCollection Projects() const;
    std::vector<Type> Types() const;
    Type TypeForName(const std::string& name) const; // ServerException ItemNotFound for an unknown name
    User GetUser(int userId) const;
    ServerAdministration Administration() const;

private:
    std::shared_ptr<detail::Session> m_session;
    bool m_keepAlive = false;
};

} // namespace vantrel::starteam
