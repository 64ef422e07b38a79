// The run page and the log viewer: the page's lists fed from other threads with an injected clock,
// the viewer's tail, and whole runs of a configuration made in the window through the demo
// converter, started, stopped, continued and refused.
#include "ModalDriver.h"
#include "WindowFixture.h"

#include "configuration/common/BackgroundWorker.h"
#include "configuration/common/CollectionPickerDialog.h"
#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/LogViewerForm.h"
#include "configuration/common/MappingDialogs.h"
#include "configuration/common/MigrationRunPage.h"
#include "configuration/common/QtUserPrompt.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/TransparentLabel.h"

#include "platform/core/Files.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/toolkit/EventArgs.h"
// The client's event type names a local "slots", which Qt defines.
#pragma push_macro("slots")
#undef slots
#include "platform/tfs/VersionControlServer.h"
#pragma pop_macro("slots")

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace vantrel;
using namespace vantrel::configuration;
using namespace vantrel::configuration::testing;

// Exercises the run page in two ways: bare pages are fed directly through their callbacks, and
// RunFixture builds a whole session through the window's pages, saves it and runs it with the
// Start button. The run tests read the verdict from the top row of the message list and, where
// changes should have arrived, compare the target collection with the source. Modal boxes are
// answered by steps queued on the window's driver, so each step has to be queued before the click
// that opens its box, in the order the boxes appear. Qt Test runs the slots in the order they are
// declared here.
class RunPageTests : public QObject {
    Q_OBJECT
private slots:
    void MessagesFromManyThreadsKeepTheNewest2000();
    void StatisticsAndTheEstimate();
    void ViewerShowsTheTail_data();
    void ViewerShowsTheTail();
    void ViewerOnAGrowingFile();
    // First of the runs: the runner's client check reads the environment once per process.
    void MissingClientFailsTheSessionNamingIt();
    void RunMadeInTheWindowMigratesAndContinues();
    void StopBetweenGroupsAndFinishTheRest();
    void BrokenFileShowsTheLoadersMessage();
};

namespace {

using Level = runner::RunnerMessageLevel;

// The scripts are read from the source tree when the test runs, so that tree has to be present
// then, not just at build time.
std::string FixtureScript(const std::string& name) {
    return std::string(VANTREL_SOURCE_DIR) + "/runner/demo/fixtures/" + name;
}

// Builds a collection in the given folder and fills it by applying a script. Callers pass a
// different folder for each collection, so source and target share no state.
std::shared_ptr<tfs::TfsTeamProjectCollection> MakeCollection(const std::string& folder,
                                                              const std::string& script) {
    auto collection = tfs::TfsTeamProjectCollection::Create(folder);
    tfs::FixtureScript(*collection).ApplyFile(FixtureScript(script));
    return collection;
}

// Holds what a migration has to carry over for one changeset. The changeset number is left out on
// purpose, because the target starts from a script of its own and may number its changesets
// differently.
struct Change {
    std::string Owner, Comment, Date;
    bool operator==(const Change&) const = default;
};

// The changesets of the collection that carry one of the source fixture's comments, in order.
std::vector<Change> History(tfs::TfsTeamProjectCollection& collection,
                            const std::vector<std::string>& comments) {
    std::vector<Change> changes;
    auto& server = collection.GetVersionControlServer();
    // Changeset numbers start at 1 and the latest is included, so walking them upward gives the
    // history in check-in order.
    for (int id = 1; id <= server.GetLatestChangesetId(); ++id) {
        const auto changeset = server.GetChangeset(id, false);
        // The filter needs the exact comment text. Changesets with other comments, such as those
        // from the target's own script, drop out, and a migrated changeset whose comment was
        // altered would be missing from the list and fail the comparison.
        if (std::find(comments.begin(), comments.end(), changeset.Comment) != comments.end()) {
            changes.push_back({changeset.Owner, changeset.Comment, changeset.CreationDate.ToIsoString()});
        }
    }
    return changes;
}

// Maps each server path under the sample project to its text. The map sorts by path, so two
// collections compare equal whatever order their items are listed in, and a path found on one side
// only makes them differ.
std::map<std::string, std::string> Contents(tfs::TfsTeamProjectCollection& collection) {
    std::map<std::string, std::string> files;
    auto& server = collection.GetVersionControlServer();
    for (const auto& item :
         server.GetItems("$/Sample", tfs::VersionSpec::Latest(), tfs::RecursionType::Full)) {
        // A folder has no content to fetch, so it gets a marker instead. The marker also makes a
        // folder differ from a file at the same path, unless that file holds the marker text
        // itself.
        files[item.ServerItem] = item.IsFolder() ? "<folder>" : server.GetFileContent(item.ServerItem);
    }
    return files;
}

// These have to match the comments produced by the source script word for word, since History
// looks them up by equality. There are seven, which is also the least number of processed changes
// the full run expects.
const std::vector<std::string> SourceComments = {"Start the sample project",
                                                 "Rename the entry point and say how to build",
                                                 "Keep notes",
                                                 "Branch release from main",
                                                 "Return a failure status",
                                                 "Merge the status fix into release",
                                                 "Drop the notes"};

// The location is captured by value because the step runs later, when the driver meets the dialog,
// and by then the caller's string may be gone.
ModalDriver::Answer PickCollection(const std::string& location) {
    return [location](QWidget* widget) {
        auto* picker = qobject_cast<CollectionPickerDialog*>(widget);
        if (!picker) {
            // Another box at this point is reported with its text, which tells a wrong order of
            // steps apart from a broken picker.
            qWarning("not the collection picker: %s", qPrintable(DialogText(widget)));
            return;
        }
        QTest::keyClicks(picker->LocationBox(), QString::fromStdString(location));
        QTest::mouseClick(picker->OkButton(), Qt::LeftButton);
    };
}

// A window with the demo converter's plug-in, the desktop prompt attached, and a session "demo"
// made through the pages: source and target collections picked, workspace and database typed,
// the settings set on the settings page's model; saved as run.xml.
struct RunFixture {
    RunFixture() : Window(nullptr, true) {
        Window.Window->RegisterConverter(DemoPlugin());
        Prompt = std::make_shared<QtUserPrompt>();
        core::UserPrompt::Install(Prompt);
        Prompt->Attach(Window.Window.get());
        Source = MakeCollection(Window.PathIn("source"), "source.tfs");
        Target = MakeCollection(Window.PathIn("target"), "target.tfs");
    }
    // The body runs before the members are destroyed, so the prompt lets go of the window while
    // the window still exists. Clearing the installed prompt keeps this fixture's one from
    // reaching the next test.
    ~RunFixture() {
        Prompt->Detach();
        core::UserPrompt::Install(nullptr);
    }

    // extraSettings is the name of one setting to store with the value 1, or empty for none.
    // pluginRow picks the converter in the new session dialog: 1 for the one registered by the
    // constructor, 2 for one a test registers after it. The method returns void because QVERIFY
    // leaves its function with a plain return.
    void MakeSession(const std::string& extraSettings = {}, int pluginRow = 1) {
        ConfigurationMainForm& window = *Window.Window;
        // The answer is queued first because the action opens a modal dialog, and trigger does not
        // return until that dialog is closed.
        Window.Driver.Then(FillNewSession(pluginRow, "demo"));
        window.NewAction()->trigger();
        QVERIFY(Window.Driver.WaitUntilDone());
        auto* connection = ShownPage<TestConnectionPage>(window);
        QVERIFY(connection);
        connection->Server->setText(QString::fromStdString(Source->Uri()));
        connection->WorkingDirectory->setText(QString::fromStdString(Window.PathIn("work")));
        connection->DownloadCacheDirectory->setText(QString::fromStdString(Window.PathIn("cache")));
        auto* server = ShownPage<TfsServerPage>(window);
        // The clicks and keys that follow go to widgets on this page, so its tab has to be in
        // front before they are sent.
        ShowTabOf(window, server);
        Window.Driver.Then(PickCollection(Window.PathIn("target")));
        QTest::mouseClick(server->AddServerButton(), Qt::LeftButton);
        QVERIFY(Window.Driver.WaitUntilDone());
        QTest::keyClicks(server->WorkspaceNameBox(), "demo-migration");
        QTest::keyClicks(server->WorkspaceRootBox(), QString::fromStdString(Window.PathIn("workspace")));
        auto settings = ShownPage<SessionSettingsPage>(window)->Settings();
        // History compares creation dates, so the target changesets have to carry the source's
        // dates and not the time of the run.
        settings->SetBackDateTimestamps(true);
        // With the question turned off, a run starts without a box that no step has been queued
        // for. The test that wants the question turns it back on.
        settings->SetSessionContinuationWarning(false);
        settings->SetMigrationLogFile(std::string("logs/run.log"));
        Run = ShownPage<MigrationRunPage>(window);
        QVERIFY(Run);
        // The mapping, typed at the source and browsed at the destination.
        auto* mappings = ShownPage<FolderMappingsPage>(window);
        QVERIFY(mappings);
        ShowTabOf(window, mappings);
        // The two steps nest. The Browse click in the first opens the tree dialog, which the
        // second answers while the first is still waiting inside that click; only then does the
        // first press OK.
        Window.Driver
            .Then([](QWidget* widget) {
                auto* dialog = qobject_cast<PathPairDialog*>(widget);
                QVERIFY(dialog);
                QTest::keyClicks(dialog->SourceBox(), "$/Sample");
                QTest::mouseClick(dialog->BrowseDestinationButton(), Qt::LeftButton);
                QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            })
            .Then([](QWidget* widget) {
                auto* tree = qobject_cast<RepositoryTreeDialog*>(widget);
                QVERIFY(tree);
                // The tree may fill after the dialog has opened, so the step waits up to five
                // seconds for the project. This also makes the front() below valid, as the list of
                // matches is then not empty.
                QVERIFY(QTest::qWaitFor(
                    [&] { return !tree->Tree()->findItems("Sample", Qt::MatchRecursive).isEmpty(); }, 5000));
                tree->Tree()->setCurrentItem(tree->Tree()->findItems("Sample", Qt::MatchRecursive).front());
                QTest::mouseClick(tree->OkButton(), Qt::LeftButton);
            });
        QTest::mouseClick(mappings->AddButton(), Qt::LeftButton);
        QVERIFY(Window.Driver.WaitUntilDone());
        QCOMPARE(mappings->Mappings.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(mappings->Mappings[0].Destination), QString("$/Sample"));
        // The extra setting goes straight into the document, past the settings page. It has to be
        // there before the save below, because the runner works from the saved file.
        pugi::xml_node session = ConverterConfiguration::FindSession(window.Document(), "demo");
        if (!extraSettings.empty()) {
            ConverterConfiguration::SetKeyedElement(session.child("Settings"), "Setting", extraSettings, "1");
        }
        // The new configuration has no file yet, so this save asks for a path before it shows the
        // warning. Later saves in the tests meet the warning only and queue a single OK.
        Path = Window.PathIn("run.xml");
        // The settings page warns that the log path is relative (the framework takes it against
        // the configuration's folder); the save goes on.
        Window.Driver.Then(ModalDriver::TypePath(QString::fromStdString(Path)))
            .Then(ModalDriver::Press(QMessageBox::Ok));
        QVERIFY(window.SaveConfiguration());
        QVERIFY(Window.Driver.WaitUntilDone());
    }

    // Clicks Start and waits for the run's end.
    bool StartAndWait(int milliseconds = 60000) {
        // The spy has to exist before the click, or a run that ends inside the click would go
        // unseen.
        QSignalSpy finished(Run, &MigrationRunPage::RunFinished);
        ShowTabOf(*Window.Window, Run);
        QTest::mouseClick(Run->StartButton(), Qt::LeftButton);
        // The count is looked at first because wait only notices signals emitted after it is
        // called. A run refused at once may already have finished, and waiting would then use up
        // the whole timeout and return false.
        return finished.count() > 0 || finished.wait(milliseconds);
    }

    // Declared first and so destroyed last: the prompt and the collections, whose folders come
    // from PathIn, are released before it.
    WindowFixture Window;
    std::shared_ptr<QtUserPrompt> Prompt;
    std::shared_ptr<tfs::TfsTeamProjectCollection> Source;
    std::shared_ptr<tfs::TfsTeamProjectCollection> Target;
    // Borrowed from the window and null until MakeSession has run, so StartAndWait may only be
    // called after that.
    MigrationRunPage* Run = nullptr;
    std::string Path;
};

// Reads what the list shows, not what the page stores. Rows run from newest to oldest, so row 0
// holds the latest message, which is the verdict once a run has ended. Column 0 is the level and
// column 1 the text.
QString Row(MigrationRunPage* page, int row, int column = 1) {
    auto* model = page->MessageList()->model();
    return model->data(model->index(row, column)).toString();
}

} // namespace

void RunPageTests::MessagesFromManyThreadsKeepTheNewest2000() {
    MigrationRunPage page;
    page.show();
    page.ResetRun();
    std::vector<std::thread> threads;
    // Four threads with 500 messages each make 2000, and one more follows from the main thread, so
    // at least one message has to be dropped to stay at the limit of 2000.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&page, t] {
            for (int i = 0; i < 500; ++i) {
                page.OnMessage(Level::Info, "thread " + std::to_string(t) + " message " + std::to_string(i));
            }
        });
    }
    // Joining before the next message makes that one surely the newest. The threads also hold a
    // reference to the page, so they have to end before it goes out of scope.
    for (auto& thread : threads) {
        thread.join();
    }
    page.OnMessage(Level::Warning, "the last one");
    // The queued refresh shows them.
    QVERIFY(QTest::qWaitFor([&] { return page.MessageList()->model()->rowCount() == 2000; }, 5000));
    const auto messages = page.Messages();
    QCOMPARE(messages.size(), std::size_t(2000));
    QVERIFY(messages.front().Message != MigrationRunPage::StartText); // the oldest went first
    QCOMPARE(page.MessageList()->model()->rowCount(), 2000);
    // The list runs the opposite way to Messages(), which starts with the oldest. Row 0 is
    // therefore the last message added, and row 1999 has to equal the front of Messages().
    QCOMPARE(Row(&page, 0), QString("the last one"));
    QCOMPARE(Row(&page, 0, 0), QString("Warning"));
    QCOMPARE(Row(&page, 1999), QString::fromStdString(messages.front().Message));
}

void RunPageTests::StatisticsAndTheEstimate() {
    MigrationRunPage page;
    page.show();
    auto now = std::chrono::steady_clock::time_point{};
    // The lambda reads the local variable by reference, so moving it forward moves the page's time
    // without any waiting. The clock is set before ResetRun so that the start of the run is taken
    // from it too.
    page.SetClock([&] { return now; });
    page.ResetRun();
    struct Step {
        std::int64_t Pending, Processed;
        bool Incremental;
        int BarValue, BarMaximum;
    };
    // Absolute numbers replace, increments add; a Processed above the sum leaves the bar.
    const Step steps[] = {{250, 0, false, 0, 250},
                          {-10, 10, true, 10, 250},
                          {5, 0, true, 10, 255},
                          {-5, 0, true, 10, 250},
                          {-20, 30, false, 10, 250}};
    // Traced as pending/processed: 250/0, then 240/10, 245/10 and 240/10, where the bar's maximum
    // is the sum of the two. The last step replaces them with -20/30, whose sum of 10 is less than
    // the 30 processed, so the bar stays at 10 of 250.
    for (const Step& step : steps) {
        // Each update comes from another thread, as in a real run, but is joined at once so the
        // steps keep their order. Refresh then brings the bar up to date without waiting for the
        // event loop.
        std::thread([&] { page.OnStatistics({step.Pending, step.Processed}, step.Incremental); }).join();
        page.Refresh();
        QCOMPARE(page.ProgressBar()->value(), step.BarValue);
        QCOMPARE(page.ProgressBar()->maximum(), step.BarMaximum);
    }
    // The counters keep the last numbers as they were given, even though the bar could not show
    // them.
    QCOMPARE(page.Pending(), std::int64_t(-20));
    QCOMPARE(page.Processed(), std::int64_t(30));
    // 10 changes processed since the start in 5 minutes, 240 pending: 120 minutes, in hours.
    page.ResetRun();
    page.OnStatistics({250, 0}, false);
    page.OnStatistics({-10, 10}, true);
    now += std::chrono::minutes(5);
    page.Refresh();
    QCOMPARE(page.TimeLeftLabel()->text(), QString("About 2.0 hours"));
    QCOMPARE(page.CountLabel()->Text(), QString("10 / 250"));
    page.OnStatistics({-236, 236}, true); // 4 left at 246 in 5 minutes: seconds
    page.Refresh();
    // 246 changes in 300 seconds are about 1.2 seconds each, so the 4 left need about 4.9 seconds.
    // Just the unit is checked, which leaves the rounding open.
    QVERIFY2(page.TimeLeftLabel()->text().endsWith("seconds"), qPrintable(page.TimeLeftLabel()->text()));
    page.OnChangeGroup(3);
    page.Refresh();
    QCOMPARE(page.ChangeGroupLabel()->text(), QString("3 actions"));
}

void RunPageTests::ViewerShowsTheTail_data() {
    QTest::addColumn<int>("lines");  // lines of 100 bytes (a 3-byte character at the cut)
    QTest::addColumn<bool>("whole"); // shown whole
    // 10 lines make 1,000 bytes and fit whole. 3000 lines make 300,000 bytes, more than TailBytes,
    // so the viewer has to cut.
    QTest::newRow("short file is shown whole") << 10 << true;
    QTest::newRow("long file shows its last lines") << 3000 << false;
}

void RunPageTests::ViewerShowsTheTail() {
    QFETCH(int, lines);
    QFETCH(bool, whole);
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/log.txt";
    std::string text;
    for (int i = 0; i < lines; ++i) {
        std::string line = "line " + std::to_string(i) + " \xE2\x82\xAC ";
        line.resize(99, 'x');
        text += line + "\n";
    }
    core::WriteFileAtomically(path, text, 0600);
    LogViewerForm viewer;
    viewer.LoadFile(path);
    const QString shown = viewer.TextBox()->toPlainText();
    QVERIFY(!shown.contains(QChar::ReplacementCharacter));
    QVERIFY(shown.trimmed().endsWith("x"));
    // The space after the number makes the match exact, and finding the last line shows that the
    // end of the file was read.
    QVERIFY(shown.contains(QString("line %1 ").arg(lines - 1)));
    if (whole) {
        QCOMPARE(shown, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    } else {
        // The limit counts bytes, not characters, so the text is turned back into UTF-8 before it
        // is measured. Starting with a line's first word shows that the partial line at the cut
        // was left out.
        QVERIFY(shown.toUtf8().size() <= LogViewerForm::TailBytes);
        QVERIFY(shown.startsWith("line "));
        QVERIFY(!shown.contains("line 0 "));
    }
    // A tail cut inside a character with no line start after it shows it replaced.
    const std::string oneLine(200000, 'a');
    // The second three-byte character is followed by TailBytes - 1 letters, so the last TailBytes
    // bytes begin with that character's third byte alone. The file has no line break, so there is
    // no later line start to move the cut to.
    core::WriteFileAtomically(path,
                              "\xE2\x82\xAC" + oneLine.substr(0, 200000 - LogViewerForm::TailBytes - 2) +
                                  "\xE2\x82\xAC" + oneLine.substr(0, LogViewerForm::TailBytes - 1),
                              0600);
    const QString cut = LogViewerForm::ReadTail(path);
    QVERIFY(cut.startsWith(QChar::ReplacementCharacter));
    // A missing file is said in the box.
    viewer.LoadFile(folder.path().toStdString() + "/none.log");
    QVERIFY(viewer.TextBox()->toPlainText().contains("does not exist"));
}

void RunPageTests::ViewerOnAGrowingFile() {
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/growing.log";
    core::WriteFileAtomically(path, std::string(150000, 'a') + "\n", 0600);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Append mode keeps the 150,001 bytes already there, and the flush after each 1,000-byte
        // line makes the file really grow while it is being read.
        std::ofstream out(path, std::ios::app);
        while (!done) {
            out << std::string(999, 'b') << "\n" << std::flush;
        }
    });
    // The limit has to hold for each read even when the file grows between finding its size and
    // reading it.
    for (int i = 0; i < 20; ++i) {
        const QString tail = LogViewerForm::ReadTail(path);
        QVERIFY(tail.toUtf8().size() <= LogViewerForm::TailBytes);
    }
    // The writer loops until it sees this flag, so it has to be set before the join, which would
    // otherwise not return.
    done = true;
    writer.join();
}

void RunPageTests::RunMadeInTheWindowMigratesAndContinues() {
    RunFixture fixture;
    fixture.MakeSession();
    MigrationRunPage* run = fixture.Run;
    QVERIFY(fixture.StartAndWait());
    // A box that appears with no step queued for it is recorded here, so an empty list means the
    // run asked nothing.
    QVERIFY2(fixture.Window.Driver.Unexpected().isEmpty(),
             qPrintable(fixture.Window.Driver.Unexpected().join("\n")));
    const auto messages = run->Messages();
    QCOMPARE(QString::fromStdString(messages.front().Message), QString(MigrationRunPage::StartText));
    QVERIFY2(Row(run, 0).startsWith(MigrationRunPage::Succeeded), qPrintable(Row(run, 0)));
    QVERIFY(run->OutcomeLabel()->text().startsWith(MigrationRunPage::Succeeded));
    QCOMPARE(run->ProgressBar()->value(), run->ProgressBar()->maximum());
    QCOMPARE(run->ProgressBar()->value(), static_cast<int>(run->Processed() + run->Pending()));
    QVERIFY(run->Processed() >= 7);
    QVERIFY(run->ViewLogButton()->isEnabled());
    // The target holds the source's history, change for change.
    QCOMPARE(History(*fixture.Target, SourceComments), History(*fixture.Source, SourceComments));
    // Two empty histories would be equal as well, so the count makes sure that all seven changes
    // arrived.
    QCOMPARE(History(*fixture.Target, SourceComments).size(), SourceComments.size());
    // The history covers owners, comments and dates only; this compares the resulting files and
    // folders.
    QCOMPARE(Contents(*fixture.Target), Contents(*fixture.Source));

    // View Log shows the tail of the relative log file, beside the configuration.
    const std::string log = fixture.Window.PathIn("logs/run.log");
    QCOMPARE(QString::fromStdString(run->LogFilePath()), QString::fromStdString(log));
    QVERIFY2(std::filesystem::exists(log), "the framework writes the relative log beside the configuration");
    QVERIFY(LogViewerForm::ReadTail(log).contains("demo"));
    // A failed check inside the step leaves only the lambda, so this flag, set after both checks,
    // shows that they were reached and passed. The viewer is closed last, because the click on
    // View Log waits for it.
    bool shown = false;
    fixture.Window.Driver.Then([&](QWidget* widget) {
        auto* viewer = qobject_cast<LogViewerForm*>(widget);
        QVERIFY(viewer);
        QCOMPARE(viewer->TextBox()->toPlainText(), LogViewerForm::ReadTail(log));
        shown = true;
        QTest::mouseClick(viewer->CloseButton(), Qt::LeftButton);
    });
    QTest::mouseClick(run->ViewLogButton(), Qt::LeftButton);
    QVERIFY(fixture.Window.Driver.WaitUntilDone());
    QVERIFY(shown);

    // A second run, with the continuation question answered OK in the message box, finds nothing new.
    ShownPage<SessionSettingsPage>(*fixture.Window.Window)->Settings()->SetSessionContinuationWarning(true);
    // This OK answers the warning about the relative log path, which comes up on each save.
    fixture.Window.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(fixture.Window.Window->SaveConfiguration());
    QVERIFY(fixture.Window.Driver.WaitUntilDone());
    // Taken before the second run. An unchanged latest number afterwards means that the run
    // checked nothing in to the target.
    const int before = fixture.Target->GetVersionControlServer().GetLatestChangesetId();
    fixture.Window.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(fixture.StartAndWait());
    QVERIFY(fixture.Window.Driver.Messages().join("\n").contains("continues the run"));
    QCOMPARE(fixture.Target->GetVersionControlServer().GetLatestChangesetId(), before);
    QVERIFY2(Row(run, 0).startsWith(MigrationRunPage::Succeeded), qPrintable(Row(run, 0)));
    // Cancel: the run says it failed, and why.
    fixture.Window.Driver.Then(ModalDriver::Press(QMessageBox::Cancel));
    QVERIFY(fixture.StartAndWait());
    QVERIFY2(Row(run, 0).startsWith(MigrationRunPage::Aborted), qPrintable(Row(run, 0)));
    QCOMPARE(Row(run, 0, 0), QString("Error"));
    // The top row holds the verdict, while the reason may stand in any message of the run, so all
    // of them are searched.
    bool reasonShown = false;
    for (const auto& message : run->Messages()) {
        reasonShown = reasonShown || message.Message.find("was cancelled") != std::string::npos;
    }
    QVERIFY(reasonShown);
    QVERIFY(fixture.Window.Driver.Unexpected().isEmpty());
}

void RunPageTests::StopBetweenGroupsAndFinishTheRest() {
    RunFixture fixture;
    // The pause holds the run back before each group, which leaves time to click on the page while
    // it is still running.
    fixture.MakeSession("DemoPauseBeforeGroupSeconds");
    MigrationRunPage* run = fixture.Run;
    ConfigurationMainForm& window = *fixture.Window.Window;
    // StartAndWait would block until the end, and this test has to act in the middle of the run,
    // so it keeps its own spy from before the click.
    QSignalSpy finished(run, &MigrationRunPage::RunFinished);
    ShowTabOf(window, run);
    QTest::mouseClick(run->StartButton(), Qt::LeftButton);
    // Waiting for one processed change makes sure that Stop finds something done and something
    // left. On a timeout the messages and unexpected boxes are printed first, because QFAIL itself
    // reports just its own text.
    if (!QTest::qWaitFor([&] { return run->Processed() >= 1; }, 20000)) {
        for (const auto& m : run->Messages())
            qWarning("%s", m.Message.c_str());
        qWarning("unexpected: %s", qPrintable(fixture.Window.Driver.Unexpected().join("|")));
        QFAIL("no group processed");
    }
    QVERIFY(run->IsRunning());
    // A double click on a row while it runs shows nothing (an unexpected box would be recorded).
    QTableView* list = run->MessageList();
    // This is a position in the viewport, not a fixed message. New messages enter at row 0, so the
    // same point is used again after the run to hit the verdict.
    const QPoint firstRow = list->visualRect(list->model()->index(0, 1)).center();
    // Qt's item views take a double click as one only when the same cell was pressed before, so a
    // single click goes first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, firstRow);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, firstRow);
    QTest::qWait(30);
    QVERIFY(fixture.Window.Driver.Unexpected().isEmpty());
    // While it runs: Start again, Open, New, Save and Exit are refused.
    fixture.Window.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(run->StartButton(), Qt::LeftButton);
    QVERIFY(fixture.Window.Driver.WaitUntilDone());
    QVERIFY(fixture.Window.Driver.Messages().last().contains("running"));
    // Each refused action shows one box, so one OK is queued per action. The visible window
    // afterwards shows that Exit was refused too.
    for (QAction* action :
         {window.OpenAction(), window.NewAction(), window.SaveAction(), window.ExitAction()}) {
        fixture.Window.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
        action->trigger();
        QVERIFY(fixture.Window.Driver.WaitUntilDone());
    }
    QVERIFY(window.isVisible());
    QTest::mouseClick(run->StopButton(), Qt::LeftButton);
    QVERIFY(finished.wait(60000));
    QVERIFY2(Row(run, 0).startsWith(MigrationRunPage::Stopped), qPrintable(Row(run, 0)));
    // Once it ended, a double click shows the row's text.
    fixture.Window.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, firstRow);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, firstRow);
    QVERIFY(fixture.Window.Driver.WaitUntilDone());
    QCOMPARE(fixture.Window.Driver.Messages().last(), Row(run, 0));
    const auto partial = History(*fixture.Target, SourceComments).size();
    // At least one change arrived, as the test waited for it, and fewer than seven, because Stop
    // left some groups undone.
    QVERIFY(partial >= 1 && partial < SourceComments.size());
    // The next run finishes the rest.
    pugi::xml_node settings =
        ConverterConfiguration::FindSession(window.Document(), "demo").child("Settings");
    // Sets the pause from 1 to 0 so the remaining groups run without delay. The change has to be
    // saved before the run, which reads the file.
    ConverterConfiguration::SetKeyedElement(settings, "Setting", "DemoPauseBeforeGroupSeconds", "0");
    fixture.Window.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QVERIFY(window.SaveConfiguration());
    QVERIFY(fixture.Window.Driver.WaitUntilDone());
    QVERIFY(fixture.StartAndWait());
    QVERIFY2(Row(run, 0).startsWith(MigrationRunPage::Succeeded), qPrintable(Row(run, 0)));
    // History lists each changeset with a matching comment, so a group migrated twice would appear
    // as an extra entry and fail this comparison.
    QCOMPARE(History(*fixture.Target, SourceComments), History(*fixture.Source, SourceComments));
    QVERIFY(fixture.Window.Driver.Unexpected().isEmpty());
}

void RunPageTests::BrokenFileShowsTheLoadersMessage() {
    RunFixture fixture;
    fixture.MakeSession();
    // The file is broken behind the window's back: the runner refuses it and says why.
    core::WriteFileAtomically(fixture.Path, "<Migration><VC><Sessions><Session/></Sessions></VC></Migration>",
                              0600);
    // RunFinished is also expected when the runner refuses the file, so waiting for it works here
    // although no session starts.
    QVERIFY(fixture.StartAndWait());
    QVERIFY2(Row(fixture.Run, 0).startsWith(MigrationRunPage::NotStarted), qPrintable(Row(fixture.Run, 0)));
    bool named = false;
    for (const auto& message : fixture.Run->Messages()) {
        named = named || message.Message.find(fixture.Path) != std::string::npos;
    }
    QVERIFY(named);
}

void RunPageTests::MissingClientFailsTheSessionNamingIt() {
    RunFixture fixture;
    fixture.Window.Window->RegisterConverter(DemoCvsPlugin());
    // Row 2 is the converter registered just above, after the fixture's own at row 1.
    fixture.MakeSession({}, 2);
    // The client goes after the window checked it: the session's own check at its start says so.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", fixture.Window.PathIn("no-programs").c_str(), 1);
    // The result is kept and checked only after PATH is restored. A QVERIFY here would return on
    // failure and leave the changed PATH to the tests that follow.
    const bool finished = fixture.StartAndWait();
    ::setenv("PATH", path.c_str(), 1);
    QVERIFY(finished);
    QVERIFY2(Row(fixture.Run, 0).startsWith(MigrationRunPage::Aborted), qPrintable(Row(fixture.Run, 0)));
    bool named = false;
    for (const auto& message : fixture.Run->Messages()) {
        // Both parts have to be in the same message, so the text about a missing program also
        // names which one it is.
        named = named || (message.Message.find("needs is not installed") != std::string::npos &&
                          message.Message.find("cvs") != std::string::npos);
    }
    QVERIFY(named);
    // A fresh collection made from the same script has the latest number the target had before the
    // run, so equal numbers mean that the failed session checked nothing in.
    QCOMPARE(fixture.Target->GetVersionControlServer().GetLatestChangesetId(),
             MakeCollection(fixture.Window.PathIn("fresh"), "target.tfs")
                 ->GetVersionControlServer()
                 .GetLatestChangesetId());
}

// Supplies main with the Qt application object that the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(RunPageTests)
#include "RunPageTests.moc"
