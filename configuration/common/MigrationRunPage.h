#pragma once

#include "configuration/common/ConfigurationPage.h"
#include "configuration/common/SessionSettings.h"

#include "runner/RunnerMessageLevel.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace vantrel::toolkit {
struct Statistics;
}

namespace vantrel::configuration {

class BackgroundWorker;
class TransparentLabel;

namespace detail {
struct RunState;
class RunMessageModel;
} // namespace detail

struct RunMessage {
    runner::RunnerMessageLevel Level = runner::RunnerMessageLevel::Info;
    std::string Message;
};

// Runs the whole configuration file through a MigrationRunner on the page's worker and shows the
// runner's messages (newest first, at most MaxMessages), the progress of the current phase, the
// time left and the size of the change group being migrated; Stop asks every session to stop;
// View Log shows the tail of the session's log. The runner's events arrive on session threads:
// they only touch the message list and the totals under their locks and ask the window for one
// queued refresh (at most one pending); nothing ever waits for the window thread.
class MigrationRunPage : public ConfigurationPage {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    MigrationRunPage();
    ~MigrationRunPage() override;

    void LoadPage(pugi::xml_document&, const std::string&) override {}
    void SavePage(pugi::xml_document&, const std::string&) override {}
    bool IsRunning() const override;

    const std::shared_ptr<SessionSettings>& Settings() const { return m_settings; }
    void SetSettings(std::shared_ptr<SessionSettings> settings) { m_settings = std::move(settings); }
    // The session whose page this is (for the default log name).
    void SetSessionId(std::string sessionId) { m_sessionId = std::move(sessionId); }

    void Start();
    // Start's run once the checks passed: the configuration file at `path` on the worker.
    void RunFile(const std::string& path);
    void Stop();
    void ViewLog();
    // The log file View Log opens: MigrationLogFile against the configuration's folder, or the
    // session's trace file there when the setting is empty.
    std::string LogFilePath() const;

    // What the runner's events do (any thread); public for the tests and the benchmark.
    void OnMessage(runner::RunnerMessageLevel level, const std::string& text);
    void OnStatistics(const toolkit::Statistics& statistics, bool incremental);
    void OnChangeGroup(std::size_t actions);
    // The messages, oldest first, and the totals, read under their locks.
    std::vector<RunMessage> Messages() const;
    std::int64_t Pending() const;
    std::int64_t Processed() const;
    // Starts the estimate's clock (what Start does), with a clock the tests replace.
    void ResetRun();
    void SetClock(Clock clock);
    // Runs the refresh now (window thread).
    void Refresh();

    QPushButton* StartButton() const { return m_start; }
    QPushButton* StopButton() const { return m_stop; }
    QPushButton* ViewLogButton() const { return m_viewLog; }
    QProgressBar* ProgressBar() const { return m_progress; }
    TransparentLabel* CountLabel() const { return m_count; }
    QLabel* TimeLeftLabel() const { return m_timeLeft; }
    QLabel* ChangeGroupLabel() const { return m_changeGroup; }
    QLabel* OutcomeLabel() const { return m_outcome; }
    QTableView* MessageList() const { return m_list; }
    BackgroundWorker* Worker() const { return m_worker; }

    static constexpr std::size_t MaxMessages = 2000;
    static constexpr const char* StartText = "Starting the migration...";
    static constexpr const char* BusyMessage = "The migration is running.";
    // {0} = the session.
    static constexpr const char* OtherRunMessage =
        "The migration started from session '{0}' is running; a run covers every session of the file.";
    static constexpr const char* SaveFirstQuestion =
        "The configuration has never been saved. Save it now to run it?";
    static constexpr const char* ViewLogBusyMessage = "The log can be viewed once the migration has ended.";
    static constexpr const char* Succeeded = "The migration succeeded.";
    static constexpr const char* SucceededWithErrors = "The migration completed, but sessions logged errors.";
    static constexpr const char* NotStarted = "The migration could not start; the messages above say why.";
    static constexpr const char* Stopped =
        "The migration was stopped; the next run resumes where it stopped.";
    static constexpr const char* Aborted = "The migration failed; the messages above say why.";

signals:
    // After the completion of a run has been shown (tests wait for it).
    void RunFinished();

private:
    void Completed(bool failed, const std::string& error);

    std::shared_ptr<detail::RunState> m_state;
    std::shared_ptr<SessionSettings> m_settings;
    std::string m_sessionId;
    BackgroundWorker* m_worker = nullptr;
    detail::RunMessageModel* m_model = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_viewLog = nullptr;
    QProgressBar* m_progress = nullptr;
    TransparentLabel* m_count = nullptr;
    QLabel* m_timeLeft = nullptr;
    QLabel* m_changeGroup = nullptr;
    QLabel* m_outcome = nullptr;
    QTableView* m_list = nullptr;
};

} // namespace vantrel::configuration
