// The migration actions window over a real sample migration with labels, driven offscreen.
#include "HelmdeskTestSupport.h"
#include "ModalDriver.h"

#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"
#include "support/MigrationActionsForm.h"
#include "support/SessionReset.h"
#include "support/ToolWorker.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <pugixml.hpp>

#include <memory>
#include <unistd.h>

using namespace vantrel;
using namespace vantrel::support;
using configuration::testing::ModalDriver;
namespace S = toolkit::Statements;

// Drives the migration actions window, which shows one change group at a time with its actions,
// and checks it against the database read separately. The tests step and search through groups,
// check rows and set their state, copy, sort and export them, and reset whole sessions. Each
// starts from a restored copy of one sample with labels and a new window. Message boxes and path
// dialogs are answered by a ModalDriver queued before the click, while longer work is awaited
// through the worker's Finished signal.
class MigrationActionsToolTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void Navigation_data();
    void Navigation();
    void AFailedReadLeavesTheWindowAsItWas();
    void Search_data();
    void Search();
    void SetState_data();
    void SetState();
    void ChecksChangeOnlyBySpaceOrDoubleClick();
    void SelectAllCopyAndSort();
    void ExportReadsBackAsStored();
    void AFailedExportLeavesTheEarlierFile();
    void ResetKeepsANumberAfterLabels();
    void ResetRefusesWhileACheckinMayHaveLanded();
    void ResetOfAnUnknownConverterRunsNothing();
    void ItemTexts_data();
    void ItemTexts();
    void WindowLooksRight();

private:
    // All groups of a session whatever their status, in id order, which is the order the Back and
    // Forward tests index into.
    std::vector<int> Groups(const std::string& session) const;
    // Reads the file directly and not through the window, so it can serve as the expected side of
    // a comparison.
    std::string Query(const std::string& sql) const;
    void Click(QPushButton* button);
    // Presses a button that starts the worker and waits for it to end.
    void PressAndWait(QPushButton* button);
    // `row` is the position in the list as it is now: after a sort the same number may give
    // another action, and past the end it gives a null pointer.
    QTreeWidgetItem* Item(int row) const { return m_form->Actions()->topLevelItem(row); }
    // Shows the first group of the session with at least `actions` actions.
    void ShowGroupWithActions(const std::string& session, int actions);

    std::unique_ptr<testing::SampleMigration> m_sample;
    std::unique_ptr<MigrationActionsForm> m_form;
    std::unique_ptr<testing::InstalledPrompt> m_prompt;
};

namespace {

// Texts from top to bottom as the list stands, so a test can check the order after a header click.
QStringList Column(QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        texts << list->topLevelItem(i)->text(column);
    }
    return texts;
}

} // namespace

void MigrationActionsToolTests::initTestCase() {
    m_prompt = std::make_unique<testing::InstalledPrompt>();
    testing::SampleOptions options;
    // ResetKeepsANumberAfterLabels needs a full run that ends with a label group.
    options.Labels = true;
    m_sample = std::make_unique<testing::SampleMigration>(options);
    testing::CopyDatabase(m_sample->DatabasePath(), m_sample->DatabasePath() + ".orig");
}

void MigrationActionsToolTests::init() {
    // The old window goes before the file it reads is replaced. The restore also undoes what tests
    // do to the schema, such as the renamed MigrationActions table.
    m_form.reset();
    testing::CopyDatabase(m_sample->DatabasePath() + ".orig", m_sample->DatabasePath());
    m_form = std::make_unique<MigrationActionsForm>(m_sample->ConfigurationPath().toStdString());
    m_form->show();
}

void MigrationActionsToolTests::cleanupTestCase() {
    // Released while the prompt is still installed, as the destructor would take them in the
    // opposite order.
    m_form.reset();
    m_prompt.reset();
}

std::vector<int> MigrationActionsToolTests::Groups(const std::string& session) const {
    std::vector<int> ids;
    core::SqliteDatabase db(m_sample->DatabasePath().toStdString(), false);
    auto query = db.Prepare("SELECT ChangeGroupId FROM ChangeGroups WHERE SessionId = '" + session +
                            "' ORDER BY ChangeGroupId");
    while (query.Step()) {
        ids.push_back(query.ColumnInt(0));
    }
    return ids;
}

std::string MigrationActionsToolTests::Query(const std::string& sql) const {
    return testing::QueryText(m_sample->DatabasePath(), sql);
}

void MigrationActionsToolTests::Click(QPushButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

// For presses that do start the worker; with others the wait runs out after 20 seconds. A QVERIFY
// that fails in here returns from this helper only: the test is marked as failed, but the caller's
// next lines still run.
void MigrationActionsToolTests::PressAndWait(QPushButton* button) {
    QSignalSpy done(m_form->Worker(), &ToolWorker::Finished);
    Click(button);
    QVERIFY(done.wait(20000));
    // An enabled Reset button shows that the window has left its busy state, so the next click
    // will be taken.
    QVERIFY(m_form->ResetButton()->isEnabled());
}

void MigrationActionsToolTests::ShowGroupWithActions(const std::string& session, int actions) {
    // The lowest id that qualifies, so the loop below meets it by stepping forward only. SetState
    // depends on this choice as well, because it completes actions in that group before the window
    // lists them.
    const std::string group =
        Query("SELECT g.ChangeGroupId FROM ChangeGroups g WHERE g.SessionId = '" + session +
              "' AND (SELECT COUNT(*) FROM MigrationActions a WHERE a.ChangeGroupId = "
              "g.ChangeGroupId) >= " +
              std::to_string(actions) + " ORDER BY g.ChangeGroupId LIMIT 1");
    // Without this return, std::stoi would throw on the empty text.
    QVERIFY2(!group.empty(), "no group with that many actions");
    m_form->Sessions()->setCurrentText(QString::fromStdString(session));
    Click(m_form->CurrentButton());
    // Forward at the last group stays where it is, so without the guard a group that is never
    // reached would loop for ever. Starting from Current works only while the wanted group is not
    // before the current one.
    for (int guard = 0; m_form->CurrentGroup() < std::stoi(group) && guard < 100; ++guard) {
        Click(m_form->ForwardButton());
    }
    // Also catches a step that jumped over the group, since the loop ends on any id that is not
    // lower.
    QCOMPARE(m_form->CurrentGroup(), std::stoi(group));
}

// The presses are a small script, one letter for each click. `expected` is an index and not an id,
// because the ids depend on the sample.
void MigrationActionsToolTests::Navigation_data() {
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("presses"); // C current, F forward, B back
    QTest::addColumn<int>("expected");    // index into the session's groups, -1 the last
    QTest::newRow("current of a migrated session is its first group") << "full"
                                                                      << "C" << 0;
    QTest::newRow("current of an analysed session is its first unfinished group") << "analysed"
                                                                                  << "C" << 0;
    QTest::newRow("forward twice") << "full"
                                   << "CFF" << 2;
    QTest::newRow("back") << "full"
                          << "CFFB" << 1;
    QTest::newRow("back at the first stays") << "full"
                                             << "CB" << 0;
    // Forty steps are more than the session has groups, which the test makes sure of, so the last
    // presses happen at the end.
    QTest::newRow("forward past the last stays") << "full"
                                                 << "C" + QString(40, 'F') << -1;
}

void MigrationActionsToolTests::Navigation() {
    QFETCH(QString, session);
    QFETCH(QString, presses);
    QFETCH(int, expected);
    const auto groups = Groups(session.toStdString());
    // The lower bound keeps the indexes used by the rows valid; the upper one keeps the forty
    // forward presses enough to run past the end.
    QVERIFY(groups.size() > 3 && groups.size() < 40);
    // All groups of this session are unfinished in the sample, so Current would give the first one
    // whether or not it looks at the status. Finishing group 0 makes the two differ, and index 1
    // replaces the row's 0.
    if (session == "analysed") {
        // The first groups are processed elsewhere: the current one is the first unfinished.
        testing::ExecuteSql(m_sample->DatabasePath(),
                            "UPDATE ChangeGroups SET Status = 3 WHERE ChangeGroupId = " +
                                std::to_string(groups[0]));
        expected = 1;
    }
    m_form->Sessions()->setCurrentText(session);
    for (const QChar press : presses) {
        Click(press == 'C'   ? m_form->CurrentButton()
              : press == 'F' ? m_form->ForwardButton()
                             : m_form->BackButton());
    }
    // A negative index stands for the last group.
    const int group = expected < 0 ? groups.back() : groups[static_cast<std::size_t>(expected)];
    QCOMPARE(m_form->CurrentGroup(), group);
    QCOMPARE(m_form->GroupIdField()->text(), QString::number(group));
    const std::string where = " FROM ChangeGroups WHERE ChangeGroupId = " + std::to_string(group);
    // Each field is compared with its column, so a window that moved its id but kept the old texts
    // would fail.
    QCOMPARE(m_form->NameField()->text().toStdString(), Query("SELECT Name" + where));
    QCOMPARE(m_form->CommentField()->toPlainText().toStdString(), Query("SELECT Comment" + where));
    QCOMPARE(m_form->OwnerField()->text().toStdString(), Query("SELECT Owner" + where));
    // Shown in local time.
    const QString stored = QString::fromStdString(Query("SELECT ChangeTimeUtc" + where));
    QCOMPARE(m_form->TimeField()->text(),
             QDateTime::fromString(stored, Qt::ISODateWithMs).toLocalTime().toString("yyyy-MM-dd HH:mm:ss"));
    // The list must hold this group's actions only, with none left over from the groups stepped
    // through.
    QCOMPARE(m_form->Actions()->topLevelItemCount(),
             std::stoi(Query("SELECT COUNT(*) FROM MigrationActions WHERE ChangeGroupId = " +
                             std::to_string(group))));
}

void MigrationActionsToolTests::AFailedReadLeavesTheWindowAsItWas() {
    // At least two actions, so that a list that was emptied or refilled cannot look the same by
    // chance.
    ShowGroupWithActions("analysed", 2);
    const int group = m_form->CurrentGroup();
    const QString name = m_form->NameField()->text();
    const int rows = m_form->Actions()->topLevelItemCount();
    // ChangeGroups stays readable, so the step fails only when it comes to the actions. A window
    // that filled in the next group's fields before that read would now show one group's name
    // above another's actions.
    testing::ExecuteSql(m_sample->DatabasePath(), "ALTER TABLE MigrationActions RENAME TO Elsewhere");
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    Click(m_form->ForwardButton());
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(driver.Messages().front().contains("Failed stepping through the change groups"),
             qPrintable(driver.Messages().front()));
    // Id, texts and list must all still belong to the group shown before the failed step.
    QCOMPARE(m_form->CurrentGroup(), group);
    QCOMPARE(m_form->GroupIdField()->text(), QString::number(group));
    QCOMPARE(m_form->NameField()->text(), name);
    QCOMPARE(m_form->Actions()->topLevelItemCount(), rows);
}

// Each text is typed and searched in turn, and only the group reached by the last press is
// compared.
void MigrationActionsToolTests::Search_data() {
    QTest::addColumn<QStringList>("texts"); // one search press each
    QTest::addColumn<QString>("expected");  // the comment of the group found; "" none
    QTest::newRow("first match") << QStringList{"the"} << "Start the sample project";
    // Pressing again with the same text goes on from the match already shown.
    QTest::newRow("same text steps on")
        << QStringList{"the", "the"} << "Rename the entry point and say how to build";
    QTest::newRow("new text restarts") << QStringList{"the", "the", "notes"} << "Keep notes";
    // The expected comment does not contain "bob", so the match has to come from another field.
    QTest::newRow("owner") << QStringList{"bob"} << "Rename the entry point and say how to build";
    // The group just before holds "500". Taken as a wildcard, 50% would match there first and show
    // "Speed up by 500 times".
    QTest::newRow("percent matches itself") << QStringList{"50%"} << "Cut 50% of the time";
    // As a wildcard the underscore would match the x of "axb", which comes first.
    QTest::newRow("underscore matches itself") << QStringList{"a_b"} << "Rename a_b";
    // Starts with a hit, so the window has something to clear when the second text is not found.
    QTest::newRow("no match") << QStringList{"the", "no such text"} << "";
}

void MigrationActionsToolTests::Search() {
    QFETCH(QStringList, texts);
    QFETCH(QString, expected);
    // Wildcards in the text: only the second of each pair holds it literally.
    const auto groups = Groups("full");
    const char* comments[] = {"Speed up by 500 times", "Cut 50% of the time", "Rename axb", "Rename a_b"};
    // The four comments go to the last four groups in order: with ten groups, to indexes 6, 7, 8
    // and 9. Each near miss thus comes before the literal match, and a search that treats % or _
    // as a wildcard stops too early.
    for (int i = 0; i < 4; ++i) {
        testing::ExecuteSql(m_sample->DatabasePath(),
                            "UPDATE ChangeGroups SET Comment = '" + std::string(comments[i]) +
                                "' WHERE ChangeGroupId = " + std::to_string(groups[groups.size() - 4 + i]));
    }
    // No session is chosen: a new window starts on "full", the session whose comments were changed
    // above.
    for (const auto& text : texts) {
        m_form->SearchText()->setText(text);
        Click(m_form->SearchButton());
    }
    QCOMPARE(m_form->CommentField()->toPlainText(), expected);
    // Finding nothing shows as group 0 with empty fields, not as the previous match left standing.
    if (expected.isEmpty()) {
        QCOMPARE(m_form->CurrentGroup(), 0);
        QCOMPARE(m_form->GroupIdField()->text(), QString("0"));
        QVERIFY(m_form->NameField()->text().isEmpty() && m_form->OwnerField()->text().isEmpty() &&
                m_form->TimeField()->text().isEmpty());
        QCOMPARE(m_form->Actions()->topLevelItemCount(), 0);
    }
}

// An empty answer means that the window should not ask but only explain why there is nothing to
// do.
void MigrationActionsToolTests::SetState_data() {
    QTest::addColumn<QString>("session");
    QTest::addColumn<int>("checked");      // the first n rows
    QTest::addColumn<bool>("noMapping");   // which button
    QTest::addColumn<int>("completed");    // 1: the checked rows were completed before listing; 2: the
                                           // first of them is completed after listing
    QTest::addColumn<QString>("answer");   // "" no question expected
    QTest::addColumn<QString>("question"); // part of the question or message
    QTest::addColumn<QString>("states");   // the checked rows' states afterwards, in the database
    QTest::newRow("several") << "analysed" << 2 << true << 0 << "Yes"
                             << "Set 2 actions to NoWorkspaceMapping?"
                             << "NoWorkspaceMapping NoWorkspaceMapping";
    // The singular "1 action" is part of what is checked.
    QTest::newRow("one") << "analysed" << 1 << true << 0 << "Yes"
                         << "Set 1 action to NoWorkspaceMapping?"
                         << "NoWorkspaceMapping";
    QTest::newRow("answered no") << "analysed" << 2 << true << 0 << "No"
                                 << "Set 2 actions"
                                 << "Default Default";
    // Default is asked for on an action that already has it, so there is nothing to change and no
    // question.
    QTest::newRow("already the state") << "analysed" << 1 << false << 0 << ""
                                       << "None of the checked actions"
                                       << "Default";
    QTest::newRow("completed are never changed") << "analysed" << 2 << true << 1 << ""
                                                 << "None of the checked actions"
                                                 << "Completed Completed";
    // Both rows looked open when the question was asked; only the write can find that one has been
    // completed. It must skip that one, set the other and say so afterwards.
    QTest::newRow("completed since listed") << "analysed" << 2 << true << 2 << "Yes"
                                            << "1 action was left unchanged"
                                            << "Completed NoWorkspaceMapping";
}

void MigrationActionsToolTests::SetState() {
    QFETCH(QString, session);
    QFETCH(int, checked);
    QFETCH(bool, noMapping);
    QFETCH(int, completed);
    const bool completeOne = completed == 2;
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(QString, states);
    if (completed == 1) {
        // As a migration leaves them: the group's first actions done.
        testing::ExecuteSql(
            m_sample->DatabasePath(),
            "UPDATE MigrationActions SET State = 1 WHERE ActionId IN (SELECT ActionId FROM "
            "MigrationActions WHERE ChangeGroupId = (SELECT MIN(a.ChangeGroupId) FROM MigrationActions "
            "a JOIN ChangeGroups g ON g.ChangeGroupId = a.ChangeGroupId WHERE g.SessionId = '" +
                session.toStdString() +
                "' GROUP BY a.ChangeGroupId HAVING COUNT(*) >= 2 LIMIT 1) ORDER BY OrderIndex, "
                "ActionId LIMIT " +
                std::to_string(checked) + ")");
    }
    // The completed rows were updated first so that the list reads them as completed, and it has
    // to open on that same group.
    ShowGroupWithActions(session.toStdString(), 2);
    QStringList ids;
    for (int row = 0; row < checked; ++row) {
        // Set from code, since which clicks may change a check is the matter of another test.
        Item(row)->setCheckState(MigrationActionsForm::IdColumn, Qt::Checked);
        // The ids are kept so that the later queries ask for the same actions, whatever the list
        // shows by then.
        ids << Item(row)->text(MigrationActionsForm::IdColumn);
    }
    // The list is already filled, so the window still holds the old state of the first row.
    if (completeOne) {
        testing::ExecuteSql(m_sample->DatabasePath(),
                            "UPDATE MigrationActions SET State = 1 WHERE ActionId = " +
                                ids.front().toStdString());
    }
    // Taken after both kinds of preparation, so that only the press itself can make a difference.
    const auto before = testing::DumpDatabase(m_sample->DatabasePath());
    ModalDriver driver;
    if (answer.isEmpty()) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
    } else {
        driver.Then(ModalDriver::Press(answer == "Yes" ? QMessageBox::Yes : QMessageBox::No));
        // Two boxes follow in this case: the question, and then the notice about the action left
        // unchanged.
        if (completeOne) {
            driver.Then(ModalDriver::Press(QMessageBox::Ok));
        }
    }
    QPushButton* button = noMapping ? m_form->NoMappingButton() : m_form->DefaultButton();
    // Only Yes starts the worker. For No, or when there is nothing to do, waiting for Finished
    // would run into the time-out.
    if (answer == "Yes") {
        QSignalSpy done(m_form->Worker(), &ToolWorker::Finished);
        Click(button);
        QVERIFY(done.wait(20000));
    } else {
        Click(button);
    }
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(driver.Messages().join("\n").contains(question), qPrintable(driver.Messages().join("\n")));
    QStringList stored, shown;
    for (int row = 0; row < checked; ++row) {
        // The column holds a number; it is turned into the name so that it compares with both the
        // row's text and the list.
        const std::string state =
            Query("SELECT State FROM MigrationActions WHERE ActionId = " + ids[row].toStdString());
        stored << QString::fromStdString(
            std::string(toolkit::ActionStateName(static_cast<toolkit::ActionState>(std::stoi(state)))));
        shown << Item(row)->text(MigrationActionsForm::StateColumn);
    }
    QCOMPARE(stored.join(' '), states);
    // After a Yes the list must show what was actually stored, including a state set by someone
    // else. In the other cases the whole database has to be as it was.
    if (answer == "Yes") {
        QCOMPARE(shown.join(' '), states); // the states read back
    } else {
        QVERIFY(testing::DumpDatabase(m_sample->DatabasePath()) == before);
    }
}

void MigrationActionsToolTests::ChecksChangeOnlyBySpaceOrDoubleClick() {
    ShowGroupWithActions("analysed", 2);
    QTreeWidget* list = m_form->Actions();
    // Gives the checked row numbers afresh on each call, so the same question can be put after
    // every click and key.
    auto checkedRows = [&] {
        QList<int> rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (Item(i)->checkState(MigrationActionsForm::IdColumn) == Qt::Checked) {
                rows << i;
            }
        }
        return rows;
    };
    // A click on the check box itself (the left of the first cell) only selects.
    const QRect first = list->visualItemRect(Item(0));
    // A point near the left edge, where the check box is drawn; on a plain Qt list a click there
    // would toggle it.
    const QPoint box(first.left() + 10, first.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box);
    QCOMPARE(checkedRows(), QList<int>{});
    QCOMPARE(list->currentItem(), Item(0));
    // The click before made row 0 the current one, and Space acts on that row. Pressing it twice
    // shows that it toggles both ways.
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(checkedRows(), QList<int>{0});
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(checkedRows(), QList<int>{});
    const QPoint second = list->visualItemRect(Item(1)).center();
    QTest::qWait(QApplication::doubleClickInterval() + 50); // the click above is no half of it
    // Aimed at the middle of the row, away from the box: a double-click anywhere on the row
    // toggles it.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(checkedRows(), QList<int>{1});
    // A single click at the same place must leave the new check alone.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(checkedRows(), QList<int>{1});
}

void MigrationActionsToolTests::SelectAllCopyAndSort() {
    // Three rows, so that an unchecked one can lie between the two that are checked.
    ShowGroupWithActions("analysed", 3);
    QTreeWidget* list = m_form->Actions();
    const int rows = list->topLevelItemCount();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(list->selectedItems().size(), rows);

    // A marker text: if the copy wrote anything, even an empty text, the marker would be gone.
    QApplication::clipboard()->setText("untouched");
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("untouched")); // nothing checked, nothing copied
    // Every row is still selected from Ctrl+A, but only the checked rows 0 and 2 may be copied, so
    // selection and checks are told apart.
    Item(0)->setCheckState(0, Qt::Checked);
    Item(2)->setCheckState(0, Qt::Checked);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QString expected;
    // One line for each action, its columns separated by tabs. The four texts go into a single arg
    // call, which fills %2 to %5 in one pass, so a percent sign within an item's path is not taken
    // for a place marker.
    for (int row : {0, 2}) {
        const auto& action = m_form->Rows()[static_cast<std::size_t>(row)];
        expected +=
            QString("%1\t%2\t%3\t%4\t%5\n")
                .arg(action.ActionId)
                .arg(QString::fromStdString(action.StateText()), QString::fromStdString(action.Action),
                     QString::fromStdString(action.FirstItem), QString::fromStdString(action.SecondItem));
    }
    QCOMPARE(QApplication::clipboard()->text(), expected);

    // Sorting: a new column ascending, the same again descending; ids by number; checks kept.
    auto header = list->header();
    // Five pixels in from the section's left edge, because a press on the edge itself could start
    // a resize instead of a sort.
    auto clickHeader = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    // Remembered by id, as the row will move.
    const QString checkedId = Item(2)->text(0);
    clickHeader(MigrationActionsForm::SecondItemColumn);
    QStringList texts = Column(list, MigrationActionsForm::SecondItemColumn);
    QVERIFY(std::is_sorted(texts.begin(), texts.end()));
    clickHeader(MigrationActionsForm::SecondItemColumn);
    texts = Column(list, MigrationActionsForm::SecondItemColumn);
    // Sorted when read from the end, which means descending.
    QVERIFY(std::is_sorted(texts.rbegin(), texts.rend()));
    clickHeader(MigrationActionsForm::IdColumn);
    // Compared as numbers: as texts, "10" would come before "9" and a wrong sort could pass.
    QList<qlonglong> ids;
    for (const auto& id : Column(list, 0)) {
        ids << id.toLongLong();
    }
    QVERIFY(std::is_sorted(ids.begin(), ids.end()));
    // The check has to travel with its action; one that stayed at position 2 would now mark a
    // different id.
    int checkedAt = -1;
    for (int i = 0; i < rows; ++i) {
        if (Item(i)->checkState(0) == Qt::Checked && Item(i)->text(0) == checkedId) {
            checkedAt = i;
        }
    }
    QVERIFY(checkedAt >= 0);
    // The rows the window keeps follow the list's order (Ctrl+C copies in that order).
    for (int i = 0; i < rows; ++i) {
        QCOMPARE(Item(i)->text(0), QString::number(m_form->Rows()[static_cast<std::size_t>(i)].ActionId));
    }
}

void MigrationActionsToolTests::ExportReadsBackAsStored() {
    ShowGroupWithActions("analysed", 2);
    const int group = m_form->CurrentGroup();
    QTemporaryDir folder;
    // Neither of the two folders exists yet.
    const QString path = folder.path() + "/new/folder/group.xml"; // the folder is made
    ModalDriver driver;
    driver.Then(ModalDriver::TypePath(path));
    PressAndWait(m_form->ExportButton());
    QVERIFY(driver.WaitUntilDone());
    // A successful export shows no message at all.
    QCOMPARE(driver.Messages().size(), 0);

    pugi::xml_document document;
    QVERIFY(document.load_file(path.toStdString().c_str()));
    const auto root = document.child(MigrationActionsForm::ExportRoot);
    QCOMPARE(QString(root.child("ChangeGroupId").text().get()), QString::number(group));
    // Opens the database a second time, apart from the window, to have the stored values to
    // compare with.
    toolkit::DataAccessManager database(toolkit::ResolveDatabaseSettings(
        "sqlite", "", "", "File=" + m_sample->DatabasePath().toStdString(), folder.path().toStdString()));
    const auto fields = database.ExecuteReader(S::ToolChangeGroupFields,
                                               {toolkit::SqlParameter::Int("ChangeGroupId", group)});
    // The file keeps ChangeTimeUtc as the column has it, although the window shows the same time
    // converted to local time.
    for (const char* name : {"Name", "Comment", "Owner", "ChangeTimeUtc"}) {
        QCOMPARE(std::string(root.child(name).text().get()), fields.Rows[0].Text(name)); // as stored
    }
    const auto actions =
        database.ExecuteReader(S::ToolExportActions, {toolkit::SqlParameter::Int("ChangeGroupId", group)});
    std::vector<std::vector<std::string>> exported;
    for (const auto action :
         root.child(MigrationActionsForm::ExportActions).children(MigrationActionsForm::ExportAction)) {
        std::vector<std::string> values;
        std::size_t column = 0;
        for (const auto value : action.children()) {
            // Each element is named after its column and they come in the same order, so the
            // counter walks along both.
            QCOMPARE(std::string(value.name()), actions.Columns[column++]);
            values.push_back(value.text().get());
        }
        exported.push_back(values);
    }
    // Compared before the loop, which runs over the exported actions and would not notice one
    // missing at the end.
    QCOMPARE(exported.size(), actions.Rows.size());
    for (std::size_t i = 0; i < exported.size(); ++i) {
        for (std::size_t c = 0; c < actions.Columns.size(); ++c) {
            QCOMPARE(exported[i][c], actions.Rows[i].Text(c));
        }
    }
}

void MigrationActionsToolTests::AFailedExportLeavesTheEarlierFile() {
    QTemporaryDir folder;
    const QString path = folder.path() + "/group.xml";
    const auto groups = Groups("analysed");
    auto settings = toolkit::ResolveDatabaseSettings(
        "sqlite", "", "", "File=" + m_sample->DatabasePath().toStdString(), folder.path().toStdString());
    {
        // The block closes this connection before the table is renamed further down.
        toolkit::DataAccessManager database(settings);
        // Writes the earlier file without the window, so its content does not depend on the
        // dialogs tested below.
        MigrationActionsForm::WriteExport(database, groups[0], path.toStdString());
    }
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();

    // The actions cannot be read: the export fails after the file was begun.
    testing::ExecuteSql(m_sample->DatabasePath(), "ALTER TABLE MigrationActions RENAME TO Elsewhere");
    ModalDriver driver;
    // The file already exists, so a Yes is needed between typing the path and acknowledging the
    // failure.
    driver.Then(ModalDriver::TypePath(path))
        .Then(ModalDriver::Press(QMessageBox::Yes))
        .Then(ModalDriver::Press(QMessageBox::Ok));
    m_form->Sessions()->setCurrentText("analysed");
    // A failed export ends the worker like any other, so the helper can wait for it and find the
    // buttons enabled again.
    PressAndWait(m_form->ExportButton());
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(driver.Messages().join("\n").contains("could not be exported"),
             qPrintable(driver.Messages().join("\n")));
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    // Byte for byte the same, so the failed run did not even begin to overwrite the file.
    QCOMPARE(earlier.readAll(), before);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"group.xml"}); // no partial file
    earlier.close();

    // A read-only folder (root writes anyway, so only for other users).
    testing::ExecuteSql(m_sample->DatabasePath(), "ALTER TABLE Elsewhere RENAME TO MigrationActions");
    if (geteuid() != 0) {
        // Only the folder loses its write permission; group.xml keeps its own.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
        toolkit::DataAccessManager reader(settings);
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 MigrationActionsForm::WriteExport(reader, groups[1], path.toStdString()));
        // Given back so that QTemporaryDir can remove the folder and its content at the end.
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), before);
        earlier.close();
    }

    // A folder that cannot be made: its parent is a file.
    toolkit::DataAccessManager database(settings);
    // Written out as try and catch because the message is looked at too. QFAIL leaves by a return
    // and not by an exception, so the handler below does not swallow it.
    try {
        // group.xml is a file, so no folder "sub" can be made below it.
        MigrationActionsForm::WriteExport(database, groups[0], (path + "/sub/group.xml").toStdString());
        QFAIL("the export into a folder below a file succeeded");
    } catch (const std::exception& failure) {
        QVERIFY2(QString(failure.what()).contains("cannot be made"), failure.what());
    }
}

void MigrationActionsToolTests::ResetKeepsANumberAfterLabels() {
    const std::string full = "SessionId = 'full'";
    const std::string last =
        Query("SELECT Name FROM ChangeGroups WHERE " + full + " ORDER BY ChangeGroupId DESC LIMIT 1");
    QVERIFY2(!toolkit::DataAccessManager::IsDecimalChangeName(last),
             "the full run should end with a label group");
    // Leaves out every name with a character that is not a digit, such as the label group's, and
    // compares the rest as numbers: as texts, '9' would be greater than '10'.
    const std::string lastChange = Query("SELECT MAX(CAST(Name AS INTEGER)) FROM ChangeGroups WHERE " + full +
                                         " AND Name NOT GLOB '*[^0-9]*'");
    m_form->Sessions()->setCurrentText("full");
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Yes)).Then(ModalDriver::Press(QMessageBox::Ok));
    PressAndWait(m_form->ResetButton());
    QVERIFY(driver.WaitUntilDone());
    // The session is fully migrated, so there is no unfinished group to remove, and the reset only
    // has to set the mark.
    QVERIFY2(driver.Messages().last().contains("0 change groups removed"),
             qPrintable(driver.Messages().join("\n")));
    // The newest group's name is not a number, so taking the mark from that group would leave a
    // value that is no changeset. It has to be the highest numeric name.
    QCOMPARE(
        Query("SELECT Value FROM HighWaterMarks WHERE " + full + " AND Name = 'TFSAnalysis.LastChangeset'"),
        lastChange);

    // The session starts again and adds nothing twice.
    const std::string history =
        "SELECT COUNT(*) || '/' || COUNT(DISTINCT SourceChangeId) FROM ConversionHistory WHERE " + full;
    const std::string before = Query(history);
    // The window is gone before the run writes to the same database; the next init makes a new
    // one.
    m_form.reset();
    m_sample->RunAgain({});
    // Both counts must stay the same, for example "12/12": a change migrated again would raise the
    // first, and a new one both.
    QCOMPARE(Query(history), before);
}

void MigrationActionsToolTests::ResetRefusesWhileACheckinMayHaveLanded() {
    const auto groups = Groups("analysed");
    // An open intent for a group says that its check-in was begun and its outcome is not known, so
    // removing the group could lose track of a change that did arrive.
    testing::ExecuteSql(
        m_sample->DatabasePath(),
        "INSERT INTO CheckinIntent (SessionId, ChangeGroupId, GroupName, Token, Fingerprint, ChangeCount, "
        "CreatedUtc) SELECT SessionId, ChangeGroupId, Name, 'vantrel-checkin:x', '', 1, '' FROM "
        "ChangeGroups WHERE ChangeGroupId = " +
            std::to_string(groups[0]));
    const auto before = testing::DumpDatabase(m_sample->DatabasePath());
    m_form->Sessions()->setCurrentText("analysed");
    {
        // The block ends this driver before the second one is created.
        ModalDriver driver;
        driver.Then(ModalDriver::Press(QMessageBox::Yes)).Then(ModalDriver::Press(QMessageBox::Ok));
        PressAndWait(m_form->ResetButton());
        QVERIFY(driver.WaitUntilDone());
        // The reset is refused after the confirmation, and the message tells the user what to do
        // first.
        QVERIFY2(driver.Messages().last().contains("Run the session once first"),
                 qPrintable(driver.Messages().join("\n")));
    }
    QVERIFY(testing::DumpDatabase(m_sample->DatabasePath()) == before);

    // Without that intent the reset removes every unfinished group of the session.
    testing::ExecuteSql(m_sample->DatabasePath(), "DELETE FROM CheckinIntent WHERE SessionId = 'analysed'");
    // Dumped without the session's own rows, as these are about to go while everything else must
    // stay.
    const auto others = testing::DumpDatabase(m_sample->DatabasePath(), "analysed");
    ModalDriver again;
    again.Then(ModalDriver::Press(QMessageBox::Yes)).Then(ModalDriver::Press(QMessageBox::Ok));
    PressAndWait(m_form->ResetButton());
    QVERIFY(again.WaitUntilDone());
    // None of the session's groups is finished in the sample, so the number removed equals all of
    // them.
    QVERIFY2(again.Messages().last().contains(QString("%1 change groups removed").arg(groups.size())),
             qPrintable(again.Messages().join("\n")));
    QCOMPARE(Query("SELECT COUNT(*) FROM ChangeGroups WHERE SessionId = 'analysed'"), "0");
    QVERIFY(testing::DumpDatabase(m_sample->DatabasePath(), "analysed") == others);
}

void MigrationActionsToolTests::ResetOfAnUnknownConverterRunsNothing() {
    QFile file(m_sample->ConfigurationPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // Only the converter's name changes; the copy still points at the sample's database, so the
    // dumps below look at the right file.
    text.replace("vantrel_tfs_converter:TFSProviderFactory", "other_module:OtherProviderFactory");
    const QString other = m_sample->Folder() + "/other.xml";
    QFile out(other);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    out.close();
    // Replaces the window from init with one for the changed configuration. It is not shown,
    // though the clicks reach its buttons all the same.
    m_form = std::make_unique<MigrationActionsForm>(other.toStdString());
    QCOMPARE(m_form->Converters().at("analysed"), std::string("other_module:OtherProviderFactory"));
    // Null is how Find reports a converter it has no reset for. The Subversion name on the next
    // line shows that the lookup does not simply refuse everything but this sample's converter.
    QVERIFY(SessionReset::Find("other_module:OtherProviderFactory") == nullptr);
    QVERIFY(SessionReset::Find("vantrel_converter_subversion:SVNProviderFactory") != nullptr);
    const auto before = testing::DumpDatabase(m_sample->DatabasePath());
    m_form->Sessions()->setCurrentText("analysed");
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Yes)).Then(ModalDriver::Press(QMessageBox::Ok));
    PressAndWait(m_form->ResetButton());
    QVERIFY(driver.WaitUntilDone());
    // The session is full of unfinished groups, so 0 removed means that no reset ran, not that
    // there was nothing to do.
    QVERIFY2(driver.Messages().last().contains("0 change groups removed"),
             qPrintable(driver.Messages().join("\n")));
    QVERIFY(testing::DumpDatabase(m_sample->DatabasePath()) == before);
}

// An item is stored as a piece of XML. The text shown is its ServerPath attribute or its File
// element, and an empty text for whatever offers neither.
void MigrationActionsToolTests::ItemTexts_data() {
    QTest::addColumn<QString>("column"); // "<null>" for a null column
    QTest::addColumn<QString>("expected");
    QTest::newRow("server path") << R"(<TfsMigrationItem ServerPath="$/Sample/a.txt" />)"
                                 << "$/Sample/a.txt";
    QTest::newRow("file")
        << "<SVNMigrationItem><File>/work/a.txt</File><Revision>3</Revision></SVNMigrationItem>"
        << "/work/a.txt";
    QTest::newRow("neither") << "<Item Other=\"x\" />"
                             << "";
    // Cut-off XML must give an empty text and not an exception, or one bad row would keep a whole
    // group from being listed.
    QTest::newRow("not XML") << "<Item"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("null") << "<null>"
                          << "";
}

void MigrationActionsToolTests::ItemTexts() {
    QFETCH(QString, column);
    QFETCH(QString, expected);
    // The marker turns into a default SqlValue, so a null column and an empty one are tested
    // apart.
    const toolkit::SqlValue value =
        column == "<null>" ? toolkit::SqlValue{} : toolkit::SqlValue{column.toStdString()};
    QCOMPARE(QString::fromStdString(ActionRow::ItemText(value)), expected);
    // Action codes without a name show as numbers.
    QCOMPARE(ActionRow::ActionText(8), std::string("Label"));
    QCOMPARE(ActionRow::ActionText(12), std::string("ExternalsEdit"));
    QCOMPARE(ActionRow::ActionText(42), std::string("42"));
}

void MigrationActionsToolTests::WindowLooksRight() {
    // The starting values of a new window, before anything is pressed.
    QCOMPARE(m_form->Sessions()->currentText(), QString("full"));
    QVERIFY(m_form->windowTitle().endsWith(m_sample->ConfigurationPath()));
    QCOMPARE(m_form->Actions()->columnCount(), 5);
    QCOMPARE(m_form->Actions()->columnWidth(4), 300);
    ShowGroupWithActions("analysed", 3);
    Item(0)->setCheckState(0, Qt::Checked);
    // Taken with one row checked and before the resize below, so the picture has the window's
    // normal size.
    testing::SaveScreenshot(m_form.get(), "helmdesk-migration-actions");
    // The list follows the window's size.
    const QSize list = m_form->Actions()->size();
    // The window grows by 100 and 50 pixels, and the list has to take all of it; the other
    // controls keep their size.
    m_form->resize(m_form->width() + 100, m_form->height() + 50);
    QCOMPARE(m_form->Actions()->size(), list + QSize(100, 50));
}

// As the class is defined in this .cpp file, the generated .moc is included after it.
QTEST_MAIN(MigrationActionsToolTests)
#include "MigrationActionsToolTests.moc"
