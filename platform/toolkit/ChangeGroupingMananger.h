#pragma once

#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/MigrationTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::toolkit {

class HighWaterMarkBase;
class VersionControlSession;

// Keeps the change groups of one session and direction. The analysis creates groups, saves
// them (status Analysis) and promotes them to Pending; the migration takes Pending groups in
// id order and marks each processed, skipped or failed.
//
// The high-water mark given as LastHighWaterMark moves in the same transaction as the
// promotion: an Update of the mark while groups wait for promotion is held back until
// PromoteAnalysisToPending, so a crash between the two can neither skip history (mark moved,
// groups lost) nor duplicate it (groups kept, mark old: unpromoted groups are discarded when
// the manager opens, and the changes are analysed again).
class ChangeGroupingMananger {
public:
    ChangeGroupingMananger(VersionControlSession* session, MigrationDirection direction);
    // A manager of a session known by id only (tools and tests).
    ChangeGroupingMananger(std::string sessionId, MigrationDirection direction);
    virtual ~ChangeGroupingMananger();
    ChangeGroupingMananger(const ChangeGroupingMananger&) = delete;
    ChangeGroupingMananger& operator=(const ChangeGroupingMananger&) = delete;

    MigrationDirection Direction() const { return m_direction; }
    VersionControlSession* Session() const { return m_session; }
    const std::string& SessionId() const { return m_sessionId; }

    // A new, unsaved group of this session and direction, status Analysis.
    std::shared_ptr<ChangeGrouping> Create(std::string name);

    // Writes a group and its actions in one transaction (called by ChangeGrouping::Save).
    virtual void Save(ChangeGrouping& group) = 0;
    // Makes every Analysis group of the session and direction Pending and stores a held-back
    // high-water mark value, in one transaction. Returns the number of groups promoted.
    virtual int PromoteAnalysisToPending() = 0;
    // The one call for an analysis step: saves the given groups, promotes every Analysis group
    // and moves the LastHighWaterMark to `markValue` (when a mark is set), in one transaction.
    virtual int SaveAndPromote(const std::vector<std::shared_ptr<ChangeGrouping>>& groups,
                               const std::optional<std::string>& markValue) = 0;

    // The next group to migrate: the lowest id among Pending, InProgress and Failed; null when
    // none is left. A Failed or InProgress group comes first again, so order is kept.
    virtual std::shared_ptr<ChangeGrouping> NextPending() = 0;
    // The same among the groups above `changeGroupId`: the migration's next group while the
    // completions of the groups before it are not yet stored. Base: NextPending.
    virtual std::shared_ptr<ChangeGrouping> NextPendingAfter(std::int64_t changeGroupId);
    virtual std::shared_ptr<ChangeGrouping> Load(std::int64_t changeGroupId) = 0;
    virtual void MarkInProgress(ChangeGrouping& group) = 0;
    virtual void MarkProcessed(ChangeGrouping& group, int changeset) = 0;
    virtual void MarkSkipped(ChangeGrouping& group) = 0;
    virtual void MarkFailed(ChangeGrouping& group) = 0;
    // Back to Pending without a changeset: a group whose check-in did not land runs again.
    // Base: a manager without storage cannot, and says so.
    virtual void MarkPending(ChangeGrouping& group);
    virtual void UpdateActionState(IMigrationAction& action, ActionState state) = 0;

    // Inside this scope, on the thread that opened it, a save stores an Analysis group as Pending
    // at once: the caller promotes in the same transaction before the scope's transaction ends,
    // so no state between the two is ever stored, and the promotion has no row left to rewrite.
    // The group in memory keeps its status, as after a promotion.
    class PromotingSaves {
    public:
        explicit PromotingSaves(ChangeGroupingMananger& manager);
        ~PromotingSaves();
        PromotingSaves(const PromotingSaves&) = delete;
        PromotingSaves& operator=(const PromotingSaves&) = delete;

    private:
        ChangeGroupingMananger& m_manager;
        std::thread::id m_previous;
    };

    // The analysis high-water mark that moves with promotions (not owned; may be null).
    HighWaterMarkBase* LastHighWaterMark() const;
    void SetLastHighWaterMark(HighWaterMarkBase* mark);

    // Called by HighWaterMark::Update: true when the value is held back until promotion.
    bool HoldBackMark(HighWaterMarkBase& mark, const std::string& value);
    // Called when a mark is destroyed or replaced.
    void ForgetMark(HighWaterMarkBase& mark);

protected:
    // Whether this thread's saves are promoted at once (PromotingSaves).
    bool SavesPromoted() const { return m_promotingThread.load() == std::this_thread::get_id(); }
    // The status a save stores for the group.
    ChangeStatus StoredStatus(const ChangeGrouping& group) const {
        return group.Status() == ChangeStatus::Analysis && SavesPromoted() ? ChangeStatus::Pending
                                                                           : group.Status();
    }
    // Number of groups saved since the last promotion (held under MarkLock()).
    int UnpromotedCount() const { return m_unpromoted; }
    void NoteSaved() {
        std::lock_guard guard(m_markLock);
        ++m_unpromoted;
    }
    // Takes the held-back mark value for a promotion (and clears it and the unpromoted count).
    struct HeldMark {
        HighWaterMarkBase* Mark = nullptr;
        std::optional<std::string> Value;
    };
    HeldMark TakeHeldMark();
    // After a promotion commits: the mark's in-memory value becomes the stored one.
    void PromotionCommitted(const HeldMark& held);

private:
    VersionControlSession* m_session;
    std::string m_sessionId;
    MigrationDirection m_direction;
    mutable std::mutex m_markLock;
    HighWaterMarkBase* m_mark = nullptr;
    std::optional<std::string> m_heldValue;
    int m_unpromoted = 0;
    std::atomic<std::thread::id> m_promotingThread{};
};

} // namespace vantrel::toolkit
