// The plug-in as the framework loads it: by its provider name from a configuration that names an
// SVN endpoint element.

#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "platform/core/Files.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/PluginLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace vantrel::converters::subversion {
namespace {

constexpr const char* ProviderType = "vantrel_converter_subversion:SVNProviderFactory";

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest sets it; a run of the test program by hand finds the plug-in in the same build.
        ::setenv("VANTREL_PLUGIN_PATH", VANTREL_BINARY_DIR "/lib", 0);
    }
    toolkit::IConfigFactory& Factory() {
        return toolkit::PluginLoader::LoadFactory("SubversionProvider",
                                                  toolkit::ProviderTypeReference::Parse(ProviderType));
    }
    core::TemporaryFolder folder;
};

std::string Configuration(const std::string& source) {
    return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<Migration>
  <Providers>
    <Provider Id="SubversionProvider"><Type>)") +
           ProviderType + R"(</Type></Provider>
  </Providers>
  <Database Provider="sqlite"><Name>migration</Name></Database>
  <VC>
    <Sessions>
      <Session Id="svn1" Provider="SubversionProvider">
        <Settings />
        <Mappings><Mapping Source="/trunk" Target="$/P/trunk" /></Mappings>
        )" +
           source + R"(
      </Session>
    </Sessions>
  </VC>
</Migration>
)";
}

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
        const std::string path = folder.Path() + "/migration.xml";
        core::WriteFileAtomically(path, Configuration(row.Source));
        auto configuration = toolkit::MigrationConfiguration::Load(path);
        auto* entry = configuration->VC()->Find("svn1");
        ASSERT_NE(entry, nullptr) << row.What;
        auto* session = dynamic_cast<SVNVersionControlSession*>(entry->Session.get());
        ASSERT_NE(session, nullptr) << row.What << ": the plug-in's session";
        SVNProvider* endpoint = session->Provider();
        ASSERT_NE(endpoint, nullptr) << row.What << ": the plug-in's endpoint";
        EXPECT_EQ(endpoint->Session(), session) << row.What;
        EXPECT_EQ(endpoint->Server(), "svn://host/repo") << row.What;
        EXPECT_EQ(endpoint->User(), "alice") << row.What;
        EXPECT_EQ(endpoint->Password(), "secret") << row.What;
        EXPECT_EQ(endpoint->WorkingDirectory(), "/srv/work") << row.What;
        EXPECT_EQ(endpoint->DownloadCacheDirectory(), "/srv/cache") << row.What;
        toolkit::MigrationConfiguration::SetCurrent(nullptr);
    }
}

TEST_F(PluginTest, ARunStartsWithThePluginsBannerAndAMissingRepositoryEndsItWithAnErrorNamingIt) {
    const std::string path = folder.Path() + "/migration.xml";
    core::WriteFileAtomically(
        path, Configuration(R"(<Source><SVN><Server>file:///nowhere</Server></SVN></Source>)"));
    auto configuration = toolkit::MigrationConfiguration::Load(path);
    toolkit::DataAccessManager::Current()->CreateSchema(false); // as the runner does
    auto session = configuration->VC()->Find("svn1")->Session;
    auto* svnSession = dynamic_cast<SVNVersionControlSession*>(session.get());
    ASSERT_NE(svnSession, nullptr);

    std::mutex lock;
    std::vector<std::string> banners;
    std::vector<std::string> errors;
    auto started = session->SessionStart.Connect(
        [&](toolkit::VersionControlSession&, const toolkit::MigrationSessionEventArgs& e) {
            std::lock_guard guard(lock);
            banners.push_back(e.Description());
        });
    const auto record = [&](toolkit::VersionControlSession&, const toolkit::VersionControlEventArgs& e) {
        std::lock_guard guard(lock);
        errors.push_back(e.Description() + " " + e.ExceptionMessage());
    };
    auto failed = session->AnalysisError.Connect(record);
    auto failedToo = session->MigrationError.Connect(record);
    svnSession->SetConsoleOutput(false);
    session->Synchronize(toolkit::SystemType::Source);
    svnSession->WaitForThreads();
    session->CleanupSession();

    std::lock_guard guard(lock);
    EXPECT_EQ(banners, std::vector<std::string>{"Vantrel Subversion converter version 1.0"});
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

    auto session = factory.CreateInstance(toolkit::ConfigInterface::MigrationProvider, "<Session Id=\"x\"/>");
    EXPECT_NE(dynamic_cast<SVNVersionControlSession*>(session.get()), nullptr);

    // Another request gets nothing and reads nothing (this text would not parse).
    EXPECT_EQ(factory.CreateInstance(static_cast<toolkit::ConfigInterface>(99), "<not xml"), nullptr);

    EXPECT_THROW(factory.CreateInstance(toolkit::ConfigInterface::VersionControlEndpoint, "<SVN><Server>"),
                 toolkit::MigrationException)
        << "a malformed endpoint element reaches the framework";
    EXPECT_THROW(toolkit::PluginLoader::LoadFactory(
                     "SubversionProvider",
                     toolkit::ProviderTypeReference::Parse("vantrel_converter_subversion:NoSuchFactory")),
                 toolkit::MigrationException);
}

} // namespace
} // namespace vantrel::converters::subversion
