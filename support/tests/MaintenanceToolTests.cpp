// The session data maintenance window over a real sample migration, driven offscreen.
#include "HelmdeskTestSupport.h"
#include "ModalDriver.h"

#include "platform/core/Sqlite.h"
#include "support/SessionDataMaintenanceForm.h"
#include "support/ToolWorker.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vantrel;
using namespace vantrel::support;
using configuration::testing::ModalDriver;

// Drives the session data maintenance window as a user would: a test picks a session, a choice and
// a value, clicks a button, waits for the worker's Finished signal, then judges the run by the log
// text and by reading the SQLite file directly. One sample migration serves the whole class; it is
// given extra label rows, saved as an ".orig" copy and restored from that copy before each test,
// so a test may add triggers or spoil rows freely. Dumps taken before and after a press show what
// changed, or that nothing did.
class MaintenanceToolTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void ButtonsChangeOnlyTheSelectedSession_data();
    void ButtonsChangeOnlyTheSelectedSession();
    void AFailureMidSequenceRollsEverythingBack();
    void CancelRollsEverythingBack();
    void AStatementThatNeverSettlesFailsThePress();
    void ALockedDatabaseChangesNothing();
    void AnEmptyRangeRunsBatchZeroOnce();
    void BlankValueRunsNothing();
    void CheckListsWhatItFound();
    void WindowLooksRight();

private:
    // Presses the button and waits for the press to end; the log afterwards.
    QString Press(QPushButton* button);

    // The window works on the sample's files, so the sample must outlive it. Members are destroyed
    // in reverse order of declaration, which keeps that true even without cleanupTestCase.
    std::unique_ptr<testing::SampleMigration> m_sample;
    std::unique_ptr<SessionDataMaintenanceForm> m_form;
    std::unique_ptr<testing::InstalledPrompt> m_prompt;
};

namespace {

// One label action on every unfinished group of the analysed session, and one item labelled twice
// in its first group: no run makes such rows for this sample.
void AddLabelActions(const QString& database) {
    // Appended at the end of each group's order, as the analysis would.
    const std::string next =
        "(SELECT COUNT(*) FROM MigrationActions m WHERE m.ChangeGroupId = g.ChangeGroupId)";
    // The count of a group's actions serves as the next free index, which holds as long as its
    // order starts at 0 without gaps: actions 0, 1 and 2 give the new one 3. The label carries the
    // group's id, so labels differ between groups until a run makes them equal.
    testing::ExecuteSql(database,
                        "INSERT INTO MigrationActions (ChangeGroupId, OrderIndex, Action, State, Label, "
                        "TargetTargetItem) SELECT ChangeGroupId, " +
                            next +
                            ", 8, 0, 'L' || ChangeGroupId, '<i/>' FROM ChangeGroups g WHERE SessionId = "
                            "'analysed' AND Status IN (0, 1, 2, 5)");
    // Runs after the insert above, so the count already includes the first label: with that one at
    // 3, this one gets 4. Both name the same item '<i/>' but carry different labels, which makes
    // them a duplicate once every label is set to one value.
    testing::ExecuteSql(database,
                        "INSERT INTO MigrationActions (ChangeGroupId, OrderIndex, Action, State, Label, "
                        "TargetTargetItem) SELECT ChangeGroupId, " +
                            next +
                            ", 8, 0, 'M', '<i/>' FROM ChangeGroups g WHERE ChangeGroupId = (SELECT "
                            "MIN(ChangeGroupId) FROM ChangeGroups WHERE SessionId = 'analysed' AND "
                            "Status IN (0, 1, 2, 5))");
}

} // namespace

void MaintenanceToolTests::initTestCase() {
    m_prompt = std::make_unique<testing::InstalledPrompt>();
    m_sample = std::make_unique<testing::SampleMigration>();
    AddLabelActions(m_sample->DatabasePath());
    // Saved only now, with the label rows in place; a copy made earlier would take them away again
    // at the first init.
    testing::CopyDatabase(m_sample->DatabasePath(), m_sample->DatabasePath() + ".orig");
}

void MaintenanceToolTests::init() {
    // The previous window goes before its database file is overwritten, so that it is not still at
    // work on the file being replaced. Qt Test calls init for each data row as well, so every row
    // starts from fresh data and a new window.
    m_form.reset();
    testing::CopyDatabase(m_sample->DatabasePath() + ".orig", m_sample->DatabasePath());
    m_form = std::make_unique<SessionDataMaintenanceForm>(m_sample->ConfigurationPath().toStdString());
    m_form->show();
}

void MaintenanceToolTests::cleanupTestCase() {
    // The window is released while the prompt is still installed; leaving both to the destructor
    // would end them the other way round.
    m_form.reset();
    m_prompt.reset();
}

QString MaintenanceToolTests::Press(QPushButton* button) {
    // wait() counts only signals that arrive after it is called, so this relies on Finished coming
    // through the event loop and not during the click. A press that starts no worker would sit out
    // the full 20 seconds, which is why BlankValueRunsNothing does not use this helper.
    QSignalSpy done(m_form->Worker(), &ToolWorker::Finished);
    QTest::mouseClick(button, Qt::LeftButton);
    // QVERIFY contains a plain return and cannot be used in a function that returns a value, so
    // failures come back as text. The leading "(" lets a caller tell them from a real log.
    if (!done.wait(20000)) {
        return "(the press did not end)";
    }
    // A click on a disabled button does nothing, so a test that presses several times needs the
    // buttons back before the next press.
    for (auto* other : {m_form->BatchedUpdateButton(), m_form->CheckButton()}) {
        if (!other->isEnabled()) {
            return "(the buttons stayed disabled)";
        }
    }
    return m_form->Log()->toPlainText();
}

// Each row names a button, the inputs and a query that proves the effect. An empty `expected`
// means the figure depends on the sample, and the test works it out before the press.
void MaintenanceToolTests::ButtonsChangeOnlyTheSelectedSession_data() {
    QTest::addColumn<int>("button"); // 0 batched update, 1 single statement, 2 clean-up
    QTest::addColumn<QString>("session");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("check"); // SQL whose first column reads `expected` afterwards
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("notLogged"); // a line the log must not hold
    // Begins at FROM so that the rows can put their own SELECT in front and further conditions
    // behind.
    const QString unfinished = "FROM ChangeGroups WHERE SessionId = 'analysed' AND Status IN (0, 1, 2, 5)";
    const QString labels =
        "FROM MigrationActions WHERE Action = 8 AND ChangeGroupId IN (SELECT ChangeGroupId " + unfinished +
        ")";
    // IS NOT also counts a group whose Owner is null as missed; with <> the comparison would give
    // null and the row would slip through the count.
    QTest::newRow("owner") << 0 << "analysed" << 0 << "CORP\\carol"
                           << "SELECT COUNT(*) " + unfinished + " AND Owner IS NOT 'CORP\\carol'"
                           << "0"
                           << "Removing labels";
    QTest::newRow("comment") << 0 << "analysed" << 1 << "moved"
                             << "SELECT COUNT(*) " + unfinished + " AND Comment IS NOT 'moved'"
                             << "0"
                             << "Removing labels";
    // Square brackets have no special meaning in SQLite's LIKE, so '[old] %' asks for exactly that
    // prefix.
    QTest::newRow("comment prefix") << 0 << "analysed" << 2 << "[old] "
                                    << "SELECT COUNT(*) " + unfinished + " AND Comment NOT LIKE '[old] %'"
                                    << "0"
                                    << "Removing labels";
    // One label for all: the item labelled twice in one group keeps one action.
    QTest::newRow("label") << 0 << "analysed" << 3 << "ONE"
                           << "SELECT COUNT(*) || '/' || SUM(Label = 'ONE') || '/' || COUNT(DISTINCT "
                              "ChangeGroupId) " +
                                  labels
                           << ""
                           << "";
    // A comparison yields 1 or 0 in SQLite, so SUM counts the labels that have the prefix. With
    // five labels the answer must be "5/5": all changed and none removed.
    QTest::newRow("label prefix") << 0 << "analysed" << 4 << "v-"
                                  << "SELECT SUM(Label LIKE 'v-%') || '/' || COUNT(*) " + labels << ""
                                  << "Removing labels";
    // Buttons 1 and 2 are pressed with a blank value and must still run, unlike the batched
    // update, which stops at a message.
    QTest::newRow("release failed") << 1 << "full" << 3 << ""
                                    << "SELECT COUNT(*) FROM ChangeGroups WHERE Status IN (2, 5)"
                                    << "0"
                                    << "";
    // Every group at status 3 may go here; CheckListsWhatItFound covers the one that has to stay.
    QTest::newRow("clean-up") << 2 << "full" << 3 << ""
                              << "SELECT COUNT(*) FROM ChangeGroups WHERE SessionId = 'full' AND Status = 3"
                              << "0"
                              << "";
}

void MaintenanceToolTests::ButtonsChangeOnlyTheSelectedSession() {
    QFETCH(int, button);
    QFETCH(QString, session);
    QFETCH(int, choice);
    QFETCH(QString, value);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    QFETCH(QString, notLogged);
    const QString database = m_sample->DatabasePath();
    // Given a session, the dump leaves that session's rows out, so it holds exactly what the press
    // must not touch.
    const auto others = testing::DumpDatabase(database, session.toStdString());
    // Counted before the press: removing duplicates may cost a group one of its labels but not its
    // last, so this number has to be the same afterwards.
    const std::string groups = testing::QueryText(
        database,
        "SELECT COUNT(DISTINCT ChangeGroupId) FROM MigrationActions WHERE Action = 8 AND ChangeGroupId IN "
        "(SELECT ChangeGroupId FROM ChangeGroups WHERE SessionId = 'analysed')");
    // With four unfinished groups, AddLabelActions leaves five label actions. Choice 3 drops the
    // duplicate, giving "4/4/4" for actions, actions labelled ONE and groups; choice 4 keeps all,
    // giving "5/5". The counts here span the whole session while the check looks at unfinished
    // groups only; they agree because labels were added to no other group.
    if (expected.isEmpty()) {
        // The label cases: every label action of the session, one fewer for choice 3.
        const std::string count = testing::QueryText(
            database, "SELECT COUNT(*) FROM MigrationActions WHERE Action = 8 AND ChangeGroupId IN (SELECT "
                      "ChangeGroupId FROM ChangeGroups WHERE SessionId = 'analysed')");
        const int kept = std::stoi(count) - (choice == 3 ? 1 : 0);
        expected = choice == 3 ? QString("%1/%1/%2").arg(kept).arg(QString::fromStdString(groups))
                               : QString("%1/%1").arg(kept);
    }
    m_form->Sessions()->setCurrentText(session);
    m_form->Choices()->setCurrentIndex(choice);
    m_form->Value()->setText(value);
    // The order must match the numbers in the `button` column.
    QPushButton* buttons[] = {m_form->BatchedUpdateButton(), m_form->SingleStatementButton(),
                              m_form->CleanupButton()};
    const QString log = Press(buttons[button]);
    // Checked first, since a press that failed or never ended would make the database comparisons
    // below misleading.
    QVERIFY2(!log.contains("Failed") && !log.startsWith("("), qPrintable(log));
    if (!notLogged.isEmpty()) {
        QVERIFY2(!log.contains(notLogged), qPrintable(log)); // the first follow-up is choice 3's only
    }
    QCOMPARE(QString::fromStdString(testing::QueryText(database, check.toStdString())), expected);
    QVERIFY2(testing::DumpDatabase(database, session.toStdString()) == others,
             "another session's rows or another table changed");
}

void MaintenanceToolTests::AFailureMidSequenceRollsEverythingBack() {
    const QString database = m_sample->DatabasePath();
    // Raises on the label batch, after the groups were numbered and the batch rows written.
    testing::ExecuteSql(database, "CREATE TRIGGER InjectedFault BEFORE UPDATE OF Label ON MigrationActions "
                                  "BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
    // Dumped after the trigger is in place, so the trigger itself cannot count as a difference.
    // RAISE(ABORT) undoes only the statement that hit it and leaves the transaction open; equal
    // dumps therefore show that the tool took back the earlier steps itself.
    const auto before = testing::DumpDatabase(database);
    m_form->Sessions()->setCurrentText("analysed");
    m_form->Choices()->setCurrentIndex(4);
    m_form->Value()->setText("v-");
    const QString log = Press(m_form->BatchedUpdateButton());
    // The log has to name the failing statement, pass on the database's own message and report the
    // rollback.
    QVERIFY2(log.contains("Maintenance.BatchActions") && log.contains("injected fault") &&
                 log.contains("rolled back"),
             qPrintable(log));
    QVERIFY(testing::DumpDatabase(database) == before);
}

void MaintenanceToolTests::CancelRollsEverythingBack() {
    const QString database = m_sample->DatabasePath();
    // Each label change takes a while, so Cancel comes while the label batch runs.
    testing::ExecuteSql(database,
                        "CREATE TRIGGER SlowLabels BEFORE UPDATE OF Label ON MigrationActions BEGIN "
                        "SELECT COUNT(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                        "FROM c WHERE x < 1000000) SELECT x FROM c); END");
    const auto before = testing::DumpDatabase(database);
    m_form->Sessions()->setCurrentText("analysed");
    m_form->Choices()->setCurrentIndex(4);
    m_form->Value()->setText("v-");
    // Press would wait for the end of the run, but Cancel has to be clicked in the middle of it,
    // so the steps are spelled out here.
    QSignalSpy done(m_form->Worker(), &ToolWorker::Finished);
    QTest::mouseClick(m_form->BatchedUpdateButton(), Qt::LeftButton);
    QVERIFY(!m_form->BatchedUpdateButton()->isEnabled() && m_form->CancelButton()->isEnabled());
    // The window's first steps also go quickly; waiting for this log line puts the click inside
    // the slowed label batch, when there are earlier changes to roll back.
    QTRY_VERIFY_WITH_TIMEOUT(m_form->Log()->toPlainText().contains("Updating label actions"), 20000);
    QTest::mouseClick(m_form->CancelButton(), Qt::LeftButton);
    QVERIFY(done.wait(60000));
    const QString log = m_form->Log()->toPlainText();
    QVERIFY2(log.contains("Cancelled: every change of this run was rolled back.") && !log.contains("Done."),
             qPrintable(log));
    QVERIFY(m_form->BatchedUpdateButton()->isEnabled() && !m_form->CancelButton()->isEnabled());
    QVERIFY(testing::DumpDatabase(database) == before);
}

void MaintenanceToolTests::AStatementThatNeverSettlesFailsThePress() {
    const QString database = m_sample->DatabasePath();
    // A gap in one group's action order that a trigger opens again after every pass of the tidy.
    testing::ExecuteSql(
        database, "UPDATE MigrationActions SET OrderIndex = 1000 WHERE ActionId = (SELECT MAX(a.ActionId) "
                  "FROM MigrationActions a JOIN ChangeGroups g ON g.ChangeGroupId = a.ChangeGroupId "
                  "WHERE g.SessionId = 'analysed' AND g.Status IN (0, 1, 2, 5))");
    // If the tidy moves the action from 1000 to 4, the trigger sees 4 < 1000 and writes 1000 back,
    // so the next pass finds the same gap. The trigger's own update raises the index and fails the
    // WHEN test, so it cannot set itself off again.
    testing::ExecuteSql(database,
                        "CREATE TRIGGER Reopen AFTER UPDATE OF OrderIndex ON MigrationActions WHEN "
                        "NEW.OrderIndex < OLD.OrderIndex BEGIN UPDATE MigrationActions SET OrderIndex = "
                        "OLD.OrderIndex WHERE ActionId = NEW.ActionId; END");
    const auto before = testing::DumpDatabase(database);
    m_form->Sessions()->setCurrentText("analysed");
    m_form->Choices()->setCurrentIndex(0);
    m_form->Value()->setText("x");
    const QString log = Press(m_form->BatchedUpdateButton());
    // The tidy repeats until a pass changes nothing, so it needs a limit; reaching it must count
    // as a failure and undo the owner change too.
    QVERIFY2(log.contains("Maintenance.FollowUpTidy still changed rows after") && log.contains("rolled back"),
             qPrintable(log));
    QVERIFY(testing::DumpDatabase(database) == before);
}

void MaintenanceToolTests::ALockedDatabaseChangesNothing() {
    const QString database = m_sample->DatabasePath();
    const auto before = testing::DumpDatabase(database);
    {
        // Another process writes and holds the database past the busy time-out.
        core::SqliteDatabase other(database.toStdString(), false);
        // Takes the write lock at once, without having to change a row.
        other.Execute("BEGIN IMMEDIATE");
        m_form->Sessions()->setCurrentText("analysed");
        // The 20 seconds in Press have to be longer than the tool's own wait for the lock, or the
        // press would be reported as never ending.
        const QString log = Press(m_form->SingleStatementButton());
        QVERIFY2(log.contains("Failed") && log.contains("could not be locked for writing") &&
                     log.contains("rolled back"),
                 qPrintable(log));
        // Released before the final dump and before the next init replaces the file.
        other.Execute("ROLLBACK");
    }
    QVERIFY(testing::DumpDatabase(database) == before);
}

void MaintenanceToolTests::AnEmptyRangeRunsBatchZeroOnce() {
    // The migrated session has no unfinished group: both ranges are empty, and the follow-up's first
    // pass changes nothing, so it logs nothing.
    const auto before = testing::DumpDatabase(m_sample->DatabasePath());
    m_form->Sessions()->setCurrentText("full");
    m_form->Choices()->setCurrentIndex(0);
    m_form->Value()->setText("x");
    // The whole log is compared, so a second batch or an extra pass would show as another line.
    // One "0 rows so far." under each heading means that its batch ran once, for an empty range.
    QCOMPARE(Press(m_form->BatchedUpdateButton()), QString("Preparing the batches...\n"
                                                           "Updating change groups...\n"
                                                           "  0 rows so far.\n"
                                                           "Updating label actions...\n"
                                                           "  0 rows so far.\n"
                                                           "Closing gaps in action order...\n"
                                                           "Done."));
    QVERIFY(testing::DumpDatabase(m_sample->DatabasePath()) == before);
}

void MaintenanceToolTests::BlankValueRunsNothing() {
    const auto before = testing::DumpDatabase(m_sample->DatabasePath());
    // Spaces rather than an empty text, so the window has to trim before it decides.
    m_form->Value()->setText("   ");
    ModalDriver driver;
    // Queued before the click so that the answer is ready when the message box opens.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(m_form->BatchedUpdateButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages().size(), 1);
    QVERIFY(!m_form->Worker()->IsBusy());
    QVERIFY(testing::DumpDatabase(m_sample->DatabasePath()) == before);
}

void MaintenanceToolTests::CheckListsWhatItFound() {
    m_form->Sessions()->setCurrentText("full");
    QString log = Press(m_form->CheckButton());
    QVERIFY2(log.contains("Both checks passed."), qPrintable(log));

    const QString database = m_sample->DatabasePath();
    // A finished group, chosen by highest id; deleting its history row below makes the group the
    // last trace of that change, which the check must report by number.
    const std::string lost = testing::QueryText(
        database, "SELECT MAX(ChangeGroupId) FROM ChangeGroups WHERE SessionId = 'full' AND Status = 3");
    testing::ExecuteSql(database,
                        "DELETE FROM ConversionHistory WHERE SessionId = 'full' AND SourceChangeId = "
                        "(SELECT Name FROM ChangeGroups WHERE ChangeGroupId = " +
                            lost + ")");
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    log = Press(m_form->CheckButton());
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(log.contains("(groups " + QString::fromStdString(lost) + ")") && log.contains("found problems"),
             qPrintable(log));
    QCOMPARE(driver.Messages().size(), 1);

    // The clean-up keeps that group: it is the only record of its changeset.
    log = Press(m_form->CleanupButton());
    // The history row is still absent, so this clean-up faces the case its data row does not have.
    QVERIFY2(!log.contains("Failed"), qPrintable(log));
    QCOMPARE(testing::QueryText(database, "SELECT COUNT(*) FROM ChangeGroups WHERE ChangeGroupId = " + lost),
             "1");
}

void MaintenanceToolTests::WindowLooksRight() {
    // init has just built the window, so these are its starting values, before any test input.
    QCOMPARE(m_form->Choices()->currentIndex(), 3);
    QCOMPARE(m_form->Sessions()->currentText(), QString("full"));
    QVERIFY(m_form->windowTitle().endsWith(m_sample->ConfigurationPath()));
    m_form->Sessions()->setCurrentText("analysed");
    m_form->Value()->setText("v-");
    // Run only to fill the log for the screenshot; the result is covered by the "label prefix"
    // row.
    Press(m_form->BatchedUpdateButton());
    testing::SaveScreenshot(m_form.get(), "helmdesk-session-data-maintenance");
}

// The class with Q_OBJECT stands in this .cpp file, so its generated .moc has to be included
// below, after the class is complete.
QTEST_MAIN(MaintenanceToolTests)
#include "MaintenanceToolTests.moc"
