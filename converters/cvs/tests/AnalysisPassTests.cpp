// The engine's own passes over small histories (case differences, orphans, delete splitting,
// mapping line endings), its settings (encodings, binary overrides) and the change algorithms'
// actions.

#include "EngineFixture.h"
#include "LogBuilder.h"
#include "converters/cvs/CVSAnalysisAlgorithms.h"
#include "converters/cvs/CVSEncodings.h"
#include "converters/cvs/CVSMappingHelper.h"
#include "converters/cvs/CVSMigrationEngine.h"
#include "converters/cvs/CVSMigrationItem.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <gtest/gtest.h>

namespace vantrel::converters::cvs {
namespace {

using framework::CommonChangeKind;
using framework::CommonChangesetType;
using framework::ToInt;
using test::EngineFixture;
using test::LogFile;
using test::LogRevision;
using test::Mapping;

// The commit id is "c", the number and the date's digits: 1.1 at 2024-01-01 10:00:00 gives
// "c1.120240101100000". Two files whose revisions share number and date therefore share a commit
// id, which is how a test puts them into one changeset.
LogRevision Rev(std::string number, std::string date, std::string state = "Exp",
                std::string comment = "change") {
    LogRevision revision;
    revision.Number = std::move(number);
    revision.Date = std::move(date);
    revision.State = std::move(state);
    revision.Comment = std::move(comment);
    revision.CommitId = "c" + revision.Number;
    // The first 19 characters are the date and time; the offset after them stays out of the id.
    for (char c : revision.Date.substr(0, 19)) {
        if (c >= '0' && c <= '9') {
            revision.CommitId += c;
        }
    }
    return revision;
}

// One line per changeset: its files as "name revision kind", with "->prev" for a predecessor.
std::vector<std::string> Lines(const CVSAnalysisEngine::ChangesetList& changesets) {
    std::vector<std::string> lines;
    for (const auto& changeset : changesets) {
        std::string line;
        for (const auto& file : changeset->ReadOnlyFiles()) {
            line += (line.empty() ? "" : ", ") + file->Name() + " " + file->Revision() + " " +
                    std::to_string(ToInt(file->ChangeKind()));
            if (file->PreviousRevision()) {
                // The apostrophe marks a predecessor that sits in another changeset, so "1.2
                // 8->1.1'" is an edit whose 1.1 was made in a different one.
                line += "->" + file->PreviousRevision()->Revision() +
                        (file->PreviousRevision()->Changeset() == changeset ? "" : "'");
            }
        }
        lines.push_back(line);
    }
    return lines;
}

// Returns a placeholder instead of throwing when there is no log or no file, so that a failed
// search for a message prints what was found.
std::string MessageLog(const EngineFixture& fixture) {
    const auto& log = fixture.Session->MessageLog();
    if (!log) {
        return "(no message log)";
    }
    try {
        return core::ReadFile(log->MessagesPath());
    } catch (const std::exception&) {
        return "(no messages)";
    }
}

TEST(AnalysisPassTest, CaseDifferencesAreReportedOrTheSecondSpellingIsDropped) {
    const std::string log = test::BuildLog({
        LogFile{"ReadMe.txt",
                {},
                {Rev("1.2", "2024-01-03 10:00:00 +0000", "dead"), Rev("1.1", "2024-01-01 10:00:00 +0000")}},
        LogFile{"README.TXT",
                {},
                {Rev("1.2", "2024-01-04 10:00:00 +0000"), Rev("1.1", "2024-01-02 10:00:00 +0000")}},
        // First seen after the other spelling's latest revision is dead: no conflict.
        LogFile{"readme.txt", {}, {Rev("1.1", "2024-01-05 10:00:00 +0000")}},
    });
    struct Row {
        const char* Policy;
        std::vector<std::string> Expected;
        std::size_t Errors;
    };
    const Row rows[] = {
        {"Ignore",
         {"/ReadMe.txt 1.1 1", "/README.TXT 1.1 1", "/ReadMe.txt 1.2 4->1.1'", "/README.TXT 1.2 8->1.1'",
          "/readme.txt 1.1 1"},
         2},
        {"DropDuplicateFiles", {"/ReadMe.txt 1.1 1", "/ReadMe.txt 1.2 4->1.1'", "/readme.txt 1.1 1"}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Policy);
        // A new fixture for each policy keeps the message log and the parsed items of one row out
        // of the next.
        EngineFixture fixture({Mapping("/", "$/Sample/trunk")}, {{"CaseDifferenceHandler", row.Policy}});
        auto& store = fixture.ParseLog(log);
        // The pass edits this copy of the list; the store's own list keeps its entries, though
        // both point to the same changesets.
        auto changesets = store.ConsolidatedChangesets;
        fixture.Engine->HandleCaseDifferences(changesets, store.Branches);
        EXPECT_EQ(Lines(changesets), row.Expected);
        const std::string messages = MessageLog(fixture);
        EXPECT_NE(messages.find("/ReadMe.txt and /README.TXT"), std::string::npos) << messages;
        std::size_t errors = 0;
        // Counts the error entries by searching again from one character past the last hit.
        for (auto at = messages.find("<type>Error</type>"); at != std::string::npos;
             at = messages.find("<type>Error</type>", at + 1)) {
            ++errors;
        }
        EXPECT_EQ(errors, row.Errors) << messages;
    }
}

TEST(AnalysisPassTest, ARevisionOnABranchWithoutANameIsDroppedWithItsSuccessors) {
    EngineFixture fixture({Mapping("/", "$/Sample/trunk")});
    // 1.2.2.x has no symbolic name (its tag was deleted): its Branch stays empty.
    auto& store = fixture.ParseLog(test::BuildLog(
        {LogFile{"a.txt",
                 {},
                 {Rev("1.3", "2024-01-04 10:00:00 +0000"), Rev("1.2", "2024-01-02 10:00:00 +0000"),
                  Rev("1.1", "2024-01-01 10:00:00 +0000"), Rev("1.2.2.2", "2024-01-05 10:00:00 +0000"),
                  Rev("1.2.2.1", "2024-01-03 10:00:00 +0000")}}}));
    auto changesets = store.ConsolidatedChangesets;
    fixture.Engine->DropOrphans(changesets);
    EXPECT_EQ(Lines(changesets),
              (std::vector<std::string>{"/a.txt 1.1 1", "/a.txt 1.2 8->1.1'", "/a.txt 1.3 8->1.2'"}));
    // Dropping takes the items out of the changesets only: the file's revision list still holds
    // them, marked as orphans.
    const auto& revisions = store.FileRevisions.at("/a.txt");
    EXPECT_EQ(
        std::count_if(revisions.begin(), revisions.end(), [](const auto& item) { return item->IsOrphan; }),
        2);
    // Both dropped revisions must be named in the messages, so that a user can see what was not
    // migrated.
    const std::string messages = MessageLog(fixture);
    EXPECT_NE(messages.find("1.2.2.1"), std::string::npos) << messages;
    EXPECT_NE(messages.find("1.2.2.2"), std::string::npos) << messages;
}

// A file whose first revision is dead is added and deleted in one step, kind 5, which is the add
// (1) and the delete (4) together. The pass leaves the add where it was and puts the delete into a
// new changeset directly after it.
TEST(AnalysisPassTest, ADeletionCombinedWithAChangeMovesIntoAChangesetOfItsOwn) {
    EngineFixture fixture({Mapping("/", "$/Sample/trunk")});
    auto& store = fixture.ParseLog(test::BuildLog({
        LogFile{"a.txt", {}, {Rev("1.1", "2024-01-01 10:00:00 +0000", "dead", "born dead")}},
        LogFile{"b.txt",
                {},
                {Rev("1.2", "2024-01-02 10:00:00 +0000", "Exp", "back"),
                 Rev("1.1", "2024-01-01 10:00:00 +0000", "dead", "born dead")}},
    }));
    auto changesets = store.ConsolidatedChangesets;
    // The combined kind has to come out of the parser first; without it the pass would have
    // nothing to split and the rest would prove nothing.
    ASSERT_EQ(Lines(changesets),
              (std::vector<std::string>{"/a.txt 1.1 5, /b.txt 1.1 5", "/b.txt 1.2 512->1.1'"}));
    fixture.Engine->SplitDeletes(changesets);
    // The add, then the delete right after it; the later undelete starts from the delete.
    EXPECT_EQ(Lines(changesets),
              (std::vector<std::string>{"/a.txt 1.1 1, /b.txt 1.1 1",
                                        "/a.txt 1.1 4->1.1', /b.txt 1.1 4->1.1'", "/b.txt 1.2 512->1.1'"}));
    // The text "1.1'" fits the add and the delete alike, as both carry revision 1.1, so the
    // changeset itself is compared: the undelete has to start from the delete.
    EXPECT_EQ(changesets[2]->ReadOnlyFiles()[0]->PreviousRevision()->Changeset(), changesets[1]);
    EXPECT_EQ(changesets[1]->Type(), CommonChangesetType::File);
    // Actions refer to changesets by identifier, so the new one must not share that of the
    // changeset it was split from.
    EXPECT_NE(changesets[1]->ChangesetIdentifier(), changesets[0]->ChangesetIdentifier());
}

TEST(AnalysisPassTest, MappingLineEndingsApplyToFilesWithoutTheirOwnWhenAMappingAsksWindowsOrUnix) {
    const std::string log =
        test::BuildLog({LogFile{"a.txt", {}, {Rev("1.1", "2024-01-01 10:00:00 +0000")}},
                        LogFile{"b.gif", {}, {Rev("1.1", "2024-01-01 10:00:00 +0000")}, "b"}});
    struct Row {
        toolkit::LineEndingType Mapped;
        toolkit::LineEndingType Text, Binary;
    };
    using L = toolkit::LineEndingType;
    // The third row shows the limit of the pass: a mapping that asks for Text leaves a text file
    // at Default.
    const Row rows[] = {
        {L::Windows, L::Windows, L::Binary}, {L::Unix, L::Unix, L::Binary}, {L::Text, L::Default, L::Binary}};
    for (const Row& row : rows) {
        // The pass writes into the items, so each row parses the log afresh.
        EngineFixture fixture({Mapping("/", "$/Sample/trunk", false, row.Mapped)});
        auto changesets = fixture.ParseLog(log).ConsolidatedChangesets;
        fixture.Engine->ApplyMappingLineEndings(changesets);
        const auto& files = changesets.front()->ReadOnlyFiles();
        ASSERT_EQ(files.size(), 2u);
        EXPECT_EQ(files[0]->LineEndings, row.Text) << files[0]->Name();
        EXPECT_EQ(files[1]->LineEndings, row.Binary) << "a -kb file stays binary whatever the mapping asks";
    }
}

// Upper and lower case are taken alike, code page numbers turn into encoding names ("CP28591" into
// "ISO-8859-1"), and a known name comes back in capitals.
TEST(EncodingSettingTest, NamesCodePagesAndUnknownTexts) {
    const std::pair<const char*, const char*> rows[] = {
        {"", ""},
        {"utf-8", ""},
        {"CP65001", ""},
        {"cp1252", "WINDOWS-1252"},
        {"CP1250", "WINDOWS-1250"},
        {"CP28591", "ISO-8859-1"},
        {"CP28605", "ISO-8859-15"},
        {"CP1200", "UTF-16LE"},
        {"cp20127", "ASCII"},
        {"utf-16le", "UTF-16LE"},
        {"iso-8859-2", "ISO-8859-2"},
        {"CP0", ""},
    };
    for (const auto& [text, expected] : rows) {
        EXPECT_EQ(CVSEncodings::Resolve("LogFileEncoding", text), expected) << text;
    }
    // An unknown code page number, an unknown name and a number with a letter behind it must all
    // be refused.
    for (const char* bad : {"CP4242", "KLINGON", "CP12x"}) {
        try {
            CVSEncodings::Resolve("ClientOutputEncoding", bad);
            // ADD_FAILURE does not leave the loop, so the remaining values are still tried.
            ADD_FAILURE() << bad << " was taken";
        } catch (const toolkit::MigrationException& failure) {
            // The message has to hold both the setting's name and the refused value, or a user
            // with several encoding settings could not tell which one to correct.
            EXPECT_NE(std::string(failure.what()).find("ClientOutputEncoding"), std::string::npos)
                << failure.what();
            EXPECT_NE(std::string(failure.what()).find(bad), std::string::npos) << failure.what();
        }
    }
}

TEST(BinaryOverridesTest, EntriesAreLowerCasedTrimmedAndGivenTheirDot) {
    using Set = std::map<std::string, bool>;
    // The six entries between the semicolons shrink to three: empty and blank ones vanish, ".GIF"
    // is lowered, and "jpg" and " png " receive their dot after trimming.
    EXPECT_EQ(CVSMigrationEngine::ParseBinaryOverrides(".GIF;jpg;;  ; png ;"),
              (Set{{".gif", true}, {".jpg", true}, {".png", true}}));
    EXPECT_EQ(CVSMigrationEngine::ParseBinaryOverrides("gif; jpg"), (Set{{".gif", true}, {".jpg", true}}))
        << "a blank after ';' must not leave .jpg a text file";
    EXPECT_TRUE(CVSMigrationEngine::ParseBinaryOverrides("").empty());
}

// The actions of one item through the handler of its kind.
struct Algorithms {
    // Three mappings cover the cases the tests need: the trunk, a branch "BR", and a cloaked
    // folder that lies inside the trunk's root.
    Algorithms()
        : Fixture({Mapping("/", "$/Sample/trunk"), Mapping("BR:/", "$/Sample/BR"),
                   Mapping("/secret", "$/x", true)}),
          Code(Fixture.Session.get()) {}
    std::shared_ptr<toolkit::ChangeGrouping> Group() { return Fixture.Manager->Create("group"); }
    // "(none)" stands for a null item as well as for one that is not a TFS item, since the cast
    // gives null for both.
    static std::string Path(const std::shared_ptr<toolkit::IMigrationItem>& item) {
        auto* tfs = dynamic_cast<toolkit::TfsMigrationItem*>(item.get());
        return tfs ? tfs->ServerPath() : "(none)";
    }
    // Code is built from the fixture's raw session pointer, and members are built in declaration
    // order, so Fixture must stay ahead of Code; it is then also destroyed after it.
    EngineFixture Fixture;
    CVSAnalysisAlgorithms Code;
};

// Links both ways, the item to its changeset and the changeset's file list to the item, as the
// actions read the changeset through the item.
std::shared_ptr<CVSHistoryItem> Item(const std::string& name, const std::string& revision,
                                     const std::string& branch,
                                     const std::shared_ptr<CVSChangeset>& changeset) {
    auto item = std::make_shared<CVSHistoryItem>();
    item->SetName(name);
    item->SetRevision(revision);
    item->SetBranch(branch);
    item->SetChangeset(changeset);
    changeset->Files().push_back(item);
    return item;
}

// Author and date are the same for all; a test compares with ChangesetIdentifier() instead of
// counting on a fixed identifier.
std::shared_ptr<CVSChangeset> Changeset(const std::string& comment,
                                        CommonChangesetType type = CommonChangesetType::File) {
    auto changeset = std::make_shared<CVSChangeset>();
    changeset->SetComment(comment);
    changeset->SetAuthor("ann");
    changeset->SetDate(core::DateTime::FromUtcParts(2024, 1, 2));
    changeset->SetType(type);
    return changeset;
}

TEST(CVSAnalysisAlgorithmsTest, BranchUndeleteAndLabelActionsNameTheirSourcesByChangesetIdentifier) {
    Algorithms algorithms;
    const auto trunk = Changeset("trunk edit");
    const auto branching = Changeset("branch", CommonChangesetType::Branch);
    const auto parent = Item("/dir/a.c", "1.2", "", trunk);
    const auto branched = Item("/dir/a.c", "1.2", "BR", branching);
    // The predecessor is on the trunk and the item on "BR", so the two sides of the branch action
    // go through different mappings.
    branched->SetPreviousRevision(parent);
    auto group = algorithms.Group();
    algorithms.Code.Branch(branched, group);
    // Stops the test here if the action is missing, because the next line indexes the list.
    ASSERT_EQ(group->ActionCount(), 1u);
    const auto& branch = group->Actions()[0];
    EXPECT_EQ(branch->Action(), toolkit::ChangeAction::Branch);
    // The trunk's "/" maps to "$/Sample/trunk", giving "$/Sample/trunk/dir/a.c"; the same path on
    // "BR" gives "$/Sample/BR/dir/a.c".
    EXPECT_EQ(Algorithms::Path(branch->TargetSourceItem()), "$/Sample/trunk/dir/a.c");
    EXPECT_EQ(Algorithms::Path(branch->TargetTargetItem()), "$/Sample/BR/dir/a.c");
    // The version is that of the changeset branched from, while the source item below carries the
    // identifier of the branching changeset.
    EXPECT_EQ(branch->Version(), trunk->ChangesetIdentifier());
    auto* source = dynamic_cast<CVSMigrationItem*>(branch->SourceItem().get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->ChangesetIdentifier(), branching->ChangesetIdentifier());

    // An undelete from the dead revision; without one it is an add.
    const auto deleting = Changeset("remove");
    const auto dead = Item("/dir/a.c", "1.3", "", deleting);
    dead->State = CVSHistoryItem::DeadState;
    const auto back = Item("/dir/a.c", "1.4", "", Changeset("back"));
    back->SetPreviousRevision(dead);
    const auto lonely = Item("/dir/b.c", "1.2", "", Changeset("back without a past"));
    group = algorithms.Group();
    algorithms.Code.Undelete(back, group);
    algorithms.Code.Undelete(lonely, group);
    ASSERT_EQ(group->ActionCount(), 2u);
    EXPECT_EQ(group->Actions()[0]->Action(), toolkit::ChangeAction::Undelete);
    // The undelete names the changeset that deleted the file, not the one that brings it back.
    EXPECT_EQ(group->Actions()[0]->Version(), deleting->ChangesetIdentifier());
    EXPECT_EQ(group->Actions()[1]->Action(), toolkit::ChangeAction::Add);

    // A recursive folder label: one action on the folder, with the label changeset's name.
    const auto label = Changeset("", CommonChangesetType::Tag);
    label->SetName("REL_1");
    // The folder has no revision; its branch alone decides that the label lands under
    // "$/Sample/BR".
    const auto folder = Item("/dir", "", "BR", label);
    folder->SetItemType(framework::CommonItemType::Folder);
    folder->SetRecursive(true);
    group = algorithms.Group();
    algorithms.Code.Label(folder, group);
    ASSERT_EQ(group->ActionCount(), 1u);
    EXPECT_EQ(group->Actions()[0]->Label(), "REL_1");
    EXPECT_TRUE(group->Actions()[0]->Recursive());
    EXPECT_EQ(group->Actions()[0]->GetItemType(), toolkit::ItemType::Folder);
    EXPECT_EQ(Algorithms::Path(group->Actions()[0]->TargetTargetItem()), "$/Sample/BR/dir");

    // No mapping: no target item; CVS records no merge, rename or label removal.
    group = algorithms.Group();
    // "/secret/k" also lies under the trunk's "/", yet the cloaked mapping wins. The action is
    // still recorded, but with a null target, so whoever reads the actions has to allow for that;
    // the unmapped branch "OTHER" ends the same way.
    algorithms.Code.Edit(Item("/secret/k", "1.2", "", Changeset("cloaked")), group);
    algorithms.Code.Edit(Item("/x.c", "1.1.4.1", "OTHER", Changeset("unmapped branch")), group);
    EXPECT_EQ(group->Actions()[0]->TargetTargetItem(), nullptr);
    EXPECT_EQ(group->Actions()[1]->TargetTargetItem(), nullptr);
    EXPECT_THROW(algorithms.Code.Merge(parent, group), std::logic_error);
    EXPECT_THROW(algorithms.Code.Rename(parent, group), std::logic_error);
    EXPECT_THROW(algorithms.Code.DeleteLabel(parent, group), std::logic_error);
    EXPECT_THROW(CVSAnalysisAlgorithms(nullptr), std::invalid_argument);
}

// Covers the four ways a branch can be looked up: plain sources for the trunk, a prefix of its
// own, a cloaked prefix, and the template for a name that is not configured.
TEST(CVSMappingHelperTest, BranchesAreMappedByTheirOwnSourcesOrTheTemplate) {
    EngineFixture fixture({Mapping("/", "$/Sample/trunk"), Mapping("BR:/", "$/Sample/BR"),
                           Mapping("GONE:/", "$/Sample/gone", true),
                           Mapping("*:/src", "$/Sample/b/{branch}")});
    const auto* session = fixture.Session.get();
    EXPECT_TRUE(CVSMappingHelper::IsBranchMapped("", session));
    EXPECT_TRUE(CVSMappingHelper::IsBranchMapped("BR", session));
    EXPECT_TRUE(CVSMappingHelper::IsBranchMapped("GONE", session)) << "cloaked counts";
    EXPECT_TRUE(CVSMappingHelper::IsBranchMapped("ANY", session)) << "through the template";
    // The two questions differ on a cloaked branch: "GONE" counts as mapped, but it has no active
    // mapping.
    EXPECT_FALSE(fixture.Engine->HasActiveBranchMapping("GONE"));
    const auto changeset = Changeset("c");
    EXPECT_EQ(CVSMappingHelper::FindMapping(Item("/a.c", "1.1", "", changeset).get(), session)->Target,
              "$/Sample/trunk");
    // "ANY" has no sources of its own, so the template "*:/src" serves it and the name replaces
    // {branch} in the target.
    EXPECT_EQ(
        CVSMappingHelper::FindMapping(Item("/src/a.c", "1.1.2.1", "ANY", changeset).get(), session)->Target,
        "$/Sample/b/ANY");
    // The template covers "/src" alone, so "/doc/a" finds nothing even though its branch counts as
    // mapped.
    EXPECT_FALSE(CVSMappingHelper::FindMapping(Item("/doc/a", "1.1.2.1", "ANY", changeset).get(), session));
    // A cloaked mapping is not returned either: the caller sees an empty result, the same as for a
    // path without a mapping.
    EXPECT_FALSE(CVSMappingHelper::FindMapping(Item("/a.c", "1.1.2.1", "GONE", changeset).get(), session));
    EXPECT_THROW(CVSMappingHelper::FindMapping(nullptr, session), std::invalid_argument);
    EXPECT_THROW(CVSMappingHelper::IsBranchMapped("BR", nullptr), std::invalid_argument);
}

} // namespace
} // namespace vantrel::converters::cvs
