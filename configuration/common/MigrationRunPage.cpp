/*
 * Runs a configuration file on a background worker and shows its messages, progress and outcome in
 * a page. Start makes its checks and calls RunFile, whose worker creates the runner and routes its
 * events into a shared RunState. Each event changes the state under a lock and requests a refresh,
 * which the window thread carries out by copying the state into the widgets. When the work ends,
 * Completed turns the summary or the error into the outcome. The worker holds the state and not
 * the page, so the page can be destroyed during a run.
 */
#include "configuration/common/MigrationRunPage.h"

#include "configuration/common/BackgroundWorker.h"
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/ControlLayout.h"
#include "configuration/common/FormHelpers.h"
#include "configuration/common/LogViewerForm.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/TransparentLabel.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/common/detail/ToolkitSignal.h"

#include "framework/CommonVersionControlSession.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <streambuf>

namespace vantrel::configuration {

namespace detail {

// What the page shares with the runner's threads; they own it through shared_ptr, so a page that
// goes while a run unwinds leaves them nothing freed. Page is read and written on the window
// thread only.
struct RunState {
    // MessagesLock guards Messages. TotalsLock guards Totals, ProcessedSinceStart, ChangeGroupText
    // and StartTime. RunnerLock guards Runner, Result and Summary. The page's code takes these
    // three one at a time and never nests them; keep it so, as that rules out a deadlock between
    // them.
    mutable std::mutex MessagesLock;
    std::deque<RunMessage> Messages;
    mutable std::mutex TotalsLock;
    toolkit::Statistics Totals;
    // Counts incremental updates only, so that the time estimate rests on work done in this run
    // and not on figures carried in by a full update.
    std::int64_t ProcessedSinceStart = 0;
    std::string ChangeGroupText;
    // True from the moment a refresh is requested until it is about to read the state, including
    // the time it spends waiting on a timer.
    std::atomic<bool> RefreshPending{false};
    // Cleared by the page's destructor. A refresh still in the queue then finds null and does
    // nothing.
    MigrationRunPage* Page = nullptr;
    std::mutex RunnerLock;
    // Set while a run is under way, so that Stop and the page's destructor can reach the runner
    // that the worker created.
    std::shared_ptr<runner::MigrationRunner> Runner;
    int Result = runner::MigrationRunner::NotStarted;
    runner::RunSummary Summary;
    // The clock of the time estimate, replaceable through SetClock. The spacing of refreshes does
    // not use it and reads steady_clock directly, so a replaced clock cannot hold refreshes back.
    MigrationRunPage::Clock Now = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point StartTime;

    // At most one refresh waits in the window's queue; the handlers never wait for it. The window
    // redraws at most every RefreshInterval, so a fast run does not keep a core busy redrawing.
    void RequestRefresh(const std::shared_ptr<RunState>& self) {
        // exchange sets the flag and returns its old value in one step, so of several threads
        // arriving together just one queues a refresh.
        if (RefreshPending.exchange(true)) {
            return;
        }
        // The lambda holds the state through self, so the state outlives the page if need be. With
        // qApp as the context the call runs on the application's thread, whichever thread asked
        // for it.
        QMetaObject::invokeMethod(
            qApp, [self] { self->RefreshWhenDue(self); }, Qt::QueuedConnection);
    }
    void RefreshWhenDue(const std::shared_ptr<RunState>& self) {
        const auto now = std::chrono::steady_clock::now();
        // Too early: try again when the interval is over. If the last refresh was 20 ms ago, about
        // 30 ms remain. RefreshPending stays true meanwhile, so further events do not start more
        // timers.
        if (now - LastRefresh < RefreshInterval) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(RefreshInterval - (now - LastRefresh));
            // The cast to milliseconds rounds down, so one is added. With 0.4 ms left the cast
            // gives 0 and the timer waits 1 ms, instead of firing early and going round again.
            QTimer::singleShot(static_cast<int>(wait.count()) + 1, qApp,
                               [self] { self->RefreshWhenDue(self); });
            return;
        }
        // Must come before Page->Refresh reads the state. An event that arrives during the refresh
        // can then queue another one; if the flag were cleared afterwards, that event's change
        // could stay unseen until the next event.
        RefreshPending = false;
        LastRefresh = now;
        if (Page) {
            GuardSlot(Page, [&] { Page->Refresh(); });
        }
    }
    static constexpr std::chrono::milliseconds RefreshInterval{50};
    std::chrono::steady_clock::time_point LastRefresh{}; // window thread only
};

// The list asks for the rows on screen only; row 0 is the newest message.
class RunMessageModel : public QAbstractTableModel {
public:
    RunMessageModel(std::shared_ptr<RunState> state, QObject* parent)
        : QAbstractTableModel(parent), m_state(std::move(state)) {}

    // Resets the model even when the number of rows is unchanged. Once the list is full the count
    // stays at MaxMessages while the contents move on, and the view has to read them again.
    void SetRows(int rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    // A table has no child rows, so a valid parent gives 0.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) {
            return {};
        }
        // Called by the view on the window thread while session threads may be adding messages,
        // hence the lock.
        std::lock_guard guard(m_state->MessagesLock);
        const auto count = static_cast<int>(m_state->Messages.size());
        // Turns the order round: with 5 messages, row 0 reads index 4 and row 4 reads index 0.
        const int at = count - 1 - index.row();
        // m_rows dates from the last SetRows, so the deque may since have become shorter, as when
        // ResetRun clears it. Such a row shows as empty until the next reset.
        if (at < 0 || at >= count) {
            return {};
        }
        const RunMessage& message = m_state->Messages[static_cast<std::size_t>(at)];
        if (index.column() == 0) {
            return QString::fromStdString(std::string(runner::RunnerMessageLevelName(message.Level)));
        }
        return QString::fromStdString(message.Message);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
            return {};
        }
        return section == 0 ? QObject::tr("Level") : QObject::tr("Message");
    }

private:
    std::shared_ptr<RunState> m_state;
    int m_rows = 0;
};

namespace {

// Can be called from any thread. The inner block releases the lock before the refresh is
// requested, so the lock is held only for the change to the list.
void AddMessage(const std::shared_ptr<RunState>& state, runner::RunnerMessageLevel level,
                const std::string& text) {
    {
        std::lock_guard guard(state->MessagesLock);
        state->Messages.push_back(RunMessage{level, text});
        // Drops the oldest messages first: with 2000 in the list, adding one more removes the one
        // at the front.
        while (state->Messages.size() > MigrationRunPage::MaxMessages) {
            state->Messages.pop_front();
        }
    }
    state->RequestRefresh(state);
}

// The runner's console as messages: every line becomes one, so a file that fails to load says
// why in the list.
class MessageLines : public std::streambuf {
public:
    explicit MessageLines(std::shared_ptr<RunState> state) : m_state(std::move(state)) {}
    // Delivers a last line that had no newline at its end, which would otherwise be lost.
    ~MessageLines() override {
        if (!m_line.empty()) {
            AddMessage(m_state, runner::RunnerMessageLevel::Info, m_line);
        }
    }

protected:
    // The stream has no buffer of its own, so single characters arrive here and go through xsputn,
    // which takes the lock and splits the lines.
    int overflow(int c) override {
        if (c != traits_type::eof()) {
            const char ch = static_cast<char>(c);
            xsputn(&ch, 1);
        }
        return c;
    }
    // Collects characters until a newline, across as many calls as it takes. Writing "a\r\nb" adds
    // the message "a" and keeps "b" for the next newline or the destructor. Carriage returns are
    // dropped, and so are blank lines; other lines keep their leading spaces. m_lock is held while
    // AddMessage takes MessagesLock, so code holding MessagesLock must not write to this stream.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard guard(m_lock);
        for (std::streamsize i = 0; i < n; ++i) {
            if (s[i] == '\n') {
                if (!core::Trim(m_line).empty()) {
                    AddMessage(m_state, runner::RunnerMessageLevel::Info, m_line);
                }
                m_line.clear();
            } else if (s[i] != '\r') {
                m_line += s[i];
            }
        }
        return n;
    }

private:
    std::shared_ptr<RunState> m_state;
    std::mutex m_lock;
    std::string m_line;
};

// An incremental update is added to the totals, and any other replaces them. From 10 pending and 0
// processed, a change of -1 and +1 gives 9 and 1. A replacement leaves ProcessedSinceStart alone,
// since its processed figure may include work from before this run.
void AddStatistics(const std::shared_ptr<RunState>& state, const toolkit::Statistics& statistics,
                   bool incremental) {
    {
        std::lock_guard guard(state->TotalsLock);
        if (incremental) {
            state->Totals.Pending += statistics.Pending;
            state->Totals.Processed += statistics.Processed;
            state->ProcessedSinceStart += statistics.Processed;
        } else {
            state->Totals = statistics;
        }
    }
    state->RequestRefresh(state);
}

// Stores the finished text, such as "1 action" or "0 actions". It is never empty, which is how
// Refresh knows that a group has been reported.
void SetChangeGroup(const std::shared_ptr<RunState>& state, std::size_t actions) {
    {
        std::lock_guard guard(state->TotalsLock);
        // By value under the lock: the window reads it in its refresh.
        state->ChangeGroupText = std::to_string(actions) + (actions == 1 ? " action" : " actions");
    }
    state->RequestRefresh(state);
}

// Picks the unit by strict comparison, so a limit itself stays in the smaller unit: 5400 seconds
// gives "About 1.5 hours", 3600 gives "About 60 minutes" and 60 gives "About 60 seconds".
std::string TimeLeftText(std::chrono::nanoseconds left) {
    const double seconds = std::chrono::duration<double>(left).count();
    char text[64];
    if (seconds > 3600) {
        std::snprintf(text, sizeof text, "About %.1f hours", seconds / 3600);
    } else if (seconds > 60) {
        std::snprintf(text, sizeof text, "About %.0f minutes", seconds / 60);
    } else {
        std::snprintf(text, sizeof text, "About %.0f seconds", seconds);
    }
    return text;
}

} // namespace

} // namespace detail

MigrationRunPage::MigrationRunPage() : m_state(std::make_shared<detail::RunState>()) {
    // Lets refreshes reach the page; the destructor takes this back.
    m_state->Page = this;
    setObjectName("MigrationRunPage");
    setWindowTitle(tr("Run"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    resize(780, 420);
    auto* panel = new QWidget(this);
    m_start = new QPushButton(tr("Start"), panel);
    m_start->setObjectName("Start");
    m_start->setGeometry(8, 8, 88, 28);
    m_stop = new QPushButton(tr("Stop"), panel);
    m_stop->setObjectName("Stop");
    m_stop->setGeometry(104, 8, 88, 28);
    m_viewLog = new QPushButton(tr("View Log"), panel);
    m_viewLog->setObjectName("ViewLog");
    m_viewLog->setGeometry(200, 8, 88, 28);
    m_outcome = new QLabel(panel);
    m_outcome->setObjectName("Outcome");
    m_outcome->setGeometry(300, 8, 472, 28);
    m_progress = new QProgressBar(panel);
    m_progress->setObjectName("Progress");
    m_progress->setTextVisible(false);
    m_progress->setGeometry(8, 44, 764, 24);
    // A range of 0 to 0 makes Qt show a busy indicator, which suits a run whose size is not yet
    // known. Refresh sets a real range once there are totals.
    m_progress->setRange(0, 0);
    m_progress->setValue(0);
    // Over the bar, as a sibling laid out with it, so that it follows the bar's width.
    m_count = new TransparentLabel(panel);
    m_count->setObjectName("Count");
    m_count->SetAlignment(Qt::AlignCenter);
    m_count->setGeometry(8, 44, 764, 24);
    // Siblings are drawn in stacking order, so the label has to be on top of the bar to be seen.
    m_count->raise();
    auto* timeCaption = new QLabel(tr("Time left:"), panel);
    timeCaption->setGeometry(8, 76, 90, 20);
    m_timeLeft = new QLabel(panel);
    m_timeLeft->setObjectName("TimeLeft");
    m_timeLeft->setGeometry(100, 76, 300, 20);
    auto* groupCaption = new QLabel(tr("Change group:"), panel);
    groupCaption->setGeometry(410, 76, 100, 20);
    m_changeGroup = new QLabel(panel);
    m_changeGroup->setObjectName("ChangeGroup");
    m_changeGroup->setGeometry(512, 76, 260, 20);
    m_list = new QTableView(this);
    m_list->setObjectName("Messages");
    // The model shares the state with the page and belongs to the list, which deletes it.
    m_model = new detail::RunMessageModel(m_state, m_list);
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(20);
    m_list->setColumnWidth(0, 60);
    m_list->setColumnWidth(1, 700);
    m_list->horizontalHeader()->setStretchLastSection(true);
    panel->setFixedHeight(104);
    panel->resize(780, 104);
    auto* panelLayout = new RowLayout(panel, 1);
    panelLayout->AddRow({m_progress, m_count, m_outcome});
    panelLayout->Arrange();
    // The upper panel keeps its height; the list takes the rest.
    auto* split = new QVBoxLayout(this);
    split->setContentsMargins(8, 0, 8, 8);
    split->setSpacing(0);
    split->addWidget(panel);
    split->addWidget(m_list, 1);
    setMinimumSize(780, 300);
    m_worker = new BackgroundWorker(this);

    connect(m_start, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Start(); }); });
    connect(m_stop, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Stop(); }); });
    connect(m_viewLog, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { ViewLog(); }); });
    connect(m_list, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        detail::GuardSlot(this, [this, index] {
            // During a run each new message becomes row 0 and pushes the others down, so the row
            // that was clicked might no longer hold the same text. Messages open only while the
            // worker is idle.
            if (m_worker->IsBusy() || !index.isValid()) {
                return;
            }
            const QString text = m_model->data(m_model->index(index.row(), 1), Qt::DisplayRole).toString();
            detail::ShowMessage(this, ResourceStrings::ProgramName(), text.toStdString(),
                                core::PromptLevel::Information);
        });
    });
}

MigrationRunPage::~MigrationRunPage() {
    // Done first, so that a refresh delivered later does not touch a destroyed page. The state
    // itself lives on for as long as the worker or a queued refresh holds it.
    m_state->Page = nullptr;
    std::lock_guard guard(m_state->RunnerLock);
    if (m_state->Runner) {
        // The worker is never waited for; the run ends by itself, stopped.
        m_state->Runner->StopAllSessions();
    }
}

bool MigrationRunPage::IsRunning() const {
    return m_worker->IsBusy();
}

// Set the clock before ResetRun. The start time and the elapsed time must come from the same
// clock, or their difference means nothing.
void MigrationRunPage::SetClock(Clock clock) {
    m_state->Now = std::move(clock);
}

void MigrationRunPage::OnMessage(runner::RunnerMessageLevel level, const std::string& text) {
    detail::AddMessage(m_state, level, text);
}

void MigrationRunPage::OnStatistics(const toolkit::Statistics& statistics, bool incremental) {
    detail::AddStatistics(m_state, statistics, incremental);
}

void MigrationRunPage::OnChangeGroup(std::size_t actions) {
    detail::SetChangeGroup(m_state, actions);
}

std::vector<RunMessage> MigrationRunPage::Messages() const {
    std::lock_guard guard(m_state->MessagesLock);
    return {m_state->Messages.begin(), m_state->Messages.end()};
}

std::int64_t MigrationRunPage::Pending() const {
    std::lock_guard guard(m_state->TotalsLock);
    return m_state->Totals.Pending;
}

std::int64_t MigrationRunPage::Processed() const {
    std::lock_guard guard(m_state->TotalsLock);
    return m_state->Totals.Processed;
}

// Touches widgets, so it belongs on the window thread. RunFile calls it before the worker starts,
// so the start text comes ahead of the run's own messages.
void MigrationRunPage::ResetRun() {
    {
        std::lock_guard guard(m_state->MessagesLock);
        m_state->Messages.clear();
        m_state->Messages.push_back(RunMessage{runner::RunnerMessageLevel::Info, StartText});
    }
    {
        std::lock_guard guard(m_state->TotalsLock);
        m_state->Totals = {};
        m_state->ProcessedSinceStart = 0;
        m_state->ChangeGroupText.clear();
        // Read under TotalsLock along with the counters being zeroed, so that a refresh sees them
        // as one set.
        m_state->StartTime = m_state->Now();
    }
    m_progress->setRange(0, 0);
    m_progress->setValue(0);
    m_count->SetText({});
    m_timeLeft->setText(tr("Estimating..."));
    m_changeGroup->setText(tr("Waiting..."));
    m_outcome->clear();
    // Matches the single start message put in the list above.
    m_model->SetRows(1);
}

void MigrationRunPage::Refresh() {
    std::int64_t pending = 0;
    std::int64_t processed = 0;
    std::int64_t since = 0;
    std::string group;
    std::chrono::steady_clock::time_point start;
    {
        // Copies what is needed and lets go of the lock, so that session threads do not wait while
        // widgets are updated.
        std::lock_guard guard(m_state->TotalsLock);
        pending = m_state->Totals.Pending;
        processed = m_state->Totals.Processed;
        since = m_state->ProcessedSinceStart;
        group = m_state->ChangeGroupText;
        start = m_state->StartTime;
    }
    const std::int64_t sum = pending + processed;
    // With 30 pending and 10 processed the bar runs from 0 to 40 and stands at 10. A sum of zero
    // keeps the busy indicator, and a negative count on either side leaves the bar as it was.
    if (sum > 0 && processed <= sum && processed >= 0) {
        // The bar takes int while the counters are 64 bits wide, so larger values are capped.
        m_progress->setRange(0, static_cast<int>(std::min<std::int64_t>(sum, INT32_MAX)));
        m_progress->setValue(static_cast<int>(std::min<std::int64_t>(processed, INT32_MAX)));
    }
    // Takes its numbers from the bar, so the text and the bar agree: "10 / 40" in the example
    // above, and "0 / 0" before there are totals.
    m_count->SetText(QString("%1 / %2").arg(m_progress->value()).arg(m_progress->maximum()));
    // Without a processed change there is no rate, and the division below would be by zero. After
    // 20 seconds and 10 changes each one took 2 seconds, so 30 pending ones give "About 60
    // seconds".
    if (since > 0) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(m_state->Now() - start);
        const auto perChange = elapsed / since;
        const QString text =
            QString::fromStdString(detail::TimeLeftText(perChange * std::max<std::int64_t>(pending, 0)));
        if (m_timeLeft->text() != text) {
            m_timeLeft->setText(text);
        }
    }
    if (!group.empty()) {
        m_changeGroup->setText(QString::fromStdString(group));
    }
    // The lock must be released before SetRows. Resetting the model can make the view call data,
    // which takes the same lock, and a std::mutex locked twice by one thread deadlocks.
    std::size_t count = 0;
    {
        std::lock_guard guard(m_state->MessagesLock);
        count = m_state->Messages.size();
    }
    m_model->SetRows(static_cast<int>(count));
}

// The checks run from cheapest to most intrusive: a busy page and a run from another session are
// refused before the user is asked to save anything.
void MigrationRunPage::Start() {
    if (m_worker->IsBusy()) {
        detail::ShowMessage(this, ResourceStrings::ProgramName(), BusyMessage, core::PromptLevel::Warning);
        return;
    }
    auto* window = ConfigurationMainForm::Current();
    if (!window) {
        return;
    }
    // A run covers every session of the file: two at once would drive one session twice.
    if (const std::string running = window->RunningSession(); !running.empty()) {
        detail::ShowMessage(this, ResourceStrings::ProgramName(),
                            ResourceStrings::Format(OtherRunMessage, {running}), core::PromptLevel::Warning);
        return;
    }
    if (window->PromptSave() != core::PromptAnswer::Ok) {
        return;
    }
    // A run reads the configuration from disk, so it needs a path. The path is tested again after
    // saving, because a save can end without one.
    if (window->FilePath().empty()) {
        if (detail::Ask(this, ResourceStrings::ProgramName(), SaveFirstQuestion,
                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok ||
            !window->SaveConfiguration() || window->FilePath().empty()) {
            return;
        }
    }
    RunFile(window->FilePath());
}

void MigrationRunPage::RunFile(const std::string& path) {
    if (m_worker->IsBusy()) {
        return;
    }
    // Must come before the worker starts, or it would wipe out the first messages of the run.
    ResetRun();
    m_viewLog->setEnabled(false);
    // The work captures this copy and the path by value, and not the page, so it can go on after
    // the page is destroyed.
    auto state = m_state;
    m_worker->SetWork([state, path](const BackgroundWorker::Token&) {
        // Declared before the runner, so it is destroyed after the runner's local pointer and the
        // stream that writes into it. Its destructor then adds an unfinished last line.
        detail::MessageLines lines(state);
        std::ostream console(&lines);
        auto runner = std::make_shared<runner::MigrationRunner>();
        runner->SetConsole(console);
        runner->SetPollIntervalSeconds(1);
        runner->SetConfigurationLoadedHandler([](toolkit::MigrationConfiguration& configuration) {
            if (!configuration.VC()) {
                return;
            }
            for (auto& session : configuration.VC()->Sessions) {
                // Sessions of another type, and empty session pointers, give null here and are
                // left as they are.
                if (auto* common =
                        dynamic_cast<framework::CommonVersionControlSession*>(session.Session.get())) {
                    common->SetConsoleOutput(false);
                }
            }
        });
        const auto onMessage = runner->MessageReported.Connect(
            [state](runner::RunnerMessageLevel level, const std::string& text) {
                detail::AddMessage(state, level, text);
            });
        const auto onStatistics = runner->StatisticsUpdated.Connect(
            [state](toolkit::VersionControlSession&, const toolkit::Statistics& statistics,
                    bool incremental) { detail::AddStatistics(state, statistics, incremental); });
        const auto onGroup = runner->ChangeGroupStarting.Connect(
            [state](toolkit::VersionControlSession&, const std::shared_ptr<toolkit::ChangeGrouping>& group) {
                // A null group counts as 0 and shows as "0 actions".
                detail::SetChangeGroup(state, group ? group->Actions().size() : 0);
            });
        {
            // Made reachable before RunConfiguration, which does not return until the run is over;
            // otherwise Stop would have nothing to act on.
            std::lock_guard guard(state->RunnerLock);
            state->Runner = runner;
        }
        const int result = runner->RunConfiguration(path);
        // The summary is stored and the runner withdrawn under one lock, so another thread sees
        // either a runner to stop or a finished summary.
        std::lock_guard guard(state->RunnerLock);
        state->Result = result;
        state->Summary = runner->Summary();
        state->Runner.reset();
    });
    m_worker->SetCompleted([this](BackgroundWorker::Completion& completion) {
        // Completed shows the error in the page itself, so it is marked as handled.
        completion.ErrorHandled = true;
        Completed(completion.Failed, completion.Error);
    });
    m_worker->RunWorkerAsync();
}

void MigrationRunPage::Completed(bool failed, const std::string& error) {
    std::string outcome;
    runner::RunnerMessageLevel level = runner::RunnerMessageLevel::Info;
    // A failed run may not have got as far as storing its summary, which could then belong to an
    // earlier run. The outcome is therefore built from the error alone.
    if (failed) {
        outcome = std::string(Aborted) + " " + error;
        level = runner::RunnerMessageLevel::Error;
    } else {
        runner::RunSummary summary;
        {
            std::lock_guard guard(m_state->RunnerLock);
            summary = m_state->Summary;
        }
        switch (summary.ExitStatus()) {
        case runner::RunSummary::Migrated:
            outcome = Succeeded;
            break;
        case runner::RunSummary::CompletedWithItemErrors:
            outcome = SucceededWithErrors;
            level = runner::RunnerMessageLevel::Warning;
            break;
        case runner::RunSummary::StoppedByUser:
            outcome = Stopped;
            level = runner::RunnerMessageLevel::Warning;
            break;
        default:
            // Statuses without a case of their own end here, and the summary's flag tells a run
            // that never began from one that broke off.
            outcome = summary.NotStarted ? NotStarted : Aborted;
            level = runner::RunnerMessageLevel::Error;
            break;
        }
        outcome += " " + summary.Line();
    }
    detail::AddMessage(m_state, level, outcome);
    m_outcome->setText(QString::fromStdString(outcome));
    m_viewLog->setEnabled(true);
    // Refreshes directly instead of waiting for the queued one, so the outcome is in the list
    // before RunFinished is emitted.
    Refresh();
    m_timeLeft->clear();
    m_changeGroup->clear();
    emit RunFinished();
}

// Only asks the sessions to stop and returns at once; the page shows the end of the run when
// Completed is called.
void MigrationRunPage::Stop() {
    if (!m_worker->IsBusy()) {
        return;
    }
    // Holding the lock during the call keeps the worker from withdrawing the runner in the middle
    // of it.
    std::lock_guard guard(m_state->RunnerLock);
    if (m_state->Runner) {
        m_state->Runner->StopAllSessions();
    }
}

std::string MigrationRunPage::LogFilePath() const {
    const auto* window = ConfigurationMainForm::Current();
    // A configuration that has no file yet has no folder, so the current directory stands in.
    const std::filesystem::path folder = window && !window->FilePath().empty()
                                             ? std::filesystem::path(window->FilePath()).parent_path()
                                             : std::filesystem::current_path();
    // Missing settings, an unset log file and one made up of spaces all come out as an empty name,
    // which leads to the default below.
    std::string name =
        m_settings && m_settings->MigrationLogFile() ? core::Trim(*m_settings->MigrationLogFile()) : "";
    if (name.empty()) {
        // The framework's trace file of the session, where it writes it.
        name = core::FileSafeName(m_sessionId.empty() ? std::string("session") : m_sessionId) + ".trace.log";
    }
    const std::filesystem::path file(name);
    // An absolute name is used as it is. A relative one is joined to the folder and tidied without
    // looking at the disk: "logs/../run.log" under "jobs" gives "jobs/run.log".
    return (file.is_absolute() ? file : folder / file).lexically_normal().string();
}

void MigrationRunPage::ViewLog() {
    if (m_worker->IsBusy()) {
        detail::ShowMessage(this, ResourceStrings::ProgramName(), ViewLogBusyMessage,
                            core::PromptLevel::Information);
        return;
    }
    LogViewerForm viewer(this);
    if (auto* window = ConfigurationMainForm::Current()) {
        FormHelpers::CenterOver(window, &viewer);
    }
    viewer.LoadFile(LogFilePath());
    // Blocks until the viewer is closed, which is why it can live on the stack.
    viewer.exec();
}

} // namespace vantrel::configuration
