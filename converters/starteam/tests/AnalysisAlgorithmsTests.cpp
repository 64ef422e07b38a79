// The change algorithms through the engine's handler table: the actions each change kind gives,
// with their source, targets, versions and labels; an item outside the mappings gives no action
// and a rename across the mappings' edge a delete or an add.

#include "converters/starteam/StarTeamAnalysisAlgorithms.h"
#include "converters/starteam/tests/StarTeamEngineTestSupport.h"
#include "framework/tests/LogReading.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantrel::converters::starteam {
namespace {

using namespace testing;

// The engine with its own algorithms; Process opened up.
class RealEngine : public StarTeamAnalysisEngine {
public:
    using StarTeamAnalysisEngine::StarTeamAnalysisEngine;
};

// "code target <- source [version] {label} R" per action of the session's saved groups.
std::vector<std::string> SavedActions(EngineRig& rig) {
    std::vector<std::string> lines;
    auto query = rig.database->GetSqlConnection().Prepare(
        "SELECT ChangeGroupId FROM ChangeGroups WHERE SessionId = ? ORDER BY ChangeGroupId");
    query.Bind(1, std::string(EngineRig::SessionId));
    // The IDs are all read before the first group is loaded, so the query has run to its end when
    // the manager is called.
    std::vector<std::int64_t> ids;
    while (query.Step())
        ids.push_back(query.ColumnInt64(0));
    for (const std::int64_t id : ids) {
        const auto group = rig.manager->Load(id);
        for (const auto& action : group->Actions()) {
            const auto path = [](const std::shared_ptr<toolkit::IMigrationItem>& item) {
                // The cast gives null both for a missing item and for one of another type, so
                // either prints as "-".
                const auto* tfs = dynamic_cast<const toolkit::TfsMigrationItem*>(item.get());
                return tfs ? tfs->ServerPath() : std::string("-");
            };
            // The action is printed as its enum number, which the expected strings rely on: in the
            // rows below an add prints 1, a rename 3, a delete 4, a branch 6 and a label 8.
            std::string line = std::to_string(static_cast<int>(action->Action())) + " " +
                               path(action->TargetTargetItem()) + " <- " + path(action->TargetSourceItem());
            // Version, label and the recursive mark are printed only when present, so an expected
            // string without them also asserts that they are absent.
            if (!action->Version().empty())
                line += " [" + action->Version() + "]";
            if (!action->Label().empty())
                line += " {" + action->Label() + "}";
            if (action->Recursive())
                line += " R";
            const auto* source = dynamic_cast<const StarTeamMigrationItem*>(action->SourceItem().get());
            if (source)
                line += " (" + source->View() + " " + std::to_string(source->ItemId()) + " v" +
                        std::to_string(source->ViewVersion()) + ")";
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(StarTeamAnalysisAlgorithms, EachChangeKindGivesItsActions) {
    const std::string date = "2021-06-01T10:00:00Z";
    // Builds the previous revision of an item, always on view Proj. The changeset passed as its
    // effective one is where a branch action takes its version from.
    const auto from = [&](const std::string& name, const std::shared_ptr<StarTeamChangeset>& of) {
        auto previous = std::make_shared<StarTeamHistoryItem>();
        previous->SetName(name);
        previous->SetBranch("Proj");
        previous->SetRevision("1.0");
        previous->SetEffectiveChangeset(of);
        return previous;
    };
    // This changeset is never processed; it only stands behind the previous revisions.
    const auto base = Change("2021-06-01T09:00:00Z", "Proj", "\\Proj\\src\\a.txt", 1, CommonChangeKind::Add);
    const std::string baseId = base->ChangesetIdentifier();
    struct Row {
        const char* What;
        // A function rather than a finished changeset, so each row's input is built when its turn
        // comes.
        std::function<std::shared_ptr<StarTeamChangeset>()> Make;
        std::vector<std::string> Actions;
        // No row sets this, so every case must run without a warning, even those that drop an item
        // or turn a rename into something else.
        int Warnings = 0;
    };
    const Row rows[] = {
        {"an add",
         [&] { return Change(date, "Proj", "\\Proj\\src\\a.txt", 1, CommonChangeKind::Add); },
         {"1 $/T/main/src/a.txt <- - (Proj 1 v1)"}},
        {"an edit and an undelete: the file back, then edited",
         [&] {
             // Two kinds on one item give two actions in a fixed order: the undelete (5) comes
             // before the edit (2), whatever the order of the flags.
             auto c = Change(date, "Proj", "\\Proj\\src\\a.txt", 1,
                             CommonChangeKind::Edit | CommonChangeKind::Undelete);
             c->Files().front()->SetPreviousRevision(from("\\Proj\\src\\a.txt", base));
             return c;
         },
         {"5 $/T/main/src/a.txt <- $/T/main/src/a.txt (Proj 1 v1)", "2 $/T/main/src/a.txt <- - (Proj 1 v1)"}},
        {"a branch from the previous revision's change",
         [&] {
             // The item is in Dev and its previous revision in Proj, so the same folder path maps
             // to $/T/dev for the target and $/T/main for the source.
             auto c = Change(date, "Dev", "\\Proj\\src\\a.txt", 1, CommonChangeKind::Branch, "x",
                             CommonChangesetType::Branch);
             c->Files().front()->SetPreviousRevision(from("\\Proj\\src\\a.txt", base));
             return c;
         },
         {"6 $/T/dev/src/a.txt <- $/T/main/src/a.txt [" + baseId + "] (Dev 1 v1)"}},
        {"a rename within the mappings",
         [&] {
             auto c = Change(date, "Proj", "\\Proj\\src\\b.txt", 1, CommonChangeKind::Rename);
             c->Files().front()->SetPreviousRevision(from("\\Proj\\src\\a.txt", base));
             return c;
         },
         {"3 $/T/main/src/b.txt <- $/T/main/src/a.txt (Proj 1 v1)"}},
        {"a move out of the mappings: a delete of the old place",
         [&] {
             // Attic lies under neither mapping, so the new name has no target path and only the
             // old one can be acted on.
             auto c = Change(date, "Proj", "\\Attic\\a.txt", 1, CommonChangeKind::Rename);
             c->Files().front()->SetPreviousRevision(from("\\Proj\\src\\a.txt", base));
             return c;
         },
         {"4 $/T/main/src/a.txt <- - (Proj 1 v1)"}},
        {"a move into the mappings: an add of the new place",
         [&] {
             // Here the old name has no target path, so there is nothing to rename from and the
             // action carries no source.
             auto c = Change(date, "Proj", "\\Proj\\src\\a.txt", 1, CommonChangeKind::Rename);
             c->Files().front()->SetPreviousRevision(from("\\Attic\\a.txt", base));
             return c;
         },
         {"1 $/T/main/src/a.txt <- - (Proj 1 v1)"}},
        {"a recursive folder label",
         [&] {
             auto c = LabelChange(date, "rel-1", "Proj", "\\Proj\\src", 5);
             c->Files().front()->SetItemType(CommonItemType::Folder);
             c->Files().front()->SetRecursive(true);
             return c;
         },
         {"8 $/T/main/src <- - {rel-1} R (Proj 5 v1)"}},
        {"an item outside the mappings in a mapped change: nothing",
         [&] {
             auto c = Change(date, "Proj", "\\Proj\\src\\a.txt", 1, CommonChangeKind::Add);
             auto outside = Change(date, "Proj", "\\Attic\\x.txt", 2, CommonChangeKind::Add)->Files().front();
             // The item was made with a changeset of its own; it must point to the one it is added
             // to here.
             outside->SetChangeset(c);
             c->Files().push_back(outside);
             return c;
         },
         {"1 $/T/main/src/a.txt <- - (Proj 1 v1)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        // A new rig for each row keeps the saved groups and messages of one case out of the next.
        EngineRig rig({}, {{"Proj:\\Proj", "$/T/main", false}, {"Dev:\\Proj", "$/T/dev", false}});
        RealEngine engine(rig.session, *rig.manager);
        // The log is handed over before processing, so that warnings end up in the file counted
        // below.
        engine.SetMessageLog(rig.session.MessageLog());
        engine.Process(row.Make());
        rig.manager->PromoteAnalysisToPending();
        EXPECT_EQ(SavedActions(rig), row.Actions);
        int warnings = 0;
        // Without a message file the count stays at zero instead of the read being tried on a
        // missing path.
        if (std::filesystem::exists(rig.session.MessageLog()->MessagesPath()))
            for (const auto& message :
                 framework::testing::ReadMessages(rig.session.MessageLog()->MessagesPath()))
                warnings += message.Type == "Warning" ? 1 : 0;
        EXPECT_EQ(warnings, row.Warnings);
    }
}

TEST(StarTeamAnalysisAlgorithms, DeletingALabelIsNoStarTeamChange) {
    EngineRig rig;
    StarTeamAnalysisAlgorithms algorithms(&rig.session);
    auto changeset =
        Change("2021-06-01T10:00:00Z", "Proj", "\\Proj\\a.txt", 1, CommonChangeKind::DeleteLabel);
    auto group = rig.manager->Create("x");
    // The algorithm throws instead of quietly adding no action.
    EXPECT_THROW(algorithms.DeleteLabel(changeset->Files().front(), group), std::logic_error);
    // A null session is refused on construction, before an algorithm could use it.
    EXPECT_THROW(StarTeamAnalysisAlgorithms(nullptr), std::invalid_argument);
}

} // namespace
} // namespace vantrel::converters::starteam
