/*
 * Lets a test drive the StarTeam analysis engine without scanning a view. EngineRig sets up a
 * store, a database, a session and a change-group manager, and the Change and LabelChange helpers
 * build the changesets that WriteHistory saves for replay. Run then starts a TestAnalysisEngine,
 * whose RecordingAlgorithms turn mapped items into migration actions in their change group. The
 * rig, the session and the engine share one database, so groups and the high water mark outlast a
 * single Run. Call WriteHistory before Run, because the session settings point the analysis at the
 * file it writes.
 */
#pragma once

// The engines over a replayed history: a StarTeam session on a fixture store and a migration
// database of its own, the analysed history written to a file the provider replays, and change
// algorithms that make one action per single kind (the scan's own algorithms are not needed to
// drive the engine).

#include "converters/starteam/StarTeamAnalysisEngine.h"
#include "converters/starteam/StarTeamMigrationItem.h"
#include "converters/starteam/StarTeamMigrationItemSerializer.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "converters/starteam/tests/StarTeamTestStore.h"
#include "framework/CommonAnalysisAlgorithms.h"
#include "framework/tests/TestDatabase.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/SqlChangeGroupingMananger.h"
#include "platform/toolkit/TfsMigrationItem.h"

#include <memory>
#include <string>
#include <vector>

namespace vantrel::converters::starteam::testing {

using framework::CommonChangeKind;
using framework::CommonChangesetType;
using framework::CommonItemType;

// One action per single kind; the target from the item's view mapping.
class RecordingAlgorithms : public framework::CommonAnalysisAlgorithms<StarTeamHistoryItem> {
public:
    explicit RecordingAlgorithms(StarTeamVersionControlSession* session) : m_session(session) {}

    void Add(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Add);
    }
    void Edit(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Edit);
    }
    void Delete(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Delete);
    }
    void Rename(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Rename);
    }
    void Branch(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Branch);
    }
    void Merge(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Merge);
    }
    void Undelete(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::Undelete);
    }
    void Label(const ItemPtr& item, const GroupPtr& group) override {
        // Make returns null for an unmapped item, and then there is no action to name. The label
        // name comes from the changeset, which LabelChange names after the label; the group's name
        // serves only when the item has no changeset.
        if (auto action = Make(item, group, toolkit::ChangeAction::Label))
            action->SetLabel(item->Changeset() ? item->Changeset()->Name() : group->Name());
    }
    void DeleteLabel(const ItemPtr& item, const GroupPtr& group) override {
        Make(item, group, toolkit::ChangeAction::DeleteLabel);
    }
    // A handler that fails for items whose name contains this text.
    std::string FailOn;

protected:
    ItemPtr GetPreviousRevision(const ItemPtr& item) override { return item->PreviousRevision(); }
    // Mapped means that Target finds a path. CreateTargetMigrationItem asks the same function, so
    // an item that passes this test also gets a target item.
    bool IsItemMapped(const ItemPtr& item) override { return Target(*item).has_value(); }
    std::shared_ptr<toolkit::IMigrationItem> CreateSourceMigrationItem(const ItemPtr& item) override {
        // The effective changeset wins over the item's own. With neither, the source item gets an
        // empty changeset identifier instead of a null dereference.
        const auto effective = item->EffectiveChangeset() ? item->EffectiveChangeset() : item->Changeset();
        return std::make_shared<StarTeamMigrationItem>(
            *m_session->Provider(), item->Branch(), item->Name(), item->DotNotation, item->Date(),
            effective ? effective->ChangesetIdentifier() : std::string(), item->ItemId, item->ViewVersion,
            item->ItemType() == CommonItemType::Folder);
    }
    std::shared_ptr<toolkit::IMigrationItem> CreateTargetMigrationItem(const ItemPtr& item) override {
        const auto target = Target(*item);
        // The target item is built from the mapped path and the session alone, with a null server,
        // as the rig has no TFS server to offer.
        return target ? std::make_shared<toolkit::TfsMigrationItem>(
                            static_cast<tfs::VersionControlServer*>(nullptr), *target, m_session)
                      : nullptr;
    }
    std::shared_ptr<toolkit::IMigrationAction>
    CreateMigrationAction(const ItemPtr& item, const GroupPtr& group, toolkit::ChangeAction code) override {
        auto action =
            group->CreateAction(code, item->ItemType() == CommonItemType::Folder ? toolkit::ItemType::Folder
                                                                                 : toolkit::ItemType::File);
        // Both items are set before the action is returned, so Make adds it to the group already
        // complete.
        action->SetSourceItem(CreateSourceMigrationItem(item));
        action->SetTargetTargetItem(CreateTargetMigrationItem(item));
        return action;
    }
    toolkit::VersionControlSession* Session() const override { return m_session; }

private:
    std::optional<std::string> Target(const StarTeamHistoryItem& item) const {
        return GetTargetPath(item.Name(), item.Branch(), '\\', '/');
    }
    // Common path of the handlers. A refusal throws before the mapping is looked up, so FailOn
    // also hits unmapped items, and in either case the group gains no action from this call.
    std::shared_ptr<toolkit::IMigrationAction> Make(const ItemPtr& item, const GroupPtr& group,
                                                    toolkit::ChangeAction code) {
        ValidateArguments(item, group);
        // The empty check is needed because find with an empty text matches at position 0, which
        // would make every item fail.
        if (!FailOn.empty() && item->Name().find(FailOn) != std::string::npos)
            throw toolkit::MigrationException("the test handler refuses " + item->Name());
        if (!IsItemMapped(item))
            return nullptr;
        auto action = CreateMigrationAction(item, group, code);
        group->AddAction(action);
        return action;
    }

    // Not owned; the session must outlive the algorithms.
    StarTeamVersionControlSession* m_session;
};

// The analysis engine with the recording algorithms.
class TestAnalysisEngine : public StarTeamAnalysisEngine {
public:
    using StarTeamAnalysisEngine::StarTeamAnalysisEngine;
    // Copied into the algorithms when they are created, so set it before the engine runs.
    std::string FailOn;

protected:
    std::shared_ptr<Algorithms> CreateAlgorithms() override {
        auto algorithms =
            std::make_shared<RecordingAlgorithms>(dynamic_cast<StarTeamVersionControlSession*>(Session()));
        algorithms->FailOn = FailOn;
        return algorithms;
    }
};

// A changeset of one item.
inline std::shared_ptr<StarTeamChangeset> Change(const std::string& date, const std::string& view,
                                                 const std::string& name, int itemId, CommonChangeKind kind,
                                                 const std::string& comment = "change",
                                                 CommonChangesetType type = CommonChangesetType::File) {
    auto changeset = std::make_shared<StarTeamChangeset>();
    changeset->SetDate(core::DateTime::ParseIso(date));
    // For an ordinary change the changeset carries the view's name; LabelChange overwrites it
    // afterwards.
    changeset->SetName(view);
    changeset->SetAuthor("ann");
    changeset->SetComment(comment);
    changeset->SetType(type);
    auto item = std::make_shared<StarTeamHistoryItem>();
    item->SetName(name);
    item->SetBranch(view);
    item->SetDate(changeset->Date());
    item->SetChangeKind(kind);
    item->SetItemType(CommonItemType::File);
    // The minor number is the item id modulo 7: item 9 gets 1.2 and item 7 gets 1.0. Different
    // items can therefore share a revision number.
    item->SetRevision("1." + std::to_string(itemId % 7));
    item->DotNotation = item->Revision();
    item->ItemId = itemId;
    // Object ids are kept apart from item ids by an offset of 1000, so item 5 has object id 1005.
    // The root object id is the same number.
    item->ObjectId = itemId + 1000;
    item->RootObjectId = itemId + 1000;
    item->ViewVersion = 1;
    // The link is made in both directions: the item needs its changeset for the label name and the
    // source identifier, and the changeset needs the item in its files.
    item->SetChangeset(changeset);
    changeset->Files().push_back(item);
    return changeset;
}

// A label changeset (kind Tag, named by the label) over items of a view.
inline std::shared_ptr<StarTeamChangeset> LabelChange(const std::string& date, const std::string& label,
                                                      const std::string& view, const std::string& name,
                                                      int itemId) {
    auto changeset =
        Change(date, view, name, itemId, CommonChangeKind::Label, "label " + label, CommonChangesetType::Tag);
    // Only the changeset is renamed. The item's branch stays the view, which Target needs to find
    // the mapping.
    changeset->SetName(label);
    return changeset;
}

// Writes histories for the provider to replay (through its own writer, which knows the StarTeam
// item fields).
class HistoryWriter : public StarTeamAnalysisProvider {
public:
    using StarTeamAnalysisProvider::StarTeamAnalysisProvider;
};

// A StarTeam session over a fixture store with its own migration database; the analysis replays
// `History` (set before Run).
class EngineRig {
public:
    static constexpr const char* SessionId = "st-engine";

    explicit EngineRig(std::vector<toolkit::Setting> settings = {},
                       std::vector<toolkit::VersionControlMapping> mappings = {
                           {"Proj:\\Proj", "$/T/main", false}}) {
        store.Apply("user ann \"Ann Author\" password=ann-pw\nproject Proj\n");
        database = framework::testsupport::CreateTestDatabase(store.Folder());
        // The current manager is static state, so a second rig alive at the same time would
        // replace this one's database, and destroying either rig clears it for both.
        toolkit::DataAccessManager::SetCurrent(database);
        historyFile = store.Folder() + "/replayed.xml";
        toolkit::SessionSetup setup;
        setup.Id = SessionId;
        setup.ConfigurationFolder = store.Folder();
        setup.Settings.SetValue("DisableConsolidation", "true");
        setup.Settings.SetValue("ReplayAnalysedHistoryFile", historyFile);
        // The caller's settings are applied after the defaults. Overriding
        // ReplayAnalysedHistoryFile would part the replay from WriteHistory, which still writes to
        // historyFile.
        for (const auto& setting : settings)
            setup.Settings.SetValue(setting.Name, setting.Value);
        setup.Mappings = std::move(mappings);
        setup.Source = store.Endpoint("Proj");
        session.Configure(std::move(setup));
        session.SetConsoleOutput(false);
        // Comes after Configure, which hands the session its mappings.
        session.GroupMappingsByView();
        manager = std::make_shared<toolkit::SqlChangeGroupingMananger>(
            std::make_shared<StarTeamMigrationItemSerializer>(),
            std::make_shared<toolkit::TfsMigrationItemSerialzier>(), &session,
            toolkit::MigrationDirection::SourceToTfs);
    }
    ~EngineRig() {
        // The session is cleaned up while the database is still the current one; the members are
        // destroyed only after this body.
        session.CleanupSession();
        toolkit::DataAccessManager::SetCurrent(nullptr);
    }

    void WriteHistory(const std::vector<std::shared_ptr<StarTeamChangeset>>& history) {
        HistoryWriter writer(*session.Provider(), "Proj", session);
        writer.SaveChangesets(historyFile, history);
    }

    // A new engine's run over the history; the engine stays for inspection.
    std::shared_ptr<TestAnalysisEngine> Run(const std::string& failOn = {}) {
        // The engine works on the rig's session and manager, so don't use the returned pointer
        // after the rig is gone. A second Run gets a new engine but sees what the first one
        // stored.
        auto engine = std::make_shared<TestAnalysisEngine>(session, *manager);
        engine->SetMessageLog(session.MessageLog());
        engine->FailOn = failOn;
        engine->Run();
        return engine;
    }

    // The names of the session's saved change groups (promoted), in order.
    std::vector<std::string> Groups() {
        // Ordering by ChangeGroupId makes the result independent of the names. Parameters are
        // numbered from 1 and columns from 0.
        std::vector<std::string> names;
        auto query = database->GetSqlConnection().Prepare(
            "SELECT Name FROM ChangeGroups WHERE SessionId = ? AND Status <> 0 ORDER BY ChangeGroupId");
        query.Bind(1, std::string(SessionId));
        while (query.Step())
            names.push_back(query.ColumnText(0));
        return names;
    }

    std::string StoredMark() {
        // Built anew on each call under the engine's own mark name, so a test needs no engine to
        // read or set the mark.
        toolkit::HighWaterMark<std::string> mark(session, StarTeamAnalysisEngine::HighWaterMarkName, "");
        return mark.Value();
    }
    void SetMark(const std::string& value) {
        toolkit::HighWaterMark<std::string> mark(session, StarTeamAnalysisEngine::HighWaterMarkName, "");
        mark.Update(value);
    }
    void RecordMigrated(const std::string& changeId, int changeset) {
        // Uses the rig's session id, so the entry belongs to the session that Run analyses.
        framework::testsupport::RecordMigrated(*database, SessionId, changeId, changeset);
    }

    // Declaration order matters: members are destroyed in reverse, so the manager goes before the
    // session it points to, and the store, whose folder holds the database and the history file,
    // goes last.
    StarTeamTestStore store;
    std::shared_ptr<toolkit::DataAccessManager> database;
    std::string historyFile;
    StarTeamVersionControlSession session;
    std::shared_ptr<toolkit::SqlChangeGroupingMananger> manager;
};

} // namespace vantrel::converters::starteam::testing
