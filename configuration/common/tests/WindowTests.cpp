// The main window driven as a user drives it: new files, open files, edits, saving, renaming,
// the questions that protect unsaved edits, and bad files.
#include "WindowFixture.h"

#include "configuration/common/FormTabHost.h"
#include "configuration/common/PropertyGrid.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <sys/stat.h>

using namespace vantrel;
using namespace vantrel::configuration;
using namespace vantrel::configuration::testing;

// Runs the real main window from creating or opening a file to saving and closing it, and checks
// the title, the tabs, the modified mark and the file on disk. Each test builds its own
// WindowFixture, which supplies the window, a temporary folder and a driver for modal dialogs.
// Answers are queued on the driver first, since the action that opens a dialog does not return
// until the dialog is closed. Saved files are parsed again through the toolkit, so the checks do
// not depend on what the window believes it wrote.
class WindowTests : public QObject {
    Q_OBJECT
private slots:
    void NewSessionEditAndSaveFromAnotherPage();
    void NewSessionRefusesBadInput_data();
    void NewSessionRefusesBadInput();
    void OpenSwitchEditAndSaveBothSessions();
    void RenameSession_data();
    void RenameSession();
    void ReadOnlyFile_data();
    void ReadOnlyFile();
    void FailedWriteKeepsTheFileAndTheMark_data();
    void FailedWriteKeepsTheFileAndTheMark();
    void UnsavedEditsAreAskedAbout_data();
    void UnsavedEditsAreAskedAbout();
    void CancelInTheOpenDialogChangesNothing();
    void TitleMarkAppearsOnce();
    void BadFilesLeaveAnEmptyWindow_data();
    void BadFilesLeaveAnEmptyWindow();
    void SessionNoPluginLoads();
    void HostedPagesAreKeyedByIdentityAndForgotten();
    void RunningPageRefusesFileOperations();
};

namespace {

// Parses the file anew on each call, so the result reflects what is on disk at that moment and
// nothing held by the window.
std::shared_ptr<toolkit::MigrationConfiguration> ReadBack(const std::string& path) {
    return toolkit::MigrationConfiguration::Parse(path);
}

// Two different markers keep a failed comparison readable: it shows whether the session itself was
// not found or only the key within it.
std::string SettingOf(toolkit::MigrationConfiguration& configuration, const std::string& session,
                      const std::string& key) {
    auto* found = configuration.VC()->Find(session);
    return found ? found->Settings.GetValue(key, "<absent>") : "<no session>";
}

// Offscreen, a closed dialog hands the activation back to nobody; a user would click the window.
void Activate(QWidget* widget) {
    QWidget* window = widget->window();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) {
        qWarning("the window did not become active");
    }
}

// Replaces the whole text with real key presses. Setting the text in code would not do: QLineEdit
// emits textEdited for typing but not for setText, and the tests rely on an edit being noticed as
// the user's. Activation comes first because a box in an inactive window does not get the keyboard
// focus.
void TypeInto(QLineEdit* box, const QString& text) {
    Activate(box);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}

// Opens a file through the Open dialog.
void OpenThroughDialog(WindowFixture& fixture, const std::string& path) {
    fixture.Driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
    fixture.Window->OpenAction()->trigger();
    QVERIFY(fixture.Driver.WaitUntilDone());
}

mode_t ModeOf(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    // Cuts the file type out of st_mode and keeps the permission bits with setuid, setgid and
    // sticky. A regular file with mode 0100600 thus compares equal to 0600.
    return status.st_mode & 07777;
}

} // namespace

void WindowTests::NewSessionEditAndSaveFromAnotherPage() {
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    QVERIFY(window.windowTitle().startsWith("Setwright"));
    fixture.Driver.Then(FillNewSession(0, "tfs1"));
    window.NewAction()->trigger();
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(window.SessionChooser()->count(), 1);
    QCOMPARE(window.SessionChooser()->currentText(), QString("tfs1"));
    QCOMPARE(window.Tabs()->count(), 2);
    QVERIFY(window.IsModified());
    // The leading star is the mark for unsaved changes. A new session counts as one at once,
    // before a field is edited, and the name stays Untitled while FilePath() is empty.
    QVERIFY(window.windowTitle().startsWith("*Untitled - tfs1"));
    QVERIFY(window.FilePath().empty());

    // Edits on both pages.
    TestConnectionPage* connection = ShownConnectionPage(window);
    QVERIFY(connection);
    window.Tabs()->setCurrentIndex(0);
    TypeInto(connection->Server, "source");
    // The blanks around the path are there on purpose. The save has to trim them in the file, and
    // afterwards the box on the page has to show the trimmed path too.
    TypeInto(connection->WorkingDirectory, "  /var/vantrel/work  ");
    window.Tabs()->setCurrentIndex(1);
    PropertyGrid* grid = ShownSettingsPage(window)->Grid();
    Activate(grid);
    grid->setFocus();
    grid->setCurrentIndex(grid->ValueIndex("SkipAnalysis"));
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(grid->ValueText("SkipAnalysis"), QString("True"));

    // Ctrl+S on the connection page: a never-saved file goes through Save As.
    window.Tabs()->setCurrentIndex(0);
    Activate(connection->Server);
    connection->Server->setFocus();
    const std::string path = fixture.PathIn("sub/new.xml");
    fixture.Driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
    // The folder is made after the answer is queued but still in time: the queued step runs only
    // once the Save As dialog is up, which the key press below brings about.
    QDir().mkpath(fixture.Folder.path() + "/sub");
    // The key goes to the connection page while the last edit was made in the grid on the other
    // tab. One save has to collect both pages, whichever is in front.
    QTest::keyClick(connection->Server, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(fixture.Driver.Unexpected(), QStringList());
    QCOMPARE(window.FilePath(), path);
    QVERIFY(!window.IsModified());
    QCOMPARE(window.windowTitle(), QString("new - tfs1 - Setwright"));
    // A file written for the first time is readable and writable by its owner alone. Saving over
    // an existing file gives the same mode in the tests further down.
    QCOMPARE(ModeOf(path), mode_t(0600));

    auto saved = ReadBack(path);
    auto* session = saved->VC()->Find("tfs1");
    QVERIFY(session);
    QCOMPARE(saved->FindProvider(session->ProviderId)->ProviderType,
             std::string("vantrel_tfs_converter:TFSProviderFactory"));
    QCOMPARE(session->SourceServer, std::string("source"));
    QCOMPARE(SettingOf(*saved, "tfs1", "SkipAnalysis"), std::string("true"));
    // Not edited in this test, so it shows that the save writes defaults as well as changed
    // settings. RunningMode below is read from the settings of the whole configuration, not from
    // those of the session.
    QCOMPARE(SettingOf(*saved, "tfs1", "ItemExistsHandler"), std::string("ChangeToEdit"));
    QCOMPARE(saved->Settings().GetValue("RunningMode", ""), std::string("Full"));
    QVERIFY(session->SourceXml.find("<WorkingDirectory>/var/vantrel/work</WorkingDirectory>") !=
            std::string::npos);
    QCOMPARE(connection->WorkingDirectory->text(), QString("/var/vantrel/work"));
}

void WindowTests::NewSessionRefusesBadInput_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("message");
    // Row -1 leaves the converter unchosen, row 0 takes the first in the list. Positions in the
    // messages count from 1: in "tfs:1" the colon is the fourth character, so the text says
    // position 4.
    QTest::newRow("no id") << 0 << ""
                           << "Enter a session id";
    QTest::newRow("no converter") << -1 << "tfs1"
                                  << "Choose the converter";
    QTest::newRow("colon") << 0 << "tfs:1"
                           << "':' at position 4";
    QTest::newRow("leading digit") << 0 << "1tfs"
                                   << "'1' at position 1";
    QTest::newRow("space") << 0 << "tfs 1"
                           << "' ' at position 4";
}

void WindowTests::NewSessionRefusesBadInput() {
    QFETCH(int, row);
    QFETCH(QString, id);
    QFETCH(QString, message);
    WindowFixture fixture;
    QWidget* dialog = nullptr;
    // Keeps the pointer to the dialog so that the later step can recognise it when the message box
    // above it has gone. The captures by reference hold, because trigger() below runs all these
    // steps before it returns.
    fixture.Driver.Then([&](QWidget* shown) {
        dialog = shown;
        FillNewSession(row, id)(shown);
    });
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    bool stayedOpen = false;
    bool focusInIdBox = false;
    // A refusal must bring the user back to the open dialog with the input still there to correct.
    // The state is stored in flags and checked after trigger(), when the dialog is closed;
    // cancelling here is what lets trigger() return.
    WhenBackInFront(
        fixture.Driver, [&] { return dialog; },
        [&](QWidget* shown) {
            stayedOpen = shown->isVisible();
            focusInIdBox = shown->focusWidget() == qobject_cast<NewSessionDialog*>(shown)->IdBox();
            ModalDriver::Cancel()(shown);
        });
    fixture.Window->NewAction()->trigger();
    QVERIFY(stayedOpen);
    // The cursor is expected in the id box only when the message points at a character of the id.
    // The other two refusals are checked for their text alone.
    if (message.contains("position")) {
        QVERIFY(focusInIdBox);
    }
    QCOMPARE(fixture.Driver.Messages().size(), 1);
    QVERIFY2(fixture.Driver.Messages().front().contains(message),
             qPrintable(fixture.Driver.Messages().front()));
    QCOMPARE(fixture.Window->SessionChooser()->count(), 0);
    QVERIFY(!fixture.Window->IsModified());
}

// Makes one edit in each of two sessions and saves once. Switching away from a session must
// neither lose its edit nor clear the mark, and the save must write both sessions, not just the
// one displayed.
void WindowTests::OpenSwitchEditAndSaveBothSessions() {
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    const std::string path = fixture.CopyFixture("two-sessions.xml", "two.xml");
    OpenThroughDialog(fixture, path);
    QCOMPARE(window.FilePath(), path);
    QCOMPARE(window.SessionChooser()->count(), 2);
    QCOMPARE(window.SessionChooser()->itemText(0), QString("main"));
    QCOMPARE(window.SessionChooser()->itemText(1), QString("release"));
    QVERIFY(!window.IsModified()); // displaying a session marks nothing
    QCOMPARE(window.windowTitle(), QString("two - main - Setwright"));
    QCOMPARE(ShownConnectionPage(window)->Server->text(), QString("source"));
    QCOMPARE(ShownSettingsPage(window)->Grid()->ValueText("PrefixLabels"), QString("mig-"));

    TypeInto(ShownConnectionPage(window)->DownloadCacheDirectory, "/var/vantrel/main/cache2");
    QVERIFY(window.IsModified());
    window.SessionChooser()->setCurrentIndex(1);
    QCOMPARE(window.CurrentSession(), std::string("release"));
    QCOMPARE(ShownConnectionPage(window)->WorkingDirectory->text(), QString("/var/vantrel/release/work"));
    QVERIFY(window.windowTitle().startsWith("*two - release"));
    PropertyGrid* grid = ShownSettingsPage(window)->Grid();
    QCOMPARE(grid->ValueText("SkipLabelFailures"), QString("False"));
    Activate(grid);
    grid->setFocus();
    grid->setCurrentIndex(grid->ValueIndex("SkipLabelFailures"));
    // SkipLabelFailures was read as False from the file, so a single Space turns it to True, which
    // the saved file has to show as "true".
    QTest::keyClick(grid, Qt::Key_Space);
    window.SessionChooser()->setCurrentIndex(0);
    // Coming back to the first session shows the edit that has not been saved yet, so the text
    // comes from the kept page or document and not from a fresh read of the file.
    QCOMPARE(ShownConnectionPage(window)->DownloadCacheDirectory->text(),
             QString("/var/vantrel/main/cache2"));

    Activate(&window);
    ShownConnectionPage(window)->Server->setFocus();
    QTest::keyClick(ShownConnectionPage(window)->Server, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(fixture.Driver.Unexpected(), QStringList());
    QVERIFY(!window.IsModified());
    auto saved = ReadBack(path);
    QVERIFY(saved->VC()->Find("main")->SourceXml.find("/var/vantrel/main/cache2") != std::string::npos);
    QCOMPARE(SettingOf(*saved, "release", "SkipLabelFailures"), std::string("true"));
    // Not touched by the test. The 5 comes from the file, while the default is 3, so a save that
    // reset unedited settings would be caught here.
    QCOMPARE(SettingOf(*saved, "main", "FileDownloadRetryCount"), std::string("5"));
    QCOMPARE(saved->VC()->Find("main")->Mappings.size(), std::size_t(1));
    // Comments and elements that the program does not know do not show up in the parsed model, so
    // their survival is checked in the plain text of the file.
    const std::string text = core::ReadFile(path);
    QVERIFY(text.find("<!-- Two TFS-to-TFS sessions of one migration; kept on every save. -->") !=
            std::string::npos);
    QVERIFY(text.find("<Reviewer Name=\"kept as read\"") != std::string::npos);
    QCOMPARE(ModeOf(path), mode_t(0600));
}

void WindowTests::RenameSession_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("message"); // empty: renamed
    QTest::newRow("new id") << "trunk"
                            << "";
    QTest::newRow("id of the other session") << "release"
                                             << "release exists already";
    QTest::newRow("invalid id") << "ma:in"
                                << "':' at position 3";
}

void WindowTests::RenameSession() {
    QFETCH(QString, id);
    QFETCH(QString, message);
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    const std::string path = fixture.CopyFixture("two-sessions.xml", "two.xml");
    QVERIFY(window.OpenConfiguration(path));
    // Tells two kinds of refusal apart. A bad character sends the user back to the name dialog,
    // whereas an id that is already taken ends with the message, so only the first needs a further
    // step to close the dialog.
    const bool invalid = message.contains("position");
    fixture.Driver.Then(TypeSessionName(id));
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    if (invalid) {
        // The cast gives null while the message box is the active modal widget, so the step waits
        // until the name dialog is in front again. Escape then closes it, without which the click
        // below would never return.
        WhenBackInFront(
            fixture.Driver,
            [] {
                return static_cast<QWidget*>(
                    qobject_cast<SessionNameDialog*>(QApplication::activeModalWidget()));
            },
            [](QWidget* dialog) {
                QTest::keyClick(qobject_cast<SessionNameDialog*>(dialog)->IdBox(), Qt::Key_Escape);
            });
    }
    QTest::mouseClick(window.RenameButton(), Qt::LeftButton);
    if (message.isEmpty()) {
        // A successful rename shows no message, so the queued Ok is never used and the wait runs
        // out. Its result is ignored for that reason, and the empty message list is the real
        // check.
        fixture.Driver.WaitUntilDone(300); // the message answer stays unused
        QCOMPARE(fixture.Driver.Messages(), QStringList());
        QCOMPARE(window.SessionChooser()->itemText(0), id);
        QCOMPARE(window.CurrentSession(), id.toStdString());
        QVERIFY(window.IsModified());
        // The configuration has to be found under the new id and no longer under the old one, both
        // in memory and in the saved file. A rename that only added a second entry would pass half
        // of these checks.
        QVERIFY(window.SessionConfiguration(id.toStdString()));
        QVERIFY(!window.SessionConfiguration("main"));
        QVERIFY(window.SaveConfiguration());
        auto saved = ReadBack(path);
        QVERIFY(saved->VC()->Find(id.toStdString()));
        QVERIFY(!saved->VC()->Find("main"));
    } else {
        QVERIFY(fixture.Driver.WaitUntilDone());
        QCOMPARE(fixture.Driver.Messages().size(), 1);
        QVERIFY2(fixture.Driver.Messages().front().contains(message),
                 qPrintable(fixture.Driver.Messages().front()));
        QCOMPARE(window.SessionChooser()->itemText(0), QString("main"));
        QVERIFY(!window.IsModified());
    }
}

void WindowTests::ReadOnlyFile_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes makes it writable and saves") << true;
    QTest::newRow("No leaves it and the mark") << false;
}

// The file is opened first and locked afterwards, so the save is the first to meet the lock. Yes
// makes SaveConfiguration return true and leaves the usual mode 0600, not the 0444 from before. No
// returns false and leaves content, mode and the mark for unsaved changes as they were.
void WindowTests::ReadOnlyFile() {
    QFETCH(bool, yes);
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    const std::string path = fixture.CopyFixture("two-sessions.xml", "locked.xml");
    QVERIFY(window.OpenConfiguration(path));
    ::chmod(path.c_str(), 0444);
    const std::string before = core::ReadFile(path);
    TypeInto(ShownConnectionPage(window)->Server, "elsewhere");
    fixture.Driver.Then(ModalDriver::Press(yes ? QMessageBox::Yes : QMessageBox::No));
    QCOMPARE(window.SaveConfiguration(), yes);
    QVERIFY(fixture.Driver.WaitUntilDone());
    QVERIFY(fixture.Driver.Messages().front().contains("read-only"));
    QCOMPARE(window.IsModified(), !yes);
    if (yes) {
        QCOMPARE(ModeOf(path), mode_t(0600));
        QCOMPARE(ReadBack(path)->VC()->Find("main")->SourceServer, std::string("elsewhere"));
    } else {
        QCOMPARE(core::ReadFile(path), before);
        QCOMPARE(ModeOf(path), mode_t(0444));
    }
}

void WindowTests::FailedWriteKeepsTheFileAndTheMark_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("the path is a folder") << "folder";
    QTest::newRow("the folder is a file") << "file";
}

// Blocks the write by the shape of the path and not by permission bits: a folder cannot be
// replaced by a file, and nothing can be created below a plain file. The window must then keep its
// path and its mark, so that the user can try again with the edits still there.
void WindowTests::FailedWriteKeepsTheFileAndTheMark() {
    QFETCH(QString, kind);
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    QDir().mkpath(fixture.Folder.path() + "/sub");
    const std::string path = fixture.CopyFixture("two-sessions.xml", "sub/two.xml");
    QVERIFY(window.OpenConfiguration(path));
    TypeInto(ShownConnectionPage(window)->Server, "edited");
    // What was there stays as it was: a folder where the file was, or a file where its folder was.
    if (kind == "folder") {
        QFile::remove(QString::fromStdString(path));
        QDir().mkpath(QString::fromStdString(path));
        // The file inside shows that the save did not clear the folder away to make room for
        // itself.
        core::WriteFileAtomically(path + "/inside", "kept");
    } else {
        QDir(fixture.Folder.path() + "/sub").removeRecursively();
        core::WriteFileAtomically(fixture.PathIn("sub"), "kept");
    }
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(!window.SaveConfiguration());
    QVERIFY(fixture.Driver.WaitUntilDone());
    const QStringList messages = fixture.Driver.Messages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.back().contains(QString::fromStdString(path)), qPrintable(messages.back()));
    QVERIFY(window.IsModified());
    QCOMPARE(window.FilePath(), path);
    if (kind == "folder") {
        QCOMPARE(core::ReadFile(path + "/inside"), std::string("kept"));
    } else {
        QCOMPARE(core::ReadFile(fixture.PathIn("sub")), std::string("kept"));
    }
}

void WindowTests::UnsavedEditsAreAskedAbout_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");
    // Four ways of leaving the file times three answers make twelve rows. The answer travels as an
    // int and is cast back to a button in the test.
    for (const char* action : {"open", "new", "exit", "close"}) {
        QTest::addRow("%s, Yes saves first", action) << action << int(QMessageBox::Yes);
        QTest::addRow("%s, No drops the edits", action) << action << int(QMessageBox::No);
        QTest::addRow("%s, Cancel keeps everything", action) << action << int(QMessageBox::Cancel);
    }
}

void WindowTests::UnsavedEditsAreAskedAbout() {
    QFETCH(QString, action);
    QFETCH(int, answer);
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    // Both copies have the same content and differ only in name, so FilePath() is what tells
    // whether the second one was really opened.
    const std::string first = fixture.CopyFixture("two-sessions.xml", "first.xml");
    const std::string second = fixture.CopyFixture("two-sessions.xml", "second.xml");
    QVERIFY(window.OpenConfiguration(first));
    TypeInto(ShownConnectionPage(window)->Server, "edited");
    QVERIFY(window.IsModified());

    fixture.Driver.Then(ModalDriver::Press(static_cast<QMessageBox::StandardButton>(answer)));
    const bool proceeds = answer != QMessageBox::Cancel;
    // A second dialog follows only after Yes or No, and only for open and new. Queuing a step for
    // it after Cancel would leave that step unused and make the wait below fail.
    if (proceeds && action == "open") {
        fixture.Driver.Then(ModalDriver::TypePath(QString::fromStdString(second)));
    } else if (proceeds && action == "new") {
        fixture.Driver.Then(FillNewSession(0, "fresh"));
    }
    if (action == "open") {
        window.OpenAction()->trigger();
    } else if (action == "new") {
        window.NewAction()->trigger();
    } else if (action == "exit") {
        window.ExitAction()->trigger();
    } else {
        window.close();
    }
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(fixture.Driver.Messages().front(), QString("The configuration has changed. Save the changes?"));
    QCOMPARE(fixture.Driver.Unexpected(), QStringList());
    // Read from disk, so it shows what the answer did to the file: "edited" after Yes, and still
    // "source" after No or Cancel.
    const std::string stored = ReadBack(first)->VC()->Find("main")->SourceServer;
    QCOMPARE(stored, std::string(answer == QMessageBox::Yes ? "edited" : "source"));
    if (!proceeds) {
        QVERIFY(window.isVisible());
        QCOMPARE(window.FilePath(), first);
        QVERIFY(window.IsModified());
        QCOMPARE(ShownConnectionPage(window)->Server->text(), QString("edited"));
        return;
    }
    if (action == "open") {
        QCOMPARE(window.FilePath(), second);
        QVERIFY(!window.IsModified());
    } else if (action == "new") {
        QCOMPARE(window.CurrentSession(), std::string("fresh"));
    } else {
        QVERIFY(!window.isVisible());
    }
}

void WindowTests::CancelInTheOpenDialogChangesNothing() {
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    const std::string path = fixture.CopyFixture("two-sessions.xml", "two.xml");
    QVERIFY(window.OpenConfiguration(path));
    TypeInto(ShownConnectionPage(window)->Server, "edited");
    const QString title = window.windowTitle();
    // No at the question must not throw the edits away yet. They may go only once another file is
    // actually opened, so cancelling the dialog that follows leaves text, mark and title as they
    // were.
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::No)); // keep the edits unsaved, go on to the dialog
    fixture.Driver.Then(ModalDriver::Cancel());
    window.OpenAction()->trigger();
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(window.FilePath(), path);
    QVERIFY(window.IsModified());
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(ShownConnectionPage(window)->Server->text(), QString("edited"));
    QCOMPARE(window.SessionChooser()->count(), 2);
}

void WindowTests::TitleMarkAppearsOnce() {
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    QVERIFY(window.OpenConfiguration(fixture.CopyFixture("two-sessions.xml", "two.xml")));
    // Setting the mark again must not add another star. The title also has to be rebuilt with the
    // new session name on a switch while the star stays.
    for (int i = 0; i < 3; ++i) {
        window.SetModified(true);
    }
    QCOMPARE(window.windowTitle(), QString("*two - main - Setwright"));
    window.SessionChooser()->setCurrentIndex(1);
    QCOMPARE(window.windowTitle(), QString("*two - release - Setwright"));
    window.SetModified(false);
    window.SetModified(false);
    QCOMPARE(window.windowTitle(), QString("two - release - Setwright"));
}

void WindowTests::BadFilesLeaveAnEmptyWindow_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not well-formed") << "<Migration>\n<VC>\n<Sessions>\n</VC>"
                                     << "line 4";
    QTest::newRow("another root") << "<Configuration/>"
                                  << "root element";
    QTest::newRow("no session") << "<Migration><VC><Sessions/></VC></Migration>"
                                << "no version-control session";
    // Empty content means that the file is never created, so this row tests a path that does not
    // exist and not an empty file.
    QTest::newRow("missing file") << ""
                                  << "No such file";
}

void WindowTests::BadFilesLeaveAnEmptyWindow() {
    QFETCH(QString, content);
    QFETCH(QString, reason);
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    const std::string path = fixture.PathIn("bad.xml");
    if (!content.isEmpty()) {
        core::WriteFileAtomically(path, content.toStdString());
    }
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(!window.OpenConfiguration(path));
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(fixture.Driver.Messages().size(), 1);
    QVERIFY(fixture.Driver.Messages().front().contains(QString::fromStdString(path)));
    QVERIFY2(fixture.Driver.Messages().front().contains(reason),
             qPrintable(fixture.Driver.Messages().front()));
    QVERIFY(window.FilePath().empty());
    QCOMPARE(window.SessionChooser()->count(), 0);
    QCOMPARE(window.Tabs()->count(), 0);
    QVERIFY(!window.IsModified());
}

void WindowTests::SessionNoPluginLoads() {
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    std::string text = core::ReadFile(Fixture("two-sessions.xml"));
    // The second session names another converter; the first has a boolean the settings page refuses.
    text = core::ReplaceAll(text, "<Setting Key=\"PrefixLabels\" Value=\"mig-\" />",
                            "<Setting Key=\"SkipAnalysis\" Value=\"yes\" />");
    const std::string path = fixture.PathIn("odd.xml");
    core::WriteFileAtomically(path, text);
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    // Opening succeeds because the document itself is sound; only one session's page rejects its
    // settings. The message has to name both session and key, and that session shows no tabs at
    // all instead of half of them.
    QVERIFY(window.OpenConfiguration(path));
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(fixture.Driver.Messages().size(), 1);
    QVERIFY2(fixture.Driver.Messages().front().contains("main"),
             qPrintable(fixture.Driver.Messages().front()));
    QVERIFY2(fixture.Driver.Messages().front().contains("SkipAnalysis"),
             qPrintable(fixture.Driver.Messages().front()));
    QCOMPARE(window.Tabs()->count(), 0);
    // The other session still shows.
    window.SessionChooser()->setCurrentIndex(1);
    QCOMPARE(window.Tabs()->count(), 2);
}

void WindowTests::HostedPagesAreKeyedByIdentityAndForgotten() {
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    // The count is shared by the whole process, so the test compares against its value at the
    // start and not against zero.
    const std::size_t before = FormTabHost::HostedCount();
    QVERIFY(window.OpenConfiguration(fixture.CopyFixture("two-sessions.xml", "two.xml")));
    window.SessionChooser()->setCurrentIndex(1);
    // The same pages of two sessions, with one name and one title, are two entries.
    QCOMPARE(FormTabHost::HostedCount(), before + 4);
    QWidget* releaseSettings = window.Tabs()->widget(1);
    // The cast gives both sides the same pointer type, which QCOMPARE requires.
    QCOMPARE(FormTabHost::FormOf(releaseSettings),
             static_cast<ConfigurationPage*>(ShownSettingsPage(window)));
    window.SessionChooser()->setCurrentIndex(0);
    QVERIFY(FormTabHost::FormOf(window.Tabs()->widget(1)) != FormTabHost::FormOf(releaseSettings));
    // Each form follows its own tab page.
    window.resize(1100, 760);
    // Gives the event loop time to deliver the resize to the tab page and on to the form placed in
    // it.
    QTest::qWait(20);
    QCOMPARE(FormTabHost::FormOf(window.Tabs()->widget(1))->size(), window.Tabs()->widget(1)->size());
    // Opening another file drops the pages of the old one, and their entries with them.
    QVERIFY(window.OpenConfiguration(fixture.CopyFixture("two-sessions.xml", "other.xml")));
    // Both old sessions lose their entries, minus four, and the new file adds two. It adds two and
    // not four because a session gets its pages when it is first shown, and only the first has
    // been shown so far.
    QCOMPARE(FormTabHost::HostedCount(), before + 2);
}

namespace {

// A page that says a migration runs, as the run page does while its worker is busy.
class RunningPage : public ConfigurationPage {
public:
    RunningPage() { setWindowTitle("Run"); }
    void LoadPage(pugi::xml_document&, const std::string&) override {}
    void SavePage(pugi::xml_document&, const std::string&) override {}
    bool IsRunning() const override { return true; }
};

} // namespace

void WindowTests::RunningPageRefusesFileOperations() {
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    QVERIFY(window.OpenConfiguration(fixture.CopyFixture("two-sessions.xml", "two.xml")));
    ConverterConfiguration* shown = window.SessionConfiguration("main");
    // The window learns of the page through the TabPages of the session, so adding it there is
    // enough to make the refusals below happen.
    shown->TabPages.push_back(FormTabHost::HostForm(window.Tabs(), new RunningPage));
    window.SetModified(true);
    // One answer for each of the four refused operations: save, open, new and close. Although the
    // configuration is marked modified, all four messages must speak of the running migration, so
    // that check has to come before the question about unsaved changes.
    for (int i = 0; i < 4; ++i) {
        fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    QVERIFY(!window.SaveConfiguration());
    window.OpenAction()->trigger();
    window.NewAction()->trigger();
    window.close();
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(fixture.Driver.Messages().size(), 4);
    for (const auto& message : fixture.Driver.Messages()) {
        QVERIFY2(message.contains("A migration is running"), qPrintable(message));
    }
    QVERIFY(window.isVisible());
    QVERIFY(window.IsModified());
    // Once the run ends, the window lets go.
    delete shown->TabPages.back();
    shown->TabPages.pop_back();
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::No));
    window.close();
    QVERIFY(fixture.Driver.WaitUntilDone());
    QVERIFY(!window.isVisible());
}

// This macro defines main(), so these tests form a program of their own, apart from the settings
// page tests, with its own QApplication.
QTEST_MAIN(WindowTests)
#include "WindowTests.moc"
