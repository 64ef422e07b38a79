#pragma once

#include "support/ToolConfiguration.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vantrel::support {

class ToolWorker;

// Changes one session's rows in the migration database in bulk, through the fixed maintenance
// statements. Each button runs its whole sequence in one transaction on the window's worker: a
// failure or Cancel rolls all of it back and the log says so.
class SessionDataMaintenanceForm : public QWidget {
    Q_OBJECT
public:
    explicit SessionDataMaintenanceForm(const std::string& configurationPath);
    ~SessionDataMaintenanceForm() override;

    static constexpr int BatchSize = 1000;

    QComboBox* Sessions() const { return m_sessions; }
    QComboBox* Choices() const { return m_choices; }
    QLineEdit* Value() const { return m_value; }
    QPlainTextEdit* Log() const { return m_log; }
    QPushButton* BatchedUpdateButton() const { return m_batched; }
    QPushButton* SingleStatementButton() const { return m_single; }
    QPushButton* CleanupButton() const { return m_cleanup; }
    QPushButton* CheckButton() const { return m_check; }
    QPushButton* CancelButton() const { return m_cancel; }
    ToolWorker* Worker() const { return m_worker; }

private:
    struct Run; // what one press needs on the worker
    using Sequence = std::function<void(Run& run)>;

    void Start(Sequence sequence);
    void Finish(const std::vector<std::string>& findings);
    void BatchedUpdate();

    ToolConfiguration m_tool;
    std::string m_path;
    QComboBox* m_sessions;
    QComboBox* m_choices;
    QLineEdit* m_value;
    QPlainTextEdit* m_log;
    QPushButton* m_batched;
    QPushButton* m_single;
    QPushButton* m_cleanup;
    QPushButton* m_check;
    QPushButton* m_cancel;
    ToolWorker* m_worker;
};

} // namespace vantrel::support
