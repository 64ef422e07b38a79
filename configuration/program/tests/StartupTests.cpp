// Start-up: which plug-ins the window offers, in which order, for command lines and converter
// folders; and which plug-in claims which session of a file holding sessions of all six.
#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/program/ConverterRegistration.h"
#include "configuration/program/cvs/CVSConverterConfiguration.h"
#include "platform/core/Files.h"

#include <QComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

using namespace vantrel;
using namespace vantrel::configuration;
using namespace vantrel::configuration::testing;

// QTest keeps column values in QVariants, so the vector type has to be known to Qt's meta-type
// system before addColumn and QFETCH use it. The macro specialises a Qt template and therefore
// stands at global scope, ahead of the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// The order counts as much as the names: the tests compare whole lists, so a plug-in offered in
// another position fails them.
const QStringList AllSix = {"CVS", "Perforce", "StarTeam", "StarBase", "Subversion", "TFS"};

// One library file per plug-in, in the order of AllSix. The last name does not follow the pattern
// of the other five, so the names cannot be built from the display names.
const char* const ConverterFiles[] = {
    "libvantrel_converter_cvs.so",        "libvantrel_converter_perforce.so",
    "libvantrel_converter_starteam.so",   "libvantrel_converter_starbase.so",
    "libvantrel_converter_subversion.so", "libvantrel_tfs_converter.so"};

// Reads the display names in the window's own order, without sorting, so that the order of
// registration is tested too.
QStringList Offered(const ConfigurationMainForm& window) {
    QStringList names;
    for (const auto& plugin : window.Converters()) {
        names << QString::fromStdString(plugin->DisplayName());
    }
    return names;
}

void Touch(const QString& folder, const char* file) {
    std::ofstream(folder.toStdString() + "/" + file) << "converter";
}

// A file with one session per plug-in (the CVS one under the converter's older module name too).
const char* SixSessions = R"(<?xml version="1.0" encoding="utf-8"?>
<Migration>
  <Providers>
    <Provider Id="Cvs"><Type>vantrel_converter_cvs:CVSProviderFactory</Type></Provider>
    <Provider Id="OldCvs"><Type>vantrel_cvs_converter:CVSProviderFactory</Type></Provider>
    <Provider Id="Perforce"><Type>vantrel_converter_perforce:PerforceProviderFactory</Type></Provider>
    <Provider Id="StarTeam"><Type>vantrel_converter_starteam:StarTeamProviderFactory</Type></Provider>
    <Provider Id="StarBase"><Type>vantrel_converter_starbase:StarBaseProviderFactory</Type></Provider>
    <Provider Id="Svn"><Type>vantrel_converter_subversion:SVNProviderFactory</Type></Provider>
    <Provider Id="Tfs"><Type>vantrel_tfs_converter:TFSProviderFactory</Type></Provider>
  </Providers>
  <VC>
    <Sessions>
      <Session Id="cvs" Provider="Cvs"><Settings/><Mappings/><Source Server="cvs"><Module>m</Module></Source></Session>
      <Session Id="oldcvs" Provider="OldCvs"><Settings/><Mappings/><Source/></Session>
      <Session Id="perforce" Provider="Perforce"><Settings/><Mappings/><Source/></Session>
      <Session Id="starteam" Provider="StarTeam"><Settings/><Mappings/><Source/></Session>
      <Session Id="starbase" Provider="StarBase"><Settings/><Mappings/><Source/></Session>
      <Session Id="svn" Provider="Svn"><Settings/><Mappings/><Source/></Session>
      <Session Id="tfs" Provider="Tfs"><Settings/><Mappings/><Source server="a"/></Session>
    </Sessions>
  </VC>
</Migration>
)";

} // namespace

class StartupTests : public QObject {
    Q_OBJECT
private slots:
    // QTest pairs this slot with OfferedPlugins through the _data suffix and runs the test once
    // per row.
    void OfferedPlugins_data();
    void OfferedPlugins();
    void EachSessionIsClaimedByItsOwnPlugin();
    void AbsentConverterStillGivesPagesWithoutARunPage();
};

void StartupTests::OfferedPlugins_data() {
    QTest::addColumn<std::vector<std::string>>("arguments");
    QTest::addColumn<bool>("allFiles");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("no arguments, Subversion only")
        << std::vector<std::string>{} << false << QStringList{"Subversion"};
    // In the rows with allFiles false just the Subversion file exists, so all six names can come
    // from the switch alone. Here it is neither the first argument nor in lower case.
    QTest::newRow("switch in mixed case mid-line")
        << std::vector<std::string>{"config.xml", "--ALL-Converters", "-v"} << false << AllSix;
    // The switch is looked for as a substring, so letters before and after it do not matter.
    QTest::newRow("switch inside a longer word")
        << std::vector<std::string>{"x--all-convertersy"} << false << AllSix;
    // Near misses: the two halves stand in separate arguments, and the last word lacks the final
    // "s". None of them holds the whole switch, so the folder decides.
    QTest::newRow("other switches") << std::vector<std::string>{"--all", "converters", "--all-converter"}
                                    << false << QStringList{"Subversion"};
    // Installed files have the same effect as the switch; the row after this one shows that both
    // together do not list a plug-in twice.
    QTest::newRow("no arguments, all six installed") << std::vector<std::string>{} << true << AllSix;
    QTest::newRow("switch, all six installed")
        << std::vector<std::string>{"--all-converters"} << true << AllSix;
}

void StartupTests::OfferedPlugins() {
    QFETCH(std::vector<std::string>, arguments);
    QFETCH(bool, allFiles);
    QFETCH(QStringList, offered);
    QTemporaryDir folder;
    for (const char* file : ConverterFiles) {
        // The Subversion file is there in each row, so the folder is never empty.
        if (allFiles || std::string(file) == "libvantrel_converter_subversion.so") {
            Touch(folder.path(), file);
        }
    }
    ConfigurationMainForm window;
    // The third argument names the folders to search. Passing the temporary one makes the result
    // independent of converters installed on the machine.
    setwright::RegisterConverters(window, arguments, {folder.path().toStdString()});
    QCOMPARE(Offered(window), offered);
}

// Asks each plug-in about each session, so a session claimed by nobody and one claimed twice both
// show up.
void StartupTests::EachSessionIsClaimedByItsOwnPlugin() {
    pugi::xml_document document;
    QVERIFY(document.load_string(SixSessions));
    ConfigurationMainForm window;
    // The switch brings in all six plug-ins whatever is installed, which the loop below needs.
    setwright::RegisterConverters(window, {"--all-converters"});
    // Session id and the display name of its owner. The two CVS entries differ in the module name
    // of their provider, and both belong to the one CVS plug-in.
    const std::vector<std::pair<std::string, QString>> sessions = {{"cvs", "CVS"},
                                                                   {"oldcvs", "CVS"},
                                                                   {"perforce", "Perforce"},
                                                                   {"starteam", "StarTeam"},
                                                                   {"starbase", "StarBase"},
                                                                   {"svn", "Subversion"},
                                                                   {"tfs", "TFS"}};
    for (const auto& [id, owner] : sessions) {
        QStringList claimed;
        for (const auto& plugin : window.Converters()) {
            if (plugin->IsSessionOfThisType(document, id)) {
                claimed << QString::fromStdString(plugin->DisplayName());
            }
        }
        // Comparing lists rather than looking for the owner also catches a second claimant: if two
        // plug-ins claimed "svn", the list would hold two names. QCOMPARE returns on a mismatch,
        // so the first wrong session ends the test.
        QCOMPARE(claimed, QStringList{owner});
    }
}

// Opens the six-plug-in file, switches to the Perforce session and expects a message naming the
// library that is not there, with the session's remaining pages still shown.
void StartupTests::AbsentConverterStillGivesPagesWithoutARunPage() {
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/six.xml";
    core::WriteFileAtomically(path, SixSessions, 0600);
    ModalDriver driver;
    ConfigurationMainForm window;
    setwright::RegisterConverters(window, {"--all-converters"});
    window.show();
    // Opening shows the first session (CVS); its client may be missing here too, so any message is
    // answered.
    driver.Then(ModalDriver::Press(QMessageBox::Ok)).Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(window.OpenConfiguration(path));
    QTest::qWait(300);
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QComboBox* chooser = window.SessionChooser();
    chooser->setCurrentIndex(chooser->findText("perforce"));
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is sent by hand.
    emit chooser->activated(chooser->currentIndex());
    QTest::qWait(300);
    QVERIFY2(driver.Messages().join("\n").contains("libvantrel_converter_perforce.so"),
             qPrintable(driver.Messages().join("\n")));
    // The five pages are those left without the run page.
    QCOMPARE(window.Tabs()->count(), 5);
    const QString shot = QString::fromStdString(ScreenshotFolder()) + "/setwright-perforce-source.png";
    window.grab().save(shot);
    window.close();
}

QTEST_MAIN(StartupTests)
#include "StartupTests.moc"
