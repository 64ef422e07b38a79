// The history export window over the sample migration with zero-length versions added to its
// source, driven offscreen; and the scan's pieces on their own.
#include "HelmdeskTestSupport.h"
#include "ModalDriver.h"

#include "configuration/common/ResourceStrings.h"
#include "converters/tfs/TFSProvider.h"
#include "framework/CommonProvider.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlPath.h"
#include "support/HistoryExportForm.h"
#include "support/HistoryScan.h"
#include "support/ServerPathListFormatter.h"
#include "support/SupportMainForm.h"
#include "support/ToolWorker.h"

#include "support/QtSafeVersionControlServer.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <pugixml.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

using namespace vantrel;
using namespace vantrel::support;
using configuration::testing::ModalDriver;

// The slots run in the order declared here and share one migrated sample. Its source gets the
// empty versions only after the migration, so they are missing from the target.
// CacheFilesOnlyWhereTheSourceConfirms adds a changeset to the shared target; the tests after it
// scan the shared source, a collection of their own or a second sample, so that change does not
// reach them.
class HistoryExportToolTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void Format_data();
    void Format();
    void CachePathIsTheDownloadStepsPath();
    void ScanListsExactlyTheEmptyVersionsOldestFirst();
    void ScanPagesThroughManyChangesets();
    void ReadersSeeWholeListsWhileAScanRuns();
    void ItemHistoriesRecordContentAndDeletions();
    void CancelledHistoriesLeaveTheRestEmpty();
    void ExportReadsBackFieldByField();
    void CacheFilesOnlyWhereTheSourceConfirms();
    void ASessionWithoutTfsSourceCannotReadTheSource();
    void ChangesetFiveThousandLandsInItsCacheFolder();
    void MigrationThroughThePreparedCacheEqualsTheSource();
    void WindowLooksRight();

private:
    void PressAndWait(HistoryExportForm& form, QPushButton* button);
    tfs::VersionControlServer& Source() { return m_source->GetVersionControlServer(); }
    std::vector<HistoryEntry> ScanSource(const std::string& below);

    // Declared first and so destroyed last of the three: its temporary folder outlives the open
    // collection inside it.
    std::unique_ptr<testing::SampleMigration> m_sample;
    std::shared_ptr<tfs::TfsTeamProjectCollection> m_source;
    std::unique_ptr<testing::InstalledPrompt> m_prompt;
};

namespace {

// Every expected type text in these tests passes through the same normalisation, so "Edit" or
// "Branch" is the normalised name.
std::string Type(const HistoryEntry& entry) {
    return tfs::ToString(HistoryReader::Normalised(entry.ChangeType));
}

int FilesBelowCount(const QString& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.toStdString())) {
        // Folders are walked but not counted, so the cache's nested changeset folders do not add
        // to the result.
        count += entry.is_regular_file() ? 1 : 0;
    }
    return count;
}

// Each entry below `root` as "<path after root> <type>", in list order.
QStringList Relative(const std::vector<HistoryEntry>& entries, const std::string& root) {
    QStringList lines;
    for (const auto& entry : entries) {
        // Dropping the root makes two trees comparable: "$/Sample/zero/added.txt" below "$/Sample"
        // becomes "/zero/added.txt Add". Each path must begin with the root, since only its length
        // is used.
        lines << QString::fromStdString(entry.ServerPath.substr(root.size()) + " " + Type(entry));
    }
    return lines;
}

// Every file below the folder at the latest version: path after the folder -> hash.
std::map<std::string, std::string> Files(tfs::VersionControlServer& server, const std::string& folder) {
    std::map<std::string, std::string> files;
    // Deleted items are left out, so a file counts only when it exists at the latest version.
    for (const auto& item : server.GetItems(folder, tfs::VersionSpec::Latest(), tfs::RecursionType::Full,
                                            tfs::DeletedState::NonDeleted, tfs::ItemType::File)) {
        // The hash stands for the content, so equal maps mean the same files with the same bytes.
        files[item.ServerItem.substr(folder.size())] = item.HashValue;
    }
    return files;
}

std::string ReadText(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty text.
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

void WriteText(const QString& path, const std::string& text) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // The length is passed along, so the text is not cut at a zero byte.
        file.write(text.c_str(), qint64(text.size()));
    }
}

} // namespace

void HistoryExportToolTests::initTestCase() {
    // Installed before anything else, so a message box raised from here on goes through the
    // prompt.
    m_prompt = std::make_unique<testing::InstalledPrompt>();
    testing::SampleOptions options;
    // One session is enough here, which saves migrating the analysed one.
    options.AnalysedSession = false;
    m_sample = std::make_unique<testing::SampleMigration>(options);
    m_source = tfs::TfsTeamProjectCollection::Open((m_sample->Folder() + "/source").toStdString());
    // Applied after the sample's constructor has run the migration, so the target knows nothing of
    // these versions.
    tfs::FixtureScript(*m_source).ApplyFile(VANTREL_SOURCE_DIR "/support/tests/fixtures/empty-versions.tfs");
}

void HistoryExportToolTests::cleanupTestCase() {
    // The collection is closed while its folder still exists; the folder goes later, with the test
    // object.
    m_source.reset();
    m_prompt.reset();
}

std::vector<HistoryEntry> HistoryExportToolTests::ScanSource(const std::string& below) {
    HistoryList list;
    // Runs on the calling thread, with a cancel question that is always answered no and without a
    // progress handler.
    HistoryReader::ReadEmptyVersions(Source(), "$/Sample", list, [] { return false; }, {});
    std::vector<HistoryEntry> found;
    for (const auto& entry : list.Snapshot()) {
        // The scan covers the whole of "$/Sample" each time; `below` only filters the result and
        // keeps its order.
        if (tfs::VersionControlPath::IsSubItem(entry.ServerPath, below)) {
            found.push_back(entry);
        }
    }
    return found;
}

void HistoryExportToolTests::PressAndWait(HistoryExportForm& form, QPushButton* button) {
    // The spy must exist before the click, or a quick work could finish unseen.
    QSignalSpy done(form.Worker(), &ToolWorker::Finished);
    QTest::mouseClick(button, Qt::LeftButton);
    // The wait runs the event loop, which the worker needs to deliver its queued completion.
    // Finished comes after the completion handler, so the form's status and list are up to date
    // when this returns.
    QVERIFY(done.wait(60000));
}

void HistoryExportToolTests::Format_data() {
    // The column names must match the variables that QFETCH declares in Format.
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty list") << QStringList() << "";
    // Both trailing slashes go, not just one.
    QTest::newRow("one path loses its trailing separators") << QStringList{"$/A/b//"} << "$/A/b";
    // The last path is itself the common folder, so a path counts as lying within itself.
    QTest::newRow("common folder") << QStringList{"$/A/b/c", "$/A/b/d", "$/A/b"} << "$/A/b";
    // Main and main match without regard to case, and the result takes its letters from the first
    // path.
    QTest::newRow("the first path's spelling")
        << QStringList{"$/Proj/Main/x", "$/PROJ/main/y"} << "$/Proj/Main";
    QTest::newRow("other team projects give the root, never $") << QStringList{"$/A/x", "$/B/y"} << "$/";
    // The two share the text "$/Sample", but whole names are compared, so only the root is common.
    QTest::newRow("a prefix of a name is no common folder") << QStringList{"$/Sample", "$/SampleX"} << "$/";
    // The root keeps its slash, although other paths lose theirs.
    QTest::newRow("the root alone") << QStringList{"$/"} << "$/";
}

void HistoryExportToolTests::Format() {
    QFETCH(QStringList, paths);
    QFETCH(QString, expected);
    std::vector<std::string> list;
    for (const auto& path : paths) {
        list.push_back(path.toStdString());
    }
    QCOMPARE(QString::fromStdString(ServerPathListFormatter::Format(list)), expected);
}

void HistoryExportToolTests::CachePathIsTheDownloadStepsPath() {
    const std::string folder = "/cache";
    const std::string path = converters::tfs::TFSProvider::CachePath(folder, 5000, "$/Sample/a b.txt");
    converters::tfs::TFSProvider provider;
    provider.SetDownloadCacheDirectory(folder);
    // The static function is what the cache tests use to predict file names. Comparing it with the
    // path the provider computes for a download ties the two together: if they drifted apart,
    // prepared files would lie where no migration looks.
    QCOMPARE(path, provider.GetCacheFilePath(framework::CommonProvider::CacheKeyFor("$/Sample/a b.txt"),
                                             "5000", nullptr));
    // Changeset 5000 gets a folder of its own below the folder "5".
    QCOMPARE(std::filesystem::path(path).parent_path().string(), std::string("/cache/5/5000"));
}

void HistoryExportToolTests::ScanListsExactlyTheEmptyVersionsOldestFirst() {
    const auto all = ScanSource("$/");
    for (std::size_t i = 0; i < all.size(); ++i) {
        QVERIFY2(tfs::VersionControlPath::IsSubItem(all[i].ServerPath, "$/Sample"),
                 all[i].ServerPath.c_str());
        QVERIFY(all[i].Empty);
        // Equal neighbours are allowed, because one changeset can empty several files.
        QVERIFY(i == 0 || all[i - 1].ChangesetId <= all[i].ChangesetId);
    }
    QStringList zero;
    // The file todelete.txt appears twice below, once for its empty add and once for a later empty
    // edit, so a path alone does not identify an entry.
    for (const auto& entry : ScanSource("$/Sample/zero")) {
        zero << QString::fromStdString(entry.ServerPath + " " + Type(entry));
    }
    // The whole list is reversed, so a changeset's changes come last path first.
    QCOMPARE(zero, (QStringList{"$/Sample/zero/todelete.txt Add", "$/Sample/zero/added.txt Add",
                                "$/Sample/zero/edited.txt Edit", "$/Sample/zero/branched.txt Branch",
                                "$/Sample/zero/todelete.txt Edit"}));
    QVERIFY(ScanSource("$/Sample/full").empty()); // poison.txt has content
}

void HistoryExportToolTests::ScanPagesThroughManyChangesets() {
    QTemporaryDir folder;
    auto collection = tfs::TfsTeamProjectCollection::Create((folder.path() + "/c").toStdString());
    std::string script = "project P\n";
    // Changesets 0, 100, 200 and so on up to 1200 leave the file empty and the others give it
    // content, which makes 13 empty versions among 1300.
    for (int i = 0; i < 1300; ++i) {
        script +=
            std::string(i == 0 ? "add" : "edit") + " $/P/f.txt " + (i % 100 == 0 ? "\"\"" : "\"x\"") + "\n";
        script += "checkin c" + std::to_string(i) + "\n";
    }
    tfs::FixtureScript(*collection).Apply(script);
    HistoryList list;
    std::vector<int> states;
    HistoryReader::ReadEmptyVersions(
        collection->GetVersionControlServer(), "$/P", list, [] { return false; },
        [&states](int percent, int state) {
            // Only reports at 100 percent are kept, so the comparison below shows that the end is
            // reported exactly once and as Finished.
            if (percent == 100) {
                states.push_back(state);
            }
        });
    const auto entries = list.Snapshot();
    QCOMPARE(entries.size(), std::size_t(13));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries[i].Comment, "c" + std::to_string(i * 100)); // oldest first across 3 pages
    }
    QCOMPARE(states, std::vector<int>{HistoryReader::Finished});

    HistoryList none;
    // A path that does not exist gives an empty list and no exception.
    HistoryReader::ReadEmptyVersions(collection->GetVersionControlServer(), "$/P/missing", none,
                                     [] { return false; }, {});
    QCOMPARE(none.Size(), std::size_t(0));
}

void HistoryExportToolTests::ReadersSeeWholeListsWhileAScanRuns() {
    // A 5,000-changeset scan on one thread while the window's reads (new tails, whole copies for
    // exports) run in a loop on this one: every copy is a list as it was between two changes.
    QTemporaryDir folder;
    auto collection = tfs::TfsTeamProjectCollection::Create((folder.path() + "/c").toStdString());
    std::string script = "project P\n";
    // The even numbers leave the file empty, so half of the 5000 changesets must be found.
    for (int i = 0; i < 5000; ++i) {
        script +=
            std::string(i == 0 ? "add" : "edit") + " $/P/f.txt " + (i % 2 == 0 ? "\"\"" : "\"x\"") + "\n";
        script += "checkin c" + std::to_string(i) + "\n";
    }
    tfs::FixtureScript(*collection).Apply(script);
    HistoryList list;
    std::atomic<bool> done{false};
    // Calls the reader directly on a plain thread, without a form or a ToolWorker, so the list's
    // own locking is all that is tested.
    std::thread scan([&] {
        HistoryReader::ReadEmptyVersions(collection->GetVersionControlServer(), "$/P", list,
                                         [] { return false; }, {});
        done = true;
    });
    // The number of entries the reader has taken so far, as a window would count the rows it
    // shows.
    std::size_t shown = 0;
    int looks = 0;
    // The second condition forces one look even if the scan ends before the loop begins.
    while (!done || looks == 0) {
        // The tail and the whole are two separate reads, so the list may change between them.
        const auto tail = list.From(shown);
        shown += tail.size();
        const auto whole = list.Snapshot();
        for (const auto& entry : whole) {
            // Each scanned version belongs to this file and is empty, so an entry with another
            // path or flag would be one read half-written.
            QVERIFY(entry.ServerPath == "$/P/f.txt" && entry.Empty);
        }
        if (whole.size() < shown) {
            shown = whole.size(); // the list was reversed or cleared meanwhile
        }
        ++looks;
    }
    scan.join();
    const auto entries = list.Snapshot();
    // The even numbers from 0 to 4998 make 2500 entries, and c0 at the front shows that the
    // finished list is oldest first.
    QCOMPARE(entries.size(), std::size_t(2500));
    QCOMPARE(entries.front().Comment, std::string("c0"));
    QCOMPARE(entries.back().Comment, std::string("c4998"));
    QVERIFY(looks > 0);
}

void HistoryExportToolTests::ItemHistoriesRecordContentAndDeletions() {
    ItemHistories histories;
    HistoryReader::ReadItemHistories(Source(), ScanSource("$/Sample/zero"), histories, [] { return false; });
    std::map<std::string, QStringList> byPath;
    // The histories are keyed by path and each holds its versions newest first, as the expected
    // lists below show.
    for (const auto& [path, entries] : histories.Snapshot()) {
        for (const auto& entry : entries) {
            byPath[path] << QString::fromStdString(Type(entry) + (entry.Empty ? " empty" : " content"));
        }
    }
    QCOMPARE(byPath.size(), std::size_t(4)); // todelete.txt is one item listed twice
    // The scan lists only the empty edit; the history also brings the add with content that came
    // before it.
    QCOMPARE(byPath["$/Sample/zero/edited.txt"], (QStringList{"Edit empty", "Add content"}));
    const QStringList deleted = byPath["$/Sample/zero/todelete.txt"];
    // The newest version is the empty edit, and the one deletion lies further back, so reading
    // goes on past a deletion to the versions before it.
    QVERIFY2(deleted.size() >= 3 && deleted.front() == "Edit empty", qPrintable(deleted.join(",")));
    QVERIFY2(deleted.filter("Delete").size() == 1, qPrintable(deleted.join(",")));
}

void HistoryExportToolTests::CancelledHistoriesLeaveTheRestEmpty() {
    ItemHistories histories;
    int asked = 0;
    HistoryReader::ReadItemHistories(Source(), ScanSource("$/Sample/zero"), histories,
                                     [&asked] { return ++asked > 3; });
    const auto snapshot = histories.Snapshot();
    // All four paths are present even after the cancel; those not reached have an empty history.
    QCOMPARE(snapshot.size(), std::size_t(4));
    int empty = 0;
    for (const auto& entry : snapshot) {
        empty += entry.second.empty() ? 1 : 0;
    }
    // At least one item was left unread and at least one was read, which proves a stop in the
    // middle and not at either end.
    QVERIFY2(empty >= 1 && empty < 4, qPrintable(QString::number(empty)));

    HistoryExportForm form(m_sample->ConfigurationPath().toStdString());
    form.show();
    form.ServerChoice()->setCurrentIndex(HistoryExportForm::SourceServer);
    PressAndWait(form, form.ScanButton());
    QCOMPARE(form.Status()->text(), QString(HistoryExportForm::DoneText));
    // Written out instead of using PressAndWait, because the cancel has to come between the click
    // and the wait.
    QSignalSpy done(form.Worker(), &ToolWorker::Finished);
    QTest::mouseClick(form.HistoriesButton(), Qt::LeftButton);
    form.CancelButton()->click();
    QVERIFY(done.wait(60000));
    QCOMPARE(form.Status()->text(), QString(HistoryExportForm::CancelledText));
    const QString file = m_sample->Folder() + "/cancelled.xml";
    // Called directly, so no file dialog needs an answer.
    form.WriteExport(file.toStdString());
    pugi::xml_document document;
    QVERIFY(document.load_file(file.toStdString().c_str()));
    // The cancelled histories are still exported, but the root element marks the file as
    // incomplete.
    QCOMPARE(QString(document.document_element().attribute(HistoryExportForm::ExportComplete).value()),
             QString("false"));
}

void HistoryExportToolTests::ExportReadsBackFieldByField() {
    HistoryExportForm form(m_sample->ConfigurationPath().toStdString());
    form.show();
    QVERIFY(form.ServerChoice()->isEnabled());
    // The target is preselected, so a test that wants the source has to choose it before scanning.
    QCOMPARE(form.ServerChoice()->currentIndex(), HistoryExportForm::TargetServer);
    form.ServerChoice()->setCurrentIndex(HistoryExportForm::SourceServer);
    PressAndWait(form, form.ScanButton());
    PressAndWait(form, form.HistoriesButton());
    QCOMPARE(form.Status()->text(), QString(HistoryExportForm::DoneText));
    const auto entries = form.Entries().Snapshot();
    // One row is shown for each entry, so what the window lists and what it holds agree in number.
    QCOMPARE(form.Results()->topLevelItemCount(), int(entries.size()));
    // The fixture alone gives five empty versions, which keeps the comparisons below from passing
    // on an empty list.
    QVERIFY(entries.size() >= 5);

    const QString file = m_sample->Folder() + "/history.xml";
    ModalDriver driver;
    // The answer is queued before the click, so it is ready when the path dialog opens.
    driver.Then(ModalDriver::TypePath(file));
    QTest::mouseClick(form.ExportButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    pugi::xml_document document;
    QVERIFY(document.load_file(file.toStdString().c_str()));
    const auto root = document.child(HistoryExportForm::ExportRoot);
    QCOMPARE(QString(root.attribute(HistoryExportForm::ExportComplete).value()), QString("true"));
    std::size_t i = 0;
    for (auto node : root.child(HistoryExportForm::ExportEntries).children(HistoryExportForm::ExportEntry)) {
        // Guards the index below; the comparison after the loop catches the opposite case of too
        // few nodes.
        QVERIFY(i < entries.size());
        const auto& entry = entries[i++];
        QCOMPARE(node.child("Changeset").text().as_int(), entry.ChangesetId);
        QCOMPARE(std::string(node.child("Created").text().get()), entry.Created.ToIsoString());
        QCOMPARE(std::string(node.child("ServerPath").text().get()), entry.ServerPath);
        QCOMPARE(node.child("ItemId").text().as_int(), entry.ItemId);
        QCOMPARE(std::string(node.child("Comment").text().get()), entry.Comment);
        // The export writes the normalised type, the same text the other tests compare.
        QCOMPARE(std::string(node.child("ChangeType").text().get()), Type(entry));
        // The scan lists nothing but empty versions, so the flag is the same in every node; the
        // text has a capital T.
        QCOMPARE(std::string(node.child("Empty").text().get()), std::string("True"));
    }
    QCOMPARE(i, entries.size());
    const auto histories = form.Histories().Snapshot();
    std::size_t items = 0;
    for (auto item : root.child(HistoryExportForm::ExportHistories).children(HistoryExportForm::ExportItem)) {
        QVERIFY(items < histories.size());
        // The items must come in the same order as the snapshot, because they are matched by
        // position.
        QCOMPARE(std::string(item.child(HistoryExportForm::ExportPath).text().get()), histories[items].first);
        const auto children = item.children(HistoryExportForm::ExportEntry);
        // Only the number of versions is compared here; their fields were checked in the entries
        // above.
        QCOMPARE(std::size_t(std::distance(children.begin(), children.end())),
                 histories[items].second.size());
        ++items;
    }
    QCOMPARE(items, histories.size());
    // Read again as plain text, because the parser drops the white space between elements.
    std::ifstream in(file.toStdString());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QVERIFY(text.find("\n  <Entries>") != std::string::npos); // indented by two blanks
}

void HistoryExportToolTests::CacheFilesOnlyWhereTheSourceConfirms() {
    // The target gets an empty version at a path the source holds with content.
    {
        // The inner block closes the target before a form opens the same collection.
        auto target = tfs::TfsTeamProjectCollection::Open((m_sample->Folder() + "/target").toStdString());
        tfs::FixtureScript(*target).Apply("add $/Sample/full/poison.txt \"\"\ncheckin poison\n");
    }
    // Both passes write into this one folder, so the target's pass meets the files that the
    // source's pass made.
    QTemporaryDir cache;
    const std::string folder = cache.path().toStdString();
    for (int server : {HistoryExportForm::SourceServer, HistoryExportForm::TargetServer}) {
        HistoryExportForm form(m_sample->ConfigurationPath().toStdString());
        form.show();
        form.ServerChoice()->setCurrentIndex(server);
        PressAndWait(form, form.ScanButton());
        const auto entries = form.Entries().Snapshot();
        QVERIFY(!entries.empty());
        std::vector<std::string> paths;
        for (const auto& entry : entries) {
            // The expected files come from the provider's own path function, in the order of the
            // entries.
            paths.push_back(
                converters::tfs::TFSProvider::CachePath(folder, entry.ChangesetId, entry.ServerPath));
        }
        if (server == HistoryExportForm::SourceServer) {
            // One entry is there already, with content: it stays as it is.
            std::filesystem::create_directories(std::filesystem::path(paths.front()).parent_path());
            // The temporary stream closes at the end of the statement, so the text is on disk
            // before the tool looks.
            std::ofstream(paths.front()) << "kept";
        }
        ModalDriver driver;
        // The button asks for the cache folder before its work starts, so the answer has to be
        // waiting already.
        driver.Then(ModalDriver::TypePath(cache.path()));
        PressAndWait(form, form.CacheButton());
        QVERIFY(driver.WaitUntilDone());
        if (server == HistoryExportForm::SourceServer) {
            std::ifstream kept(paths.front());
            std::string text;
            kept >> text;
            QCOMPARE(text, std::string("kept"));
            // Starts at 1, because the first file is the one that was there beforehand.
            for (std::size_t i = 1; i < paths.size(); ++i) {
                QVERIFY2(std::filesystem::is_regular_file(paths[i]), paths[i].c_str());
                QCOMPARE(std::filesystem::file_size(paths[i]), std::uintmax_t(0));
            }
            // The three numbers are files made, files already there and files skipped: with five
            // entries they would be 4, 1 and 0.
            QCOMPARE(form.Status()->text().toStdString(),
                     configuration::ResourceStrings::Format(HistoryExportForm::CacheText,
                                                            {std::to_string(paths.size() - 1), "1", "0"}));
        } else {
            // Shows that the scan really listed the poisoned path; without it the loop could pass
            // by finding nothing to check.
            bool poisoned = false;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].ServerPath == "$/Sample/full/poison.txt") {
                    poisoned = true;
                    // An empty file here would make a later migration take the file as empty,
                    // although the source has content for it.
                    QVERIFY(!std::filesystem::exists(paths[i]));
                }
            }
            QVERIFY(poisoned);
            // The status must report at least one skipped file, so the refusal is visible to the
            // user as well.
            QVERIFY2(!form.Status()->text().endsWith(" 0 skipped: not empty at the source."),
                     qPrintable(form.Status()->text()));
        }
    }
}

void HistoryExportToolTests::ASessionWithoutTfsSourceCannotReadTheSource() {
    // The server choice is decided by the first session; a second one of another converter asks
    // for the source and gets a message naming it, and nothing runs.
    std::string text = ReadText(m_sample->ConfigurationPath());
    // The 12 characters of the closing tag are replaced by the new provider followed by the same
    // tag.
    text.replace(
        text.find("</Providers>"), 12,
        "  <Provider Id=\"View\"><Type>vantrel_support_test_plugin:ViewProviderFactory</Type></Provider>\n"
        "  </Providers>");
    // Here 15 is the length of the closing tag with its four leading blanks; the new session goes
    // in before it and so becomes the second one.
    text.replace(text.find("    </Sessions>"), 15, R"(      <Session Id="other" Provider="View">
        <Mappings><Mapping Source="$/src" Target="$/Sample/Other" /></Mappings>
        <Source server="test"><Content>/nowhere</Content></Source>
        <Target Server="target"><Workspace>other</Workspace><WorkspaceRoot>/nowhere</WorkspaceRoot></Target>
      </Session>
    </Sessions>)");
    const QString path = m_sample->Folder() + "/mixed.xml";
    WriteText(path, text);
    HistoryExportForm form(path.toStdString());
    form.show();
    // Still enabled with the mixed file, since the first session has a TFS source.
    QVERIFY(form.ServerChoice()->isEnabled());
    // Index 1 is the added session "other", whose provider is not the TFS one.
    form.Sessions()->setCurrentIndex(1);
    form.ServerChoice()->setCurrentIndex(HistoryExportForm::SourceServer);
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(form.ScanButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages(), QStringList{QString::fromStdString(configuration::ResourceStrings::Format(
                                    HistoryExportForm::NoSourceMessage, {"other"}))});
    // Not busy, no entries and no rows together show that the refusal came before any work was
    // started.
    QVERIFY(!form.Worker()->IsBusy());
    QCOMPARE(form.Entries().Size(), std::size_t(0));
    QCOMPARE(form.Results()->topLevelItemCount(), 0);
}

void HistoryExportToolTests::ChangesetFiveThousandLandsInItsCacheFolder() {
    QTemporaryDir folder;
    const std::string collectionPath = (folder.path() + "/c").toStdString();
    {
        // The block ends before the form is made, so the collection is closed again by then.
        auto collection = tfs::TfsTeamProjectCollection::Create(collectionPath);
        tfs::FixtureScript(*collection).Apply("project P\nadd $/P/f.txt \"0\"\ncheckin first\n");
        std::string script;
        // Starts after whatever number the first script reached and stops at 4999, so the emptying
        // check-in becomes changeset 5000. The content is the changeset's own number, which makes
        // each edit a real change.
        for (int c = collection->GetVersionControlServer().GetLatestChangesetId() + 1; c < 5000; ++c) {
            script += "edit $/P/f.txt \"" + std::to_string(c) + "\"\ncheckin c" + std::to_string(c) + "\n";
        }
        script += "edit $/P/f.txt \"\"\ncheckin emptied\n";
        tfs::FixtureScript(*collection).Apply(script);
        QCOMPARE(collection->GetVersionControlServer().GetLatestChangesetId(), 5000);
    }
    // One collection as source and target of a TFS-to-TFS session.
    const QString configuration = folder.path() + "/five.xml";
    // Points at the shared sample's database because that one exists already;
    // ToolConfiguration::Open throws on a missing database and does not create one.
    WriteText(configuration,
              QString(R"(<?xml version="1.0" encoding="utf-8"?>
<Migration>
  <Providers>
    <Provider Id="TfsProvider"><Type>vantrel_tfs_converter:TFSProviderFactory</Type></Provider>
  </Providers>
  <TfsServers>
    <Server Name="c"><Uri>file://%1</Uri></Server>
  </TfsServers>
  <Database Provider="sqlite"><ConnectionString>File=%2</ConnectionString></Database>
  <VC>
    <Sessions>
      <Session Id="five" Provider="TfsProvider">
        <Mappings><Mapping Source="$/P" Target="$/P" /></Mappings>
        <Source server="c" />
        <Target Server="c"><Workspace>five</Workspace><WorkspaceRoot>%3/ws</WorkspaceRoot></Target>
      </Session>
    </Sessions>
  </VC>
</Migration>
)")
                  .arg(QString::fromStdString(collectionPath), m_sample->DatabasePath(), folder.path())
                  .toStdString());
    HistoryExportForm form(configuration.toStdString());
    form.show();
    form.ServerChoice()->setCurrentIndex(HistoryExportForm::SourceServer);
    PressAndWait(form, form.ScanButton());
    const auto entries = form.Entries().Snapshot();
    // Every earlier version has content, so only the last check-in may be listed.
    QCOMPARE(entries.size(), std::size_t(1));
    QCOMPARE(entries.front().ChangesetId, 5000);
    const QString cache = folder.path() + "/cache";
    QVERIFY(QDir().mkpath(cache));
    ModalDriver driver;
    driver.Then(ModalDriver::TypePath(cache));
    PressAndWait(form, form.CacheButton());
    QVERIFY(driver.WaitUntilDone());
    const std::filesystem::path made =
        converters::tfs::TFSProvider::CachePath(cache.toStdString(), 5000, "$/P/f.txt");
    // Checks the folder by its literal name, so the test does not rely on CachePath alone for the
    // expected place.
    QCOMPARE(made.parent_path().string(), (cache + "/5/5000").toStdString());
    QVERIFY2(std::filesystem::is_regular_file(made), made.c_str());
    QCOMPARE(std::filesystem::file_size(made), std::uintmax_t(0));
    // Exactly one file in the whole folder: nothing was laid down for the versions with content.
    QCOMPARE(FilesBelowCount(cache), 1);
}

void HistoryExportToolTests::MigrationThroughThePreparedCacheEqualsTheSource() {
    // The empty versions, added after a first migration, are laid into the session's own cache from
    // the source; the next run migrates them through it, and the target's scan lists the same cases.
    testing::SampleOptions options;
    options.AnalysedSession = false;
    // A sample of its own, because this test migrates again and so changes the target.
    testing::SampleMigration sample(options);
    auto source = tfs::TfsTeamProjectCollection::Open((sample.Folder() + "/source").toStdString());
    // The constructor has already finished the first migration, so these changesets are what the
    // next run has left to do.
    tfs::FixtureScript(*source).ApplyFile(VANTREL_SOURCE_DIR "/support/tests/fixtures/empty-versions.tfs");
    QStringList fromSource;
    {
        // The form and its worker are gone at the end of this block, before another process runs
        // on the same database.
        HistoryExportForm form(sample.ConfigurationPath().toStdString());
        form.show();
        form.ServerChoice()->setCurrentIndex(HistoryExportForm::SourceServer);
        PressAndWait(form, form.ScanButton());
        fromSource = Relative(form.Entries().Snapshot(), "$/Sample");
        QCOMPARE(fromSource,
                 (QStringList{"/zero/todelete.txt Add", "/zero/added.txt Add", "/zero/edited.txt Edit",
                              "/zero/branched.txt Branch", "/zero/todelete.txt Edit"}));
        // The name must equal the DownloadCacheDirectory of the session "full", which the sample's
        // configuration sets to cache-full below its folder. In another folder the files would be
        // made but not used by the migration.
        const QString cache = sample.Folder() + "/cache-full";
        QVERIFY(QDir().mkpath(cache));
        ModalDriver driver;
        driver.Then(ModalDriver::TypePath(cache));
        PressAndWait(form, form.CacheButton());
        QVERIFY(driver.WaitUntilDone());
        // The cache has none of these files yet, so all five must be reported as made.
        QVERIFY2(form.Status()->text().startsWith(QString::number(fromSource.size()) + " empty files made"),
                 qPrintable(form.Status()->text()));
    }
    // No extra settings, so the configuration is the same as in the first run and only the new
    // changesets make a difference.
    sample.RunAgain({});
    auto target = tfs::TfsTeamProjectCollection::Open((sample.Folder() + "/target").toStdString());
    const auto sourceFiles = Files(source->GetVersionControlServer(), "$/Sample");
    // The file was deleted at one point but exists at the latest version; this makes sure that the
    // comparison below includes it.
    QVERIFY(sourceFiles.count("/zero/todelete.txt") == 1);
    // The session maps "$/Sample" to "$/Sample/Full", so with those roots removed both sides must
    // hold the same paths and hashes.
    QCOMPARE(Files(target->GetVersionControlServer(), "$/Sample/Full"), sourceFiles);

    HistoryExportForm form(sample.ConfigurationPath().toStdString());
    form.show();
    form.ServerChoice()->setCurrentIndex(HistoryExportForm::TargetServer);
    PressAndWait(form, form.ScanButton());
    // The target must show the same five cases in the same order, with types such as Branch kept
    // and not turned into plain adds.
    QCOMPARE(Relative(form.Entries().Snapshot(), "$/Sample/Full"), fromSource);
}

void HistoryExportToolTests::WindowLooksRight() {
    // The key is the name the chooser shows, so renaming the tool in the registry breaks this
    // check.
    QVERIFY(SupportMainForm::DefaultTools().count("History export") == 1);
    HistoryExportForm form(m_sample->ConfigurationPath().toStdString());
    form.show();
    form.ServerChoice()->setCurrentIndex(HistoryExportForm::SourceServer);
    PressAndWait(form, form.ScanButton());
    QVERIFY(form.Results()->topLevelItemCount() > 0);
    QCOMPARE(form.Results()->columnWidth(0), 75);
    // Taken after the scan, so the picture shows a filled list.
    testing::SaveScreenshot(&form, "history-export");
}

QTEST_MAIN(HistoryExportToolTests)
#include "HistoryExportToolTests.moc"
