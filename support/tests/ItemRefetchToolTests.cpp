// The item re-fetch window driven offscreen: over the sample migration run with placeholders, and
// over a target of hand-made placeholders whose source is the test plug-in of plugin/ (items by
// view, item id and view version); and the placeholder recognition on its own.
#include "HelmdeskTestSupport.h"
#include "ModalDriver.h"

#include "configuration/common/ResourceStrings.h"
#include "converters/subversion/SVNProvider.h"
#include "framework/CommonProvider.h"
#include "platform/svn/testing/DumpWriter.h"
#include "platform/svn/testing/SvnTestSupport.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/toolkit/SettingsSection.h"
#include "support/ItemRefetch.h"
#include "support/ItemRefetchForm.h"
#include "support/PlaceholderReader.h"
#include "support/RefetchRecordParser.h"
#include "support/SupportMainForm.h"
#include "support/ToolWorker.h"

#include "support/QtSafeVersionControlServer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

using namespace vantrel;
using namespace vantrel::support;
using configuration::testing::ModalDriver;
using framework::CommonProvider;

namespace {

// Returned as a std::string so that the tests can join literals to it with +. The header has no
// line end of its own here, and callers add "\n" or "\r\n" themselves, which lets one recognition
// row append text to the header line instead.
std::string Header() {
    return CommonProvider::PlaceHolderHeader;
}

// A placeholder as a view-based endpoint writes it.
std::string ViewPlaceholder(const std::string& serverPath, const std::string& view, const std::string& id,
                            const std::string& version) {
    // The version is written twice, as Revision and as ViewVersion. A bad version such as "three"
    // therefore also turns up in the "at revision three" part of the message that reports it.
    return Header() + "\nServerPath=" + serverPath + "\nRevision=" + version + "\nView=" + view +
           "\nItemId=" + id + "\nViewVersion=" + version + "\n";
}

std::string ReadAll(const std::string& path) {
    // Binary mode keeps line ends as they are on disk, so contents compare byte for byte. A file
    // that cannot be opened reads as an empty string and not as an error, which is why the tests
    // also check the list or count of files.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every regular file or link below the folder, relative to it.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    std::error_code error;
    // With the error code, a folder that does not exist gives the end iterator at once and so an
    // empty list. The tests of refused and cancelled fetches need that, since the output folder
    // may never have been made.
    for (auto it = std::filesystem::recursive_directory_iterator(folder.toStdString(), error);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (!it->is_directory()) {
            files << QString::fromStdString(
                std::filesystem::relative(it->path(), folder.toStdString()).string());
        }
    }
    // Directory iteration has no fixed order; sorting lets tests compare against a literal list,
    // which must itself be written in sorted order.
    files.sort();
    return files;
}

// A target collection of hand-made placeholder files below $/T, whose session's source is the
// test plug-in reading contents from content/<view>/<id>.<version>.
class ViewFixture {
public:
    // Builds everything on disk before a form is made: the target collection with one checked-in
    // changeset, one content file for the source and the configuration. The form gets just the
    // configuration path and finds the rest through the paths written there.
    explicit ViewFixture(const std::vector<std::pair<std::string, std::string>>& files,
                         const QString& providerType = "vantrel_support_test_plugin:ViewProviderFactory") {
        const std::string root = Folder().toStdString();
        auto target = tfs::TfsTeamProjectCollection::Create(root + "/target");
        // Project Empty gets no files, so that EmptyFolderShowsNoneOfOne has a valid server path
        // with nothing below it.
        std::string script = "project T\nproject Empty\n";
        for (const auto& [path, content] : files) {
            // A placeholder has several lines while a script command ends at its line break, so
            // the content is escaped to stay inside one quoted argument.
            script += "add " + path + " \"" + tfs::EscapeFixtureText(content) + "\"\n";
        }
        script += "checkin comment=\"placeholders\"\n";
        tfs::FixtureScript(*target).Apply(script);
        std::filesystem::create_directories(root + "/content/main");
        // This is the single content the source can deliver: view main, item 7, version 3. A
        // placeholder asking for item 99 finds no file main/99.3 and its fetch fails. The
        // temporary stream is closed at the end of the statement, so the text is on disk before a
        // form starts.
        std::ofstream(root + "/content/main/7.3") << "seven at three";
        WriteConfiguration(providerType);
    }

    QString Folder() const { return m_folder.path(); }
    QString Output() const { return Folder() + "/out"; }
    QString ConfigurationPath() const { return Folder() + "/view.xml"; }

    // Overwrites the configuration, so a test can switch provider or sessions after the fixture is
    // built, but must do so before it constructs the form that is to see the change. A null
    // sessions argument (the default) means the built-in session "view"; an empty but non-null
    // one, as "" gives, writes a configuration with no session at all.
    void WriteConfiguration(const QString& providerType, const QString& sessions = {}) const {
        const QString root = Folder();
        // The retry count of 0 is there so that a fetch meant to fail is reported without further
        // attempts. Each %1 in the text is replaced by the fixture folder.
        const QString session = QString(R"(      <Session Id="view" Provider="View">
        <Settings>
          <Setting Key="FileDownloadRetryCount" Value="0" />
        </Settings>
        <Mappings>
          <Mapping Source="$/src" Target="$/T/" />
        </Mappings>
        <Source server="test">
          <Repository>r</Repository>
          <Content>%1/content</Content>
          <WorkingDirectory>%1/work</WorkingDirectory>
        </Source>
        <Target Server="target">
          <Workspace>w</Workspace>
          <WorkspaceRoot>%1/workspace</WorkspaceRoot>
        </Target>
      </Session>
)")
                                    .arg(root);
        // The three values go into one arg call, which replaces the markers in a single pass. Text
        // that is inserted is not searched for markers again, so a session must already have its
        // own markers filled in when it is passed.
        const QString text = QString(R"(<?xml version="1.0" encoding="utf-8"?>
<Migration>
  <Providers>
    <Provider Id="View"><Type>%2</Type></Provider>
  </Providers>
  <TfsServers>
    <Server Name="target"><Uri>file://%1/target</Uri></Server>
  </TfsServers>
  <Database Provider="sqlite"><ConnectionString>File=%1/migration.db</ConnectionString></Database>
  <VC>
    <Sessions>
%3    </Sessions>
  </VC>
</Migration>
)")
                                 .arg(root, providerType, sessions.isNull() ? session : sessions);
        QFile file(ConfigurationPath());
        // QVERIFY returns from the function it stands in, so a failed open leaves
        // WriteConfiguration but not the constructor or test that called it. The failure is still
        // recorded against the running test.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

private:
    // The folder is deleted together with the fixture. Tests declare the fixture before the form,
    // so that the form is destroyed first and its files outlive it.
    QTemporaryDir m_folder;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, calling a slot's _data function
// first to get its rows. initTestCase and cleanupTestCase run once, around the whole set.
class ItemRefetchToolTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void PlaceholderRecognition_data();
    void PlaceholderRecognition();
    void RecordParserPairs();
    void SourceIsSetUpAsAMigrationSetsIt();
    void SampleRefetchEqualsTheSource();
    void ViewRecordsReportEachBadOneAndGoOn();
    void SubversionFetchesByPathAndRevision();
    void ServerPathsNeverLeaveTheOutputFolder_data();
    void ServerPathsNeverLeaveTheOutputFolder();
    void CancelEndsAFetchInFlight();
    void EmptyFolderShowsNoneOfOne();
    void BadInputIsNamed();
    void WindowLooksRight();

private:
    // Presses Start and waits for the run to end; the message boxes it raised are answered and
    // returned.
    QStringList Run(ItemRefetchForm& form);

    // Held from initTestCase to cleanupTestCase, so one prompt stays installed across the tests
    // and not one per test.
    std::unique_ptr<testing::InstalledPrompt> m_prompt;
};

void ItemRefetchToolTests::initTestCase() {
    m_prompt = std::make_unique<testing::InstalledPrompt>();
}

void ItemRefetchToolTests::cleanupTestCase() {
    m_prompt.reset();
}

QStringList ItemRefetchToolTests::Run(ItemRefetchForm& form) {
    // The driver and the spy must exist before the click: a box may open while the click is still
    // being handled, and a signal sent before the spy is connected would be lost.
    ModalDriver driver; // answers nothing: every box is closed and recorded
    QSignalSpy done(form.Worker(), &ToolWorker::Finished);
    QTest::mouseClick(form.StartButton(), Qt::LeftButton);
    // Start can refuse without starting the worker, for example when the output folder cannot be
    // created. No Finished signal would follow then, and waiting for one would cost the full two
    // minutes and fail the test.
    if (form.Worker()->IsBusy()) {
        // QVERIFY contains a plain return, which does not compile in a function that returns a
        // list, hence the void lambda. After a time-out the failure is recorded, but Run still
        // goes on and returns the boxes seen so far.
        [&] { QVERIFY(done.wait(120000)); }();
    }
    QTest::qWait(50); // boxes queued just before the end
    return driver.Unexpected();
}

void ItemRefetchToolTests::PlaceholderRecognition_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("serverPath"); // empty: not a placeholder
    QTest::addColumn<QString>("revision");
    const QString h = QString::fromStdString(Header());
    QTest::newRow("both lines") << h + "\nServerPath=$/P/a.txt\nRevision=12\n"
                                << "$/P/a.txt"
                                << "12";
    // The carriage return must be dropped from the header line as well as from the values;
    // otherwise the header would not match, or the path would come back as "$/P/a.txt\r".
    QTest::newRow("CRLF line ends") << h + "\r\nServerPath=$/P/a.txt\r\nRevision=12\r\n"
                                    << "$/P/a.txt"
                                    << "12";
    // Covers three rules at once: a later line replaces an earlier one of the same key, a value is
    // split off at the first "=" so that "$/P/b=c" stays whole, and the last line counts even
    // without a line end.
    QTest::newRow("the last of each counts")
        << h + "\nServerPath=$/P/a\nRevision=1\nServerPath=$/P/b=c\nRevision=2"
        << "$/P/b=c"
        << "2";
    QTest::newRow("a look-alike without the header") << "ServerPath=$/P/a.txt\nRevision=12\n"
                                                     << ""
                                                     << "";
    QTest::newRow("the header later, not first") << "x\n" + h + "\nServerPath=$/P/a\nRevision=1\n"
                                                 << ""
                                                 << "";
    // The first line has to equal the header; starting with it is not enough.
    QTest::newRow("a longer first line") << h + " and more\nServerPath=$/P/a\nRevision=1\n"
                                         << ""
                                         << "";
    QTest::newRow("server path only") << h + "\nServerPath=$/P/a.txt\n"
                                      << ""
                                      << "";
    QTest::newRow("revision only") << h + "\nRevision=12\n"
                                   << ""
                                   << "";
    QTest::newRow("an empty revision") << h + "\nServerPath=$/P/a.txt\nRevision=\n"
                                       << ""
                                       << "";
    QTest::newRow("an empty file") << ""
                                   << ""
                                   << "";
    // The filler alone is as long as the limit, so the header and the two lines push the content
    // over it. Both lines are valid, which leaves the length as the reason for the refusal.
    QTest::newRow("far longer than a placeholder")
        << h + "\nServerPath=$/P/a\nRevision=1\n" + QString(PlaceholderReader::MaxPlaceholderBytes, 'x') << ""
        << "";
}

void ItemRefetchToolTests::PlaceholderRecognition() {
    QFETCH(QString, content);
    QFETCH(QString, serverPath);
    QFETCH(QString, revision);
    std::istringstream in(content.toStdString());
    ItemRecordParser parser;
    const auto found = PlaceholderReader::Read(in, parser);
    // The expected server path doubles as the expected verdict: an empty one means that Read must
    // return nothing, and the two values are then not compared.
    QCOMPARE(found.has_value(), !serverPath.isEmpty());
    if (found) {
        QCOMPARE(QString::fromStdString(found->ServerPath), serverPath);
        QCOMPARE(QString::fromStdString(found->Revision), revision);
    }
}

void ItemRefetchToolTests::RecordParserPairs() {
    RefetchRecordParser parser;
    // A pair from before Reset must not survive it; "stale" is missing from the expected map
    // below.
    parser.AddLine("stale=1");
    parser.Reset();
    // The first line after Reset is taken as the header, even with a "=" in it. "=no key" and
    // "plain" give no pair, and the second View replaces the first, split at its first "=", which
    // leaves "other=x". All six lines are counted, including those that give no pair.
    for (const char* line :
         {"Key=header, never a pair", "=no key", "View=main", "plain", "View=other=x", "ItemId=7"}) {
        parser.AddLine(line);
    }
    QCOMPARE(parser.LineCount(), 6);
    const std::map<std::string, std::string> expected{{"View", "other=x"}, {"ItemId", "7"}};
    QCOMPARE(parser.Pairs(), expected);
    QVERIFY(parser.BuildItem() == nullptr);

    // This parser keeps nothing even from a valid pair after the header, which suits callers that
    // need just the server path and revision.
    SkipRecordParser skip;
    skip.AddLine("header");
    skip.AddLine("View=main");
    QVERIFY(skip.Pairs().empty());
}

void ItemRefetchToolTests::SourceIsSetUpAsAMigrationSetsIt() {
    toolkit::SettingsSection settings;
    settings.SetValue("FileDownloadTimeout", "7");
    settings.SetValue("FileDownloadRetryCount", "2");
    settings.SetValue("SkipFileDownloadFailures", "true");
    settings.SetValue("IgnoreKeywordSubstitution", "true");
    converters::subversion::SVNProvider source;
    // These three are switched on first, against what a re-fetch needs, so that the checks below
    // show PrepareSource clearing them and do not merely see defaults.
    source.SetUsePlaceHolders(true);
    source.SetBatchDownloads(true);
    source.SetDownloadCacheDirectory("/cache");
    ItemRefetcher::PrepareSource(source, settings);
    QCOMPARE(source.FileDownloadTimeout(), 7);
    QCOMPARE(source.FileDownloadRetryCount(), 2);
    QVERIFY(source.IgnoreKeywordSubstitution()); // the converter's own setting, as its engine reads it
    QVERIFY(!source.SkipFileDownloadFailures()); // a failure must never leave an empty file
    QVERIFY(!source.UsePlaceHolders());
    QVERIFY(!source.BatchDownloads());
    QCOMPARE(source.DownloadCacheDirectory(), std::string());
}

void ItemRefetchToolTests::SampleRefetchEqualsTheSource() {
    testing::SampleOptions options;
    options.AnalysedSession = false;
    // With placeholders on, the sample migration writes records into the target instead of
    // contents. The source collection then holds the real contents to compare the re-fetched files
    // with.
    options.FullSettings = {{"UsePlaceholders", "true"}};
    testing::SampleMigration sample(options);
    auto target = tfs::TfsTeamProjectCollection::Open((sample.Folder() + "/target").toStdString());
    auto source = tfs::TfsTeamProjectCollection::Open((sample.Folder() + "/source").toStdString());
    const auto files = target->GetVersionControlServer().GetItems(
        "$/Sample/Full", tfs::VersionSpec::Latest(), tfs::RecursionType::Full, tfs::DeletedState::NonDeleted,
        tfs::ItemType::File, true);
    // Guards the loops below, which would pass without checking anything if the listing were
    // empty.
    QVERIFY(files.size() >= 3);

    // What each placeholder names, in the order the run meets them: a branch's files name their
    // branch source, so a second placeholder of one source file is reported, not written again.
    std::map<std::string, std::string> first;
    QStringList repeated;
    for (const auto& file : files) {
        std::istringstream placeholder(file.DownloadContent());
        SkipRecordParser parser;
        const auto lines = PlaceholderReader::Read(placeholder, parser);
        QVERIFY2(lines, file.ServerItem.c_str());
        // The map is keyed by server path alone, so a second placeholder of the same path counts
        // as repeated even when it names another revision. emplace keeps the first revision, which
        // is the one whose content is expected on disk.
        if (!first.emplace(lines->ServerPath, lines->Revision).second) {
            repeated << QString::fromStdString(lines->ServerPath);
        }
    }

    ItemRefetchForm form(sample.ConfigurationPath().toStdString());
    form.show();
    // Target path and output folder are filled in by the form from the configuration; this test
    // leaves both as they are, while others overwrite them.
    QCOMPARE(form.TargetPath()->text(), QString("$/Sample/Full"));
    QCOMPARE(form.OutputFolder()->text(), sample.Folder() + "/refetched");
    const QStringList messages = Run(form);
    QCOMPARE(messages.size(), repeated.size());
    // Messages are matched by position, so the run has to meet the files in the same order as the
    // GetItems listing above.
    for (int i = 0; i < messages.size(); ++i) {
        QVERIFY2(messages[i].startsWith(repeated[i] + " at revision ") &&
                     messages[i].contains("this run has already written"),
                 qPrintable(messages[i]));
    }
    QCOMPARE(form.LastResult().Found, int(files.size()));
    QCOMPARE(form.LastResult().Placeholders, int(files.size()));
    QCOMPARE(form.LastResult().Fetched, int(first.size()));
    QCOMPARE(form.Progress()->value(), 100);
    QCOMPARE(form.Status()->text().toStdString(),
             configuration::ResourceStrings::Format(
                 ItemRefetchForm::StatusFormat,
                 {std::to_string(files.size()), std::to_string(files.size()), ItemRefetcher::EndText}));
    for (const auto& [serverPath, revision] : first) {
        const std::string local =
            (sample.Folder() + "/refetched/").toStdString() + CommonProvider::RelativePathFor(serverPath);
        // The recorded revision is a changeset number of the source. Comparing with the content at
        // that changeset, and not with the latest, shows that the recorded revision was the one
        // fetched.
        QCOMPARE(ReadAll(local), source->GetVersionControlServer().GetFileContent(
                                     serverPath, tfs::VersionSpec::Changeset(std::stoi(revision))));
    }
    // Together with the loop above this shows that nothing beyond the expected files was written.
    QCOMPARE(FilesBelow(sample.Folder() + "/refetched").size(), int(first.size()));
}

void ItemRefetchToolTests::ViewRecordsReportEachBadOneAndGoOn() {
    // The names start with a to i to fix the order in which the run meets the files, since the
    // messages are checked by index. Of the nine, h lacks the header and i its Revision line,
    // which leaves seven placeholders: a is fetched, and b to g give one message each.
    ViewFixture fixture({
        {"$/T/a-ok.txt", ViewPlaceholder("$/src/ok.txt", "main", "7", "3")},
        {"$/T/b-same-file.txt", ViewPlaceholder("$/src/ok.txt", "main", "7", "3")},
        {"$/T/c-id.txt", ViewPlaceholder("$/src/id.txt", "main", "seven", "3")},
        {"$/T/d-version.txt", ViewPlaceholder("$/src/version.txt", "main", "7", "three")},
        {"$/T/e-nokey.txt", Header() + "\nServerPath=$/src/nokey.txt\nRevision=3\nItemId=7\nViewVersion=3\n"},
        {"$/T/f-noitem.txt", ViewPlaceholder("$/src/noitem.txt", "none", "7", "3")},
        {"$/T/g-missing.txt", ViewPlaceholder("$/src/missing.txt", "main", "99", "3")},
        {"$/T/h-lookalike.txt", "ServerPath=$/src/lookalike.txt\nRevision=3\nView=main\nItemId=7\n"},
        {"$/T/i-halfway.txt", Header() + "\nServerPath=$/src/halfway.txt\nView=main\nItemId=7\n"},
    });
    ItemRefetchForm form(fixture.ConfigurationPath().toStdString());
    form.show();
    QCOMPARE(form.TargetPath()->text(), QString("$/T"));
    form.OutputFolder()->setText(fixture.Output());
    const QStringList messages = Run(form);
    QCOMPARE(form.LastResult().Found, 9);
    QCOMPARE(form.LastResult().Placeholders, 7); // the look-alike and the half one are not counted
    QCOMPARE(form.LastResult().Fetched, 1);
    // Must come before the calls of expect, which index the list without checking its size.
    QCOMPARE(messages.size(), 6);
    const auto expect = [&](int i, const char* path, const char* revision, const QString& why) {
        const QString prefix = QString("%1 at revision %2 was not re-fetched: ").arg(path, revision);
        QVERIFY2(messages[i].startsWith(prefix) && messages[i].contains(why), qPrintable(messages[i]));
    };
    expect(0, "$/src/ok.txt", "3", "this run has already written");
    expect(1, "$/src/id.txt", "3", "item id 'seven' is not a number");
    expect(2, "$/src/version.txt", "three", "view version 'three' is not a number");
    // This record was written by hand above, because ViewPlaceholder always adds a View line.
    expect(3, "$/src/nokey.txt", "3", "lacks its View line");
    expect(4, "$/src/noitem.txt", "3", ItemRecordParser::NoItemMessage);
    expect(5, "$/src/missing.txt", "3", "Cannot download $/src/missing.txt");
    // One file, the first one's; no temporary or empty file of a failed fetch is left.
    QCOMPARE(FilesBelow(fixture.Output()), QStringList{"src/ok.txt"});
    QCOMPARE(ReadAll((fixture.Output() + "/src/ok.txt").toStdString()), std::string("seven at three"));
}

void ItemRefetchToolTests::SubversionFetchesByPathAndRevision() {
    // A Subversion source makes no item: its parser collects nothing and the fetch goes by path and
    // revision, as a migration's would.
    svn::test::DumpWriter dump;
    dump.Revision(0, "", svn::test::DumpWriter::DateOf(0), "");
    dump.Revision(1, "ann", svn::test::DumpWriter::DateOf(1), "add");
    dump.AddDir("trunk");
    dump.AddFile("trunk/a.txt", "one\n");
    dump.AddFile("trunk/b c.txt", "bee\n");
    dump.Revision(2, "bob", svn::test::DumpWriter::DateOf(2), "edit");
    dump.Change("trunk/a.txt", "two\n");
    // These records hold no View or ItemId line. a.txt is asked for at revision 1 although
    // revision 2 changed it, so "one" proves that the recorded revision is used. "b c.txt" is
    // asked for at revision 2, where it still has its content of revision 1, and has a space in
    // its path.
    ViewFixture fixture({
        {"$/T/a.txt", Header() + "\nServerPath=/trunk/a.txt\nRevision=1\n"},
        {"$/T/b.txt", Header() + "\nServerPath=/trunk/b c.txt\nRevision=2\n"},
        {"$/T/c.txt", Header() + "\nServerPath=/trunk/missing.txt\nRevision=2\n"},
    });
    const QString dumpFile = fixture.Folder() + "/repository.dump";
    // The temporary stream is closed at the end of this statement, so the dump is complete on disk
    // before the repository is made from it.
    std::ofstream(dumpFile.toStdString(), std::ios::binary) << dump.Text();
    svn::test::TestRepository repository(dumpFile.toStdString());
    fixture.WriteConfiguration("vantrel_converter_subversion:SVNProviderFactory",
                               QString(R"(      <Session Id="svn" Provider="View">
        <Settings><Setting Key="FileDownloadRetryCount" Value="0" /></Settings>
        <Mappings><Mapping Source="/trunk" Target="$/T" /></Mappings>
        <Source><SVN><WorkingDirectory>%1/work</WorkingDirectory><DownloadCacheDirectory>%1/cache</DownloadCacheDirectory><Server>%2</Server></SVN></Source>
        <Target Server="target"><Workspace>svn</Workspace><WorkspaceRoot>%1/workspace</WorkspaceRoot></Target>
      </Session>
)")
                                   .arg(fixture.Folder(), QString::fromStdString(repository.FileUrl())));
    ItemRefetchForm form(fixture.ConfigurationPath().toStdString());
    form.show();
    form.OutputFolder()->setText(fixture.Output());
    const QStringList messages = Run(form);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith("/trunk/missing.txt at revision 2 was not re-fetched: "),
             qPrintable(messages[0]));
    QCOMPARE(form.LastResult().Fetched, 2);
    // The parentheses around the list are needed: the macro would otherwise take the comma between
    // the braces as one between its own arguments.
    QCOMPARE(FilesBelow(fixture.Output()), (QStringList{"trunk/a.txt", "trunk/b c.txt"}));
    QCOMPARE(ReadAll((fixture.Output() + "/trunk/a.txt").toStdString()), std::string("one\n"));
    QCOMPARE(ReadAll((fixture.Output() + "/trunk/b c.txt").toStdString()), std::string("bee\n"));
    QVERIFY(!std::filesystem::exists((fixture.Folder() + "/cache").toStdString())); // fetched, not cached
}

void ItemRefetchToolTests::ServerPathsNeverLeaveTheOutputFolder_data() {
    QTest::addColumn<QString>("serverPath");
    QTest::addColumn<QString>("written"); // empty: refused
    QTest::newRow("parent segment") << "$/../x"
                                    << "";
    QTest::newRow("deeper parent segment") << "$/src/../../../x"
                                           << "";
    // With "$/" taken off, what is left is "/etc/x", an absolute path and not one relative to the
    // output folder.
    QTest::newRow("empty segment") << "$//etc/x"
                                   << "";
    QTest::newRow("dot segment") << "a/./b"
                                 << "";
    // The NUL is added as a QChar because a QString built from a literal would end at it and lose
    // the rest of the path.
    QTest::newRow("NUL byte") << QString("$/src/a") + QChar(0) + "/b"
                              << "";
    // The leading slash is dropped and the file lands as "abs" directly in the output folder, so
    // this row expects no message.
    QTest::newRow("absolute path stays below") << "/abs"
                                               << "abs";
}

void ItemRefetchToolTests::ServerPathsNeverLeaveTheOutputFolder() {
    QFETCH(QString, serverPath);
    QFETCH(QString, written);
    ViewFixture fixture({{"$/T/p.txt", ViewPlaceholder(serverPath.toStdString(), "main", "7", "3")}});
    ItemRefetchForm form(fixture.ConfigurationPath().toStdString());
    form.show();
    form.OutputFolder()->setText(fixture.Output());
    const QStringList messages = Run(form);
    QCOMPARE(messages.size(), written.isEmpty() ? 1 : 0);
    // Outside the output folder only the fixture's own files are there.
    QStringList outside;
    // Searches the whole fixture folder and not just the output: "$/../x" joined to "out" would
    // land as "x" beside view.xml and show up here. The workspace folder and migration.db are not
    // among the exceptions, so a run that wrote either would fail the test too.
    for (const auto& file : FilesBelow(fixture.Folder())) {
        if (!file.startsWith("out/") && !file.startsWith("target/") && !file.startsWith("content/") &&
            !file.startsWith("work/") && file != "view.xml") {
            outside << file;
        }
    }
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(",")));
    QCOMPARE(FilesBelow(fixture.Output()), written.isEmpty() ? QStringList() : QStringList{written});
}

void ItemRefetchToolTests::CancelEndsAFetchInFlight() {
    // The second placeholder names content that does exist (main, 7, 3). Had the run gone on after
    // the cancel, its file would have been written and counted, so the checks for zero below also
    // show that the run stopped.
    ViewFixture fixture({{"$/T/a-blocks.txt", ViewPlaceholder("$/src/blocks.txt", "blocking", "1", "1")},
                         {"$/T/b-never.txt", ViewPlaceholder("$/src/never.txt", "main", "7", "3")}});
    ItemRefetchForm form(fixture.ConfigurationPath().toStdString());
    form.show();
    form.OutputFolder()->setText(fixture.Output());
    // Run is not used here, because it returns after the run has ended and this test has to click
    // while a fetch is in progress.
    ModalDriver driver;
    QSignalSpy done(form.Worker(), &ToolWorker::Finished);
    QTest::mouseClick(form.StartButton(), Qt::LeftButton);
    // The status names the file being fetched. Waiting for it makes sure that the cancel meets a
    // fetch already under way and not a run that has yet to reach one.
    QTRY_VERIFY_WITH_TIMEOUT(form.Status()->text().contains("$/src/blocks.txt"), 30000);
    QVERIFY(form.Worker()->IsBusy()); // the fetch waits for the abort, whatever the time-out
    QTest::mouseClick(form.StartButton(), Qt::LeftButton); // refused while one runs
    // Wait until the box has been recorded and closed before clicking Cancel. The same list is
    // compared again at the end, where a further box for the aborted fetch would show.
    QTRY_COMPARE_WITH_TIMEOUT(driver.Unexpected(), QStringList{ItemRefetchForm::BusyMessage}, 10000);
    QTest::mouseClick(form.CancelButton(), Qt::LeftButton);
    QVERIFY(done.wait(30000));
    QVERIFY(form.LastResult().Cancelled);
    QCOMPARE(form.LastResult().Fetched, 0);
    QVERIFY2(form.Status()->text().endsWith(ItemRefetcher::CancelledText), qPrintable(form.Status()->text()));
    QCOMPARE(driver.Unexpected(), QStringList{ItemRefetchForm::BusyMessage}); // no failure reported
    QCOMPARE(FilesBelow(fixture.Output()), QStringList());
}

void ItemRefetchToolTests::EmptyFolderShowsNoneOfOne() {
    ViewFixture fixture({{"$/T/a.txt", ViewPlaceholder("$/src/ok.txt", "main", "7", "3")}});
    ItemRefetchForm form(fixture.ConfigurationPath().toStdString());
    form.show();
    form.TargetPath()->setText("$/Empty");
    form.OutputFolder()->setText(fixture.Output());
    QCOMPARE(Run(form), QStringList());
    QCOMPARE(form.Progress()->value(), 0);
    // With no files found the status still gives a total of 1, as "0" of "1", and the bar stays at
    // 0 even though the run ended normally.
    QCOMPARE(form.Status()->text().toStdString(),
             configuration::ResourceStrings::Format(ItemRefetchForm::StatusFormat,
                                                    {"0", "1", ItemRefetcher::EndText}));
}

void ItemRefetchToolTests::BadInputIsNamed() {
    ViewFixture fixture({{"$/T/a.txt", ViewPlaceholder("$/src/ok.txt", "main", "7", "3")}});
    const std::string path = fixture.ConfigurationPath().toStdString();
    {
        // An output folder that cannot be made: a file stands in its place.
        std::ofstream(fixture.Output().toStdString()) << "in the way";
        ItemRefetchForm form(path);
        form.show();
        form.OutputFolder()->setText(fixture.Output() + "/below");
        const auto messages = Run(form);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith("The output folder " + fixture.Output() + "/below cannot be created"),
                 qPrintable(messages[0]));
        // The refusal comes before the worker starts, so Run returned without waiting for a
        // Finished signal.
        QVERIFY(!form.Worker()->IsBusy());
    }
    {
        // A target path the server refuses: the run fails, and says so.
        ItemRefetchForm form(path);
        form.show();
        form.TargetPath()->setText("T/not a server path");
        form.OutputFolder()->setText(fixture.Folder() + "/out2");
        const auto messages = Run(form);
        QVERIFY2(!messages.isEmpty() && messages[0].startsWith(ItemRefetchForm::FailedMessage),
                 qPrintable(messages.join("\n")));
    }
    {
        // The form can still be built with a provider module that does not exist. The error
        // appears as a message box when Start is pressed, and must name both the provider and the
        // module.
        fixture.WriteConfiguration("vantrel_no_such_module:ViewProviderFactory");
        ItemRefetchForm form(path);
        form.show();
        const auto messages = Run(form);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains("View") && messages[0].contains("vantrel_no_such_module"),
                 qPrintable(messages[0]));
    }
    {
        // An endpoint of a plug-in that cannot download: refused, naming session and provider.
        fixture.WriteConfiguration("vantrel_toolkit_test_plugin:TestProviderFactory");
        ItemRefetchForm form(path);
        form.show();
        const auto messages = Run(form);
        QCOMPARE(messages, QStringList{QString::fromStdString(configuration::ResourceStrings::Format(
                               ItemRefetchForm::NoEndpointMessage,
                               {"view", "vantrel_toolkit_test_plugin:TestProviderFactory"}))});
    }
    {
        // The empty string is not null, so it replaces the default session and leaves the
        // configuration without one. Here the constructor itself must throw, since there is
        // nothing to offer for selection.
        fixture.WriteConfiguration("vantrel_support_test_plugin:ViewProviderFactory", "");
        QVERIFY_THROWS_EXCEPTION(std::exception, ItemRefetchForm form(path));
    }
}

void ItemRefetchToolTests::WindowLooksRight() {
    QVERIFY(SupportMainForm::DefaultTools().count(ItemRefetchForm::Title) == 1);
    ViewFixture fixture({{"$/T/a.txt", ViewPlaceholder("$/src/ok.txt", "main", "7", "3")}});
    ItemRefetchForm form(fixture.ConfigurationPath().toStdString());
    form.show();
    QCOMPARE(form.minimumSize(), QSize(427, 228));
    QVERIFY(!form.Sessions()->isEditable());
    QVERIFY(form.Status()->isReadOnly());
    form.OutputFolder()->setText(fixture.Output());
    Run(form);
    // Width and position are measured at the size the form has now. The differences checked below,
    // 200 across and 100 down, hold just if that size is 427 by 228.
    const int width = form.TargetPath()->width();
    const QPoint cancel = form.CancelButton()->pos();
    form.resize(627, 328);
    // Layout changes arrive through the event loop, so this check retries; once the width is
    // right, the others can be compared directly. The path field takes the extra width, Cancel
    // moves with the bottom right corner, and the progress bar keeps its height.
    QTRY_COMPARE(form.TargetPath()->width(), width + 200);
    QCOMPARE(form.CancelButton()->pos(), cancel + QPoint(200, 100));
    QCOMPARE(form.Progress()->height(), ItemRefetchForm::ProgressHeight);
    QCOMPARE(form.TargetPath()->height(), form.OutputFolder()->height());
    form.resize(427, 228);
    QTRY_COMPARE(form.TargetPath()->width(), width);
    testing::SaveScreenshot(&form, "item-refetch");
}

// Supplies main with an application object, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(ItemRefetchToolTests)
#include "ItemRefetchToolTests.moc"
