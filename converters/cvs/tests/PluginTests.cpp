// The plug-in as the framework loads it: by its provider name from a configuration that names a
// CVS endpoint element; the session's mapping roots and serialiser; the migration item's form.

#include "converters/cvs/CVSMigrationItem.h"
#include "converters/cvs/CVSMigrationItemSerializer.h"
#include "converters/cvs/CVSProvider.h"
#include "converters/cvs/CVSVersionControlSession.h"
#include "platform/core/Files.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/PluginLoader.h"
#include "platform/toolkit/testing/PluginUnderTest.h"
#include "platform/toolkit/testing/SessionOnlyManager.h"

#include <gtest/gtest.h>

namespace vantrel::converters::cvs {
namespace {

// The three strings are the provider's name, the library and factory that make it, and the session
// id. The configuration test looks its session up under that same id, "cvs1", so the two must
// change together.
constexpr toolkit::testing::PluginUnderTest Plugin{"CVSProvider", "vantrel_converter_cvs:CVSProviderFactory",
                                                   "cvs1"};
constexpr const char* Mappings = R"(<Mapping Source="/" Target="$/P" />)";

class PluginTest : public ::testing::Test {
protected:
    // gtest runs this on a fresh fixture object before each test, so the build is chosen before
    // Factory() or Plugin.Load() is used. The temporary folder is new for each test too, but the
    // rows of one test share it.
    void SetUp() override { Plugin.UseThisBuild(); }
    toolkit::IConfigFactory& Factory() { return Plugin.Factory(); }
    core::TemporaryFolder folder;
};

TEST_F(PluginTest, AConfigurationWithACvsEndpointBuildsTheSessionAndItsEndpoint) {
    struct Row {
        const char* What;
        std::string Source;
        const char* WorkingDirectory;
    };
    // The first two rows hold the same fields, once inside a CVS element and once directly in
    // Source, and must give the same endpoint. The third leaves both directories out and expects
    // an empty working directory, not an error.
    const Row rows[] = {
        {"a CVS element in the source element",
         "<Source><CVS><CVSROOT>:pserver:ann:pw@host:/cvs</CVSROOT><Module>mod</Module>"
         "<WorkingDirectory>/srv/work</WorkingDirectory><DownloadCacheDirectory>/srv/cache</"
         "DownloadCacheDirectory>"
         "</CVS></Source>",
         "/srv/work"},
        {"the endpoint's fields in the source element",
         "<Source><CVSROOT>:pserver:ann:pw@host:/cvs</CVSROOT><Module>mod</Module>"
         "<WorkingDirectory>/srv/work</WorkingDirectory><DownloadCacheDirectory>/srv/cache</"
         "DownloadCacheDirectory>"
         "</Source>",
         "/srv/work"},
        {"only CVSROOT and Module: the base defaults",
         "<Source><CVS><CVSROOT>:pserver:ann:pw@host:/cvs</CVSROOT><Module>mod</Module></CVS></Source>", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // The entry, session and endpoint below are plain pointers reached through this object, so
        // it has to stay alive until the row's last check.
        auto configuration = Plugin.Load(folder.Path(), Mappings, row.Source);
        auto* entry = configuration->VC()->Find("cvs1");
        ASSERT_NE(entry, nullptr);
        auto* session = dynamic_cast<CVSVersionControlSession*>(entry->Session.get());
        ASSERT_NE(session, nullptr);
        CVSProvider* endpoint = session->Provider();
        ASSERT_NE(endpoint, nullptr);
        // The link has to hold in both directions: the session hands out its endpoint, and the
        // endpoint points back to that very session.
        EXPECT_EQ(endpoint->Session(), session);
        EXPECT_EQ(endpoint->CVSRoot(), ":pserver:ann:pw@host:/cvs");
        // CVSRoot() keeps the password because logging in needs it, while the form for display
        // drops it: ":pserver:ann:pw@host:/cvs" becomes ":pserver:ann@host:/cvs".
        EXPECT_EQ(endpoint->DisplayRoot(), ":pserver:ann@host:/cvs");
        EXPECT_EQ(endpoint->Module(), "mod");
        EXPECT_EQ(endpoint->WorkingDirectory(), row.WorkingDirectory);
        // The current configuration is static state, so it is cleared while this row's object
        // still exists, and the next row starts without it.
        toolkit::MigrationConfiguration::SetCurrent(nullptr);
    }
}

TEST_F(PluginTest, TheFactoryMakesEndpointsAndSessionsAndNothingElse) {
    toolkit::IConfigFactory& factory = Factory();
    auto endpoint = factory.CreateInstance(toolkit::ConfigInterface::VersionControlEndpoint,
                                           "<CVS><CVSROOT>/srv/cvs</CVSROOT><Module>m</Module></CVS>");
    auto* provider = dynamic_cast<CVSProvider*>(endpoint.get());
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->CVSRoot(), "/srv/cvs");
    // Writing the endpoint as XML and reading it back has to keep the module, so ToXml() and
    // FromXml() must agree on the element's form.
    EXPECT_EQ(CVSProvider::FromXml(provider->ToXml())->Module(), "m");
    auto session = factory.CreateInstance(toolkit::ConfigInterface::MigrationProvider, "<Session Id=\"x\"/>");
    EXPECT_NE(dynamic_cast<CVSVersionControlSession*>(session.get()), nullptr);
    // The element is not closed. Malformed XML has to surface as the toolkit's own exception type,
    // not as a null endpoint.
    EXPECT_THROW(factory.CreateInstance(toolkit::ConfigInterface::VersionControlEndpoint, "<CVS>"),
                 toolkit::MigrationException);
}

// The using-declarations give these members public access here, so that the tests can call them
// directly without a whole migration around the session.
class TestSession : public CVSVersionControlSession {
public:
    using CVSVersionControlSession::CreateBackwardAnalysisEngine;
    using CVSVersionControlSession::CreateBackwardMigrationEngine;
    using CVSVersionControlSession::CreateSourceSerializer;
    using CVSVersionControlSession::ValidateMappingRoot;
};

TEST(CVSVersionControlSessionTest, MappingRootsSerialiserAndNoBackwardEngines) {
    TestSession session;
    struct Row {
        std::optional<std::string> Root;
        bool SourceSide;
        std::string Expected;
    };
    // An absent root and an empty one are treated alike: "/" on the source side, "$/" on the
    // target side. A bare "$" is completed to "$/", but a source root such as "m" is kept without
    // a leading slash.
    const Row rows[] = {
        {std::nullopt, true, "/"},   {"", true, "/"},   {"m", true, "m"},   {"/a/b", true, "/a/b"},
        {std::nullopt, false, "$/"}, {"", false, "$/"}, {"$", false, "$/"}, {"$/P", false, "$/P"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(session.ValidateMappingRoot(row.Root, row.SourceSide), row.Expected)
            << row.Root.value_or("(absent)") << " " << row.SourceSide;
    // The returned pointer is a temporary that lives to the end of this full expression, so the
    // cast still looks at a live object.
    EXPECT_NE(dynamic_cast<CVSMigrationItemSerializer*>(session.CreateSourceSerializer().get()), nullptr);
    EXPECT_EQ(session.CreateBackwardAnalysisEngine(nullptr), nullptr) << "CVS migrates one way only";
    EXPECT_EQ(session.CreateBackwardMigrationEngine(nullptr), nullptr);
}

using toolkit::testing::SessionOnlyManager;

TEST(CVSMigrationItemTest, TheItemRoundTripsWithoutThePasswordOfTheRoot) {
    CVSProvider endpoint;
    endpoint.SetCVSRoot(":pserver:ann:secret@host:2401/cvs");
    CVSMigrationItem item(endpoint, "/dir/a.c", "1.4", "File|2024-01-02T10:00:00.000Z|ann|00", false);
    item.SetLineEndings(toolkit::LineEndingType::Binary);
    // The item takes its root from the endpoint without ":secret" but with the port, so the
    // password is gone before anything is serialised.
    EXPECT_EQ(item.CVSRoot(), ":pserver:ann@host:2401/cvs");

    CVSMigrationItemSerializer serializer;
    const std::string text = serializer.SerializeItem(item);
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_NE(text.find("<LineEndings>Binary</LineEndings>"), std::string::npos) << text;
    TestSession session;
    // The text holds no session. LoadItem() gets it through the manager, which is why the loaded
    // item must point at this same object.
    SessionOnlyManager manager(&session);
    auto loaded = std::dynamic_pointer_cast<CVSMigrationItem>(serializer.LoadItem(text, manager));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->File(), "/dir/a.c");
    EXPECT_EQ(loaded->Revision(), "1.4");
    EXPECT_EQ(loaded->CVSRoot(), ":pserver:ann@host:2401/cvs");
    EXPECT_EQ(loaded->ChangesetIdentifier(), "File|2024-01-02T10:00:00.000Z|ann|00");
    EXPECT_EQ(loaded->LineEndings(), toolkit::LineEndingType::Binary);
    EXPECT_EQ(loaded->Session(), &session);
    // Empty text counts as a wrong argument and has its own exception type. A foreign root element
    // and an unknown line ending name, here "Dos", are errors in the content and give
    // MigrationException.
    EXPECT_THROW(serializer.LoadItem("", manager), std::invalid_argument);
    EXPECT_THROW(serializer.LoadItem("<SVNMigrationItem/>", manager), toolkit::MigrationException);
    EXPECT_THROW(serializer.LoadItem("<CVSMigrationItem><File>a</File><LineEndings>Dos</LineEndings>"
                                     "</CVSMigrationItem>",
                                     manager),
                 toolkit::MigrationException);
}

} // namespace
} // namespace vantrel::converters::cvs
