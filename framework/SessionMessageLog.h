#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::framework {

namespace detail {
class MessagesFile;
class RunSummary;
class UnfinishedRunMessages;
} // namespace detail

// What the summary records of one run of a session.
struct SessionLogSetting {
    std::string Name;
    std::string Value;
};
struct SessionLogMapping {
    std::string Source;
    std::string Target;
    bool Cloak = false;
};
struct SessionLogRun {
    std::vector<SessionLogSetting> Settings;
    std::vector<SessionLogMapping> Mappings;
};

// A session's report for the user of the problems a run survived, kept as two XML files in the
// configuration's folder, named after a file-safe form of the session id:
//   <id>.summary.xml   one document; one run element per run with its start and end time (ISO,
//                      UTC), the session's settings and its folder mappings;
//   <id>.messages.xml  message elements appended run after run, each in one write, so a crash
//                      leaves at most a torn last element, which the next open removes.
// Every operation takes the log's lock, so the session's threads may share it.
class SessionMessageLog {
public:
    enum class MessageType { Warning = 0, Info = 1, Error = 2 };
    enum class Phase { Analysis = 0, Migration = 1 };

    // The log of a session: the open log registered under the same base path, or a new log that
    // starts a run (loading the summary, or setting a damaged one aside) and is registered.
    static std::shared_ptr<SessionMessageLog> Open(const std::string& folder, std::string_view sessionId,
                                                   const SessionLogRun& run);
    // The open log registered under `basePath`; throws MigrationException for an unknown path.
    static std::shared_ptr<SessionMessageLog> CreateLog(const std::string& basePath);
    // The base path of a session's files: the folder joined with the file-safe session id.
    static std::string BasePathFor(const std::string& folder, std::string_view sessionId);

    ~SessionMessageLog();
    SessionMessageLog(const SessionMessageLog&) = delete;
    SessionMessageLog& operator=(const SessionMessageLog&) = delete;

    // Appends a message; text that XML cannot hold is written as visible escapes (\u0001, \xFF).
    // A failed write throws core::Error naming the file. After Close the message is traced and
    // dropped. An analysis message that repeats one of the runs killed just before this one is
    // counted but not written again: the killed analysis is redone from its last committed batch,
    // and that message is in the file already. So is one of a run before whose analysis lost its
    // last batch (AnalysisLostSince).
    void AddMessage(MessageType type, Phase phase, std::string_view context, std::string_view message);
    // As AddMessage, unless this message text was written before through AddMessageOnce (whatever
    // the type, phase or context): then nothing is written and the result is false.
    bool AddMessageOnce(MessageType type, Phase phase, std::string_view context, std::string_view message);
    // This run's analysis lost what it stored since `since` (its commit batch failed): the next
    // run analyses those changes again (in a new process, or the session started again with this
    // log open), and its repeats of the analysis messages written since then are counted but not
    // written again, as after a killed run.
    void AnalysisLostSince(std::chrono::system_clock::time_point since);
    // Records the run's end time, saves the summary, closes the messages file and unregisters the
    // log. Closing twice does nothing.
    void Close();

    bool IsClosed() const;
    // Messages of a type written since the log was opened (this run's).
    int Count(MessageType type) const;
    const std::string& BasePath() const { return m_basePath; }
    std::string SummaryPath() const;
    std::string MessagesPath() const;

    static std::string_view ToString(MessageType type);
    static std::string_view ToString(Phase phase);

    static constexpr std::string_view SummarySuffix = ".summary.xml";
    static constexpr std::string_view MessagesSuffix = ".messages.xml";

private:
    SessionMessageLog(std::string basePath, const SessionLogRun& run);
    void WriteMessage(MessageType type, Phase phase, std::string_view context, std::string_view message);
    // Whether an analysis message of the killed runs before this one is this one (then used up).
    bool WrittenByAKilledRun(MessageType type, Phase phase, std::string_view context,
                             std::string_view message);
    void CloseLocked();

    const std::string m_basePath;
    mutable std::mutex m_lock;
    std::unique_ptr<detail::RunSummary> m_summary;
    std::unique_ptr<detail::MessagesFile> m_messages;
    std::unique_ptr<detail::UnfinishedRunMessages> m_unfinished;
    std::set<std::string, std::less<>> m_writtenOnce;
    bool m_closed = false;
    int m_counts[3] = {0, 0, 0}; // by MessageType
};

} // namespace vantrel::framework
