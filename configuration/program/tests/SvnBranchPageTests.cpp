// The Subversion branch page, driven like the user: folders typed or browsed, a scan over a
// scripted history walk on the page's worker, and OK turning the scan into folder mappings,
// `TagFolders` and `ScannedPaths`; refusals, Cancel during a scan, and the page opened from the
// plug-in's folder mappings page; then over a real repository in the window, the saved result
// migrated by vantrel-run and compared with the source at every revision.
#include "FixedTreeBrowser.h"
#include "MappingDialogSteps.h"
#include "ModalDriver.h"
#include "PluginTestSupport.h"
#include "TestConverters.h"

#include "configuration/common/BackgroundWorker.h"
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/PropertyGrid.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/SessionSettingsPage.h"
#include "configuration/program/subversion/SVNBranchMappingPage.h"
#include "configuration/program/subversion/SVNBrowserHistory.h"
#include "configuration/program/subversion/SVNConnectionPage.h"
#include "configuration/program/subversion/SVNConverterConfiguration.h"
#include "configuration/program/subversion/SVNHistoricalFolderSource.h"
#include "configuration/program/subversion/SVNRepositoryBrowser.h"
#include "configuration/program/subversion/SVNSessionSettings.h"
#include "converters/subversion/tests/SvnMigrationTestSupport.h"
#include "platform/core/Files.h"
#include "platform/svn/testing/DumpWriter.h"
#include "platform/svn/testing/StallingProxy.h"
#include "platform/svn/testing/SvnTestSupport.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

using namespace vantrel;
using namespace vantrel::configuration;
using configuration::testing::ModalDriver;
using configuration::testing::OpenNewSession;
using configuration::testing::ScanThenOk;
using configuration::testing::Screenshot;
using configuration::testing::Shown;
using setwright::SVNBranchMappingPage;

namespace {

// A fixed folder tree ("/" with trunk, branches, tags; or "$/" with P/main, P/branches) for the
// browse buttons, loaded whole.
using TreeBrowser = configuration::testing::FixedTreeBrowser;

// The source browser with a scripted history walk. Each folder found is reported as progress;
// a walk of StallAt stops after its first folder until Cancel (it then returns what it found, as
// the real walk does) or Release. The walk brackets itself as a load, as the real one does, so a
// cancel request made between two walks is cleared by the next.
class ScriptedHistory : public TreeBrowser, public setwright::SVNHistoricalFolderSource {
public:
    // The tree side holds just the three folders the tests type or browse to; what the walks find
    // is scripted apart from it, in Found.
    ScriptedHistory() : TreeBrowser("/", {"/trunk", "/branches", "/tags"}) {}

    // The arguments of one walk, kept in the order of the calls, so that tests can check which
    // folders were scanned, in which order and over which range.
    struct Walk {
        std::string Path;
        std::int32_t Start = 0;
        std::int32_t End = 0;
    };

    // Path -> the folders found; a missing path finds nothing; "!text" fails with that message,
    // "!!text" throws it.
    std::map<std::string, QStringList> Found;
    // The path whose walk stalls. Its script needs a plain folder as an entry, since the stall
    // comes after the first folder found.
    std::string StallAt;
    // When false, the walk runs without a load bracket and the browser does not look busy.
    // BusyBrowserOrScanIsRefused uses this to reach the page's check of its own worker.
    bool Bracketed = true;
    // Stalled is set on the page's worker and polled by the test; Released goes the other way.
    // Both are atomic because two threads touch them without the lock.
    std::atomic<bool> Stalled{false};
    std::atomic<bool> Released{false};

    // Returns a copy made under the lock, so the caller can go through it while the worker adds
    // another walk.
    std::vector<Walk> Walks() const {
        std::lock_guard guard(m_lock);
        return m_walks;
    }

    // Runs on the page's worker. It records the call, then plays the script for the path entry by
    // entry: a folder is added and reported, an error entry ends the walk.
    std::optional<std::vector<std::string>>
    GetHistoricalChildrenFolders(const std::string& path, std::int32_t start, std::int32_t end,
                                 const setwright::SVNBrowserCallback& callback) override {
        // The optional lives until the method is left, so the bracket also closes when the script
        // fails or throws.
        std::optional<LoadBracket> bracket;
        if (Bracketed) {
            bracket.emplace(*this);
        }
        {
            // Recorded before the script is looked up, so walks that find nothing or fail are
            // counted too. The lock is released at once; held during a stall it would block
            // Walks() in the test thread.
            std::lock_guard guard(m_lock);
            m_walks.push_back({path, start, end});
        }
        std::vector<std::string> found;
        const auto script = Found.find(path);
        // An unscripted path succeeds with an empty list, which is not the same as the failure
        // signalled by nullopt.
        if (script == Found.end()) {
            return found;
        }
        for (const QString& folder : script->second) {
            // The two-mark form has to be tested first, since it also starts with a single mark
            // and would be taken for a plain failure.
            if (folder.startsWith("!!")) {
                throw std::runtime_error(folder.mid(2).toStdString());
            }
            if (folder.startsWith('!')) {
                // The message goes to the browser and the missing value tells the caller to look
                // there. Folders found earlier in this walk are dropped.
                SetErrorMessage(folder.mid(1).toStdString());
                return std::nullopt;
            }
            found.push_back(folder.toStdString());
            // The reported revision is made up as 100 plus the number of folders so far: the first
            // folder reports 101, the second 102. ProgressAndRangeAreShown waits for that 101.
            callback(static_cast<std::int32_t>(100 + found.size()), found);
            // The stall comes after the callback, so one folder has already been reported when
            // Stalled turns true. The size test makes it happen once per walk.
            if (path == StallAt && found.size() == 1) {
                Stalled = true;
                while (!CancelRequested() && !Released) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                // The loop ends for either of two reasons: a cancel returns the folders found so
                // far, a release carries on with the rest of the script.
                if (CancelRequested()) {
                    return found;
                }
            }
        }
        return found;
    }

private:
    // Mutable so that the const Walks() can lock it.
    mutable std::mutex m_lock;
    std::vector<Walk> m_walks;
};

// Writes each mapping in the notation of the data rows, for example "/branches/b1 -> $/Other/b1
// (cloaked)", so that expected and actual lists compare as text and a failure reads plainly.
QStringList Describe(const std::vector<FolderMapping>& mappings) {
    QStringList lines;
    for (const auto& mapping : mappings) {
        lines << QString::fromStdString(mapping.Source + " -> " + mapping.Destination +
                                        (mapping.Cloak ? " (cloaked)" : ""));
    }
    return lines;
}

// One branch page over a scripted history, a TFS-side tree, a mappings page and settings.
struct PageFixture {
    // History is handed to the page twice: once as the source browser for its trees and busy
    // state, once as the source of the history walks.
    PageFixture()
        : History(std::make_shared<ScriptedHistory>()),
          Destination(std::make_shared<TreeBrowser>(
              "$", std::vector<std::string>{"$/P", "$/P/main", "$/P/branches", "$/Other"})),
          Settings(std::make_shared<setwright::SVNSessionSettings>(History)),
          Mappings(History, Destination, false, "", false),
          Page(History, History, Destination, &Mappings, Settings) {
        // The mappings page and the branch page work on the same settings object, so a change made
        // through one is seen by the other.
        Mappings.SetSettings(Settings);
    }

    // Types the five folders as a user would. Each box is cleared first, so a test can call this
    // again with other folders; an empty text leaves its box empty.
    void Fill(const QString& trunk, const QString& branches, const QString& tags, const QString& trunkTarget,
              const QString& branchesTarget) {
        for (auto [box, text] :
             {std::pair{Page.TrunkBox(), trunk}, std::pair{Page.BranchesBox(), branches},
              std::pair{Page.TagsBox(), tags}, std::pair{Page.TrunkTargetBox(), trunkTarget},
              std::pair{Page.BranchesTargetBox(), branchesTarget}}) {
            box->clear();
            QTest::keyClicks(box, text);
        }
    }

    // Clicks Scan and waits until the scan has ended (its messages answered by the driver).
    bool ScanToTheEnd() {
        // The spy is set up before the click because a scripted scan can end very quickly.
        QSignalSpy ended(Page.Worker(), &BackgroundWorker::Finished);
        QTest::mouseClick(Page.ScanButton(), Qt::LeftButton);
        // QSignalSpy::wait waits for a further signal and would time out if the scan had already
        // ended, so the count is looked at first.
        return ended.count() > 0 || ended.wait(10000);
    }

    // The declaration order is the construction order and matters: Settings takes History,
    // Mappings takes History and Destination, and Page takes all of them with a plain pointer to
    // Mappings. Destruction runs backwards, so the page goes before the mappings page it points
    // to.
    std::shared_ptr<ScriptedHistory> History;
    std::shared_ptr<TreeBrowser> Destination;
    std::shared_ptr<setwright::SVNSessionSettings> Settings;
    FolderMappingsPage Mappings;
    SVNBranchMappingPage Page;
};

// The Subversion plug-in as it is built where the converter's client software is present, with
// the scripted history as its source browser.
class ScriptedSvnPlugin : public setwright::SVNConverterConfiguration {
public:
    explicit ScriptedSvnPlugin(std::shared_ptr<ScriptedHistory> history) : m_history(std::move(history)) {
        // Set by hand, so that the software installed on the machine running the tests does not
        // decide it.
        DependenciesAvailable = true;
    }
    // The copy shares the scripted history, so walks started through it are recorded in the object
    // the test holds. Nothing else is carried over.
    std::unique_ptr<ConverterConfiguration> CreateFreshCopy() const override {
        return std::make_unique<ScriptedSvnPlugin>(m_history);
    }

protected:
    // Hands out the one history the test made, not a new browser per call.
    std::shared_ptr<RepositoryBrowser> MakeSourceBrowser() override { return m_history; }

private:
    std::shared_ptr<ScriptedHistory> m_history;
};

// The trunk moved from /old-trunk, a branch made in /br before /br was moved to /branches, a
// branch of the moved trunk, a tag made in /rel before /rel was moved to /tags, a later tag, and a
// later edit.
std::string MovedLayoutDump(const std::string& folder) {
    using svn::test::DumpWriter;
    DumpWriter dump;
    // Starts a revision; the calls after it add their changes to that revision until the next one
    // begins. Each copy below takes its source from the revision just before its own.
    const auto revision = [&dump](int number) {
        dump.Revision(number, "alice", DumpWriter::DateOf(number), "r" + std::to_string(number));
    };
    revision(1);
    dump.AddDir("old-trunk");
    dump.AddDir("old-trunk/src");
    dump.AddFile("old-trunk/a.txt", "a\n");
    dump.AddDir("br");
    dump.AddDir("rel");
    // b0 is copied from the trunk under its first name and into the first branches folder, so both
    // of its ends are moved later.
    revision(2);
    dump.Copy("br/b0", "old-trunk", 1);
    // A copy and a delete in one revision is how Subversion records a move.
    revision(3);
    dump.Copy("trunk", "old-trunk", 2);
    dump.Delete("old-trunk");
    // b0 reaches /branches/b0 as part of its parent's move, with no copy of its own. A scan that
    // looked just at folders copied straight into /branches would miss it.
    revision(4);
    dump.Copy("branches", "br", 3);
    dump.Delete("br");
    revision(5);
    dump.Copy("branches/b1", "trunk", 4);
    // The tag is made while the folder is still /rel, so after revision 7 it is found under /tags
    // while its origin lies in a folder that no longer exists.
    revision(6);
    dump.Copy("rel/v0", "trunk", 5);
    revision(7);
    dump.Copy("tags", "rel", 6);
    dump.Delete("rel");
    revision(8);
    dump.Copy("tags/v1", "trunk", 7);
    revision(9);
    dump.Change("trunk/a.txt", "a, changed\n");
    const std::string path = folder + "/moved.dump";
    core::WriteFileAtomically(path, dump.Text());
    return path;
}

// The real browser's history walk, counted; the first report of the walk runs OnFirstReport.
class CountedHistory : public setwright::SVNHistoricalFolderSource {
public:
    // Wraps the browser's real walk and leaves its results as they are; it adds counters and one
    // hook.
    explicit CountedHistory(std::shared_ptr<setwright::SVNRepositoryBrowser> browser)
        : m_walk(std::move(browser)) {}

    // Runs on the thread of the walk and is read without a lock, so it has to be set before the
    // scan starts.
    std::function<void()> OnFirstReport;
    // How often a walk was started, counted on entry, so a walk that later fails or is cancelled
    // is included. Atomic because the test reads it while the worker runs.
    std::atomic<int> Walks{0};
    std::atomic<int> Reports{0};

    std::optional<std::vector<std::string>>
    GetHistoricalChildrenFolders(const std::string& path, std::int32_t start, std::int32_t end,
                                 const setwright::SVNBrowserCallback& callback) override {
        ++Walks;
        return m_walk.GetHistoricalChildrenFolders(
            path, start, end, [&](std::int32_t revision, const std::vector<std::string>& found) {
                // The counter spans all walks of the object, so the hook runs once in its
                // lifetime, not once per walk. It runs before the report is passed on, so its
                // effect is in place when the page hears of the first folders.
                if (Reports++ == 0 && OnFirstReport) {
                    OnFirstReport();
                }
                callback(revision, found);
            });
    }

private:
    setwright::SVNBrowserHistory m_walk;
};

} // namespace

class SvnBranchPageTests : public QObject {
    Q_OBJECT
private slots:
    void init();
    void OkTurnsTheScanIntoConfiguration_data();
    void OkTurnsTheScanIntoConfiguration();
    void OverlappingTargetsAreRefused_data();
    void OverlappingTargetsAreRefused();
    void MissingFoldersAreRefused();
    void ProgressAndRangeAreShown();
    void CancelStopsEveryScan();
    void BusyBrowserOrScanIsRefused();
    void OkWithoutAScanAsks();
    void AWalkThatThrowsIsShown();
    void BrowseButtonsFillTheBoxes();
    void TheMappingsPageOffersThePage();
    void ScansARealRepositoryInTheWindow();
    void CancelStopsEveryScanOfAStalledServer();
};

// QTest calls this before each test function and each data row. failOnWarning holds for the
// current one, so it has to be set again each time.
void SvnBranchPageTests::init() {
    // Any warning of Qt fails the test, but the offscreen platform's notes on what it lacks.
    QTest::failOnWarning(QRegularExpression("^(?!This plugin does not support ).*"));
}

void SvnBranchPageTests::OkTurnsTheScanIntoConfiguration_data() {
    // The three "Found" columns script the walks of /trunk, /branches and /tags. The box and
    // target columns are typed as they stand, and the later columns hold what OK has to leave
    // behind.
    QTest::addColumn<QStringList>("trunkFound");
    QTest::addColumn<QStringList>("branchesFound");
    QTest::addColumn<QStringList>("tagsFound");
    QTest::addColumn<QString>("branchesBox");
    QTest::addColumn<QString>("branchesTarget");
    QTest::addColumn<bool>("cloak");
    QTest::addColumn<QStringList>("existing"); // "source -> target" or "source -> target (cloaked)"
    QTest::addColumn<QString>("tagFoldersBefore");
    QTest::addColumn<QStringList>("mappings");
    QTest::addColumn<QString>("tagFolders");
    QTest::addColumn<QString>("scannedPaths");
    // True when two or more sources end up with one TFS folder. OK then shows a message and turns
    // DuplicateDestinationPathWarning off.
    QTest::addColumn<bool>("severalLocations");
    QTest::addColumn<QString>("message"); // shown when the scan ends

    // The trunk walk finds folders inside the trunk, and their parents are its locations:
    // /trunk/src and /trunk/doc both lead to /trunk, which gives one mapping.
    const QStringList trunk{"/trunk/src", "/trunk/doc"};
    const QStringList tags{"/tags/1.0", "/tags/1.1"};
    // The two results are ordered differently: mappings are sorted by source, so b1 comes before
    // b2, while the scanned paths keep the order of the walk, b2 before b1.
    QTest::newRow("trunk, branches and tags")
        << trunk << QStringList{"/branches/b2", "/branches/b1"} << tags << "/branches"
        << "$/P/branches" << false << QStringList{} << ""
        << QStringList{"/branches/b1 -> $/P/branches/b1", "/branches/b2 -> $/P/branches/b2",
                       "/trunk -> $/P/main"}
        << "/tags"
        << "/trunk;/branches/b2;/branches/b1;/tags" << false << "";
    // A branch made elsewhere and moved in: each location maps to the branch's one TFS folder.
    QTest::newRow("moved branch") << trunk << QStringList{"/branches/b1", "/work/b1"} << tags << "/branches"
                                  << "$/P/branches" << false << QStringList{} << "/tags"
                                  << QStringList{"/branches/b1 -> $/P/branches/b1", "/trunk -> $/P/main",
                                                 "/work/b1 -> $/P/branches/b1"}
                                  << "/tags"
                                  << "/trunk;/branches/b1;/work/b1;/tags" << true << "";
    // /trunk/src and /project/trunk/src have different parents, so the trunk has two locations
    // with the same target. The tags walk finds nothing, so /tags enters neither list and the
    // former /releases stays.
    QTest::newRow("trunk with two locations")
        << QStringList{"/trunk/src", "/project/trunk/src"} << QStringList{"/branches/b1"} << QStringList{}
        << "/branches"
        << "$/P/branches" << false << QStringList{} << "/releases"
        << QStringList{"/branches/b1 -> $/P/branches/b1", "/project/trunk -> $/P/main", "/trunk -> $/P/main"}
        << "/releases"
        << "/trunk;/project/trunk;/branches/b1" << true << "";
    // Separators at the end are cut from the source and from the target before names are joined,
    // so no path comes out with a doubled slash.
    QTest::newRow("trailing separators typed")
        << trunk << QStringList{"/branches/b1"} << tags << "/branches//"
        << "$/P/branches/" << false << QStringList{} << ""
        << QStringList{"/branches/b1 -> $/P/branches/b1", "/trunk -> $/P/main"} << "/tags"
        << "/trunk;/branches/b1;/tags" << false << "";
    // Without branch folders the trunk mappings and the tag folders still apply.
    QTest::newRow("no branches") << trunk << QStringList{} << tags << "/branches"
                                 << "$/P/branches" << false << QStringList{} << "/old-tags"
                                 << QStringList{"/trunk -> $/P/main"} << "/old-tags;/tags"
                                 << "/trunk;/tags" << false << "";
    // "/trunk/" is recognised as /trunk despite its separator and keeps its own spelling and
    // target. Cloaking was ticked, yet of these mappings it reaches the new one, /branches/b2;
    // /trunk/ and /x stay uncloaked, and b1 keeps the cloak it had.
    QTest::newRow("existing mappings keep target and cloak")
        << trunk << QStringList{"/branches/b1", "/branches/b2"} << QStringList{} << "/branches"
        << "$/P/branches" << true
        << QStringList{"/trunk/ -> $/Other/main", "/branches/b1 -> $/Other/b1 (cloaked)", "/x -> $/P/x"} << ""
        << QStringList{"/branches/b1 -> $/Other/b1 (cloaked)", "/branches/b2 -> $/P/branches/b2 (cloaked)",
                       "/trunk/ -> $/Other/main", "/x -> $/P/x"}
        << ""
        << "/trunk;/branches/b1;/branches/b2" << false << "";
    // A failing walk leaves its list empty and its message is shown; the others still apply.
    QTest::newRow("a failing branches walk")
        << trunk << QStringList{"!The branches folder /branches was not found at revision 7."} << tags
        << "/branches"
        << "$/P/branches" << false << QStringList{} << "" << QStringList{"/trunk -> $/P/main"} << "/tags"
        << "/trunk;/tags" << false << "The branches folder /branches was not found at revision 7.";
}

// Scripts the three walks, fills mappings and settings with the former state, scans, presses OK
// and compares everything the page writes: mappings, tag folders, scanned paths and the warning
// setting.
void SvnBranchPageTests::OkTurnsTheScanIntoConfiguration() {
    QFETCH(QStringList, trunkFound);
    QFETCH(QStringList, branchesFound);
    QFETCH(QStringList, tagsFound);
    QFETCH(QString, branchesBox);
    QFETCH(QString, branchesTarget);
    QFETCH(bool, cloak);
    QFETCH(QStringList, existing);
    QFETCH(QString, tagFoldersBefore);
    QFETCH(QStringList, mappings);
    QFETCH(QString, tagFolders);
    QFETCH(QString, scannedPaths);
    QFETCH(bool, severalLocations);
    QFETCH(QString, message);

    PageFixture fixture;
    fixture.History->Found = {{"/trunk", trunkFound}, {"/branches", branchesFound}, {"/tags", tagsFound}};
    for (const QString& line : existing) {
        const auto parts = line.split(" -> ");
        FolderMapping mapping;
        mapping.Source = parts[0].toStdString();
        // Takes the text up to the first space, which drops a trailing "(cloaked)". Destinations
        // in the rows therefore must not contain spaces.
        mapping.Destination = parts[1].section(' ', 0, 0).toStdString();
        mapping.Cloak = parts[1].endsWith("(cloaked)");
        fixture.Mappings.Mappings.push_back(mapping);
    }
    fixture.Settings->SetTagFolders(tagFoldersBefore.toStdString());
    // An earlier scan's value with a trailing separator. The expected lists hold /trunk once and
    // no empty entry, so old and new paths are merged without duplicates.
    fixture.Settings->SetScannedPaths("/trunk;");
    fixture.Page.show();
    fixture.Fill("/trunk", branchesBox, "/tags", "$/P/main", branchesTarget);
    fixture.Page.CloakBox()->setChecked(cloak);

    ModalDriver driver;
    if (!message.isEmpty()) {
        // Queued before the scan, because the message appears while ScanToTheEnd is still waiting.
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    // OK stays disabled until a scan has ended.
    QVERIFY(!fixture.Page.OkButton()->isEnabled());
    QVERIFY(fixture.ScanToTheEnd());
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages(), message.isEmpty() ? QStringList{} : QStringList{message});
    // Each walk was asked for the folder without trailing separators.
    QCOMPARE(fixture.History->Walks().size(), std::size_t(3));
    // The branches walk comes first. For the row that types "/branches//" this also shows the
    // cleaned path.
    QCOMPARE(QString::fromStdString(fixture.History->Walks()[0].Path), QString("/branches"));
    // The box counts the branch folders found. After a failed branches walk that is 0, although
    // the script of that row has one entry.
    QCOMPARE(fixture.Page.CountBox()->text(), QString::number(message.isEmpty() ? branchesFound.size() : 0));
    QCOMPARE(fixture.Page.ProgressBox()->text(), QString(SVNBranchMappingPage::ScanEndedText));
    // A walk that reported a failure does not block OK; what the other walks found can still be
    // applied.
    QVERIFY(fixture.Page.OkButton()->isEnabled());

    // The message about shared targets belongs to OK and not to the scan, so its answer is queued
    // here.
    if (severalLocations) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    QSignalSpy accepted(&fixture.Page, &QDialog::accepted);
    QTest::mouseClick(fixture.Page.OkButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(accepted.count(), 1);
    QVERIFY(!fixture.Page.isVisible());
    // Compared in order: the page leaves the whole list sorted by source, the mappings from before
    // included.
    QCOMPARE(Describe(fixture.Mappings.Mappings), mappings);
    QCOMPARE(QString::fromStdString(fixture.Settings->TagFolders().value_or("")), tagFolders);
    QCOMPARE(QString::fromStdString(fixture.Settings->ScannedPaths().value_or("")), scannedPaths);
    // Several sources on one target are intended here, so the warning about duplicate targets is
    // switched off in just those rows.
    QCOMPARE(fixture.Settings->DuplicateDestinationPathWarning(), !severalLocations);
    QCOMPARE(driver.Messages().join("").contains("several locations"), severalLocations);
    QVERIFY(driver.Unexpected().isEmpty());
}

void SvnBranchPageTests::OverlappingTargetsAreRefused_data() {
    QTest::addColumn<QString>("trunkTarget");
    QTest::addColumn<QString>("branchesTarget");
    QTest::addColumn<bool>("refused");
    // TFS paths are compared without regard to case.
    QTest::newRow("equal in another case") << "$/P/Main"
                                           << "$/p/MAIN" << true;
    QTest::newRow("inside the trunk") << "$/P/Main"
                                      << "$/P/main/Branches" << true;
    // The separator is already typed here. Adding another before the prefix test would give
    // "$/P/Main//", which "$/P/Main/b" does not start with, and the overlap would be missed.
    QTest::newRow("trunk typed with its separator") << "$/P/Main/"
                                                    << "$/P/Main/b" << true;
    QTest::newRow("the trunk typed with a trailing separator") << "$/P/Main/"
                                                               << "$/P/Main" << true;
    // Every TFS path lies below "$/", so with the root as trunk any branches folder overlaps.
    QTest::newRow("the TFS root as trunk") << "$/"
                                           << "$/P/branches" << true;
    // "$/P/MainBranches" begins with the text "$/P/Main" but is a sibling and not a child, since
    // no separator follows the common part. A plain prefix test would refuse it.
    QTest::newRow("a longer sibling name") << "$/P/Main"
                                           << "$/P/MainBranches" << false;
    QTest::newRow("a sibling") << "$/P/main"
                               << "$/P/branches" << false;
    // With no trunk target there is nothing to overlap, and a scan does not need one; OK asks for
    // it later.
    QTest::newRow("no trunk target") << ""
                                     << "$/P/main" << false;
}

// A refused pair is tried twice, first on Scan and then on OK after a good scan. An accepted pair
// has to scan without any message.
void SvnBranchPageTests::OverlappingTargetsAreRefused() {
    QFETCH(QString, trunkTarget);
    QFETCH(QString, branchesTarget);
    QFETCH(bool, refused);
    PageFixture fixture;
    fixture.History->Found = {{"/branches", {"/branches/b1"}}};
    fixture.Page.show();
    fixture.Fill("/trunk", "/branches", "", trunkTarget, branchesTarget);
    ModalDriver driver;
    if (refused) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
        QTest::mouseClick(fixture.Page.ScanButton(), Qt::LeftButton);
        QVERIFY(driver.WaitUntilDone());
        QCOMPARE(driver.Messages(), QStringList{SVNBranchMappingPage::OverlapBeforeScanMessage});
        // The check comes before the worker starts, so the history was not asked at all.
        QVERIFY(fixture.History->Walks().empty());
        QVERIFY(!fixture.Page.Worker()->IsBusy());
        // OK refuses the same folders with its own message, even after a scan of others.
        fixture.Fill("/trunk", "/branches", "", "$/P/trunk", "$/P/branches");
        // OK is disabled without a scan, so one over valid folders comes first. Typing the
        // overlapping ones afterwards leaves the button enabled, and the check in OK has to catch
        // them.
        QVERIFY(fixture.ScanToTheEnd());
        fixture.Fill("/trunk", "/branches", "", trunkTarget, branchesTarget);
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
        QTest::mouseClick(fixture.Page.OkButton(), Qt::LeftButton);
        QVERIFY(driver.WaitUntilDone());
        // The driver collects messages over the whole test, so the newest one is the answer to
        // this click.
        QCOMPARE(driver.Messages().last(), QString(SVNBranchMappingPage::OverlapMessage));
        QVERIFY(fixture.Page.isVisible());
        // The refusal comes before anything is written, so the mappings are as empty as at the
        // start.
        QVERIFY(fixture.Mappings.Mappings.empty());
    } else {
        QVERIFY(fixture.ScanToTheEnd());
        QVERIFY(driver.Messages().isEmpty());
        QCOMPARE(QString::fromStdString(fixture.History->Walks().front().Path), QString("/branches"));
    }
    QVERIFY(driver.Unexpected().isEmpty());
}

// Checks the two sets of required folders: the branches pair for Scan, the trunk pair for OK.
void SvnBranchPageTests::MissingFoldersAreRefused() {
    PageFixture fixture;
    fixture.Page.show();
    ModalDriver driver;
    // Scan needs the branches folder and its TFS folder.
    for (const auto& [branches, target] : {std::pair{"", "$/P/branches"}, std::pair{"/branches", "  "}}) {
        // The second case types two spaces as the target, which counts as missing just like an
        // empty box.
        fixture.Fill("/trunk", branches, "", "$/P/main", target);
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
        QTest::mouseClick(fixture.Page.ScanButton(), Qt::LeftButton);
        QVERIFY(driver.WaitUntilDone());
        QCOMPARE(driver.Messages().last(), QString(SVNBranchMappingPage::MissingBranchesMessage));
    }
    // Neither refused click reached the history.
    QVERIFY(fixture.History->Walks().empty());
    // OK needs the trunk folder and its TFS folder.
    fixture.Fill("/trunk", "/branches", "", "$/P/main", "$/P/branches");
    QVERIFY(fixture.ScanToTheEnd());
    // The page stays open after a refusal, so the second case runs on the same page and the same
    // scan.
    for (const auto& [trunk, target] : {std::pair{"", "$/P/main"}, std::pair{"/trunk", ""}}) {
        fixture.Fill(trunk, "/branches", "", target, "$/P/branches");
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
        QTest::mouseClick(fixture.Page.OkButton(), Qt::LeftButton);
        QVERIFY(driver.WaitUntilDone());
        QCOMPARE(driver.Messages().last(), QString(SVNBranchMappingPage::MissingTrunkMessage));
        QVERIFY(fixture.Page.isVisible());
    }
    QVERIFY(driver.Unexpected().isEmpty());
}

// Holds the branches walk after its first folder to look at the page in the middle of a scan, then
// releases it and checks the end state and the range each walk was given.
void SvnBranchPageTests::ProgressAndRangeAreShown() {
    PageFixture fixture;
    fixture.History->Found = {{"/branches", {"/branches/a", "/branches/b", "/branches/c"}},
                              {"/trunk", {"/trunk/src"}}};
    fixture.History->StallAt = "/branches";
    fixture.Page.show();
    // The wording for a session with no starting and no ending changeset set.
    QCOMPARE(fixture.Page.RangeBox()->text(), QString("Up to the newest revision, from the first revision"));
    QCOMPARE(fixture.Page.CountBox()->text(), QString("0"));

    // The range is the session's, read when the page is shown and when the scan starts.
    fixture.Page.hide();
    // The list is a local, but Set writes through to the settings: the range box shows 120 and 5
    // once the page is shown again.
    auto properties = fixture.Settings->Properties();
    for (auto& property : properties) {
        if (property.Name == "StartingChangeset") {
            property.Set(PropertyValue(std::int32_t(5)));
        } else if (property.Name == "EndingChangeset") {
            property.Set(PropertyValue(std::int32_t(120)));
        }
    }
    fixture.Page.show();
    QCOMPARE(fixture.Page.RangeBox()->text(), QString("Up to revision 120, from revision 5"));
    fixture.Fill("/trunk", "/branches", "", "$/P/main", "$/P/branches");
    QSignalSpy ended(fixture.Page.Worker(), &BackgroundWorker::Finished);
    QTest::mouseClick(fixture.Page.ScanButton(), Qt::LeftButton);
    // qWaitFor handles events while it polls, so the worker's reports can reach the page in the
    // meantime.
    QVERIFY(QTest::qWaitFor([&] { return fixture.History->Stalled.load(); }, 10000));
    // The walk's report reaches the window: the revision reached and the folders found.
    QVERIFY(QTest::qWaitFor([&] { return fixture.Page.ProgressBox()->text() == "101"; }, 10000));
    QCOMPARE(fixture.Page.CountBox()->text(), QString("1"));
    // One folder has been found by now, but OK waits for the end of the scan and not for the first
    // result.
    QVERIFY(!fixture.Page.OkButton()->isEnabled());
    Screenshot(&fixture.Page, "subversion-branches-scanning");
    // The walk goes on with b and c, so the count rises from 1 to 3.
    fixture.History->Released = true;
    QVERIFY(ended.count() > 0 || ended.wait(10000));
    QCOMPARE(fixture.Page.CountBox()->text(), QString("3"));
    QCOMPARE(fixture.Page.ProgressBox()->text(), QString(SVNBranchMappingPage::ScanEndedText));
    const auto walks = fixture.History->Walks();
    QCOMPARE(walks.size(), std::size_t(2)); // no tags folder: not scanned
    for (const auto& walk : walks) {
        // Start carries the starting changeset and End the ending one, although the range text
        // names the ending one first.
        QCOMPARE(walk.Start, 5);
        QCOMPARE(walk.End, 120);
    }
    // The location is the parent of the folder found, /trunk for /trunk/src.
    QCOMPARE(fixture.Page.TrunkLocations(), std::vector<std::string>{"/trunk"});
    Screenshot(&fixture.Page, "subversion-branches");
}

// Stops a scan of three folders during its first walk, after declining once, and checks that
// nothing was applied and no further walk began.
void SvnBranchPageTests::CancelStopsEveryScan() {
    PageFixture fixture;
    fixture.History->Found = {
        {"/branches", {"/branches/a", "/branches/b"}}, {"/trunk", {"/trunk/src"}}, {"/tags", {"/tags/1.0"}}};
    fixture.History->StallAt = "/branches";
    // A mapping and a tag folder from before the scan, there to show at the end that Cancel left
    // both alone.
    fixture.Mappings.Mappings.push_back({"", "/keep", "$/P/keep", false, LineEndingsType::Default, {}});
    fixture.Settings->SetTagFolders("/t");
    fixture.Page.show();
    fixture.Fill("/trunk", "/branches", "/tags", "$/P/main", "$/P/branches");
    QSignalSpy ended(fixture.Page.Worker(), &BackgroundWorker::Finished);
    QSignalSpy rejected(&fixture.Page, &QDialog::rejected);
    QTest::mouseClick(fixture.Page.ScanButton(), Qt::LeftButton);
    // Cancelling is tried once the walk is surely under way; an earlier click could meet a scan
    // that has not started.
    QVERIFY(QTest::qWaitFor([&] { return fixture.History->Stalled.load(); }, 10000));

    // No keeps the dialog open and the scan running.
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::No));
    QTest::mouseClick(fixture.Page.CancelButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages(), QStringList{SVNBranchMappingPage::StopScanQuestion});
    QVERIFY(fixture.Page.isVisible());
    // The question itself does not stop anything: the walk is still held in its stall behind it.
    QVERIFY(fixture.Page.Worker()->IsBusy());

    // Yes (here through Escape) stops the walk under way and every later one: the next walk
    // would clear the browser's cancel request, so the worker must not start it.
    driver.Then(ModalDriver::Press(QMessageBox::Yes));
    QTest::keyClick(&fixture.Page, Qt::Key_Escape);
    QVERIFY(driver.WaitUntilDone());
    // Counts a single rejection, so answering No before did not reject the dialog.
    QCOMPARE(rejected.count(), 1);
    QVERIFY(!fixture.Page.isVisible());
    // The dialog closes without waiting for its worker, so the end of the walk is awaited here
    // before the results are checked.
    QVERIFY(QTest::qWaitFor([&] { return !fixture.Page.Worker()->IsBusy(); }, 10000));
    // Just the branches walk ran. The trunk and tags folders are scripted as well, so a second
    // walk would have been recorded.
    QCOMPARE(fixture.History->Walks().size(), std::size_t(1));
    QVERIFY(!fixture.History->IsBusy());
    // The cancelled walk returns the folder it had found, /branches/a, but the page does not keep
    // it and does not count the scan as made.
    QVERIFY(!fixture.Page.Scanned());
    QVERIFY(fixture.Page.BranchFolders().empty());
    QCOMPARE(Describe(fixture.Mappings.Mappings), QStringList{"/keep -> $/P/keep"});
    QCOMPARE(QString::fromStdString(*fixture.Settings->TagFolders()), QString("/t"));
    QVERIFY(fixture.Settings->DuplicateDestinationPathWarning());
    QVERIFY(driver.Unexpected().isEmpty());
}

// Presses Scan again while one is running. Two checks can refuse it, each with its own message,
// and the loop reaches both.
void SvnBranchPageTests::BusyBrowserOrScanIsRefused() {
    for (const bool bracketed : {true, false}) {
        PageFixture fixture;
        fixture.History->Found = {{"/branches", {"/branches/a", "/branches/b"}}};
        fixture.History->StallAt = "/branches";
        // With the bracket the browser itself reports busy and its message comes first. Without it
        // the browser looks idle, and the page has to notice that its own worker is running.
        fixture.History->Bracketed = bracketed;
        fixture.Page.show();
        fixture.Fill("/trunk", "/branches", "", "$/P/main", "$/P/branches");
        QSignalSpy ended(fixture.Page.Worker(), &BackgroundWorker::Finished);
        QTest::mouseClick(fixture.Page.ScanButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return fixture.History->Stalled.load(); }, 10000));
        ModalDriver driver;
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
        QTest::mouseClick(fixture.Page.ScanButton(), Qt::LeftButton);
        QVERIFY(driver.WaitUntilDone());
        QCOMPARE(driver.Messages(), QStringList{bracketed ? SVNBranchMappingPage::BrowserBusyMessage
                                                          : SVNBranchMappingPage::ScanBusyMessage});
        // The refused click started no second walk, and the first is still stalled.
        QCOMPARE(fixture.History->Walks().size(), std::size_t(1));
        // The refusal must not harm the running scan, so it is let go and has to finish with both
        // branches.
        fixture.History->Released = true;
        QVERIFY(ended.count() > 0 || ended.wait(10000));
        QCOMPARE(fixture.History->Walks().size(), std::size_t(2)); // then the trunk
        QCOMPARE(fixture.Page.BranchFolders().size(), std::size_t(2));
    }
}

void SvnBranchPageTests::OkWithoutAScanAsks() {
    PageFixture fixture;
    // Deliberately out of order, /z before /a, so that the sorting done by OK can be seen although
    // nothing was scanned.
    fixture.Mappings.Mappings.push_back({"", "/z", "$/P/z", false, LineEndingsType::Default, {}});
    fixture.Mappings.Mappings.push_back({"", "/a", "$/P/a", false, LineEndingsType::Default, {}});
    // Holds an empty entry and a duplicate; a confirmed OK reduces it to a single "/old".
    fixture.Settings->SetScannedPaths("/old;;/old");
    fixture.Page.show();
    fixture.Fill("/trunk", "/branches", "", "$/P/main", "$/P/branches");
    QVERIFY(!fixture.Page.OkButton()->isEnabled());
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::No));
    // The button is disabled without a scan and a click on it would do nothing, so the slot is
    // called directly.
    fixture.Page.Accept();
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Messages(), QStringList{SVNBranchMappingPage::NotScannedQuestion});
    QVERIFY(fixture.Page.isVisible());
    // After No the list still has its former order, so not even the sorting took place.
    QCOMPARE(Describe(fixture.Mappings.Mappings), (QStringList{"/z -> $/P/z", "/a -> $/P/a"}));
    driver.Then(ModalDriver::Press(QMessageBox::Yes));
    fixture.Page.Accept();
    QVERIFY(driver.WaitUntilDone());
    QVERIFY(!fixture.Page.isVisible());
    // After Yes no mapping is added for the folders typed, since none was scanned; the existing
    // ones are sorted by source.
    QCOMPARE(Describe(fixture.Mappings.Mappings), (QStringList{"/a -> $/P/a", "/z -> $/P/z"}));
    QCOMPARE(QString::fromStdString(*fixture.Settings->ScannedPaths()), QString("/old"));
}

void SvnBranchPageTests::AWalkThatThrowsIsShown() {
    PageFixture fixture;
    // The walk finds one folder and then throws. The exception text carries a password, so that
    // the message shown can be checked for it.
    fixture.History->Found = {{"/branches", {"/branches/a", "!!the walk broke (password=hunter2)"}}};
    fixture.Page.show();
    fixture.Fill("/trunk", "/branches", "", "$/P/main", "$/P/branches");
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(fixture.ScanToTheEnd());
    QVERIFY(driver.WaitUntilDone());
    // One message, from the page, with no secret in it; nothing to apply, and no browser left busy.
    QCOMPARE(driver.Messages().size(), 1);
    // The page puts its own sentence first and adds the text of the exception, with the password
    // taken out.
    QVERIFY2(driver.Messages()[0].startsWith(SVNBranchMappingPage::ScanFailedMessage),
             qPrintable(driver.Messages()[0]));
    QVERIFY(driver.Messages()[0].contains("the walk broke"));
    QVERIFY(!driver.Messages()[0].contains("hunter2"));
    // Unlike a walk that reports failure, after which OK is enabled, an exception leaves the scan
    // unusable and OK disabled.
    QVERIFY(!fixture.Page.OkButton()->isEnabled());
    // The load bracket closed while the exception left the walk, so the browser can be used again.
    QVERIFY(!fixture.History->IsBusy());
    QVERIFY(fixture.Page.isVisible());
    QVERIFY(driver.Unexpected().isEmpty());
}

// Picks the trunk and its TFS folder from their trees, then opens the trunk's tree a second time
// and cancels it.
void SvnBranchPageTests::BrowseButtonsFillTheBoxes() {
    PageFixture fixture;
    fixture.Page.show();
    ModalDriver driver;
    // Refers to the dialog without owning it, and turns null by itself should the dialog be
    // destroyed.
    QPointer<RepositoryTreeDialog> sourceTree;
    const auto choose = [&driver, &sourceTree](const QString& name) {
        // Runs later, when the dialog appears, so the name is captured by value; sourceTree is a
        // reference and has to outlive the driver's queue.
        driver.Then([name, &sourceTree](QWidget* widget) {
            auto* tree = qobject_cast<RepositoryTreeDialog*>(widget);
            QVERIFY(tree);
            // Keeps the first tree shown, which is the source tree. The TFS tree opened afterwards
            // must not replace it.
            if (!sourceTree) {
                sourceTree = tree;
            }
            // Repeated on each poll: expanding loads a further level, and a folder deeper down can
            // be found when that level has arrived.
            const auto found = [&] {
                tree->Tree()->expandAll(); // asks for what is not loaded yet
                return tree->Tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
            };
            if (!QTest::qWaitFor([&] { return !found().isEmpty(); }, 5000)) {
                // Closes the dialog before failing. QFAIL leaves just this lambda, and the modal
                // dialog would otherwise stay open and hold up the test.
                tree->reject();
                QFAIL("the folder is not shown");
            }
            tree->Tree()->setCurrentItem(found().front());
            QTest::mouseClick(tree->OkButton(), Qt::LeftButton);
        });
    };
    choose("trunk");
    QTest::mouseClick(fixture.Page.BrowseTrunkButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(fixture.Page.TrunkBox()->text(), QString("/trunk"));
    choose("main");
    QTest::mouseClick(fixture.Page.BrowseTrunkTargetButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    // The box gets the full path and not the name picked in the tree: "main" lies in $/P and gives
    // "$/P/main".
    QCOMPARE(fixture.Page.TrunkTargetBox()->text(), QString("$/P/main"));
    // Cancel leaves the box as it was. (The driver answers a dialog once; this one is shown again.)
    QTimer cancel;
    cancel.setInterval(10);
    connect(&cancel, &QTimer::timeout, [&] {
        // The timer ticks while the dialog runs its own event loop, so it can press Cancel
        // although the click that opened the dialog has not returned.
        if (sourceTree && sourceTree->isVisible()) {
            // Stopped before the click so that a later tick cannot press Cancel again.
            cancel.stop();
            QTest::mouseClick(sourceTree->CancelButton(), Qt::LeftButton);
        }
    });
    cancel.start();
    QTest::mouseClick(fixture.Page.BrowseTrunkButton(), Qt::LeftButton);
    // The timer stops itself when it has cancelled the dialog. Without this check an unchanged box
    // could also mean that no dialog was shown.
    QVERIFY(!cancel.isActive());
    QCOMPARE(fixture.Page.TrunkBox()->text(), QString("/trunk"));
    QVERIFY(driver.Unexpected().isEmpty());
}

// Reaches the branch page through the plug-in and its mappings page, and follows the result back
// into the mappings, their list and the settings grid.
void SvnBranchPageTests::TheMappingsPageOffersThePage() {
    auto history = std::make_shared<ScriptedHistory>();
    history->Found = {{"/trunk", {"/trunk/src"}}, {"/branches", {"/branches/b1"}}, {"/tags", {"/tags/1.0"}}};
    ConfigurationMainForm window;
    window.show();
    QTabWidget tabs; // before the plug-in, which owns the tab pages
    ScriptedSvnPlugin plugin(history);
    pugi::xml_document document;
    QVERIFY(document.load_string("<Migration><Providers/><VC><Sessions/></VC></Migration>"));
    plugin.CreateSession(document, "svn", &tabs);
    tabs.show();
    FolderMappingsPage* mappings = plugin.MappingsPage();
    QVERIFY(mappings);
    // isVisibleTo leaves out whether the tab is the current one; it tells whether the button would
    // show once the page does.
    QVERIFY(mappings->ExtraButton()->isVisibleTo(mappings));
    QVERIFY(mappings->ExtraButton()->isEnabled());

    // The button shows the page modally; it is filled, scanned and applied like the user would.
    ModalDriver driver;
    // Set from inside the dialog, so the test can tell that the page really was scanned and not
    // merely that the queue ran empty.
    bool driven = false;
    driver.Then(ScanThenOk<SVNBranchMappingPage>({"/trunk", "/branches", "/tags", "$/P/main", "$/P/branches"},
                                                 [&](auto*) { driven = true; }));
    // The tab holds a container around the mappings page, so the container's index is looked up.
    tabs.setCurrentIndex(tabs.indexOf(mappings->parentWidget()));
    mappings->ExtraButton()->click();
    QVERIFY(driver.WaitUntilDone());
    QVERIFY(driven);
    QCOMPARE(Describe(mappings->Mappings),
             (QStringList{"/branches/b1 -> $/P/branches/b1", "/trunk -> $/P/main"}));
    // The visible list has to follow as well: the branch page changed the mappings from outside
    // this page.
    QCOMPARE(mappings->List()->topLevelItemCount(), 2);
    auto settings =
        std::dynamic_pointer_cast<setwright::SVNSessionSettings>(plugin.SettingsPage()->Settings());
    QCOMPARE(QString::fromStdString(*settings->TagFolders()), QString("/tags"));
    QCOMPARE(QString::fromStdString(*settings->ScannedPaths()), QString("/trunk;/branches/b1;/tags"));
    // The settings page shows what the branch page set.
    QCOMPARE(plugin.SettingsPage()->Grid()->ValueText("TagFolders"), QString("/tags"));
    QVERIFY(driver.Unexpected().isEmpty());
}

// Scans the moved layout in the real window, saves the session, checks what the file holds and how
// the tag check at save uses the scanned paths, and finally migrates with the saved values.
void SvnBranchPageTests::ScansARealRepositoryInTheWindow() {
    QTemporaryDir folder;
    converters::subversion::test::SvnMigration migration(MovedLayoutDump(folder.path().toStdString()));
    const svn::test::TestRepository& repository = migration.Repository();
    ModalDriver driver;
    ConfigurationMainForm window;
    QVERIFY(OpenNewSession(window, driver, "Subversion", "svn"));
    auto* source = Shown<setwright::SVNConnectionPage>(window);
    QVERIFY(source);
    // A file URL, so neither a server nor a login is needed.
    QTest::keyClicks(source->RepositoryBox(), QString::fromStdString(repository.FileUrl()));
    auto* mappings = Shown<FolderMappingsPage>(window);
    QVERIFY(mappings);
    QVERIFY2(mappings->ExtraButton()->isVisible(), "the branch page is offered");

    // The trunk and the branches folder were each moved once: every location is found, and the
    // user is told that several now share a TFS folder.
    bool scanned = false;
    driver.Then(ScanThenOk<SVNBranchMappingPage>(
        {"/trunk", "/branches/", "/tags", "$/Sample/main", "$/Sample/branches"}, [&](auto* page) {
            scanned = true;
            Screenshot(page, "subversion-branches-scanned");
        }));
    // Pressing OK in the page brings up the note about shared TFS folders, so a second answer
    // follows the first in the queue.
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    mappings->ExtraButton()->click();
    QVERIFY(driver.WaitUntilDone(20000));
    QVERIFY(scanned);
    QCOMPARE(driver.Messages(), QStringList{SVNBranchMappingPage::SeveralLocationsMessage});
    QVERIFY(driver.Unexpected().isEmpty());
    // b0 appears at /br/b0 and at /branches/b0, before and after its folder was moved, and both
    // lead to one target. The trunk does the same through /old-trunk and /trunk; b1 was made after
    // the moves and has one location.
    const QStringList expected{"/br/b0 -> $/Sample/branches/b0", "/branches/b0 -> $/Sample/branches/b0",
                               "/branches/b1 -> $/Sample/branches/b1", "/old-trunk -> $/Sample/main",
                               "/trunk -> $/Sample/main"};
    QCOMPARE(Describe(mappings->Mappings), expected);
    QCOMPARE(mappings->List()->topLevelItemCount(), expected.size());
    QVERIFY(window.grab().save(QString::fromStdString(configuration::testing::ScreenshotFolder()) +
                               "/subversion-mappings-from-branches.png"));

    // Saved, the file holds the mappings and the settings the converter reads.
    const std::string path = folder.path().toStdString() + "/svn.xml";
    driver.Then(ModalDriver::TypePath(QString::fromStdString(path)));
    QVERIFY(window.SaveConfiguration());
    driver.WaitUntilDone();
    const auto configuration = toolkit::MigrationConfiguration::Parse(path);
    QVERIFY(configuration != nullptr);
    pugi::xml_document document;
    // The file is read back from disk, so the checks below see what was saved and not what the
    // window holds.
    QVERIFY(document.load_file(path.c_str()));
    const pugi::xml_node session = ConverterConfiguration::FindSession(document, "svn");
    QStringList saved;
    for (const auto& mapping : session.child("Mappings").children("Mapping")) {
        saved << QString("%1 -> %2")
                     .arg(mapping.attribute("Source").value(), mapping.attribute("Target").value());
    }
    QCOMPARE(saved, expected);
    // A missing setting gives an empty text, since pugixml's null nodes and attributes can be read
    // without a check; the comparisons below then fail instead of crashing.
    const auto setting = [&](const char* key) {
        return QString(session.child("Settings")
                           .find_child_by_attribute("Setting", "Key", key)
                           .attribute("Value")
                           .value());
    };
    // Tags were made in /rel before it became /tags, so both folders count as tag folders.
    QCOMPARE(setting("TagFolders"), QString("/rel;/tags"));
    // Trunk locations come first, then the branches, then the tag folders, and former locations
    // stand before the present ones.
    QCOMPARE(setting("ScannedPaths"),
             QString("/old-trunk;/trunk;/br/b0;/branches/b0;/branches/b1;/rel;/tags"));
    QCOMPARE(setting("DuplicateDestinationPathWarning"), QString("false"));
    // The tag check at save passes /rel, which no longer exists, since the page scanned it; without
    // the scanned paths it is named.
    QVERIFY2(!driver.Messages().join("\n").contains("/rel"), qPrintable(driver.Messages().join("\n")));
    auto* settingsPage = Shown<SessionSettingsPage>(window);
    // Emptied on purpose: the second save then lacks the record of the scan and has to complain
    // about /rel.
    settingsPage->Settings()->SetScannedPaths(std::string());
    // The check's busy dialog (when it shows long enough to be seen) is left to end on its own.
    const ModalDriver::Answer okWhenMessage = [](QWidget* dialog) {
        if (qobject_cast<QMessageBox*>(dialog)) {
            ModalDriver::Press(QMessageBox::Ok)(dialog);
        }
    };
    // Queued twice, because the busy dialog may use up the first answer before the message
    // appears.
    driver.Then(okWhenMessage).Then(okWhenMessage);
    QVERIFY(window.SaveConfiguration());
    // The note about several locations is already in the list, so a count above 1 means that the
    // save brought a new message.
    QVERIFY(QTest::qWaitFor([&] { return driver.Messages().size() > 1; }, 10000));
    // If the busy dialog did not show, one answer is left in the queue. The short limit keeps that
    // from holding up the test, and the result is not checked.
    driver.WaitUntilDone(500);
    QVERIFY2(driver.Messages().last().contains("/rel"), qPrintable(driver.Messages().last()));
    QVERIFY(!driver.Messages().last().contains("/tags"));

    // Migrated with those mappings and settings, the target matches the source at every revision.
    converters::subversion::test::SvnSessionOptions options;
    // Drops the default mappings, so that the run and the comparison use those read from the saved
    // file.
    options.Mappings.clear();
    for (const auto& mapping : session.child("Mappings").children("Mapping")) {
        options.Mappings.emplace_back(mapping.attribute("Source").value(),
                                      mapping.attribute("Target").value());
    }
    // These three settings were changed by the branch page, and they are copied with the values
    // found in the file.
    for (const char* key : {"TagFolders", "ScannedPaths", "DuplicateDestinationPathWarning"}) {
        options.Settings.emplace_back(key, setting(key).toStdString());
    }
    QCOMPARE(migration.Run(migration.WriteConfiguration(options)), 0);
    const auto differences = migration.Compare(options);
    QVERIFY2(differences.empty(),
             (converters::subversion::test::Describe(differences) + migration.Problems()).c_str());
    // No differences is not taken as enough on its own: at least one revision has to have been
    // migrated.
    QVERIFY(!migration.MigratedRevisions().empty());
}

// The same cancel as in CancelStopsEveryScan, but against a real server that stops answering, so
// the walk hangs in a network request and not in a loop that polls for the cancel.
void SvnBranchPageTests::CancelStopsEveryScanOfAStalledServer() {
    using svn::test::DumpWriter;
    QTemporaryDir folder;
    DumpWriter dump;
    dump.Revision(1, "alice", DumpWriter::DateOf(1), "layout");
    for (const char* path : {"trunk", "trunk/src", "branches", "tags"}) {
        dump.AddDir(path);
    }
    // Thirty branches in revisions 2 to 31, each copied from the trunk one revision earlier:
    // enough history to keep the walk from ending with its first batch.
    for (int revision = 2; revision <= 31; ++revision) {
        dump.Revision(revision, "alice", DumpWriter::DateOf(revision), "branch");
        dump.Copy("branches/b" + std::to_string(revision), "trunk", revision - 1);
    }
    const std::string dumpFile = folder.path().toStdString() + "/many.dump";
    core::WriteFileAtomically(dumpFile, dump.Text());
    svn::test::TestRepository repository(dumpFile);
    repository.WriteServerConfiguration("alice = secret\n", "[/]\nalice = r\n");
    svn::test::SvnServer server(repository);
    svn::test::StallingProxy proxy(server.Port());
    std::string url = server.Url();
    // rfind meets the colon before the port and not the one after the scheme. As many characters
    // as the real port has digits are replaced, so the proxy's port may be longer or shorter.
    url.replace(url.rfind(':') + 1, std::to_string(server.Port()).size(), std::to_string(proxy.Port()));

    auto fields = std::make_shared<setwright::SVNConnectionFields>();
    fields->Set({url, "alice", "secret"});
    auto browser = std::make_shared<setwright::SVNRepositoryBrowser>(fields);
    // Five log entries per request: the 31 revisions cannot arrive in one answer, so a request is
    // still to come when the proxy goes silent.
    browser->SetLogBatchSize(5);
    auto history = std::make_shared<CountedHistory>(browser);
    // The server goes silent after the walk's first batch: its next request hangs.
    history->OnFirstReport = [&proxy] { proxy.StallEveryConnection(); };
    auto destination = std::make_shared<TreeBrowser>("$", std::vector<std::string>{"$/P"});
    auto settings = std::make_shared<setwright::SVNSessionSettings>(browser);
    // The tree, the mappings page and the walk all use the one real browser, so its busy state and
    // cancel request are shared between them.
    FolderMappingsPage mappings(browser, destination, false, "", false);
    SVNBranchMappingPage page(browser, history, destination, &mappings, settings);
    page.show();
    for (auto [box, text] : {std::pair{page.TrunkBox(), "/trunk"}, std::pair{page.BranchesBox(), "/branches"},
                             std::pair{page.TagsBox(), "/tags"}, std::pair{page.TrunkTargetBox(), "$/P/main"},
                             std::pair{page.BranchesTargetBox(), "$/P/branches"}}) {
        QTest::keyClicks(box, text);
    }
    QTest::mouseClick(page.ScanButton(), Qt::LeftButton);
    // Waits for proof that the walk has had an answer from the server. Cancelled earlier, it might
    // stop before the connection was ever silent.
    QVERIFY(QTest::qWaitFor([&] { return history->Reports.load() >= 1; }, 10000));
    QVERIFY(browser->IsBusy());

    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Yes));
    QTest::mouseClick(page.CancelButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    // The dialog closed at once; the walk under way ends without the server answering, and the
    // trunk and tags walks, which would clear the browser's cancel request, never start.
    QVERIFY(!page.isVisible());
    // Kept in a variable and checked after Release: a failing QVERIFY returns at once, and the
    // proxy would then still be holding its connections.
    const bool ended = QTest::qWaitFor([&] { return !page.Worker()->IsBusy(); }, 10000);
    proxy.Release();
    QVERIFY(ended);
    // A cancelled walk can return while its request is still hanging, so the requests are given
    // time to drain.
    QTRY_COMPARE_WITH_TIMEOUT(browser->RunningRequests(), 0, 10000);
    // The count is of walks started, so 1 shows that the trunk and tags walks did not even begin.
    QCOMPARE(history->Walks.load(), 1);
    QVERIFY(!browser->IsBusy());
    QVERIFY(!page.Scanned());
    // Nothing of the first batch was applied, neither as mappings here nor as scanned paths below.
    QVERIFY(mappings.Mappings.empty());
    QCOMPARE(QString::fromStdString(settings->ScannedPaths().value_or("")), QString());
    QVERIFY(driver.Unexpected().isEmpty());
}

QTEST_MAIN(SvnBranchPageTests)
#include "SvnBranchPageTests.moc"
