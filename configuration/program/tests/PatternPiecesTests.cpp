// The pieces the source plug-ins' connection pages share: the top-level chooser (names loaded by
// a worker, the current one preselected, Cancel during a load, the busy guard, failures shown)
// and the port filter.
#include "FixedTreeBrowser.h"
#include "ModalDriver.h"
#include "PluginTestSupport.h"

#include "configuration/common/BackgroundWorker.h"
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/ListChoiceDialog.h"
#include "configuration/common/RepositoryBrowser.h"
#include "configuration/program/shared/PortFilter.h"
#include "configuration/program/shared/TopLevelChooser.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace vantrel;
using namespace vantrel::configuration;
using configuration::testing::ModalDriver;
using configuration::testing::PickWhenListed;

namespace {

// Top-level names from memory; a gate can hold the load until it is released or interrupted.
class NamesBrowser : public configuration::testing::FixedTreeBrowser {
public:
    // Out of order and in mixed case on purpose: a list that shows them sorted was put in order
    // after the load, not here.
    std::vector<std::string> Names = {"beta", "Alpha", "gamma"};
    bool Reachable = true;
    bool Fails = false;
    // When false, an interrupt leaves the gate shut, so the load outlives a Cancel and ends only
    // when the test calls Release().
    bool InterruptReleases = true;
    // Counts every load that starts, including one later cancelled or refused. Atomic because the
    // worker raises it while the test's thread may read it.
    std::atomic<int> Loads{0};

    // Call this before the load starts: the gate is looked at once per load, so one that has
    // already passed it is not stopped.
    void Hold() {
        std::lock_guard guard(m_gateLock);
        m_held = true;
    }
    void Release() {
        std::lock_guard guard(m_gateLock);
        m_held = false;
        m_gate.notify_all();
    }
    // True only while a load is parked at the shut gate, so a test can poll it to know that the
    // worker has really got there.
    bool Waiting() const { return m_waiting; }

    bool HasTopLevelNames() const override { return true; }
    bool SecondLevelExists(const std::string&) override { return true; }
    bool Connect() override {
        if (!Reachable) {
            SetErrorMessage("no route to the repository");
        }
        return Reachable;
    }

protected:
    // Takes the gate's lock through Release(). That cannot deadlock with a parked load, because
    // the condition variable gives the lock up while it waits.
    void InterruptLoad() override {
        if (InterruptReleases) {
            Release();
        }
    }
    // The order matters: the load is counted, then waits at the gate, and only afterwards looks at
    // the cancel request and at Fails. Whatever a test changes while the load is held therefore
    // still decides how it ends.
    std::vector<std::string> GetTopLevelNames() override {
        ++Loads;
        {
            std::unique_lock guard(m_gateLock);
            m_waiting = m_held;
            // The predicate covers spurious wake-ups and a Release() that came first: with m_held
            // already false the wait returns at once.
            m_gate.wait(guard, [&] { return !m_held; });
            m_waiting = false;
        }
        // Checked before Fails, so a cancelled load ends with an empty list and a message rather
        // than an exception.
        if (CancelRequested()) {
            SetErrorMessage("cancelled");
            return {};
        }
        if (Fails) {
            throw std::runtime_error("the listing was refused");
        }
        return Names;
    }

private:
    std::mutex m_gateLock;
    std::condition_variable m_gate;
    bool m_held = false;
    std::atomic<bool> m_waiting{false};
};

// A page with a name box and its chooser button.
struct ChooserPage {
    // Box and Button are children of Page, which deletes them. Page is declared first, so it
    // exists before they are made and goes after Browser and Driver. No browser is set here; each
    // test does that itself.
    ChooserPage() {
        Box = new QLineEdit(&Page);
        Button = new QPushButton("...", &Page);
        Chooser = new setwright::TopLevelChooser(&Page, Box, Button, "Choose a module");
        Page.show();
    }
    QListWidget* List() const { return Chooser->Dialog()->List(); }
    // Waits for both sides, since the worker and the browser each keep their own busy state.
    // qWaitFor handles events between its checks, so queued results are delivered meanwhile; after
    // five seconds it gives up and returns false.
    bool WaitIdle() {
        return QTest::qWaitFor([&] { return !Chooser->Worker()->IsBusy() && !Browser->IsBusy(); }, 5000);
    }

    // The page keeps one dialog: the driver answers it again only once told it is new.
    void Rearm() { Chooser->Dialog()->setProperty("vantrelModalSeen", false); }

    QWidget Page;
    QLineEdit* Box;
    QPushButton* Button;
    setwright::TopLevelChooser* Chooser;
    std::shared_ptr<NamesBrowser> Browser = std::make_shared<NamesBrowser>();
    ModalDriver Driver;
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the rows for
// the test of the same name, which then runs once per row.
class PatternPiecesTests : public QObject {
    Q_OBJECT
private slots:
    void ChooserFillsSortedNamesAndTakesTheChoice();
    void ChooserFailuresAreShownAndCloseTheDialog_data();
    void ChooserFailuresAreShownAndCloseTheDialog();
    void CancelDuringTheLoadLeavesTheBoxAndFreesTheBrowser();
    void LateResultIsDroppedAndTheBusyChooserRefuses();
    void PortFilterKeepsAPort_data();
    void PortFilterKeepsAPort();
    void PortFilterRestoresALoadedPort();
};

void PatternPiecesTests::ChooserFillsSortedNamesAndTakesTheChoice() {
    ChooserPage page;
    QVERIFY(!page.Button->isEnabled());
    page.Chooser->SetBrowser(page.Browser);
    QVERIFY(page.Button->isEnabled());
    page.Box->setText(" gamma ");
    QStringList listed;
    QString preselected;
    // The answer is queued before the click, so it is ready when the click brings up the dialog.
    page.Driver.Then(
        PickWhenListed({.Name = "beta", .Listed = &listed, .Preselected = &preselected, .WaitMs = 5000}));
    QTest::mouseClick(page.Button, Qt::LeftButton);
    QVERIFY(page.Driver.WaitUntilDone());
    // Ordinal order (upper case first), the box's trimmed text preselected.
    QCOMPARE(listed, (QStringList{"Alpha", "beta", "gamma"}));
    QCOMPARE(preselected, QString("gamma"));
    QCOMPARE(page.Box->text(), QString("beta"));
    QVERIFY(page.WaitIdle());
    // The names are cached by the browser: a second choice lists them without a new load.
    page.Rearm();
    page.Driver.Then(PickWhenListed({.Name = "Alpha", .WaitMs = 5000}));
    QTest::mouseClick(page.Button, Qt::LeftButton);
    QVERIFY(page.Driver.WaitUntilDone());
    QCOMPARE(page.Box->text(), QString("Alpha"));
    // Still one load after two choices: the second list did not reach GetTopLevelNames().
    QCOMPARE(page.Browser->Loads.load(), 1);
    page.Chooser->SetBrowser(nullptr);
    QVERIFY(!page.Button->isEnabled());
    QVERIFY2(page.Driver.Unexpected().isEmpty(), qPrintable(page.Driver.Unexpected().join("\n")));
}

void PatternPiecesTests::ChooserFailuresAreShownAndCloseTheDialog_data() {
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("dialogShown");
    QTest::newRow("connect fails") << false << "no route to the repository" << false;
    QTest::newRow("listing fails") << true << "the listing was refused" << true;
}

void PatternPiecesTests::ChooserFailuresAreShownAndCloseTheDialog() {
    QFETCH(bool, reachable);
    QFETCH(QString, message);
    QFETCH(bool, dialogShown);
    ChooserPage page;
    page.Chooser->SetBrowser(page.Browser);
    page.Browser->Reachable = reachable;
    // Set for both rows: the first must show the connection's message although a listing would
    // have failed too.
    page.Browser->Fails = true;
    page.Box->setText("kept");
    bool sawDialog = false;
    if (dialogShown) {
        // The failure comes once the dialog is up.
        page.Browser->Hold();
        // Two answers in sequence: this one sees the list dialog and lets the held load fail, the
        // next presses OK on the message that follows.
        page.Driver.Then([&](QWidget* widget) {
            sawDialog = qobject_cast<ListChoiceDialog*>(widget);
            page.Browser->Release();
        });
    }
    page.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(page.Button, Qt::LeftButton);
    QVERIFY(page.Driver.WaitUntilDone());
    QCOMPARE(sawDialog, dialogShown);
    QVERIFY(page.Driver.Messages().join("\n").contains(message));
    QVERIFY(!page.Chooser->Dialog()->isVisible());
    QCOMPARE(page.Box->text(), QString("kept"));
    QVERIFY(page.WaitIdle());
    QVERIFY2(page.Driver.Unexpected().isEmpty(), qPrintable(page.Driver.Unexpected().join("\n")));
}

void PatternPiecesTests::CancelDuringTheLoadLeavesTheBoxAndFreesTheBrowser() {
    ChooserPage page;
    page.Chooser->SetBrowser(page.Browser);
    page.Box->setText("before");
    page.Browser->Hold();
    page.Driver.Then([&](QWidget* widget) {
        // Without this wait Cancel could be pressed before the load reached the gate, and the
        // interruption of a parked load would go untested.
        QVERIFY(QTest::qWaitFor([&] { return page.Browser->Waiting(); }, 5000));
        QVERIFY(page.Browser->IsBusy());
        QTest::mouseClick(qobject_cast<ListChoiceDialog*>(widget)->CancelButton(), Qt::LeftButton);
    });
    QTest::mouseClick(page.Button, Qt::LeftButton);
    QVERIFY(page.Driver.WaitUntilDone());
    QCOMPARE(page.Box->text(), QString("before"));
    // Cancel interrupted the load: the browser and the worker end without waiting for anything.
    QVERIFY(page.WaitIdle());
    QVERIFY(page.Browser->CancelRequested());
    QVERIFY(!page.Browser->IsBusy());
    QVERIFY2(page.Driver.Unexpected().isEmpty(), qPrintable(page.Driver.Unexpected().join("\n")));
}

void PatternPiecesTests::LateResultIsDroppedAndTheBusyChooserRefuses() {
    ChooserPage page;
    page.Chooser->SetBrowser(page.Browser);
    // Set before the load starts, so that Cancel closes the dialog but leaves the worker parked at
    // the gate.
    page.Browser->InterruptReleases = false;
    page.Browser->Hold();
    page.Driver.Then([&](QWidget* widget) {
        QVERIFY(QTest::qWaitFor([&] { return page.Browser->Waiting(); }, 5000));
        QTest::mouseClick(qobject_cast<ListChoiceDialog*>(widget)->CancelButton(), Qt::LeftButton);
    });
    QTest::mouseClick(page.Button, Qt::LeftButton);
    QVERIFY(page.Driver.WaitUntilDone());
    // The load still runs: a second request is refused with a message, nothing opens.
    page.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(page.Button, Qt::LeftButton);
    QVERIFY(page.Driver.WaitUntilDone());
    QVERIFY(page.Driver.Messages().join("").contains("still busy"));
    // The names arrive after the dialog closed: nothing is shown, the box keeps its text.
    page.Browser->InterruptReleases = true;
    page.Browser->Release();
    QVERIFY(page.WaitIdle());
    // Gives events still queued after the worker ended time to run, so a dialog or text set late
    // would be caught by the checks below.
    QTest::qWait(50);
    QVERIFY(!page.Chooser->Dialog()->isVisible());
    QCOMPARE(page.Box->text(), QString());
    QVERIFY2(page.Driver.Unexpected().isEmpty(), qPrintable(page.Driver.Unexpected().join("\n")));
}

void PatternPiecesTests::PortFilterKeepsAPort_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::newRow("a port") << ""
                            << "49201"
                            << "49201" << 5;
    QTest::newRow("a letter") << "80"
                              << "x"
                              << "80" << 2;
    QTest::newRow("a leading zero") << ""
                                    << "0"
                                    << "" << 0;
    QTest::newRow("zero after digits") << "8"
                                       << "0"
                                       << "80" << 2;
    // 6553 followed by 6 would make 65536, one above the highest port, so the key is dropped and
    // the caret stays at 4. The next row ends in 5 and gives 65535, which is kept.
    QTest::newRow("above the range") << "6553"
                                     << "6"
                                     << "6553" << 4;
    QTest::newRow("the highest port") << "6553"
                                      << "5"
                                      << "65535" << 5;
    QTest::newRow("a sign") << ""
                            << "+"
                            << "" << 0;
    QTest::newRow("a blank") << "21"
                             << " "
                             << "21" << 2;
}

void PatternPiecesTests::PortFilterKeepsAPort() {
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, caret);
    // The box is not a child of this window, yet an accepted key must mark the window as modified.
    ConfigurationMainForm window;
    QLineEdit box;
    new setwright::PortFilter(&box);
    box.setText(start);
    // Cleared after the start text is set, so that only the typed keys can count as a change.
    window.SetModified(false);
    box.show();
    box.setCursorPosition(start.size());
    QTest::keyClicks(&box, typed);
    QCOMPARE(box.text(), text);
    QCOMPARE(box.cursorPosition(), caret);
    // A refused key must not count as an edit: "x" after 80 leaves the window unmodified, while 0
    // after 8 marks it.
    QCOMPARE(window.IsModified(), text != start);
}

void PatternPiecesTests::PortFilterRestoresALoadedPort() {
    QLineEdit box;
    auto* filter = new setwright::PortFilter(&box);
    {
        // With the box's signals blocked the filter hears nothing of the new text, as when a page
        // loads a stored value.
        const QSignalBlocker loading(&box);
        box.setText("49201");
    }
    // Tells the filter what the box now holds; the refused key below must bring back this text and
    // not an earlier one.
    filter->TakeBoxText();
    box.show();
    // The caret stands inside the number: q would give 49q201, and the refusal must put the caret
    // back at 2, not at the end.
    box.setCursorPosition(2);
    QTest::keyClicks(&box, "q");
    QCOMPARE(box.text(), QString("49201"));
    QCOMPARE(box.cursorPosition(), 2);
    // Clearing the box is accepted.
    box.clear();
    QCOMPARE(filter->LastAccepted(), QString());
    QVERIFY(setwright::PortFilter::Accepts("1"));
    QVERIFY(!setwright::PortFilter::Accepts("65536"));
    // This is 2^32 + 81: cut to 32 bits it would pass as port 81, so the check must not wrap.
    QVERIFY(!setwright::PortFilter::Accepts("4294967377"));
}

QTEST_MAIN(PatternPiecesTests)
#include "PatternPiecesTests.moc"
