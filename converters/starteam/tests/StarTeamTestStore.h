/*
 * The constructor points an environment variable at a registry file in its temporary folder,
 * creates a store beside it and registers that store under a fixed address and port. Scripts fill
 * the store through the one builder, and endpoints reach it by the same address and port.
 */
#pragma once

// A StarTeam server store for the converter's tests: built from fixture scripts, listed in a
// registry of its own, with endpoints made for it.

#include "converters/starteam/StarTeamProvider.h"
#include "platform/core/Files.h"
#include "platform/starteam/FixtureScript.h"
#include "platform/starteam/Registry.h"
#include "platform/starteam/StoreBuilder.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace vantrel::converters::starteam::testing {

// The build must define VANTREL_TEST_DIR as a string.
inline std::string FixturePath(const std::string& name) {
    return std::string(VANTREL_TEST_DIR) + "/fixtures/" + name;
}

class StarTeamTestStore {
public:
    static constexpr const char* Address = "st-test";
    static constexpr int Port = 49201;

    StarTeamTestStore() : m_folder({}, "starteam-converter-") {
        // The variable holds for the whole process and overwrites an earlier value, so the store
        // made last decides the registry it names.
        m_registry = m_folder.Path() + "/registry";
        ::setenv("VANTREL_STARTEAM_REGISTRY", m_registry.c_str(), 1);
        m_builder = std::make_unique<vantrel::starteam::StoreBuilder>(
            vantrel::starteam::StoreBuilder::Create(StoreFolder()));
        Register();
    }

    std::string StoreFolder() const { return m_folder.Path() + "/store"; }
    const std::string& Folder() const { return m_folder.Path(); }
    const std::string& RegistryFile() const { return m_registry; }
    vantrel::starteam::StoreBuilder& Build() { return *m_builder; }

    // The constructor registers the server with No; calling this again registers the same address
    // and port with another failure.
    void Register(vantrel::starteam::Unreachable failure = vantrel::starteam::Unreachable::No) {
        vantrel::starteam::RegisterServer(
            vantrel::starteam::RegistryEntry{Address, Port, StoreFolder(), failure, 0}, m_registry);
    }
    // Each call has its own FixtureScript over the same builder, so several scripts add to one
    // store.
    void ApplyFile(const std::string& fixture) {
        vantrel::starteam::FixtureScript(*m_builder).ApplyFile(FixturePath(fixture));
    }
    void Apply(const std::string& text) { vantrel::starteam::FixtureScript(*m_builder).Apply(text); }

    // An endpoint for the project, with its working and cache folders below the store's folder.
    std::unique_ptr<StarTeamProvider> Endpoint(const std::string& project, const std::string& user = "ann",
                                               const std::string& password = "ann-pw") const {
        auto endpoint = std::make_unique<StarTeamProvider>();
        endpoint->SetServer(Address);
        endpoint->SetPort(Port);
        endpoint->SetProject(project);
        endpoint->SetUser(user);
        endpoint->SetPassword(password);
        endpoint->SetWorkingDirectory(m_folder.Path() + "/work");
        endpoint->SetDownloadCacheDirectory(m_folder.Path() + "/cache");
        // Zero waits let tests of retries run without pauses.
        endpoint->SetRetryPause(std::chrono::milliseconds(0));
        endpoint->SetCheckoutRetryWait(std::chrono::milliseconds(0));
        return endpoint;
    }

private:
    // Declared first so that it is destroyed last, after the builder that works below it.
    core::TemporaryFolder m_folder;
    std::string m_registry;
    std::unique_ptr<vantrel::starteam::StoreBuilder> m_builder;
};

} // namespace vantrel::converters::starteam::testing
