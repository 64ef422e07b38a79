#pragma once

// For converters' tests: a change-group manager that only carries its session, which is all a
// serialiser's LoadItem asks of it.

#include "platform/toolkit/ChangeGroupingMananger.h"

namespace vantrel::toolkit::testing {

class SessionOnlyManager : public ChangeGroupingMananger {
public:
    explicit SessionOnlyManager(VersionControlSession* session)
        : ChangeGroupingMananger(session, MigrationDirection::SourceToTfs) {}
    void Save(ChangeGrouping&) override {}
    int PromoteAnalysisToPending() override { return 0; }
    int SaveAndPromote(const std::vector<std::shared_ptr<ChangeGrouping>>&,
                       const std::optional<std::string>&) override {
        return 0;
    }
    std::shared_ptr<ChangeGrouping> NextPending() override { return nullptr; }
    std::shared_ptr<ChangeGrouping> Load(std::int64_t) override { return nullptr; }
    void MarkInProgress(ChangeGrouping&) override {}
    void MarkProcessed(ChangeGrouping&, int) override {}
    void MarkSkipped(ChangeGrouping&) override {}
    void MarkFailed(ChangeGrouping&) override {}
    void UpdateActionState(IMigrationAction&, ActionState) override {}
};

} // namespace vantrel::toolkit::testing
