// The analysis engine on its own: Process, the label-name rules, the action clean-up and the
// settings it reads.

#include "framework/CommonMigrationItem.h"
#include "framework/tests/CommonAnalysisEngineTestSupport.h"

#include "platform/core/Files.h"
#include "platform/toolkit/HighWaterMark.h"
#include "platform/toolkit/MigrationException.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace vantrel::framework::testconverter {
namespace {

using K = CommonChangeKind;

// Reads the session's message file back from disk, so a test sees what was really written to the
// log.
std::string Messages(EngineRig& rig) {
    const std::string path = rig.Session->MessageLog()->MessagesPath();
    return core::ReadFile(path);
}

TEST(AnalysisEngineProcess, AChangesetWithoutActionsIsSavedOnlyWhenForced) {
    EngineRig rig;
    // The rig maps only /src, so an item under /elsewhere gets no action and the changeset ends up
    // empty.
    auto outside = TcChangeset::Make("c1", "alice", "x", {TcItem::Make("/elsewhere/a.txt", K::Add)});
    EXPECT_EQ(rig.Engine->Process(outside), 0);
    EXPECT_TRUE(rig.Saved().empty());

    // Starts at -1, so that an event that never came can be told from one that reported zero
    // groups.
    int saved = -1;
    auto connection = rig.Session->AnalyzingChangeComplete.Connect(
        [&](toolkit::VersionControlSession&, const toolkit::GroupProcessedEventArgs& e) {
            saved = e.Count();
        });
    auto forced = TcChangeset::Make("c2", "alice", "x", {TcItem::Make("/elsewhere/b.txt", K::Add)});
    // Two different counts: Process returns the number of actions, here 0, while the event reports
    // the groups saved, here 1.
    EXPECT_EQ(rig.Engine->Process(forced, true), 0);
    EXPECT_EQ(saved, 1);
    const auto groups = rig.Saved();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_TRUE(groups[0].Actions.empty());
    EXPECT_EQ(groups[0].Owner, "alice");
}

// A folder, a file inside it and an unrelated file. The one dependency makes x.txt wait for its
// folder; y.txt depends on nothing and can go along with the folder in the first group.
std::shared_ptr<TcChangeset> TwoLevelChangeset() {
    auto folder = TcItem::Make("/src/dir", K::Add);
    folder->SetItemType(CommonItemType::Folder);
    auto child = TcItem::Make("/src/dir/x.txt", K::Add);
    auto other = TcItem::Make("/src/y.txt", K::Edit);
    auto changeset = TcChangeset::Make("c", "alice", "two levels", {folder, child, other});
    changeset->SetOrderFilesByDependency(true);
    changeset->AddFileDependency(folder, child);
    return changeset;
}

TEST(AnalysisEngineProcess, DependencyOrderSplitsAChangesetIntoGroupsSavedTogether) {
    EngineRig rig;
    // All three actions are counted over both groups: the folder and y.txt in the first, x.txt in
    // the second.
    EXPECT_EQ(rig.Engine->Process(TwoLevelChangeset()), 3);
    const auto groups = rig.Saved();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].Targets, (std::vector<std::string>{"$/P/dir", "$/P/y.txt"}));
    EXPECT_EQ(groups[1].Targets, std::vector<std::string>{"$/P/dir/x.txt"});
}

TEST(AnalysisEngineProcess, AFailureInALaterGroupSavesNoGroupOfTheChangeset) {
    EngineRig rig;
    // The item x.txt sits in the second group, so the failure comes when the first group already
    // has its actions. That first group must not be left behind in the database.
    rig.Engine->FailOn = "x.txt";
    EXPECT_THROW(rig.Engine->Process(TwoLevelChangeset()), toolkit::MigrationException);
    EXPECT_TRUE(rig.Saved().empty());
}

TEST(AnalysisEngineProcess, AChangesetsGroupsAndTheMarkArePromotedTogetherOrNotAtAll) {
    EngineRig rig;
    toolkit::HighWaterMark<int> mark(rig.Session->Id(), "LastChange", 0);
    rig.Manager->SetLastHighWaterMark(&mark);
    // The mark is updated inside the callable, so that its new value belongs to the same unit of
    // work as the groups and is kept or dropped with them.
    AnalyseThenPromote(*rig.Manager, [&] {
        rig.Engine->Process(TwoLevelChangeset());
        mark.Update(1);
    });
    auto groups = rig.Saved();
    ASSERT_EQ(groups.size(), 2u);
    for (const auto& group : groups) {
        EXPECT_EQ(group.Status, static_cast<int>(toolkit::ChangeStatus::Pending));
    }
    // A new mark object reads the value from the database. The local one would show its own value
    // in memory, whether or not that was stored.
    EXPECT_EQ(toolkit::HighWaterMark<int>(rig.Session->Id(), "LastChange", 0).Value(), 1);

    // A changeset whose analysis fails after its groups were saved and the mark moved: none of
    // its groups stays, and the stored mark still names the last whole changeset.
    EXPECT_THROW(AnalyseThenPromote(*rig.Manager,
                                    [&] {
                                        rig.Engine->Process(TwoLevelChangeset());
                                        mark.Update(2);
                                        throw toolkit::MigrationException("the next step failed");
                                    }),
                 toolkit::MigrationException);
    // The two groups are those of the first, successful call; the failed call has added none.
    EXPECT_EQ(rig.Saved().size(), 2u);
    EXPECT_EQ(toolkit::HighWaterMark<int>(rig.Session->Id(), "LastChange", 0).Value(), 1);
}

// Survives handler failures, as a converter may.
class TolerantEngine : public TcEngine {
public:
    using TcEngine::TcEngine;
    int Offered = 0;
    // Returning true tells Process to leave the failed item out and carry on, and Offered shows
    // how often it was asked.
    bool HandleMigrationException(const toolkit::MigrationException&) override {
        ++Offered;
        return true;
    }
};

TEST(AnalysisEngineProcess, AnAcceptedHandlerFailureGoesOnWithTheNextItem) {
    EngineRig rig;
    auto engine = std::make_shared<TolerantEngine>(rig.Session.get(), rig.Manager.get());
    engine->FailOn = "bad";
    auto changeset =
        TcChangeset::Make("c", "alice", "x",
                          {TcItem::Make("/src/a.txt", K::Add), TcItem::Make("/src/bad.txt", K::Add),
                           TcItem::Make("/src/c.txt", K::Add)});
    // Three items with one refused give two actions. The file after the refused one is still
    // handled, otherwise the count would be 1.
    EXPECT_EQ(engine->Process(changeset), 2);
    EXPECT_EQ(engine->Offered, 1);
}

TEST(AnalysisEngineProcess, AuthorsOfChangesWithActionsEnterTheUserMappingsOfTheSessionFile) {
    EngineRig rig;
    ASSERT_NE(rig.Engine->UserMappings(), nullptr);
    EXPECT_EQ(rig.Engine->UserMappingFile(), UserMappingStore::DefaultFilePath(rig.Database.Folder(), "tc1"));
    EngineRig relative({{"UserMappingFile", "maps/users.xml"}});
    EXPECT_EQ(relative.Engine->UserMappingFile(), relative.Database.Folder() + "/maps/users.xml")
        << "a relative file is below the configuration's folder";
    rig.Engine->Process(TcChangeset::Make("c1", "alice", "x", {TcItem::Make("/src/a.txt", K::Add)}));
    rig.Engine->Process(TcChangeset::Make("c2", "bob", "x", {TcItem::Make("/elsewhere/a.txt", K::Add)}));
    std::vector<std::string> users;
    for (const auto& user : rig.Engine->UserMappings()->Users()) {
        users.push_back(user.Identity());
    }
    EXPECT_EQ(users, std::vector<std::string>{"alice"}) << "bob's change made no actions";
}

TEST(AnalysisEngineProcess, ABrokenUserMappingFileFailsTheConstruction) {
    EngineRig rig;
    const std::string file = rig.Database.Folder() + "/broken.users.xml";
    core::WriteFileAtomically(file, "<UserMappings><User Name=");
    // The rig's own engine was built before this change and has read its settings already, so the
    // broken file is met only by the engine constructed below.
    rig.Session->Settings().SetValue("UserMappingFile", file);
    try {
        TcEngine engine(rig.Session.get(), rig.Manager.get());
        FAIL() << "no failure";
    } catch (const toolkit::MigrationException& e) {
        EXPECT_NE(std::string(e.what()).find("broken.users.xml"), std::string::npos) << e.what();
    }
}

TEST(AnalysisEngineProcess, LabelsTranslatedAsAListAreNotTranslatedAgain) {
    EngineRig rig({{"PrefixLabels", "p"}});
    auto label = TcChangeset::Make("v1", "alice", "", {TcItem::Make("/src/a.txt", K::Label)});
    // Marks the changeset as a label, so its name is subject to the label-name rules.
    label->SetType(CommonChangesetType::Tag);
    rig.Engine->TranslateLabelNames({label});
    // The repeated call and the later Process must both leave the name alone. Translating again
    // would put the prefix on twice and turn v1 into p_p_v1.
    rig.Engine->TranslateLabelNames({label});
    EXPECT_EQ(label->Name(), "p_v1");
    rig.Engine->Process(label);
    EXPECT_EQ(rig.Saved().at(0).Labels, std::vector<std::string>{"p_v1"});
}

TEST(AnalysisEngineHandlers, ARegisteredKindCannotBeRegisteredTwice) {
    EngineRig rig;
    // Asking for a handler first has the kinds of the algorithms registered before the test adds
    // one of its own, so that Edit is already taken.
    rig.Engine->GetHandler(K::Add);
    try {
        rig.Engine->AddChangeHandler(K::Edit, [](const auto&, const auto&) {});
        FAIL() << "no failure";
    } catch (const toolkit::MigrationException& e) {
        EXPECT_NE(std::string(e.what()).find("8"), std::string::npos) << e.what();
    }
    // A kind that has no handler yet is accepted without an exception.
    rig.Engine->AddChangeHandler(static_cast<K>(4096), [](const auto&, const auto&) {});
}

// One row: Setting is the RenameLabels text, with pairs written old:new and separated by
// semicolons, and Expected is the name that Label turns into.
struct RenameCase {
    const char* Name;
    const char* Setting;
    const char* Label;
    const char* Expected;
};

TEST(AnalysisEngineLabels, RenamePairsApplyTheFirstMatchOnly) {
    const std::string long62(62, 'x');
    // In the first row "a" occurs in "ac", so a:b applies and the search ends with "bc"; going on
    // to c:d would give "bd". A pair whose text does not occur is passed over, so q:r;c:d turns
    // "ac" into "ad".
    const RenameCase cases[] = {
        {"first matching pair only", "a:b;c:d", "ac", "bc"},
        {"every occurrence of the pair", "a:b", "aXa", "bXb"},
        {"no pair matches", "a:b", "zz", "zz"},
        {"the second pair when the first does not occur", "q:r;c:d", "ac", "ad"},
        {"entries with an empty or a third part are ignored", "x:;:y;a:b:c", "xya", "xya"},
        {"case-sensitive", "A:b", "a", "a"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        EngineRig rig({{"RenameLabels", row.Setting}});
        EXPECT_EQ(rig.Engine->TranslateLabelName(row.Label), row.Expected);
    }
    EngineRig rig({{"RenameLabels", "x:yy"}});
    // Each x becomes yy, so 62 characters would grow to 124. The name then stays as it was, and
    // the log says so instead of an exception being thrown.
    EXPECT_EQ(rig.Engine->TranslateLabelName(long62), long62) << "a rename past 63 characters is not made";
    EXPECT_NE(Messages(rig).find("not renamed"), std::string::npos);
}

TEST(AnalysisEngineLabels, APrefixIsLeftOffWhenTheNameWouldGrowPast63) {
    EngineRig rig({{"PrefixLabels", "p"}});
    EXPECT_EQ(rig.Engine->TranslateLabelName("v1"), "p_v1");
    // The prefix and its underscore add two characters: 61 become exactly 63 and still fit, while
    // 62 would become 64.
    const std::string fits(61, 'a');
    EXPECT_EQ(rig.Engine->TranslateLabelName(fits), "p_" + fits);
    const std::string tooLong(62, 'a');
    EXPECT_EQ(rig.Engine->TranslateLabelName(tooLong), tooLong);
    const std::string messages = Messages(rig);
    EXPECT_NE(messages.find("without the prefix"), std::string::npos);

    // The session id takes precedence over PrefixLabels when both are set. The id tc1 is the
    // default of MakeSession.
    EngineRig byId({{"PrefixLabelsWithSessionId", "True"}, {"PrefixLabels", "ignored"}});
    EXPECT_EQ(byId.Engine->TranslateLabelName("v1"), "tc1_v1");
}

TEST(AnalysisEngineLabels, ValidatedNamesAreTrimmedRepairedAndAtMost63) {
    EngineRig rig;
    // Dots and spaces at the end are removed in any mixture, not just one run of either.
    EXPECT_EQ(rig.Engine->ValidateLabelName("v1. . "), "v1");
    // Twelve characters are replaced, each by one underscore, so the length stays the same. The
    // last is the control character \x01; its escape ends before the m, which is not a hex digit.
    EXPECT_EQ(rig.Engine->ValidateLabelName("a/b:c*d?e\"f<g>h|i;j\\k@l\x01m"), "a_b_c_d_e_f_g_h_i_j_k_l_m");
    const std::string exactly63(63, 'a');
    EXPECT_EQ(rig.Engine->ValidateLabelName(exactly63), exactly63);
    // A name that is too long is refused, not cut, because two long names could become the same
    // label when shortened.
    EXPECT_THROW(rig.Engine->ValidateLabelName(std::string(64, 'a')), toolkit::MigrationException);
    // 63 characters of two bytes each are still 63 characters.
    std::string wide;
    for (int i = 0; i < 63; ++i) {
        // The finished name has 126 bytes, which a limit counted in bytes would refuse.
        wide += "\xc3\xa9";
    }
    EXPECT_EQ(rig.Engine->ValidateLabelName(wide), wide);
}

// One row: Include and Exclude are lists of regular expressions separated by semicolons, and an
// empty list sets no condition.
struct FilterCase {
    const char* Name;
    const char* Include;
    const char* Exclude;
    const char* Label;
    bool Passes;
};

TEST(AnalysisEngineLabels, NameFiltersIncludeThenExclude) {
    // The two lists work one after the other: rel-rc1 is let in by "rel" and then dropped by
    // "-rc". The pattern x* finds an empty match in abc, and counting that would let every name in
    // or shut every name out. Without an anchor, "rel" is found inside pre-release, whereas ^rel
    // is not.
    const FilterCase cases[] = {
        {"no patterns: every name", "", "", "anything", true},
        {"include matched anywhere", "rel", "", "pre-release", true},
        {"include not matched", "^rel", "", "pre-release", false},
        {"one of several includes", "^v;^rel", "", "release", true},
        {"exclude matched", "", "tmp", "tmp-build", false},
        {"only excludes: unmatched names pass", "", "tmp;wip", "release", true},
        {"exclude wins over include", "rel", "-rc", "rel-rc1", false},
        {"an empty match never counts", "x*", "", "abc", false},
        {"an empty match never excludes", "", "x*", "abc", true},
        {"case-sensitive", "REL", "", "rel", false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        EngineRig rig({{"IncludeLabels", row.Include}, {"ExcludeLabels", row.Exclude}});
        EXPECT_EQ(rig.Engine->PassesNameFilter(row.Label), row.Passes);
    }
}

TEST(AnalysisEngineLabels, AnInvalidPatternFailsAtConstructionNamingTheSetting) {
    for (const char* key : {"IncludeLabels", "ExcludeLabels"}) {
        SCOPED_TRACE(key);
        try {
            // The first pattern is valid and the second has an unclosed group, so the message must
            // single out the bad entry as well as the setting. The exception comes out of the
            // rig's constructor, where the engine is built.
            EngineRig rig({{key, "ok;rel("}});
            FAIL() << "no failure";
        } catch (const toolkit::MigrationException& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("rel("), std::string::npos) << e.what();
        }
    }
}

TEST(AnalysisEngineSettings, SkipMarkerCommentModifierAndLabelOwner) {
    EngineRig plain;
    EXPECT_FALSE(plain.Engine->HasSkipMarker("anything [skip]", "c1")) << "no marker set";
    EXPECT_EQ(plain.Engine->Modifier(), ResourceStrings::DefaultMigrationCommentModifier());
    // Without a LabelUserMapping setting, labels belong to the user the process runs as. The
    // lookup gives null for a user id without an entry, so the pointer is checked before its name
    // is read.
    passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(plain.Engine->LabelUserMapping(), user->pw_name);

    EngineRig set({{"SkipChangeMarker", "[skip]"},
                   {"MigrationChangeCommentModifier", " (from svn)"},
                   {"LabelUserMapping", "DOMAIN\\builder"}});
    EXPECT_TRUE(set.Engine->HasSkipMarker("fix [skip] this", "c1"));
    // The marker is compared with its case, and an empty comment does not contain it.
    EXPECT_FALSE(set.Engine->HasSkipMarker("fix [SKIP] this", "c1"));
    EXPECT_FALSE(set.Engine->HasSkipMarker("", "c1"));
    EXPECT_EQ(set.Engine->Modifier(), " (from svn)");
    EXPECT_EQ(set.Engine->LabelUserMapping(), "DOMAIN\\builder");
}

TEST(AnalysisEngineSettings, TheConversionHistoryIsAskedBySessionDirectionAndChange) {
    EngineRig rig;
    // Records a single entry; each query that follows changes one part of the key, so a match on
    // fewer than all three parts would show up.
    rig.Database.RecordMigrated("tc1", "File|x", 3);
    EXPECT_TRUE(
        rig.Engine->ExistsInConversionHistory("tc1", toolkit::MigrationDirection::SourceToTfs, "File|x"));
    EXPECT_FALSE(
        rig.Engine->ExistsInConversionHistory("tc1", toolkit::MigrationDirection::TfsToSource, "File|x"));
    EXPECT_FALSE(
        rig.Engine->ExistsInConversionHistory("tc2", toolkit::MigrationDirection::SourceToTfs, "File|x"));
    // The quotes are part of the change's name. The text is compared as one value, so it matches
    // nothing.
    EXPECT_FALSE(rig.Engine->ExistsInConversionHistory("tc1", toolkit::MigrationDirection::SourceToTfs,
                                                       "File|x' OR '1'='1"));
}

// One row: Target and Source are the action's server paths, an empty Source means that no source
// item is set, and Kept tells whether the action remains in the group.
struct ActionCase {
    const char* Name;
    toolkit::ChangeAction Action;
    const char* Target;
    const char* Source;
    bool Kept;
};

TEST(AnalysisEngineActions, RenamesOntoThemselvesAndChangesOfATeamProjectFolderAreDropped) {
    using A = toolkit::ChangeAction;
    // A rename is dropped only when both paths are identical including case, so $/P/a to $/P/A
    // stays. On the team project folder $/P an add is dropped, while a label and an externals
    // action stay; the root $/ is not treated as a team project folder.
    const ActionCase cases[] = {
        {"rename onto its own path", A::Rename, "$/P/a", "$/P/a", false},
        {"rename that only changes case", A::Rename, "$/P/A", "$/P/a", true},
        {"rename to another path", A::Rename, "$/P/b", "$/P/a", true},
        {"add of the team project folder", A::Add, "$/P", "", false},
        {"add below the team project", A::Add, "$/P/a", "", true},
        {"a label on the team project", A::Label, "$/P", "", true},
        {"an externals action on the team project", A::ExternalsEdit, "$/P", "", true},
        {"the root", A::Delete, "$/", "", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        EngineRig rig;
        auto group = rig.Manager->Create("g");
        auto action = group->CreateAction(row.Action, toolkit::ItemType::File);
        action->SetTargetTargetItem(TfsItem(row.Target, rig.Session.get()));
        // Tests the first character, so the empty text leaves the target source unset instead of
        // creating an item with an empty path.
        if (*row.Source) {
            action->SetTargetSourceItem(TfsItem(row.Source, rig.Session.get()));
        }
        action->SetLabel("l");
        group->AddAction(action);
        rig.Engine->ValidateActions(*group);
        EXPECT_EQ(group->ActionCount(), row.Kept ? 1u : 0u);
    }
}

TEST(AnalysisEngineActions, ServerPathsAreRepairedAndOverLongOnesRefused) {
    EngineRig rig;
    auto group = rig.Manager->Create("g");
    auto action = group->CreateAction(toolkit::ChangeAction::Add, toolkit::ItemType::File);
    // Kept in a variable because ValidateActions repairs the path inside this item, and the test
    // reads it there afterwards.
    auto target = TfsItem("$/P/a:b.txt", rig.Session.get());
    action->SetTargetTargetItem(target);
    group->AddAction(action);
    rig.Engine->ValidateActions(*group);
    EXPECT_EQ(target->ServerPath().find(':'), std::string::npos) << target->ServerPath();

    auto tooLong = group->CreateAction(toolkit::ChangeAction::Add, toolkit::ItemType::File);
    // With its four leading characters the path is 304 long. The first action in the group was
    // repaired above and passes, so the exception is due to this one.
    tooLong->SetTargetTargetItem(TfsItem("$/P/" + std::string(300, 'x'), rig.Session.get()));
    group->AddAction(tooLong);
    EXPECT_THROW(rig.Engine->ValidateActions(*group), toolkit::MigrationException);

    EngineRig dropping({{"DropLongPaths", "true"}});
    // The same path under DropLongPaths: the action is taken out of the group and no exception is
    // thrown.
    auto kept = dropping.Manager->Create("g");
    auto longAction = kept->CreateAction(toolkit::ChangeAction::Add, toolkit::ItemType::File);
    longAction->SetTargetTargetItem(TfsItem("$/P/" + std::string(300, 'x'), dropping.Session.get()));
    kept->AddAction(longAction);
    EXPECT_NO_THROW(dropping.Engine->ValidateActions(*kept));
    EXPECT_EQ(kept->ActionCount(), 0u) << "what the target cannot hold is left out, not migrated";
}

// A path is cleaned once and remembered as clean, so the second time it must be judged as the
// first: by its kind (a path within the file limit can be over the folder limit), and a path that
// needed a repair or was too long is repaired or left out again in every later group.
TEST(AnalysisEngineActions, APathJudgedBeforeIsJudgedTheSameForEachKindAndEachGroup) {
    EngineRig rig({{"DropLongPaths", "true"}});
    // The prefix $/P/ has four characters, so the whole path is exactly 250 long.
    const std::string between = "$/P/" + std::string(250 - 4, 'x'); // over the folder limit only
    struct Step {
        std::string Path;
        toolkit::ItemType Type;
        bool Kept;
        std::string Stored; // the path kept, when kept
    };
    // The same path alternates between file and folder, so a remembered verdict for one kind would
    // give a wrong answer for the other. The repaired and the over-long path each come twice in a
    // row, so the second time meets whatever was remembered from the first.
    const Step steps[] = {
        {between, toolkit::ItemType::File, true, between},
        {between, toolkit::ItemType::Folder, false, ""},
        {between, toolkit::ItemType::File, true, between},
        {between, toolkit::ItemType::Folder, false, ""},
        {"$/P/a:b.txt", toolkit::ItemType::File, true, "$/P/a_b.txt"},
        {"$/P/a:b.txt", toolkit::ItemType::File, true, "$/P/a_b.txt"},
        {"$/P/" + std::string(300, 'y'), toolkit::ItemType::File, false, ""},
        {"$/P/" + std::string(300, 'y'), toolkit::ItemType::File, false, ""},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        // The index was raised in the trace line above, so "step 0" works on group g1. One rig
        // serves all the steps, because a new engine would have forgotten the earlier paths.
        auto group = rig.Manager->Create("g" + std::to_string(index));
        auto action = group->CreateAction(toolkit::ChangeAction::Add, step.Type);
        auto target = TfsItem(step.Path, rig.Session.get());
        action->SetTargetTargetItem(target);
        group->AddAction(action);
        rig.Engine->ValidateActions(*group);
        // Stops the test on a wrong count, as the later steps build on what the engine remembers
        // from this one.
        ASSERT_EQ(group->ActionCount(), step.Kept ? 1u : 0u);
        if (step.Kept) {
            EXPECT_EQ(target->ServerPath(), step.Stored);
        }
    }
}

TEST(AnalysisEngineActions, APathWithAnEmptySegmentIsRefusedNamingIt) {
    // One row: Source is null when the target path is the one at fault. When it is set, the target
    // is valid and the source item's path has the empty segment.
    struct Case {
        const char* Name;
        const char* Target;
        const char* Source; // the source item's file, when set
    };
    const Case cases[] = {
        {"target", "$/P/main//tmp/x", nullptr},
        {"target right after the root", "$//P/x", nullptr},
        {"source item", "$/P/main/tmp/x", "main//tmp/x"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        EngineRig rig;
        auto group = rig.Manager->Create("g");
        auto action = group->CreateAction(toolkit::ChangeAction::Add, toolkit::ItemType::File);
        action->SetTargetTargetItem(TfsItem(row.Target, rig.Session.get()));
        if (row.Source) {
            action->SetSourceItem(std::make_shared<CommonMigrationItem>(rig.Session.get(), row.Source, "1"));
        }
        group->AddAction(action);
        try {
            rig.Engine->ValidateActions(*group);
            // Records the failure without leaving the test, so the remaining rows are still tried;
            // FAIL would return from the function.
            ADD_FAILURE() << "accepted";
        } catch (const toolkit::MigrationException& failure) {
            // The message has to quote the path that is at fault: in the last row that is
            // main//tmp/x from the source item, not the valid target.
            const std::string named = row.Source ? row.Source : row.Target;
            EXPECT_NE(std::string(failure.what()).find("'" + named + "'"), std::string::npos)
                << failure.what();
        }
    }
}

} // namespace
} // namespace vantrel::framework::testconverter
