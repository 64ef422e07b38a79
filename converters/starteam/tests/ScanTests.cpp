// The item revision scan and the change classification over small stores: what the revision
// collection gives per item (moves as revisions, the walk's modes), the shared look-ups (user
// names, branch times, the one retry), and what each shape of history becomes (adds, edits,
// renames, moves, deletes, branches, folders coming back with their contents, inherited names).

#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "converters/starteam/tests/StarTeamTestStore.h"
#include "platform/core/ScriptedUserPrompt.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

namespace vantrel::converters::starteam {
namespace {

using framework::CommonChangeKind;
using testing::StarTeamTestStore;
namespace st = vantrel::starteam;

// Users (ann an administrator, so the accounts are readable), a project and four folders.
constexpr const char* Base = R"(user ann "ann" password=ann-pw admin
user bob "Bob Builder" password=bob-pw
project Proj at=2022-01-01T00:00:00Z
step 60000
mkdir Proj:src
mkdir Proj:src/a
mkdir Proj:src/b
mkdir Proj:attic
)";

// A session set up in code instead of from a configuration file; console output is off to keep the
// test log readable.
class ScanSession : public StarTeamVersionControlSession {
public:
    explicit ScanSession(const std::string& folder) {
        toolkit::SessionSetup setup;
        setup.Id = "st-scan-test";
        setup.ConfigurationFolder = folder;
        Configure(std::move(setup));
        SetConsoleOutput(false);
    }
    // "VIEW:\PATH" sources.
    void Map(const std::vector<std::string>& sources) {
        int n = 0;
        // Each source gets a target folder of its own, $/T/m1, $/T/m2 and so on, so two mapped
        // views do not fall together. The branch mappings are built from the complete list, so
        // they come after the loop, and all sources of a rig belong in one call.
        for (const std::string& source : sources)
            Mappings().push_back({source, "$/T/m" + std::to_string(++n), false});
        BuildBranchMappings();
    }
};

// A store from the base and a script, a session mapping the given sources, and a provider.
class ScanRig {
public:
    // The order matters: the script runs before the endpoint is opened, so the views it makes are
    // there to be found, and the session is attached and mapped before the provider is built on
    // both.
    ScanRig(const std::string& script, const std::vector<std::string>& mapped,
            const std::vector<std::pair<std::string, std::string>>& settings = {})
        : session(store.Folder()) {
        store.Apply(std::string(Base) + script);
        endpoint = store.Endpoint("Proj");
        endpoint->AttachSession(&session);
        session.Map(mapped);
        session.Settings().SetBool(StarTeamAnalysisProvider::DisableConsolidationKey, true);
        // By default a failure ends the analysis without asking, so a test sees the exception.
        // Tests that script the answers set this to "None".
        session.Settings().SetValue("AutomaticErrorPromptAction", "Abort");
        // Applied after the defaults above, so a caller can replace either of them.
        for (const auto& [key, value] : settings)
            session.Settings().SetValue(key, value);
        provider = std::make_unique<StarTeamAnalysisProvider>(*endpoint, "Proj", session);
        // Set on the provider itself and not through the settings: these tests look at revisions
        // and changes only, without labels or deleted items adding to them.
        provider->LabelDiscoveryMode = StarTeamAnalysisProvider::LabelDiscoveryModeType::None;
        provider->DeletedItemDiscoveryMode = StarTeamAnalysisProvider::DeletedItemDiscoveryModeType::None;
    }
    // The body runs before any member is destroyed, so the endpoint lets go of the session while
    // both still exist.
    ~ScanRig() { endpoint->AttachSession(nullptr); }

    // The result is dereferenced at once, so the name must be a view of the store.
    st::View View(const std::string& name) { return *endpoint->FindView(name); }
    // The item at "folder\name" below the view's root.
    st::Item Item(const std::string& viewName, const std::string& path) {
        const st::View view = View(viewName);
        const std::size_t cut = path.rfind('\\');
        const auto folder = provider->FindFolderByPath(view, "\\Proj\\" + path.substr(0, cut));
        EXPECT_TRUE(folder) << path;
        for (const st::Item& file : folder->GetItems(provider->FileType()))
            if (file.Name() == path.substr(cut + 1))
                return file;
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // and the root folder stands in as some valid item.
        ADD_FAILURE() << "no file " << path;
        return view.RootFolder();
    }
    // One line per collected revision: dot notation, view, holding folder's name, author.
    std::string Collected(const std::string& viewName, const std::string& path) {
        const st::Item item = Item(viewName, path);
        const auto revisions = provider->CollectRevisions(View(viewName), item);
        std::string text;
        // Items, Views, LocationIds and Changesets run in parallel, one index per revision. A file
        // moved by bob from a to b after revision 1.1 gives "1.1 Proj a ann; 1.1 Proj b bob; ":
        // the dot notation repeats, since a move leaves the contents alone.
        for (std::size_t i = 0; i < revisions.size(); ++i) {
            // Inherited location records name the parent view's folders.
            auto folder = revisions.Views[i].FindFolder(revisions.LocationIds[i]);
            if (!folder)
                folder = View("Proj").FindFolder(revisions.LocationIds[i]);
            // A folder found in neither view prints as "?", so the row fails on its text and not
            // on an empty folder.
            text += revisions.Items[i].DotNotation() + " " + revisions.Views[i].Name() + " " +
                    (folder ? folder->Name() : "?") + " " + revisions.Changesets[i]->Author() + "; ";
        }
        return text;
    }
    // Every analysed change below \Proj\src: "[VIEW ]KIND PATH[<-PREVIOUS]; ".
    std::string Changes() {
        EXPECT_TRUE(provider->Analyze());
        std::string text;
        for (const auto& changeset : provider->Changesets())
            for (const auto& item : changeset->ReadOnlyFiles()) {
                // Drops the project root and the attic, which keeps the expected texts to the
                // mapped area even in a test that scans more.
                if (!item->Name().starts_with("\\Proj\\src"))
                    continue;
                // Changes in Proj carry no prefix, those of another view do: "Dev Branch src\a".
                if (item->Branch() != "Proj")
                    text += item->Branch() + " ";
                // The 6 is the length of "\Proj\", so \Proj\src\a prints as src\a; the filter
                // above ensures the name is long enough.
                text += KindText(item->ChangeKind()) + " " + item->Name().substr(6);
                // The earlier name is shown for a rename or an undelete, where it tells what the
                // change goes back to; either kind is enough. An edit or a branch may have a
                // previous revision too, but prints without it.
                if (const auto& previous = item->PreviousRevision();
                    previous && item->HasChangeKind(CommonChangeKind::Rename | CommonChangeKind::Undelete))
                    text +=
                        "<-" + (previous->Name().size() > 6 ? previous->Name().substr(6) : previous->Name());
                // The previous name did not pass the filter and may be as short as \Proj, five
                // characters, where substr(6) would throw; hence the length check before this.
                text += "; ";
            }
        return text;
    }
    static std::string KindText(CommonChangeKind kind) {
        std::string text;
        // The fixed order makes combined kinds print one way only, as in "Edit|Undelete" or
        // "Branch|Edit", which the expected texts rely on. A kind outside this list prints
        // nothing.
        for (auto [bit, name] : {std::pair{CommonChangeKind::Add, "Add"},
                                 {CommonChangeKind::Branch, "Branch"},
                                 {CommonChangeKind::Delete, "Delete"},
                                 {CommonChangeKind::Edit, "Edit"},
                                 {CommonChangeKind::Rename, "Rename"},
                                 {CommonChangeKind::Undelete, "Undelete"}})
            if (HasAnyKind(kind, bit))
                text += (text.empty() ? "" : "|") + std::string(name);
        return text;
    }

    // Declaration order is load-bearing: session is constructed from store.Folder(), so store
    // comes first, and destruction runs backwards, so the provider goes before the endpoint and
    // session it refers to.
    StarTeamTestStore store;
    ScanSession session;
    std::unique_ptr<StarTeamProvider> endpoint;
    std::unique_ptr<StarTeamAnalysisProvider> provider;
};

TEST(StarTeamRevisionScan, CollectedRevisionsTurnMovesIntoRevisionsAndFollowTheWalksModes) {
    struct Row {
        const char* What;
        std::string Script;
        std::vector<std::string> Mapped;
        std::vector<std::pair<std::string, std::string>> Settings;
        std::string View, Path, Expected;
    };
    // The parent's file gets revisions 1.0, 1.1 and 1.2 before Dev exists. The edit in Dev then
    // starts a branch at 1.2, numbered 1.2.1.0. Three rows share this script, so their results
    // differ only through mapping and mode.
    const std::string parentAndChild = "add Proj:src/a/f.txt \"1\"\nedit Proj:src/a/f.txt \"2\"\n"
                                       "edit Proj:src/a/f.txt \"3\"\nview Dev parent=Proj\n"
                                       "edit Dev:src/a/f.txt \"dev\"\n";
    const Row rows[] = {
        {"a file never moved lies in its folder at every revision",
         "add Proj:src/a/f.txt \"1\"\nedit Proj:src/a/f.txt \"2\" by=bob\n",
         {"Proj:\\Proj\\src"},
         {},
         "Proj",
         "src\\a\\f.txt",
         "1.0 Proj a ann; 1.1 Proj a bob; "},
        {"a move between revisions 2 and 3 is a revision of its own, by the mover, in the new folder",
         "add Proj:src/a/f.txt \"1\"\nedit Proj:src/a/f.txt \"2\"\nmove Proj:src/a/f.txt Proj:src/b by=bob\n"
         "edit Proj:src/b/f.txt \"3\"\n",
         {"Proj:\\Proj\\src"},
         {},
         "Proj",
         "src\\b\\f.txt",
         "1.0 Proj a ann; 1.1 Proj a ann; 1.1 Proj b bob; 1.2 Proj b ann; "},
        {"a child with StopAtBranchRoot stops at the parent's last revision before the branch",
         parentAndChild,
         {"Proj:\\Proj\\src", "Dev:\\Proj\\src"},
         {},
         "Dev",
         "src\\a\\f.txt",
         "1.2 Proj a ann; 1.2.1.0 Dev a ann; "},
        {"a child with AllRevisions goes down to the first version",
         parentAndChild,
         {"Proj:\\Proj\\src", "Dev:\\Proj\\src"},
         {{"BranchedFileScanMode", "AllRevisions"}},
         "Dev",
         "src\\a\\f.txt",
         "1.0 Proj a ann; 1.1 Proj a ann; 1.2 Proj a ann; 1.2.1.0 Dev a ann; "},
        {"a standalone child with BranchedRevisionsOnly keeps its own revisions only",
         parentAndChild,
         {"Dev:\\Proj\\src"},
         {{"StandaloneBranchMode", "BranchedRevisionsOnly"}},
         "Dev",
         "src\\a\\f.txt",
         "1.2.1.0 Dev a ann; "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        ScanRig rig(row.Script, row.Mapped);
        // The key alone picks the mode here and the value is not parsed; a row wanting another
        // mode needs a case of its own. The rig is built without these settings.
        for (const auto& [key, value] : row.Settings) {
            if (key == "BranchedFileScanMode")
                rig.provider->BranchedFileScanMode =
                    StarTeamAnalysisProvider::BranchedFileScanModeType::AllRevisions;
            if (key == "StandaloneBranchMode")
                rig.provider->StandaloneBranchMode =
                    StarTeamAnalysisProvider::StandaloneBranchModeType::BranchedRevisionsOnly;
        }
        // Collected does not build the tree itself. It is built after the modes are set, so they
        // are in place for all that follows.
        rig.provider->BuildViewTree();
        EXPECT_EQ(rig.Collected(row.View, row.Path), row.Expected);
    }
}

// Users are numbered in the order of their script lines: ann 1 and bob 2 from the base, carl 3
// from this script. carl has no account, so his name comes from the user record, and 99 belongs to
// nobody and is given as text.
TEST(StarTeamRevisionScan, UserNamesComeFromTheAccountTheUserRecordOrTheNumber) {
    ScanRig rig("user carl \"Carl Record\" no-account\n", {"Proj:\\Proj\\src"});
    EXPECT_EQ(rig.provider->GetUserName(1), "ann");
    EXPECT_EQ(rig.provider->GetUserName(3), "Carl Record");
    EXPECT_EQ(rig.provider->GetUserName(99), "99");
}

TEST(StarTeamRevisionScan, EachKindOfBaseConfigurationGivesItsBranchTime) {
    // The dates are spread so that a wrong source shows: the file changes on 2 and 3 January, the
    // label's time is half an hour after the first change, and the child views are created on 4
    // January. A view fixed to the label must not give the second change's date.
    ScanRig rig("add Proj:src/a/f.txt \"1\" at=2022-01-02T00:00:00Z\n"
                "label Proj L view time=2022-01-02T00:30:00Z\n"
                "edit Proj:src/a/f.txt \"2\" at=2022-01-03T00:00:00Z\n"
                "promotion-state Proj Ready label=L\n"
                "view ByLabel parent=Proj label=L at=2022-01-04T00:00:00Z\n"
                "view ByTime parent=Proj time=2022-01-02T12:00:00Z at=2022-01-04T00:01:00Z\n"
                "view ByState parent=Proj state=Ready at=2022-01-04T00:02:00Z\n"
                "view Floating parent=Proj at=2022-01-04T00:03:00Z\n",
                {"Proj:\\Proj\\src"});
    rig.provider->BuildViewTree();
    const auto time = [&](const char* view) {
        return rig.provider->GetViewBranchTime(rig.View(view)).ToIsoString();
    };
    EXPECT_EQ(time("Proj"), "2022-01-01T00:00:00.000Z");
    // The time of the label, neither the change half an hour before it nor the view's creation two
    // days later.
    EXPECT_EQ(time("ByLabel"), "2022-01-02T00:30:00.000Z");
    EXPECT_EQ(time("ByTime"), "2022-01-02T12:00:00.000Z");
    // At its creation the state's view shows the labelled revision: its latest change.
    EXPECT_EQ(time("ByState"), "2022-01-02T00:00:00.000Z");
    // A floating view follows its parent, so there is no fixed point to take and its creation
    // counts.
    EXPECT_EQ(time("Floating"), "2022-01-04T00:03:00.000Z");

    // A label that cannot be read: the creation time.
    ScanRig failing(
        "label Proj L view\nview ByLabel parent=Proj label=L at=2022-01-04T00:00:00Z\nfail labels\n",
        {"Proj:\\Proj\\src"});
    failing.provider->BuildViewTree();
    EXPECT_EQ(failing.provider->GetViewBranchTime(failing.View("ByLabel")).ToIsoString(),
              "2022-01-04T00:00:00.000Z");
}

TEST(StarTeamRevisionScan, AServerRefusalIsTriedOnceMoreAndASecondOnePropagates) {
    {
        // count=1 uses up the failure on the first read, and the second read succeeds without the
        // caller noticing.
        ScanRig rig("add Proj:src/a/f.txt \"1\"\nfail history Proj:src/a/f.txt count=1\n",
                    {"Proj:\\Proj\\src"});
        rig.provider->BuildViewTree();
        EXPECT_EQ(rig.Collected("Proj", "src\\a\\f.txt"), "1.0 Proj a ann; ");
    }
    ScanRig rig("add Proj:src/a/f.txt \"1\"\nfail history Proj:src/a/f.txt count=2\n", {"Proj:\\Proj\\src"});
    rig.provider->BuildViewTree();
    // With count=2 the repeated read fails as well, and the server's own exception type has to
    // arrive unchanged, not wrapped.
    EXPECT_THROW(rig.Collected("Proj", "src\\a\\f.txt"), st::ServerException);
}

// The view and the property are what a user needs to find the cause, so the message is searched
// for both and its wording is left free.
TEST(StarTeamRevisionScan, AMissingPropertyNamesTheViewAndTheProperty) {
    ScanRig rig("add Proj:src/a/f.txt \"1\"\ndrop-property File DotNotation\n", {"Proj:\\Proj\\src"});
    try {
        rig.provider->Analyze();
        // Reached only if the analysis did not throw. An exception of another type passes the
        // catch below and fails the test too.
        ADD_FAILURE() << "no failure";
    } catch (const toolkit::MigrationException& failure) {
        const std::string text = failure.what();
        EXPECT_NE(text.find("view Proj"), std::string::npos) << text;
        EXPECT_NE(text.find("DotNotation"), std::string::npos) << text;
    }
}

TEST(StarTeamRevisionScan, SearchOnlyMappedFoldersReadsNeitherUnmappedFilesNorUnmappedSubtrees) {
    // Only src is mapped. attic holds a file and a subfolder, so both checks have something to
    // skip: reading a file's history and walking further down.
    const std::string script =
        "add Proj:src/a/f.txt \"1\"\nadd Proj:attic/x.txt \"x\"\nmkdir Proj:attic/deep\n";
    for (bool only : {false, true}) {
        SCOPED_TRACE(only ? "only mapped folders" : "every folder");
        ScanRig rig(script, {"Proj:\\Proj\\src"}, {{"SearchOnlyMappedFolders", only ? "true" : "false"}});
        // Called for the analysis, which fills the processed sets; the text is not needed.
        rig.Changes();
        // Looked up by path after the scan. The lookup works with the setting on as well, so a
        // file the scan skipped can still be named here.
        const st::Item x = rig.Item("Proj", "attic\\x.txt");
        EXPECT_EQ(rig.provider->ProcessedFiles().contains(x.ItemID()), !only);
        const auto attic = rig.provider->FindFolderByPath(rig.View("Proj"), "\\Proj\\attic\\deep");
        ASSERT_TRUE(attic);
        EXPECT_EQ(rig.provider->ProcessedFolders().contains(attic->ItemID()), !only);
        // The mapped file must be read in both modes; otherwise a scan that skipped everything
        // would satisfy the checks above.
        EXPECT_TRUE(rig.provider->ProcessedFiles().contains(rig.Item("Proj", "src\\a\\f.txt").ItemID()));
    }
}

TEST(StarTeamClassification, EachShapeOfHistoryBecomesItsChanges) {
    struct Row {
        const char* What;
        std::string Script;
        std::vector<std::string> Mapped;
        std::string Expected;
        std::vector<std::pair<std::string, std::string>> Settings = {};
    };
    // The base script makes these folders before a row's own commands, so the rows that map Proj
    // start with them. attic is outside the mapping and does not appear.
    const std::string folders = "Add src; Add src\\a; Add src\\b; ";
    const std::vector<std::string> src = {"Proj:\\Proj\\src"};
    // The parent has an add as old.txt and a rename to new.txt, then Child adds an edit. With
    // inherited names on, all three take new.txt, so the rename has nothing left to rename and
    // becomes an edit: Add, Edit, Edit. With them off the result is Add old.txt, Rename, Edit.
    const std::string inherited = "add Proj:src/a/old.txt \"1\"\nrename Proj:src/a/old.txt new.txt\n"
                                  "view Child parent=Proj\nedit Child:src/a/new.txt \"child\"\n";
    // What counts is the mapped area, not the view. In the row that leaves and returns to the same
    // path, the move to attic is a delete, the edit there gives no change, and the move back is
    // Edit|Undelete, which brings the contents changed meanwhile. A folder coming back is added
    // anew, with an add for each file in it, since only the folder has a move of its own.
    const Row rows[] = {
        {"adds then edits", "add Proj:src/a/f.txt \"1\"\nedit Proj:src/a/f.txt \"2\"\n", src,
         folders + "Add src\\a\\f.txt; Edit src\\a\\f.txt; "},
        {"a rename", "add Proj:src/a/f.txt \"1\"\nrename Proj:src/a/f.txt g.txt\n", src,
         folders + "Add src\\a\\f.txt; Rename src\\a\\g.txt<-src\\a\\f.txt; "},
        {"a move between mapped folders", "add Proj:src/a/f.txt \"1\"\nmove Proj:src/a/f.txt Proj:src/b\n",
         src, folders + "Add src\\a\\f.txt; Rename src\\b\\f.txt<-src\\a\\f.txt; "},
        {"out of the mapped area and back to the same path",
         "add Proj:src/a/f.txt \"1\"\nmove Proj:src/a/f.txt Proj:attic\nedit Proj:attic/f.txt \"away\"\n"
         "move Proj:attic/f.txt Proj:src/a\n",
         src,
         folders + "Add src\\a\\f.txt; Delete src\\a\\f.txt; Edit|Undelete src\\a\\f.txt<-src\\a\\f.txt; "},
        {"out of the mapped area and back to another path",
         "add Proj:src/a/f.txt \"1\"\nmove Proj:src/a/f.txt Proj:attic\nmove Proj:attic/f.txt Proj:src/b\n",
         src,
         folders + "Add src\\a\\f.txt; Delete src\\a\\f.txt; Edit|Undelete src\\b\\f.txt<-src\\a\\f.txt; "},
        {"a folder renamed twice", "rename Proj:src/a a2\nrename Proj:src/a2 a3\n", src,
         folders + "Rename src\\a2<-src\\a; Rename src\\a3<-src\\a2; "},
        {"a folder coming back into the mapped area brings its contents",
         "add Proj:src/a/f.txt \"1\"\nmove Proj:src/a Proj:attic\nmove Proj:attic/a Proj:src/b\n", src,
         folders + "Add src\\a\\f.txt; Delete src\\a; Add src\\b\\a; Add src\\b\\a\\f.txt; "},
        {"a child created after the parent's last change branches once",
         "add Proj:src/a/f.txt \"1\"\nedit Proj:src/a/f.txt \"2\"\nview Dev parent=Proj\n",
         {"Proj:\\Proj\\src", "Dev:\\Proj\\src"},
         folders + "Add src\\a\\f.txt; Edit src\\a\\f.txt; Dev Branch src; Dev Branch src\\a; "
                   "Dev Branch src\\a\\f.txt; Dev Branch src\\b; "},
        // Its last revision before the branch was made through a share in an unscanned view.
        {"a child branched from a file the parent's line did not make last: Branch and Edit",
         "add Proj:src/a/f.txt \"1\"\nview Side parent=Proj kind=blank\nshare Proj:src/a/f.txt Side:\n"
         "edit Side:f.txt \"2\"\nview Dev parent=Proj\n",
         {"Proj:\\Proj\\src", "Dev:\\Proj\\src"},
         folders + "Add src\\a\\f.txt; Edit src\\a\\f.txt; Dev Branch src; Dev Branch src\\a; "
                   "Dev Branch|Edit src\\a\\f.txt; Dev Branch src\\b; "},
        {"inherited names on: the inherited revisions take the name at the branch",
         inherited,
         {"Child:\\Proj\\src"},
         "Child Add src; Child Add src\\a; Child Add src\\b; Child Add src\\a\\new.txt; "
         "Child Edit src\\a\\new.txt; Child Edit src\\a\\new.txt; "},
        {"inherited names off: they keep their own",
         inherited,
         {"Child:\\Proj\\src"},
         "Child Add src; Child Add src\\a; Child Add src\\b; Child Add src\\a\\old.txt; "
         "Child Rename src\\a\\new.txt<-src\\a\\old.txt; Child Edit src\\a\\new.txt; ",
         {{StarTeamAnalysisProvider::UseInheritedNamesKey, "false"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // These settings go through the session, unlike the scan modes of the collection test,
        // which are set on the provider.
        ScanRig rig(row.Script, row.Mapped, row.Settings);
        EXPECT_EQ(rig.Changes(), row.Expected);
    }
}

TEST(StarTeamClassification, ARetriedFileHistoryGivesEachRevisionOnceAndAnIgnoredOneKeepsWhatItRead) {
    // The file's second revision lies in a folder not walked yet whose history fails (twice, past
    // the one retry): the folder's prompt answers Abort, so the file's history fails after its
    // first revision.
    const std::string script = "add Proj:src/a/f.txt \"1\"\nmove Proj:src/a/f.txt Proj:src/b\n"
                               "move Proj:src/b/f.txt Proj:src/a\nfail history Proj:src/b count=2\n";
    struct Row {
        const char* What;
        core::PromptAnswer FileAnswer;
        std::string Expected;
    };
    const Row rows[] = {
        {"Retry reads the whole history again", core::PromptAnswer::Retry,
         "Add src; Add src\\a; Add src\\b; Add src\\a\\f.txt; Rename src\\b\\f.txt<-src\\a\\f.txt; "
         "Rename src\\a\\f.txt<-src\\b\\f.txt; "},
        {"Ignore keeps the revisions read before the failure", core::PromptAnswer::Ignore,
         "Add src; Add src\\a; Add src\\b; Add src\\a\\f.txt; "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // A new prompt per row, so answers left from one row cannot serve the next and the count
        // of questions starts at zero.
        auto prompt = std::make_shared<core::ScriptedUserPrompt>();
        // Answers are used in the order of the questions: the folder asks first, from inside the
        // file's history, then the file.
        prompt->PushAnswer(core::PromptAnswer::Abort);
        prompt->PushAnswer(row.FileAnswer);
        core::UserPrompt::Install(prompt);
        // "None" replaces the rig's Abort; with Abort in place the scripted answers would not be
        // asked for.
        ScanRig rig(script, {"Proj:\\Proj\\src"}, {{"AutomaticErrorPromptAction", "None"}});
        EXPECT_EQ(rig.Changes(), row.Expected);
        // Exactly two questions: the folder's and the file's. A third would mean that a failure
        // came up again after the answer.
        EXPECT_EQ(prompt->Asked().size(), 2u);
        // The prompt is installed for the whole process and would stay for later tests. The checks
        // above are EXPECTs, so a failed one still gets here.
        core::UserPrompt::Install(nullptr);
    }
}

TEST(StarTeamClassification, AViewScannedAgainAfterAFailureReadsEveryItemAgain) {
    // The file's history fails past its one retry; its prompt answers Abort, the view's Retry.
    auto prompt = std::make_shared<core::ScriptedUserPrompt>();
    // The file's Abort hands the failure on to the view, whose Retry starts the scan of that view
    // again.
    prompt->PushAnswer(core::PromptAnswer::Abort);
    prompt->PushAnswer(core::PromptAnswer::Retry);
    core::UserPrompt::Install(prompt);
    ScanRig rig("add Proj:src/a/f.txt \"1\"\nfail history Proj:src/a/f.txt count=2\n", {"Proj:\\Proj\\src"},
                {{"AutomaticErrorPromptAction", "None"}});
    // Each change appears once. Items still marked as read from the first attempt would be left
    // out, and changes kept from it would appear twice.
    EXPECT_EQ(rig.Changes(), "Add src; Add src\\a; Add src\\b; Add src\\a\\f.txt; ");
    EXPECT_EQ(prompt->Asked().size(), 2u);
    core::UserPrompt::Install(nullptr);
}

} // namespace
} // namespace vantrel::converters::starteam
