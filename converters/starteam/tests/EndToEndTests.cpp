// End to end over fixture stores (the hard cases; items moved out of the mapped area and back
// with a branch-on-share child): a configuration loaded with MigrationConfiguration::Load builds
// session and endpoint, the analysis connects through the registry and walks the mapped views
// parents first, and every revision of every file, deleted ones included, checks out through
// DownloadFile with the bytes ststore gives.

#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamMigrationItem.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "converters/starteam/tests/StarTeamTestStore.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/starteam/Server.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include <gtest/gtest.h>

namespace vantrel::converters::starteam {
namespace {

using testing::StarTeamTestStore;
namespace st = vantrel::starteam;

std::string Ststore(const std::vector<std::string>& arguments) {
    core::ProcessOptions options;
    options.Arguments = {VANTREL_BINARY_DIR "/bin/ststore"};
    options.Arguments.insert(options.Arguments.end(), arguments.begin(), arguments.end());
    const core::ProcessResult result = core::RunProcess(options);
    EXPECT_TRUE(result.Succeeded()) << result.Stderr;
    return result.Stdout;
}

std::string Configuration(const std::string& workFolder, const std::string& mappings) {
    return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<Migration>
  <Providers>
    <Provider Id="StarTeamProvider"><Type>vantrel_converter_starteam:StarTeamProviderFactory</Type></Provider>
  </Providers>
  <Database Provider="sqlite"><Name>migration</Name></Database>
  <VC>
    <Sessions>
      <Session Id="st1" Provider="StarTeamProvider">
        <Settings><Setting Key="DisableConsolidation" Value="true" /></Settings>
        <Mappings>)") +
           mappings + R"(</Mappings>
        <Source><StarTeam><Server>st-test</Server><Project>Proj</Project><User>ann</User>
          <Password>ann-pw</Password><WorkingDirectory>)" +
           workFolder + R"(</WorkingDirectory></StarTeam></Source>
      </Session>
    </Sessions>
  </VC>
</Migration>
)";
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VANTREL_PLUGIN_PATH", VANTREL_BINARY_DIR "/lib", 0);
        store.ApplyFile("hard-cases.st");
    }
    void TearDown() override { toolkit::MigrationConfiguration::SetCurrent(nullptr); }
    StarTeamTestStore store;
};

// Every file of a folder tree, with its path below the root ("src/main.c").
void CollectFiles(const st::Folder& folder, const st::Type& fileType, const std::string& prefix,
                  std::vector<std::pair<std::string, st::Item>>& files) {
    for (const st::Item& item : folder.GetItems(fileType))
        files.emplace_back(prefix + item.Name(), item);
    for (const st::Folder& sub : folder.SubFolders())
        CollectFiles(sub, fileType, prefix + sub.Name() + "/", files);
}

// A session made from a configuration of the mappings: the analysis walks `scanned` parents
// first, and every revision of every file of `views` checks out through DownloadFile with the
// bytes ststore gives. Returns the endpoint's session (owned by the configuration).
StarTeamVersionControlSession*
CheckEveryRevision(StarTeamTestStore& store, const std::string& mappings,
                   const std::vector<std::string>& scanned, const std::vector<std::string>& views,
                   std::shared_ptr<toolkit::MigrationConfiguration>& configuration) {
    const std::string path = store.Folder() + "/migration.xml";
    core::WriteFileAtomically(path, Configuration(store.Folder() + "/work", mappings));
    configuration = toolkit::MigrationConfiguration::Load(path);
    auto* session =
        dynamic_cast<StarTeamVersionControlSession*>(configuration->VC()->Find("st1")->Session.get());
    EXPECT_NE(session, nullptr);
    if (!session)
        return nullptr;
    session->SetConsoleOutput(false);
    StarTeamProvider* endpoint = session->Provider();
    EXPECT_NE(endpoint, nullptr);
    endpoint->SetRetryPause(std::chrono::milliseconds(0));
    endpoint->SetCheckoutRetryWait(std::chrono::milliseconds(0));
    {
        // The analysis: the mappings grouped by view at start, as the session's start does.
        session->GroupMappingsByView();
        StarTeamAnalysisProvider provider(*endpoint, "Proj", *session);
        EXPECT_TRUE(provider.Analyze());
        EXPECT_EQ(provider.ScannedViews(), scanned);
    }

    st::Server& server = endpoint->GetServer();
    const st::Type fileType = server.TypeForName(st::TypeNames::FILE);
    int checked = 0;
    for (const std::string& viewName : views) {
        const st::View view = *endpoint->FindView(viewName);
        std::vector<std::pair<std::string, st::Item>> files;
        CollectFiles(view.RootFolder(), fileType, "", files);
        for (const auto& [filePath, file] : files) {
            for (const st::Item& revision : file.History()) {
                SCOPED_TRACE(viewName + ":" + filePath + " version " +
                             std::to_string(revision.ViewVersion()));
                auto item = std::make_shared<StarTeamMigrationItem>(
                    *endpoint, viewName, "/" + filePath, revision.DotNotation(), revision.ModifiedTime(),
                    "cs", file.ItemID(), revision.ViewVersion(), false);
                const std::string local = store.Folder() + "/local/" + std::to_string(++checked);
                EXPECT_TRUE(endpoint->DownloadFile(local, "/" + filePath, revision.DotNotation(), item));
                EXPECT_EQ(core::ReadFile(local),
                          Ststore({"cat", store.StoreFolder(), viewName + ":" + filePath, "--version",
                                   std::to_string(revision.ViewVersion())}));
            }
        }
    }
    EXPECT_GT(checked, 15);
    return session;
}

TEST_F(EndToEndTest, TheSessionWalksTheMappedViewsParentsFirstAndEveryRevisionChecksOutExactly) {
    std::shared_ptr<toolkit::MigrationConfiguration> configuration;
    auto* session = CheckEveryRevision(store,
                                       R"(<Mapping Source="Pinned:\Proj" Target="$/T/pinned" />
                                          <Mapping Source="Dev:\Proj" Target="$/T/dev" />
                                          <Mapping Source="Proj:\Proj" Target="$/T/main" />)",
                                       // Floating (an unmapped reference view) is not in the tree.
                                       {"Proj", "Dev", "Pinned"}, {"Proj", "Dev", "Pinned"}, configuration);
    ASSERT_NE(session, nullptr);
    StarTeamProvider* endpoint = session->Provider();
    st::Server& server = endpoint->GetServer();
    const st::Type fileType = server.TypeForName(st::TypeNames::FILE);

    // The deleted file, both revisions, by its item id: from the view before its deletion.
    const st::View main = *endpoint->FindView("Proj");
    std::optional<int> deletedId;
    std::vector<std::pair<std::string, st::Item>> gone;
    CollectFiles(main.RecycleBin().RootFolder(), fileType, "", gone);
    for (const auto& [filePath, file] : gone)
        if (filePath == "src/old.txt")
            deletedId = file.ItemID();
    ASSERT_TRUE(deletedId);
    const std::string expected[] = {"to be deleted", "to be deleted, edited"};
    for (int version : {1, 2}) {
        auto item = std::make_shared<StarTeamMigrationItem>(*endpoint, "Proj", "/src/old.txt", "1.0",
                                                            core::DateTime::MinValue(), "cs", *deletedId,
                                                            version, false);
        const std::string local = store.Folder() + "/local/old-" + std::to_string(version);
        ASSERT_TRUE(endpoint->DownloadFile(local, "/src/old.txt", "1.0", item));
        EXPECT_EQ(core::ReadFile(local), expected[version - 1]);
    }
}

TEST(EndToEndMovesAndShares, ItemsAwayFromTheMappedAreaAndABranchOnShareChildCheckOutExactly) {
    ::setenv("VANTREL_PLUGIN_PATH", VANTREL_BINARY_DIR "/lib", 0);
    StarTeamTestStore store;
    store.ApplyFile("moves-and-shares.st");
    std::shared_ptr<toolkit::MigrationConfiguration> configuration;
    auto* session = CheckEveryRevision(store,
                                       R"(<Mapping Source="Shared:\Proj\src" Target="$/T/shared" />
                                          <Mapping Source="Proj:\Proj\src" Target="$/T/main" />)",
                                       {"Proj", "Shared"}, {"Proj", "Shared"}, configuration);
    ASSERT_NE(session, nullptr);
    // The flagged share branched on its edit; the plain copy's edit went to the parent's object.
    EXPECT_EQ(Ststore({"cat", store.StoreFolder(), "Proj:src/a-renamed.txt"}), "a five, from Shared\n");
    EXPECT_EQ(Ststore({"cat", store.StoreFolder(), "Shared:src/from-parent/b.txt"}), "b in Shared\n");
    EXPECT_EQ(Ststore({"cat", store.StoreFolder(), "Proj:src/b.txt"}), "b two\n");
    toolkit::MigrationConfiguration::SetCurrent(nullptr);
}

} // namespace
} // namespace vantrel::converters::starteam
