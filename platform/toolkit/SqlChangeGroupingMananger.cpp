/*
 * Stores change groups and their actions in the migration database and builds them back into
 * objects, for one session and direction. A save writes the group's row first, because its key
 * goes into the action rows, and replaces the stored actions as a whole. Promotion covers what
 * earlier saves left in analysis and stores a held high water mark inside the same transaction.
 * Loading by id and both searches for pending groups end in one routine that rebuilds a group from
 * its row, and the status changes share one helper. Objects in memory are kept in step with the
 * database: ids are put back when a save fails, and promoted statuses move on only after the
 * commit.
 */
#include "platform/toolkit/SqlChangeGroupingMananger.h"

#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/HighWaterMark.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/VersionControlSession.h"
#include "platform/toolkit/detail/Statements.h"

#include <algorithm>
#include <array>

namespace vantrel::toolkit {

namespace {

// Write stores one of these two numbers beside each target source item, and LoadFromRow uses it to
// pick the serialiser. They are the enum's own values, so renumbering SystemType would change the
// meaning of rows already stored.
constexpr int SideTarget = static_cast<int>(SystemType::Tfs);
constexpr int SideSource = static_cast<int>(SystemType::Source);

// Actions of a group stored by one insert: a statement's own cost is a fair part of an action's.
constexpr int MaxRows = 4;
// Indexed by the number of rows less one: three waiting actions use InsertRows[2], which is
// InsertActions3. A larger MaxRows needs a matching statement here.
constexpr std::string_view InsertRows[MaxRows] = {Statements::InsertAction, Statements::InsertActions2,
                                                  Statements::InsertActions3, Statements::InsertActions4};

// The parameter names of row r of those inserts: Action.Insert's, with r appended past the first.
constexpr std::size_t Columns = detail::ActionInsertColumns.size();
using RowNames = std::array<std::string, Columns>;
// A column called X gives X, X1, X2 and X3 for rows 0 to 3. The table is built on the first call
// and kept for the life of the program, so Write can hold references into it instead of building
// strings for each action.
const std::array<RowNames, MaxRows>& RowParameterNames() {
    static const std::array<RowNames, MaxRows> names = [] {
        const auto& first = detail::ActionInsertColumns;
        std::array<RowNames, MaxRows> all;
        for (int row = 0; row < MaxRows; ++row) {
            for (std::size_t column = 0; column < first.size(); ++column) {
                all[row][column] = std::string(first[column]);
                if (row > 0) {
                    all[row][column] += std::to_string(row);
                }
            }
        }
        return all;
    }();
    return names;
}

// The item's text moves into the parameter: it can be a fair part of a kilobyte.
SqlParameter OptionalText(std::string name, std::optional<std::string> text) {
    // No text becomes a typed NULL, which LoadFromRow turns back into a null item. An empty string
    // is still text and is not stored as NULL by this function.
    return text ? SqlParameter{std::move(name), SqlType::NVarChar, std::move(*text)}
                : SqlParameter::Null(std::move(name), SqlType::NVarChar);
}

} // namespace

// The base class is initialised before the members, so its SessionId() can already be asked when
// m_sessionId is set from it.
SqlChangeGroupingMananger::SqlChangeGroupingMananger(
    std::shared_ptr<IMigrationItemSerializer> sourceSerializer,
    std::shared_ptr<IMigrationItemSerializer> targetSerializer, VersionControlSession* session,
    MigrationDirection direction)
    : ChangeGroupingMananger(session, direction), m_sourceSerializer(std::move(sourceSerializer)),
      m_targetSerializer(std::move(targetSerializer)), m_sessionId(ChangeGroupingMananger::SessionId()) {
    // Construction already writes to the database, so it throws MigrationException when none is
    // set up.
    DiscardUnpromoted();
}

// The base class receives sessionId before the member initialiser moves it away; base classes come
// first whatever order the list is written in.
SqlChangeGroupingMananger::SqlChangeGroupingMananger(
    std::shared_ptr<IMigrationItemSerializer> sourceSerializer,
    std::shared_ptr<IMigrationItemSerializer> targetSerializer, std::string sessionId,
    MigrationDirection direction)
    : ChangeGroupingMananger(sessionId, direction), m_sourceSerializer(std::move(sourceSerializer)),
      m_targetSerializer(std::move(targetSerializer)), m_sessionId(std::move(sessionId)) {
    DiscardUnpromoted();
}

// The manager is looked up on each call, so a change of the current one takes effect at the next
// call. Callers that open a transaction keep the returned pointer in a local, which keeps the
// manager alive for as long as the transaction refers to it.
std::shared_ptr<DataAccessManager> SqlChangeGroupingMananger::Database() const {
    auto database = DataAccessManager::Current();
    if (!database) {
        throw MigrationException(
            "The change groups of session '" + m_sessionId +
            "' need the migration database, which is not set up; load the configuration first.");
    }
    return database;
}

// Runs once per object, from the constructors, before this object has saved anything. Promote can
// therefore take m_wroteAnalysis as the sign that there is something to promote.
void SqlChangeGroupingMananger::DiscardUnpromoted() {
    Database()->ExecuteNonQuery(Statements::DiscardAnalysis,
                                {SqlParameter::Text("SessionId", m_sessionId),
                                 SqlParameter::Int("Direction", static_cast<int>(Direction()))});
}

// Opens no transaction of its own: Save and SaveAndPromote hold one around it, so the group row,
// the removal of old actions and the new inserts stand or fall together. It also changes the
// objects, setting the group's id and session and the actions' ids and order.
void SqlChangeGroupingMananger::Write(ChangeGrouping& group) {
    auto database = Database();
    if (group.SessionId().empty()) {
        group.SetSessionId(m_sessionId);
    }
    // The status that goes into the row is StoredStatus's answer, which need not be the group's
    // own; SaveAndPromote has a PromotingSaves in force around its writes. The flag below follows
    // the stored value, because Promote is concerned with rows and not with objects.
    const ChangeStatus stored = StoredStatus(group);
    if (stored == ChangeStatus::Analysis) {
        m_wroteAnalysis = true;
    }
    std::vector<SqlParameter> parameters;
    // Room for the largest use, a full action insert: the group id once plus Columns parameters
    // for each of MaxRows rows. With twelve columns that is 1 + 12 * 4 = 49. The vector is cleared
    // and reused for each batch.
    parameters.reserve(1 + Columns * MaxRows);
    parameters.push_back(SqlParameter::Text("Name", group.Name()));
    parameters.push_back(SqlParameter::Text("Owner", group.Owner()));
    parameters.push_back(SqlParameter::Text("Comment", group.Comment()));
    parameters.push_back(SqlParameter::Text("ChangeTimeUtc", group.ChangeTimeUtc().ToIsoString()));
    parameters.push_back(SqlParameter::Int("Status", static_cast<int>(stored)));
    parameters.push_back(SqlParameter::Int("ChangesetId", group.ChangesetId()));
    // Id 0 means the group was never stored. The key from the insert must be set before the
    // actions are written, since their rows carry it.
    if (group.ChangeGroupId() == 0) {
        parameters.push_back(SqlParameter::Text("SessionId", group.SessionId()));
        parameters.push_back(SqlParameter::Int("Direction", static_cast<int>(group.Direction())));
        group.SetChangeGroupId(database->ExecuteInsert(Statements::InsertChangeGroup, parameters));
    } else {
        parameters.push_back(SqlParameter::Int("ChangeGroupId", group.ChangeGroupId()));
        database->ExecuteNonQuery(Statements::UpdateChangeGroup, parameters);
        // Stored actions are replaced, not matched one by one, so saving a group again gives its
        // actions new ids. An ActionId noted before the save no longer belongs to this group's
        // rows.
        database->ExecuteNonQuery(Statements::DeleteActionsOfGroup,
                                  {SqlParameter::Int("ChangeGroupId", group.ChangeGroupId())});
    }
    // The actions go in inserts of up to MaxRows rows, each taking consecutive keys.
    std::array<IMigrationAction*, MaxRows> rows{};
    int rowCount = 0;
    // Needs at least one waiting row. ExecuteInsert yields the key of the last row, and the others
    // are counted back from it: with three rows and a last key of 57 the actions get 55, 56 and
    // 57.
    const auto insertRows = [&] {
        const std::int64_t last = database->ExecuteInsert(InsertRows[rowCount - 1], parameters, rowCount);
        for (int row = 0; row < rowCount; ++row) {
            rows[row]->SetActionId(last - (rowCount - 1) + row);
        }
        // Back at zero, the next action starts a new batch and clears the parameters.
        rowCount = 0;
    };
    int order = 0;
    for (const auto& action : group.Actions()) {
        std::optional<std::string> source, targetSource, targetTarget;
        int targetSourceSide = SideTarget;
        if (action->SourceItem()) {
            if (!m_sourceSerializer) {
                // A missing serialiser matters only once an action has an item to store. The group
                // row is already written by now, so the caller's transaction has to take it back.
                throw MigrationException("Session '" + m_sessionId +
                                         "' has no source item serialiser, so change group '" + group.Name() +
                                         "' cannot be saved.");
            }
            source = m_sourceSerializer->SerializeItem(*action->SourceItem());
        }
        // This item can come from either side. The target serialiser is asked first and the source
        // one is the fallback, and the side is recorded so that loading uses the same one. With no
        // item the side stays SideTarget, which does no harm because loading stops at the NULL
        // text.
        if (const auto& item = action->TargetSourceItem()) {
            if (m_targetSerializer && m_targetSerializer->CanSerialize(*item)) {
                targetSource = m_targetSerializer->SerializeItem(*item);
            } else if (m_sourceSerializer && m_sourceSerializer->CanSerialize(*item)) {
                targetSource = m_sourceSerializer->SerializeItem(*item);
                targetSourceSide = SideSource;
            } else {
                throw MigrationException("No serialiser of session '" + m_sessionId +
                                         "' can store the item '" + item->DisplayName() +
                                         "' of change group '" + group.Name() + "'.");
            }
        }
        if (action->TargetTargetItem()) {
            if (!m_targetSerializer) {
                throw MigrationException("Session '" + m_sessionId +
                                         "' has no target item serialiser, so change group '" + group.Name() +
                                         "' cannot be saved.");
            }
            targetTarget = m_targetSerializer->SerializeItem(*action->TargetTargetItem());
        }
        // Order counts through the whole group and does not restart with a batch: the fifth action
        // gets order 4 although it is row 0 of the second insert.
        action->SetOrder(order);
        // The group id is a single parameter shared by the rows of a batch. For the first batch
        // this also clears away the parameters of the group's own statement.
        if (rowCount == 0) {
            parameters.clear();
            parameters.push_back(SqlParameter::Int("ChangeGroupId", group.ChangeGroupId()));
        }
        // The names are used by position, so the lines below must keep to the order of
        // detail::ActionInsertColumns. A column added or moved there needs the same change here.
        const auto& name = RowParameterNames()[rowCount];
        parameters.push_back(SqlParameter::Int(name[0], order));
        parameters.push_back(SqlParameter::Int(name[1], static_cast<int>(action->Action())));
        parameters.push_back(OptionalText(name[2], std::move(source)));
        parameters.push_back(OptionalText(name[3], std::move(targetSource)));
        parameters.push_back(SqlParameter::Int(name[4], targetSourceSide));
        parameters.push_back(OptionalText(name[5], std::move(targetTarget)));
        parameters.push_back(SqlParameter::Text(name[6], action->Version()));
        parameters.push_back(SqlParameter::Text(name[7], action->MergeVersionTo()));
        parameters.push_back(SqlParameter::Text(name[8], action->Label()));
        parameters.push_back(SqlParameter::Bit(name[9], action->Recursive()));
        parameters.push_back(SqlParameter::Int(name[10], static_cast<int>(action->GetItemType())));
        parameters.push_back(SqlParameter::Int(name[11], static_cast<int>(action->State())));
        rows[rowCount++] = action.get();
        if (rowCount == MaxRows) {
            insertRows();
        }
        ++order;
    }
    // Stores what did not fill a batch: ten actions make two inserts of four in the loop and one
    // of two here. A group without actions skips this, as insertRows cannot run with no rows.
    if (rowCount > 0) {
        insertRows();
    }
}

void SqlChangeGroupingMananger::Save(ChangeGrouping& group) {
    auto database = Database();
    // Taken before Write, which replaces an id of 0 with the new key.
    const std::int64_t idBefore = group.ChangeGroupId();
    try {
        DataAccessManager::Transaction transaction(*database);
        Write(group);
        transaction.Commit();
    } catch (...) {
        // The rolled-back insert gave the group an id that does not exist.
        group.SetChangeGroupId(idBefore);
        throw;
    }
    // Reached only after the commit, so a failed save is not noted.
    if (group.Status() == ChangeStatus::Analysis) {
        NoteSaved();
    }
}

// Must run inside the caller's transaction, so that the promotion and the mark are stored before
// the one commit. Returns the number of rows the statement changed, or 0 without asking the
// database when this object wrote no analysis row.
int SqlChangeGroupingMananger::Promote(const HeldMark& held) {
    auto database = Database();
    const int promoted =
        m_wroteAnalysis
            ? database->ExecuteNonQuery(Statements::PromoteAnalysis,
                                        {SqlParameter::Text("SessionId", m_sessionId),
                                         SqlParameter::Int("Direction", static_cast<int>(Direction()))})
            : 0;
    // Nothing is stored unless there is both a mark and a value for it.
    if (held.Mark && held.Value) {
        held.Mark->StoreNow(*held.Value);
    }
    return promoted;
}

int SqlChangeGroupingMananger::PromoteAnalysisToPending() {
    auto database = Database();
    DataAccessManager::Transaction transaction(*database);
    HeldMark held = TakeHeldMark();
    int promoted = Promote(held);
    transaction.Commit();
    // Comes after the commit; if anything above throws, the held mark is not reported as
    // committed.
    PromotionCommitted(held);
    return promoted;
}

// Saves these groups and promotes them, together with those saved earlier, in one transaction.
// Either the whole batch and its mark are stored or none of it is. The pointers must not be null.
int SqlChangeGroupingMananger::SaveAndPromote(const std::vector<std::shared_ptr<ChangeGrouping>>& groups,
                                              const std::optional<std::string>& markValue) {
    auto database = Database();
    std::vector<std::int64_t> idsBefore;
    for (const auto& group : groups) {
        idsBefore.push_back(group->ChangeGroupId());
    }
    HeldMark held = TakeHeldMark();
    // A value passed in replaces the held one; without it the held value is used.
    if (markValue) {
        held.Value = markValue;
    }
    int promoted = 0;
    try {
        DataAccessManager::Transaction transaction(*database);
        {
            // The inner block ends the promoting mode before Promote runs, also when a write
            // throws.
            PromotingSaves promoting(*this);
            for (const auto& group : groups) {
                Write(*group);
            }
        }
        // Promote counts the rows left by earlier saves and count_if adds the groups of this
        // batch: three earlier ones and two here give 5. It relies on the objects still saying
        // Analysis, which is why their status changes only further down.
        promoted = Promote(held) +
                   static_cast<int>(std::count_if(groups.begin(), groups.end(), [](const auto& group) {
                       return group->Status() == ChangeStatus::Analysis;
                   }));
        transaction.Commit();
    } catch (...) {
        // Groups that were new go back to id 0, so another attempt inserts them instead of
        // updating rows that were rolled back.
        for (std::size_t i = 0; i < groups.size(); ++i) {
            groups[i]->SetChangeGroupId(idsBefore[i]);
        }
        throw;
    }
    // Done after the commit, so a failed batch keeps its Analysis status in memory and can be
    // saved again.
    for (const auto& group : groups) {
        if (group->Status() == ChangeStatus::Analysis) {
            group->SetStatus(ChangeStatus::Pending);
        }
    }
    PromotionCommitted(held);
    return promoted;
}

// Looks the group up by id alone, without passing this object's session or direction. Returns null
// when there is no such row, which the engine's recovery takes as a group removed since.
std::shared_ptr<ChangeGrouping> SqlChangeGroupingMananger::Load(std::int64_t changeGroupId) {
    auto database = Database();
    auto rows = database->ExecuteReader(Statements::ChangeGroupById,
                                        {SqlParameter::Int("ChangeGroupId", changeGroupId)});
    if (rows.Rows.empty()) {
        return nullptr;
    }
    return LoadFromRow(rows.Rows.front());
}

// The row must carry all the group columns read here, so the statements behind Load, NextPending
// and NextPendingAfter have to select the same names. The actions are fetched by a second query.
std::shared_ptr<ChangeGrouping> SqlChangeGroupingMananger::LoadFromRow(const SqlRow& row) {
    auto database = Database();
    const std::int64_t changeGroupId = row.Int64("ChangeGroupId");
    auto group = std::make_shared<ChangeGrouping>(this, row.Text("Name"));
    group->SetChangeGroupId(row.Int64("ChangeGroupId"));
    group->SetSessionId(row.Text("SessionId"));
    group->SetDirection(static_cast<MigrationDirection>(row.Int64("Direction")));
    group->SetOwner(row.Text("Owner"));
    group->SetComment(row.Text("Comment"));
    group->SetChangeTimeUtc(core::DateTime::ParseIso(row.Text("ChangeTimeUtc")));
    group->SetStatus(static_cast<ChangeStatus>(row.Int64("Status")));
    group->SetChangesetId(static_cast<int>(row.Int64("ChangesetId")));

    // The actions are added in the order the rows arrive and their stored order is not read here,
    // so the statement decides the sequence.
    auto actions = database->ExecuteReader(Statements::ActionsOfGroup,
                                           {SqlParameter::Int("ChangeGroupId", changeGroupId)});
    for (const SqlRow& a : actions.Rows) {
        auto action = group->CreateAction(static_cast<ChangeAction>(a.Int64("Action")),
                                          static_cast<ItemType>(a.Int64("ItemType")));
        action->SetActionId(a.Int64("ActionId"));
        auto load = [&](std::string_view column,
                        IMigrationItemSerializer* serializer) -> std::shared_ptr<IMigrationItem> {
            const SqlValue& value = a[column];
            // Tested before the serialiser, so a session without one can still load actions that
            // have no item on that side.
            if (std::holds_alternative<std::monostate>(value)) {
                return nullptr;
            }
            if (!serializer) {
                throw MigrationException("Session '" + m_sessionId +
                                         "' has no serialiser to read the items of change group " +
                                         std::to_string(changeGroupId) + ".");
            }
            return serializer->LoadItem(std::get<std::string>(value), *this);
        };
        action->SetSourceItem(load("SourceItem", m_sourceSerializer.get()));
        // Only SideSource selects the source serialiser; any other stored value falls to the
        // target one.
        action->SetTargetSourceItem(load("TargetSourceItem", a.Int64("TargetSourceItemSide") == SideSource
                                                                 ? m_sourceSerializer.get()
                                                                 : m_targetSerializer.get()));
        action->SetTargetTargetItem(load("TargetTargetItem", m_targetSerializer.get()));
        action->SetVersion(a.Text("Version"));
        action->SetMergeVersionTo(a.Text("MergeVersionTo"));
        action->SetLabel(a.Text("Label"));
        action->SetRecursive(a.Int64("Recursive") != 0);
        action->SetState(static_cast<ActionState>(a.Int64("State")));
        group->AddAction(action);
    }
    return group;
}

std::shared_ptr<ChangeGrouping> SqlChangeGroupingMananger::NextPending() {
    // One statement finds the group and reads its row.
    auto rows = Database()->ExecuteReader(Statements::NextPendingGroup,
                                          {SqlParameter::Text("SessionId", m_sessionId),
                                           SqlParameter::Int("Direction", static_cast<int>(Direction()))});
    if (rows.Rows.empty()) {
        return nullptr;
    }
    return LoadFromRow(rows.Rows.front());
}

// The engine's recovery passes the id of the group it has just recorded, whose completion may
// still be held. Going on from the id means the search does not depend on that group's stored
// status. The guard lasts until the return, so LoadFromRow reads the actions under it too.
std::shared_ptr<ChangeGrouping> SqlChangeGroupingMananger::NextPendingAfter(std::int64_t changeGroupId) {
    auto database = Database();
    DataAccessManager::PastHeldWrites past(*database);
    auto rows = database->ExecuteReader(Statements::NextPendingGroupAfter,
                                        {SqlParameter::Text("SessionId", m_sessionId),
                                         SqlParameter::Int("Direction", static_cast<int>(Direction())),
                                         SqlParameter::Int("After", changeGroupId)});
    if (rows.Rows.empty()) {
        return nullptr;
    }
    return LoadFromRow(rows.Rows.front());
}

// The database is written first, so a failing statement leaves the object as it was. Both status
// and changeset are overwritten each time, which is why callers that want to keep the changeset
// pass the group's own.
void SqlChangeGroupingMananger::SetStatus(ChangeGrouping& group, ChangeStatus status, int changeset) {
    if (group.ChangeGroupId() == 0) {
        throw MigrationException("Change group '" + group.Name() +
                                 "' was never saved, so its status cannot change.");
    }
    Database()->ExecuteNonQuery(Statements::SetChangeGroupStatus,
                                {SqlParameter::Int("ChangeGroupId", group.ChangeGroupId()),
                                 SqlParameter::Int("Status", static_cast<int>(status)),
                                 SqlParameter::Int("ChangesetId", changeset)});
    group.SetStatus(status);
    group.SetChangesetId(changeset);
}

void SqlChangeGroupingMananger::MarkInProgress(ChangeGrouping& group) {
    SetStatus(group, ChangeStatus::InProgress, group.ChangesetId());
}
void SqlChangeGroupingMananger::MarkProcessed(ChangeGrouping& group, int changeset) {
    // The status and the actions' states change together: a processed group's actions say
    // which were migrated (Completed, which the actions tool never edits by hand) and which were
    // passed over for want of a workspace mapping.
    auto database = Database();
    DataAccessManager::Transaction transaction(*database);
    // Passed-over states may so far exist only in memory, so they are stored before
    // CompleteActionsOfGroup runs over the group's rows. Actions with id 0 are left out because
    // UpdateActionState would throw for them.
    for (const auto& action : group.Actions()) {
        if (action->State() == ActionState::NoWorkspaceMapping && action->ActionId() != 0) {
            UpdateActionState(*action, ActionState::NoWorkspaceMapping);
        }
    }
    SetStatus(group, ChangeStatus::Complete, changeset);
    database->ExecuteNonQuery(Statements::CompleteActionsOfGroup,
                              {SqlParameter::Int("ChangeGroupId", group.ChangeGroupId())});
    transaction.Commit();
    // Brings the objects into line once the commit has succeeded. Only Default moves on: Default,
    // NoWorkspaceMapping, Default becomes Completed, NoWorkspaceMapping, Completed.
    for (const auto& action : group.Actions()) {
        if (action->State() == ActionState::Default) {
            action->SetState(ActionState::Completed);
        }
    }
}
void SqlChangeGroupingMananger::MarkSkipped(ChangeGrouping& group) {
    SetStatus(group, ChangeStatus::Skipped, group.ChangesetId());
}
void SqlChangeGroupingMananger::MarkFailed(ChangeGrouping& group) {
    SetStatus(group, ChangeStatus::Failed, group.ChangesetId());
}
// Unlike the other marks this resets the changeset to 0, as the group is to run again. The engine
// uses it after a failed group and for one whose check-in never reached TFS.
void SqlChangeGroupingMananger::MarkPending(ChangeGrouping& group) {
    SetStatus(group, ChangeStatus::Pending, 0);
}

// An id of 0 has no row to update and is refused. The object changes only after the statement has
// succeeded.
void SqlChangeGroupingMananger::UpdateActionState(IMigrationAction& action, ActionState state) {
    if (action.ActionId() == 0) {
        throw MigrationException("An action that was never saved cannot change its state.");
    }
    Database()->ExecuteNonQuery(Statements::SetActionState,
                                {SqlParameter::Int("ActionId", action.ActionId()),
                                 SqlParameter::Int("State", static_cast<int>(state))});
    action.SetState(state);
}

} // namespace vantrel::toolkit
