// The StarTeam view mapping dialog over fixture-filled stores, driven like the user: folders
// typed or browsed, Generate on the dialog's worker, OK merging into the folder mappings page
// (existing mappings kept, several root folder names switching off the duplicate-destination
// warning); overlapping folders, busy refusals, failures shown when the worker ends with OK
// asking before a partial list is merged, Cancel during a log-on, views sharing a name; and the
// dialog opened from the plug-in's folder mappings page, its mappings saved and read back.
#include "FixedTreeBrowser.h"
#include "MappingDialogSteps.h"
#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/BackgroundWorker.h"
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/ListChoiceDialog.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/PropertyGrid.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/program/starteam/StarTeamConnectionPage.h"
#include "configuration/program/starteam/StarTeamRepositoryBrowser.h"
#include "configuration/program/starteam/StarTeamSessionSettings.h"
#include "configuration/program/starteam/StarTeamViewMappingPage.h"
#include "platform/starteam/tests/TestServer.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include "PluginTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <thread>

using namespace vantrel;
using namespace vantrel::configuration;
using configuration::testing::GenerateThenOk;
using configuration::testing::ModalDriver;
using configuration::testing::OpenNewSession;
using configuration::testing::Screenshot;
using configuration::testing::Shown;
using setwright::StarTeamConnectionPage;
using setwright::StarTeamRepositoryBrowser;
using setwright::StarTeamViewMappingPage;
using setwright::ViewMappingDialog;
using starteam::ViewSpec;
using starteam::ViewType;
using starteam::testing::TestServer;

namespace {

// A fixed TFS folder tree for the browse buttons, loaded whole.
class TfsTree : public configuration::testing::FixedTreeBrowser {
public:
    // Gives the browse buttons three folders below the root; "main" and "views" are the names that
    // BrowseButtonsFillTheBoxes looks for, so renaming one here means changing that test too.
    TfsTree() : FixedTreeBrowser("$", {"$/T", "$/T/main", "$/T/views"}) {}
};

// Sets just the parent, name and type; the other fields keep the defaults of ViewSpec. The parent
// is the id that AddProject or AddView returned, so a parent has to be added before its children.
ViewSpec Child(int parent, const std::string& name, ViewType type = ViewType::BranchAll) {
    ViewSpec view;
    view.ParentViewId = parent;
    view.Name = name;
    view.Type = type;
    return view;
}

// Proj (its root folder once named "Old", unless not renamed), with Rel and Ref below it and Fix
// below Rel. The views share the root folder and so its history.
struct ViewStore {
    // Renaming the root folder to "Old" and back leaves its present name as "Proj" but puts both
    // names into its history. Each of the four views then yields two sources, for example Rel:\Old
    // and Rel:\Proj, which is where the eight mappings expected by several tests come from. With
    // `renamed` false each view yields one.
    explicit ViewStore(bool renamed = true) {
        Root = Server.Build().AddProject("Proj");
        if (renamed) {
            Server.Build().Rename(Root, "", "Old");
            Server.Build().Rename(Root, "", "Proj");
        }
        // The id of Rel is kept because Fix is added below it, which makes Fix a grandchild of the
        // project's root view.
        Rel = Server.Build().AddView(Child(Root, "Rel"));
        Server.Build().AddView(Child(Root, "Ref", ViewType::Reference));
        Server.Build().AddView(Child(Rel, "Fix"));
    }
    TestServer Server;
    int Root = 0;
    int Rel = 0;
};

// Reads one line of the test data: "Rel:\Proj -> $/T/mine" becomes Branch "Rel", Source "\Proj"
// and Destination "$/T/mine". The split is at the first colon, so a later one would stay in the
// source. The arrow with its two spaces must be present, because parts[1] is read without a check.
FolderMapping Mapping(const QString& line) {
    // "view:source -> target"
    const auto parts = line.split(" -> ");
    FolderMapping mapping;
    mapping.Branch = parts[0].section(':', 0, 0).toStdString();
    mapping.Source = parts[0].section(':', 1).toStdString();
    mapping.Destination = parts[1].toStdString();
    return mapping;
}

// Writes mappings in the form that Mapping reads, in the order of the vector, so comparing the
// result with a list checks the order as well as the content.
QStringList Describe(const std::vector<FolderMapping>& mappings) {
    QStringList lines;
    for (const FolderMapping& mapping : mappings) {
        lines << QString::fromStdString(mapping.Branch + ":" + mapping.Source + " -> " + mapping.Destination);
    }
    return lines;
}

// A connection page for the test server, the browser over it, a TFS tree, the mappings page,
// settings and the dialog.
struct DialogRig {
    // Builds everything around one browser and one settings object. Because the page and the
    // dialog share those settings, a test can read from Settings what the dialog changed on OK. A
    // password other than the default is how a test provokes a refused log-on.
    explicit DialogRig(const std::string& password = "secret")
        : Browser(std::make_shared<StarTeamRepositoryBrowser>(&Page)),
          Settings(std::make_shared<setwright::StarTeamSessionSettings>()),
          Mappings(Browser, std::make_shared<TfsTree>(), true, "View", false),
          Dialog(Browser, std::make_shared<TfsTree>(), &Mappings, Settings) {
        // Filling the boxes does not log on; the browser stays unconnected until a generation
        // needs it, which OverlappingFoldersAreRefused checks.
        Page.ServerBox()->setText(TestServer::Address);
        Page.PortBox()->setText(QString::number(TestServer::Port));
        Page.UserBox()->setText("admin");
        Page.PasswordBox()->setText(QString::fromStdString(password));
        Page.ProjectBox()->setText("Proj");
        Page.SetBrowser(Browser);
        Mappings.SetSettings(Settings);
    }

    // Types the folders key by key, as a user would, and clears each box first so that a second
    // call replaces the text. Spaces and trailing separators are passed on as given, since some
    // rows test how the dialog treats them.
    void Fill(const QString& rootFolder, const QString& viewsFolder) {
        Dialog.RootViewFolderBox()->clear();
        QTest::keyClicks(Dialog.RootViewFolderBox(), rootFolder);
        Dialog.ViewsFolderBox()->clear();
        QTest::keyClicks(Dialog.ViewsFolderBox(), viewsFolder);
    }

    // Clicks Generate and waits until the worker has ended (its messages answered by the driver).
    bool GenerateToTheEnd() {
        // The spy has to exist before the click. If Finished is emitted during the click, the
        // count already shows it; wait() would miss it, as it returns true just for a signal that
        // arrives after it is called. The result is false when nothing arrives within ten seconds.
        // A caller that expects a message box must give the driver its answer beforehand.
        QSignalSpy ended(Dialog.Worker(), &BackgroundWorker::Finished);
        QTest::mouseClick(Dialog.GenerateButton(), Qt::LeftButton);
        return ended.count() > 0 || ended.wait(10000);
    }

    // The order of these members matters: Browser is constructed with the address of Page, and
    // Dialog with the address of Mappings. Members are destroyed in reverse, so the dialog goes
    // before the objects it was given.
    StarTeamConnectionPage Page;
    std::shared_ptr<StarTeamRepositoryBrowser> Browser;
    std::shared_ptr<setwright::StarTeamSessionSettings> Settings;
    FolderMappingsPage Mappings;
    StarTeamViewMappingPage Dialog;
};

} // namespace

// Each function with a _data partner runs once for every row that the partner adds. The tests that
// log on create their own server and their own rig or window, so no session or mapping passes from
// one to the next.
class StarTeamViewMappingTests : public QObject {
    Q_OBJECT
private slots:
    void init();
    void initTestCase();
    void OkMergesTheGeneratedMappings_data();
    void OkMergesTheGeneratedMappings();
    void OverlappingFoldersAreRefused_data();
    void OverlappingFoldersAreRefused();
    void FailuresAreShownAndOkAsksBeforeAPartialList_data();
    void FailuresAreShownAndOkAsksBeforeAPartialList();
    void BusyBrowserOrGenerationIsRefused();
    void CancelStopsAGenerationWaitingForTheLogOn();
    void ViewsSharingANameAreNamed();
    void BrowseButtonsFillTheBoxes();
    void TheMappingsPageOffersTheDialogAndTheFileReadsBack();

private:
    // Lives as long as the test object and is deleted with it, so configuration written during the
    // run does not remain.
    QTemporaryDir m_home;
};

// Runs once before the first test, so every window or dialog created later sees the temporary
// folder as the user's configuration folder. The last argument makes setenv replace a value that
// is already set.
void StarTeamViewMappingTests::initTestCase() {
    setenv("XDG_CONFIG_HOME", m_home.path().toUtf8().constData(), 1);
}

// Qt drops these patterns at the end of each test function, so they are set here, before each one,
// and not once in initTestCase. The negative lookahead lets through a warning such as "This plugin
// does not support raise()" and matches any other text.
void StarTeamViewMappingTests::init() {
    // Any warning of Qt fails the test, but the offscreen platform's notes on what it lacks.
    QTest::failOnWarning(QRegularExpression("^(?!This plugin does not support ).*"));
}

// The "mappings" column is the whole page after OK, in sorted order. In the first row eight
// mappings are generated and two exist; Rel:\Proj is in both and keeps $/T/mine, so nine remain.
void StarTeamViewMappingTests::OkMergesTheGeneratedMappings_data() {
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<QString>("rootFolder");
    QTest::addColumn<QString>("viewsFolder");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("mappings");
    QTest::addColumn<bool>("severalNames");
    // Each name of the root folder maps to the view's folder; the existing pair keeps its target.
    QTest::newRow("both folders, an existing mapping kept")
        << true << "$/T/main"
        << "$/T/views" << QStringList{"Rel:\\Proj -> $/T/mine", "Other:\\X -> $/T/x"}
        << QStringList{"Fix:\\Old -> $/T/views/Fix",  "Fix:\\Proj -> $/T/views/Fix",
                       "Other:\\X -> $/T/x",          "Proj:\\Old -> $/T/main",
                       "Proj:\\Proj -> $/T/main",     "Ref:\\Old -> $/T/views/Ref",
                       "Ref:\\Proj -> $/T/views/Ref", "Rel:\\Old -> $/T/views/Rel",
                       "Rel:\\Proj -> $/T/mine"}
        << true;
    // The spaces around the typed folder must not reach the destination, and an empty views folder
    // leaves Rel, Ref and Fix out, so just the root view's two names are mapped.
    QTest::newRow("root view only") << true << " $/T/main "
                                    << "" << QStringList{}
                                    << QStringList{"Proj:\\Old -> $/T/main", "Proj:\\Proj -> $/T/main"}
                                    << true;
    // The typed separator must not be doubled: the destination is $/T/views/Fix. With a single
    // name for the root folder there is no message about several names, and the
    // duplicate-destination warning stays on.
    QTest::newRow("other views only, separator typed")
        << false << ""
        << "$/T/views/" << QStringList{}
        << QStringList{"Fix:\\Proj -> $/T/views/Fix", "Ref:\\Proj -> $/T/views/Ref",
                       "Rel:\\Proj -> $/T/views/Rel"}
        << false;
}

// Goes through the dialog in two stages: Generate fills the dialog's own list and enables OK, and
// OK then merges that list into the page. The checks between the stages show that the page is
// still untouched.
void StarTeamViewMappingTests::OkMergesTheGeneratedMappings() {
    QFETCH(bool, renamed);
    QFETCH(QString, rootFolder);
    QFETCH(QString, viewsFolder);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, mappings);
    QFETCH(bool, severalNames);
    // Declared before the rig, so the rig with its browser and worker is destroyed while the
    // server still exists.
    ViewStore store(renamed);
    DialogRig rig;
    for (const QString& line : existing) {
        rig.Mappings.Mappings.push_back(Mapping(line));
    }
    rig.Dialog.show();
    rig.Fill(rootFolder, viewsFolder);
    QVERIFY(!rig.Dialog.OkButton()->isEnabled());
    // Created before Generate but given no answer yet, because a generation that succeeds is
    // expected to show no message.
    ModalDriver driver;
    QVERIFY(rig.GenerateToTheEnd());
    QVERIFY(rig.Dialog.OkButton()->isEnabled());
    QVERIFY(!rig.Dialog.BusyBar()->isVisible());
    QVERIFY2(driver.Messages().isEmpty(), qPrintable(driver.Messages().join("\n")));
    QCOMPARE(rig.Dialog.SeveralNames(), severalNames);
    if (QTest::currentDataTag() == QByteArray("both folders, an existing mapping kept")) {
        Screenshot(&rig.Dialog, "starteam-view-mapping");
    }
    // Nothing changes before OK.
    QCOMPARE(int(rig.Mappings.Mappings.size()), existing.size());

    // The answer has to be queued before the click on OK: the message box runs its own event loop
    // inside that click, and mouseClick returns once the box has been closed.
    if (severalNames) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    QSignalSpy accepted(&rig.Dialog, &QDialog::accepted);
    QTest::mouseClick(rig.Dialog.OkButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(Describe(rig.Mappings.Mappings), mappings);
    // The setting starts as true, and OK switches it off just when the root folder had several
    // names, since those names share one destination.
    QCOMPARE(rig.Settings->DuplicateDestinationPathWarning(), !severalNames);
    QCOMPARE(driver.Messages(),
             severalNames ? QStringList{ViewMappingDialog::SeveralNamesMessage} : QStringList{});
    QVERIFY(driver.Unexpected().isEmpty());
}

// Both rows need a comparison that ignores case. The second also has a separator after the root
// view's folder, which must not hide that $/T/Main/views lies inside $/T/main/.
void StarTeamViewMappingTests::OverlappingFoldersAreRefused_data() {
    QTest::addColumn<QString>("rootFolder");
    QTest::addColumn<QString>("viewsFolder");
    QTest::newRow("equal in another case") << "$/T/Main"
                                           << "$/t/MAIN";
    QTest::newRow("inside the root view's") << "$/T/main/"
                                            << "$/T/Main/views";
}

void StarTeamViewMappingTests::OverlappingFoldersAreRefused() {
    QFETCH(QString, rootFolder);
    QFETCH(QString, viewsFolder);
    ViewStore store;
    DialogRig rig;
    rig.Dialog.show();
    rig.Fill(rootFolder, viewsFolder);
    ModalDriver driver;
    // Queued before the click because the refusal is shown within the click itself; no wait for
    // the worker follows, as none is started.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(rig.Dialog.GenerateButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages(), QStringList{ViewMappingDialog::OverlapMessage});
    // Refused before anything ran: no worker, no log-on.
    QVERIFY(!rig.Dialog.Worker()->IsBusy());
    QVERIFY(!rig.Browser->IsConnected());
    QVERIFY(!rig.Dialog.OkButton()->isEnabled());
    QVERIFY(driver.Unexpected().isEmpty());
}

// The "partial" column lists what is generated despite the failure. Fix is absent from the second
// row because views are handled level by level: Solo, a child of the root view, fails before Fix,
// a grandchild, has its turn. Six mappings remain, two for each of Proj, Ref and Rel.
void StarTeamViewMappingTests::FailuresAreShownAndOkAsksBeforeAPartialList_data() {
    QTest::addColumn<bool>("wrongPassword");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("partial");
    QTest::newRow("refused log-on") << true << StarTeamRepositoryBrowser::LogonRefusedMessage
                                    << QStringList{};
    // The blank view's own root folder cannot be read: the views before it keep their mappings.
    QTest::newRow("a view's history fails")
        << false << "injected failure"
        << QStringList{"Proj:\\Old -> $/T/main",     "Proj:\\Proj -> $/T/main",
                       "Ref:\\Old -> $/T/views/Ref", "Ref:\\Proj -> $/T/views/Ref",
                       "Rel:\\Old -> $/T/views/Rel", "Rel:\\Proj -> $/T/views/Rel"};
}

// Follows a failed generation through three message boxes or four: the failure itself, the
// question answered No, the question answered Yes, and the message about several names if anything
// was generated.
void StarTeamViewMappingTests::FailuresAreShownAndOkAsksBeforeAPartialList() {
    QFETCH(bool, wrongPassword);
    QFETCH(QString, failure);
    QFETCH(QStringList, partial);
    ViewStore store;
    // A blank view has a root folder of its own, so the failure can be tied to that one item. The
    // other views share the project's root folder, whose history stays readable.
    const int blank = store.Server.Build().AddView(Child(store.Root, "Solo", ViewType::Blank));
    store.Server.Build().Fail("history", store.Server.Build().ItemAt(blank, ""));
    DialogRig rig(wrongPassword ? "wrong" : "secret");
    // This source lies below the root folder and equals none of the generated ones, so the merge
    // must keep it beside them.
    rig.Mappings.Mappings.push_back(Mapping("Proj:\\Proj\\doc -> $/T/docs"));
    rig.Dialog.show();
    rig.Fill("$/T/main", "$/T/views");
    ModalDriver driver;
    // The driver has to be ready before the generation starts, since the failure message appears
    // while GenerateToTheEnd is waiting.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(rig.GenerateToTheEnd());
    QVERIFY(driver.WaitUntilDone());
    // Shown once the worker has ended, with the reason.
    QCOMPARE(driver.Messages().size(), 1);
    QVERIFY2(driver.Messages().front().startsWith(QString(ViewMappingDialog::GenerateFailedText).trimmed()),
             qPrintable(driver.Messages().front()));
    QVERIFY2(driver.Messages().front().contains(failure), qPrintable(driver.Messages().front()));
    // A refused log-on counts as partial too, even with no mappings at all: OK is enabled, and the
    // status text reports 0 in the first row and 6 in the second.
    QVERIFY(rig.Dialog.Partial());
    QVERIFY(rig.Dialog.OkButton()->isEnabled());
    QCOMPARE(rig.Dialog.StatusLabel()->text(),
             QString(ViewMappingDialog::PartialFormat).replace("{0}", QString::number(partial.size())));

    // OK asks; No leaves the dialog and the page as they were.
    driver.Then(ModalDriver::Press(QMessageBox::No));
    QTest::mouseClick(rig.Dialog.OkButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages().last(), QString(ViewMappingDialog::PartialQuestion));
    QVERIFY(rig.Dialog.isVisible());
    QCOMPARE(Describe(rig.Mappings.Mappings), QStringList{"Proj:\\Proj\\doc -> $/T/docs"});
    // Yes merges what was generated.
    driver.Then(ModalDriver::Press(QMessageBox::Yes));
    // After a refused log-on there are no mappings and hence no several names, so a second box is
    // expected just when something was generated.
    if (!partial.isEmpty()) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok)); // the root folder's two names
    }
    QTest::mouseClick(rig.Dialog.OkButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QVERIFY(!rig.Dialog.isVisible());
    // The page is sorted after the merge. The added line has to move from the end to third place,
    // behind Proj:\Old and Proj:\Proj, before the lists can be compared.
    partial << "Proj:\\Proj\\doc -> $/T/docs";
    partial.sort();
    QCOMPARE(Describe(rig.Mappings.Mappings), partial);
    QVERIFY(driver.Unexpected().isEmpty());
}

// Covers two separate refusals. While the browser is still logging on, a second Generate is
// answered with the browser's busy message; once the browser is idle but the worker is still
// reading names, it is answered with the worker's.
void StarTeamViewMappingTests::BusyBrowserOrGenerationIsRefused() {
    ViewStore store;
    // A log-on that waits a minute unless the disconnect ends it.
    store.Server.Register(starteam::Unreachable::No, 60000);
    DialogRig rig;
    rig.Dialog.show();
    rig.Fill("$/T/main", "$/T/views");
    ModalDriver driver;
    // Watches the worker from before the first click, and is used below to tell when the
    // generation has really ended.
    QSignalSpy ended(rig.Dialog.Worker(), &BackgroundWorker::Finished);
    QTest::mouseClick(rig.Dialog.GenerateButton(), Qt::LeftButton);
    QVERIFY(rig.Dialog.Worker()->IsBusy());
    QVERIFY(rig.Dialog.BusyBar()->isVisible());
    // The worker is busy as soon as the click returns, but the browser becomes busy a little
    // later, so this has to be waited for before the second click.
    QVERIFY(QTest::qWaitFor([&] { return rig.Browser->IsBusy(); }, 5000));
    QCOMPARE(rig.Dialog.StatusLabel()->text(), QString(ViewMappingDialog::GeneratingText));
    Screenshot(&rig.Dialog, "starteam-view-mapping-generating");
    // The browser's load answers first; the worker's own check stands behind it.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(rig.Dialog.GenerateButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages(), QStringList{ViewMappingDialog::BrowserBusyMessage});

    // Stopped by the window's Cancel of the browser (as another page would), the generation ends
    // with the cancelled log-on shown, and is not left busy.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Cancel is called again at each poll until Finished has arrived; the test on `ended`
            // keeps it from being called after that.
            if (ended.isEmpty()) {
                rig.Browser->Cancel();
            }
            return !ended.isEmpty();
        },
        10000));
    QVERIFY(driver.WaitUntilDone());
    QVERIFY(driver.Messages().last().contains(StarTeamRepositoryBrowser::CancelledMessage));
    QVERIFY(!rig.Browser->IsBusy());
    QVERIFY(!rig.Dialog.BusyBar()->isVisible());

    // A generation still reading histories (browser idle) refuses a second one.
    store.Server.Register();
    // Written by the test and read by the dialog's worker thread, hence atomic. It is declared
    // before `held`, so it outlives the dialog whose function refers to it.
    std::atomic<bool> release{false};
    // Takes the place of the StarTeam dialog with a function that supplies the root folder's
    // names. The function holds the worker until `release` is set, while the test's own thread
    // goes on handling events, and then returns one name.
    setwright::ViewMappingDialog held(
        "Views", rig.Browser,
        [&release](const std::string&) {
            while (!release) {
                std::this_thread::yield();
            }
            return std::vector<std::string>{"\\Proj"};
        },
        std::make_shared<TfsTree>(), &rig.Mappings, rig.Settings);
    held.show();
    QTest::keyClicks(held.RootViewFolderBox(), "$/T/main");
    QSignalSpy heldEnded(held.Worker(), &BackgroundWorker::Finished);
    QTest::mouseClick(held.GenerateButton(), Qt::LeftButton);
    // All three conditions are needed. An idle browser alone could also mean that loading has not
    // begun; the root item shows that it is complete, and the busy worker shows that the names are
    // still being read.
    QVERIFY(QTest::qWaitFor(
        [&] { return held.Worker()->IsBusy() && !rig.Browser->IsBusy() && rig.Browser->RootItem(); }, 10000));
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(held.GenerateButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages().last(), QString(ViewMappingDialog::GenerateBusyMessage));
    release = true;
    QVERIFY(heldEnded.wait(10000));
    // The views folder was left empty and the function returned one name, so the held generation
    // ends with a single mapping, unaffected by the second click.
    QCOMPARE(Describe(held.GeneratedMappings()), QStringList{"Proj:\\Proj -> $/T/main"});
    QVERIFY(driver.Unexpected().isEmpty());
}

// Checks that a cancelled generation leaves nothing behind: no mappings, no message, no busy
// browser, and a dialog that can be shown and used again.
void StarTeamViewMappingTests::CancelStopsAGenerationWaitingForTheLogOn() {
    ViewStore store;
    store.Server.Register(starteam::Unreachable::No, 60000);
    DialogRig rig;
    rig.Mappings.Mappings.push_back(Mapping("Rel:\\Proj -> $/T/mine"));
    rig.Dialog.show();
    rig.Fill("$/T/main", "$/T/views");
    ModalDriver driver;
    QSignalSpy ended(rig.Dialog.Worker(), &BackgroundWorker::Finished);
    QSignalSpy rejected(&rig.Dialog, &QDialog::rejected);
    QTest::mouseClick(rig.Dialog.GenerateButton(), Qt::LeftButton);
    // The click on Cancel must fall within the log-on, so the test first waits until the browser
    // has become busy.
    QVERIFY(QTest::qWaitFor([&] { return rig.Browser->IsBusy(); }, 5000));
    // Cancel closes at once, without waiting for the log-on; the log-on is disconnected, so the
    // worker ends long before the minute. (Pressed again until then: a cancel arriving before the
    // client's log-on began waiting is noticed only when it returns.)
    QTest::mouseClick(rig.Dialog.CancelButton(), Qt::LeftButton);
    // Checked directly after the click, without handling further events, so a close that waited
    // for the worker's end would fail here.
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!rig.Dialog.isVisible());
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (ended.isEmpty()) {
                rig.Browser->Cancel();
            }
            return !ended.isEmpty();
        },
        10000));
    QVERIFY(!rig.Browser->IsBusy());
    QVERIFY(rig.Dialog.GeneratedMappings().empty());
    QCOMPARE(Describe(rig.Mappings.Mappings), QStringList{"Rel:\\Proj -> $/T/mine"});
    // Nothing of the cancelled one is shown, and the next Generate logs on anew.
    QVERIFY(driver.Messages().isEmpty());
    // Registers the server again without the long wait, so that the second generation can log on
    // at once.
    store.Server.Register();
    rig.Dialog.show();
    QVERIFY(!rig.Dialog.OkButton()->isEnabled());
    // Queued early, but the box it answers, about the root folder's two names, appears with the
    // click on OK further down and not during the generation.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(rig.GenerateToTheEnd());
    QVERIFY(rig.Dialog.OkButton()->isEnabled());
    QVERIFY(!rig.Dialog.Partial());
    // Four views with two names each give eight. Rel:\Proj is counted although the page already
    // maps it to $/T/mine, because existing mappings matter only when OK merges.
    QCOMPARE(rig.Dialog.GeneratedMappings().size(), std::size_t(8));
    QTest::mouseClick(rig.Dialog.OkButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QVERIFY(driver.Unexpected().isEmpty());
}

// Builds two views called Dev, one below A and one below B. Both would go to $/T/views/Dev, so the
// generation names them in a message without failing.
void StarTeamViewMappingTests::ViewsSharingANameAreNamed() {
    TestServer server;
    const int root = server.Build().AddProject("Proj");
    const int a = server.Build().AddView(Child(root, "A"));
    const int b = server.Build().AddView(Child(root, "B"));
    server.Build().AddView(Child(a, "Dev"));
    server.Build().AddView(Child(b, "Dev"));
    DialogRig rig;
    rig.Dialog.show();
    rig.Fill("$/T/main", "$/T/views");
    ModalDriver driver;
    // Unlike the message about several root folder names, this one comes at the end of the
    // generation, so it must be queued before Generate.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(rig.GenerateToTheEnd());
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages(),
             QStringList{QString(ViewMappingDialog::SharedNamesFormat).replace("{0}", "Dev")});
    // Both views are there; their mappings are one pair, which the merge keeps once.
    QCOMPARE(Describe(rig.Dialog.GeneratedMappings()),
             (QStringList{"Proj:\\Proj -> $/T/main", "A:\\Proj -> $/T/views/A", "B:\\Proj -> $/T/views/B",
                          "Dev:\\Proj -> $/T/views/Dev", "Dev:\\Proj -> $/T/views/Dev"}));
    // No answer is queued here: the root folder was never renamed and the list is complete, so OK
    // has nothing to ask. Of the five generated mappings the two for Dev are equal, which leaves
    // four.
    QTest::mouseClick(rig.Dialog.OkButton(), Qt::LeftButton);
    QCOMPARE(rig.Mappings.Mappings.size(), std::size_t(4));
    QVERIFY(driver.Unexpected().isEmpty());
}

// Needs no StarTeam server, because the folders come from the fixed TFS tree.
void StarTeamViewMappingTests::BrowseButtonsFillTheBoxes() {
    DialogRig rig;
    rig.Dialog.show();
    ModalDriver driver;
    // Becomes null if the dialog is deleted, so the timer below can test it before use.
    QPointer<RepositoryTreeDialog> shown;
    const auto choose = [&shown](QWidget* widget, const QString& name) {
        auto* tree = qobject_cast<RepositoryTreeDialog*>(widget);
        QVERIFY(tree);
        shown = tree;
        // Expands the tree again before each search, so that folders which appear after the dialog
        // is shown are found by a later poll.
        const auto found = [&] {
            tree->Tree()->expandAll();
            return tree->Tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        };
        // The dialog is rejected before the test fails, because the click that opened it returns
        // only when the dialog closes; left open, it would block the test.
        if (!QTest::qWaitFor([&] { return !found().isEmpty(); }, 5000)) {
            tree->reject();
            QFAIL("the folder is not shown");
        }
        tree->Tree()->setCurrentItem(found().front());
        QTest::mouseClick(tree->OkButton(), Qt::LeftButton);
    };
    driver.Then([&](QWidget* widget) { choose(widget, "main"); });
    QTest::mouseClick(rig.Dialog.BrowseRootViewFolderButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(rig.Dialog.RootViewFolderBox()->text(), QString("$/T/main"));
    // Both buttons open the one TFS tree; the driver answers a dialog once, so this one is
    // answered when it shows again.
    QTimer again;
    // The timer is started before the click, as the click does not return while the dialog is
    // open; its ticks are handled by the dialog's own event loop.
    again.setInterval(10);
    connect(&again, &QTimer::timeout, [&] {
        if (shown && shown->isVisible()) {
            // Stopped before choosing, since `choose` handles events while it waits, and a further
            // tick would enter it a second time.
            again.stop();
            choose(shown, "views");
        }
    });
    again.start();
    QTest::mouseClick(rig.Dialog.BrowseViewsFolderButton(), Qt::LeftButton);
    // A stopped timer proves that the dialog was shown a second time and answered, not that the
    // click did nothing.
    QVERIFY(!again.isActive());
    QCOMPARE(rig.Dialog.ViewsFolderBox()->text(), QString("$/T/views"));
    QVERIFY(driver.Unexpected().isEmpty());
}

// Repeats the main case through the real window instead of the rig: the session is created, the
// dialog is opened by the page's extra button, and the result is followed into the settings grid
// and the saved file.
void StarTeamViewMappingTests::TheMappingsPageOffersTheDialogAndTheFileReadsBack() {
    ViewStore store;
    QTemporaryDir folder;
    ModalDriver driver;
    ConfigurationMainForm window;
    QVERIFY(OpenNewSession(window, driver, "StarTeam", "st"));
    auto* source = Shown<StarTeamConnectionPage>(window);
    QVERIFY(source);
    QTest::keyClicks(source->ServerBox(), TestServer::Address);
    QTest::keyClicks(source->UserBox(), "admin");
    QTest::keyClicks(source->PasswordBox(), "secret");
    // The port is not typed, so the test depends on the value with which the page starts.
    QTest::keyClicks(source->ProjectBox(), "Proj");

    auto* mappings = Shown<FolderMappingsPage>(window);
    QVERIFY(mappings);
    // isVisibleTo asks whether the button would be visible if the page were, so the result does
    // not depend on whether the window is on screen.
    QVERIFY(mappings->ExtraButton()->isVisibleTo(mappings));
    QVERIFY(mappings->ExtraButton()->isEnabled());
    QCOMPARE(mappings->ExtraButton()->text(), QString("Views..."));
    bool driven = false;
    // The driver takes its answers in order: first the mapping dialog, then the message that its
    // OK brings up. The callback sets `driven`, which shows that the dialog was reached and not
    // merely that nothing was left open.
    driver.Then(
        GenerateThenOk<StarTeamViewMappingPage>("$/T/main", "$/T/views", [&](auto*) { driven = true; }));
    driver.Then(ModalDriver::Press(QMessageBox::Ok)); // the root folder's two names
    mappings->ExtraButton()->click();
    QVERIFY(driver.WaitUntilDone(10000));
    QVERIFY(driven);
    QCOMPARE(mappings->List()->topLevelItemCount(), 8);
    auto* settingsPage = Shown<SessionSettingsPage>(window);
    // The grid displays the value as "False", while the file read below holds "false"; the two
    // checks differ on purpose in case.
    QCOMPARE(settingsPage->Grid()->ValueText("DuplicateDestinationPathWarning"), QString("False"));

    const std::string path = folder.path().toStdString() + "/st.xml";
    driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
    QVERIFY(window.SaveConfiguration());
    QVERIFY(driver.WaitUntilDone());
    QVERIFY2(driver.Unexpected().isEmpty(), qPrintable(driver.Unexpected().join("\n")));
    // The file is read with the toolkit's parser and not by the window, so the check covers what
    // was written to disk and not what the pages still hold.
    const auto configuration = toolkit::MigrationConfiguration::Parse(path);
    QVERIFY(configuration);
    QVERIFY(configuration->VC());
    const auto* session = configuration->VC()->Find("st");
    QVERIFY(session);
    QStringList read;
    for (const toolkit::VersionControlMapping& mapping : session->Mappings) {
        // Here the view is already part of Source, as in Fix:\Old, whereas FolderMapping keeps it
        // apart in Branch; hence Describe is not used.
        read << QString::fromStdString(mapping.Source + " -> " + mapping.Target);
    }
    // Each source behind its view, as the converter reads it.
    QCOMPARE(read, (QStringList{"Fix:\\Old -> $/T/views/Fix", "Fix:\\Proj -> $/T/views/Fix",
                                "Proj:\\Old -> $/T/main", "Proj:\\Proj -> $/T/main",
                                "Ref:\\Old -> $/T/views/Ref", "Ref:\\Proj -> $/T/views/Ref",
                                "Rel:\\Old -> $/T/views/Rel", "Rel:\\Proj -> $/T/views/Rel"}));
    QCOMPARE(QString::fromStdString(session->Settings.GetValue("DuplicateDestinationPathWarning")),
             QString("false"));
}

QTEST_MAIN(StarTeamViewMappingTests)
#include "StarTeamViewMappingTests.moc"
