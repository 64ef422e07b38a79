// The log lines all of the provider's parts share.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "framework/SessionMessageLog.h"
#include "platform/toolkit/TraceManager.h"

#include <iostream>

namespace vantrel::converters::starteam {

using toolkit::TraceManager;

// The line is stamped once, in UTC, so console and trace show the same time. The trace gets it
// even when console output is off.
void StarTeamAnalysisProvider::ProgressLine(const std::string& text) const {
    const std::string line = core::DateTime::UtcNow().ToIsoString() + " " + text;
    if (m_session.ConsoleOutput())
        std::cout << line << std::endl;
    TraceManager::TraceInformation(line);
}

// Goes to the trace alone, even when console output is on, which suits detail too plentiful for
// the console.
void StarTeamAnalysisProvider::DetailLine(const std::string& text) const {
    TraceManager::TraceInformation(core::DateTime::UtcNow().ToIsoString() + " " + text);
}

// Like ProgressLine, but without a time stamp.
void StarTeamAnalysisProvider::InformationLine(const std::string& text) const {
    if (m_session.ConsoleOutput())
        std::cout << text << std::endl;
    TraceManager::TraceInformation(text);
}

// The console shows this like any other line; only the trace marks it as a warning.
void StarTeamAnalysisProvider::WarningLine(const std::string& text) const {
    if (m_session.ConsoleOutput())
        std::cout << text << std::endl;
    TraceManager::TraceWarning(text);
}

// The session may have no message log. The trace gets the warning either way, with the subject
// joined to the text because it has no separate field here.
void StarTeamAnalysisProvider::SessionMessage(const std::string& subject, const std::string& text) const {
    if (auto log = m_session.MessageLog())
        log->AddMessage(framework::SessionMessageLog::MessageType::Warning,
                        framework::SessionMessageLog::Phase::Analysis, subject, text);
    TraceManager::TraceWarning(subject + ": " + text);
}

} // namespace vantrel::converters::starteam
