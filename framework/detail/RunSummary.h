#pragma once

#include "framework/SessionMessageLog.h"
#include "platform/core/DateTime.h"

#include <pugixml.hpp>

#include <optional>
#include <string>

namespace vantrel::framework::detail {

// The summary file of a session's message log: one document whose root holds a run element per
// run. Loading it adds this run's element; a file that does not load (or has another root) is set
// aside under a unique name, and when even that fails the new summary goes to a new name, so the
// only copy of earlier runs is never overwritten.
class RunSummary {
public:
    RunSummary(std::string path, const SessionLogRun& run);

    // Records the run's end time.
    void SetEnd();
    // Records that this run's analysis lost what it stored since `since`: a later run analyses
    // those changes again.
    void SetAnalysisLostSince(const core::DateTime& since);
    // Writes the document atomically (0600: it holds the session's settings).
    void Save() const;

    const std::string& Path() const { return m_path; }
    // Since when the runs just before this one left analysis messages of changes that this run
    // analyses again: the start of each of them that has no end time (killed runs), back to the
    // last one that ended, and that one's lost-analysis time if it has one; none when the run
    // before this one ended with its analysis kept, or there was none.
    const std::optional<std::string>& UnfinishedSince() const { return m_unfinishedSince; }

    static constexpr const char* RootName = "sessionSummary";
    static constexpr const char* AnalysisLostName = "analysisLostSince";

private:
    void Load();

    std::string m_path;
    pugi::xml_document m_document;
    pugi::xml_node m_run;
    std::optional<std::string> m_unfinishedSince;
};

} // namespace vantrel::framework::detail
