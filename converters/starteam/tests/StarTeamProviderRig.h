/*
 * Construction runs the script into the store, configures the session on the store's endpoint,
 * groups the mappings by view and builds the provider last, because it needs the session's
 * endpoint. Tear-down goes the other way. Messages and Warnings read back what the session logged,
 * while OneItem makes a changeset by hand, without reading the store.
 */
#pragma once

// The analysis provider over a fixture store for the tests of its parts: a session with the
// given mappings and settings whose message log lies beside the store, and a provider that lets
// the tests reach its protected parts.

#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "converters/starteam/tests/StarTeamTestStore.h"
#include "framework/tests/LogReading.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::converters::starteam::testing {

class OpenProvider : public StarTeamAnalysisProvider {
public:
    using StarTeamAnalysisProvider::IsItemCloaked;
    using StarTeamAnalysisProvider::StarTeamAnalysisProvider;
};

class ProviderRig {
public:
    static constexpr const char* SessionId = "st-provider";

    ProviderRig(const std::string& script, std::vector<toolkit::VersionControlMapping> mappings,
                std::vector<toolkit::Setting> settings = {}) {
        store.Apply(script);
        toolkit::SessionSetup setup;
        setup.Id = SessionId;
        setup.ConfigurationFolder = store.Folder();
        // Settings must be in the setup before Configure, because the setup is moved into the
        // session there.
        for (const auto& setting : settings)
            setup.Settings.SetValue(setting.Name, setting.Value);
        setup.Mappings = std::move(mappings);
        setup.Source = store.Endpoint("Proj");
        session.Configure(std::move(setup));
        session.SetConsoleOutput(false);
        session.GroupMappingsByView();
        provider = std::make_unique<OpenProvider>(*session.Provider(), "Proj", session);
    }
    // The provider was built from the session, so it goes first. CleanupSession then runs while
    // the store and its folder still exist.
    ~ProviderRig() {
        provider.reset();
        session.CleanupSession();
    }

    // Reads the log file anew on each call, so later messages show up. A log that has no file yet
    // counts as no messages.
    std::vector<framework::testing::LoggedMessage> Messages() {
        const std::string path = session.MessageLog()->MessagesPath();
        return std::filesystem::exists(path) ? framework::testing::ReadMessages(path)
                                             : std::vector<framework::testing::LoggedMessage>{};
    }
    int Warnings() {
        int count = 0;
        for (const auto& message : Messages())
            count += message.Type == "Warning" ? 1 : 0;
        return count;
    }

    // Members are destroyed in reverse order: the session must stay below the store, whose folder
    // holds its configuration.
    StarTeamTestStore store;
    StarTeamVersionControlSession session;
    std::unique_ptr<OpenProvider> provider;
};

// A one-item changeset of the view at the date.
inline std::shared_ptr<StarTeamChangeset>
OneItem(const std::string& date, const std::string& view, const std::string& name, int itemId,
        framework::CommonChangeKind kind, framework::CommonItemType type = framework::CommonItemType::File,
        const std::string& dotNotation = "1.0") {
    auto changeset = std::make_shared<StarTeamChangeset>();
    changeset->SetDate(core::DateTime::ParseIso(date));
    changeset->SetName(view);
    changeset->SetAuthor("ann");
    auto item = std::make_shared<StarTeamHistoryItem>();
    item->SetName(name);
    item->SetBranch(view);
    // Copied from the changeset, whose date must therefore be set first.
    item->SetDate(changeset->Date());
    item->SetChangeKind(kind);
    item->SetItemType(type);
    item->SetRevision(dotNotation);
    item->DotNotation = dotNotation;
    item->ItemId = itemId;
    // The offsets keep the three ids apart: itemId 5 gives ObjectId 1005 and RootObjectId 2005, so
    // mixed-up ids show in a test.
    item->ObjectId = itemId + 1000;
    item->RootObjectId = itemId + 2000;
    item->ViewVersion = 1;
    item->SetChangeset(changeset);
    changeset->Files().push_back(item);
    return changeset;
}

} // namespace vantrel::converters::starteam::testing
