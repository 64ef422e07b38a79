#include "runner/RunSummary.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantrel::runner {
namespace {

// How a run ended decides the exit status a script sees, and the summary line says it.
TEST(RunSummary, EachOutcomeHasItsExitStatusAndItsLine) {
    struct Case {
        const char* Name;
        std::function<void(RunSummary&)> Set;
        int Status;
        const char* Line;
    };
    const Case cases[] = {
        {"migrated", [](RunSummary& s) { s.Changesets = 3, s.Labels = 1, s.Warnings = 2; },
         RunSummary::Migrated,
         "Summary: 3 changesets migrated, 1 label, 2 warnings, 0 errors; exit status 0 (migrated)"},
        {"nothing new", [](RunSummary& s) { s.NothingNew = true; }, RunSummary::Migrated,
         "Summary: 0 changesets migrated, 0 labels, 0 warnings, 0 errors; exit status 0 (nothing new to "
         "migrate)"},
        {"item errors", [](RunSummary& s) { s.Changesets = 1, s.Errors = 1; },
         RunSummary::CompletedWithItemErrors,
         "Summary: 1 changeset migrated, 0 labels, 0 warnings, 1 error; exit status 3 (completed with item "
         "errors in the message log)"},
        {"stopped", [](RunSummary& s) { s.Changesets = 1, s.Stopped = true, s.Errors = 1; },
         RunSummary::StoppedByUser,
         "Summary: 1 changeset migrated, 0 labels, 0 warnings, 1 error; exit status 2 (stopped by the user)"},
        {"a session failed", [](RunSummary& s) { s.SessionFailed = true, s.Stopped = true; },
         RunSummary::Failed,
         "Summary: 0 changesets migrated, 0 labels, 0 warnings, 0 errors; exit status 1 (failed)"},
        {"nothing started", [](RunSummary& s) { s.NotStarted = true; }, RunSummary::Failed,
         "Summary: 0 changesets migrated, 0 labels, 0 warnings, 0 errors; exit status 1 (failed)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RunSummary summary;
        c.Set(summary);
        EXPECT_EQ(summary.ExitStatus(), c.Status);
        EXPECT_EQ(summary.Line(), c.Line);
    }
}

} // namespace
} // namespace vantrel::runner
