/*
 * Checks how a migration configuration is read, written back and refused. The round-trip test
 * parses a fixture, saves it to a temporary folder and parses the result again, so a value has to
 * survive the model, the writer and the reader to pass. The rejection tests feed small XML texts
 * to the parser and look at the file, line and wording carried by the exception. The last test
 * covers how the database path is worked out from what the configuration gives. No state is shared
 * between tests; the expected values of the first two depend on the contents of full.xml.
 */
#include "platform/core/Files.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

using namespace vantrel;
using namespace vantrel::toolkit;

namespace {

// VANTREL_TEST_DIR has to be defined at compile time as a string without a trailing slash, since
// the slash is added here.
std::string FixturePath(const std::string& name) {
    return std::string(VANTREL_TEST_DIR) + "/fixtures/" + name;
}

// Normalised form of an XML text (indentation aside) to compare documents.
std::string Canonical(const std::string& xml) {
    // Comments are parsed as well because pugixml drops them by default, and a comment lost by
    // Save would then go unnoticed. The XML declaration is left out of the output, so a difference
    // there does not count.
    pugi::xml_document document;
    // A failed parse is recorded but does not stop the function, so the caller still compares
    // whatever could be read.
    EXPECT_TRUE(document.load_string(xml.c_str(), pugi::parse_default | pugi::parse_comments));
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

} // namespace

// The literals below mirror full.xml, so an edit to that fixture needs the matching edit here.
// Sizes and pointers are checked with ASSERT before they are indexed or dereferenced, which ends
// the test cleanly instead of crashing the whole run.
TEST(MigrationConfiguration, ReadsEveryPart) {
    auto configuration = MigrationConfiguration::Parse(FixturePath("full.xml"));
    EXPECT_EQ(configuration->Settings().GetValue("RunningMode"), "Full");
    ASSERT_EQ(configuration->Providers().size(), 1u);
    EXPECT_EQ(configuration->Providers()[0].ProviderType, "vantrel_toolkit_test_plugin:TestProviderFactory");
    const TfsServerConfiguration* server = configuration->FindServer("main");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->Uri, "file:///srv/tfs/main");
    EXPECT_TRUE(server->UseStoredCredentials);

    ASSERT_NE(configuration->VC(), nullptr);
    ASSERT_EQ(configuration->VC()->Sessions.size(), 1u);
    const auto& session = configuration->VC()->Sessions[0];
    EXPECT_EQ(session.Id, "svn1");
    // The fallback is the opposite of the expected value, so a setting that was not read fails the
    // check instead of passing through its default.
    EXPECT_TRUE(session.Settings.GetBool("DropLongPaths", false));
    ASSERT_EQ(session.Mappings.size(), 3u);
    EXPECT_EQ(session.Mappings[0].LineEndings, LineEndingType::Unix);
    EXPECT_TRUE(session.Mappings[1].Cloak);
    EXPECT_EQ(session.Mappings[2].LineEndings, LineEndingType::Windows)
        << "the alternative attribute is read";
    EXPECT_EQ(session.SourceServer, "svn://example/repo");
    // SourceXml carries provider-specific elements as XML text, so a fragment is searched for
    // instead of a typed field.
    EXPECT_NE(session.SourceXml.find("<DownloadCacheDirectory>/tmp/cache</DownloadCacheDirectory>"),
              std::string::npos);
    EXPECT_EQ(session.Target.Server, "main");
    EXPECT_EQ(session.Target.Workspace, "migration-ws");
    EXPECT_EQ(session.Target.WorkspaceRoot, "/tmp/ws");

    ASSERT_NE(configuration->Wit(), nullptr);
    ASSERT_EQ(configuration->Wit()->Sessions.size(), 1u);
    EXPECT_EQ(configuration->Wit()->Sessions[0].Settings.GetValue("Fields"), "all");

    DatabaseSettings database = configuration->ResolveDatabase();
    // The expected path lies in the folder of full.xml, not in the working directory of the test.
    EXPECT_EQ(database.FilePath, std::string(VANTREL_TEST_DIR) + "/fixtures/run.db");
}

TEST(MigrationConfiguration, RoundTripKeepsUnknownContent) {
    core::TemporaryFolder folder;
    auto configuration = MigrationConfiguration::Parse(FixturePath("full.xml"));
    const std::string saved = folder.Path() + "/saved.xml";
    configuration->Save(saved);
    // Both sides go through Canonical, so a change of indentation passes while a lost or altered
    // element, attribute or comment fails.
    EXPECT_EQ(Canonical(core::ReadFile(saved)), Canonical(core::ReadFile(FixturePath("full.xml"))))
        << "an unchanged model writes the file back as it was";

    // Changes to the model land in the file; everything else stays.
    auto reread = MigrationConfiguration::Parse(saved);
    // This has to stay a reference: a copy would take the edits below, and Save would write the
    // model without them.
    auto& session = reread->VC()->Sessions[0];
    session.Settings.SetValue("FileDownloadTimeout", "30");
    session.Settings.SetBool("SkipAnalysis", true);
    // Removes the cloaked mapping at index 1, so the one at index 2 moves down to 1. The mapping
    // appended next lands at index 2, which brings the count back to 3.
    session.Mappings.erase(session.Mappings.begin() + 1);
    session.Mappings.push_back(
        VersionControlMapping{"/tags", "$/Project/tags", false, LineEndingType::Default});
    reread->TfsServers().push_back(TfsServerConfiguration{"second", "file:///srv/tfs/second", false});
    // Writes over the very file this model was parsed from.
    reread->Save(saved);

    const std::string text = core::ReadFile(saved);
    // These fragments are looked for in the raw text because a second parse would not reveal
    // content the model has no field for.
    for (const char* kept :
         {"Colour=\"blue\"", "Region=\"north\"", "x:note=\"kept\"", "<Anything deep=\"yes\">",
          "<Nested>text</Nested>", "<WorkItemQuery>SELECT *</WorkItemQuery>", "<Unknown attribute=\"kept\">",
          "Comment=\"main line\"", "Every part of a configuration"}) {
        EXPECT_NE(text.find(kept), std::string::npos) << "lost: " << kept;
    }
    // A fresh parse shows that the edits reached the file, not just the model in memory.
    auto third = MigrationConfiguration::Parse(saved);
    const auto& changed = third->VC()->Sessions[0];
    EXPECT_EQ(changed.Settings.GetInt("FileDownloadTimeout", 0), 30);
    EXPECT_TRUE(changed.Settings.GetBool("SkipAnalysis", false));
    ASSERT_EQ(changed.Mappings.size(), 3u);
    // After the erase and the append the order is the untouched first mapping, then /branches
    // moved down from index 2, then the new /tags. A writer that matched mappings to old elements
    // by position alone could leave the cloaked entry's attributes on /branches.
    EXPECT_EQ(changed.Mappings[1].Source, "/branches");
    EXPECT_EQ(changed.Mappings[1].LineEndings, LineEndingType::Windows);
    EXPECT_EQ(changed.Mappings[2].Source, "/tags");
    EXPECT_NE(third->FindServer("second"), nullptr);
}

// Runs a table of faulty texts through the parser. A new rule for refusing a configuration gets a
// new row here.
TEST(MigrationConfiguration, BrokenFilesNameFileLineAndProblem) {
    struct Case {
        const char* name;
        const char* xml;
        int line;
        // A fragment of the message, so the rest of the wording may change freely.
        const char* what;
    };
    const Case cases[] = {
        {"not XML", "<Migration>\n<VC>\n</Migration>", 3, "not well-formed"},
        {"wrong root", "<?xml version=\"1.0\"?>\n<Configuration/>", 2, "root element is <Configuration>"},
        {"provider without id",
         "<Migration>\n<Providers>\n<Provider><Type>a:B</Type></Provider>\n</Providers>\n</Migration>", 3,
         "<Provider> has no Id"},
        {"provider type without class",
         "<Migration><Providers>\n<Provider Id=\"P\"><Type>justamodule</Type></Provider>"
         "</Providers></Migration>",
         2, "module:FactoryClass"},
        {"duplicate provider",
         "<Migration><Providers><Provider Id=\"P\"><Type>a:B</Type></Provider>\n"
         "<Provider Id=\"P\"><Type>a:B</Type></Provider></Providers></Migration>",
         2, "provider id 'P' appears twice"},
        {"session with unknown provider",
         "<Migration><VC><Sessions>\n\n<Session Id=\"s\" Provider=\"Nope\"/>"
         "</Sessions></VC></Migration>",
         3, "provider 'Nope', which <Providers> does not list"},
        {"session without id",
         "<Migration><Providers><Provider Id=\"P\"><Type>a:B</Type></Provider></Providers>\n"
         "<VC><Sessions><Session Provider=\"P\"/></Sessions></VC></Migration>",
         2, "<Session> has no Id"},
        {"duplicate session",
         "<Migration><Providers><Provider Id=\"P\"><Type>a:B</Type></Provider></Providers>\n"
         "<VC><Sessions><Session Id=\"s\" Provider=\"P\"/>\n<Session Id=\"s\" Provider=\"P\"/>"
         "</Sessions></VC></Migration>",
         3, "session id 's' appears twice"},
        {"setting without key", "<Migration>\n<Settings>\n<Setting Value=\"1\"/></Settings></Migration>", 3,
         "<Setting> has no Key"},
        {"duplicate setting",
         "<Migration><Settings>\n<Setting Key=\"A\" Value=\"1\"/>\n<Setting Key=\"A\" Value=\"2\"/>"
         "</Settings></Migration>",
         3, "'A' appears twice"},
        {"mapping without target",
         "<Migration><Providers><Provider Id=\"P\"><Type>a:B</Type></Provider></Providers>"
         "<VC><Sessions><Session Id=\"s\" Provider=\"P\"><Mappings>\n\n\n"
         "<Mapping Source=\"/a\"/></Mappings></Session></Sessions></VC></Migration>",
         4, "needs both Source and Target"},
        {"cloak not a boolean",
         "<Migration><Providers><Provider Id=\"P\"><Type>a:B</Type></Provider></Providers>"
         "<VC><Sessions><Session Id=\"s\" Provider=\"P\"><Mappings>\n"
         "<Mapping Source=\"/a\" Target=\"$/a\" Cloak=\"maybe\"/></Mappings></Session></Sessions>"
         "</VC></Migration>",
         2, "Cloak of mapping '/a' is 'maybe'"},
        {"unknown line endings",
         "<Migration><Providers><Provider Id=\"P\"><Type>a:B</Type></Provider></Providers>"
         "<VC><Sessions><Session Id=\"s\" Provider=\"P\"><Mappings>\n"
         "<Mapping Source=\"/a\" Target=\"$/a\" LineEndings=\"mac\"/></Mappings></Session>"
         "</Sessions></VC></Migration>",
         2, "line endings 'mac'"},
        {"server without uri", "<Migration><TfsServers>\n<Server Name=\"main\"/></TfsServers></Migration>", 2,
         "'main' has no <Uri>"},
        {"stored credentials not a boolean",
         "<Migration><TfsServers><Server Name=\"main\"><Uri>file:///x</Uri>\n"
         "<UseStoredCredentials>sometimes</UseStoredCredentials></Server></TfsServers></Migration>",
         2, "not \"true\" or \"false\""},
        {"unknown database provider", "<Migration>\n<Database Provider=\"oracle\"/></Migration>", 2,
         "database provider 'oracle'"},
    };
    for (const auto& c : cases) {
        try {
            // The text comes from the first argument; the path is what the exception is expected
            // to report.
            MigrationConfiguration::ParseText(c.xml, "/configs/broken.xml");
            // Unlike FAIL, this does not return, so the remaining rows still run.
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const ConfigurationException& e) {
            EXPECT_EQ(e.File(), "/configs/broken.xml") << c.name;
            EXPECT_EQ(e.Line(), c.line) << c.name << ": " << e.what();
            EXPECT_NE(e.What().find(c.what), std::string::npos) << c.name << ": " << e.what();
            // rfind with position 0 can match at the start alone, which makes this a prefix test:
            // the message has to begin with, say, "/configs/broken.xml:3: ".
            EXPECT_EQ(std::string(e.what()).rfind("/configs/broken.xml:" + std::to_string(c.line) + ": ", 0),
                      0u)
                << c.name << ": " << e.what();
        }
    }
}

TEST(MigrationConfiguration, MissingFileIsNamed) {
    try {
        MigrationConfiguration::Parse("/nonexistent/folder/config.xml");
        FAIL() << "loaded";
    } catch (const ConfigurationException& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/folder/config.xml"), std::string::npos);
    }
}

TEST(MigrationConfiguration, DatabaseFileDefaultsToTheConfigurationFolder) {
    auto named =
        MigrationConfiguration::ParseText("<Migration><Database><Name>my run</Name><ConnectionString>Data "
                                          "Source=sql01</ConnectionString></Database>"
                                          "</Migration>",
                                          "/configs/a.xml");
    // The connection string has no file keyword, so the name decides. Its space becomes %20, .db
    // is appended, and the file goes into the folder of /configs/a.xml.
    EXPECT_EQ(named->ResolveDatabase().FilePath, "/configs/my%20run.db");
    auto absolute =
        MigrationConfiguration::ParseText("<Migration><Database><ConnectionString>file = "
                                          "/var/lib/v.db</ConnectionString></Database></Migration>",
                                          "/configs/a.xml");
    // The keyword is accepted in lower case with blanks around the equals sign, and an absolute
    // path is not joined to the configuration's folder.
    EXPECT_EQ(absolute->ResolveDatabase().FilePath, "/var/lib/v.db");
    auto none = MigrationConfiguration::ParseText("<Migration/>", "/configs/a.xml");
    // With neither a name nor a connection string the file falls back to migration.db.
    EXPECT_EQ(none->ResolveDatabase().FilePath, "/configs/migration.db");
    // An absent section reads as a null pointer, not as an empty one, so callers have to test
    // before using it.
    EXPECT_EQ(none->VC(), nullptr);
}
