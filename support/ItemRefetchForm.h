#pragma once

#include "support/ItemRefetch.h"

#include <QWidget>

#include <deque>
#include <memory>
#include <string>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vantrel::toolkit {
class MigrationConfiguration;
class VersionControlSession;
} // namespace vantrel::toolkit

namespace vantrel::support {

class ToolWorker;

// Repairs a migration run with placeholders: scans a server folder of a session's target for
// placeholder files and fetches the content each stands for from the session's source, through
// the endpoint the framework builds for the session, into a local output folder.
class ItemRefetchForm : public QWidget {
    Q_OBJECT
public:
    explicit ItemRefetchForm(const std::string& configurationPath);
    ~ItemRefetchForm() override;

    static constexpr const char* Title = "Item re-fetch";
    static constexpr const char* DefaultOutputFolder = "refetched";
    static constexpr const char* BusyMessage = "A re-fetch is still running; wait for it or cancel it.";
    static constexpr const char* NoSessionsMessage = "The configuration {0} has no version-control sessions.";
    static constexpr const char* BlankTargetMessage = "Enter the server folder to scan.";
    static constexpr const char* BlankOutputMessage = "Enter the output folder.";
    // {0} session, {1} provider type.
    static constexpr const char* NoEndpointMessage =
        "The source endpoint of the session {0} (provider {1}) cannot download files.";
    static constexpr const char* NoTargetMessage = "The session {0} has no TFS target.";
    // {0} folder, {1} why.
    static constexpr const char* OutputFolderMessage = "The output folder {0} cannot be created: {1}";
    // {0} done, {1} files found (1 when none), {2} text.
    static constexpr const char* StatusFormat = "{0} of {1}: {2}";
    static constexpr const char* FailedMessage = "The re-fetch failed: ";
    static constexpr const char* InnerFailureMessage = "Because: ";
    static constexpr int ProgressHeight = 23;

    QComboBox* Sessions() const { return m_sessions; }
    QLineEdit* TargetPath() const { return m_target; }
    QLineEdit* OutputFolder() const { return m_output; }
    QLineEdit* Status() const { return m_status; }
    QProgressBar* Progress() const { return m_progress; }
    QPushButton* StartButton() const { return m_start; }
    QPushButton* CancelButton() const { return m_cancel; }
    ToolWorker* Worker() const { return m_worker; }
    // What the last run did (tests and the status).
    const RefetchResult& LastResult() const { return m_result; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void KeepHeights();
    void Start();
    void Cancel();
    void ShowProgress(int count, int found, const std::string& text);
    void QueueMessage(const std::string& text);
    void ShowQueuedMessages();

    std::shared_ptr<toolkit::MigrationConfiguration> m_configuration;
    QComboBox* m_sessions;
    QLineEdit* m_target;
    QLineEdit* m_output;
    QLineEdit* m_status;
    QProgressBar* m_progress;
    QPushButton* m_start;
    QPushButton* m_cancel;
    ToolWorker* m_worker;
    // The running session: Cancel aborts it, which ends a fetch in flight.
    std::shared_ptr<toolkit::VersionControlSession> m_session;
    std::string m_targetPath;
    std::string m_outputFolder;
    RefetchResult m_result;
    std::deque<std::string> m_messages;
    bool m_showingMessage = false;
};

} // namespace vantrel::support
