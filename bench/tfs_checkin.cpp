// Check-in cost of the collection store as it grows, block by block, against bare SQLite inserting
// the same rows at the same durability (the sides take turns, so all meet the same machine load),
// and history query time as the store grows. The store's cost per changeset must not grow with the
// collection: the last block is compared with the first. Two yardsticks: bare SQLite as SQLite
// comes (its default checkpoints), and bare SQLite with the store's own log settings, so that the
// reader sees what the store's statements cost and what the settings give.
// Usage: tfs_checkin [changesets] [blocks] [page cache KiB] (defaults 100000, 10 and the store's
// default cache; every side takes the same cache).
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/core/Hashing.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"
#include "platform/tfs/detail/Schema.h"
#include "platform/tfs/detail/WalSettings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace vantrel;
using Clock = std::chrono::steady_clock;

namespace {

// Each changeset adds five new files and edits five of a set of files that every changeset comes
// back to, so that some items gather a long history: a look-up that reads an item's whole history
// shows in the later blocks.
constexpr int AddsPerChangeset = 5;
constexpr int EditsPerChangeset = 5;
constexpr int FilesPerChangeset = AddsPerChangeset + EditsPerChangeset;
constexpr int HotFiles = 50;
// The collection's root, the team project and the hot files come first.
constexpr int FirstChangeset = 4;

std::string Content(int changeset, int file) {
    return "changeset " + std::to_string(changeset) + " file " + std::to_string(file) +
           "\nsome small content\n";
}

std::string FileName(int changeset, int file) {
    return "f" + std::to_string(changeset) + "_" + std::to_string(file) + ".txt";
}

std::string HotName(int hot) {
    return "hot/h" + std::to_string(hot) + ".txt";
}

// The hot file the edit e of changeset c changes.
int HotFile(int changeset, int edit) {
    return (changeset * EditsPerChangeset + edit) % HotFiles;
}

// Changesets each side checks in before the other takes its turn.
constexpr int ChangesetsPerTurn = 50;

// Writes back what the benchmark itself wrote or removed in the folder's file system.
void SyncFileSystem(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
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

// The same database settings as the store (WAL, NORMAL sync, foreign keys, its page cache), with
// or without its log settings, and the rows one check-in of the store leaves: the changeset, and
// per file its content, item, version, change and workspace record.
class BareSqlite {
public:
    BareSqlite(const std::string& file, int cacheKibibytes, const std::string& settings) {
        Check(sqlite3_open(file.c_str(), &m_db), m_db);
        const auto common = "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = "
                            "ON; PRAGMA cache_size = -" +
                            std::to_string(cacheKibibytes);
        Check(sqlite3_exec(m_db, common.c_str(), nullptr, nullptr, nullptr), m_db);
        Check(sqlite3_exec(m_db, settings.c_str(), nullptr, nullptr, nullptr), m_db);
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
        m_local = std::make_unique<Statement>(
            m_db, "INSERT INTO local_items VALUES('ws', ?, ?, ?) ON CONFLICT(workspace_key, item_id) DO "
                  "UPDATE SET local_path = excluded.local_path, version = excluded.version");
        m_close = std::make_unique<Statement>(
            m_db, "UPDATE versions SET version_to = ? WHERE item_id = ? AND version_from = ?");
        m_editChange = std::make_unique<Statement>(m_db, "INSERT INTO changes VALUES(?, ?, 4, ?)");
        // The hot files exist before the timing starts, as in the store.
        Check(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), m_db);
        sqlite3_bind_int(m_changeset->s, 1, 1);
        sqlite3_bind_int64(m_changeset->s, 2, 1);
        m_changeset->Run(m_db);
        for (int h = 0; h < HotFiles; ++h)
            m_hot.push_back(Add(1, "$/P/" + HotName(h), Content(1, h)));
        Check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), m_db);
    }
    ~BareSqlite() {
        m_changeset.reset();
        m_content.reset();
        m_item.reset();
        m_version.reset();
        m_change.reset();
        m_local.reset();
        m_close.reset();
        m_editChange.reset();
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
        for (int f = 0; f < AddsPerChangeset; ++f)
            Add(c, "$/P/" + FileName(c, f), Content(c, f));
        for (int e = 0; e < EditsPerChangeset; ++e)
            Edit(c, HotFile(c, e), Content(c, AddsPerChangeset + e));
        Check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), m_db);
    }

private:
    sqlite3* m_db = nullptr;
    struct Hot {
        sqlite3_int64 Id;
        int Version;
        std::string Path;
    };

    std::string PutContent(const std::string& bytes) {
        auto hash = core::Sha256Hex(bytes);
        sqlite3_bind_text(m_content->s, 1, hash.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_content->s, 2, static_cast<sqlite3_int64>(bytes.size()));
        sqlite3_bind_blob(m_content->s, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        m_content->Run(m_db);
        return hash;
    }
    void Version(sqlite3_int64 id, int c, const std::string& path, const std::string& hash,
                 std::size_t size) {
        sqlite3_bind_int64(m_version->s, 1, id);
        sqlite3_bind_int(m_version->s, 2, c);
        sqlite3_bind_text(m_version->s, 3, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m_version->s, 4, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(m_version->s, 5, hash.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_version->s, 6, static_cast<sqlite3_int64>(size));
        m_version->Run(m_db);
    }
    void Local(sqlite3_int64 id, const std::string& path, int c) {
        sqlite3_bind_int64(m_local->s, 1, id);
        sqlite3_bind_text(m_local->s, 2, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(m_local->s, 3, c);
        m_local->Run(m_db);
    }
    Hot Add(int c, const std::string& path, const std::string& bytes) {
        auto hash = PutContent(bytes);
        m_item->Run(m_db);
        auto id = sqlite3_last_insert_rowid(m_db);
        Version(id, c, path, hash, bytes.size());
        sqlite3_bind_int(m_change->s, 1, c);
        sqlite3_bind_int64(m_change->s, 2, id);
        sqlite3_bind_text(m_change->s, 3, path.c_str(), -1, SQLITE_TRANSIENT);
        m_change->Run(m_db);
        Local(id, path, c);
        return {id, c, path};
    }
    void Edit(int c, int hot, const std::string& bytes) {
        auto& h = m_hot[static_cast<std::size_t>(hot)];
        auto hash = PutContent(bytes);
        sqlite3_bind_int(m_close->s, 1, c);
        sqlite3_bind_int64(m_close->s, 2, h.Id);
        sqlite3_bind_int(m_close->s, 3, h.Version);
        m_close->Run(m_db);
        Version(h.Id, c, h.Path, hash, bytes.size());
        sqlite3_bind_int(m_editChange->s, 1, c);
        sqlite3_bind_int64(m_editChange->s, 2, h.Id);
        sqlite3_bind_text(m_editChange->s, 3, h.Path.c_str(), -1, SQLITE_TRANSIENT);
        m_editChange->Run(m_db);
        Local(h.Id, h.Path, c);
        h.Version = c;
    }

    std::unique_ptr<Statement> m_changeset, m_content, m_item, m_version, m_change, m_local, m_close,
        m_editChange;
    std::vector<Hot> m_hot;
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

// One side of the comparison: its totals and its cost per changeset in each block.
struct Side {
    explicit Side(const char* name) : Name(name) {}
    const char* Name;
    Spent Total;
    std::vector<double> Blocks, CpuBlocks; // ms per changeset
    void Add(const Spent& block, int changesets) {
        Total.Wall += block.Wall;
        Total.Cpu += block.Cpu;
        Blocks.push_back(block.Wall * 1e3 / changesets);
        CpuBlocks.push_back(block.Cpu * 1e3 / changesets);
    }
    double WorstAgainst(const Side& yardstick) const {
        double worst = 0;
        for (std::size_t b = 0; b < Blocks.size(); ++b)
            worst = std::max(worst, Blocks[b] / yardstick.Blocks[b]);
        return worst;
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
    int changesets = argc > 1 ? std::atoi(argv[1]) : 100000;
    int blocks = argc > 2 ? std::atoi(argv[2]) : 10;
    int cache = argc > 3 ? std::atoi(argv[3]) : tfs::TfsTeamProjectCollection::DefaultPageCacheKibibytes;
    if (changesets < 100 || blocks < 2 || changesets / blocks < 10 || cache < 1024) {
        std::fprintf(stderr,
                     "usage: tfs_checkin [changesets >= 100] [blocks >= 2] [page cache KiB >= 1024]\n");
        return 2;
    }
    core::TemporaryFolder folder;
    auto collection = tfs::TfsTeamProjectCollection::Create(folder.Path() + "/collection");
    collection->SetPageCacheKibibytes(cache);
    auto& server = collection->GetVersionControlServer();
    server.CreateTeamProject("P");
    auto root = folder.Path() + "/work";
    auto ws = server.CreateWorkspace("ws", {}, {}, {{"$/", root, false}});
    std::filesystem::create_directories(root + "/P/hot");
    for (int h = 0; h < HotFiles; ++h)
        std::ofstream(root + "/P/" + HotName(h), std::ios::binary) << Content(1, h);
    ws->PendAdd(root + "/P/hot", true);
    tfs::WorkspaceCheckInParameters hot;
    hot.Comment = "hot files";
    ws->CheckIn(hot);

    // The collection grows block by block; each block is measured on both sides, in turns of a
    // few changesets (store, then bare SQLite, then the store again), so that both meet the same
    // load on a shared machine, which changes faster than a block takes, and the ratio of a block
    // compares like with like. The workspace files are the framework's downloads: written before
    // a block's timing starts, plainly (their durability is not what is measured), flushed to disk
    // before the timing starts so that writing them back does not fall into either side's time,
    // and removed after it, so a long run does not fill the disk.
    BareSqlite bare(folder.Path() + "/bare.db", cache, "");
    BareSqlite tuned(folder.Path() + "/tuned.db", cache, tfs::detail::WalSettingsSql);
    Side store("collection store"), plain("bare SQLite"), same("bare, store's log settings");
    double earlySingle = 0, earlyRecursive = 0;
    std::string probe = "$/P/" + FileName(FirstChangeset, 0);
    const int block = changesets / blocks;
    // Wall time per changeset is the goal's measure; processor time beside it shows what the work
    // costs when the shared machine's load changes between the first block and the last.
    std::printf("check-in of %d changesets of %d adds and %d edits each, in %d blocks (ms per changeset), "
                "page cache %d KiB\n",
                changesets, AddsPerChangeset, EditsPerChangeset, blocks, cache);
    std::printf("  bare: SQLite's default checkpoints; same: bare with the store's log settings\n");
    std::printf("  %8s %8s %8s %8s %6s %6s | %9s %8s %8s %6s %6s\n", "up to", "store", "bare", "same",
                "/bare", "/same", "store cpu", "bare cpu", "same cpu", "/bare", "/same");
    for (int first = FirstChangeset; first < changesets + FirstChangeset; first += block) {
        int last = std::min(first + block, changesets + FirstChangeset);
        for (int c = first; c < last; ++c)
            for (int f = 0; f < AddsPerChangeset; ++f)
                std::ofstream(root + "/P/" + FileName(c, f), std::ios::binary) << Content(c, f);
        SyncFileSystem(root);
        Spent storeBlock, plainBlock, sameBlock;
        int turn = first; // the first changeset of the turn the bare sides have still to take
        for (int c = first; c < last; ++c) {
            // One batch per kind, as the framework's batching sends them. An edited file is written
            // after its pend made it writable, as a download does, outside the timing.
            std::vector<std::string> adds, edits;
            for (int f = 0; f < AddsPerChangeset; ++f)
                adds.push_back("$/P/" + FileName(c, f));
            for (int e = 0; e < EditsPerChangeset; ++e)
                edits.push_back("$/P/" + HotName(HotFile(c, e)));
            storeBlock.Measure([&] {
                ws->PendAdd(adds);
                ws->PendEdit(edits);
            });
            for (int e = 0; e < EditsPerChangeset; ++e)
                std::ofstream(root + "/P/" + HotName(HotFile(c, e)), std::ios::binary | std::ios::trunc)
                    << Content(c, AddsPerChangeset + e);
            storeBlock.Measure([&] {
                tfs::WorkspaceCheckInParameters p;
                p.Comment = "changeset";
                ws->CheckIn(p);
            });
            if (c + 1 - turn == ChangesetsPerTurn || c + 1 == last) {
                plainBlock.Measure([&] {
                    for (int b = turn; b <= c; ++b)
                        bare.CheckIn(b);
                });
                sameBlock.Measure([&] {
                    for (int b = turn; b <= c; ++b)
                        tuned.CheckIn(b);
                });
                turn = c + 1;
            }
        }
        for (int c = first; c < last; ++c)
            for (int f = 0; f < AddsPerChangeset; ++f)
                std::filesystem::remove(root + "/P/" + FileName(c, f));
        SyncFileSystem(root);
        const int count = last - first;
        store.Add(storeBlock, count);
        plain.Add(plainBlock, count);
        same.Add(sameBlock, count);
        std::printf("  %8d %8.3f %8.3f %8.3f %6.2f %6.2f | %9.3f %8.3f %8.3f %6.2f %6.2f\n",
                    last - FirstChangeset, store.Blocks.back(), plain.Blocks.back(), same.Blocks.back(),
                    store.Blocks.back() / plain.Blocks.back(), store.Blocks.back() / same.Blocks.back(),
                    store.CpuBlocks.back(), plain.CpuBlocks.back(), same.CpuBlocks.back(),
                    store.CpuBlocks.back() / plain.CpuBlocks.back(),
                    store.CpuBlocks.back() / same.CpuBlocks.back());
        std::fflush(stdout);
        if (first == FirstChangeset)
            std::tie(earlySingle, earlyRecursive) = HistoryQueries(server, probe);
    }
    auto [lateSingle, lateRecursive] = HistoryQueries(server, probe);

    for (const Side* side : {&store, &plain, &same})
        std::printf("  %-28s %8.3f s %8.0f changesets/s, cpu %7.3f s; last block / first %.2f (cpu %.2f)\n",
                    side->Name, side->Total.Wall, changesets / side->Total.Wall, side->Total.Cpu,
                    side->Blocks.back() / side->Blocks.front(),
                    side->CpuBlocks.back() / side->CpuBlocks.front());
    for (const Side* yardstick : {&plain, &same})
        std::printf("  store / %-26s %.2f overall (cpu %.2f), worst block %.2f (goal: at most 1.5)\n",
                    yardstick->Name, store.Total.Wall / yardstick->Total.Wall,
                    store.Total.Cpu / yardstick->Total.Cpu, store.WorstAgainst(*yardstick));
    std::printf("  store, last block / first block: %.2f (goal: at most 1.2)\n",
                store.Blocks.back() / store.Blocks.front());
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("  peak resident size of the process (all three sides): %.1f MB\n", usage.ru_maxrss / 1024.0);
    std::printf("history of one file, at %d and at %d changesets\n", block, changesets);
    std::printf("  single item:   %8.1f us  %8.1f us  ratio %.2f\n", earlySingle * 1e6, lateSingle * 1e6,
                lateSingle / earlySingle);
    std::printf("  recursive, 10: %8.1f us  %8.1f us  ratio %.2f\n", earlyRecursive * 1e6,
                lateRecursive * 1e6, lateRecursive / earlyRecursive);
    return 0;
}
