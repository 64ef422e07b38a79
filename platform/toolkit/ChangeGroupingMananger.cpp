/*
 * Ties the analysis high-water mark to the promotion of groups, leaving storage to derived
 * managers. HoldBackMark keeps a new mark value while saved groups wait, TakeHeldMark gives it to
 * the promotion, and PromotionCommitted passes it to the mark after the commit. One lock guards
 * the mark pointer, the held value and the unpromoted count.
 */
#include "platform/toolkit/ChangeGroupingMananger.h"

#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/HighWaterMark.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/VersionControlSession.h"

namespace vantrel::toolkit {

ChangeGroupingMananger::ChangeGroupingMananger(VersionControlSession* session, MigrationDirection direction)
    : m_session(session), m_sessionId(session ? session->Id() : std::string()), m_direction(direction) {}

ChangeGroupingMananger::ChangeGroupingMananger(std::string sessionId, MigrationDirection direction)
    : m_session(nullptr), m_sessionId(std::move(sessionId)), m_direction(direction) {}

ChangeGroupingMananger::~ChangeGroupingMananger() {
    // Detaches the mark, so that it is not left attached to a destroyed manager.
    SetLastHighWaterMark(nullptr);
}

std::shared_ptr<ChangeGrouping> ChangeGroupingMananger::Create(std::string name) {
    auto group = std::make_shared<ChangeGrouping>(this, std::move(name));
    group->SetSessionId(m_sessionId);
    group->SetDirection(m_direction);
    group->SetStatus(ChangeStatus::Analysis);
    return group;
}

std::shared_ptr<ChangeGrouping> ChangeGroupingMananger::NextPendingAfter(std::int64_t) {
    return NextPending();
}

void ChangeGroupingMananger::MarkPending(ChangeGrouping& group) {
    throw MigrationException("Change group '" + group.Name() +
                             "' cannot be set back to Pending: its change-group manager stores no status.");
}

// The exchange remembers the previous thread id and the destructor restores it, so leaving a
// nested scope keeps the outer one in force.
ChangeGroupingMananger::PromotingSaves::PromotingSaves(ChangeGroupingMananger& manager)
    : m_manager(manager), m_previous(manager.m_promotingThread.exchange(std::this_thread::get_id())) {}

ChangeGroupingMananger::PromotingSaves::~PromotingSaves() {
    m_manager.m_promotingThread.store(m_previous);
}

HighWaterMarkBase* ChangeGroupingMananger::LastHighWaterMark() const {
    std::lock_guard guard(m_markLock);
    return m_mark;
}

void ChangeGroupingMananger::SetLastHighWaterMark(HighWaterMarkBase* mark) {
    HighWaterMarkBase* previous = nullptr;
    {
        std::lock_guard guard(m_markLock);
        previous = m_mark;
        m_mark = mark;
        m_heldValue.reset();
    }
    // AttachManager runs outside the lock, so a mark can call back into this manager without
    // deadlock. Setting the same mark again skips the detach but still drops the held value.
    if (previous && previous != mark) {
        previous->AttachManager(nullptr);
    }
    if (mark) {
        mark->AttachManager(this);
    }
}

bool ChangeGroupingMananger::HoldBackMark(HighWaterMarkBase& mark, const std::string& value) {
    std::lock_guard guard(m_markLock);
    if (&mark != m_mark || m_unpromoted == 0) {
        return false;
    }
    // A later value replaces an earlier one; just the latest is held.
    m_heldValue = value;
    return true;
}

void ChangeGroupingMananger::ForgetMark(HighWaterMarkBase& mark) {
    std::lock_guard guard(m_markLock);
    if (m_mark == &mark) {
        m_mark = nullptr;
        m_heldValue.reset();
    }
}

ChangeGroupingMananger::HeldMark ChangeGroupingMananger::TakeHeldMark() {
    std::lock_guard guard(m_markLock);
    // Copied, not cleared: if the promotion's transaction fails, the value is still held for the
    // next attempt.
    HeldMark held{m_mark, m_heldValue};
    return held;
}

void ChangeGroupingMananger::PromotionCommitted(const HeldMark& held) {
    {
        std::lock_guard guard(m_markLock);
        m_unpromoted = 0;
        // A newer value held since TakeHeldMark stays: with "100" taken and "120" now held, the
        // mark gets 100 and 120 waits for the next promotion.
        if (held.Value && m_heldValue == held.Value) {
            m_heldValue.reset();
        }
    }
    if (held.Mark && held.Value) {
        held.Mark->SetStoredValue(*held.Value);
    }
}

} // namespace vantrel::toolkit
