// The Subversion plug-in's connection page and settings: fields typed in the window saved as the
// children the converter's endpoint reads (the password protected), reopened unchanged, and the
// stored password forms (typed, plain, protected under another key, inside the URL).
#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/PropertyGrid.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/program/subversion/SVNConnectionPage.h"
#include "configuration/program/subversion/SVNSessionSettings.h"
#include "converters/subversion/ResourceStrings.h"
#include "converters/subversion/SVNProvider.h"
#include "platform/core/Secrets.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/PluginLoader.h"

#include "PluginTestSupport.h"
#include "platform/core/Files.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace vantrel;
using namespace vantrel::configuration;
using configuration::testing::ModalDriver;
using configuration::testing::OpenNewSession;

using configuration::testing::Shown;
using configuration::testing::TypeIntoNumberRow;
using core::ReadFile;

namespace {

std::string SessionXml(const std::string& source) {
    return "<Migration><VC><Sessions><Session Id=\"svn\"><Settings/>" + source +
           "</Session></Sessions></VC></Migration>";
}

} // namespace

class SvnPluginTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void SessionTypedInTheWindowRoundTrips();
    void StoredPasswords_data();
    void StoredPasswords();
    void PasswordInTheUrlMovesIntoTheBox();
    void APasswordThatCannotBeProtectedFailsTheSaveNamingTheKey();
    void ServerAttributeOfANewEndpoint_data();
    void ServerAttributeOfANewEndpoint();
    void SettingsAreTheConvertersKeys();
    void DownloadTimeoutTakesNothingBelowZero();

private:
    QTemporaryDir m_home;
};

void SvnPluginTests::initTestCase() {
    // The per-user key lives below the test's own folder.
    setenv("XDG_CONFIG_HOME", m_home.path().toUtf8().constData(), 1);
}

void SvnPluginTests::SessionTypedInTheWindowRoundTrips() {
    QTemporaryDir folder;
    ModalDriver driver;
    ConfigurationMainForm window;
    QVERIFY(OpenNewSession(window, driver, "Subversion", "svn"));
    auto* page = Shown<setwright::SVNConnectionPage>(window);
    QVERIFY(page);
    QTest::keyClicks(page->RepositoryBox(), "svn://ann@127.0.0.1:3690/repo/");
    QTest::keyClicks(page->UserBox(), " ann ");
    QTest::keyClicks(page->PasswordBox(), "s3cret;<&>");
    QTest::keyClicks(page->WorkingDirectoryBox(), folder.path() + "/work");
    QCOMPARE(page->PasswordBox()->echoMode(), QLineEdit::Password);
    window.grab().save(QString::fromStdString(configuration::testing::ScreenshotFolder()) +
                       "/subversion-source.png");
    Shown<SessionSettingsPage>(window);
    window.grab().save(QString::fromStdString(configuration::testing::ScreenshotFolder()) +
                       "/subversion-settings.png");

    const std::string path = folder.path().toStdString() + "/svn.xml";
    driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
    // The empty tag folder list is warned about; the save goes on.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(window.SaveConfiguration());
    QVERIFY(driver.WaitUntilDone());
    QVERIFY(driver.Messages().join("").contains("No tag folders"));
    QVERIFY(toolkit::MigrationConfiguration::Parse(path) != nullptr);
    const std::string text = ReadFile(path);
    pugi::xml_document document;
    QVERIFY(document.load_string(text.c_str()));
    const pugi::xml_node endpoint = ConverterConfiguration::FindSession(document, "svn").child("Source");
    QStringList children;
    for (const pugi::xml_node child : endpoint.children()) {
        children << child.name();
    }
    QCOMPARE(children,
             (QStringList{"Server", "User", "Password", "WorkingDirectory", "DownloadCacheDirectory"}));
    QCOMPARE(QString(endpoint.attribute("Server").value()), QString("127.0.0.1"));
    QCOMPARE(QString(endpoint.child_value("Server")), QString("svn://ann@127.0.0.1:3690/repo"));
    QCOMPARE(QString(endpoint.child_value("User")), QString("ann"));
    QVERIFY(core::IsProtectedSecret(endpoint.child_value("Password")));

    // The converter builds its endpoint from the element and reads the password back.
    std::ostringstream xml;
    endpoint.print(xml);
    auto& factory = toolkit::PluginLoader::LoadFactory(
        "SubversionProvider",
        toolkit::ProviderTypeReference::Parse("vantrel_converter_subversion:SVNProviderFactory"));
    auto object = factory.CreateInstance(toolkit::ConfigInterface::VersionControlEndpoint, xml.str());
    auto* provider = dynamic_cast<converters::subversion::SVNProvider*>(object.get());
    QVERIFY(provider);
    QCOMPARE(QString::fromStdString(provider->User()), QString("ann"));
    QCOMPARE(QString::fromStdString(core::UnprotectSecret(provider->Password())), QString("s3cret;<&>"));

    // Reopened, the page shows the same values.
    QVERIFY(window.OpenConfiguration(path));
    page = Shown<setwright::SVNConnectionPage>(window);
    QCOMPARE(page->RepositoryBox()->text(), QString("svn://ann@127.0.0.1:3690/repo"));
    QCOMPARE(page->PasswordBox()->text(), QString("s3cret;<&>"));
    QCOMPARE(page->WorkingDirectoryBox()->text(), folder.path() + "/work");
}

void SvnPluginTests::StoredPasswords_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("warned");
    QTest::newRow("plain") << "plain-old"
                           << "plain-old" << false;
    QTest::newRow("protected") << QString::fromStdString(core::ProtectSecret("mine")) << "mine" << false;
    QTemporaryDir other;
    QTest::newRow("another key's") << QString::fromStdString(
                                          core::ProtectSecret("theirs", other.path().toStdString() + "/key"))
                                   << "" << true;
}

void SvnPluginTests::StoredPasswords() {
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(bool, warned);
    pugi::xml_document document;
    QVERIFY(document.load_string(SessionXml("<Source Server=\"h\"><Server>file:///r</Server><Password>" +
                                            stored.toStdString() + "</Password></Source>")
                                     .c_str()));
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    setwright::SVNConnectionPage page;
    page.LoadPage(document, "svn");
    driver.WaitUntilDone(warned ? 5000 : 200);
    QCOMPARE(page.PasswordBox()->text(), shown);
    QCOMPARE(driver.Messages().join("").contains("session svn"), warned);
    // Untouched, the save keeps what can be read (protected) and an unreadable value as stored.
    page.SavePage(document, "svn");
    const std::string saved = document.select_node("//Source/Password").node().child_value();
    if (warned) {
        QCOMPARE(QString::fromStdString(saved), stored);
    } else {
        QVERIFY(core::IsProtectedSecret(saved));
        QCOMPARE(QString::fromStdString(core::UnprotectSecret(saved)), shown);
    }
}

void SvnPluginTests::PasswordInTheUrlMovesIntoTheBox() {
    pugi::xml_document document;
    QVERIFY(document.load_string(SessionXml("").c_str()));
    setwright::SVNConnectionPage page;
    page.SetRepository("https://ann:pa55@host.example/svn/repo");
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    page.SavePage(document, "svn");
    QVERIFY(driver.WaitUntilDone());
    QVERIFY(driver.Messages().join("").contains("held a password"));
    QVERIFY(!driver.Messages().join("").contains("pa55"));
    const pugi::xml_node endpoint = document.select_node("//Source").node();
    QCOMPARE(QString(endpoint.child_value("Server")), QString("https://ann@host.example/svn/repo"));
    QCOMPARE(QString::fromStdString(core::UnprotectSecret(endpoint.child_value("Password"))),
             QString("pa55"));
}

void SvnPluginTests::APasswordThatCannotBeProtectedFailsTheSaveNamingTheKey() {
    // The key's folder is a file: no key can be made, and the password is never stored plain.
    QTemporaryDir home;
    QVERIFY(QFile(home.path() + "/vantrel").open(QIODevice::WriteOnly));
    const QByteArray kept = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    pugi::xml_document document;
    QVERIFY(document.load_string(SessionXml("").c_str()));
    setwright::SVNConnectionPage page;
    page.SetRepository("file:///srv/repo");
    page.PasswordBox()->setText("s3cret");
    QString failure;
    try {
        page.SavePage(document, "svn");
    } catch (const std::exception& error) {
        failure = error.what();
    }
    qputenv("XDG_CONFIG_HOME", kept);
    QVERIFY2(failure.startsWith("The password of session svn cannot be protected with the key " +
                                home.path() + "/vantrel/key: "),
             qPrintable(failure));
    QVERIFY(document.select_node("//Source/Password").node().child_value() != std::string("s3cret"));
}

void SvnPluginTests::ServerAttributeOfANewEndpoint_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("server");
    QTest::newRow("no user") << "file:///srv/repo" << setwright::SVNConnectionPage::DefaultServer;
    QTest::newRow("port follows") << "svn://ann@host:3690/r"
                                  << "host";
    QTest::newRow("path follows") << "http://ann@host/r"
                                  << "host";
    QTest::newRow("nothing follows") << "svn+ssh://ann@host"
                                     << "host";
}

void SvnPluginTests::ServerAttributeOfANewEndpoint() {
    QFETCH(QString, url);
    QFETCH(QString, server);
    QCOMPARE(QString::fromStdString(setwright::SVNConnectionPage::ServerOf(url.toStdString())), server);
    // Written when the element is created only.
    pugi::xml_document document;
    QVERIFY(document.load_string(SessionXml("<Source Server=\"kept\"/>").c_str()));
    setwright::SVNConnectionPage page;
    page.SetRepository(url.toStdString());
    page.SavePage(document, "svn");
    QCOMPARE(QString(document.select_node("//Source").node().attribute("Server").value()), QString("kept"));
}

void SvnPluginTests::SettingsAreTheConvertersKeys() {
    setwright::SVNSessionSettings settings;
    QCOMPARE(
        QString::fromStdString(*settings.MigrationChangeCommentModifier()),
        QString::fromStdString(converters::subversion::ResourceStrings::DefaultMigrationCommentModifier()));
    const auto properties = settings.Properties();
    QStringList names;
    for (std::size_t i = 0; i < 11; ++i) {
        names << QString::fromStdString(properties[i].Name);
    }
    QCOMPARE(names, (QStringList{"Browser", "StartingChangeset", "EndingChangeset", "OptimizeFolderScan",
                                 "IgnoreKeywordSubstitution", "ExternalsHandler", "FileDownloadTimeout",
                                 "TagFolders", "IncludeTagPathInLabelName", "PrefetchChangesetCacheSize",
                                 "ConvertedChangesetCacheSize"}));
    QVERIFY(properties[0].HasBrowsableMark);
    for (std::size_t i = 1; i < 11; ++i) {
        QVERIFY2(properties[i].Description.has_value(), properties[i].Name.c_str());
    }
    QCOMPARE(QString::fromStdString(properties[7].Category), QString("Labels"));
}

// A negative timeout sets no deadline, as 0 does: the editor takes nothing below 0, and 0 stays
// a value of its own.
void SvnPluginTests::DownloadTimeoutTakesNothingBelowZero() {
    ConfigurationMainForm window;
    auto settings = std::make_shared<setwright::SVNSessionSettings>();
    SessionSettingsPage page(settings);
    page.resize(700, 560);
    page.show();
    QApplication::setActiveWindow(&page);
    QVERIFY(QTest::qWaitForWindowActive(&page));
    PropertyGrid* grid = page.Grid();
    QVERIFY(TypeIntoNumberRow(grid, "FileDownloadTimeout", "-7"));
    QCOMPARE(grid->ValueText("FileDownloadTimeout"), QString("7"));
    QVERIFY(TypeIntoNumberRow(grid, "FileDownloadTimeout", "0"));
    QCOMPARE(settings->FileDownloadTimeout(), 0);
    QVERIFY(window.IsModified());
}

QTEST_MAIN(SvnPluginTests)
#include "SvnPluginTests.moc"
