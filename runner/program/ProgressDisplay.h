#pragma once

#include "platform/toolkit/EventArgs.h"
#include "runner/RunnerMessageLevel.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <string>

namespace vantrel::runner::program {

// What vantrel-run shows: the relayed messages with their level, and one progress line of the
// changes pending and processed per session, redrawn in place on a terminal and written as
// plain lines otherwise. Events arrive from several session threads at once.
class ProgressDisplay {
public:
    ProgressDisplay(std::ostream& out, bool terminal, bool quiet)
        : m_out(out), m_terminal(terminal), m_quiet(quiet) {}

    void Message(RunnerMessageLevel level, const std::string& text);
    void Statistics(const std::string& session, const toolkit::Statistics& statistics, bool incremental);
    // Ends the progress line so that later output starts on a line of its own.
    void Finish();

private:
    std::string ProgressLine() const;
    void ClearLine();
    void DrawLine();

    struct Totals {
        std::int64_t Pending = 0;
        std::int64_t Processed = 0;
    };
    std::ostream& m_out;
    bool m_terminal;
    bool m_quiet;
    std::mutex m_lock;
    std::map<std::string, Totals> m_totals;
    bool m_lineShown = false;
};

} // namespace vantrel::runner::program
