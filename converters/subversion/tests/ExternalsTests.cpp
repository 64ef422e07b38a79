// svn:externals definitions become a generated file in their folder: which revisions add, change
// and delete it, how its text is translated, and whole migrations through vantrel-run that compare
// the file with the definition at every revision, in both file modes.
#include "converters/subversion/SVNExternalsFile.h"
#include "converters/subversion/tests/AnalysisRig.h"
#include "converters/subversion/tests/SvnMigrationTestSupport.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/svn/testing/DumpWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace vantrel::converters::subversion::test {
namespace {

using svn::test::DumpWriter;

// The definitions of the history below, by the revision that sets them; `url` is the repository's.
std::map<int, std::string> Definitions(const std::string& url) {
    return {
        {4, url +
                "/lib@3 lib\n" // a peg that was migrated
                "-r 3 " +
                url + "/lib lib-old\n"             // the revision option as two tokens
                + url + "/lib/sub%20dir@1 first\n" // a peg with nothing migrated at or below it
                + url +
                "/vendor vendor\n" // inside the repository, but not mapped
                "^/lib relative\n" // relative forms stay as they are
                "http://example.com/svn/x@5 outside\n"
                "# pinned below\n"
                "lib-legacy -r3 " +
                url + "/lib\n"},
        {6, url +
                "/lib@5 lib\n" // never migrated: the nearest lower one
                "-r5 " +
                url + "/lib lib5\n" + url + "/lib@6 now\n"}, // the revision being migrated
        {7, "^/lib lib\n"},
        {9, "-r3 " + url + "/lib vendored"}, // no line end of its own
    };
}

// vendor (unmapped) first, then trunk, lib and branches; trunk/app gets a definition, changes it,
// loses it and gets another; trunk/tools arrives with one and goes again; the branch of trunk
// takes app's definition along.
// Without `withDefinitions` the same history sets no definition at all.
std::string History(const std::string& url, int from, bool withDefinitions = true) {
    const auto definitions = Definitions(url);
    const auto externals = [&](int revision) {
        return withDefinitions ? DumpWriter::Properties{{"svn:externals", definitions.at(revision)}}
                               : DumpWriter::Properties{};
    };
    DumpWriter dump;
    const auto revision = [&](int r, const char* author, const char* log) {
        dump.Revision(r, author, DumpWriter::DateOf(r), log);
    };
    if (from <= 0) {
        dump.Revision(0, "", "2015-01-01T00:00:00.000000Z", "");
    }
    revision(1, "carol", "Vendor drop");
    dump.AddDir("vendor");
    dump.AddFile("vendor/v.c", "v1\n");
    revision(2, "alice", "Lay out");
    dump.AddDir("trunk");
    dump.AddDir("trunk/app");
    dump.AddFile("trunk/app/main.c", "main\n");
    dump.AddDir("lib");
    dump.AddFile("lib/util.c", "util 1\n");
    dump.AddDir("lib/sub dir");
    dump.AddFile("lib/sub dir/s.c", "s\n");
    dump.AddDir("branches");
    revision(3, "bob", "Improve the library");
    dump.Change("lib/util.c", "util 2\n");
    revision(4, "alice", "Pull the library into the application");
    dump.SetProperties("trunk/app", externals(4));
    revision(5, "carol", "Vendor update");
    dump.Change("vendor/v.c", "v2\n");
    revision(6, "bob", "Follow the library");
    dump.SetProperties("trunk/app", externals(6));
    dump.Change("trunk/app/main.c", "main 2\n");
    revision(7, "alice", "Add tools with their own externals");
    dump.AddDir("trunk/tools", externals(7));
    dump.AddFile("trunk/tools/t.sh", "#!/bin/sh\n");
    revision(8, "bob", "Drop the externals");
    dump.SetProperties("trunk/app", {});
    revision(9, "alice", "Vendor the library again");
    dump.SetProperties("trunk/app", externals(9));
    dump.Change("lib/util.c", "util 3\n");
    revision(10, "carol", "Branch");
    dump.Copy("branches/b", "trunk", 9);
    revision(11, "bob", "Remove the tools");
    dump.Delete("trunk/tools");
    return dump.Text();
}

const std::vector<std::pair<std::string, std::string>> Mappings = {
    {"/trunk", "$/Sample/trunk"}, {"/branches", "$/Sample/branches"}, {"/lib", "$/Sample/lib"}};

std::vector<toolkit::VersionControlMapping> RigMappings() {
    std::vector<toolkit::VersionControlMapping> mappings;
    for (const auto& [source, target] : Mappings) {
        mappings.push_back(Mapping(source, target));
    }
    return mappings;
}

// Kinds: 1 Add, 2 Branch, 4 Delete, 256 Rename, 4096 externals file added, 8192 changed, 16384 deleted.
TEST(ExternalsClassification, DefinitionsAddedChangedAndRemovedGiveTheFilesActions) {
    struct Row {
        const char* What;
        int Revision;
        std::vector<std::string> Items;
    };
    const std::vector<Row> rows = {
        {"a definition set on a folder", 4, {"4096 /trunk/app"}},
        {"the definition changed with a file", 6, {"8192 /trunk/app", "8 /trunk/app/main.c"}},
        {"a folder added with a definition",
         7,
         {"1 /trunk/tools", "4096 /trunk/tools", "1 /trunk/tools/t.sh"}},
        {"the definition removed", 8, {"16384 /trunk/app"}},
        {"a branch brings the file along", 10, {"2R /branches/b <- /trunk@9"}},
        {"a deleted folder takes its file with it", 11, {"4R /trunk/tools"}},
    };
    for (const char* mode : {"MapToFile", "MapToFileAndTranslateInfo"}) {
        AnalysisRig rig(History("file:///unused", 0), RigMappings(), {{"ExternalsHandler", mode}});
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(mode) + ": " + row.What);
            EXPECT_EQ(rig.Classified(row.Revision), row.Items);
        }
    }
    // Ignore, and no setting at all (the configuration program's default): no file.
    for (const std::vector<std::pair<std::string, std::string>>& settings :
         {std::vector<std::pair<std::string, std::string>>{{"ExternalsHandler", "Ignore"}},
          std::vector<std::pair<std::string, std::string>>{}}) {
        AnalysisRig rig(History("file:///unused", 0), RigMappings(), settings);
        EXPECT_EQ(rig.Classified(4), std::vector<std::string>{});
        EXPECT_EQ(rig.Classified(7), (std::vector<std::string>{"1 /trunk/tools", "1 /trunk/tools/t.sh"}));
        EXPECT_EQ(rig.Classified(8), std::vector<std::string>{});
    }
}

// externals.dump (make-fixtures.sh): definitions on folders that are copied in, moved, branched,
// replaced and recreated; each folder's file follows it.
TEST(ExternalsClassification, TheFileFollowsItsFolderThroughCopiesMovesAndReplacements) {
    AnalysisRig rig("externals.dump", {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")},
                    {{"ExternalsHandler", "MapToFile"}});
    const struct {
        const char* What;
        int Revision;
        std::vector<std::string> Items;
    } rows[] = {
        {"a folder copied in from outside brings its definition",
         4,
         {"1 /trunk/lib", "4096 /trunk/lib", "1 /trunk/lib/l.txt"}},
        {"a move takes the file along", 5, {"256R /trunk/b <- /trunk/a@4"}},
        {"a folder replaced without a copy loses its definition",
         8,
         {"16384 /trunk/lib", "8 /trunk/lib/l.txt"}},
        {"a name a move vacated gets a file of its own",
         10,
         {"1 /trunk/b", "4096 /trunk/b", "256R /trunk/c <- /trunk/b@9"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        EXPECT_EQ(rig.Classified(row.Revision), row.Items);
    }
}

// externals-copy.dump (make-fixtures.sh): definitions set, changed or removed on folders copied
// in the same revision, which Subversion reports as the copy alone (or a change below it).
TEST(ExternalsClassification, ACopyWhoseDefinitionChangesWithItComparesWithItsSource) {
    AnalysisRig rig("externals-copy.dump",
                    {Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")},
                    {{"ExternalsHandler", "MapToFile"}});
    const struct {
        const char* What;
        int Revision;
        std::vector<std::string> Items;
    } rows[] = {
        {"branched with the definition changed", 2, {"2R /branches/a <- /trunk/a@1", "8192 /branches/a"}},
        {"branched with the definition removed", 3, {"2R /branches/b <- /trunk/a@1", "16384 /branches/b"}},
        {"branched without a definition and given one",
         4,
         {"2R /branches/c <- /trunk/c@1", "4096 /branches/c"}},
        {"a sub-folder's definition changed in a branch",
         5,
         {"2R /branches/t <- /trunk@1", "8192 /branches/t/a/sub"}},
        {"moved with a new definition", 6, {"256R /trunk/m <- /trunk/a@5", "8192 /trunk/m"}},
        {"a mixed-revision branch: each folder it adds gets its file; one whose definition alone "
         "changed came with the copy",
         8,
         {"1 /branches/mix", "4096 /branches/mix", "2R /branches/mix/c <- /trunk/c@1",
          "2R /branches/mix/m <- /trunk/m@7", "8192 /branches/mix/m", "1 /branches/mix/new",
          "4096 /branches/mix/new"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.What);
        EXPECT_EQ(rig.Classified(row.Revision), row.Items);
    }
}

// (The translating mode runs over the same fixture with every other history in MigrationTests.)
TEST(ExternalsMigration, EachFolderKeepsItsFileThroughCopiesMovesAndReplacements) {
    SvnMigration migration("externals.dump");
    SvnSessionOptions options;
    options.Settings = {{"ExternalsHandler", "MapToFile"}};
    options.ExternalsFile = [](const std::string& definition) { return definition; };
    ASSERT_EQ(migration.Run(migration.WriteConfiguration(options)), 0)
        << migration.Problems() << migration.Actions();
    const auto differences = migration.Compare(options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << migration.Actions();
}

TEST(ExternalsTranslation, MappedUrlsBecomeTfsPathsAtRecordedChangesets) {
    SVNExternalsFile::Translation translation;
    translation.Server = "svn://host/repo";
    translation.Root = "svn://host/repo";
    translation.MapPath = [](const std::string& path) -> std::optional<std::string> {
        if (path == "/lib" || path.rfind("/lib/", 0) == 0) {
            return "$/P/lib" + path.substr(4);
        }
        return std::nullopt;
    };
    // Revisions 3 and 148 were checked in as changesets 30 and 1480; nothing else is recorded.
    translation.Changeset = [](int revision) -> std::optional<int> {
        if (revision == 3 || revision == 148) {
            return revision * 10;
        }
        return std::nullopt;
    };
    struct Row {
        const char* What;
        std::string Definition;
        std::string File;
    };
    const std::vector<Row> rows = {
        {"a peg with a changeset", "svn://host/repo/lib@3 lib\n", "$/P/lib;C30 lib\n"},
        {"a peg without one keeps its revision", "svn://host/repo/lib@7 lib\n", "$/P/lib@7 lib\n"},
        {"no peg", "svn://host/repo/lib/a lib\n", "$/P/lib/a lib\n"},
        {"a peg that is not a number counts as none", "svn://host/repo/lib@HEAD lib\n", "$/P/lib lib\n"},
        {"the revision option", "-r148 svn://host/repo/lib lib\n", "-rC1480 $/P/lib lib\n"},
        {"the revision option as two tokens", "-r 148 svn://host/repo/lib lib\n", "-rC1480 $/P/lib lib\n"},
        {"an option without a changeset stays", "-r 9 svn://host/repo/lib lib\n", "-r 9 $/P/lib lib\n"},
        {"the old form", "lib  -r3\tsvn://host/repo/lib\n", "lib -rC30 $/P/lib\n"},
        {"an encoded URL is decoded", "svn://host/repo/lib/a%20b@3 x\n", "$/P/lib/a b;C30 x\n"},
        {"a URL outside Server", "svn://other/repo/lib@3  x\n", "svn://other/repo/lib@3  x\n"},
        {"a server name that only begins alike", "svn://host/repository/lib@3 x\n",
         "svn://host/repository/lib@3 x\n"},
        {"an unmapped path", "-r3 svn://host/repo/vendor v\n", "-r3 svn://host/repo/vendor v\n"},
        {"relative forms", "^/lib a\n../lib b\n//host/repo/lib c\n/repo/lib d\n",
         "^/lib a\n../lib b\n//host/repo/lib c\n/repo/lib d\n"},
        {"a malformed line", "svn://host/repo\n", "svn://host/repo\n"},
        {"every line ends with LF", "^/lib a\r\n\r\nsvn://host/repo/lib@3 b", "^/lib a\n\n$/P/lib;C30 b\n"},
        {"nothing", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SVNExternalsFile::Translate(row.Definition, translation), row.File) << row.What;
    }
    // A Server below the repository root: paths are the root's.
    translation.Server = "svn://host/repo/lib";
    EXPECT_EQ(SVNExternalsFile::Translate("svn://host/repo/lib/a@3 x", translation), "$/P/lib/a;C30 x\n");
}

std::string Write(const std::string& folder, const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    core::WriteFileAtomically(path, text);
    return path;
}

// The history migrated into a fresh collection: the repository is made first, so the
// definitions can name its own URL, and the history loaded into it.
struct ExternalsMigration {
    explicit ExternalsMigration(const std::string& mode) : Migration(EmptyDump(Dumps.Path())) {
        Url = Migration.Repository().FileUrl();
        const std::string history = Dumps.Path() + "/externals.dump";
        core::WriteFileAtomically(history, History(Url, 1));
        Migration.LoadMore(history);
        Options.Mappings = Mappings;
        Options.Settings = {{"ExternalsHandler", mode}};
    }
    static std::string EmptyDumpText() {
        DumpWriter dump;
        dump.Revision(0, "", "2015-01-01T00:00:00.000000Z", "");
        return dump.Text();
    }
    static std::string EmptyDump(const std::string& folder) {
        return Write(folder, "empty.dump", EmptyDumpText());
    }
    core::TemporaryFolder Dumps;
    SvnMigration Migration;
    std::string Url;
    SvnSessionOptions Options;
};

TEST(ExternalsMigration, MapToFileWritesTheDefinitionAsItStands) {
    ExternalsMigration rig("MapToFile");
    rig.Options.ExternalsFile = [](const std::string& definition) { return definition; };
    ASSERT_EQ(rig.Migration.Run(rig.Migration.WriteConfiguration(rig.Options)), 0)
        << rig.Migration.Problems() << rig.Migration.Actions();
    const auto differences = rig.Migration.Compare(rig.Options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << rig.Migration.Actions();
    // Without a file mode the same history has no such file anywhere.
    ExternalsMigration ignored("Ignore");
    ASSERT_EQ(ignored.Migration.Run(ignored.Migration.WriteConfiguration(ignored.Options)), 0);
    const auto plain = ignored.Migration.Compare(ignored.Options);
    EXPECT_TRUE(plain.empty()) << Describe(plain) << ignored.Migration.Actions();
}

TEST(ExternalsMigration, MapToFileAndTranslateInfoNamesTfsPathsAndChangesets) {
    ExternalsMigration rig("MapToFileAndTranslateInfo");
    ASSERT_EQ(rig.Migration.Run(rig.Migration.WriteConfiguration(rig.Options)), 0)
        << rig.Migration.Problems() << rig.Migration.Actions();
    const auto changesets = rig.Migration.MigratedRevisions();
    ASSERT_FALSE(changesets.count(1)) << "revision 1 changes nothing mapped";
    ASSERT_FALSE(changesets.count(5)) << "revision 5 changes nothing mapped";
    const std::string c3 = ";C" + std::to_string(changesets.at(3));
    const std::string r3 = "-rC" + std::to_string(changesets.at(3));
    const std::string c4 = std::to_string(changesets.at(4));
    const auto definitions = Definitions(rig.Url);
    const std::map<std::string, std::string> files = {
        {definitions.at(4), "$/Sample/lib" + c3 + " lib\n" + r3 + " $/Sample/lib lib-old\n" +
                                "$/Sample/lib/sub dir@1 first\n" + rig.Url + "/vendor vendor\n" +
                                "^/lib relative\nhttp://example.com/svn/x@5 outside\n# pinned below\n" +
                                "lib-legacy " + r3 + " $/Sample/lib\n"},
        {definitions.at(6),
         "$/Sample/lib;C" + c4 + " lib\n-rC" + c4 + " $/Sample/lib lib5\n$/Sample/lib@6 now\n"},
        {definitions.at(7), "^/lib lib\n"},
        {definitions.at(9), r3 + " $/Sample/lib vendored\n"},
    };
    rig.Options.ExternalsFile = [&](const std::string& definition) {
        const auto found = files.find(definition);
        return found == files.end() ? "(unexpected definition) " + definition : found->second;
    };
    const auto differences = rig.Migration.Compare(rig.Options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << rig.Migration.Actions();
}

// Groups analysed against one repository and migrated against another that lacks the definitions
// (a restored copy of the wrong repository): the first externals action fails its group, naming
// the item, and what was migrated before stays; with the right repository back the run goes on.
TEST(ExternalsMigration, ADefinitionThatIsNotThereFailsItsGroupNamingTheItem) {
    ExternalsMigration rig("MapToFile");
    rig.Options.ExternalsFile = [](const std::string& definition) { return definition; };
    SvnSessionOptions analysis = rig.Options;
    analysis.Settings.emplace_back("SkipMigration", "true");
    ASSERT_EQ(rig.Migration.Run(rig.Migration.WriteConfiguration(analysis, "analysis.xml")), 0)
        << rig.Migration.Problems();
    const auto replace = [&](bool withDefinitions) {
        const std::string& repository = rig.Migration.Repository().Path();
        std::filesystem::remove_all(repository);
        core::ProcessOptions create;
        create.Arguments = {core::FindExecutable("svnadmin").value_or("svnadmin"), "create", repository};
        ASSERT_TRUE(core::RunProcess(create).Succeeded());
        rig.Migration.LoadMore(Write(rig.Dumps.Path(), "empty.dump", ExternalsMigration::EmptyDumpText()));
        rig.Migration.LoadMore(
            Write(rig.Dumps.Path(), "replaced.dump", History(rig.Url, 1, withDefinitions)));
    };
    replace(false);
    const std::string configuration = rig.Migration.WriteConfiguration(rig.Options);
    EXPECT_NE(rig.Migration.Run(configuration), 0);
    EXPECT_NE(rig.Migration.Problems().find("The externals definition of /trunk/app@4 holds 0 values"),
              std::string::npos)
        << rig.Migration.Problems();
    auto migrated = rig.Migration.MigratedRevisions();
    EXPECT_TRUE(migrated.count(3));
    EXPECT_FALSE(migrated.count(4));

    replace(true);
    ASSERT_EQ(rig.Migration.Run(configuration), 0) << rig.Migration.Problems();
    const auto differences = rig.Migration.Compare(rig.Options);
    EXPECT_TRUE(differences.empty()) << Describe(differences) << rig.Migration.Actions();
}

} // namespace
} // namespace vantrel::converters::subversion::test
