/*
 * Writes messages and per-session progress to one stream from several threads. The public methods
 * take the lock and the private helpers rely on it being held. On a terminal the progress line has
 * no newline, so a message first erases it and then draws it again below.
 */
#include "runner/program/ProgressDisplay.h"

#include "platform/core/Trace.h"

namespace vantrel::runner::program {

void ProgressDisplay::Message(RunnerMessageLevel level, const std::string& text) {
    // Read without the lock, since it is set only in the constructor.
    if (m_quiet && level != RunnerMessageLevel::Warning && level != RunnerMessageLevel::Error) {
        return;
    }
    std::lock_guard guard(m_lock);
    ClearLine();
    m_out << "[" << RunnerMessageLevelName(level) << "] " << core::Redacted(text) << "\n";
    if (m_terminal && !m_totals.empty()) {
        DrawLine();
    }
    m_out.flush();
}

void ProgressDisplay::Statistics(const std::string& session, const toolkit::Statistics& statistics,
                                 bool incremental) {
    if (m_quiet) {
        return;
    }
    std::lock_guard guard(m_lock);
    auto& totals = m_totals[session];
    // With totals of 10 pending and 4 processed, an incremental 3 and 2 gives 13 and 6; otherwise
    // the totals become 3 and 2.
    if (incremental) {
        totals.Pending += statistics.Pending;
        totals.Processed += statistics.Processed;
    } else {
        totals.Pending = statistics.Pending;
        totals.Processed = statistics.Processed;
    }
    if (m_terminal) {
        ClearLine();
        DrawLine();
    } else {
        m_out << core::Redacted(ProgressLine()) << "\n";
    }
    m_out.flush();
}

void ProgressDisplay::Finish() {
    std::lock_guard guard(m_lock);
    if (m_lineShown) {
        m_out << "\n";
        m_lineShown = false;
    }
    m_out.flush();
}

std::string ProgressDisplay::ProgressLine() const {
    std::string line = "Progress:";
    for (const auto& [session, totals] : m_totals) {
        line += " " + session + " " + std::to_string(totals.Pending) + " pending, " +
                std::to_string(totals.Processed) + " processed;";
    }
    // Drops the semicolon after the last session; callers make sure that there is at least one.
    line.pop_back();
    return line;
}

void ProgressDisplay::ClearLine() {
    if (m_lineShown) {
        // Returns to the line's start and erases to its end.
        m_out << "\r\033[K";
        m_lineShown = false;
    }
}

void ProgressDisplay::DrawLine() {
    m_out << core::Redacted(ProgressLine());
    m_lineShown = true;
}

} // namespace vantrel::runner::program
