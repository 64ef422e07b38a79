/*
 * Builds the maintenance window and runs each button's sequence of SQL statements on a worker,
 * inside one transaction. Start copies the widgets' values into a Run, which the sequence then
 * uses instead of the widgets, and locks the buttons until the outcome arrives. Log lines travel
 * through the worker's progress callback into the log box, while findings wait in the Run until
 * the transaction has ended. Finish then unlocks the buttons and shows them.
 */
#include "support/SessionDataMaintenanceForm.h"

#include "platform/core/UserPrompt.h"
#include "platform/toolkit/MigrationStatements.h"
#include "support/ToolWorker.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

namespace vantrel::support {

namespace S = toolkit::Statements;
using toolkit::DataAccessManager;
using toolkit::SqlParameter;

namespace {

constexpr const char* Title = "Session data maintenance";

// The index of a text is the Choice parameter that the statements receive, so the order is part of
// their contract. BatchedUpdate also tests for index 3, and the constructor preselects it.
const char* const ChoiceTexts[] = {
    "Owner of unfinished groups := value",
    "Comment of unfinished groups := value",
    "Comment of unfinished groups := value + comment",
    "Label of unfinished label actions := value",
    "Label of unfinished label actions := value + label",
};

} // namespace

// One press: the database, the choices as they were when pressed, and the log.
struct SessionDataMaintenanceForm::Run {
    // Serves twice: the number of passes run before the rows are counted, and the lowest limit
    // Repeat applies, however few rows the session has.
    static constexpr std::int64_t PassesBeforeCounting = 16;

    std::shared_ptr<DataAccessManager> Database;
    std::string Session;
    int Choice = 0;
    std::string Value;
    // Borrowed from the worker and set at the start of its body, so Log and Execute must not be
    // called before or after a sequence runs.
    ToolWorker::Context* Context = nullptr;
    // Counted once a repeated statement has run many passes (counting costs a pass over the
    // session's rows, which a normal press never needs).
    std::optional<std::int64_t> PassLimit;
    std::vector<std::string> Findings; // message boxes shown once the press has ended

    void Log(const std::string& line) const { Context->Progress(line); }

    SqlParameter SessionParameter() const { return SqlParameter::Text("SessionId", Session); }
    SqlParameter ChoiceParameter() const { return SqlParameter::Int("Choice", Choice); }

    // Cancellation is noticed here, between statements. The exception leaves the sequence, and the
    // transaction ends without a commit.
    int Execute(std::string_view statement, const std::vector<SqlParameter>& parameters) {
        Context->ThrowIfCancelled();
        return Database->ExecuteNonQuery(statement, parameters);
    }

    // Runs the statement until a pass changes nothing, logging the running total after each pass
    // that changed something. More passes than the session has rows means a statement that never
    // settles: that fails the press instead of looping without end.
    int Repeat(std::string_view statement, const std::vector<SqlParameter>& parameters) {
        int total = 0;
        for (std::int64_t pass = 0;; ++pass) {
            // Counted at most once per press: a second Repeat in the same sequence finds PassLimit
            // set and reuses it.
            if (pass >= PassesBeforeCounting && !PassLimit) {
                const auto rows = Database->ExecuteScalar(S::MaintenanceSessionRows, {SessionParameter()});
                // With 100 rows the limit is 101, and the press fails once 102 passes have all
                // changed something. With 10 rows the limit is 11, but the floor of 16 wins and
                // the failure comes after 17 passes. A count that is missing or not a 64-bit
                // integer falls back to 1, which again leaves the floor in charge.
                PassLimit = rows && std::holds_alternative<std::int64_t>(*rows)
                                ? std::get<std::int64_t>(*rows) + 1
                                : 1;
            }
            if (PassLimit && pass > std::max(*PassLimit, PassesBeforeCounting)) {
                throw std::runtime_error(std::string(statement) + " still changed rows after " +
                                         std::to_string(pass) + " passes, more than the session has rows.");
            }
            const int changed = Execute(statement, parameters);
            // Only a pass without changes ends the loop normally, so even a statement that does
            // all its work at once runs twice.
            if (changed == 0) {
                return total;
            }
            total += changed;
            Log("  " + std::to_string(total) + " rows so far.");
        }
    }
};

SessionDataMaintenanceForm::SessionDataMaintenanceForm(const std::string& configurationPath)
    : m_tool(ToolConfiguration::Open(configurationPath)), m_path(configurationPath) {
    setObjectName("SessionDataMaintenanceForm");
    setWindowTitle(QString("%1 - %2").arg(Title, QString::fromStdString(configurationPath)));
    m_sessions = new QComboBox(this);
    m_sessions->setObjectName("sessions");
    for (const auto& name : m_tool.SessionNames()) {
        m_sessions->addItem(QString::fromStdString(name));
    }
    m_sessions->setCurrentIndex(0);
    m_choices = new QComboBox(this);
    m_choices->setObjectName("choices");
    for (const char* text : ChoiceTexts) {
        m_choices->addItem(text);
    }
    m_choices->setCurrentIndex(3);
    m_value = new QLineEdit(this);
    m_value->setObjectName("value");
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName("log");
    m_log->setReadOnly(true);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_batched = new QPushButton("Batched update", this);
    m_single = new QPushButton("Release failed groups", this);
    m_cleanup = new QPushButton("Clean up processed", this);
    m_check = new QPushButton("Check", this);
    m_cancel = new QPushButton("Cancel", this);
    // Cancel is enabled only while a run is active; Start and Finish switch it opposite to the
    // other four buttons.
    m_cancel->setEnabled(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Session:", this), 0, 0);
    grid->addWidget(m_sessions, 0, 1);
    grid->addWidget(new QLabel("Change:", this), 1, 0);
    grid->addWidget(m_choices, 1, 1);
    grid->addWidget(new QLabel("Value:", this), 2, 0);
    grid->addWidget(m_value, 2, 1);
    auto* buttons = new QHBoxLayout;
    for (auto* button : {m_batched, m_single, m_cleanup, m_check, m_cancel}) {
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(m_log);
    resize(640, 420);

    // Must exist before the connection of Cancel below, which takes the worker as its receiver.
    m_worker = new ToolWorker(this);
    connect(m_batched, &QPushButton::clicked, this, &SessionDataMaintenanceForm::BatchedUpdate);
    connect(m_single, &QPushButton::clicked, this, [this] {
        Start([](Run& run) {
            run.Log("Releasing the session's stopped and failed groups...");
            const int changed = run.Execute(S::MaintenanceResetFailed, {run.SessionParameter()});
            run.Log(std::to_string(changed) + " groups are pending again.");
        });
    });
    connect(m_cleanup, &QPushButton::clicked, this, [this] {
        // The order matters: groups are deleted only once they have no actions, so their actions
        // have to go first. The actions take a single statement, while groups and batch rows are
        // repeated until nothing is left to delete.
        Start([](Run& run) {
            const std::vector<SqlParameter> parameters = {run.SessionParameter(), run.ChoiceParameter()};
            run.Log("Deleting the actions of processed groups...");
            run.Log(std::to_string(run.Execute(S::MaintenanceCleanupActions, parameters)) +
                    " actions deleted.");
            run.Log("Deleting processed groups without actions...");
            run.Log(std::to_string(run.Repeat(S::MaintenanceCleanupGroups, parameters)) + " groups deleted.");
            run.Log("Deleting the session's batch rows...");
            run.Log(std::to_string(run.Repeat(S::MaintenanceCleanupOrphans, parameters)) +
                    " batch rows deleted.");
        });
    });
    connect(m_check, &QPushButton::clicked, this, [this] {
        Start([](Run& run) {
            // Kind selects which findings are read back for the message, so it has to match the
            // kind that belongs to Statement.
            struct Check {
                std::string_view Statement;
                int Kind;
                const char* Doing;
                const char* Finding;
            };
            const Check checks[] = {
                {S::MaintenanceCheckOrder, 1, "Checking for unfinished groups behind a processed one...",
                 "unfinished groups lie behind a processed group"},
                {S::MaintenanceCheckOrphans, 2, "Checking for processed groups without a history row...",
                 "processed groups have no conversion-history row"},
            };
            // Comes before the first check, so that ids left from an earlier press do not mix with
            // those read back below.
            run.Execute(S::MaintenanceClearFindings, {run.SessionParameter()});
            bool passed = true;
            for (const auto& check : checks) {
                run.Log(check.Doing);
                // The number of rows the statement affects is taken as the number of problems
                // found; zero means the check passed.
                const int found =
                    run.Execute(check.Statement, {run.SessionParameter(), SqlParameter::Int("Flag", 1)});
                if (found == 0) {
                    run.Log("  Passed.");
                    continue;
                }
                passed = false;
                std::string ids;
                // Rows is a data member, so the loop's reference keeps a returned temporary result
                // alive until the loop ends. Reading it through an accessor function would not
                // give that guarantee before C++23.
                for (const auto& row :
                     run.Database
                         ->ExecuteReader(S::MaintenanceFindingIds,
                                         {run.SessionParameter(), SqlParameter::Int("Kind", check.Kind)})
                         .Rows) {
                    ids += (ids.empty() ? "" : ", ") + row.Text(0);
                }
                // The ellipsis depends on the count alone: 21 groups add ", ..." after the ids, 20
                // do not. The number 20 therefore has to agree with how many ids
                // MaintenanceFindingIds returns.
                const std::string finding = std::to_string(found) + " " + check.Finding + " (groups " + ids +
                                            (found > 20 ? ", ..." : "") + ").";
                run.Log("  Found: " + finding);
                // Kept for later because this runs on the worker, where no message box may be
                // opened; Finish shows it.
                run.Findings.push_back(finding);
            }
            run.Log(passed ? "Both checks passed." : "The checks found problems.");
        });
    });
    connect(m_cancel, &QPushButton::clicked, m_worker, &ToolWorker::Cancel);
}

// The wait has to happen here: the members are destroyed right after this body and the child
// widgets later still, while a running sequence uses the database and its callbacks use the log
// box.
SessionDataMaintenanceForm::~SessionDataMaintenanceForm() {
    m_worker->CancelAndWait();
}

void SessionDataMaintenanceForm::BatchedUpdate() {
    // Trimming serves this test only. Start passes the text on as typed, so spaces around a value
    // reach the database.
    if (m_value->text().trimmed().isEmpty()) {
        core::UserPrompt::Current()->ShowMessage(Title, "Enter the value for the batched update first.",
                                                 core::PromptLevel::Warning);
        return;
    }
    Start([](Run& run) {
        const auto session = run.SessionParameter();
        const auto choice = run.ChoiceParameter();
        const auto value = SqlParameter::Text("Value", run.Value);
        const auto size = SqlParameter::Int("BatchSize", BatchSize);
        // The statement returns the last batch in column 0 and the first in column 1; the pair
        // turns them round for the loops. Without a row both are 0, and as the loops include the
        // last batch, batch 0 is then run once.
        auto range = [&](int kind) {
            const auto result = run.Database->ExecuteReader(S::MaintenanceBatchRange,
                                                            {SqlParameter::Bit("Kind", kind == 1), session});
            const int last = result.Rows.empty() ? 0 : result.Rows[0].Int(0);
            const int first = result.Rows.empty() ? 0 : result.Rows[0].Int(1);
            return std::pair{first, last};
        };
        run.Log("Preparing the batches...");
        run.Execute(S::MaintenancePrepare, {session});
        // Numbering has to precede both range calls, which read the batch numbers to loop over.
        // Size and choice are the same here as in the batch updates, so both work on the same
        // division into batches.
        run.Execute(S::MaintenanceNumber, {session, size, choice});
        run.Log("Updating change groups...");
        int total = 0;
        for (auto [batch, last] = range(0); batch <= last; ++batch) {
            total += run.Execute(S::MaintenanceBatchGroups,
                                 {session, size, choice, value, SqlParameter::Int("Batch", batch)});
            run.Log("  " + std::to_string(total) + " rows so far.");
        }
        run.Log("Updating label actions...");
        // Restarted so that the running total in the log covers label actions alone.
        total = 0;
        for (auto [batch, last] = range(1); batch <= last; ++batch) {
            total += run.Execute(S::MaintenanceBatchActions,
                                 {session, size, choice, value, SqlParameter::Int("Batch", batch)});
            run.Log("  " + std::to_string(total) + " rows so far.");
        }
        // Only choice 3 can make labels equal: "A" and "B" on one item both become "X", whereas
        // choice 4 turns them into "XA" and "XB".
        if (run.Choice == 3) {
            run.Log("Removing labels given twice to one item...");
            run.Repeat(S::MaintenanceFollowUpRelease, {session, choice});
        }
        run.Log("Closing gaps in action order...");
        // Runs for every choice, and after the removal above, so that gaps left by removed actions
        // are closed too.
        run.Repeat(S::MaintenanceFollowUpTidy, {session, choice});
        run.Log("Done.");
    });
}

// Reads the widgets here, on the GUI thread, so later edits do not affect a running sequence. Both
// the worker's body and the completion callback hold the Run, which keeps it alive until the last
// of them is gone.
void SessionDataMaintenanceForm::Start(Sequence sequence) {
    m_log->clear();
    auto run = std::make_shared<Run>();
    run->Database = m_tool.Database;
    run->Session = m_sessions->currentText().toStdString();
    run->Choice = m_choices->currentIndex();
    run->Value = m_value->text().toStdString();
    for (auto* button : {m_batched, m_single, m_cleanup, m_check}) {
        button->setEnabled(false);
    }
    m_cancel->setEnabled(true);
    m_worker->Start(
        [run, sequence](ToolWorker::Context& context) {
            run->Context = &context;
            // Without the Commit below, leaving this scope rolls back. An exception from any
            // statement or cancellation check therefore undoes the whole sequence.
            DataAccessManager::Transaction transaction(*run->Database);
            sequence(*run);
            // Catches a Cancel pressed during the last statement, which no later Execute would
            // notice.
            context.ThrowIfCancelled();
            transaction.Commit();
        },
        [this](const std::string& line) {
            m_log->appendPlainText(QString::fromStdString(line));
            m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
        },
        [this, run](const ToolWorker::Outcome& outcome) {
            if (outcome.Cancelled) {
                m_log->appendPlainText("Cancelled: every change of this run was rolled back.");
            } else if (outcome.Failed) {
                m_log->appendPlainText(QString("Failed: %1\nEvery change of this run was rolled back.")
                                           .arg(QString::fromStdString(outcome.Error)));
            }
            // After a failure or Cancel the findings are dropped, as they describe a run that was
            // rolled back.
            Finish(outcome.Failed || outcome.Cancelled ? std::vector<std::string>{} : run->Findings);
        });
}

// Unlocks the buttons before the first message box, so their state does not depend on when the
// boxes are closed.
void SessionDataMaintenanceForm::Finish(const std::vector<std::string>& findings) {
    for (auto* button : {m_batched, m_single, m_cleanup, m_check}) {
        button->setEnabled(true);
    }
    m_cancel->setEnabled(false);
    for (const auto& finding : findings) {
        core::UserPrompt::Current()->ShowMessage(Title, "The check found: " + finding,
                                                 core::PromptLevel::Warning);
    }
}

} // namespace vantrel::support
