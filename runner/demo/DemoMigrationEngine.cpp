/*
 * Replays source change groups through the base engine, adding an optional pause between groups,
 * the source's check-in time, and translated versions for branches and merges. Branch and Merge
 * receive source changeset ids, which mean nothing in the target, so both look them up in the
 * conversion history before pending anything. The lookups depend on earlier groups having been
 * recorded there; an action whose versions cannot be resolved ends in an exception.
 */
#include "runner/demo/DemoMigrationEngine.h"

#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/VersionControlSession.h"

#include <charconv>
#include <chrono>

namespace vantrel::runner::demo {

namespace {

// Accepts "C" followed by a positive whole number and nothing else: "C12" gives 12, while "C",
// "C0", "C-3" and "C12x" give nothing.
std::optional<int> SourceNumber(const std::string& id) {
    int value = 0;
    if (id.size() < 2 || id[0] != 'C') {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(id.data() + 1, id.data() + id.size(), value);
    if (error != std::errc() || end != id.data() + id.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

} // namespace

DemoMigrationEngine::DemoMigrationEngine(toolkit::VersionControlSession& session,
                                         toolkit::ChangeGroupingMananger& manager)
    : SourceToTfsMigrationEngine(session, manager),
      m_pauseSeconds(session.Settings().GetInt(PauseSettingKey, 0)) {}

// The base class does the actual migration; this override only delays it. The abort check after
// the wait keeps a stop that arrived during the pause from starting another group.
void DemoMigrationEngine::ProcessChangeGroup(const std::shared_ptr<toolkit::ChangeGrouping>& group) {
    if (m_pauseSeconds > 0 && m_groups > 0) {
        Session().AbortToken().WaitFor(std::chrono::seconds(m_pauseSeconds));
        Session().ThrowIfAborted();
    }
    // Counted before the base call, so a group whose processing throws still makes the next one
    // wait.
    ++m_groups;
    SourceToTfsMigrationEngine::ProcessChangeGroup(group);
}

tfs::WorkspaceCheckInParameters
DemoMigrationEngine::CreateCheckinParameters(toolkit::ChangeGrouping& group,
                                             const std::vector<tfs::PendingChange>& changes) {
    auto parameters = SourceToTfsMigrationEngine::CreateCheckinParameters(group, changes);
    // Set after the base class has filled the parameters, so that the group's time replaces
    // whatever date they held.
    parameters.CheckinDate = group.ChangeTimeUtc();
    return parameters;
}

std::optional<int> DemoMigrationEngine::TargetChangesetAtOrBefore(const std::string& sourceId, int floor) {
    const auto number = SourceNumber(sourceId);
    if (!number) {
        return std::nullopt;
    }
    // A source changeset that touched nothing mapped has no row: the state it left is the one
    // of the last migrated changeset before it.
    for (int n = *number; n >= floor; --n) {
        // One history lookup per step. With rows for C5 and C8 only, "C7" misses at 7 and 6 and
        // returns the target changeset of C5.
        const auto changeset = GetChangeIdFromConversionHistory(
            Manager().SessionId(), "C" + std::to_string(n), toolkit::SystemType::Tfs);
        if (!changeset.empty()) {
            return std::stoi(changeset);
        }
    }
    return std::nullopt;
}

// The upward counterpart, used for the start of a merge range. With rows for C5 and C8 only, "C6"
// and a ceiling of 9 return the target changeset of C8; a ceiling of 7 returns nothing.
std::optional<int> DemoMigrationEngine::TargetChangesetAtOrAfter(const std::string& sourceId, int ceiling) {
    const auto number = SourceNumber(sourceId);
    if (!number) {
        return std::nullopt;
    }
    for (int n = *number; n <= ceiling; ++n) {
        const auto changeset = GetChangeIdFromConversionHistory(
            Manager().SessionId(), "C" + std::to_string(n), toolkit::SystemType::Tfs);
        if (!changeset.empty()) {
            return std::stoi(changeset);
        }
    }
    return std::nullopt;
}

void DemoMigrationEngine::Branch(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    const auto changeset = TargetChangesetAtOrBefore(action.Version());
    if (!changeset) {
        throw toolkit::VersionControlMigrationException(
            "its branch source version '" + action.Version() + "' was never migrated", false);
    }
    context.PendBranch(TargetSourcePathOf(action), TargetPathOf(action), *changeset,
                       action.GetItemType() == toolkit::ItemType::Folder, action.Recursive(),
                       action.SourceItem());
}

void DemoMigrationEngine::Merge(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) {
    const auto last = SourceNumber(action.MergeVersionTo());
    const auto to = TargetChangesetAtOrBefore(action.MergeVersionTo());
    // The search for the start stops at the end of the source range. Otherwise it could pick a
    // changeset after the range. For C6 to C9 with rows for C5 and C8, both ends become C8's
    // target changeset; with a row for C5 only, the start is missing and the merge is refused.
    const auto from = last ? TargetChangesetAtOrAfter(action.Version(), *last) : std::nullopt;
    if (!from || !to) {
        throw toolkit::VersionControlMigrationException("its merge source versions '" + action.Version() +
                                                            "' to '" + action.MergeVersionTo() +
                                                            "' were never migrated",
                                                        false);
    }
    context.PendMerge(TargetSourcePathOf(action), TargetPathOf(action),
                      action.Recursive() ? tfs::RecursionType::Full : tfs::RecursionType::None, *from, *to,
                      action.SourceItem());
}

} // namespace vantrel::runner::demo
