// Registering converter plug-ins and checking their client software.
#include "WindowFixture.h"

#include "configuration/common/ResourceStrings.h"
#include "platform/core/Files.h"
#include "runner/DependencyChecker.h"

#include <QAction>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>

using namespace vantrel;
using namespace vantrel::configuration;
using namespace vantrel::configuration::testing;

// Registers converter plug-ins with the main form and watches what it says when a plug-in file or
// its client program is absent. The form gets a DependencyChecker with a chosen environment, so
// the outcome does not hang on what the machine has installed. Most tests then start a new
// session. The queued steps must follow the order in which dialogs open: the new-session dialog
// first, then the message about the plug-in.
class PluginTests : public QObject {
    Q_OBJECT
private slots:
    void RegistrationKeepsInstalledPlugins_data();
    void RegistrationKeepsInstalledPlugins();
    void MissingClientAsksAboutTheDownload_data();
    void MissingClientAsksAboutTheDownload();
    void FileThatIsNoPluginIsNamed();
    void PresentFileThatIsNoPluginIsNamed();
    void FailingTfsClientCheckLeavesExitAndAbout();
    void DependencyCheckRunsOncePerPlugin();
};

namespace {

// A checker that sees the test plug-ins and no cvs program.
std::shared_ptr<runner::DependencyChecker> CheckerWithoutCvs() {
    // Starts from the environment a default checker works with and replaces just the program
    // search path. The plug-in files are still found this way, while a search for cvs finds
    // nothing.
    runner::DependencyChecker::Environment environment = runner::DependencyChecker().Where();
    environment.SearchPath = "/nonexistent-vantrel-path";
    return std::make_shared<runner::DependencyChecker>(environment);
}

} // namespace

// The expected lists keep the order of registration. A plug-in that is left out closes the gap:
// TFS, Missing, CVS becomes TFS, CVS.
void PluginTests::RegistrationKeepsInstalledPlugins_data() {
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("installed only") << false << QStringList{"TFS", "CVS"};
    QTest::newRow("show all") << true << QStringList{"TFS", "Missing", "CVS"};
}

void PluginTests::RegistrationKeepsInstalledPlugins() {
    QFETCH(bool, showAll);
    QFETCH(QStringList, listed);
    // A bare form instead of the fixture, because the fixture brings a converter of its own that
    // would show up in the list.
    ConfigurationMainForm window;
    // Set before the first registration, so the setting is in force for all three plug-ins.
    window.SetShowAllConverters(showAll);
    window.RegisterConverter(TfsPlugin());
    window.RegisterConverter(MissingPlugin());
    window.RegisterConverter(CvsPlugin());
    QStringList names;
    for (const auto& plugin : window.Converters()) {
        names << QString::fromStdString(plugin->DisplayName());
    }
    QCOMPARE(names, listed);
}

void PluginTests::MissingClientAsksAboutTheDownload_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("openFails");
    // Three ways through the question: refused, accepted, and accepted with an opener that reports
    // failure. In the last the opener is still called, so "opened" stays true.
    QTest::newRow("No opens nothing") << int(QMessageBox::No) << "" << false << false;
    QTest::newRow("Yes reaches the opener") << int(QMessageBox::Yes) << "http" << true << false;
    QTest::newRow("Yes with a failing opener names the address")
        << int(QMessageBox::Yes) << "http" << true << true;
}

void PluginTests::MissingClientAsksAboutTheDownload() {
    QFETCH(int, answer);
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QFETCH(bool, openFails);
    WindowFixture fixture(CheckerWithoutCvs());
    ConfigurationMainForm& window = *fixture.Window;
    window.RegisterConverter(CvsPlugin());
    std::vector<std::string> openedAddresses;
    // Replaces the real opener, so no browser starts. It records each address, and its return
    // value tells the form whether opening worked.
    window.SetUrlOpener([&](const std::string& url) {
        openedAddresses.push_back(url);
        return !openFails;
    });
    fixture.Driver.Then(FillNewSession(1, "cvs1"));
    fixture.Driver.Then(ModalDriver::Press(static_cast<QMessageBox::StandardButton>(answer)));
    // A failing opener brings one more box, which needs its own answer. In the other rows such a
    // box would have none queued and would turn up in Unexpected().
    if (openFails) {
        fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    window.NewAction()->trigger();
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(fixture.Driver.Unexpected(), QStringList());
    const QStringList messages = fixture.Driver.Messages();
    QVERIFY(messages.front().contains("cvs"));
    QVERIFY(messages.front().contains("Open the download page now?"));
    // Also guards the front() calls below, since a wrong count ends the test here.
    QCOMPARE(openedAddresses.size(), std::size_t(opened ? 1 : 0));
    if (opened) {
        // rfind with position 0 is a test for a prefix, so "http" also accepts an address that
        // starts with "https".
        QVERIFY(openedAddresses.front().rfind(address.toStdString(), 0) == 0);
    }
    if (openFails) {
        QVERIFY(messages.back().contains(QString::fromStdString(openedAddresses.front())));
    }
    // The session has its pages all the same.
    QCOMPARE(window.CurrentSession(), std::string("cvs1"));
    QCOMPARE(window.Tabs()->count(), 2);
    auto* configuration = window.SessionConfiguration("cvs1");
    // Two separate facts: the check has run, and its result was negative. A session of a converter
    // without its client still opens with both tabs.
    QVERIFY(configuration->DependenciesChecked);
    QVERIFY(!configuration->DependenciesAvailable);
}

void PluginTests::FileThatIsNoPluginIsNamed() {
    WindowFixture fixture;
    ConfigurationMainForm& window = *fixture.Window;
    // Without this the plug-in would not be listed, as the first test shows, and the new-session
    // dialog could not offer it.
    window.SetShowAllConverters(true);
    window.RegisterConverter(MissingPlugin());
    fixture.Driver.Then(FillNewSession(1, "odd"));
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    window.NewAction()->trigger();
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(fixture.Driver.Messages().size(), 1);
    QVERIFY2(fixture.Driver.Messages().front().contains("libvantrel_missing_converter.so"),
             qPrintable(fixture.Driver.Messages().front()));
    // A file that does not exist is a converter that is not installed; one that exists but
    // exports no converter id is no plug-in of ours.
    QVERIFY2(fixture.Driver.Messages().front().contains("not installed"),
             qPrintable(fixture.Driver.Messages().front()));
}

void PluginTests::PresentFileThatIsNoPluginIsNamed() {
    WindowFixture fixture;
    const std::string odd = fixture.PathIn("libvantrel_odd_converter.so");
    // The file exists under a plug-in's name but is plain text, so it cannot be loaded as a
    // library. Since it exists, the converter is listed without SetShowAllConverters.
    core::WriteFileAtomically(odd, "not a library", 0644);
    fixture.Window->RegisterConverter(std::make_unique<TestConverterConfiguration>(
        TestConverterTexts{odd, "Odd", "OddProviderFactory", "vantrel_odd_converter", "OddProvider"}));
    fixture.Driver.Then(FillNewSession(1, "odd"));
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    fixture.Window->NewAction()->trigger();
    QVERIFY(fixture.Driver.WaitUntilDone());
    // The whole list is compared: exactly one message, with the full path filled into the text for
    // a file that is no plug-in.
    QCOMPARE(fixture.Driver.Messages(), QStringList{QString::fromStdString(
                                            ResourceStrings::Format(ResourceStrings::NotAPlugIn(), {odd}))});
}

void PluginTests::FailingTfsClientCheckLeavesExitAndAbout() {
    runner::DependencyChecker::Environment environment;
    environment.LibraryFolders = {"/nonexistent-vantrel-lib"};
    auto checker = std::make_shared<runner::DependencyChecker>(environment);
    ModalDriver driver;
    // Queued before the form exists, because nothing after the constructor asks for this check:
    // building the form is enough to set it off.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    ConfigurationMainForm window(checker);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages().size(), 1);
    QVERIFY2(driver.Messages().front().contains("TFS client"), qPrintable(driver.Messages().front()));
    // Each action that would work on a configuration is off, while leaving the program and reading
    // about it remain possible.
    QVERIFY(!window.OpenAction()->isEnabled());
    QVERIFY(!window.NewAction()->isEnabled());
    QVERIFY(!window.SaveAction()->isEnabled());
    QVERIFY(!window.SaveAsAction()->isEnabled());
    QVERIFY(window.ExitAction()->isEnabled());
    QVERIFY(window.AboutAction()->isEnabled());
}

void PluginTests::DependencyCheckRunsOncePerPlugin() {
    WindowFixture fixture(CheckerWithoutCvs());
    ConfigurationMainForm& window = *fixture.Window;
    window.RegisterConverter(CvsPlugin());
    fixture.Driver.Then(FillNewSession(1, "cvs1"));
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::No));
    window.NewAction()->trigger();
    QVERIFY(fixture.Driver.WaitUntilDone());
    // The index is 1 because the fixture's own converter was registered first and holds index 0.
    QVERIFY(window.Converters()[1]->DependenciesChecked);
    // A second new session of that plug-in asks nothing more.
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::No)); // unsaved file: drop it
    // The second New meets two dialogs, the question about the unsaved file and then the
    // new-session dialog, and the steps are queued in that order.
    fixture.Driver.Then(FillNewSession(1, "cvs2"));
    window.NewAction()->trigger();
    QVERIFY(fixture.Driver.WaitUntilDone());
    // One question about the download and one about the unsaved file; the new-session dialogs are
    // not counted. A repeated dependency check would make it three.
    QCOMPARE(fixture.Driver.Messages().size(), 2);
    QCOMPARE(window.CurrentSession(), std::string("cvs2"));
}

QTEST_MAIN(PluginTests)
#include "PluginTests.moc"
