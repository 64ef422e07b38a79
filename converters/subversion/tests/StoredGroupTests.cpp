// Change groups of real analyses, stored and read back as the migration engine reads them: every
// field of every group, action and item comes back as the analysis made it, and each stored item
// is the very text the document writer used to give (older databases and the tools compare it).

#include "converters/subversion/SVNMigrationItem.h"
#include "converters/subversion/tests/AnalysisRig.h"
#include "platform/toolkit/EventArgs.h"
#include "platform/toolkit/MigrationStatements.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>
#include <sstream>

namespace vantrel::converters::subversion::test {
namespace {

// Writes the document without indentation, line breaks or an XML declaration, in UTF-8. The result
// is compared with database text character by character, so any of these would make equal items
// look different.
std::string Raw(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// The text the document writer gave for an item with these fields.
std::string DocumentText(const toolkit::IMigrationItem& item) {
    pugi::xml_document document;
    // The two kinds of item have different shapes: a Subversion item is an element with one child
    // per field, a TFS item a single element with attributes. The order in which the fields are
    // added is part of the text and must stay as it is.
    if (const auto* svn = dynamic_cast<const SVNMigrationItem*>(&item)) {
        pugi::xml_node root = document.append_child(SVNMigrationItem::XmlElementName);
        root.append_child("IsDirectory").text().set(svn->IsDirectory() ? "true" : "false");
        root.append_child("File").text().set(svn->File().c_str());
        root.append_child("Revision").text().set(svn->Revision().c_str());
        root.append_child("Server").text().set(svn->Server().c_str());
        root.append_child("ChangesetIdentifier").text().set(svn->ChangesetIdentifier().c_str());
    } else {
        // The cast is to a reference, so an item of a third kind throws std::bad_cast instead of
        // being written in the wrong shape.
        const auto& tfs = dynamic_cast<const toolkit::TfsMigrationItem&>(item);
        pugi::xml_node root = document.append_child("TfsMigrationItem");
        root.append_attribute("ServerPath").set_value(tfs.ServerPath().c_str());
        // An unknown changeset leaves the attribute out altogether. Such an item has only
        // ServerPath, DeletionId and IsDirectory, in that order.
        if (tfs.Changeset() != toolkit::TfsMigrationItem::UnknownChangeset) {
            root.append_attribute("Changeset").set_value(tfs.Changeset());
        }
        root.append_attribute("DeletionId").set_value(tfs.DeletionId());
        root.append_attribute("IsDirectory").set_value(tfs.IsDirectory());
    }
    return Raw(document);
}

// Every stored field of an item, from its accessors.
std::string Fields(const std::shared_ptr<toolkit::IMigrationItem>& item) {
    // An action need not fill all three of its item slots. The texts of real items start with
    // "svn" or "tfs", so an item lost in storage can never compare equal to one that is there.
    if (!item) {
        return "(none)";
    }
    if (const auto* svn = dynamic_cast<const SVNMigrationItem*>(item.get())) {
        return "svn dir=" + std::to_string(svn->IsDirectory()) + " file=" + svn->File() +
               " rev=" + svn->Revision() + " server=" + svn->Server() +
               " change=" + svn->ChangesetIdentifier();
    }
    const auto& tfs = dynamic_cast<const toolkit::TfsMigrationItem&>(*item);
    return "tfs path=" + tfs.ServerPath() + " changeset=" + std::to_string(tfs.Changeset()) +
           " deletion=" + std::to_string(tfs.DeletionId()) + " dir=" + std::to_string(tfs.IsDirectory());
}

// Every stored field of a group and its actions (the status apart: saved groups are promoted).
std::string Fields(const toolkit::ChangeGrouping& group) {
    // Flattens the group into one string, so a single comparison covers all fields and a failure
    // prints both versions in full. A field added to groups or actions is checked only once it is
    // added here as well.
    std::string text = "group " + std::to_string(group.ChangeGroupId()) + " name=" + group.Name() +
                       " owner=" + group.Owner() + " comment=" + group.Comment() +
                       " time=" + group.ChangeTimeUtc().ToIsoString() +
                       " changeset=" + std::to_string(group.ChangesetId()) + "\n";
    // Actions are written in list order, so a group that comes back with the same actions in
    // another order counts as different.
    for (const auto& action : group.Actions()) {
        text += "  action " + std::to_string(action->ActionId()) +
                " order=" + std::to_string(action->Order()) +
                " kind=" + std::to_string(static_cast<int>(action->Action())) +
                " type=" + std::to_string(static_cast<int>(action->GetItemType())) +
                " version=" + action->Version() + " mergeTo=" + action->MergeVersionTo() +
                " label=" + action->Label() + " recursive=" + std::to_string(action->Recursive()) +
                " state=" + std::to_string(static_cast<int>(action->State())) + "\n    source " +
                Fields(action->SourceItem()) + "\n    target source " + Fields(action->TargetSourceItem()) +
                "\n    target " + Fields(action->TargetTargetItem()) + "\n";
    }
    return text;
}

// One analysis to run: the dump file that fills the repository, the mappings of the session, and
// its settings as pairs of name and value.
struct Case {
    const char* Dump;
    std::vector<toolkit::VersionControlMapping> Mappings;
    std::vector<std::pair<std::string, std::string>> Settings;
};

TEST(StoredChangeGroups, ReadBackAsTheAnalysisMadeThemWithEveryItemInItsFormerText) {
    const std::vector<toolkit::VersionControlMapping> trunkAndBranches = {
        Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")};
    const Case cases[] = {
        {"tags.dump", trunkAndBranches, {{"TagFolders", "/tags"}}},
        {"externals.dump", trunkAndBranches, {{"ExternalsHandler", "MapToFile"}}},
        {"rename.dump", {Mapping("/trunk", "$/P/trunk")}, {}},
        {"merge.dump", trunkAndBranches, {}},
        {"names.dump", {Mapping("/", "$/P")}, {}},
        {"branch-older.dump", trunkAndBranches, {}},
        {"replace-folder.dump", {Mapping("/trunk", "$/P/trunk")}, {}},
    };
    for (const Case& c : cases) {
        // Adds the name of the dump to each failure inside the loop, which is otherwise the same
        // code for all cases.
        SCOPED_TRACE(c.Dump);
        AnalysisRig rig(c.Dump, c.Mappings, c.Settings);
        // Keeps the text of each group and not the group itself, so nothing that happens to the
        // object after the event can change what the stored copy is compared with.
        std::map<std::int64_t, std::string> made;
        auto connection = rig.Session->AnalyzingChangeComplete.Connect(
            [&](toolkit::VersionControlSession&, const toolkit::GroupProcessedEventArgs& e) {
                // The id is both the key of the map and what the group is loaded by later. Groups
                // with id 0 would overwrite one another here and could not be looked up, so they
                // are left out, as are events without a group or with a count of zero.
                if (e.Group() && e.Count() > 0 && e.Group()->ChangeGroupId() != 0) {
                    made[e.Group()->ChangeGroupId()] = Fields(*e.Group());
                }
            });
        rig.Engine->Run();
        // The handler writes to the map through a reference; it is detached before the map is
        // read.
        connection.Disconnect();
        // Without this, an analysis that made no groups would pass, because the loop below would
        // have nothing to check.
        ASSERT_FALSE(made.empty());

        std::size_t actions = 0;
        for (const auto& [id, fields] : made) {
            auto loaded = rig.Manager->Load(id);
            ASSERT_TRUE(loaded) << "group " << id;
            // Checked on its own because Fields leaves the status out.
            EXPECT_EQ(loaded->Status(), toolkit::ChangeStatus::Pending);
            EXPECT_EQ(Fields(*loaded), fields);
            // Reads the rows directly, past the code that turns them back into items. Comparing
            // loaded groups alone would miss a changed text that still reads back correctly.
            const auto stored = rig.Database->ExecuteReader(
                toolkit::Statements::ActionsOfGroup, {toolkit::SqlParameter::Int("ChangeGroupId", id)});
            // Row i is paired with action i below, so the counts have to agree before either list
            // is indexed.
            ASSERT_EQ(stored.Rows.size(), loaded->ActionCount());
            for (std::size_t i = 0; i < stored.Rows.size(); ++i) {
                const auto& action = *loaded->Actions()[i];
                // Ties each item column to the accessor that should give its content, so the same
                // check serves all three.
                const struct {
                    const char* Column;
                    const std::shared_ptr<toolkit::IMigrationItem>& Item;
                } columns[] = {{"SourceItem", action.SourceItem()},
                               {"TargetSourceItem", action.TargetSourceItem()},
                               {"TargetTargetItem", action.TargetTargetItem()}};
                for (const auto& column : columns) {
                    if (column.Item) {
                        EXPECT_EQ(stored.Rows[i].Text(column.Column), DocumentText(*column.Item))
                            << column.Column << " of action " << action.ActionId();
                    } else {
                        // A missing item has to be stored as no value at all; an empty string in
                        // the column would fail here.
                        EXPECT_TRUE(std::holds_alternative<std::monostate>(stored.Rows[i][column.Column]))
                            << column.Column << " of action " << action.ActionId();
                    }
                }
                ++actions;
            }
        }
        // Groups without actions would skip all the item checks, so at least one action must have
        // been compared for each dump.
        EXPECT_GT(actions, 0u);
    }
}

// Every group an analysis made, by id, with the number of listings it asked for.
std::pair<std::map<std::int64_t, std::string>, std::int64_t> Analysed(const Case& c, std::size_t typeCache) {
    AnalysisRig rig(c.Dump, c.Mappings, c.Settings);
    // Set before the run, as the analysis is what fills and uses the cache.
    rig.Engine->SetItemTypeCacheCapacity(typeCache);
    std::map<std::int64_t, std::string> made;
    auto connection = rig.Session->AnalyzingChangeComplete.Connect(
        [&](toolkit::VersionControlSession&, const toolkit::GroupProcessedEventArgs& e) {
            // Unlike the test above, this does not look at the count, so a group reported with a
            // count of zero is compared too.
            if (e.Group() && e.Group()->ChangeGroupId() != 0) {
                // Each analysis has a repository of its own.
                std::string fields = Fields(*e.Group());
                const std::string url = rig.Repository->FileUrl();
                // Each match is replaced in place and the search goes on from the same position.
                // That ends because the replacement does not itself contain the URL. Without this
                // step the two runs would differ in the server field of their items, whatever the
                // cache did.
                for (std::size_t at = 0; (at = fields.find(url, at)) != std::string::npos;) {
                    fields.replace(at, url.size(), "REPO");
                }
                made[e.Group()->ChangeGroupId()] = fields;
            }
        });
    rig.Engine->Run();
    // The counter is read after the run, so it covers the whole analysis.
    return {made, rig.Engine->Counters().ListCalls};
}

TEST(StoredChangeGroups, AnItemTypeTheCacheLetGoIsLookedUpAgainWithTheSameAnswer) {
    // With room for one path, every type a revision asks for of a path an earlier revision told
    // is listed again; the groups must not change.
    const std::vector<toolkit::VersionControlMapping> trunkAndBranches = {
        Mapping("/trunk", "$/P/trunk"), Mapping("/branches", "$/P/branches")};
    const Case cases[] = {
        {"tags.dump", trunkAndBranches, {{"TagFolders", "/tags"}}},
        {"rename.dump", {Mapping("/trunk", "$/P/trunk")}, {}},
        {"resurrect.dump", {Mapping("/trunk", "$/P/trunk")}, {}},
        {"branch-older.dump", trunkAndBranches, {}},
        {"replace-folder.dump", {Mapping("/trunk", "$/P/trunk")}, {}},
        {"keywords.dump", {Mapping("/trunk", "$/P/trunk")}, {}},
    };
    std::int64_t moreListings = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Dump);
        // The same dump is analysed twice, first with room for 65536 paths and then for one. The
        // maps are keyed by group id, so both runs must also number their groups alike.
        const auto [whole, listings] = Analysed(c, 65536);
        const auto [bounded, boundedListings] = Analysed(c, 1);
        // Two empty results would be equal and prove nothing.
        ASSERT_FALSE(whole.empty());
        EXPECT_EQ(bounded, whole);
        // A single dump may need no extra listing, so equality is allowed here. The differences
        // are summed, and the check after the loop asks that at least one dump did need more:
        // counts of 5 and 8, for example, add 3.
        EXPECT_GE(boundedListings, listings);
        moreListings += boundedListings - listings;
    }
    EXPECT_GT(moreListings, 0) << "no type was looked up again: the test shows nothing";
}

} // namespace
} // namespace vantrel::converters::subversion::test
