#pragma once

#include "platform/toolkit/ChangeGroupingMananger.h"
#include "platform/toolkit/IMigrationItem.h"

#include <atomic>
#include <memory>

namespace vantrel::toolkit {

class DataAccessManager;
class SqlRow;

// The change-group manager over the migration database. Items are stored as the text their
// serialiser writes: the source item by the source serialiser, the target item by the target
// serialiser, and the target source item by whichever of the two CanSerialize it (target
// first); the side is stored so that reading back uses the same one.
//
// Opening a manager discards the session's unpromoted Analysis groups of its direction: they
// are left by a run that stopped before promoting them, and the analysis makes them again
// because the high-water mark did not move.
class SqlChangeGroupingMananger : public ChangeGroupingMananger {
public:
    SqlChangeGroupingMananger(std::shared_ptr<IMigrationItemSerializer> sourceSerializer,
                              std::shared_ptr<IMigrationItemSerializer> targetSerializer,
                              VersionControlSession* session, MigrationDirection direction);
    // For tools and tests without a session object.
    SqlChangeGroupingMananger(std::shared_ptr<IMigrationItemSerializer> sourceSerializer,
                              std::shared_ptr<IMigrationItemSerializer> targetSerializer,
                              std::string sessionId, MigrationDirection direction);

    void Save(ChangeGrouping& group) override;
    int PromoteAnalysisToPending() override;
    int SaveAndPromote(const std::vector<std::shared_ptr<ChangeGrouping>>& groups,
                       const std::optional<std::string>& markValue) override;

    std::shared_ptr<ChangeGrouping> NextPending() override;
    // Reads past the thread's held writes (DataAccessManager::HeldWrites): they are of groups at
    // or below `changeGroupId`.
    std::shared_ptr<ChangeGrouping> NextPendingAfter(std::int64_t changeGroupId) override;
    std::shared_ptr<ChangeGrouping> Load(std::int64_t changeGroupId) override;
    void MarkInProgress(ChangeGrouping& group) override;
    void MarkProcessed(ChangeGrouping& group, int changeset) override;
    void MarkSkipped(ChangeGrouping& group) override;
    void MarkFailed(ChangeGrouping& group) override;
    void MarkPending(ChangeGrouping& group) override;
    void UpdateActionState(IMigrationAction& action, ActionState state) override;

    const std::string& EffectiveSessionId() const { return m_sessionId; }

private:
    void DiscardUnpromoted();
    void Write(ChangeGrouping& group);
    void SetStatus(ChangeGrouping& group, ChangeStatus status, int changeset);
    int Promote(const HeldMark& held);
    // The group of a row of ChangeGroups (its columns as ChangeGroupById reads them) with its
    // actions.
    std::shared_ptr<ChangeGrouping> LoadFromRow(const SqlRow& row);
    std::shared_ptr<DataAccessManager> Database() const;

    std::shared_ptr<IMigrationItemSerializer> m_sourceSerializer;
    std::shared_ptr<IMigrationItemSerializer> m_targetSerializer;
    std::string m_sessionId;
    // Whether this manager ever stored an Analysis row. The promotion's update runs only then:
    // every other Analysis row of the session and direction was discarded when it opened, and
    // saves inside PromotingSaves store none.
    std::atomic<bool> m_wroteAnalysis{false};
};

} // namespace vantrel::toolkit
