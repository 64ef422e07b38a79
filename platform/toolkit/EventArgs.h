#pragma once

#include "platform/core/DateTime.h"
#include "platform/toolkit/MigrationTypes.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace vantrel::toolkit {

class ChangeGrouping;

// Counts of a session's change groups. In a statistics event flagged incremental they are
// amounts to add to running totals (and may be negative); otherwise they replace the totals.
struct Statistics {
    std::int64_t Pending = 0;
    std::int64_t Processed = 0;
};

// Data of every session event: what happened, when (UTC) and the failure, if any.
class MigrationEventArgs {
public:
    MigrationEventArgs() : m_time(core::DateTime::UtcNow()) {}
    explicit MigrationEventArgs(std::string description, std::exception_ptr failure = nullptr)
        : m_description(std::move(description)), m_time(core::DateTime::UtcNow()),
          m_exception(std::move(failure)) {}
    virtual ~MigrationEventArgs() = default;

    const std::string& Description() const { return m_description; }
    const core::DateTime& Time() const { return m_time; }
    const std::exception_ptr& Exception() const { return m_exception; }
    // The failure's message ("" without one).
    std::string ExceptionMessage() const;

private:
    std::string m_description;
    core::DateTime m_time;
    std::exception_ptr m_exception;
};

// Session start, error and completion; the two counts are free for the raiser.
class MigrationSessionEventArgs : public MigrationEventArgs {
public:
    MigrationSessionEventArgs(std::string description, int first = 0, int second = 0,
                              std::exception_ptr failure = nullptr)
        : MigrationEventArgs(std::move(description), std::move(failure)), m_first(first), m_second(second) {}

    int First() const { return m_first; }
    int Second() const { return m_second; }

private:
    int m_first;
    int m_second;
};

// An event of one side of a session (a phase completing, a failure, a change starting).
class VersionControlEventArgs : public MigrationEventArgs {
public:
    VersionControlEventArgs(std::string description, SystemType side)
        : MigrationEventArgs(std::move(description)), m_side(side) {}
    VersionControlEventArgs(std::string description, std::exception_ptr failure, SystemType side)
        : MigrationEventArgs(std::move(description), std::move(failure)), m_side(side) {}

    SystemType PrimarySystem() const { return m_side; }

private:
    SystemType m_side;
};

// A phase starts; the statistics are the absolute counts at that moment, when known.
class PhaseStartEventArgs : public VersionControlEventArgs {
public:
    PhaseStartEventArgs(SessionPhase phase, std::string description, SystemType side,
                        std::optional<Statistics> statistics)
        : VersionControlEventArgs(std::move(description), side), m_phase(phase), m_statistics(statistics) {}

    SessionPhase Phase() const { return m_phase; }
    const std::optional<Statistics>& Stats() const { return m_statistics; }

private:
    SessionPhase m_phase;
    std::optional<Statistics> m_statistics;
};

// A source change was analysed: the last group made for it (may be null), the source change
// id and the number of groups saved for it (the pending increment).
class GroupProcessedEventArgs : public VersionControlEventArgs {
public:
    GroupProcessedEventArgs(SessionPhase phase, std::shared_ptr<ChangeGrouping> group, std::string changeId,
                            SystemType side, int count)
        : VersionControlEventArgs(changeId, side), m_phase(phase), m_group(std::move(group)),
          m_changeId(std::move(changeId)), m_count(count) {}

    SessionPhase Phase() const { return m_phase; }
    const std::shared_ptr<ChangeGrouping>& Group() const { return m_group; }
    const std::string& ChangeId() const { return m_changeId; }
    int Count() const { return m_count; }

private:
    SessionPhase m_phase;
    std::shared_ptr<ChangeGrouping> m_group;
    std::string m_changeId;
    int m_count;
};

// A change group is about to be migrated, or was.
class ChangeGroupEventArgs : public VersionControlEventArgs {
public:
    ChangeGroupEventArgs(std::string description, std::shared_ptr<ChangeGrouping> group, SystemType side)
        : VersionControlEventArgs(std::move(description), side), m_group(std::move(group)) {}

    const std::shared_ptr<ChangeGrouping>& ChangeGroup() const { return m_group; }

private:
    std::shared_ptr<ChangeGrouping> m_group;
};

} // namespace vantrel::toolkit
