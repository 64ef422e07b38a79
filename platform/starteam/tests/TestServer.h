/*
 * Gives a test a private StarTeam store and short ways to look at it. The fixture creates the
 * store and registers it under a fixed address; tests write through Build() and read through
 * LogOn(), which opens a session by that address. ViewNamed and ItemAtPath then turn names into
 * the view and item to be checked. Writer and reader meet in the store folder, so changes are made
 * first and the session is opened afterwards.
 */
#pragma once

#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/core/Sqlite.h"
#include "platform/starteam/Exceptions.h"
#include "platform/starteam/NetMonitor.h"
#include "platform/starteam/Registry.h"
#include "platform/starteam/Server.h"
#include "platform/starteam/StoreBuilder.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace vantrel::starteam::testing {

inline core::DateTime At(const char* iso) {
    return core::DateTime::ParseIso(iso);
}

// The second member stays empty, so a test gives just the time and, if it matters, the comment.
inline Change When(const char* iso, std::string comment = {}) {
    return Change{At(iso), std::nullopt, std::move(comment)};
}

// A store in a temporary folder, listed in a registry of its own as test-server:49201, with
// the users "admin" (administrator) and "ann".
class TestServer {
public:
    static constexpr const char* Address = "test-server";
    static constexpr int Port = 49201;

    // The registry variable is set for the whole process and overwrites an earlier value, so the
    // newest fixture decides which registry is used. The store must exist before users are added.
    TestServer() : m_folder({}, "starteam-test-") {
        m_registry = m_folder.Path() + "/registry";
        setenv("VANTREL_STARTEAM_REGISTRY", m_registry.c_str(), 1);
        m_builder = std::make_unique<StoreBuilder>(StoreBuilder::Create(StoreFolder()));
        Admin = m_builder->AddUser({"admin", "Ada Admin", "secret", true});
        Ann = m_builder->AddUser({"ann", "Ann Author", "ann-pw", false});
        Register();
    }

    std::string StoreFolder() const { return m_folder.Path() + "/store"; }
    const std::string& RegistryFile() const { return m_registry; }
    const std::string& Folder() const { return m_folder.Path(); }
    StoreBuilder& Build() { return *m_builder; }

    // The defaults describe a server that answers at once; a test passes other values to get a
    // failing or slow one.
    void Register(Unreachable failure = Unreachable::No, int delayMs = 0) {
        RegisterServer(RegistryEntry{Address, Port, StoreFolder(), failure, delayMs}, m_registry);
    }

    std::unique_ptr<Server> LogOn(const std::string& user = "admin", const std::string& password = "secret") {
        auto server = std::make_unique<Server>(Address, Port);
        server->LogOn(user, password);
        return server;
    }

    int Admin = 0;
    int Ann = 0;

private:
    // Declared ahead of the builder so that it is destroyed after it: the folder outlives the
    // object working in it.
    core::TemporaryFolder m_folder;
    std::string m_registry;
    std::unique_ptr<StoreBuilder> m_builder;
};

// Throws with the missing name rather than returning something empty, so callers can use the
// result directly.
inline View ViewNamed(Server& server, const std::string& project, const std::string& view) {
    auto p = server.Projects().FindByName(project);
    if (!p)
        throw std::runtime_error("no project " + project);
    auto v = p->Views().FindByName(view);
    if (!v)
        throw std::runtime_error("no view " + view);
    return *v;
}

// The item at a '/'-separated path below the view's root, as the view shows it.
inline std::optional<Item> ItemAtPath(const View& view, const std::string& path) {
    const Type fileType(TypeNames::FILE, 31, {});
    Folder folder = view.RootFolder();
    std::string rest = path;
    while (true) {
        auto slash = rest.find('/');
        // Without a further slash this takes the whole rest. For "src/a.txt" the first round looks
        // for "src" and the second for "a.txt".
        std::string part = rest.substr(0, slash);
        std::optional<Item> found;
        for (auto& sub : folder.SubFolders())
            if (sub.Name() == part)
                found = sub;
        // The last part may name a folder or a file; files are searched second, so a file wins
        // over a folder of the same name.
        if (slash == std::string::npos) {
            for (auto& file : folder.GetItems(fileType))
                if (file.Name() == part)
                    found = file;
            return found;
        }
        if (!found)
            return std::nullopt;
        folder = Folder(*found);
        rest = rest.substr(slash + 1);
    }
}

} // namespace vantrel::starteam::testing
