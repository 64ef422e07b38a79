// The analysis engine over a replayed history: the mode settings handed to the provider, the
// high-water mark (empty, in the list, never reached), the skip marker, labels already migrated
// or already queued, the label filter, unmapped changesets moving the mark, and a failure that
// keeps the mark at the last finished changeset.

#include "converters/starteam/tests/StarTeamEngineTestSupport.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

namespace vantrel::converters::starteam {
namespace {

using namespace testing;
using Provider = StarTeamAnalysisProvider;

// c1..c5 of view Proj (c4 of an unmapped view), a label dated among them and one at the end. A
// replayed history's labels come after its other changesets, as scanned ones do.
struct History {
    std::shared_ptr<StarTeamChangeset> c1 =
        Change("2021-01-01T10:00:00Z", "Proj", "\\Proj\\a.txt", 1, CommonChangeKind::Add, "first");
    std::shared_ptr<StarTeamChangeset> c2 =
        Change("2021-01-01T10:01:00Z", "Proj", "\\Proj\\b.txt", 2, CommonChangeKind::Add, "second");
    // Dated between c2 and c3, so a mark at c3 lies after it; the tests use this to show that
    // labels are not passed over by date.
    std::shared_ptr<StarTeamChangeset> l1 =
        LabelChange("2021-01-01T10:01:30Z", "rel-1", "Proj", "\\Proj\\a.txt", 1);
    std::shared_ptr<StarTeamChangeset> c3 =
        Change("2021-01-01T10:02:00Z", "Proj", "\\Proj\\c.txt", 3, CommonChangeKind::Add, "third");
    // View Other has no mapping in these tests, so this changeset never becomes a group, yet it
    // can be the high-water mark.
    std::shared_ptr<StarTeamChangeset> c4 =
        Change("2021-01-01T10:03:00Z", "Other", "\\Proj\\x.txt", 9, CommonChangeKind::Add, "elsewhere");
    std::shared_ptr<StarTeamChangeset> c5 =
        Change("2021-01-01T10:04:00Z", "Proj", "\\Proj\\b.txt", 2, CommonChangeKind::Edit, "fifth");
    // No other changeset of the history touches d.txt, so a run told to fail on that name fails at
    // this label alone.
    std::shared_ptr<StarTeamChangeset> l2 =
        LabelChange("2021-01-01T10:05:00Z", "rel-2", "Proj", "\\Proj\\d.txt", 4);

    // This is date order, with the first label in the middle. The expected groups further down
    // list the labels after all other changesets, which is the order they are queued in.
    std::vector<std::shared_ptr<StarTeamChangeset>> All() const { return {c1, c2, l1, c3, c4, c5, l2}; }
    // Uses nothing of its own History, so it serves lists of changesets from another one as well.
    std::vector<std::string> Ids(const std::vector<std::shared_ptr<StarTeamChangeset>>& list) const {
        std::vector<std::string> ids;
        for (const auto& changeset : list)
            ids.push_back(changeset->ChangesetIdentifier());
        return ids;
    }
};

TEST(StarTeamAnalysisEngine, TheMarkDecidesWhereARunResumesAndLabelsAreLookedAtWhateverIt) {
    History h;
    struct Row {
        const char* What;
        std::vector<toolkit::Setting> Settings;
        std::string Mark; // before the run
        std::vector<std::shared_ptr<StarTeamChangeset>> Groups;
        // In each row this is c5: the labels are handled after it and do not move the mark.
        std::shared_ptr<StarTeamChangeset> MarkAfter;
    };
    // The pointer is copied but the changeset is not, so the comment is set on the caller's own
    // object.
    auto comment = [](std::shared_ptr<StarTeamChangeset> changeset, const std::string& text) {
        changeset->SetComment(text);
        return changeset;
    };
    // A second History is needed because the comments are written into its changesets; marking
    // those of h would alter the input of the rows below.
    History skipped;
    comment(skipped.c3, "third [skip]");
    comment(skipped.l1, "label [skip]");
    const Row rows[] = {
        {"an empty mark processes every changeset", {}, "", {h.c1, h.c2, h.c3, h.c5, h.l1, h.l2}, h.c5},
        {"a mark at the third File changeset skips three, but not the label among them",
         {},
         h.c3->ChangesetIdentifier(),
         {h.c5, h.l1, h.l2},
         h.c5},
        {"an unmapped changeset can be the mark", {}, h.c4->ChangesetIdentifier(), {h.c5, h.l1, h.l2}, h.c5},
        {"the label filter leaves a label out without moving the mark",
         {{"ExcludeLabels", "rel-2"}},
         "",
         {h.c1, h.c2, h.c3, h.c5, h.l1},
         h.c5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        EngineRig rig(row.Settings);
        rig.WriteHistory(h.All());
        // An empty mark is not stored at all, so that row starts like a first run.
        if (!row.Mark.empty())
            rig.SetMark(row.Mark);
        rig.Run();
        EXPECT_EQ(rig.Groups(), h.Ids(row.Groups));
        EXPECT_EQ(rig.StoredMark(), row.MarkAfter->ChangesetIdentifier());
    }
    {
        SCOPED_TRACE("the skip marker passes a changeset over and moves the mark to it (a label's does not)");
        EngineRig rig(std::vector<toolkit::Setting>{{"SkipChangeMarker", "[skip]"}});
        // The marked c3 is the last changeset besides the label. The mark moves to it although it
        // gives no group, and stays there although the marked label comes after it.
        rig.WriteHistory({skipped.c1, skipped.c2, skipped.c3, skipped.l1});
        rig.Run();
        EXPECT_EQ(rig.Groups(), h.Ids({skipped.c1, skipped.c2}));
        EXPECT_EQ(rig.StoredMark(), skipped.c3->ChangesetIdentifier());
    }
    {
        SCOPED_TRACE("an unmapped last changeset moves the mark");
        EngineRig rig;
        rig.WriteHistory({h.c1, h.c2, h.c4});
        rig.Run();
        EXPECT_EQ(rig.Groups(), h.Ids({h.c1, h.c2}));
        // c4 gives no group but still becomes the mark, so the next run need not look at it again.
        EXPECT_EQ(rig.StoredMark(), h.c4->ChangesetIdentifier());
    }
}

TEST(StarTeamAnalysisEngine, AMarkNoChangesetMatchesFailsTheRunBeforeAnythingIsQueued) {
    History h;
    // The second mark does belong to the history, but to a label, and a label is not accepted as a
    // place to resume from.
    for (const std::string& mark : {std::string("File:no-such-change"), h.l1->ChangesetIdentifier()}) {
        SCOPED_TRACE(mark);
        EngineRig rig;
        rig.WriteHistory(h.All());
        rig.SetMark(mark);
        // Caught by hand rather than with EXPECT_THROW, because the message has to name the mark
        // that was not found.
        try {
            rig.Run();
            ADD_FAILURE() << "the run went on";
        } catch (const toolkit::MigrationException& failure) {
            EXPECT_NE(std::string(failure.what()).find(mark), std::string::npos) << failure.what();
        }
        // Even c1, the first in the history, must not be queued: the run may not start work before
        // it knows that the mark exists.
        EXPECT_TRUE(rig.Groups().empty());
        // The stored mark is left as it was, so the same failure comes again until someone changes
        // it.
        EXPECT_EQ(rig.StoredMark(), mark);
    }
}

TEST(StarTeamAnalysisEngine, ALabelMigratedOrQueuedBeforeIsNeverQueuedAgain) {
    History h;
    {
        SCOPED_TRACE("recorded in the conversion history");
        EngineRig rig;
        rig.WriteHistory(h.All());
        rig.RecordMigrated(h.l1->ChangesetIdentifier(), 7);
        rig.Run();
        // Only the recorded label is missing; the second label and all mapped changes are queued
        // as usual.
        EXPECT_EQ(rig.Groups(), h.Ids({h.c1, h.c2, h.c3, h.c5, h.l2}));
    }
    {
        SCOPED_TRACE("queued by a run that failed after it");
        EngineRig rig;
        rig.WriteHistory(h.All());
        // The argument makes the run fail on d.txt, which is the second label, after every change
        // and the first label are done.
        EXPECT_THROW(rig.Run("d.txt"), toolkit::MigrationException);
        // The mark stays at the last change finished; the first label is queued already.
        EXPECT_EQ(rig.StoredMark(), h.c5->ChangesetIdentifier());
        EXPECT_EQ(rig.Groups(), h.Ids({h.c1, h.c2, h.c3, h.c5, h.l1}));
        // The mark at c5 passes over all the changes, but labels are looked at regardless of it.
        // The first is found among the queued groups and left alone, so only the second is added.
        rig.Run();
        EXPECT_EQ(rig.Groups(), h.Ids({h.c1, h.c2, h.c3, h.c5, h.l1, h.l2}));
        // A run over the same history again finds nothing new.
        rig.Run();
        // Six groups are the four mapped changes and the two labels, each queued once over three
        // runs.
        EXPECT_EQ(rig.Groups().size(), 6u);
    }
}

TEST(StarTeamAnalysisEngine, TheModeSettingsReachTheProviderByNameAndAnUnknownValueKeepsTheDefault) {
    struct Row {
        const char* Key;
        // Null means that the setting is absent, which gives the default an unknown value is
        // compared with.
        const char* Value;
        // Each reader turns its property into an int, so one table can hold modes of different
        // enum types.
        std::function<int(Provider&)> Read;
        int Expected;
    };
    const auto label = [](Provider& p) { return static_cast<int>(p.LabelDiscoveryMode); };
    const auto deleted = [](Provider& p) { return static_cast<int>(p.DeletedItemDiscoveryMode); };
    const auto logging = [](Provider& p) { return static_cast<int>(p.LoggingMode()); };
    const auto touchup = [](Provider& p) { return static_cast<int>(p.FolderTimestampTouchupMode); };
    const auto standalone = [](Provider& p) { return static_cast<int>(p.StandaloneBranchMode); };
    const auto branched = [](Provider& p) { return static_cast<int>(p.BranchedFileScanMode); };
    // The setting disables what the property enables, so "true" is expected to read as 0 and an
    // absent setting as 1.
    const auto itemRevisions = [](Provider& p) { return p.UseItemRevisions ? 1 : 0; };
    // The unknown values Loud, Twice, Some and Deep expect the same number as the absent row of
    // their key: for instance 1 for BranchedFileScanMode, both absent and with Deep.
    const Row rows[] = {
        {"LabelDiscoveryMode", nullptr, label, 1},
        {"LabelDiscoveryMode", "None", label, 2},
        {"LabelDiscoveryMode", "FileBased", label, 0},
        {"LabelDiscoveryMode", "LabelViewBased", label, 1},
        {"LabelDiscoveryMode", "ViewBased", label, 1},
        {"DeletedItemDiscoveryMode", nullptr, deleted, 0},
        {"DeletedItemDiscoveryMode", "Scan", deleted, 1},
        {"DeletedItemDiscoveryMode", "PersistentScan", deleted, 2},
        {"DeletedItemDiscoveryMode", "None", deleted, 4},
        {"DeletedItemDiscoveryMode", "recyclebin", deleted, 0},
        {"LoggingMode", nullptr, logging, 0},
        {"LoggingMode", "Verbose", logging, 1},
        {"LoggingMode", "Loud", logging, 0},
        {"FolderTimestampTouchupMode", nullptr, touchup, 0},
        {"FolderTimestampTouchupMode", "SinglePass", touchup, 1},
        {"FolderTimestampTouchupMode", "Off", touchup, 2},
        {"FolderTimestampTouchupMode", "Twice", touchup, 0},
        {"StandaloneBranchMode", nullptr, standalone, 0},
        {"StandaloneBranchMode", "BranchedRevisionsOnly", standalone, 1},
        {"StandaloneBranchMode", "Some", standalone, 0},
        {"BranchedFileScanMode", nullptr, branched, 1},
        {"BranchedFileScanMode", "AllRevisions", branched, 0},
        {"BranchedFileScanMode", "Deep", branched, 1},
        {"ForceItemRevisionDisabled", nullptr, itemRevisions, 1},
        {"ForceItemRevisionDisabled", "true", itemRevisions, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Key) + "=" + (row.Value ? row.Value : "(absent)"));
        std::vector<toolkit::Setting> settings;
        if (row.Value)
            settings.push_back({row.Key, row.Value});
        // Settings go in when the rig is built, so each row needs its own rig, engine and
        // provider.
        EngineRig rig(settings);
        TestAnalysisEngine engine(rig.session, *rig.manager);
        HistoryWriter provider(*rig.session.Provider(), "Proj", rig.session);
        engine.ApplySettings(provider);
        EXPECT_EQ(row.Read(provider), row.Expected);
    }

    // The label filter and the label user reach the provider as the engine has them.
    EngineRig rig({{"ExcludeLabels", "tmp-.*"},
                   {"LabelUserMapping", "builder"},
                   {"DeletedItemExternalScanFile", "/tmp/deleted.txt"}});
    TestAnalysisEngine engine(rig.session, *rig.manager);
    HistoryWriter provider(*rig.session.Provider(), "Proj", rig.session);
    engine.ApplySettings(provider);
    // Stops here if the engine set no filter, since the next lines call it.
    ASSERT_TRUE(provider.PassesLabelFilter);
    EXPECT_TRUE(provider.PassesLabelFilter("rel-1"));
    // The exclusion is a pattern: "tmp-.*" matches tmp-1, which is refused, but not rel-1, which
    // passes.
    EXPECT_FALSE(provider.PassesLabelFilter("tmp-1"));
    EXPECT_EQ(provider.LabelUserMapping, "builder");
    // Only the path is compared; the test creates no such file.
    EXPECT_EQ(provider.DeletedItemExternalScanFile, "/tmp/deleted.txt");
}

TEST(StarTeamAnalysisEngine, TheEngineRefusesABackwardManagerAndSkipAnalysisReadsNothing) {
    EngineRig rig;
    // Everything here suits the engine except the direction, which is the reverse of the one it
    // analyses, and the constructor itself refuses it.
    toolkit::SqlChangeGroupingMananger backward(std::make_shared<StarTeamMigrationItemSerializer>(),
                                                std::make_shared<toolkit::TfsMigrationItemSerialzier>(),
                                                &rig.session, toolkit::MigrationDirection::TfsToSource);
    EXPECT_THROW(TestAnalysisEngine(rig.session, backward), toolkit::MigrationException);

    History h;
    EngineRig skipping(std::vector<toolkit::Setting>{{"SkipAnalysis", "true"}});
    // The same history gives six groups in a normal run, so having none afterwards is the work of
    // the setting and not of empty input.
    skipping.WriteHistory(h.All());
    skipping.Run();
    EXPECT_TRUE(skipping.Groups().empty());
    // No mark is stored either, so a later run without the setting starts from the beginning.
    EXPECT_EQ(skipping.StoredMark(), "");
}

} // namespace
} // namespace vantrel::converters::starteam
