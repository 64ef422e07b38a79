/*
 * Turns the counts and flags of one run into an exit status and a line of text, with the line's
 * wording based on that same status.
 */
#include "runner/RunSummary.h"

namespace vantrel::runner {

namespace {

std::string Counted(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

// The order of the tests is the precedence: failure, then stop, then item errors. A stopped run
// with 4 errors gives 2, and 1 if a session failed as well. Warnings do not change the status.
int RunSummary::ExitStatus() const {
    if (NotStarted || SessionFailed) {
        return Failed;
    }
    if (Stopped) {
        return StoppedByUser;
    }
    return Errors > 0 ? CompletedWithItemErrors : Migrated;
}

std::string RunSummary::Line() const {
    const int status = ExitStatus();
    // Only status 0 reaches the last test, which looks at the counts.
    const char* outcome = status == Failed          ? "failed"
                          : status == StoppedByUser ? "stopped by the user"
                          : status == CompletedWithItemErrors
                              ? "completed with item errors in the message log"
                          : Changesets == 0 && Labels == 0 ? "nothing new to migrate"
                                                           : "migrated";
    return "Summary: " + Counted(Changesets, "changeset", "changesets") + " migrated, " +
           Counted(Labels, "label", "labels") + ", " + Counted(Warnings, "warning", "warnings") + ", " +
           Counted(Errors, "error", "errors") + "; exit status " + std::to_string(status) + " (" + outcome +
           ")";
}

} // namespace vantrel::runner
