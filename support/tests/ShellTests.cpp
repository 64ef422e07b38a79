// The main window, its registry, the tool chooser and the file tool factory, driven offscreen.
#include "HelmdeskTestSupport.h"
#include "ModalDriver.h"

#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"
#include "support/AboutBox.h"
#include "support/FileToolFormFactory.h"
#include "support/MigrationActionsForm.h"
#include "support/SessionDataMaintenanceForm.h"
#include "support/SupportMainForm.h"
#include "support/ToolChooserDialog.h"
#include "support/ToolWorker.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace vantrel;
using namespace vantrel::support;
using configuration::testing::DialogText;
using configuration::testing::ModalDriver;

// Drives the main window and its dialogs the way a user would, with keys, clicks and typed paths,
// and checks which windows open and which databases change. Calls that open a modal dialog do not
// return until it closes, so the tests queue their answers in a ModalDriver first and look at the
// outcome afterwards. Plain widgets stand in for tools where only the shell matters, while the
// file and database tests use the real forms. Dumps taken before and after an action show that a
// database was left alone.
class ShellTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void RegistryListsTheToolsSorted();
    void ChooserKeys_data();
    void ChooserKeys();
    void OkWithoutSelectionAsksAndStays();
    void CancelledFileDialogOpensNothing();
    void BadFilesOpenNoWindow_data();
    void BadFilesOpenNoWindow();
    void TilingAndCloseAll();
    void TwoWindowsChangeOnlyTheirOwnDatabase();
    void MainWindowLooksRight();

private:
    // Shared by all tests: set up before the first one and released after the last.
    std::unique_ptr<testing::InstalledPrompt> m_prompt;
};

namespace {

// A registry of plain windows under the given names.
ToolRegistry PlainTools(const QStringList& names) {
    // Names are map keys, so a name given twice would leave one entry.
    ToolRegistry tools;
    for (const QString& name : names) {
        // The name is captured by value, because the factory is called long after the loop
        // variable is gone.
        tools[name.toStdString()] = std::make_shared<ToolFormFactory>([name] {
            auto* window = new QWidget;
            window->setWindowTitle(name);
            return window;
        });
    }
    return tools;
}

// Opens the chooser of the window and hands it to `drive` once it is shown.
QWidget* OpenWith(SupportMainForm& window, const std::function<void(ToolChooserDialog*)>& drive) {
    // The step is queued before OpenTool, which blocks while the chooser is open. The result is
    // the opened tool window, or null when the chooser was cancelled.
    ModalDriver driver;
    driver.Then([drive](QWidget* dialog) {
        auto* chooser = qobject_cast<ToolChooserDialog*>(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(chooser));
        // Runs inside the chooser's own event loop, so it may close the dialog itself or leave
        // that to the keys it sends.
        drive(chooser);
        // A case whose keys left the dialog open fails on its result instead of hanging.
        QTimer::singleShot(3000, chooser, &QDialog::reject);
    });
    // Returns once the chooser has closed, whether by the driven input or by the timer above.
    QWidget* opened = window.OpenTool();
    driver.WaitUntilDone();
    return opened;
}

} // namespace

void ShellTests::initTestCase() {
    // Every message box of the tools goes through the installed prompt, as under Main.
    m_prompt = std::make_unique<testing::InstalledPrompt>();
}

void ShellTests::cleanupTestCase() {
    m_prompt.reset();
}

void ShellTests::RegistryListsTheToolsSorted() {
    // Names that differ only in case tell the orders apart: by character code A (65) and B (66)
    // come before a (97) and b (98), whereas an order that ignores case would put Alpha next to
    // alpha.
    SupportMainForm window(PlainTools({"beta", "Alpha", "alpha", "Beta"}));
    QStringList listed;
    QWidget* opened = OpenWith(window, [&](ToolChooserDialog* chooser) {
        for (int i = 0; i < chooser->List()->count(); ++i) {
            listed << chooser->List()->item(i)->text();
        }
        chooser->reject();
    });
    QCOMPARE(opened, nullptr);
    QCOMPARE(listed, (QStringList{"Alpha", "Beta", "alpha", "beta"})); // ordinal order

    const auto defaults = SupportMainForm::DefaultTools();
    QVERIFY(defaults.count("Session data maintenance") == 1);
    QVERIFY(defaults.count("Migration actions") == 1);
    // Compares the names themselves, so the check does not lean on the ordering the registry uses.
    QVERIFY(std::is_sorted(defaults.begin(), defaults.end(),
                           [](const auto& a, const auto& b) { return a.first < b.first; }));
}

// An empty opened column means that no window may appear. The tools are listed sorted, so row 0 is
// "one" and row 1 is "two".
void ShellTests::ChooserKeys_data() {
    QTest::addColumn<int>("select"); // row to select first, -1 for none
    QTest::addColumn<int>("key");    // 0: double click on the row
    QTest::addColumn<QString>("opened");
    QTest::newRow("Escape with a selection cancels") << 1 << int(Qt::Key_Escape) << "";
    QTest::newRow("Escape without a selection cancels") << -1 << int(Qt::Key_Escape) << "";
    QTest::newRow("Enter with a selection opens it") << 1 << int(Qt::Key_Return) << "two";
    QTest::newRow("keypad Enter with a selection opens it") << 0 << int(Qt::Key_Enter) << "one";
    QTest::newRow("double click opens the row") << 0 << 0 << "one";
}

void ShellTests::ChooserKeys() {
    QFETCH(int, select);
    QFETCH(int, key);
    QFETCH(QString, opened);
    SupportMainForm window(PlainTools({"one", "two"}));
    window.show();
    QWidget* result = OpenWith(window, [&](ToolChooserDialog* chooser) {
        QListWidget* list = chooser->List();
        list->setFocus();
        if (select >= 0) {
            list->setCurrentRow(select);
        }
        if (key == 0) {
            // The item's rectangle is in viewport coordinates and the viewport is what receives
            // the mouse events, so both clicks go there and not to the list.
            const QRect rect = list->visualItemRect(list->item(select));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        } else {
            QTest::keyClick(list, Qt::Key(key));
        }
    });
    // A null result becomes an empty string, which equals the empty column of the Escape rows.
    QCOMPARE(result ? result->windowTitle() : QString(), opened);
    // The workspace is checked as well as the result, so a window left behind after Escape would
    // be noticed.
    QCOMPARE(window.Workspace()->subWindowList().size(), opened.isEmpty() ? 0 : 1);
    if (result) {
        QVERIFY(window.Workspace()->subWindowList().front()->isMaximized());
    }
}

void ShellTests::OkWithoutSelectionAsksAndStays() {
    SupportMainForm window(PlainTools({"one"}));
    window.show();
    bool stayed = false;
    ModalDriver driver;
    // The chooser is created inside OpenTool and may be gone after it returns. QPointer then turns
    // null instead of dangling.
    QPointer<ToolChooserDialog> chooser;
    driver
        .Then([&](QWidget* dialog) {
            chooser = qobject_cast<ToolChooserDialog*>(dialog);
            // A default button would be pressed by Enter in the list, and the question would come
            // up without a click on OK.
            QVERIFY(!chooser->OkButton()->isDefault());
            // Enter in the list with nothing selected does nothing.
            chooser->List()->setFocus();
            QTest::keyClick(chooser->List(), Qt::Key_Return);
            // The click opens a second modal dialog and blocks until that closes. Deferring it
            // lets this step return first, so the driver can go on to the step that answers the
            // box.
            QTimer::singleShot(0, chooser, [&] { QTest::mouseClick(chooser->OkButton(), Qt::LeftButton); });
        })
        .Then([&](QWidget* box) {
            ModalDriver::Press(QMessageBox::Ok)(box);
            // Deferred again, so the chooser is looked at after the message box has had its
            // answer. It is then rejected, which lets OpenTool return.
            QTimer::singleShot(0, chooser, [&] {
                stayed = chooser->isVisible();
                chooser->reject();
            });
        });
    QWidget* result = window.OpenTool();
    QVERIFY(driver.WaitUntilDone());
    QVERIFY(stayed);
    // Exactly one message: had Enter brought up the question too, there would be two.
    QCOMPARE(driver.Messages(), QStringList{ToolChooserDialog::NoSelection});
    QCOMPARE(result, nullptr);
}

void ShellTests::CancelledFileDialogOpensNothing() {
    int made = 0;
    // Counts its calls, so the test can tell a form that was never made from one made and thrown
    // away.
    FileToolFormFactory factory([&](const std::string&) -> QWidget* {
        ++made;
        return new QWidget;
    });
    ModalDriver driver;
    QString title;
    // The title has to be read here, as the dialog exists only while CreateForm is running.
    driver.Then([&](QWidget* dialog) {
        title = dialog->windowTitle();
        ModalDriver::Cancel()(dialog);
    });
    QCOMPARE(factory.CreateForm(nullptr), nullptr);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(title, QString(FileToolFormFactory::DialogTitle));
    QCOMPARE(made, 0);
}

void ShellTests::BadFilesOpenNoWindow_data() {
    QTest::addColumn<QString>("tool"); // the tool whose factory opens the file
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("content");  // written as the file; empty: one session over gone.db
    QTest::addColumn<int>("schema");       // 0: no gone.db; else gone.db of that schema version
    QTest::addColumn<QString>("expected"); // part of the message
    // Runs the four cases for both tools, eight rows in all.
    for (const QString tool : {"maintenance", "actions"}) {
        // Starts a row with its tool column filled, so the values streamed below begin with the
        // file name.
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(tool + ": " + name)) << tool;
        };
        row("not XML") << "broken.xml"
                       << "<Migration><VC>" << 0 << "broken.xml:";
        row("no sessions") << "empty.xml"
                           << "<Migration><VC><Sessions/></VC></Migration>" << 0
                           << "has no version-control sessions";
        row("missing database") << "nodb.xml"
                                << "" << 0 << "does not exist or is not a migration database";
        // Schema version 99 stands for a database made by a later program, which must be refused
        // and left as it is.
        row("newer database") << "newer.xml"
                              << "" << 99 << "has schema version 99; this program knows versions up to";
    }
}

void ShellTests::BadFilesOpenNoWindow() {
    QFETCH(QString, tool);
    QFETCH(QString, fileName);
    QFETCH(QString, content);
    QFETCH(int, schema);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    const QString path = folder.path() + "/" + fileName;
    {
        // The inner scope closes the file, and so writes it out, before a form reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An empty column is replaced by a valid configuration, so the database is the one thing
        // wrong in those rows.
        file.write(content.isEmpty() ? R"(<Migration><Database Provider="sqlite"><Name>gone</Name></Database>
<VC><Sessions><Session Id="s" Provider="p"/></Sessions></VC><Providers><Provider Id="p"><Type>m:C</Type></Provider></Providers></Migration>)"
                                     : content.toUtf8());
    }
    const QString database = folder.path() + "/gone.db";
    if (schema != 0) {
        // Builds a real schema first and then overwrites just its version number, so the refusal
        // can come from nothing but the version.
        toolkit::DataAccessManager made(
            toolkit::ResolveDatabaseSettings("sqlite", "", "gone", "", folder.path().toStdString()));
        made.CreateSchema(false);
        testing::ExecuteSql(database, "UPDATE SchemaInfo SET Version = " + std::to_string(schema));
    }
    // Taken after the version change, so later differences can come only from opening the form.
    const auto before = schema != 0 ? testing::DumpDatabase(database) : testing::DatabaseDump{};
    FileToolFormFactory factory([tool](const std::string& configuration) -> QWidget* {
        if (tool == "actions") {
            return new MigrationActionsForm(configuration);
        }
        return new SessionDataMaintenanceForm(configuration);
    });
    ModalDriver driver;
    // The first step answers the file dialog with the path, the second closes the error message.
    driver.Then(ModalDriver::TypePath(path)).Then(ModalDriver::Press(QMessageBox::Ok));
    QCOMPARE(factory.CreateForm(nullptr), nullptr);
    QVERIFY(driver.WaitUntilDone());
    // One problem must give one message, not a chain of them.
    QCOMPARE(driver.Messages().size(), 1);
    QVERIFY2(driver.Messages().front().contains(expected), qPrintable(driver.Messages().front()));
    if (schema == 0) {
        QVERIFY(!QFile::exists(database)); // never creates a database
    } else {
        QVERIFY(testing::DumpDatabase(database) == before); // nor upgrades one
    }
}

// Checks exact geometry, so it depends on the integer division the tiling uses and on the order in
// which the windows were added.
void ShellTests::TilingAndCloseAll() {
    SupportMainForm window(PlainTools({"one"}));
    window.show();
    for (int i = 0; i < 3; ++i) {
        auto* tool = new QWidget;
        tool->setWindowTitle(QString("tool %1").arg(i));
        window.AddToolWindow(tool);
    }
    const auto children = window.Workspace()->subWindowList();
    QCOMPARE(children.size(), 3);
    const QRect area = window.Workspace()->viewport()->rect();

    window.TileVertical();
    // The division drops the remainder: an area 694 wide gives columns of 231 at 0, 231 and 462,
    // and the last pixel stays uncovered.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(children[i]->geometry(), QRect(i * (area.width() / 3), 0, area.width() / 3, area.height()));
    }
    window.TileHorizontal();
    // Rows work alike: a height of 400 gives rows of 133 at 0, 133 and 266.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(children[i]->geometry(), QRect(0, i * (area.height() / 3), area.width(), area.height() / 3));
    }
    children[1]->showMinimized();
    children[2]->showMinimized();
    window.ArrangeIcons();
    QCOMPARE(children[1]->geometry().bottom(), area.bottom());
    QCOMPARE(children[2]->geometry().bottom(), area.bottom());
    // QRect::right() is left + width - 1, so windows that touch differ by one: an icon from 0 with
    // width 160 has its right edge at 159 and the next starts at 160.
    QCOMPARE(children[2]->geometry().left(), children[1]->geometry().right() + 1);

    // The window list is rebuilt when the menu shows, the active window checked.
    window.Workspace()->setActiveSubWindow(children[0]);
    // Emitting the signal by hand rebuilds the list without opening the menu, which would wait for
    // input.
    emit window.WindowMenu()->aboutToShow();
    QStringList checked;
    int entries = 0;
    for (QAction* action : window.WindowMenu()->actions()) {
        // The menu may hold other commands, so only entries carrying a tool window's title are
        // counted.
        if (action->text().contains("tool ")) {
            ++entries;
            if (action->isChecked()) {
                checked << action->text();
            }
        }
    }
    QCOMPARE(entries, 3);
    // The entry is its number, marked as the shortcut key, followed by the title: the first
    // window, "tool 0", is number 1.
    QCOMPARE(checked, QStringList{"&1 tool 0"});
    testing::SaveScreenshot(&window, "helmdesk-tiled");

    window.Workspace()->closeAllSubWindows();
    // Retries while events are handled, because a closed window may leave the list only on a later
    // pass of the event loop.
    QTRY_COMPARE(window.Workspace()->subWindowList().size(), 0);
}

// Opens two forms over separate databases in one process and runs an update in one of them. The
// whole dump of the other must stay the same.
void ShellTests::TwoWindowsChangeOnlyTheirOwnDatabase() {
    testing::SampleMigration first("first.db");
    testing::SampleMigration second("second.db");
    const auto firstBefore = testing::DumpDatabase(first.DatabasePath());
    const auto before = testing::DumpDatabase(second.DatabasePath());

    SupportMainForm window;
    window.show();
    auto* one = new SessionDataMaintenanceForm(first.ConfigurationPath().toStdString());
    auto* two = new SessionDataMaintenanceForm(second.ConfigurationPath().toStdString());
    window.AddToolWindow(two);
    window.AddToolWindow(one); // opened last: a process-wide database would be this one's
    // The value typed for this choice ends up in the Owner column, which the queries at the end
    // read.
    two->Choices()->setCurrentIndex(0);
    two->Value()->setText("CORP\\carol");
    // The analysed session still has unfinished groups.
    two->Sessions()->setCurrentText("analysed");
    // Created before the click so that the worker's signal cannot be missed.
    QSignalSpy done(two->Worker(), &ToolWorker::Finished);
    QTest::mouseClick(two->BatchedUpdateButton(), Qt::LeftButton);
    QVERIFY(done.wait(20000));

    // Comparing full dumps catches a stray change in any table, while the two counts below show
    // that the new owner arrived in the second database alone.
    QVERIFY(testing::DumpDatabase(first.DatabasePath()) == firstBefore);
    QVERIFY(testing::DumpDatabase(second.DatabasePath()) != before);
    QVERIFY(testing::QueryText(first.DatabasePath(),
                               "SELECT COUNT(*) FROM ChangeGroups WHERE Owner = 'CORP\\carol'") == "0");
    QVERIFY(testing::QueryText(second.DatabasePath(),
                               "SELECT COUNT(*) FROM ChangeGroups WHERE Owner = 'CORP\\carol'") != "0");
}

void ShellTests::MainWindowLooksRight() {
    SupportMainForm window(PlainTools({"one"}));
    window.show();
    QCOMPARE(window.size(), QSize(694, 474));
    // A child widget counts as visible only once its window is shown, so this has to follow
    // show().
    QVERIFY(window.statusBar()->isVisible());
    testing::SaveScreenshot(&window, "helmdesk-main");

    // Declared after the window that is its parent, so it is destroyed first and the parent does
    // not try to delete an object on the stack.
    ToolChooserDialog chooser(&window);
    chooser.ToolNames = {"Migration actions", "Session data maintenance"};
    // show() returns at once, unlike exec(), so no driver is needed to close the dialog.
    chooser.show();
    testing::SaveScreenshot(&chooser, "helmdesk-tool-chooser");
    chooser.hide();

    AboutBox about(&window);
    about.show();
    QVERIFY(!AboutBox::Version().isEmpty());
    testing::SaveScreenshot(&about, "helmdesk-about");
}

// As the Q_OBJECT class is declared in this source file, its moc output has to be included below.
QTEST_MAIN(ShellTests)
#include "ShellTests.moc"
