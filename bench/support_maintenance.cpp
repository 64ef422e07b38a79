// Helmdesk's tools over a large session: 100,000 unfinished change groups with 200,000 label
// actions, offscreen, each against a yardstick measured in the same run.
//   batched update (choices 2 and 4): the maintenance tool's whole sequence in one transaction
//     against one plain UPDATE of the same rows on a copy of the same database (goal <= 2x)
//   showing a group with 100 actions near the first and near the last group (goal within 1.2x:
//     indexes, not scans)
#include "platform/core/Sqlite.h"
#include "platform/toolkit/DataAccessManager.h"
#include "shared/Timing.h"
#include "support/MigrationActionsForm.h"
#include "support/SessionDataMaintenanceForm.h"
#include "support/ToolWorker.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vantrel;
using bench::Median;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Group ids run from 1 to this number, so it is also the last id.
constexpr int Groups = 100'000;
constexpr int LabelsPerGroup = 2;
// Only the NearFirst and NearLast groups get this many actions, so the table holds 100,000 * 2 + 2
// * 98 = 200,196 of them, the sum main prints.
constexpr int LargeGroupActions = 100;
// The inserted groups, the configuration's Session element and the literal in PlainUpdate's
// statements must agree on this id, or the two sides would update different rows.
constexpr const char* Session = "bench";

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The two groups the show measurement reads: near the first and near the last.
int NearFirst() {
    return 5;
}
int NearLast() {
    // With 100,000 groups this is id 99,995, which Generate's loop reaches, so both measured
    // groups exist.
    return Groups - 5;
}

// Builds the data once; the measurements run on copies of it and leave this file as it is.
void Generate(const std::string& database) {
    {
        // The manager lives only in this inner block, so it is destroyed before the second
        // connection opens the file for the bulk insert.
        toolkit::DataAccessManager manager(toolkit::ResolveDatabaseSettings(
            "sqlite", "", "", "File=" + database, fs::path(database).parent_path().string()));
        manager.CreateSchema(true);
    }
    core::SqliteDatabase db(database, false);
    // One transaction spans all the inserts; otherwise SQLite would commit each of the roughly
    // 300,000 rows on its own.
    db.Execute("BEGIN");
    auto group =
        db.Prepare("INSERT INTO ChangeGroups (ChangeGroupId, SessionId, Direction, Name, Owner, Comment, "
                   "ChangeTimeUtc, Status, ChangesetId) VALUES (?1, ?2, 1, ?3, 'CORP\\ann', ?4, "
                   "'2024-01-02T10:00:00.000Z', 1, 0)");
    // The constant action 8 is the one PlainUpdate filters on for labels, so every generated
    // action counts as a label there.
    auto action =
        db.Prepare("INSERT INTO MigrationActions (ChangeGroupId, OrderIndex, Action, SourceItem, "
                   "TargetSourceItem, TargetSourceItemSide, TargetTargetItem, Version, MergeVersionTo, "
                   "Label, Recursive, ItemType, State) VALUES (?1, ?2, 8, NULL, NULL, 0, ?3, '', '', "
                   "?4, 0, 2, 0)");
    for (int id = 1; id <= Groups; ++id) {
        group.Bind(1, id);
        group.Bind(2, Session);
        group.Bind(3, std::to_string(id));
        group.Bind(4, "Change " + std::to_string(id));
        group.Step();
        // SQLite accepts new bindings on a stepped statement only after a reset.
        group.Reset();
        const int actions = id == NearFirst() || id == NearLast() ? LargeGroupActions : LabelsPerGroup;
        for (int order = 0; order < actions; ++order) {
            action.Bind(1, id);
            action.Bind(2, order);
            action.Bind(3, "<TfsMigrationItem ServerPath=\"$/Bench/f" + std::to_string(order) + ".txt\" />");
            action.Bind(4, "L" + std::to_string(id));
            action.Step();
            action.Reset();
        }
    }
    db.Execute("COMMIT");
}

// Only writes the path of the database into the XML, so the database file itself need not exist
// yet.
std::string WriteConfiguration(const std::string& folder, const std::string& database) {
    const std::string path = folder + "/bench.xml";
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before the path is returned.
    std::ofstream(path)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Migration>\n  <Providers>\n"
           "    <Provider Id=\"p\"><Type>vantrel_tfs_converter:TFSProviderFactory</Type></Provider>\n"
           "  </Providers>\n  <Database Provider=\"sqlite\"><ConnectionString>File="
        << database << "</ConnectionString></Database>\n  <VC>\n    <Sessions>\n      <Session Id=\""
        << Session << "\" Provider=\"p\" />\n    </Sessions>\n  </VC>\n</Migration>\n";
    return path;
}

// Copies the database with whatever WAL side files it has. The target's old files go first,
// because copy_file throws on an existing target and a leftover -wal must not sit beside a fresh
// main file.
void CopyDatabase(const std::string& from, const std::string& to) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(to + suffix);
        if (fs::exists(from + suffix)) {
            fs::copy_file(from + suffix, to + suffix);
        }
    }
}

// The maintenance tool's batched update, pressed in its window; the seconds until it ended.
double ToolUpdate(const std::string& configuration, int choice) {
    support::SessionDataMaintenanceForm form(configuration);
    form.show();
    form.Choices()->setCurrentIndex(choice);
    // The same prefix, trailing space included, as in PlainUpdate, so both sides write the same
    // text.
    form.Value()->setText("[old] ");
    QEventLoop loop;
    // Connected before the click, so that the worker's end stops the loop below.
    QObject::connect(form.Worker(), &support::ToolWorker::Finished, &loop, &QEventLoop::quit);
    // The clock starts after the window is built and shown, so only the update itself is timed.
    const auto start = Clock::now();
    form.BatchedUpdateButton()->click();
    loop.exec();
    const double seconds = Seconds(start);
    const QString log = form.Log()->toPlainText();
    // The outcome is read from the log's text, so these two words must keep matching what the tool
    // writes; a failed run ends the benchmark rather than adding a misleading time.
    if (log.contains("Failed") || log.contains("Cancelled")) {
        std::fprintf(stderr, "the batched update failed:\n%s\n", qPrintable(log));
        std::exit(1);
    }
    return seconds;
}

// The same change as one plain statement.
double PlainUpdate(const std::string& database, int choice) {
    core::SqliteDatabase db(database, false);
    // Opening the database is left out of the time, while taking the write lock and committing are
    // in it.
    const auto start = Clock::now();
    db.Execute("BEGIN IMMEDIATE");
    // Choice 2 prefixes the comments of 100,000 groups; otherwise the labels of 200,196 actions
    // are prefixed. Generated groups have status 1, so the status filter lets all of them through.
    if (choice == 2) {
        db.Execute(
            "UPDATE ChangeGroups SET Comment = '[old] ' || Comment WHERE SessionId = 'bench' AND Status IN "
            "(0, 1, 2, 5)");
    } else {
        db.Execute(
            "UPDATE MigrationActions SET Label = '[old] ' || Label WHERE Action = 8 AND ChangeGroupId IN "
            "(SELECT ChangeGroupId FROM ChangeGroups WHERE SessionId = 'bench' AND Status IN (0, 1, 2, 5))");
    }
    db.Execute("COMMIT");
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform the caller has already set. This must come before QApplication,
    // which picks its platform when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    // The process id keeps runs at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("vantrel-bench-support-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string generated = (folder / "generated.db").string();
    const std::string database = (folder / "migration.db").string();
    const std::string yardstick = (folder / "yardstick.db").string();
    auto start = Clock::now();
    Generate(generated);
    std::printf("generated %d groups with %d label actions in %.1f s\n", Groups,
                Groups * LabelsPerGroup + 2 * (LargeGroupActions - LabelsPerGroup), Seconds(start));
    const std::string configuration = WriteConfiguration(folder.string(), database);

    constexpr int Rounds = 3;
    for (const int choice : {2, 4}) {
        std::vector<double> tool, plain;
        for (int round = 0; round < Rounds; ++round) {
            // Both sides start each round from the untouched data; otherwise a second round would
            // turn "[old] Change 1" into "[old] [old] Change 1" and work on longer rows.
            CopyDatabase(generated, database);
            CopyDatabase(generated, yardstick);
            tool.push_back(ToolUpdate(configuration, choice));
            plain.push_back(PlainUpdate(yardstick, choice));
        }
        std::printf(
            "batched update, choice %d: tool %.3f s; one plain UPDATE %.3f s; ratio %.2fx (goal <= 2x)\n",
            choice, Median(tool), Median(plain), Median(tool) / Median(plain));
    }

    // Replaces the database the last update changed, so the form reads the generated rows.
    CopyDatabase(generated, database);
    support::MigrationActionsForm form(configuration);
    form.show();
    constexpr int Shows = 50;
    std::vector<double> first, last;
    for (int i = 0; i < Shows; ++i) {
        // The two groups take turns, so both meet similar cache state and machine load.
        for (const int group : {NearFirst(), NearLast()}) {
            start = Clock::now();
            form.Show(group);
            (group == NearFirst() ? first : last).push_back(Seconds(start));
            // Checked after the time is taken; a time counts only if the group's full 100 actions
            // are on display.
            if (form.Actions()->topLevelItemCount() != LargeGroupActions) {
                std::fprintf(stderr, "group %d shows %d actions\n", group,
                             form.Actions()->topLevelItemCount());
                return 1;
            }
        }
    }
    // The larger median is divided by the smaller, so the ratio is at least 1 whichever group is
    // slower: 4 ms and 5 ms give 1.25 either way.
    std::printf(
        "show a group of %d actions: near the first %.2f ms; near the last %.2f ms; ratio %.2fx (goal "
        "within 1.2x)\n",
        LargeGroupActions, Median(first) * 1000, Median(last) * 1000,
        std::max(Median(first), Median(last)) / std::min(Median(first), Median(last)));
    // Setting the variable to any value, even an empty one, keeps the folder with its databases.
    if (!std::getenv("VANTREL_BENCH_KEEP")) {
        fs::remove_all(folder);
    }
    // The goals are only printed beside the ratios; they do not affect the exit status.
    return 0;
}
