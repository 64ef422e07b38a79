// The analysis driver over real stand-in stores: the view tree and the parents-first walk, the
// error prompt and its retries, the settings checks, replay and the consolidation cut.

#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "converters/starteam/tests/StarTeamTestStore.h"
#include "platform/core/Files.h"
#include "platform/core/ScriptedUserPrompt.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace vantrel::converters::starteam {
namespace {

using testing::StarTeamTestStore;
namespace st = vantrel::starteam;

// Runs StarTeamAnalysisProvider against a store scripted from text and checks which views it
// keeps, in what order it scans them and what it does when a scan fails. RecordingProvider
// replaces the scan with a recorded stub, while the tree building, the walk, the prompt and the
// undoing of failed work are the real ones. The fixture ties a store, an endpoint and a session
// together. The endpoint is given a plain pointer to the session, so a test that attaches a
// shorter-lived one has to attach the fixture's again. Mappings and settings go into the session
// before Analyze or BuildViewTree runs.
class TestSession : public StarTeamVersionControlSession {
public:
    // The message log goes to the configuration's folder.
    explicit TestSession(const std::string& folder = {}) {
        // An empty folder skips Configure altogether; of the tests here, the retry test alone
        // passes one.
        if (!folder.empty()) {
            toolkit::SessionSetup setup;
            setup.Id = "st-test-session";
            setup.ConfigurationFolder = folder;
            Configure(std::move(setup));
        }
    }
    // Maps the project's root folder in each named view: "Dev" becomes Dev:\Proj going to $/T/Dev.
    // Names are not checked here, so "Nowhere" or "*" reach the provider as they are. Entries are
    // appended, so a second call on one session adds to the first.
    void Map(const std::vector<std::string>& views, const std::vector<std::string>& cloaked = {}) {
        for (const std::string& view : views)
            Mappings().push_back({view + ":\\Proj", "$/T/" + view, false});
        for (const std::string& view : cloaked)
            Mappings().push_back({view + ":\\Proj", "$/T/" + view, true});
        // Has to follow both loops, as it works on the mappings they add.
        BuildBranchMappings();
    }
};

// Records the views it is given instead of scanning them; a view named in Failures fails that
// many attempts, each after adding a changeset, so a Retry shows whether the failed attempt's work
// was taken back.
class RecordingProvider : public StarTeamAnalysisProvider {
public:
    using StarTeamAnalysisProvider::StarTeamAnalysisProvider;
    // Failures still to come, by view name. A view that was never entered counts as 0 and
    // succeeds.
    std::map<std::string, int> Failures;
    // One entry per call of ScanView, failed ones included, while Scanned gets a name once the
    // attempt has passed the throw.
    std::vector<std::string> Attempts;
    std::vector<std::string> Scanned;

protected:
    // Leaves its traces first and throws afterwards, so a failing attempt has already put a
    // changeset and a processed item into the provider. If the provider did not take them back,
    // the counts in the retry test would come out too high.
    void ScanView(const st::View& view) override {
        Attempts.push_back(view.Name());
        auto changeset = std::make_shared<StarTeamChangeset>();
        auto item = std::make_shared<StarTeamHistoryItem>();
        item->SetName("\\Proj\\src\\a.txt");
        item->SetBranch(view.Name());
        // Differs for each attempt: the first gets 101, its retry 102. With one fixed id, a
        // leftover of the failed attempt would be overwritten in ProcessedFiles() and go
        // unnoticed.
        item->ItemId = 100 + static_cast<int>(Attempts.size());
        changeset->Files().push_back(item);
        Changesets().push_back(changeset);
        ProcessedFiles()[item->ItemId] = true;
        // Counts down at each attempt: with 1 the first attempt throws and the second passes.
        // Going below zero does no harm, since the test is for more than 0.
        if (Failures[view.Name()]-- > 0)
            throw std::runtime_error("the view " + view.Name() + " cannot be read");
        Scanned.push_back(view.Name());
    }
};

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.ApplyFile("views.st");
        endpoint = store.Endpoint("Proj");
        endpoint->AttachSession(&session);
        session.SetConsoleOutput(false);
    }
    void TearDown() override {
        // Detached while the session still exists, before the members are destroyed.
        endpoint->AttachSession(nullptr);
        // The prompt is installed for the whole process, not for this fixture, so a scripted one
        // would otherwise still be there for the next test.
        core::UserPrompt::Install(nullptr);
    }
    std::unique_ptr<RecordingProvider> Provider() {
        auto provider = std::make_unique<RecordingProvider>(*endpoint, "Proj", session);
        // Retries follow at once instead of holding up the test.
        provider->RetryWait = std::chrono::milliseconds(0);
        return provider;
    }
    // "view<-parent" per tree entry, in ViewID order.
    static std::string TreeText(RecordingProvider& provider) {
        std::string text;
        // The second part of an entry is the parent's ViewID, or nothing for a root, which then
        // reads "Proj<-".
        for (const auto& [id, parent] : provider.Tree())
            text +=
                provider.GetView(id).Name() + "<-" + (parent ? provider.GetView(*parent).Name() : "") + " ";
        return text;
    }
    static std::string Joined(const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names)
            text += name + " ";
        return text;
    }

    // The order matters for destruction, which runs backwards: the endpoint goes first, then the
    // session it was attached to, then the store.
    StarTeamTestStore store;
    TestSession session;
    std::unique_ptr<StarTeamProvider> endpoint;
};

TEST_F(ProviderTest, TheViewTreeAndTheParentsFirstWalkFollowTheViewKindsAndMappings) {
    struct Row {
        const char* What;
        bool ScanAllViews;
        std::vector<std::string> Mapped;
        std::string Tree;
        std::string Scanned;
    };
    // The scan order goes level by level: in the first row Dev and RefChild hang on Proj and come
    // before DevChild, which is one level deeper. Unmapped views such as Blank stay in that tree
    // but are not scanned. Twin appears twice because two views share the name, one under Dev and
    // one under Proj.
    const Row rows[] = {
        {"all views: an unmapped reference view drops out and its child hangs on the root",
         true,
         {"Proj", "Dev", "DevChild", "RefChild"},
         "Proj<- Dev<-Proj DevChild<-Dev RefChild<-Proj Blank<- Share<-Proj Twin<-Dev Twin<-Proj ",
         "Proj Dev RefChild DevChild "},
        {"a mapped child alone: the branch views above it up to the root",
         false,
         {"DevChild"},
         "Proj<- Dev<-Proj DevChild<-Dev ",
         "DevChild "},
        {"a mapped reference view stays, and its child starts a tree of its own",
         true,
         {"Ref", "RefChild", "Blank"},
         "Proj<- Dev<-Proj DevChild<-Dev Ref<- RefChild<- Blank<- Share<-Proj Twin<-Dev Twin<-Proj ",
         "Ref RefChild Blank "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // A new session per row, because Map appends and the mappings of the row before would
        // still count.
        TestSession fresh;
        fresh.SetConsoleOutput(false);
        endpoint->AttachSession(&fresh);
        fresh.Settings().SetBool("ScanAllViews", row.ScanAllViews);
        fresh.Map(row.Mapped);
        RecordingProvider provider(*endpoint, "Proj", fresh);
        // No BuildViewTree call is needed first: Analyze builds the tree that TreeText reads
        // below.
        EXPECT_TRUE(provider.Analyze());
        EXPECT_EQ(TreeText(provider), row.Tree);
        EXPECT_EQ(Joined(provider.Scanned), row.Scanned);
        // The analysed-history files lie in the working directory.
        EXPECT_TRUE(std::filesystem::exists(endpoint->WorkingDirectory() + "/" +
                                            StarTeamAnalysisProvider::AnalysisFileName));
        EXPECT_TRUE(std::filesystem::exists(endpoint->WorkingDirectory() + "/" +
                                            StarTeamAnalysisProvider::FinalAnalysisFileName));
    }
    // The last row's session ended with the loop, so the endpoint must not keep pointing at it.
    endpoint->AttachSession(&session);
}

TEST_F(ProviderTest, TheTreeQueriesWalkTreeParentsAndRecordedParents) {
    // Dev, between the two, is left unmapped, so the tree parent of DevChild and its nearest
    // mapped ancestor are different views.
    session.Map({"Proj", "DevChild"});
    auto provider = Provider();
    provider->BuildViewTree();
    const st::View devChild = provider->GetView(3), dev = provider->GetView(2), proj = provider->GetView(1);
    EXPECT_EQ(provider->GetParentView(devChild)->Name(), "Dev");
    EXPECT_FALSE(provider->GetParentView(proj));
    EXPECT_EQ(provider->GetMappedAncestorView(devChild)->Name(), "Proj");
    // Accepts either no mapped ancestor or Proj; any other view fails.
    EXPECT_FALSE(provider->GetMappedAncestorView(dev) &&
                 provider->GetMappedAncestorView(dev)->Name() != "Proj");
    // The order of the arguments counts: the lower view comes first, and the swapped pair below
    // gives false.
    EXPECT_TRUE(provider->IsMappedAtOrAbove(devChild, dev));
    EXPECT_TRUE(provider->IsMappedAtOrAbove(devChild, proj));
    EXPECT_FALSE(provider->IsMappedAtOrAbove(dev, devChild));
    // Descent covers any depth, here DevChild (3) through Dev (2) to Proj (1), while a direct
    // child is one step down, so 3 under 1 is a descendant but not a direct child.
    EXPECT_TRUE(provider->IsDescendantById(3, 1));
    EXPECT_TRUE(provider->IsDirectChildById(3, 2));
    EXPECT_FALSE(provider->IsDirectChildById(3, 1));
    EXPECT_FALSE(provider->IsDescendantById(1, 3));
    // Fetched again after a recycle, with the caches emptied.
    auto again = provider->RecycleConnection(devChild);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ViewID(), 3);
}

TEST_F(ProviderTest, MappedViewNamesMustNameOneViewAndTheTreeMustHaveItsParents) {
    struct Row {
        const char* What;
        bool ScanAllViews;
        std::vector<std::string> Mapped;
        // Text the exception must contain, so that the user can tell which mapping is wrong. The
        // search is case-sensitive: "twin" has to come back as the mapping spells it.
        std::string Named;
    };
    // RefChild fails here with ScanAllViews off, whereas with all views on, as in the tree test
    // above, it is hung on the root instead.
    const Row rows[] = {
        {"a name of no view", true, {"Proj", "Nowhere"}, "Nowhere"},
        {"a name of two views", true, {"Twin"}, "Twin"},
        {"a name of two views, only mapped views", false, {"twin"}, "twin"},
        {"the template key", false, {"*"}, "template key"},
        {"a branch view under an unmapped reference view alone", false, {"RefChild"}, "RefChild"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        TestSession fresh;
        endpoint->AttachSession(&fresh);
        fresh.Settings().SetBool("ScanAllViews", row.ScanAllViews);
        fresh.Map(row.Mapped);
        RecordingProvider provider(*endpoint, "Proj", fresh);
        try {
            provider.BuildViewTree();
            // Leaves the test at once, so later rows do not run; TearDown still detaches the
            // session.
            FAIL() << "built a tree";
        } catch (const toolkit::MigrationException& failure) {
            EXPECT_NE(std::string(failure.what()).find(row.Named), std::string::npos) << failure.what();
        }
    }
    endpoint->AttachSession(&session);
    // Making an endpoint for an unknown project succeeds; the failure is expected from
    // BuildViewTree.
    auto missing = store.Endpoint("Nothing");
    missing->AttachSession(&session);
    session.Map({"Proj"});
    RecordingProvider provider(*missing, "Nothing", session);
    EXPECT_THROW(provider.BuildViewTree(), toolkit::MigrationException);
    missing->AttachSession(nullptr);
}

TEST_F(ProviderTest, TheErrorPromptRetriesWithWhatTheFailedAttemptReadTakenBack) {
    struct Row {
        const char* What;
        std::string Automatic;
        std::vector<core::PromptAnswer> Answers;
        // How many attempts at Proj fail; Dev always succeeds.
        int Failures;
        bool Throws;
        std::string Attempts;
        // Changesets left after the run, one per view scanned with success. It is compared only in
        // rows that do not throw.
        std::size_t Changesets;
    };
    // With three failures and automatic Retry, Proj is tried four times and then Dev once, which
    // leaves two changesets. An Ignore also drops what the failed attempt added, so only Dev's
    // changeset stays.
    const Row rows[] = {
        {"a person's Retry, then success",
         "None",
         {core::PromptAnswer::Retry},
         1,
         false,
         "Proj Proj Dev ",
         2},
        {"a person's Ignore passes the view over",
         "None",
         {core::PromptAnswer::Ignore},
         1,
         false,
         "Proj Dev ",
         1},
        {"a person's Abort ends the run", "None", {core::PromptAnswer::Abort}, 1, true, "Proj ", 0},
        {"headless: Abort", "", {}, 1, true, "Proj ", 0},
        {"automatic Ignore", "Ignore", {}, 1, false, "Proj Dev ", 1},
        {"automatic Abort", "Abort", {}, 1, true, "Proj ", 0},
        {"automatic Retry until it works", "Retry", {}, 3, false, "Proj Proj Proj Proj Dev ", 2},
        {"automatic Retry gives up after ten failures", "Retry", {}, 100, true, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        TestSession fresh(store.Folder());
        fresh.SetConsoleOutput(false);
        endpoint->AttachSession(&fresh);
        fresh.Map({"Proj", "Dev"});
        // Keeps one changeset per successful scan, so that they can be counted.
        fresh.Settings().SetBool(StarTeamAnalysisProvider::DisableConsolidationKey, true);
        if (!row.Automatic.empty())
            fresh.Settings().SetValue("AutomaticErrorPromptAction", row.Automatic);
        std::shared_ptr<core::ScriptedUserPrompt> prompt;
        // Rows without answers run with no prompt installed: the setting alone decides, and where
        // that is missing too, the run aborts.
        if (!row.Answers.empty()) {
            prompt = std::make_shared<core::ScriptedUserPrompt>();
            for (auto answer : row.Answers)
                prompt->PushAnswer(answer);
            core::UserPrompt::Install(prompt);
        } else {
            core::UserPrompt::Install(nullptr);
        }
        RecordingProvider provider(*endpoint, "Proj", fresh);
        provider.RetryWait = std::chrono::milliseconds(0);
        provider.Failures["Proj"] = row.Failures;
        if (row.Throws) {
            EXPECT_ANY_THROW(provider.Analyze());
        } else {
            EXPECT_TRUE(provider.Analyze());
            EXPECT_EQ(provider.Changesets().size(), row.Changesets);
            // Only the successful attempts' items are left as read.
            EXPECT_EQ(provider.ProcessedFiles().size(), row.Changesets);
        }
        // An empty text stands for the row that runs out of retries: the first attempt plus the
        // allowed retries, however large that limit is. Its 100 failures are meant to outlast it.
        if (!row.Attempts.empty())
            EXPECT_EQ(Joined(provider.Attempts), row.Attempts);
        else
            EXPECT_EQ(provider.Attempts.size(), 1u + StarTeamAnalysisProvider::MaxAutomaticRetries);
        // Shows that the provider really asked, as an unused answer would still be queued.
        if (prompt)
            EXPECT_EQ(prompt->Remaining(), 0u);
    }
    endpoint->AttachSession(&session);
}

TEST_F(ProviderTest, SettingsOutOfRangeAreReplacedAndServerFeaturesTurnOptionsOff) {
    session.Settings().SetInt("TimeResolutionView", 0);
    session.Settings().SetInt("TimeResolutionRename", 1000);
    // Zero and negative intervals both come back as 1.
    session.Settings().SetInt("ItemDiscoveryConnectionRecycleInterval", 0);
    session.Settings().SetInt("LabelDiscoveryConnectionRecycleInterval", -5);
    // Entries that are no number ("x") or empty are skipped, and the blank before 7 is tolerated,
    // which leaves 7, 12 and 40.
    session.Settings().SetValue("BlackListItems", "12;x;;40; 7");
    // Names one optimisation, so the branch one has to stay on.
    session.Settings().SetValue("DisableOptimizations", "Labels");
    session.Settings().SetValue("StarTeamSDKCommunicationLogFile", store.Folder() + "/requests.log");
    auto provider = Provider();
    EXPECT_EQ(provider->TimeResolutionView(), 1000);
    EXPECT_EQ(provider->TimeResolutionRename(), 1000);
    EXPECT_EQ(provider->ItemDiscoveryConnectionRecycleInterval(), 1);
    EXPECT_EQ(provider->LabelDiscoveryConnectionRecycleInterval(), 1);
    EXPECT_EQ(provider->BlackList(), (std::set<std::int32_t>{7, 12, 40}));
    EXPECT_TRUE(provider->LabelOptimizationOff());
    EXPECT_FALSE(provider->BranchOptimizationOff());
    EXPECT_EQ(provider->CommunicationLogFile(), store.Folder() + "/requests.log");

    // One feature is reported as off and the other fails when asked. Neither may stop the
    // analysis; each turns off the option that depends on it.
    store.Apply("feature HasItemRevision off\nfeature HasDeletedItems failing\n");
    // A new endpoint, made after the store's features were changed.
    auto fresh = store.Endpoint("Proj");
    fresh->AttachSession(&session);
    session.Map({"Proj"});
    RecordingProvider checked(*fresh, "Proj", session);
    // The options are read after this call, since the features are checked during the analysis.
    ASSERT_TRUE(checked.Analyze());
    EXPECT_FALSE(checked.UseItemRevisions);
    EXPECT_EQ(checked.DeletedItemDiscoveryMode, StarTeamAnalysisProvider::DeletedItemDiscoveryModeType::None);
    fresh->AttachSession(nullptr);
}

} // namespace
} // namespace vantrel::converters::starteam
