// The Subversion tag folders: edited in the settings grid through the folder list dialog over a
// real repository, and checked against it at save on a worker that Cancel ends, also against a
// server that has gone silent.
#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/PropertyGrid.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/program/shared/BusyDialog.h"
#include "configuration/program/subversion/FolderSelectionDialog.h"
#include "configuration/program/subversion/SVNRepositoryBrowser.h"
#include "configuration/program/subversion/SVNSessionSettings.h"
#include "platform/core/Files.h"
#include "platform/svn/testing/DumpWriter.h"
#include "platform/svn/testing/StallingProxy.h"
#include "platform/svn/testing/SvnTestSupport.h"

#include "PluginTestSupport.h"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace vantrel;
using namespace vantrel::configuration;
using namespace vantrel::setwright;
using configuration::testing::ChooseInTree;
using configuration::testing::ModalDriver;
using svn::test::DumpWriter;

namespace {

// Builds a dump with one revision and returns its path. The file goes into the caller's folder, so
// that folder must still exist when the dump is loaded. The look-up cases depend on this layout:
// "/tags", "/releases", "/trunk/d" and "/tags/v1" must be there, and "/gone" and "/trunk/d/none"
// must not.
std::string LayoutDump(const QTemporaryDir& folder) {
    DumpWriter dump;
    dump.Revision(1, "alice", DumpWriter::DateOf(1), "layout");
    // A parent comes before its child, "trunk" before "trunk/d", because a directory can only be
    // added under one that already exists.
    for (const char* path : {"trunk", "trunk/d", "branches", "tags", "tags/v1", "releases"}) {
        dump.AddDir(path);
    }
    const std::string path = folder.path().toStdString() + "/layout.dump";
    core::WriteFileAtomically(path, dump.Text());
    return path;
}

void Shoot(QWidget* widget, const char* name) {
    widget->grab().save(QString::fromStdString(configuration::testing::ScreenshotFolder()) + "/" + name);
}

// Clicks from a fresh event, so that a modal dialog the click opens does not run inside the
// driver's answer.
void ClickLater(QPushButton* button) {
    // The button is the timer's context object, so the click is dropped if the button is destroyed
    // before the event loop gets to it.
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

QStringList Entries(const FolderSelectionDialog& dialog) {
    QStringList entries;
    for (const auto& folder : dialog.GetSelection()) {
        entries << QString::fromStdString(folder);
    }
    return entries;
}

// Connection fields and a browser that share one object. Members are initialised in declaration
// order, so Fields has to stay above Browser, which is constructed from it.
struct Browsing {
    std::shared_ptr<SVNConnectionFields> Fields = std::make_shared<SVNConnectionFields>();
    std::shared_ptr<SVNRepositoryBrowser> Browser = std::make_shared<SVNRepositoryBrowser>(Fields);
    explicit Browsing(const std::string& url, const std::string& user = {},
                      const std::string& password = {}) {
        // Runs after Browser has been built. The address and login reach it through the shared
        // Fields object, not through its constructor.
        Fields->Set({url, user, password});
    }
};

} // namespace

class SvnTagFolderTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void TagFoldersAreEditedInTheListDialog();
    void CancelKeepsTheValue();
    void SaveLooksTheTagFoldersUp_data();
    void SaveLooksTheTagFoldersUp();
    void CancelEndsTheCheckAgainstASilentServer();
    void BrowsingASilentServerCanBeCancelled();

private:
    // Declared before the repository so that it is destroyed after it. The dump the repository is
    // made from lies in this folder.
    QTemporaryDir m_folder;
    std::unique_ptr<svn::test::TestRepository> m_repository;
};

void SvnTagFolderTests::initTestCase() {
    // Qt Test calls this once before the first test, so the test functions all work on the same
    // repository.
    m_repository = std::make_unique<svn::test::TestRepository>(LayoutDump(m_folder));
}

void SvnTagFolderTests::TagFoldersAreEditedInTheListDialog() {
    Browsing browsing(m_repository->FileUrl());
    auto settings = std::make_shared<SVNSessionSettings>(browsing.Browser);
    // The empty entry between the two semicolons is dropped: the dialog is expected to list just
    // "/old" and "/tags". "/old" is not in the repository, yet it is still listed, so opening the
    // dialog does not filter out missing folders.
    settings->SetTagFolders(std::string("/old;;/tags"));
    SessionSettingsPage page(settings);
    page.resize(640, 480);
    page.show();
    PropertyGrid* grid = page.Grid();
    const QModelIndex value = grid->ValueIndex("TagFolders");
    QVERIFY(value.isValid());

    // The editor owns the dialog and opens this same instance, which the first answer checks. The
    // reference can therefore be taken before anything is shown.
    FolderSelectionDialog& dialog = settings->TagFolderEditor().Dialog();
    ModalDriver driver;
    bool finished = false;
    // The answers are queued before the key press that opens the dialog, because a modal dialog
    // runs its own event loop and needs its answer ready by then.
    driver.Then([&](QWidget* widget) {
        QCOMPARE(widget, static_cast<QWidget*>(&dialog));
        QCOMPARE(Entries(dialog), QStringList({"/old", "/tags"}));
        QVERIFY(dialog.List()->selectedItems().isEmpty());
        ClickLater(dialog.AddButton());
    });
    driver.Then(ChooseInTree("trunk"));
    // The later stages are nested: each one queues the answers for the dialogs it is about to
    // open, clicks, and then waits for the list dialog to come back in front before it checks the
    // entries.
    WhenBackInFront(
        driver, [&] { return &dialog; },
        [&](QWidget*) {
            QCOMPARE(Entries(dialog), QStringList({"/old", "/tags", "/trunk"}));
            Shoot(&dialog, "setwright-subversion-tag-folders.png");
            // The same folder again is refused with a message.
            dialog.TreeDialog()->setProperty("vantrelModalSeen", false);
            // Two answers for one click: the tree dialog picks "tags", then the message box is
            // closed. "/tags" is already listed, so the list must stay at three entries.
            driver.Then(ChooseInTree("tags")).Then(ModalDriver::Press(QMessageBox::Ok));
            ClickLater(dialog.AddButton());
            WhenBackInFront(
                driver, [&] { return &dialog; },
                [&](QWidget*) {
                    QCOMPARE(Entries(dialog), QStringList({"/old", "/tags", "/trunk"}));
                    // Row 0 is "/old", so removing it leaves "/tags" and "/trunk". This click
                    // opens no message box and can be made directly.
                    dialog.List()->setCurrentRow(0);
                    QTest::mouseClick(dialog.RemoveButton(), Qt::LeftButton);
                    QCOMPARE(Entries(dialog), QStringList({"/tags", "/trunk"}));
                    // Remove with nothing chosen says so.
                    dialog.List()->clearSelection();
                    // With the selection cleared, Remove opens a message box, so its answer is
                    // queued first and the click comes from a fresh event.
                    driver.Then(ModalDriver::Press(QMessageBox::Ok));
                    ClickLater(dialog.RemoveButton());
                    WhenBackInFront(
                        driver, [&] { return &dialog; },
                        [&](QWidget*) {
                            QCOMPARE(Entries(dialog), QStringList({"/tags", "/trunk"}));
                            // Set before the Return key that accepts the dialog. The wait at the
                            // end of the test therefore also asks for the dialog to be hidden,
                            // since the flag alone turns true while it is still open.
                            finished = true;
                            QTest::keyClick(dialog.List(), Qt::Key_Return);
                        });
                });
        });
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    grid->scrollTo(value);
    // Return acts on the grid's current cell, so the value cell has to be made current before the
    // key is sent.
    grid->setCurrentIndex(value);
    QTest::keyClick(grid, Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(
        finished && !dialog.isVisible(),
        qPrintable(QString("finished %1 visible %2 remaining %3 unexpected %4 messages %5 entries %6")
                       .arg(finished)
                       .arg(dialog.isVisible())
                       .arg(driver.Remaining())
                       .arg(driver.Unexpected().join("; "))
                       .arg(driver.Messages().join("; "))
                       .arg(Entries(dialog).join(","))),
        15000);
    // The accepted list is joined with single semicolons; the empty entry of the starting value
    // does not come back.
    QCOMPARE(settings->TagFolders().value_or(""), std::string("/tags;/trunk"));
    QCOMPARE(grid->ValueText("TagFolders"), QStringLiteral("/tags;/trunk"));
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("; ")));
    // The two messages are the refused duplicate, which names "/tags", and the Remove click
    // without a selection.
    QCOMPARE(driver.Messages().size(), 2);
    QVERIFY(driver.Messages()[0].contains("/tags"));
}

void SvnTagFolderTests::CancelKeepsTheValue() {
    Browsing browsing(m_repository->FileUrl());
    SVNSessionSettings settings(browsing.Browser);
    FolderSelectionDialog& dialog = settings.TagFolderEditor().Dialog();
    ModalDriver driver;
    // Removes "/tags", the first entry, inside the dialog and then leaves with Escape, so there is
    // a real change for the cancel to discard.
    driver.Then([&](QWidget*) {
        dialog.List()->setCurrentRow(0);
        QTest::mouseClick(dialog.RemoveButton(), Qt::LeftButton);
        QTest::keyClick(dialog.List(), Qt::Key_Escape);
    });
    // EditValue returns only once the dialog has closed, which is why the answer is queued before
    // this call.
    const auto kept = settings.TagFolderEditor().EditValue(browsing.Browser, std::string("/tags;/releases"));
    QCOMPARE(kept.value_or(""), std::string("/tags;/releases"));
    QVERIFY(driver.Unexpected().isEmpty());
}

void SvnTagFolderTests::SaveLooksTheTagFoldersUp_data() {
    // "tags" is the setting under test, "scanned" the scanned paths, and "warned" a piece of text
    // for each expected message, in the order the messages appear.
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QStringList>("warned");
    QTest::newRow("all there") << "/tags;/releases;/tags/v1"
                               << "" << QStringList{};
    QTest::newRow("one gone") << "/tags;/gone"
                              << "" << QStringList{"/gone"};
    // "/gone" is missing from the repository but is among the scanned paths, and that is enough to
    // keep it from being warned about.
    QTest::newRow("gone but found in the history by the branch page") << "/tags;/gone"
                                                                      << "/branches;/gone" << QStringList{};
    // Three entries give two warnings: "/trunk/d" exists, and the missing ones are reported
    // separately in the order they were entered.
    QTest::newRow("two gone, each named") << "/gone;/trunk/d/none;/trunk/d"
                                          << "" << QStringList{"/gone", "/trunk/d/none"};
    QTest::newRow("a letter-case twin is no match") << "/Tags"
                                                    << "" << QStringList{"/Tags"};
    // Only separators, so no folder is left to look up and a single general warning is expected
    // instead of one per entry.
    QTest::newRow("none") << ";;"
                          << "" << QStringList{"No tag folders"};
}

void SvnTagFolderTests::SaveLooksTheTagFoldersUp() {
    QFETCH(QString, tags);
    QFETCH(QString, scanned);
    QFETCH(QStringList, warned);
    Browsing browsing(m_repository->FileUrl());
    SVNSessionSettings settings(browsing.Browser);
    settings.SetTagFolders(tags.toStdString());
    settings.SetScannedPaths(scanned.toStdString());
    ModalDriver driver;
    // The check's busy indicator shows only when the look-ups are slow; it takes no answer.
    driver.PassOver([](QWidget* widget) { return qobject_cast<BusyDialog*>(widget) != nullptr; });
    // One OK is queued per expected warning. A missing warning shows up in the message count
    // below.
    for (int i = 0; i < warned.size(); ++i) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    const bool valid = settings.ValidateSettings();
    // A single warning is enough to make the validation fail; it passes only when nothing was
    // said.
    QCOMPARE(valid, warned.isEmpty());
    const QStringList messages = driver.Messages();
    QCOMPARE(messages.size(), warned.size());
    for (int i = 0; i < warned.size(); ++i) {
        QVERIFY2(messages[i].contains(warned[i]), qPrintable(messages[i]));
    }
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("; ")));
    QVERIFY(!browsing.Browser->IsBusy());
}

void SvnTagFolderTests::CancelEndsTheCheckAgainstASilentServer() {
    m_repository->WriteServerConfiguration("alice = secret\n", "[/]\nalice = r\n");
    svn::test::SvnServer server(*m_repository);
    svn::test::StallingProxy proxy(server.Port());
    // Stalling is switched on before the settings make any connection, so the very first request
    // of the check already hangs.
    proxy.StallNewConnections(true);
    std::string url = server.Url();
    // Points the address at the proxy by replacing only the port digits after the last colon. With
    // server port 3690 and proxy port 40001, four characters give way to five and the path behind
    // them stays.
    url.replace(url.rfind(':') + 1, std::to_string(server.Port()).size(), std::to_string(proxy.Port()));
    Browsing browsing(url, "alice", "secret");
    SVNSessionSettings settings(browsing.Browser);
    settings.SetTagFolders(std::string("/tags"));

    // The window stays alive while the check waits for the server.
    int ticks = 0;
    // The timer fires only while the window thread handles events, so a growing count shows that
    // the check does not block that thread.
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    ModalDriver driver;
    driver.Then([&](QWidget* widget) {
        auto* busy = qobject_cast<BusyDialog*>(widget);
        QVERIFY(busy);
        // Cancel is held back until at least five ticks have passed and the proxy has seen a
        // connection, so it lands in the middle of a running check. The wait itself handles
        // events, which lets the ticks go on.
        QVERIFY(QTest::qWaitFor([&] { return ticks >= 5 && proxy.Connections() >= 1; }, 10000));
        Shoot(busy, "setwright-subversion-checking-tag-folders.png");
        QTest::mouseClick(busy->CancelButton(), Qt::LeftButton);
    });
    const bool valid = settings.ValidateSettings();
    // Copied straight after the call, so that events handled later cannot add to the count.
    const int ticksAtEnd = ticks;
    QVERIFY(ticksAtEnd >= 5);
    // Cancelled, nothing is said about the folders; the save goes on.
    QVERIFY(valid);
    QVERIFY(driver.Messages().isEmpty());
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("; ")));
    // Checked while the proxy is still stalling: the browser must be free again after Cancel
    // without any reply from the server.
    QTRY_VERIFY_WITH_TIMEOUT(!browsing.Browser->IsBusy(), 10000);
    proxy.Release();
    // The abandoned request can end only after the release. Waiting for zero lets it finish before
    // the proxy and the server go out of scope.
    QTRY_COMPARE_WITH_TIMEOUT(browsing.Browser->RunningRequests(), 0, 10000);
}

void SvnTagFolderTests::BrowsingASilentServerCanBeCancelled() {
    m_repository->WriteServerConfiguration("alice = secret\n", "[/]\nalice = r\n");
    svn::test::SvnServer server(*m_repository);
    svn::test::StallingProxy proxy(server.Port());
    proxy.StallNewConnections(true);
    std::string url = server.Url();
    url.replace(url.rfind(':') + 1, std::to_string(server.Port()).size(), std::to_string(proxy.Port()));
    Browsing browsing(url, "alice", "secret");
    SVNSessionSettings settings(browsing.Browser);
    FolderSelectionDialog& dialog = settings.TagFolderEditor().Dialog();

    // The tree dialog connects from the window thread: the connection waits on a worker behind a
    // busy dialog, and its Cancel gives the window back.
    ModalDriver driver;
    bool done = false;
    // Four dialogs follow one another: the folder list, the busy dialog while connecting, the
    // message about the cancelled connection, and the list again.
    driver.Then([&](QWidget*) { ClickLater(dialog.AddButton()); });
    driver.Then([&](QWidget* widget) {
        auto* busy = qobject_cast<BusyDialog*>(widget);
        QVERIFY(busy);
        QVERIFY(QTest::qWaitFor([&] { return proxy.Connections() >= 1; }, 10000));
        QTest::mouseClick(busy->CancelButton(), Qt::LeftButton);
    });
    // Answers the message that follows the cancelled connection; its text is compared further
    // down.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    WhenBackInFront(
        driver, [&] { return &dialog; },
        [&](QWidget*) {
            done = true;
            QTest::keyClick(dialog.List(), Qt::Key_Escape);
        });
    // Blocks through the whole chain of dialogs. The list is left with Escape, so the value passed
    // in must come back unchanged.
    const auto kept = settings.TagFolderEditor().EditValue(browsing.Browser, std::string("/tags"));
    QVERIFY(done);
    QCOMPARE(kept.value_or(""), std::string("/tags"));
    QCOMPARE(driver.Messages().size(), 1);
    QVERIFY2(driver.Messages()[0].contains(SVNRepositoryBrowser::ConnectCancelledMessage),
             qPrintable(driver.Messages()[0]));
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("; ")));
    QTRY_VERIFY_WITH_TIMEOUT(!browsing.Browser->IsBusy(), 10000);
    proxy.Release();
    QTRY_COMPARE_WITH_TIMEOUT(browsing.Browser->RunningRequests(), 0, 10000);
}

QTEST_MAIN(SvnTagFolderTests)
#include "SvnTagFolderTests.moc"
