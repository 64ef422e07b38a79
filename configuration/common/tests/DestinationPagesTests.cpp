// The destination TFS page with its collection picker and the database page: what they load,
// show and save, the one server list and database model per file, and Create Database.
#include "ModalDriver.h"
#include "WindowFixture.h"

#include "configuration/common/CollectionPickerDialog.h"
#include "configuration/common/DatabasePage.h"
#include "configuration/common/TfsServerPage.h"

#include "platform/core/Files.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

using namespace vantrel;
using namespace vantrel::configuration;
using namespace vantrel::configuration::testing;

// Drives the main window to check what the destination server page and the database page load,
// show and write back. A test opens a file or creates a new session, finds its page with
// ShownPage, brings the tab to the front, and clicks or types into the widgets. Answers to modal
// windows are queued on the driver before the click that raises them, and WaitUntilDone confirms
// that they were used. Results are mostly judged from outside, by parsing the saved file again,
// reading its raw text or opening the created database.
class DestinationPagesTests : public QObject {
    Q_OBJECT
private slots:
    void CollectionsAddedByTypedFolderGetUniqueNames();
    void ServerPageLoadsAndSaves_data();
    void ServerPageLoadsAndSaves();
    void TwoSessionsOfOneFileKeepAnUnsavedServer();
    void DatabasePageLoadsAndSaves_data();
    void DatabasePageLoadsAndSaves();
    void EveryDatabaseEditMarksTheFile();
    void SessionsShareOneDatabaseModel();
    void UnreadableConnectionStringMakesTheSessionUnloadable();
    void CreateDatabaseOnMissingAndExisting();
    void CreateDatabaseOfANeverSavedFileAsksToSaveFirst();
    void CreateDatabaseInAMissingFolderSaysWhy();
};

namespace {

// A collection filled from one of the demo's fixture scripts, in a folder of that name.
std::string MakeCollection(const std::string& folder, const std::string& script = "source.tfs") {
    // The folder's last part becomes the name shown for the server, as "a/tfs" gives "tfs". Only
    // the URI leaves this function; the collection's folder stays on disk for the page to find.
    auto collection = tfs::TfsTeamProjectCollection::Create(folder);
    tfs::FixtureScript(*collection)
        .ApplyFile(std::string(VANTREL_SOURCE_DIR) + "/runner/demo/fixtures/" + script);
    return collection->Uri();
}

// Types each location into the picker and presses OK, until the picker closes (a refused one
// raises its message inside the click, which the driver answers).
ModalDriver::Answer PickCollection(const QStringList& locations) {
    // The list is captured by value because the answer runs later, when the caller's list may be
    // gone.
    return [locations](QWidget* widget) {
        // A QPointer turns null when the picker is destroyed, which an OK click can bring about; a
        // plain pointer would dangle in the check at the top of the next turn.
        QPointer<CollectionPickerDialog> picker = qobject_cast<CollectionPickerDialog*>(widget);
        if (!picker) {
            qWarning("not the collection picker: %s", qPrintable(DialogText(widget)));
            return;
        }
        for (const QString& location : locations) {
            // An accepted location closes the picker, and the locations after it are then left
            // untyped.
            if (!picker || !picker->isVisible()) {
                return;
            }
            // Typing adds to what the box holds, so a refused location left there would run into
            // the next one.
            picker->LocationBox()->clear();
            QTest::keyClicks(picker->LocationBox(), location);
            QTest::mouseClick(picker->OkButton(), Qt::LeftButton);
        }
    };
}

ModalDriver::Answer PickCollection(const QString& location) {
    return PickCollection(QStringList{location});
}

std::string SavedText(const std::string& path) {
    return core::ReadFile(path);
}

// A file of one session "s1" with the given servers, target and database elements.
std::string OneSession(const std::string& servers, const std::string& target, const std::string& database) {
    // The parts go in as raw XML, and an empty string leaves the element out altogether, which is
    // how the tests get files without servers, a target or a database.
    return "<?xml version=\"1.0\"?><Migration><Providers><Provider Id=\"TfsProvider\"><Type>"
           "vantrel_tfs_converter:TFSProviderFactory</Type></Provider></Providers>" +
           servers + database +
           "<VC><Sessions><Session Id=\"s1\" Provider=\"TfsProvider\"><Settings/><Mappings/>" + target +
           "</Session></Sessions></VC></Migration>";
}

std::string WriteFile(WindowFixture& fixture, const std::string& name, const std::string& text) {
    const std::string path = fixture.PathIn(name);
    core::WriteFileAtomically(path, text, 0600);
    return path;
}

} // namespace

void DestinationPagesTests::CollectionsAddedByTypedFolderGetUniqueNames() {
    WindowFixture fixture(nullptr, true);
    ConfigurationMainForm& window = *fixture.Window;
    const std::string first = MakeCollection(fixture.PathIn("a/tfs"));
    // Both folders end in "tfs", so the two collections want the same server name.
    const std::string second = MakeCollection(fixture.PathIn("b/tfs"), "target.tfs");
    fixture.Driver.Then(FillNewSession(0, "s1"));
    window.NewAction()->trigger();
    QVERIFY(fixture.Driver.WaitUntilDone());
    auto* page = ShownPage<TfsServerPage>(window);
    QVERIFY(page);
    ShowTabOf(window, page);

    // A folder without a collection is named, and the picker stays open for another try.
    fixture.Driver
        .Then(PickCollection(QStringList{QString::fromStdString(fixture.PathIn("nothing")),
                                         QString::fromStdString(fixture.PathIn("a/tfs"))}))
        .Then(ModalDriver::Press(QMessageBox::Ok));
    // While the picker is up, the first location is refused, its message is closed by the second
    // queued answer, and the next location is accepted.
    QTest::mouseClick(page->AddServerButton(), Qt::LeftButton);
    QVERIFY(fixture.Driver.WaitUntilDone());
    QVERIFY2(fixture.Driver.Messages().join("\n").contains(QString::fromStdString(fixture.PathIn("nothing"))),
             qPrintable(fixture.Driver.Messages().join("\n")));
    // The second collection has the same display name: it gets a numbered one, by its URI.
    fixture.Driver.Then(PickCollection(QString::fromStdString(second)));
    QTest::mouseClick(page->AddServerButton(), Qt::LeftButton);
    QVERIFY(fixture.Driver.WaitUntilDone());
    // The first one again adds nothing and selects it.
    fixture.Driver.Then(PickCollection(QString::fromStdString(first)));
    QTest::mouseClick(page->AddServerButton(), Qt::LeftButton);
    QVERIFY(fixture.Driver.WaitUntilDone());
    QVERIFY(fixture.Driver.Unexpected().isEmpty());

    const auto servers = page->ServerList()->Servers();
    QCOMPARE(servers.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(servers[0].Name), QString("tfs"));
    QCOMPARE(QString::fromStdString(servers[1].Name), QString("tfs (2)"));
    // The location was typed as a plain folder, yet the entry holds the collection's URI. Typing
    // that URI later therefore finds this entry again instead of adding one.
    QCOMPARE(servers[0].Uri, first);
    QCOMPARE(page->ServerChooser()->count(), 2);
    QCOMPARE(page->ServerChooser()->currentIndex(), 0);
    QCOMPARE(QString::fromStdString(page->SelectedServerName()), QString("tfs"));

    // Choosing the second one in the chooser makes it the target; the file says so once saved.
    page->ServerChooser()->setCurrentIndex(1);
    // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    emit page->ServerChooser()->activated(1);
    QCOMPARE(QString::fromStdString(page->SelectedServerName()), QString("tfs (2)"));
    const std::string path = fixture.PathIn("saved.xml");
    // The file has never been saved, so saving asks for a path.
    fixture.Driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
    QVERIFY(window.SaveConfiguration());
    QVERIFY(fixture.Driver.WaitUntilDone());
    auto parsed = toolkit::MigrationConfiguration::Parse(path);
    QCOMPARE(parsed->TfsServers().size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(parsed->TfsServers()[1].Uri), QString::fromStdString(second));
    QCOMPARE(QString::fromStdString(parsed->VC()->Sessions[0].Target.Server), QString("tfs (2)"));
}

void DestinationPagesTests::ServerPageLoadsAndSaves_data() {
    QTest::addColumn<QString>("target");   // the Target element as stored
    QTest::addColumn<QString>("action");   // what the user does
    QTest::addColumn<int>("chooserIndex"); // shown after loading
    QTest::addColumn<QString>("saved");    // expected in the saved file
    const QString servers = "<TfsServers><Server Name=\"one\"><Uri>file:///one</Uri></Server>"
                            "<Server Name=\"two\"><Uri>file:///two</Uri><UseStoredCredentials>true"
                            "</UseStoredCredentials></Server></TfsServers>";
    Q_UNUSED(servers);
    QTest::newRow("listed server is selected") << "<Target Server=\"one\"><Workspace>w</Workspace></Target>"
                                               << "" << 0 << "<Target Server=\"one\">";
    // The chooser has no entry for "gone", hence -1, but the name must not be lost just because
    // the list does not know it.
    QTest::newRow("unlisted name loads unselected and saves unchanged")
        << "<Target Server=\"gone\"><Workspace>w</Workspace></Target>"
        << "" << -1 << "<Target Server=\"gone\">";
    // The box means default credentials, so it is the opposite of the stored flag: true in the
    // file shows an unticked box.
    QTest::newRow("stored credentials clear the box")
        << "<Target Server=\"two\"/>"
        << "" << 1 << "<UseStoredCredentials>true</UseStoredCredentials>";
    // Server two carries the flag from the start, so the expected text has to begin at server one
    // to prove anything. It runs over three lines and therefore depends on the writer's line
    // breaks and indentation.
    QTest::newRow("clearing the box stores the flag")
        << "<Target Server=\"one\"/>"
        << "untick" << 0
        << "<Server Name=\"one\">\n      <Uri>file:///one</Uri>\n      <UseStoredCredentials>true";
    // Without a Target in the file nothing is selected, and saving writes the element with an
    // empty Server.
    QTest::newRow("no target element is written when saving") << ""
                                                              << "" << -1 << "<Target Server=\"\">";
    QTest::newRow("workspace root is normalised but kept")
        << "<Target Server=\"one\"><WorkspaceRoot>file:///srv/ws</WorkspaceRoot></Target>"
        << "" << 0 << "<WorkspaceRoot>/srv/ws</WorkspaceRoot>";
}

void DestinationPagesTests::ServerPageLoadsAndSaves() {
    QFETCH(QString, target);
    QFETCH(QString, action);
    QFETCH(int, chooserIndex);
    QFETCH(QString, saved);
    WindowFixture fixture(nullptr, true);
    ConfigurationMainForm& window = *fixture.Window;
    const std::string path =
        WriteFile(fixture, "one.xml",
                  OneSession("<TfsServers><Server Name=\"one\"><Uri>file:///one</Uri></Server>"
                             "<Server Name=\"two\"><Uri>file:///two</Uri><UseStoredCredentials>true"
                             "</UseStoredCredentials></Server></TfsServers>",
                             target.toStdString(), ""));
    QVERIFY(window.OpenConfiguration(path));
    auto* page = ShownPage<TfsServerPage>(window);
    QVERIFY(page);
    ShowTabOf(window, page);
    QCOMPARE(page->ServerChooser()->currentIndex(), chooserIndex);
    // Loading fills the widgets, and none of those changes may count as an edit by the user.
    QVERIFY(!window.IsModified());
    // Forgetting credentials applies to stored ones, so the button is enabled exactly when the box
    // is unticked.
    QCOMPARE(page->ForgetCredentialsButton()->isEnabled(), !page->DefaultCredentialsBox()->isChecked());
    if (action == "untick") {
        int changed = 0;
        auto counter = page->ServerList()->ServerChanged.Connect([&](const TfsServerEntry&) { ++changed; });
        // The click is aimed near the left edge, at the check mark: the centre of a wide check box
        // can lie beyond its label, where Qt takes no click.
        QTest::mouseClick(page->DefaultCredentialsBox(), Qt::LeftButton, {}, QPoint(8, 12));
        QCOMPARE(changed, 2); // every entry, changed or not
        QVERIFY(page->ForgetCredentialsButton()->isEnabled());
        QVERIFY(window.IsModified());
        fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
        QTest::mouseClick(page->ForgetCredentialsButton(), Qt::LeftButton);
        QVERIFY(fixture.Driver.WaitUntilDone());
        QVERIFY(fixture.Driver.Messages().join("").contains("No credentials are stored"));
    }
    QVERIFY(window.SaveConfiguration());
    QVERIFY(fixture.Driver.Unexpected().isEmpty());
    // The raw text is searched, not the parsed model, since some rows are about how an element is
    // written.
    const QString text = QString::fromStdString(SavedText(path));
    QVERIFY2(text.contains(saved), qPrintable(text));
    toolkit::MigrationConfiguration::Parse(path);
}

void DestinationPagesTests::TwoSessionsOfOneFileKeepAnUnsavedServer() {
    WindowFixture fixture(nullptr, true);
    ConfigurationMainForm& window = *fixture.Window;
    const std::string uri = MakeCollection(fixture.PathIn("added"));
    const std::string path = fixture.CopyFixture("two-sessions.xml", "two.xml");
    QVERIFY(window.OpenConfiguration(path));
    auto* mainPage = ShownPage<TfsServerPage>(window);
    ShowTabOf(window, mainPage);
    fixture.Driver.Then(PickCollection(QString::fromStdString(uri)));
    QTest::mouseClick(mainPage->AddServerButton(), Qt::LeftButton);
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(QString::fromStdString(mainPage->SelectedServerName()), QString("added"));

    // The second session's pages are built now: the list keeps the server added but not saved.
    window.SessionChooser()->setCurrentIndex(1);
    auto* releasePage = ShownPage<TfsServerPage>(window);
    QVERIFY(releasePage && releasePage != mainPage);
    ShowTabOf(window, releasePage);
    // Two servers come from the file and one from the first session's page.
    QCOMPARE(releasePage->ServerChooser()->count(), 3);
    // The list is shared but the selection is not: adding a server on one session's page must not
    // move the other's target.
    QCOMPARE(QString::fromStdString(releasePage->SelectedServerName()), QString("target"));
    QVERIFY(window.SaveConfiguration());
    auto parsed = toolkit::MigrationConfiguration::Parse(path);
    QCOMPARE(parsed->TfsServers().size(), std::size_t(3));
    QVERIFY(parsed->FindServer("added"));
    // One save writes both sessions, each with its own target.
    QCOMPARE(QString::fromStdString(parsed->VC()->Sessions[0].Target.Server), QString("added"));
    QCOMPARE(QString::fromStdString(parsed->VC()->Sessions[1].Target.Server), QString("target"));

    // Another file is another list.
    QVERIFY(window.OpenConfiguration(fixture.CopyFixture("two-sessions.xml", "other.xml")));
    QCOMPARE(ShownPage<TfsServerPage>(window)->ServerList()->Servers().size(), std::size_t(2));
}

void DestinationPagesTests::DatabasePageLoadsAndSaves_data() {
    QTest::addColumn<QString>("database"); // the Database element as stored
    QTest::addColumn<QString>("timeout");  // typed into the timeout box ("" = left)
    QTest::addColumn<bool>("integrated");  // shown
    QTest::addColumn<QString>("server");   // shown
    QTest::addColumn<QString>("saved");    // the saved connection string
    // Text that is no number gives 300, while a box left alone, as in the next two rows, gives 15
    // when the string names no timeout. The new keyword goes to the end.
    QTest::newRow("timeout that is no number")
        << "<Database><ConnectionString>Data Source=db1;Initial Catalog=m;Integrated "
           "Security=True</ConnectionString></Database>"
        << "soon" << true << "db1"
        << "Data Source=db1;Initial Catalog=m;Integrated Security=True;Connect Timeout=300";
    // The string lacks a server and a name, so they come from the elements. Keywords already there
    // keep their place and missing ones follow: Integrated Security first, with SSPI rewritten as
    // True, then Connect Timeout=15, Data Source=db2 and Initial Catalog=n.
    QTest::newRow("server from the element without a data source")
        << "<Database><Server>db2</Server><Name>n</Name><ConnectionString>Integrated "
           "Security=SSPI</ConnectionString></Database>"
        << "" << true << "db2"
        << "Integrated Security=True;Connect Timeout=15;Data Source=db2;Initial Catalog=n";
    // Server and Database count as other spellings of Data Source and Initial Catalog: they are
    // kept as written and not added a second time. User ID and Password disappear because
    // integrated security is on.
    QTest::newRow("integrated security writes no user or password")
        << "<Database><ConnectionString>Server=db3;Database=m;Integrated Security=true;User "
           "ID=u;Password=p</ConnectionString></Database>"
        << "" << true << "db3"
        << "Server=db3;Database=m;Integrated Security=True;Connect Timeout=15";
    // The short names uid and pwd are kept as written. The password holds a semicolon, so it must
    // stay quoted, though the single quotes come back as double ones. No catalog was given, so an
    // empty one is appended after the typed timeout of 30.
    QTest::newRow("user and password, unknown keywords kept")
        << "<Database Provider=\"sqlite\"><ConnectionString>File=run.db;Data "
           "Source=x;uid=me;pwd='a;b';App=set</ConnectionString></Database>"
        << "30" << false << "x"
        << "File=run.db;Data Source=x;uid=me;pwd=\"a;b\";App=set;Connect Timeout=30;Initial Catalog=";
}

void DestinationPagesTests::DatabasePageLoadsAndSaves() {
    QFETCH(QString, database);
    QFETCH(QString, timeout);
    QFETCH(bool, integrated);
    QFETCH(QString, server);
    QFETCH(QString, saved);
    WindowFixture fixture(nullptr, true);
    ConfigurationMainForm& window = *fixture.Window;
    const std::string path = WriteFile(fixture, "db.xml", OneSession("", "", database.toStdString()));
    QVERIFY(window.OpenConfiguration(path));
    auto* page = ShownPage<DatabasePage>(window);
    QVERIFY(page);
    ShowTabOf(window, page);
    QCOMPARE(page->IntegratedSecurityBox()->isChecked(), integrated);
    QCOMPARE(page->UserBox()->isEnabled(), !integrated);
    QCOMPARE(page->ServerBox()->text(), server);
    QCOMPARE(page->PasswordBox()->echoMode(), QLineEdit::Password);
    if (!timeout.isEmpty()) {
        // Selecting first makes the typed text replace the shown timeout instead of joining it.
        page->TimeoutBox()->selectAll();
        QTest::keyClicks(page->TimeoutBox(), timeout);
    }
    QVERIFY(window.SaveConfiguration());
    auto parsed = toolkit::MigrationConfiguration::Parse(path);
    // The whole string is compared, so the order and spelling of the keywords count too.
    QCOMPARE(QString::fromStdString(parsed->Database().ConnectionString), saved);
    QCOMPARE(QString::fromStdString(parsed->Database().Server), server);
}

void DestinationPagesTests::EveryDatabaseEditMarksTheFile() {
    WindowFixture fixture(nullptr, true);
    ConfigurationMainForm& window = *fixture.Window;
    const std::string path = fixture.CopyFixture("two-sessions.xml", "two.xml");
    auto* page = static_cast<DatabasePage*>(nullptr);
    for (const char* field : {"user", "password", "timeout", "integrated", "name", "server"}) {
        // The file is opened afresh for each field, so that one edit cannot hide that another
        // fails to mark the file.
        QVERIFY(window.OpenConfiguration(path));
        page = ShownPage<DatabasePage>(window);
        ShowTabOf(window, page);
        QVERIFY(!window.IsModified());
        const std::string which = field;
        if (which == "integrated") {
            QTest::mouseClick(page->IntegratedSecurityBox(), Qt::LeftButton, {}, QPoint(8, 12));
        } else {
            QLineEdit* box = which == "user"       ? page->UserBox()
                             : which == "password" ? page->PasswordBox()
                             : which == "timeout"  ? page->TimeoutBox()
                             : which == "name"     ? page->NameBox()
                                                   : page->ServerBox();
            // Integrated security disables the user box, and a disabled box takes no keys;
            // enabling it here lets each field be tested whatever the file says.
            box->setEnabled(true);
            QTest::keyClicks(box, "9");
        }
        QVERIFY2(window.IsModified(), field);
        // Clears the mark so that opening the file again does not meet unsaved edits; no answer is
        // queued for a question about them.
        window.SetModified(false);
    }
}

void DestinationPagesTests::SessionsShareOneDatabaseModel() {
    WindowFixture fixture(nullptr, true);
    ConfigurationMainForm& window = *fixture.Window;
    const std::string path = fixture.CopyFixture("two-sessions.xml", "two.xml");
    QVERIFY(window.OpenConfiguration(path));
    auto* mainPage = ShownPage<DatabasePage>(window);
    ShowTabOf(window, mainPage);
    mainPage->NameBox()->selectAll();
    QTest::keyClicks(mainPage->NameBox(), "edited");
    window.SessionChooser()->setCurrentIndex(1);
    auto* releasePage = ShownPage<DatabasePage>(window);
    ShowTabOf(window, releasePage);
    QVERIFY(releasePage != mainPage);
    // The second session is shown after the edit and before any save, so this text can only come
    // from the shared model, not from the file.
    QCOMPARE(releasePage->NameBox()->text(), QString("edited"));
    // "release" saves after "main": the edit made on main's page is what the file keeps.
    QVERIFY(window.SaveConfiguration());
    QCOMPARE(QString::fromStdString(toolkit::MigrationConfiguration::Parse(path)->Database().Name),
             QString("edited"));
}

void DestinationPagesTests::UnreadableConnectionStringMakesTheSessionUnloadable() {
    WindowFixture fixture(nullptr, true);
    ConfigurationMainForm& window = *fixture.Window;
    // The quote before "open" is never closed, so the string cannot be split into keywords.
    const std::string path = WriteFile(
        fixture, "bad.xml",
        OneSession("", "",
                   "<Database><ConnectionString>Server=x;Password='open</ConnectionString></Database>"));
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    window.OpenConfiguration(path);
    QVERIFY(fixture.Driver.WaitUntilDone());
    const QString message = fixture.Driver.Messages().join("\n");
    // The message has to name the session, say what could not be read and show the string's
    // beginning, so the user can find the spot.
    QVERIFY2(message.contains("s1") && message.contains("connection string") && message.contains("Server=x"),
             qPrintable(message));
    QVERIFY(!ShownPage<DatabasePage>(window));
    // The unreadable string must still be in the file as it was, once, and not be replaced by
    // defaults.
    QCOMPARE(QString::fromStdString(SavedText(path)).count("Password='open"), 1);
}

void DestinationPagesTests::CreateDatabaseOnMissingAndExisting() {
    WindowFixture fixture(nullptr, true);
    ConfigurationMainForm& window = *fixture.Window;
    const std::string path = fixture.CopyFixture("two-sessions.xml", "two.xml");
    QVERIFY(window.OpenConfiguration(path));
    auto* page = ShownPage<DatabasePage>(window);
    ShowTabOf(window, page);
    const std::string file = fixture.PathIn("migration.db");
    QCOMPARE(page->FileBox()->text(), QString::fromStdString(file));
    QVERIFY(page->FileBox()->isReadOnly());
    // The same click is made twice: the first makes the database, the second finds it there, and
    // each has its own message.
    for (const char* expected : {DatabasePage::CreatedMessage, DatabasePage::ExistedMessage}) {
        fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
        QTest::mouseClick(page->CreateButton(), Qt::LeftButton);
        QVERIFY(fixture.Driver.WaitUntilDone());
        QCOMPARE(fixture.Driver.Messages().last(), QString(expected));
        toolkit::DatabaseSettings settings;
        settings.FilePath = file;
        // A separate manager opens the file by its path, so the check does not lean on what the
        // page reports. In the second turn it shows that the existing database still has the
        // current schema.
        toolkit::DataAccessManager check(settings);
        QVERIFY(check.DoesDbExist());
        QCOMPARE(check.SchemaVersion(), toolkit::DataAccessManager::CurrentSchemaVersion);
    }
}

void DestinationPagesTests::CreateDatabaseOfANeverSavedFileAsksToSaveFirst() {
    WindowFixture fixture(nullptr, true);
    ConfigurationMainForm& window = *fixture.Window;
    fixture.Driver.Then(FillNewSession(0, "s1"));
    window.NewAction()->trigger();
    QVERIFY(fixture.Driver.WaitUntilDone());
    auto* page = ShownPage<DatabasePage>(window);
    ShowTabOf(window, page);
    // Cancel: nothing is made, not even at the root.
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::Cancel));
    QTest::mouseClick(page->CreateButton(), Qt::LeftButton);
    QVERIFY(fixture.Driver.WaitUntilDone());
    QVERIFY(fixture.Driver.Messages().last().contains("has not been saved"));
    // With no file path yet the folder part is empty, and joining it to the database name could
    // give "/migration.db".
    QVERIFY(!std::filesystem::exists("/migration.db"));
    // OK saves it, and the database lands beside it.
    const std::string path = fixture.PathIn("new.xml");
    // The three answers are used in this order: agree to save, type the path, close the message
    // that the database was made.
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok))
        .Then(ModalDriver::TypePath(QString::fromStdString(path)))
        .Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(page->CreateButton(), Qt::LeftButton);
    QVERIFY(fixture.Driver.WaitUntilDone());
    QVERIFY(fixture.Driver.Unexpected().isEmpty());
    QCOMPARE(fixture.Driver.Messages().last(), QString(DatabasePage::CreatedMessage));
    QCOMPARE(window.FilePath(), path);
    QVERIFY(std::filesystem::exists(fixture.PathIn("migration.db")));
}

void DestinationPagesTests::CreateDatabaseInAMissingFolderSaysWhy() {
    WindowFixture fixture(nullptr, true);
    ConfigurationMainForm& window = *fixture.Window;
    const std::string missing = fixture.PathIn("no/such/folder/run.db");
    // The File keyword sets the database's path, here one whose folders do not exist.
    const std::string path = WriteFile(
        fixture, "db.xml",
        OneSession("", "", "<Database><ConnectionString>File=" + missing + "</ConnectionString></Database>"));
    QVERIFY(window.OpenConfiguration(path));
    auto* page = ShownPage<DatabasePage>(window);
    ShowTabOf(window, page);
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(page->CreateButton(), Qt::LeftButton);
    QVERIFY(fixture.Driver.WaitUntilDone());
    const QString message = fixture.Driver.Messages().last();
    // The message must carry the full path, so the user sees which location could not be used.
    QVERIFY2(message.contains(QString::fromStdString(missing)), qPrintable(message));
    QVERIFY(!std::filesystem::exists(missing));
}

// The moc output is included below because the Q_OBJECT class is declared in this source file;
// without it the class's meta-object would be undefined at link time.
QTEST_MAIN(DestinationPagesTests)
#include "DestinationPagesTests.moc"
