#pragma once

// A Perforce server for the plug-in's tests, behind the browser's connection interface: depots,
// folders, one account, every command with its arguments recorded, and a restart that breaks the
// connections open at that time. It reads a dirs path as a server would: "%xx" decoded, a bare
// '@' or '#' ends the path (a revision follows), and "..." lists everything below, so a path that
// reaches it unescaped shows what it would list.

#include "configuration/program/perforce/PerforceConnection.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::setwright::testing {

class FakePerforceConnection;

struct FakePerforceServer {
    std::string Port = "p4.example:1666";
    std::string User = "ann";
    std::string Password = "s3cret pass";
    std::string Client = "ann-ws";
    std::vector<std::string> Depots = {"depot", "archive"};
    std::set<std::string> Folders; // as written, "//depot/a@b/c"
    // Set: every log-on fails with this message.
    std::optional<std::string> LogOnFailure;
    // Set: every command fails with this message.
    std::optional<std::string> RunFailure;
    // While set, a log-on waits (for at most ten seconds): a test sees the chooser's dialog first.
    std::atomic<bool> LogOnHeld{false};

    struct Call {
        std::string Command;
        std::vector<std::string> Arguments;
    };

    // The server restarts: every connection open now fails each later command.
    void Restart() {
        std::lock_guard guard(Lock);
        ++m_generation;
    }
    // The connections made and not yet closed (destroyed).
    int OpenConnections() const { return m_open; }

    std::vector<Call> Calls() const {
        std::lock_guard guard(Lock);
        return m_calls;
    }
    int LogOns() const {
        std::lock_guard guard(Lock);
        return m_logOns;
    }
    void Forget() {
        std::lock_guard guard(Lock);
        m_calls.clear();
        m_logOns = 0;
    }

    // Logs on; the server's generation, which the connection keeps.
    int LogOn(const std::string& port, const std::string& user, const std::string& password,
              const std::string& client) {
        for (int i = 0; LogOnHeld && i < 1000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard guard(Lock);
        ++m_logOns;
        if (LogOnFailure) {
            throw std::runtime_error(*LogOnFailure);
        }
        if (port != Port) {
            throw std::runtime_error("no server listens at " + port);
        }
        if (user != User || password != Password) {
            throw std::runtime_error("user " + user + " or its password is not valid");
        }
        if (client != Client) {
            throw std::runtime_error("client '" + client + "' unknown");
        }
        return m_generation;
    }

    PerforceRecordSet Run(int generation, const std::string& command,
                          const std::vector<std::string>& arguments) {
        std::lock_guard guard(Lock);
        m_calls.push_back({command, arguments});
        if (generation != m_generation) {
            throw std::runtime_error("the connection to " + Port + " was closed by the server");
        }
        if (RunFailure) {
            throw std::runtime_error(*RunFailure);
        }
        PerforceRecordSet records;
        if (command == "depots" && arguments.empty()) {
            for (const auto& depot : Depots) {
                records.emplace_back(std::map<std::string, std::string>{{"name", depot}, {"type", "local"}});
            }
            return records;
        }
        if (command != "dirs" || arguments.empty()) {
            throw std::runtime_error("unknown command " + command);
        }
        const std::string& pattern = arguments.back();
        const auto recursive = pattern.find("...");
        std::string parent;
        if (recursive != std::string::npos) {
            parent = Decode(pattern.substr(0, recursive));
        } else if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, "/*") == 0) {
            parent = Decode(pattern.substr(0, pattern.size() - 2));
        } else {
            throw std::runtime_error("dirs needs a wildcard: " + pattern);
        }
        for (const auto& folder : Folders) {
            const bool below = folder.size() > parent.size() &&
                               folder.compare(0, parent.size(), parent) == 0 &&
                               (recursive != std::string::npos || folder[parent.size()] == '/');
            const bool direct = below && folder.find('/', parent.size() + 1) == std::string::npos;
            if (recursive != std::string::npos ? below : direct) {
                records.emplace_back(std::map<std::string, std::string>{{"dir", Encode(folder)}});
            }
        }
        return records;
    }

    mutable std::mutex Lock;

private:
    static std::string Decode(const std::string& path) {
        std::string plain;
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (path[i] == '@' || path[i] == '#') {
                break;
            }
            if (path[i] == '%' && i + 2 < path.size()) {
                plain += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                plain += path[i];
            }
        }
        return plain;
    }
    static std::string Encode(const std::string& path) {
        std::string text;
        for (const char c : path) {
            switch (c) {
            case '@':
                text += "%40";
                break;
            case '#':
                text += "%23";
                break;
            case '%':
                text += "%25";
                break;
            case '*':
                text += "%2A";
                break;
            default:
                text += c;
            }
        }
        return text;
    }

    std::vector<Call> m_calls;
    int m_logOns = 0;
    int m_generation = 0;
    std::atomic<int> m_open{0}; // kept by the connections
    friend class FakePerforceConnection;
};

class FakePerforceConnection : public PerforceConnection {
public:
    explicit FakePerforceConnection(std::shared_ptr<FakePerforceServer> server)
        : m_server(std::move(server)) {
        ++m_server->m_open;
    }
    ~FakePerforceConnection() override { --m_server->m_open; }

    void Connect() override {
        m_generation = m_server->LogOn(Port, User, Password, Client);
        m_connected = true;
    }
    PerforceRecordSet Run(const std::string& command, const std::vector<std::string>& arguments) override {
        if (!m_connected) {
            throw std::runtime_error("not connected");
        }
        return m_server->Run(m_generation, command, arguments);
    }

private:
    std::shared_ptr<FakePerforceServer> m_server;
    bool m_connected = false;
    int m_generation = 0;
};

class FakePerforceFactory : public PerforceConnectionFactory {
public:
    explicit FakePerforceFactory(std::shared_ptr<FakePerforceServer> server) : m_server(std::move(server)) {}

    bool Installed() const override { return true; }
    std::unique_ptr<PerforceConnection> Create() const override {
        return std::make_unique<FakePerforceConnection>(m_server);
    }

private:
    std::shared_ptr<FakePerforceServer> m_server;
};

} // namespace vantrel::setwright::testing
