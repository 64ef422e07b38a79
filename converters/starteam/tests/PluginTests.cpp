// The plug-in as the framework loads it: the factory, a session and endpoint from a configuration,
// the mapping helper over view-prefixed mappings, and the dependency check.

#include "converters/starteam/StarTeamHistoryItem.h"
#include "converters/starteam/StarTeamMappingHelper.h"
#include "converters/starteam/StarTeamMigrationItemSerializer.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/PluginLoader.h"
#include "platform/toolkit/testing/PluginUnderTest.h"
#include "runner/DependencyChecker.h"
#include "runner/DependencyErrors.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::converters::starteam {
namespace {

// Loads the converter the way the framework does, by provider name and factory string, and checks
// what comes out at each level. The fixture's tests go through the factory, first with bare XML
// fragments and then with a complete configuration whose session must own a matching endpoint. The
// mapping helper is called directly with arguments it has to refuse. The last test asks the
// runner's dependency checker about the built library, once with the SDK present and once with a
// library name that cannot be found. The id "st1" here is the one the configuration test looks up.
constexpr toolkit::testing::PluginUnderTest Plugin{
    "StarTeamProvider", "vantrel_converter_starteam:StarTeamProviderFactory", "st1"};

class PluginTest : public ::testing::Test {
protected:
    // Has to come before the first use of the factory, so that the plug-in is taken from this
    // build.
    void SetUp() override { Plugin.UseThisBuild(); }
    // The current configuration is static state; clearing it keeps one test's configuration from
    // being seen by the next.
    void TearDown() override { toolkit::MigrationConfiguration::SetCurrent(nullptr); }
    toolkit::IConfigFactory& Factory() { return Plugin.Factory(); }
    // Takes the source first, while the call inside takes the mappings first. Both are strings, so
    // a swap would still compile.
    std::shared_ptr<toolkit::MigrationConfiguration> Load(const std::string& source,
                                                          const std::string& mappings) {
        return Plugin.Load(folder.Path(), mappings, source);
    }
    core::TemporaryFolder folder;
};

TEST_F(PluginTest, TheFactoryMakesEndpointsAndSessionsAndNothingElse) {
    toolkit::IConfigFactory& factory = Factory();
    auto endpoint = factory.CreateInstance(toolkit::ConfigInterface::VersionControlEndpoint,
                                           "<StarTeam><Server>s</Server><Project>P</Project></StarTeam>");
    // The factory returns a general type; the cast gives null if another kind of object was made,
    // which the assertion turns into a clear failure.
    auto* provider = dynamic_cast<StarTeamProvider*>(endpoint.get());
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->Port(), StarTeamProvider::DefaultPort);
    auto session = factory.CreateInstance(toolkit::ConfigInterface::MigrationProvider, "<Session Id=\"x\"/>");
    EXPECT_NE(dynamic_cast<StarTeamVersionControlSession*>(session.get()), nullptr);
    // 99 is none of the interfaces used here. An unknown interface yields null, whereas a known
    // one with unreadable XML throws, as the unclosed element below does.
    EXPECT_EQ(factory.CreateInstance(static_cast<toolkit::ConfigInterface>(99), ""), nullptr);
    EXPECT_THROW(factory.CreateInstance(toolkit::ConfigInterface::VersionControlEndpoint, "<StarTeam>"),
                 toolkit::MigrationException);
}

TEST_F(PluginTest, AConfigurationBuildsTheSessionItsEndpointAndTheViewMappings) {
    auto configuration = Load("<Source><StarTeam><Server>st.example</Server><Project>Proj</Project>"
                              "<User>ann</User><Password>pw</Password>"
                              "<WorkingDirectory>/srv/work</WorkingDirectory></StarTeam></Source>",
                              R"(<Mapping Source="Main:\Proj\src" Target="$/T/src" />
                                 <Mapping Source="Main:\Proj\src\gen" Target="$/T/gen" Cloak="true" />
                                 <Mapping Source="Main:\Proj\doc" Target="$/T/doc" />
                                 <Mapping Source="Child:\Proj" Target="$/T/child" Cloak="true" />)");
    auto* entry = configuration->VC()->Find("st1");
    ASSERT_NE(entry, nullptr);
    auto* session = dynamic_cast<StarTeamVersionControlSession*>(entry->Session.get());
    ASSERT_NE(session, nullptr);
    StarTeamProvider* endpoint = session->Provider();
    ASSERT_NE(endpoint, nullptr);
    // The link must hold both ways: the session gives out the endpoint, and the endpoint knows
    // that same session.
    EXPECT_EQ(endpoint->Session(), session);
    EXPECT_EQ(endpoint->Server(), "st.example");
    // The configuration names no port, so this is the default, pinned here as a number; a changed
    // default fails this line even though the factory test, which compares with the constant,
    // would still pass.
    EXPECT_EQ(endpoint->Port(), 49201);
    EXPECT_EQ(endpoint->WorkingDirectory(), "/srv/work");
    EXPECT_EQ(session->PathSeparator(), "\\");
}

TEST(StarTeamMappingHelperTest, AnswersByViewAndRefusesMissingArgumentsAndOtherSessions) {
    // The helper's own checks come before any mapping is asked.
    StarTeamHistoryItem item;
    StarTeamVersionControlSession session;
    EXPECT_THROW(StarTeamMappingHelper::FindItemMapping(nullptr, &session), std::invalid_argument);
    // The item exists but has neither name nor branch yet, which is refused just like a null item.
    EXPECT_THROW(StarTeamMappingHelper::FindItemMapping(&item, &session), std::invalid_argument);
    // From here on the item is complete, so the refusals of it below can only come from the
    // session argument.
    item.SetName("\\Proj\\a.txt");
    item.SetBranch("Main");
    EXPECT_THROW(StarTeamMappingHelper::FindItemMapping(&item, nullptr), std::invalid_argument);
    EXPECT_THROW(StarTeamMappingHelper::FindMapping("\\Proj", "", &session), std::invalid_argument);
    EXPECT_THROW(StarTeamMappingHelper::IsPathMapped("", "Main", &session), std::invalid_argument);
    EXPECT_THROW(StarTeamMappingHelper::HasActiveMapping("", &session), std::invalid_argument);
    // A session of the common base type is not null, yet it is refused because the helper answers
    // only for StarTeam sessions.
    framework::CommonVersionControlSession other;
    EXPECT_THROW(StarTeamMappingHelper::HasActiveMapping("Main", &other), std::invalid_argument);
    EXPECT_THROW(StarTeamMappingHelper::FindItemMapping(&item, &other), std::invalid_argument);
}

TEST(StarTeamDependencyTest, TheCheckPassesWithTheStandInBuiltAndNamesTheSdkWithoutIt) {
    runner::DependencyChecker::Environment found;
    found.LibraryFolders = {VANTREL_BINARY_DIR "/lib"};
    // The libraries and the plug-ins are built into the same folder, so both searches point there.
    found.PluginFolders = {VANTREL_BINARY_DIR "/lib"};
    const runner::DependencyChecker checker(found);
    std::string message;
    std::optional<std::string> address;
    EXPECT_EQ(checker.ConverterIdOf(VANTREL_BINARY_DIR "/lib/libvantrel_converter_starteam.so"), "StarTeam");
    EXPECT_TRUE(checker.CheckConverterDependenciesById("StarTeam", message, address)) << message;

    runner::DependencyChecker::Environment both;
    both.LibraryFolders = {VANTREL_BINARY_DIR "/lib"};
    runner::DependencyChecker noSdk(both);
    // Only the library name is replaced, by one that does not exist; the folder searched is the
    // same as in the passing check, so the name alone causes the failure.
    noSdk.StarTeamSdk = {"libvantrel_starteam_absent", ""};
    EXPECT_FALSE(noSdk.CheckConverterDependenciesById("StarTeam", message, address));
    // The expected text is built from the runner's own message with its {0} filled in, so
    // rewording that message does not break the test.
    EXPECT_EQ(message, core::ReplaceAll(runner::DependencyErrors::StarTeamSDKMissing(), "{0}",
                                        runner::DependencyChecker::StarTeamLabel));
}

} // namespace
} // namespace vantrel::converters::starteam
