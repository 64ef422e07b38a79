// The session settings model and its page: what a load reads and repairs, what a save writes, and
// the grid driven by the keyboard.
#include "ModalDriver.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/PropertyGrid.h"
#include "configuration/common/SessionSettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

using namespace vantrel::configuration;
using vantrel::configuration::testing::ModalDriver;

// Checks how session settings travel between the XML file, the settings object and the property
// grid. One group of tests loads a small document through SessionSettingsPage, optionally changes
// the object, saves into the same document and compares the stored text. The other group drives
// the page's PropertyGrid with key presses and compares the text shown. Both read the modified
// flag from a ConfigurationMainForm that is built first and never handed to the page. A slot
// ending in _data is no test of its own: Qt Test calls it to fill the rows that the slot of the
// same name fetches.
class SettingsPageTests : public QObject {
    Q_OBJECT
private slots:
    void LoadAndSave_data();
    void LoadAndSave();
    void UnloadableSessions_data();
    void UnloadableSessions();
    void SubclassPropertiesComeFirst();
    void DescriptionFollowsTheSelection();
    void KeyboardEditsEachKind_data();
    void KeyboardEditsEachKind();
    void ReadOnlyRowsAreNeverEdited();
};

namespace {

// The settings text is pasted in as raw XML, so a caller passes whole Setting elements, or an
// empty string for a session that stores nothing yet. The id is fixed to s1, which is why the
// tests load and save "s1" throughout.
std::string Session(const std::string& settings) {
    return "<Migration><VC><Sessions><Session Id=\"s1\" Provider=\"p\"><Settings>" + settings +
           "</Settings><Mappings/></Session></Sessions></VC></Migration>";
}

// Separates a setting that is not stored from one stored with an empty value. An expectation such
// as "PrefixLabels=" therefore passes only if the save really wrote the element; without the
// marker, a save that left it out would read as the same empty text.
std::string Stored(pugi::xml_document& document, const std::string& key) {
    auto container = ConverterConfiguration::FindSession(document, "s1").child("Settings");
    if (!SessionSettingsPage::HasSetting(container, key)) {
        return "<absent>";
    }
    return SessionSettingsPage::ReadSettingText(container, key);
}

// A plug-in's settings: its own category and descriptions, a property hidden from the grid and a
// read-only one.
class ProbeSettings : public SessionSettings {
public:
    std::optional<std::string> m_szServer;
    bool m_bBrowser = true;
    std::int32_t m_iBuild = 7;

    // The descriptors are built afresh on each call but point at this object's members, so a Set
    // through one of them changes the object itself, and the object has to outlive them. The
    // probe's own entries go in before the base ones, and that order is what the page is expected
    // to keep.
    std::vector<PropertyDescriptor> Properties() override {
        std::vector<PropertyDescriptor> own;
        auto server = StringProperty("Server", &m_szServer);
        server.Category = "Performance";
        server.DescriptionKey = "VCSessionSettingServer";
        server.Description = "Where the probe's server is.";
        own.push_back(server);
        auto browser = BoolProperty("Browser", &m_bBrowser);
        // The mark hides the property from the grid and from the load, but not from the save: a
        // stored "false" leaves m_bBrowser at true, and the next save overwrites the file with
        // "true".
        browser.HasBrowsableMark = true;
        own.push_back(browser);
        auto build = Int32Property("Build", &m_iBuild);
        // A descriptor without a setter is what makes a row read-only. The load then skips it, so
        // a stored 9 leaves m_iBuild at 7, and its value cell loses the editable flag.
        build.Set = nullptr;
        build.Category = "Performance";
        own.push_back(build);
        auto base = SessionSettings::Properties();
        own.insert(own.end(), base.begin(), base.end());
        return own;
    }
};

} // namespace

void SettingsPageTests::LoadAndSave_data() {
    QTest::addColumn<QString>("stored");    // the settings elements of the file
    QTest::addColumn<QString>("edit");      // key=value set on the object before saving
    QTest::addColumn<QStringList>("saved"); // key=value expected in the file after the save
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("message"); // part of the one message the load shows, or empty
    // An empty container gets the defaults on save, yet the load does not count as a change:
    // filling in absent settings leaves the window unmodified, unlike repairing a bad value. The
    // entries that end in "=" are stored with an empty value.
    QTest::newRow("new session writes every default") << ""
                                                      << "" << QStringList{"SkipAnalysis=false",
                                                                           "ItemExistsHandler=ChangeToEdit",
                                                                           "FileDownloadRetryCount=3",
                                                                           "PrefixLabels=",
                                                                           "ScannedPaths=",
                                                                           "SessionContinuationWarning=true",
                                                                           "LoggingMode=Normal"}
                                                      << false << "";
    // Correcting the case is silent but still marks the window modified, because the text in the
    // file differs from what a save will write.
    QTest::newRow("lower-case member name loads as that member, canonical on save")
        << "<Setting Key=\"ItemExistsHandler\" Value=\"changetoedit\"/>"
        << "" << QStringList{"ItemExistsHandler=ChangeToEdit"} << true << "";
    // The repair does not fall back on the default. The default is ChangeToEdit, as the first row
    // shows, but an unknown name turns into Fail, so the user has to be told about it. The integer
    // row below works alike: "many" gives 0, not the default 3.
    QTest::newRow("unknown member becomes the lowest, named in the message")
        << "<Setting Key=\"ItemExistsHandler\" Value=\"Sometimes\"/>"
        << "" << QStringList{"ItemExistsHandler=Fail"} << true
        << "ItemExistsHandler: \"Sometimes\" becomes Fail";
    QTest::newRow("integer that is no number becomes 0, named in the message")
        << "<Setting Key=\"FileDownloadRetryCount\" Value=\"many\"/>"
        << "" << QStringList{"FileDownloadRetryCount=0"} << true
        << "FileDownloadRetryCount: \"many\" becomes 0";
    // A boolean in another case is accepted without marking the window, although the save rewrites
    // "TRUE" as "true". Names of enumeration members are treated differently, see the row with
    // changetoedit.
    QTest::newRow("missing setting keeps the default")
        << "<Setting Key=\"SkipAnalysis\" Value=\"TRUE\"/>"
        << "" << QStringList{"SkipAnalysis=true", "SkipLabelFailures=true"} << false << "";
    // A negative retry count that is already in the file survives load and save as it is. The
    // lower bound of 0 belongs to the grid's spin box and not to the loading code.
    QTest::newRow("stored values are read")
        << "<Setting Key=\"PrefixLabels\" Value=\"mig-\"/><Setting Key=\"LoggingMode\" Value=\"Verbose\"/>"
           "<Setting Key=\"FileDownloadRetryCount\" Value=\"-2\"/>"
        << "" << QStringList{"PrefixLabels=mig-", "LoggingMode=Verbose", "FileDownloadRetryCount=-2"} << false
        << "";
    QTest::newRow("back-dating passes the client check silently")
        << ""
        << "BackDateTimestamps=true" << QStringList{"BackDateTimestamps=true"} << false << "";
    QTest::newRow("user-mapping path typed with blanks is stored trimmed")
        << ""
        << "UserMappingFile=  /srv/vantrel/users.xml  "
        << QStringList{"UserMappingFile=/srv/vantrel/users.xml"} << false << "";
}

void SettingsPageTests::LoadAndSave() {
    QFETCH(QString, stored);
    QFETCH(QString, edit);
    QFETCH(QStringList, saved);
    QFETCH(bool, modified);
    QFETCH(QString, message);
    // The page is given no window, yet a repair during its load shows up in window.IsModified(),
    // so the window has to exist before LoadPage runs.
    ConfigurationMainForm window;
    window.show();
    pugi::xml_document document;
    QVERIFY(document.load_string(Session(stored.toStdString()).c_str()));
    auto settings = std::make_shared<SessionSettings>();
    SessionSettingsPage page(settings);
    ModalDriver driver;
    // The answer is queued before the load because a modal box holds up the code that opened it
    // until something closes it. Rows without a message queue nothing, so a box that appears there
    // is caught by the checks on Messages() and Unexpected().
    if (!message.isEmpty()) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    page.LoadPage(document, "s1");
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(window.IsModified(), modified);
    if (!message.isEmpty()) {
        QCOMPARE(driver.Messages().size(), 1);
        QVERIFY2(driver.Messages().front().contains(message), qPrintable(driver.Messages().front()));
        QVERIFY(driver.Messages().front().contains("s1"));
    } else {
        QCOMPARE(driver.Messages(), QStringList());
    }
    // The edit goes straight to the property's setter and passes no editor of the grid. Whatever
    // trims the blanks around the user-mapping path must therefore sit in the setter or in the
    // save. Kinds other than Bool receive a text value, so an edit row for an integer would need a
    // branch of its own.
    if (!edit.isEmpty()) {
        const auto key = edit.section('=', 0, 0).toStdString();
        // Takes everything after the first "=", so a value may itself contain that sign.
        const auto value = edit.section('=', 1).toStdString();
        for (auto& property : settings->Properties()) {
            if (property.Name == key) {
                if (property.Kind == PropertyKind::Bool) {
                    property.Set(PropertyValue(value == "true"));
                } else {
                    property.Set(PropertyValue(std::optional<std::string>(value)));
                }
            }
        }
    }
    page.SavePage(document, "s1");
    QCOMPARE(driver.Unexpected(), QStringList());
    for (const auto& expected : saved) {
        QCOMPARE(QString::fromStdString(Stored(document, expected.section('=', 0, 0).toStdString())),
                 expected.section('=', 1));
    }
    // Every property is stored, each once.
    auto container = ConverterConfiguration::FindSession(document, "s1").child("Settings");
    // SessionSettings has 23 properties; one added there or taken away changes this number.
    // Counting the elements also catches a save that appends a second Setting beside a stored one
    // instead of replacing it, which the lookups by key above would not notice.
    QCOMPARE(int(std::distance(container.children("Setting").begin(), container.children("Setting").end())),
             23);
}

// Neither case can be repaired, so the load throws. A bad boolean differs here from a bad integer
// or enumeration name, which become 0 or the lowest member with a message.
void SettingsPageTests::UnloadableSessions_data() {
    QTest::addColumn<QString>("xml");
    QTest::newRow("stored boolean that is no boolean")
        << QString::fromStdString(Session("<Setting Key=\"SkipAnalysis\" Value=\"yes\"/>"));
    QTest::newRow("no settings container")
        << "<Migration><VC><Sessions><Session Id=\"s1\" Provider=\"p\"/></Sessions></VC></Migration>";
}

void SettingsPageTests::UnloadableSessions() {
    QFETCH(QString, xml);
    pugi::xml_document document;
    QVERIFY(document.load_string(xml.toUtf8().constData()));
    SessionSettingsPage page(std::make_shared<SessionSettings>());
    try {
        page.LoadPage(document, "s1");
        QFAIL("the load did not fail");
    } catch (const std::exception& e) {
        // One check serves both rows: the bad boolean has to be named by its key, while the
        // session without a container has to mention the settings. The comparison is
        // case-sensitive.
        QVERIFY(QString(e.what()).contains("SkipAnalysis") || QString(e.what()).contains("settings"));
    }
}

void SettingsPageTests::SubclassPropertiesComeFirst() {
    ConfigurationMainForm window;
    auto settings = std::make_shared<ProbeSettings>();
    pugi::xml_document document;
    QVERIFY(document.load_string(Session("<Setting Key=\"Server\" Value=\"probe:1\"/>"
                                         "<Setting Key=\"Browser\" Value=\"false\"/>"
                                         "<Setting Key=\"Build\" Value=\"9\"/>")
                                     .c_str()));
    SessionSettingsPage page(settings);
    page.LoadPage(document, "s1");
    QCOMPARE(settings->m_szServer.value_or(""), std::string("probe:1"));
    QCOMPARE(settings->m_bBrowser, true); // the marked property is never loaded
    QCOMPARE(settings->m_iBuild, 7);      // nor is a read-only one
    QVERIFY(!page.Grid()->ValueIndex("Browser").isValid());
    QVERIFY(page.Grid()->ValueIndex("Server").isValid());
    // A value cell's parent is the row of its category, so the parent's display text tells where
    // the property was filed.
    QCOMPARE(page.Grid()->ValueIndex("Server").parent().data().toString(), QString("Performance"));
    QCOMPARE(page.Grid()->ValueIndex("ScannedPaths").parent().data().toString(), QString("Misc"));
    page.SavePage(document, "s1");
    QCOMPARE(Stored(document, "Browser"), std::string("true")); // but it is saved
    QCOMPARE(Stored(document, "Build"), std::string("7"));
    auto container = ConverterConfiguration::FindSession(document, "s1").child("Settings");
    QCOMPARE(std::string(container.first_child().attribute("Key").value()), std::string("Server"));
}

// No session is loaded here: the grid has its rows as soon as the page is built from the settings
// object. Name cell and value cell both have to bring up the description. ScannedPaths has none
// and is selected right after Server, so the box must be emptied and not keep the old text.
void SettingsPageTests::DescriptionFollowsTheSelection() {
    auto settings = std::make_shared<ProbeSettings>();
    SessionSettingsPage page(settings);
    page.show();
    PropertyGrid* grid = page.Grid();
    grid->setCurrentIndex(grid->ValueIndex("SkipAnalysis").siblingAtColumn(0));
    QVERIFY(page.DescriptionBox()->toPlainText().contains("Skip the analysis"));
    grid->setCurrentIndex(grid->ValueIndex("Server"));
    QCOMPARE(page.DescriptionBox()->toPlainText(), QString("Where the probe's server is."));
    grid->setCurrentIndex(grid->ValueIndex("ScannedPaths"));
    QCOMPARE(page.DescriptionBox()->toPlainText(), QString());
    grid->setCurrentIndex(grid->ValueIndex("Server").parent());
    QCOMPARE(page.DescriptionBox()->toPlainText(), QString());
}

// The keys column is a small script split at blanks, so typed text cannot contain one. The
// expected column holds what the grid shows, which is "True" where the file would store "true".
void SettingsPageTests::KeyboardEditsEachKind_data() {
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("changed");
    QTest::newRow("Space flips a bool") << "SkipMigration"
                                        << "space"
                                        << "True" << true;
    QTest::newRow("F2, Space, Enter on a bool's check box") << "DropLongPaths"
                                                            << "f2 space enter"
                                                            << "True" << true;
    QTest::newRow("F2 on an enumeration, Down, Enter") << "LoggingMode"
                                                       << "f2 down enter"
                                                       << "Verbose" << true;
    QTest::newRow("Enter on an integer, typed, Enter") << "FileDownloadRetryCount"
                                                       << "enter type:12 enter"
                                                       << "12" << true;
    // Fewer than no retries are none: the count's spin box takes no minus sign.
    QTest::newRow("a retry count takes nothing below 0") << "FileDownloadRetryCount"
                                                         << "enter type:-2 enter"
                                                         << "2" << true;
    QTest::newRow("F2 on a text, typed, Enter") << "PrefixLabels"
                                                << "f2 type:mig- enter"
                                                << "mig-" << true;
    QTest::newRow("Escape cancels a text edit") << "PrefixLabels"
                                                << "f2 type:mig- escape"
                                                << "" << false;
}

void SettingsPageTests::KeyboardEditsEachKind() {
    QFETCH(QString, property);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(bool, changed);
    ConfigurationMainForm window;
    auto settings = std::make_shared<SessionSettings>();
    auto page = std::make_unique<SessionSettingsPage>(settings);
    page->resize(700, 500);
    page->show();
    // Keyboard focus needs an active window, and the loop below finds its target through the focus
    // widget. Without this wait the first key could go out before the page has focus.
    QApplication::setActiveWindow(page.get());
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    PropertyGrid* grid = page->Grid();
    grid->setFocus();
    grid->setCurrentIndex(grid->ValueIndex(property.toStdString()).siblingAtColumn(0));
    for (const QString& key : keys.split(' ')) {
        // The target is looked up again for every key, because F2 or Enter opens an editor that
        // takes the focus and a closing editor gives it back. The grid is the fallback while
        // nothing has focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
        if (key == "space") {
            QTest::keyClick(target, Qt::Key_Space);
        } else if (key == "f2") {
            QTest::keyClick(target, Qt::Key_F2);
        } else if (key == "enter") {
            QTest::keyClick(target, Qt::Key_Return);
        } else if (key == "escape") {
            QTest::keyClick(target, Qt::Key_Escape);
        } else if (key == "down") {
            QTest::keyClick(target, Qt::Key_Down);
        } else if (key.startsWith("type:")) {
            // Selecting the old content makes the typed text replace it. Otherwise the digits of
            // 12 would be added to the 3 already in the box.
            if (auto* spin = qobject_cast<QSpinBox*>(target)) {
                spin->selectAll();
            } else if (auto* line = qobject_cast<QLineEdit*>(target)) {
                line->selectAll();
            }
            QTest::keyClicks(target, key.mid(5));
        }
        // Lets the event loop run so that an editor can open or close and the focus can move
        // before the next key picks its target.
        QTest::qWait(10);
    }
    QCOMPARE(grid->ValueText(property.toStdString()), expected);
    QCOMPARE(window.IsModified(), changed);
}

// Sends both keys that open an editor on a writable row and then looks for one in two ways: as the
// cell's own widget, and as a spin box anywhere below the grid, the editor an integer row gets.
void SettingsPageTests::ReadOnlyRowsAreNeverEdited() {
    ConfigurationMainForm window;
    auto settings = std::make_shared<ProbeSettings>();
    auto page = std::make_unique<SessionSettingsPage>(settings);
    page->show();
    QApplication::setActiveWindow(page.get());
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    PropertyGrid* grid = page->Grid();
    const QModelIndex build = grid->ValueIndex("Build");
    QVERIFY(!(build.flags() & Qt::ItemIsEditable));
    grid->setFocus();
    grid->setCurrentIndex(build);
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(!grid->indexWidget(build) && !grid->findChild<QSpinBox*>());
    QCOMPARE(settings->m_iBuild, 7);
    QVERIFY(!window.IsModified());
}

// Creates the QApplication the widgets need and runs the slots in the order of their declaration.
// The moc output is included below because the Q_OBJECT class is defined in a source file and not
// in a header.
QTEST_MAIN(SettingsPageTests)
#include "SettingsPageTests.moc"
