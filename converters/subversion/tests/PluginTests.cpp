// The plug-in as the framework loads it: by its provider name from a configuration that names an
// SVN endpoint element.

#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "platform/core/Files.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/PluginLoader.h"
#include "platform/toolkit/testing/PluginUnderTest.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace vantrel::converters::subversion {
namespace {

// Loads the Subversion converter through the toolkit and checks what comes out: the session and
// endpoint built from configuration XML, the events of a run whose repository does not exist, and
// the factory's answers when it is asked directly. The first two tests go through Plugin.Load,
// look the session up under "svn1" and cast it to the converter's own class; the last one calls
// the factory without any configuration. The current configuration is shared by the whole process,
// so the tests that load one clear it when they are done.
constexpr toolkit::testing::PluginUnderTest Plugin{"SubversionProvider",
                                                   "vantrel_converter_subversion:SVNProviderFactory", "svn1"};
constexpr const char* Mappings = R"(<Mapping Source="/trunk" Target="$/P/trunk" />)";

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override { Plugin.UseThisBuild(); }
    toolkit::IConfigFactory& Factory() { return Plugin.Factory(); }
    core::TemporaryFolder folder;
};

// The endpoint's fields may stand in an SVN element of their own or directly in the Source
// element; both rows must end in the same five values.
TEST_F(PluginTest, AConfigurationWithAnSvnEndpointBuildsTheSessionAndItsEndpoint) {
    struct Row {
        const char* What;
        std::string Source;
    };
    const Row rows[] = {
        {"an SVN element in the source element",
         R"(<Source Server="svn://host/repo"><SVN><Server>svn://host/repo</Server><User>alice</User>)"
         R"(<Password>secret</Password><WorkingDirectory>/srv/work</WorkingDirectory>)"
         R"(<DownloadCacheDirectory>/srv/cache</DownloadCacheDirectory></SVN></Source>)"},
        {"the endpoint's fields in the source element",
         R"(<Source Server="svn://host/repo"><User>alice</User><Password>secret</Password>)"
         R"(<WorkingDirectory>/srv/work</WorkingDirectory><DownloadCacheDirectory>/srv/cache</DownloadCacheDirectory>)"
         R"(</Source>)"},
    };
    for (const Row& row : rows) {
        // Owns everything the raw pointers below lead to, so it has to stay in scope until the
        // row's last check.
        auto configuration = Plugin.Load(folder.Path(), Mappings, row.Source);
        auto* entry = configuration->VC()->Find("svn1");
        ASSERT_NE(entry, nullptr) << row.What;
        // The cast gives null for a session of any other class, so the assertion after it checks
        // the type as well as the presence.
        auto* session = dynamic_cast<SVNVersionControlSession*>(entry->Session.get());
        ASSERT_NE(session, nullptr) << row.What << ": the plug-in's session";
        SVNProvider* endpoint = session->Provider();
        ASSERT_NE(endpoint, nullptr) << row.What << ": the plug-in's endpoint";
        // The link must hold both ways: the session leads to its endpoint, and the endpoint back
        // to that same session.
        EXPECT_EQ(endpoint->Session(), session) << row.What;
        EXPECT_EQ(endpoint->Server(), "svn://host/repo") << row.What;
        EXPECT_EQ(endpoint->User(), "alice") << row.What;
        EXPECT_EQ(endpoint->Password(), "secret") << row.What;
        EXPECT_EQ(endpoint->WorkingDirectory(), "/srv/work") << row.What;
        EXPECT_EQ(endpoint->DownloadCacheDirectory(), "/srv/cache") << row.What;
        // Clears the process-wide current configuration, so the next row does not load while this
        // row's is still set.
        toolkit::MigrationConfiguration::SetCurrent(nullptr);
    }
}

TEST_F(PluginTest, ARunStartsWithThePluginsBannerAndAMissingRepositoryEndsItWithAnErrorNamingIt) {
    auto configuration = Plugin.Load(folder.Path(), Mappings,
                                     R"(<Source><SVN><Server>file:///nowhere</Server></SVN></Source>)");
    toolkit::DataAccessManager::Current()->CreateSchema(false); // as the runner does
    auto session = configuration->VC()->Find("svn1")->Session;
    auto* svnSession = dynamic_cast<SVNVersionControlSession*>(session.get());
    ASSERT_NE(svnSession, nullptr);

    // Guards both vectors, because the handlers can be called from the session's own threads.
    std::mutex lock;
    std::vector<std::string> banners;
    std::vector<std::string> errors;
    auto started = session->SessionStart.Connect(
        [&](toolkit::VersionControlSession&, const toolkit::MigrationSessionEventArgs& e) {
            std::lock_guard guard(lock);
            banners.push_back(e.Description());
        });
    // One recorder serves analysis and migration errors, so the test does not depend on which
    // phase meets the missing repository first. Description and exception text are joined because
    // the address may stand in either.
    const auto record = [&](toolkit::VersionControlSession&, const toolkit::VersionControlEventArgs& e) {
        std::lock_guard guard(lock);
        errors.push_back(e.Description() + " " + e.ExceptionMessage());
    };
    auto failed = session->AnalysisError.Connect(record);
    auto failedToo = session->MigrationError.Connect(record);
    svnSession->SetConsoleOutput(false);
    session->Synchronize(toolkit::SystemType::Source);
    // The session's threads have to finish before the clean-up and before the recorded events are
    // judged; otherwise a late error could be missed.
    svnSession->WaitForThreads();
    session->CleanupSession();

    std::lock_guard guard(lock);
    // Comparing the whole vector also proves that the banner came exactly once.
    EXPECT_EQ(banners, std::vector<std::string>{"Vantrel Subversion converter version 1.0"});
    // Has to be an assertion that ends the test, since errors[0] is read next.
    ASSERT_FALSE(errors.empty());
    // A repository that is not there is named in the failure.
    EXPECT_NE(errors[0].find("file:///nowhere"), std::string::npos) << errors[0];
    EXPECT_TRUE(session->IsAborted()) << "the run ends, it does not hang";
    toolkit::MigrationConfiguration::SetCurrent(nullptr);
}

TEST_F(PluginTest, TheFactoryMakesEndpointsAndSessionsAndNothingElse) {
    toolkit::IConfigFactory& factory = Factory();
    auto endpoint = factory.CreateInstance(toolkit::ConfigInterface::VersionControlEndpoint,
                                           "<SVN><Server>file:///srv/repo</Server></SVN>");
    auto* provider = dynamic_cast<SVNProvider*>(endpoint.get());
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->Server(), "file:///srv/repo");

    // An element with nothing but an Id is enough to make a session; no endpoint is needed at this
    // point.
    auto session = factory.CreateInstance(toolkit::ConfigInterface::MigrationProvider, "<Session Id=\"x\"/>");
    EXPECT_NE(dynamic_cast<SVNVersionControlSession*>(session.get()), nullptr);

    // Another request gets nothing and reads nothing (this text would not parse).
    EXPECT_EQ(factory.CreateInstance(static_cast<toolkit::ConfigInterface>(99), "<not xml"), nullptr);

    // Neither element is closed, so the parser's failure must come out as the toolkit's own
    // exception type.
    EXPECT_THROW(factory.CreateInstance(toolkit::ConfigInterface::VersionControlEndpoint, "<SVN><Server>"),
                 toolkit::MigrationException)
        << "a malformed endpoint element reaches the framework";
    // The part before the colon is the same as in Plugin above and only the factory name differs,
    // so it is the unknown name that has to make the load fail.
    EXPECT_THROW(toolkit::PluginLoader::LoadFactory(
                     "SubversionProvider",
                     toolkit::ProviderTypeReference::Parse("vantrel_converter_subversion:NoSuchFactory")),
                 toolkit::MigrationException);
}

} // namespace
} // namespace vantrel::converters::subversion
