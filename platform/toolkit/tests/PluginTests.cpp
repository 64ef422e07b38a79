/*
 * Loads configurations whose provider comes from a plug-in library, then checks the session that
 * results or the error text when loading fails. The fixture writes config.xml to a temporary
 * folder and points VANTREL_PLUGIN_PATH at the build's lib folder. That variable, the current
 * configuration and the current data access belong to the whole process, so TearDown puts the
 * first back and clears the others. The last test works without the fixture and restores the
 * variable itself.
 */
#include "platform/core/Files.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/PluginLoader.h"
#include "platform/toolkit/TfsVersionControlTargetEndpoint.h"
#include "platform/toolkit/VersionControlSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace vantrel;
using namespace vantrel::toolkit;

namespace {

// A configuration with one session of the given provider type, written to a temporary folder.
class PluginConfiguration : public ::testing::Test {
protected:
    // The provider type has the form module:factory and goes into the XML unescaped, so it must
    // not contain markup characters. Every call replaces the same config.xml.
    std::string Write(const std::string& providerType) {
        const std::string xml =
            "<Migration>"
            "<Providers><Provider Id=\"Test\"><Type>" +
            providerType +
            "</Type></Provider></Providers>"
            "<TfsServers><Server Name=\"main\"><Uri>file:///srv/main</Uri></Server></TfsServers>"
            "<Database><Name>run</Name></Database>"
            "<VC><Sessions><Session Id=\"s1\" Provider=\"Test\">"
            "<Settings><Setting Key=\"K\" Value=\"v\"/></Settings>"
            "<Mappings><Mapping Source=\"/a\" Target=\"$/P/a\"/><Mapping Source=\"/b\" "
            "Target=\"$/P/b\"/></Mappings>"
            "<Source Server=\"repo-server\"><Repository>r1</Repository></Source>"
            "<Target Server=\"main\"><Workspace>ws</Workspace><WorkspaceRoot>/tmp/ws</WorkspaceRoot></Target>"
            "</Session></Sessions></VC></Migration>";
        const std::string path = m_folder.Path() + "/config.xml";
        core::WriteFileAtomically(path, xml);
        return path;
    }
    // The plug-ins of the build, whether or not the test runs under ctest.
    void SetUp() override {
        // The value is copied because the pointer from getenv may no longer be valid after setenv.
        // An empty optional records that the variable was not set, which differs from being set to
        // an empty text.
        const char* saved = std::getenv("VANTREL_PLUGIN_PATH");
        m_savedPath = saved ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("VANTREL_PLUGIN_PATH", VANTREL_BINARY_DIR "/lib", 1);
    }
    void TearDown() override {
        if (m_savedPath) {
            ::setenv("VANTREL_PLUGIN_PATH", m_savedPath->c_str(), 1);
        } else {
            ::unsetenv("VANTREL_PLUGIN_PATH");
        }
        // Loading makes both objects current for the process. They are cleared here, before the
        // fixture's members and with them the temporary folder are destroyed.
        MigrationConfiguration::SetCurrent(nullptr);
        DataAccessManager::SetCurrent(nullptr);
    }
    // Returns the message of a failed load. A load that succeeds gives "(loaded)", which contains
    // none of the expected parts and so fails the comparison; an exception of another type is not
    // caught here.
    std::string LoadError(const std::string& providerType) {
        try {
            MigrationConfiguration::Load(Write(providerType));
        } catch (const MigrationException& e) {
            return e.what();
        }
        return "(loaded)";
    }

    core::TemporaryFolder m_folder;
    std::optional<std::string> m_savedPath;
};

} // namespace

TEST_F(PluginConfiguration, LoadsThePluginByNameAndBuildsTheSession) {
    auto configuration =
        MigrationConfiguration::Load(Write("vantrel_toolkit_test_plugin:TestProviderFactory"));
    EXPECT_EQ(MigrationConfiguration::Current(), configuration);
    ASSERT_NE(DataAccessManager::Current(), nullptr);
    // The database named "run" becomes run.db in the folder of the configuration file.
    EXPECT_EQ(DataAccessManager::Current()->Settings().FilePath, m_folder.Path() + "/run.db");

    auto session = configuration->VC()->Sessions.at(0).Session;
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->Id(), "s1");
    EXPECT_EQ(session->Settings().GetValue("K"), "v");
    EXPECT_EQ(session->Mappings().size(), 2u);
    ASSERT_NE(session->Source(), nullptr);
    EXPECT_EQ(session->Source()->Server(), "test:r1") << "the plug-in read its endpoint element";
    // The endpoint refers back to the very session that holds it, not to a copy.
    EXPECT_EQ(session->Source()->Session(), session.get());
    auto* target = dynamic_cast<TfsVersionControlTargetEndpoint*>(session->Target());
    ASSERT_NE(target, nullptr);
    // The target names its server "main"; the address comes from the TfsServers entry of that
    // name.
    EXPECT_EQ(target->Uri(), "file:///srv/main");
    EXPECT_EQ(target->WorkspaceName(), "ws");

    std::vector<std::string> messages;
    // The connection must be kept, as destroying it ends the subscription. It is declared after
    // messages and so is destroyed first, which means the callback cannot reach a list that is
    // gone.
    auto connection = session->SessionMessage.Connect(
        [&](VersionControlSession&, const MigrationEventArgs& e) { messages.push_back(e.Description()); });
    DataAccessManager::Current()->CreateSchema(false);
    session->SynchronizeFull();
    EXPECT_FALSE(session->IsRunning());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "synchronised s1 with 2 mappings");
    session->CleanupSession();
}

// The cases go through loading step by step: finding the module, its entry, the named factory, and
// the session that factory makes. Each expected part is searched for on its own, so the wording
// between the parts may change.
TEST_F(PluginConfiguration, FailuresNameProviderModuleAndFolders) {
    struct Case {
        const char* name;
        const char* type;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"missing module",
         "vantrel_no_such_plugin:Factory",
         {"provider 'Test'", "module 'vantrel_no_such_plugin'", "was not found", VANTREL_BINARY_DIR "/lib"}},
        {"module without the entry",
         "vantrel_toolkit_test_noentry:Factory",
         {"provider 'Test'", "libvantrel_toolkit_test_noentry.so", "has no entry 'VantrelConfigFactory'",
          VANTREL_BINARY_DIR "/lib"}},
        {"unknown factory class",
         "vantrel_toolkit_test_plugin:NoSuchFactory",
         {"provider 'Test'", "has no factory named 'NoSuchFactory'"}},
        {"factory without sessions",
         "vantrel_toolkit_test_plugin:EndpointOnlyFactory",
         {"provider 'Test'", "made no version-control session for session 's1'"}},
        {"module given as a path", "../../etc/evil:Factory", {"provider 'Test'", "without a folder"}},
    };
    for (const auto& c : cases) {
        // All cases share one fixture, so a failed load must not prevent the next one from getting
        // as far as its own error.
        const std::string message = LoadError(c.type);
        for (const auto& part : c.expected) {
            EXPECT_NE(message.find(part), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST(PluginLoader, SearchesPluginPathThenProgramLibFolder) {
    const char* saved = std::getenv("VANTREL_PLUGIN_PATH");
    // Copied before setenv replaces the value. Later, saved serves only to tell whether the
    // variable was set at all.
    const std::string keep = saved ? saved : "";
    ::setenv("VANTREL_PLUGIN_PATH", "/opt/a:relative/ignored::/opt/b", 1);
    auto folders = PluginLoader::SearchFolders();
    // The variable is restored before the assertions, because a failed ASSERT leaves the test at
    // once.
    if (saved) {
        ::setenv("VANTREL_PLUGIN_PATH", keep.c_str(), 1);
    } else {
        ::unsetenv("VANTREL_PLUGIN_PATH");
    }
    // Of the four entries in the variable, the relative one and the empty one are dropped. The
    // remaining two keep their order, and the program's lib folder follows as the third.
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[0], "/opt/a");
    EXPECT_EQ(folders[1], "/opt/b");
    // The folder is compared as text, with its ".." still in place, so tidying the path in the
    // loader would change this result.
    EXPECT_EQ(folders[2], std::string(VANTREL_BINARY_DIR) + "/tests/../lib");
}
