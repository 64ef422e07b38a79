#pragma once

#include "platform/toolkit/SourceToTfsMigrationEngine.h"

#include <optional>
#include <string>

namespace vantrel::runner::demo {

// The framework's source-to-TFS engine with what this source needs: check-ins dated at the
// source changeset's time, and branch and merge versions ("C<n>", source changesets) turned
// into the target changesets the conversion history recorded for them.
class DemoMigrationEngine : public toolkit::SourceToTfsMigrationEngine {
public:
    // Waits this long (ending at once on a stop) before every group but the first: lets a
    // demonstration or a test stop a run between two groups.
    static constexpr const char* PauseSettingKey = "DemoPauseBeforeGroupSeconds";

    DemoMigrationEngine(toolkit::VersionControlSession& session, toolkit::ChangeGroupingMananger& manager);

    void ProcessChangeGroup(const std::shared_ptr<toolkit::ChangeGrouping>& group) override;
    tfs::WorkspaceCheckInParameters
    CreateCheckinParameters(toolkit::ChangeGrouping& group,
                            const std::vector<tfs::PendingChange>& changes) override;
    void Branch(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;
    void Merge(toolkit::IMigrationAction& action, toolkit::BatchingContext& context) override;

private:
    // The target changeset of the latest migrated source changeset at or before `sourceId`
    // ("C<n>"), and not before `floor`; nothing when there is none.
    std::optional<int> TargetChangesetAtOrBefore(const std::string& sourceId, int floor = 1);
    std::optional<int> TargetChangesetAtOrAfter(const std::string& sourceId, int ceiling);

    int m_pauseSeconds;
    int m_groups = 0;
};

} // namespace vantrel::runner::demo
