// Check-in throughput of the collection store against bare SQLite inserting the same rows (the
// two run in alternating blocks, so both meet the same machine load), and history query time as
// the store grows. Usage: tfs_checkin [changesets] (default 10000).
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/tfs/detail/Schema.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace vantrel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int FilesPerChangeset = 10;

std::string Content(int changeset, int file) {
    return "changeset " + std::to_string(changeset) + " file " + std::to_string(file) +
           "\nsome small content\n";
}

std::string FileName(int changeset, int file) {
    return "f" + std::to_string(changeset) + "_" + std::to_string(file) + ".txt";
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Processor time of this process (user and system): on a shared machine it shows what the work
// itself costs when the wall clock also counts waiting for others.
double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) { Check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db); }
    ~Statement() { sqlite3_finalize(s); }
    void Run(sqlite3* db) {
        Check(sqlite3_step(s), db);
        sqlite3_reset(s);
    }
};

// The same database settings as the store (WAL, NORMAL sync, foreign keys, 32 MB cache) and the
// rows one check-in of the store leaves: the changeset, and per file its content, item,
// version, change and workspace record.
class BareSqlite {
public:
    explicit BareSqlite(const std::string& folder) {
        Check(sqlite3_open((folder + "/bare.db").c_str(), &m_db), m_db);
        Check(
            sqlite3_exec(m_db,
                         "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON; "
                         "PRAGMA cache_size = -32768;",
                         nullptr, nullptr, nullptr),
            m_db);
        Check(sqlite3_exec(m_db, tfs::detail::SchemaSql, nullptr, nullptr, nullptr), m_db);
        Check(sqlite3_exec(m_db, "INSERT INTO workspaces VALUES('ws', 'ws', 'me', '')", nullptr, nullptr,
                           nullptr),
              m_db);
        m_changeset =
            std::make_unique<Statement>(m_db, "INSERT INTO changesets(id, owner, committer, comment, "
                                              "creation_date) VALUES(?, 'A', 'A', 'c', ?)");
        m_content = std::make_unique<Statement>(
            m_db, "INSERT OR IGNORE INTO contents(hash, length, data) VALUES(?, ?, ?)");
        m_item = std::make_unique<Statement>(m_db, "INSERT INTO items(item_type) VALUES(2)");
        m_version = std::make_unique<Statement>(
            m_db, "INSERT INTO versions VALUES(?, ?, 2147483647, ?, ?, 2, 0, ?, ?, 65001)");
        m_change = std::make_unique<Statement>(m_db, "INSERT INTO changes VALUES(?, ?, 2, ?)");
        m_local = std::make_unique<Statement>(m_db, "INSERT INTO local_items VALUES('ws', ?, ?, ?)");
    }
    ~BareSqlite() {
        m_changeset.reset();
        m_content.reset();
        m_item.reset();
        m_version.reset();
        m_change.reset();
        m_local.reset();
        sqlite3_close(m_db);
    }
    BareSqlite(const BareSqlite&) = delete;
    BareSqlite& operator=(const BareSqlite&) = delete;

    // One transaction per changeset, as the store commits them.
    void CheckIn(int c) {
        Check(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), m_db);
        sqlite3_bind_int(m_changeset->s, 1, c);
        sqlite3_bind_int64(m_changeset->s, 2, c);
        m_changeset->Run(m_db);
        for (int f = 0; f < FilesPerChangeset; ++f) {
            auto bytes = Content(c, f);
            auto hash = core::Sha256Hex(bytes);
            auto path = "$/P/" + FileName(c, f);
            sqlite3_bind_text(m_content->s, 1, hash.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(m_content->s, 2, static_cast<sqlite3_int64>(bytes.size()));
            sqlite3_bind_blob(m_content->s, 3, bytes.data(), static_cast<int>(bytes.size()),
                              SQLITE_TRANSIENT);
            m_content->Run(m_db);
            m_item->Run(m_db);
            auto id = sqlite3_last_insert_rowid(m_db);
            sqlite3_bind_int64(m_version->s, 1, id);
            sqlite3_bind_int(m_version->s, 2, c);
            sqlite3_bind_text(m_version->s, 3, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(m_version->s, 4, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(m_version->s, 5, hash.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(m_version->s, 6, static_cast<sqlite3_int64>(bytes.size()));
            m_version->Run(m_db);
            sqlite3_bind_int(m_change->s, 1, c);
            sqlite3_bind_int64(m_change->s, 2, id);
            sqlite3_bind_text(m_change->s, 3, path.c_str(), -1, SQLITE_TRANSIENT);
            m_change->Run(m_db);
            sqlite3_bind_int64(m_local->s, 1, id);
            sqlite3_bind_text(m_local->s, 2, path.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(m_local->s, 3, c);
            m_local->Run(m_db);
        }
        Check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), m_db);
    }

private:
    sqlite3* m_db = nullptr;
    std::unique_ptr<Statement> m_changeset, m_content, m_item, m_version, m_change, m_local;
};

// Wall and processor time spent in one side of the comparison, summed over its blocks.
struct Spent {
    double Wall = 0, Cpu = 0;
    template <class F> void Measure(F&& work) {
        auto wall = Clock::now();
        double cpu = CpuSeconds();
        work();
        Wall += Seconds(Clock::now() - wall);
        Cpu += CpuSeconds() - cpu;
    }
};

// Mean time of one history query of one file and of one recursive query capped at 10 results.
std::pair<double, double> HistoryQueries(tfs::VersionControlServer& server, const std::string& file) {
    constexpr int Rounds = 500;
    auto start = Clock::now();
    for (int i = 0; i < Rounds; ++i)
        server.QueryHistory(file, tfs::VersionSpec::Latest(), 0, tfs::RecursionType::None, {}, std::nullopt,
                            std::nullopt, 0, true, false);
    double single = Seconds(Clock::now() - start) / Rounds;
    start = Clock::now();
    for (int i = 0; i < Rounds; ++i)
        server.QueryHistory("$/P", tfs::VersionSpec::Latest(), 0, tfs::RecursionType::Full, {}, std::nullopt,
                            std::nullopt, 10, false, false);
    double recursive = Seconds(Clock::now() - start) / Rounds;
    return {single, recursive};
}

} // namespace

int main(int argc, char** argv) {
    int changesets = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (changesets < 100) {
        std::fprintf(stderr, "tfs_checkin: give at least 100 changesets\n");
        return 2;
    }
    core::TemporaryFolder folder;
    auto collection = tfs::TfsTeamProjectCollection::Create(folder.Path() + "/collection");
    auto& server = collection->GetVersionControlServer();
    server.CreateTeamProject("P");
    auto root = folder.Path() + "/work";
    auto ws = server.CreateWorkspace("ws", {}, {}, {{"$/", root, false}});
    std::filesystem::create_directories(root + "/P");

    // The workspace files are the framework's downloads: written before timing starts, plainly
    // (their durability is not what is measured).
    for (int c = 2; c < changesets + 2; ++c)
        for (int f = 0; f < FilesPerChangeset; ++f)
            std::ofstream(root + "/P/" + FileName(c + 1, f), std::ios::binary) << Content(c + 1, f);

    // The two sides run in alternating blocks of a tenth each, so that both meet the same load on
    // a shared machine and the ratio compares like with like.
    BareSqlite bare(folder.Path());
    Spent store, yardstick;
    double earlySingle = 0, earlyRecursive = 0;
    std::string probe = "$/P/" + FileName(3, 0);
    int block = changesets / 10;
    for (int first = 2; first < changesets + 2; first += block) {
        int last = std::min(first + block, changesets + 2);
        store.Measure([&] {
            for (int c = first; c < last; ++c) {
                std::vector<std::string> paths;
                for (int f = 0; f < FilesPerChangeset; ++f)
                    paths.push_back("$/P/" + FileName(c + 1, f));
                ws->PendAdd(paths); // one batch, as the framework's batching sends it
                tfs::WorkspaceCheckInParameters p;
                p.Comment = "changeset";
                ws->CheckIn(p);
            }
        });
        yardstick.Measure([&] {
            for (int c = first; c < last; ++c)
                bare.CheckIn(c);
        });
        if (first == 2)
            std::tie(earlySingle, earlyRecursive) = HistoryQueries(server, probe);
    }
    auto [lateSingle, lateRecursive] = HistoryQueries(server, probe);

    std::printf("check-in of %d changesets of %d files each\n", changesets, FilesPerChangeset);
    std::printf("  collection store: %8.3f s  %9.0f changesets/s (pend + check-in), cpu %.3f s\n", store.Wall,
                changesets / store.Wall, store.Cpu);
    std::printf("  bare SQLite:      %8.3f s  %9.0f changesets/s (same rows), cpu %.3f s\n", yardstick.Wall,
                changesets / yardstick.Wall, yardstick.Cpu);
    std::printf("  ratio store / bare: %.2f (cpu %.2f)\n", store.Wall / yardstick.Wall,
                store.Cpu / yardstick.Cpu);
    std::printf("history of one file, at %d and at %d changesets\n", changesets / 10, changesets);
    std::printf("  single item:   %8.1f us  %8.1f us  ratio %.2f\n", earlySingle * 1e6, lateSingle * 1e6,
                lateSingle / earlySingle);
    std::printf("  recursive, 10: %8.1f us  %8.1f us  ratio %.2f\n", earlyRecursive * 1e6,
                lateRecursive * 1e6, lateRecursive / earlyRecursive);
    return 0;
}
