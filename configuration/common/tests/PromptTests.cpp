// The background worker and the Qt prompt: questions asked from workers become dialogs on the
// window thread, and nothing waits for a window that is gone.
#include "ModalDriver.h"

#include "configuration/common/BackgroundWorker.h"
#include "configuration/common/QtUserPrompt.h"
#include "configuration/common/detail/ReviewDialog.h"
#include "platform/core/Error.h"
#include "platform/core/Trace.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QThread>

#include <future>

using namespace vantrel;
using namespace vantrel::configuration;
using vantrel::configuration::testing::ModalDriver;

// Lets PromptAnswer be stored in a QVariant, which the "expected" column and its QFETCH rely on.
// The macro has to stand outside any namespace and before the first such use.
Q_DECLARE_METATYPE(core::PromptAnswer)

class PromptTests : public QObject {
    Q_OBJECT
private slots:
    void WorkerCompletesOnTheWindowThread();
    void WorkerCancels();
    void WorkerFailureIsReported_data();
    void WorkerFailureIsReported();
    void WorkerDestroyedWhileRunningNeverWaits();
    void QuestionFromAWorkerIsAnsweredOnTheWindowThread_data();
    void QuestionFromAWorkerIsAnsweredOnTheWindowThread();
    void CredentialsAreMaskedAndNeverTraced();
    void SafeAnswersWithoutAWindow_data();
    void SafeAnswersWithoutAWindow();
    void PendingQuestionGetsTheSafeAnswerOnDetach();
    void ReviewEditsOnlyItsEditableColumns();
};

namespace {

// Runs `ask` on a worker thread while the window thread keeps its event loop going.
template <class R> R AskFromWorker(std::function<R()> ask) {
    // The async policy is needed: a deferred task would never report ready, and the loop below
    // would not end. The loop polls and runs events in turn, because a plain get() would block the
    // window thread that has to show the dialog the worker is waiting for.
    auto future = std::async(std::launch::async, ask);
    while (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        QTest::qWait(5);
    }
    return future.get();
}

// A visible window with a prompt attached to it. Tests copy the shared pointer into the worker's
// lambda, so the prompt lives as long as the question does.
struct ShownWindow {
    QMainWindow window;
    std::shared_ptr<QtUserPrompt> prompt = std::make_shared<QtUserPrompt>();
    ShownWindow() {
        window.resize(400, 300);
        window.show();
        prompt->Attach(&window);
    }
};

// Checks the condition about every ten milliseconds and runs the event loop in between, so work
// that needs the window thread can go on. The last check after the loop catches a condition that
// came true during the final wait; with a time of zero it is the only one.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (condition()) {
            return true;
        }
        QTest::qWait(10);
    }
    return condition();
}

} // namespace

void PromptTests::WorkerCompletesOnTheWindowThread() {
    BackgroundWorker worker;
    // Written on the worker thread and read on this one, hence atomic; shared, so the work owns it
    // too. completionThread is a plain pointer, as the completion is expected on this thread.
    auto workThread = std::make_shared<std::atomic<QThread*>>(nullptr);
    QThread* completionThread = nullptr;
    worker.SetWork(
        [workThread](const BackgroundWorker::Token&) { workThread->store(QThread::currentThread()); });
    // Starts as true so that the final check can pass only if the completion really wrote false.
    bool cancelled = true;
    worker.SetCompleted([&](BackgroundWorker::Completion& completion) {
        completionThread = QThread::currentThread();
        cancelled = completion.Cancelled;
    });
    // Created before the start, so that no signal can be missed.
    QSignalSpy finished(&worker, &BackgroundWorker::Finished);
    QVERIFY(worker.RunWorkerAsync());
    // The work may be over by now, yet the test counts on the worker staying busy: its completion
    // is due on this thread, whose event loop does not run again before finished.wait.
    QVERIFY(worker.IsBusy());
    QVERIFY(!worker.RunWorkerAsync()); // busy: a second start is refused
    QVERIFY(finished.wait(5000));
    QVERIFY(!worker.IsBusy());
    QVERIFY(workThread->load() != QThread::currentThread());
    QCOMPARE(completionThread, QThread::currentThread());
    QVERIFY(!cancelled);
    QVERIFY(worker.RunWorkerAsync()); // usable again
    // Waiting again lets the second completion run while the locals its handler refers to are
    // still alive.
    QVERIFY(finished.wait(5000));
}

void PromptTests::WorkerCancels() {
    BackgroundWorker worker;
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    // Cancelling is a request. The work has to poll its token and return by itself, and here
    // nothing else ends the loop.
    worker.SetWork([sawCancel](const BackgroundWorker::Token& token) {
        while (!token.CancellationPending()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        sawCancel->store(true);
    });
    bool cancelled = false;
    worker.SetCompleted([&](BackgroundWorker::Completion& completion) { cancelled = completion.Cancelled; });
    QSignalSpy finished(&worker, &BackgroundWorker::Finished);
    QVERIFY(worker.RunWorkerAsync());
    // Checked on both sides of CancelAsync, so the flag is known to come from that call and not
    // from the start.
    QVERIFY(!worker.CancellationPending());
    worker.CancelAsync();
    QVERIFY(worker.CancellationPending());
    QVERIFY(finished.wait(5000));
    QVERIFY(sawCancel->load());
    QVERIFY(cancelled);
}

// The one difference between the rows is what the handler writes to ErrorHandled; the failure and
// its text are the same.
void PromptTests::WorkerFailureIsReported_data() {
    QTest::addColumn<bool>("handled");
    QTest::addColumn<int>("boxes");
    QTest::newRow("unhandled failure shows a message box") << false << 1;
    QTest::newRow("a handler that reports it shows none") << true << 0;
}

void PromptTests::WorkerFailureIsReported() {
    QFETCH(bool, handled);
    QFETCH(int, boxes);
    QMainWindow window;
    window.show();
    BackgroundWorker worker(&window);
    // The exception is thrown on the worker thread and must not escape there. Its text reaches the
    // window thread in the completion.
    worker.SetWork([](const BackgroundWorker::Token&) { throw core::Error("the repository went away"); });
    std::string error;
    // The completion is passed by reference, so ErrorHandled travels back to the worker, which
    // shows its own box if the value stays false.
    worker.SetCompleted([&](BackgroundWorker::Completion& completion) {
        QVERIFY(completion.Failed);
        error = completion.Error;
        completion.ErrorHandled = handled;
    });
    ModalDriver driver;
    // In the handled row nothing is queued, so a box that came up after all would be listed in
    // Unexpected() and fail the last check.
    if (boxes) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    QSignalSpy finished(&worker, &BackgroundWorker::Finished);
    QVERIFY(worker.RunWorkerAsync());
    QVERIFY(finished.wait(5000));
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(error, std::string("the repository went away"));
    QCOMPARE(driver.Messages().size(), boxes);
    if (boxes) {
        QCOMPARE(driver.Messages().front(), QString("the repository went away"));
    }
    QCOMPARE(driver.Unexpected(), QStringList());
}

void PromptTests::WorkerDestroyedWhileRunningNeverWaits() {
    // The work outlives the scope below, so what it touches is held by shared pointers that its
    // lambda copies. The promise is the gate that keeps the work running until the test opens it.
    auto release = std::make_shared<std::promise<void>>();
    auto released = std::make_shared<std::shared_future<void>>(release->get_future().share());
    auto ended = std::make_shared<std::atomic<bool>>(false);
    bool completed = false;
    {
        BackgroundWorker worker;
        worker.SetWork([released, ended](const BackgroundWorker::Token&) {
            released->wait();
            ended->store(true);
        });
        // Holds a reference to a local of the test, which is why "completed" is declared outside
        // the inner scope: a late call would still write to a live variable and be noticed.
        worker.SetCompleted([&](BackgroundWorker::Completion&) { completed = true; });
        QVERIFY(worker.RunWorkerAsync());
    } // destroyed while the work still runs: returns at once
    // The gate opens only after the destructor has returned. A destructor that waited for the work
    // would never get this far, and the test would hang.
    release->set_value();
    QVERIFY(WaitFor([&] { return ended->load(); }));
    // Keeps the event loop running a little longer, to give a completion that was wrongly posted
    // the time to arrive.
    QTest::qWait(50);
    QVERIFY(!completed);
}

void PromptTests::QuestionFromAWorkerIsAnsweredOnTheWindowThread_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("button");
    QTest::addColumn<core::PromptAnswer>("expected");
    QTest::newRow("message") << "message" << int(QMessageBox::Ok) << core::PromptAnswer::Ok;
    QTest::newRow("OK of OK/Cancel") << "okcancel" << int(QMessageBox::Ok) << core::PromptAnswer::Ok;
    QTest::newRow("Cancel of OK/Cancel")
        << "okcancel" << int(QMessageBox::Cancel) << core::PromptAnswer::Cancel;
    QTest::newRow("Yes of Yes/No") << "yesno" << int(QMessageBox::Yes) << core::PromptAnswer::Yes;
    QTest::newRow("No of Yes/No") << "yesno" << int(QMessageBox::No) << core::PromptAnswer::No;
    QTest::newRow("Retry of Abort/Retry/Ignore")
        << "ari" << int(QMessageBox::Retry) << core::PromptAnswer::Retry;
    QTest::newRow("Ignore of Abort/Retry/Ignore")
        << "ari" << int(QMessageBox::Ignore) << core::PromptAnswer::Ignore;
}

// Asks from a worker thread and answers on the window thread. Besides the button-to-answer mapping
// it checks the dialog's parent, its thread and its text.
void PromptTests::QuestionFromAWorkerIsAnsweredOnTheWindowThread() {
    QFETCH(QString, kind);
    QFETCH(int, button);
    QFETCH(core::PromptAnswer, expected);
    ShownWindow shown;
    QThread* dialogThread = nullptr;
    ModalDriver driver;
    // The step refers to locals of this function, which is sound because AskFromWorker returns
    // only after the question is answered.
    driver.Then([&, button](QWidget* dialog) {
        dialogThread = QThread::currentThread();
        QCOMPARE(dialog->parentWidget(), &shown.window);
        ModalDriver::Press(static_cast<QMessageBox::StandardButton>(button))(dialog);
    });
    auto prompt = shown.prompt;
    const auto answer = AskFromWorker<core::PromptAnswer>([prompt, kind]() {
        // ShowMessage gives no answer, so this branch supplies the Ok itself. The "message" row
        // thus tests the text, the thread and the parent, not a mapping of buttons.
        if (kind == "message") {
            prompt->ShowMessage("Setwright", "The question text", core::PromptLevel::Warning);
            return core::PromptAnswer::Ok;
        }
        if (kind == "okcancel") {
            return prompt->AskOkCancel("Setwright", "The question text");
        }
        if (kind == "yesno") {
            return prompt->AskYesNo("Setwright", "The question text");
        }
        return prompt->AskAbortRetryIgnore("Setwright", "The question text");
    });
    QCOMPARE(answer, expected);
    QCOMPARE(dialogThread, QThread::currentThread());
    QCOMPARE(driver.Messages(), QStringList{"The question text"});
}

void PromptTests::CredentialsAreMaskedAndNeverTraced() {
    auto sink = std::make_shared<core::MemoryTraceSink>();
    // The tracer is shared by the whole program, so the sink sees lines from the worker thread as
    // well as from this one.
    core::Tracer::Instance().AddSink(sink);
    ShownWindow shown;
    ModalDriver driver;
    driver.Then([](QWidget* dialog) {
        auto* user = dialog->findChild<QLineEdit*>("User");
        auto* password = dialog->findChild<QLineEdit*>("Password");
        QVERIFY(user && password);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(user->text(), QString("alice"));
        QTest::keyClicks(password, "s3cret-word");
        // The click turns the box on, so the Save value checked below shows that the user's choice
        // travels with the name and password.
        QTest::mouseClick(dialog->findChild<QCheckBox*>("Save"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    // The answer to the second question. A cancelled dialog must give an empty optional, not
    // credentials with empty fields.
    driver.Then(ModalDriver::Cancel());
    auto prompt = shown.prompt;
    const core::CredentialRequest request{"Log on", "The server asks for a password.", "svn://example",
                                          "alice"};
    const auto given = AskFromWorker<std::optional<core::Credentials>>(
        [prompt, request] { return prompt->AskCredentials(request); });
    const auto declined = AskFromWorker<std::optional<core::Credentials>>(
        [prompt, request] { return prompt->AskCredentials(request); });
    // Taken out before the checks, because a failing check leaves the function and the sink would
    // stay registered for the tests that follow.
    core::Tracer::Instance().RemoveSink(sink);
    QVERIFY(given.has_value());
    QCOMPARE(given->User, std::string("alice"));
    QCOMPARE(given->Password, std::string("s3cret-word"));
    QVERIFY(given->Save);
    QVERIFY(!declined.has_value());
    // Proves that the question itself was traced. Without this, an empty trace would also pass the
    // search for the password.
    bool tracedQuestion = false;
    for (const auto& line : sink->Lines()) {
        QVERIFY2(line.find("s3cret-word") == std::string::npos, line.c_str());
        tracedQuestion = tracedQuestion || line.find("Log on") != std::string::npos;
    }
    QVERIFY(tracedQuestion);
}

void PromptTests::SafeAnswersWithoutAWindow_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("never attached") << "none";
    QTest::newRow("attached but not shown yet") << "hidden";
    QTest::newRow("window closed") << "closed";
    QTest::newRow("detached") << "detached";
}

// Puts the window into one of four states in which no dialog can be shown, then asks each kind of
// question. None may open a box or leave the worker waiting.
void PromptTests::SafeAnswersWithoutAWindow() {
    QFETCH(QString, state);
    auto prompt = std::make_shared<QtUserPrompt>();
    QMainWindow window;
    if (state != "none") {
        prompt->Attach(&window);
    }
    if (state == "closed" || state == "detached") {
        window.show();
        // The window must really have been on screen first, or "closed" would be no different from
        // "hidden".
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    if (state == "closed") {
        window.close();
    }
    if (state == "detached") {
        prompt->Detach();
    }
    // No step is queued, so any dialog at all would appear in Messages() or Unexpected(), and both
    // must be empty at the end.
    ModalDriver driver;
    struct Answers {
        core::PromptAnswer OkCancel, YesNo, AbortRetryIgnore;
        bool Credentials, Review;
    };
    // Five questions in one trip to the worker. If one of them waited for a window, the call would
    // not return.
    const Answers answers = AskFromWorker<Answers>([prompt] {
        core::ListReview review{"Users", "Check", {"Name"}, {{"bob"}}, {}};
        return Answers{
            prompt->AskOkCancel("t", "q"), prompt->AskYesNo("t", "q"), prompt->AskAbortRetryIgnore("t", "q"),
            prompt->AskCredentials({"t", "q", "target", "bob"}).has_value(), prompt->ReviewList(review)};
    });
    // And the same on the window thread.
    QCOMPARE(prompt->AskYesNo("t", "q"), core::PromptAnswer::No);
    // Where no user can answer, each question gets the choice that does not go ahead: Cancel, No,
    // Abort, no credentials and a review not accepted.
    QCOMPARE(answers.OkCancel, core::PromptAnswer::Cancel);
    QCOMPARE(answers.YesNo, core::PromptAnswer::No);
    QCOMPARE(answers.AbortRetryIgnore, core::PromptAnswer::Abort);
    QVERIFY(!answers.Credentials);
    QVERIFY(!answers.Review);
    QCOMPARE(driver.Messages(), QStringList());
    QCOMPARE(driver.Unexpected(), QStringList());
}

void PromptTests::PendingQuestionGetsTheSafeAnswerOnDetach() {
    ShownWindow shown;
    auto prompt = shown.prompt;
    std::future<core::PromptAnswer> future;
    bool answeredBeforeTheBoxClosed = false;
    ModalDriver driver;
    // The window goes while the question is on screen: the worker gets the safe answer at once,
    // and the box's own answer, given later, goes nowhere.
    driver.Then([&](QWidget* dialog) {
        // Runs inside the open question. The wait below keeps events going and asks whether the
        // worker already has its answer while the box is still on screen.
        prompt->Detach();
        answeredBeforeTheBoxClosed = WaitFor(
            [&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
        // Yes differs on purpose from the expected No, so the last check can tell whether the late
        // click overrode the first answer.
        ModalDriver::Press(QMessageBox::Yes)(dialog);
    });
    // Assigned after the step that refers to it was queued. The order holds because the step needs
    // the event loop, which first runs in WaitUntilDone.
    future = std::async(std::launch::async, [prompt] { return prompt->AskYesNo("t", "Close anyway?"); });
    QVERIFY(driver.WaitUntilDone());
    QVERIFY(answeredBeforeTheBoxClosed);
    QCOMPARE(future.get(), core::PromptAnswer::No);
}

void PromptTests::ReviewEditsOnlyItsEditableColumns() {
    // The column names, the cells of a row and the column kinds go together by position: column 0
    // is read-only, 1 is editable and 2 is true/false.
    core::ListReview review{"User mappings",
                            "Check the mapped names",
                            {"Name", "Mapped Name", "Validate"},
                            {{"bob", "DOMAIN\\bob", "False"}, {"eve", "DOMAIN\\eve", "True"}},
                            {core::ReviewColumnKind::ReadOnly, core::ReviewColumnKind::Editable,
                             core::ReviewColumnKind::TrueFalse}};
    ShownWindow shown;
    ModalDriver driver;
    driver.Then([](QWidget* dialog) {
        auto* table = dialog->findChild<QTableWidget*>();
        QVERIFY(table);
        // The read-only name opens no editor, whatever the user does.
        table->setCurrentCell(0, 0);
        // F2 is the usual key to start editing, so typing and Return after it would change the
        // cell if the column allowed an editor.
        QTest::keyClick(table, Qt::Key_F2);
        QTest::keyClicks(table, "mallory");
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(table->item(0, 0)->text(), QString("bob"));
        // The mapped name is edited by typing.
        table->setCurrentCell(0, 1);
        QTest::keyClick(table, Qt::Key_F2);
        // An open cell editor is a child of the table, so findChild gets it once F2 has started
        // the edit.
        auto* editor = table->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, "DOMAIN\\robert");
        QTest::keyClick(editor, Qt::Key_Return);
        // The true/false column is a check box.
        const QRect cell = table->visualItemRect(table->item(1, 2));
        // Cell (1, 2) starts as "True" and Space flips it, which gives the "False" expected for
        // row 1 below. Row 0 holds "False" from the start and must not move.
        table->setCurrentCell(1, 2);
        QTest::keyClick(table, Qt::Key_Space);
        Q_UNUSED(cell);
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    auto prompt = shown.prompt;
    // The lambda is mutable because ReviewList writes the edits into the list it is given. Those
    // land in the lambda's own copy, so it hands the copy back with the result; the review in this
    // function stays as it was.
    const auto [accepted, edited] =
        AskFromWorker<std::pair<bool, core::ListReview>>([prompt, review]() mutable {
            const bool ok = prompt->ReviewList(review);
            return std::make_pair(ok, review);
        });
    QVERIFY(accepted);
    // Both changed and untouched cells are checked, so an edit that reached a wrong row or column
    // would show.
    QCOMPARE(edited.Rows[0][0], std::string("bob"));
    QCOMPARE(edited.Rows[0][1], std::string("DOMAIN\\robert"));
    QCOMPARE(edited.Rows[0][2], std::string("False"));
    QCOMPARE(edited.Rows[1][1], std::string("DOMAIN\\eve"));
    QCOMPARE(edited.Rows[1][2], std::string("False"));
}

QTEST_MAIN(PromptTests)
#include "PromptTests.moc"
