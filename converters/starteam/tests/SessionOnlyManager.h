#pragma once

// A change-group manager that only carries its session, which is all LoadItem asks of it.

#include "platform/toolkit/ChangeGroupingMananger.h"

namespace vantrel::converters::starteam::testing {

// A manager that only carries its session, which is all LoadItem asks of it.
class SessionOnlyManager : public toolkit::ChangeGroupingMananger {
public:
    explicit SessionOnlyManager(toolkit::VersionControlSession* session)
        : ChangeGroupingMananger(session, toolkit::MigrationDirection::SourceToTfs) {}
    void Save(toolkit::ChangeGrouping&) override {}
    int PromoteAnalysisToPending() override { return 0; }
    int SaveAndPromote(const std::vector<std::shared_ptr<toolkit::ChangeGrouping>>&,
                       const std::optional<std::string>&) override {
        return 0;
    }
    std::shared_ptr<toolkit::ChangeGrouping> NextPending() override { return nullptr; }
    std::shared_ptr<toolkit::ChangeGrouping> Load(std::int64_t) override { return nullptr; }
    void MarkInProgress(toolkit::ChangeGrouping&) override {}
    void MarkProcessed(toolkit::ChangeGrouping&, int) override {}
    void MarkSkipped(toolkit::ChangeGrouping&) override {}
    void MarkFailed(toolkit::ChangeGrouping&) override {}
    void UpdateActionState(toolkit::IMigrationAction&, toolkit::ActionState) override {}
};

} // namespace vantrel::converters::starteam::testing
