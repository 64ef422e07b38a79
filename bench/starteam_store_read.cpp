// Reading a StarTeam server store as the converter does, against bare SQLite reading the same
// rows, in one run (the two alternate, so both meet the same machine load): every view populated
// to full depth, every item's history and location records. Then one item's history in a store
// of 1,000 and one of 10,000 revisions: its cost must not grow with the store.
// Usage: starteam_store_read [revisions] [rounds] (defaults 10000 and 5).
#include "platform/core/Files.h"
#include "platform/starteam/Registry.h"
#include "platform/starteam/Server.h"
#include "platform/starteam/StoreBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace vantrel;
using namespace vantrel::starteam;
using Clock = std::chrono::steady_clock;

namespace {

// Upper limit on the generated files. Generate takes a twentieth of the revisions, but at least
// 10: 10,000 revisions give 500 files, 1,000 give 50 and 100 give 10.
constexpr int Files = 500;
constexpr int Folders = 20;
// One add and 19 edits of probe.txt, the same in a store of any size, so ProbeHistory reads
// equally long histories from both stores.
constexpr int ProbeRevisions = 20;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The path a file is added under, for example d7/f27.txt for file 27. It stays valid in the child
// view, while the root view's files move on.
std::string FilePath(int file) {
    return "d" + std::to_string(file % Folders) + "/f" + std::to_string(file) + ".txt";
}

// A root view and a branching child; 500 files (fewer in small stores), edits in both views,
// moves, shares, deletes and labels, until the store holds `revisions` revisions.
void Generate(const std::string& folder, int revisions) {
    auto b = StoreBuilder::Create(folder);
    b.Begin();
    // LogOn signs in with this name and password, so the two must change together.
    b.AddUser({"bench", "Bench User", "pw", true});
    int main = b.AddProject("Bench");
    // Counts towards `revisions`. Folders, adds and edits raise it; moves, shares, deletes and
    // labels do not. With 500 files it stands at 1 + 20 + 2 + 19 + 500 = 542 when the step loop
    // starts, leaving 9,458 edits to reach 10,000. A target below the starting count makes no
    // steps at all.
    int made = 1;
    for (int d = 0; d < Folders; ++d, ++made)
        b.Mkdir(main, "d" + std::to_string(d));
    b.Mkdir(main, "shared");
    b.Add(main, "probe.txt", "probe 0");
    made += 2;
    for (int r = 1; r < ProbeRevisions; ++r, ++made)
        b.Edit(main, "probe.txt", "probe " + std::to_string(r), Change{{}, {}, "probe edit"});
    int files = std::min(Files, std::max(10, revisions / 20));
    for (int f = 0; f < files; ++f, ++made)
        b.Add(main, FilePath(f), "file " + std::to_string(f) + "\n", Change{{}, {}, "add"});
    // Created after the last add and before the first move, so the child's files are addressed by
    // their FilePath for the rest of the run.
    int child = b.AddView({main, "Release", "release line", ViewType::BranchAll, {}});
    // The root view's state alone: the folder each file is in now, and whether it has been deleted
    // there.
    std::vector<int> folderOf(files);
    std::vector<bool> deleted(files);
    for (int f = 0; f < files; ++f)
        folderOf[f] = f % Folders;
    auto path = [&](int f) { return "d" + std::to_string(folderOf[f]) + "/f" + std::to_string(f) + ".txt"; };
    for (int step = 0; made < revisions; ++step) {
        // A stride of 7 reaches each file once in `files` steps when 7 does not divide the count,
        // as with 500 or 50. A deleted file is passed over in both views, since its root view path
        // is gone.
        int f = (step * 7) % files;
        if (deleted[f])
            continue;
        // The first matching test wins, so step 0, which all of them divide, is a move. Step 97
        // picks file 679 % 500 = 179 and moves it from d19 round to d0; step 307 picks file 149,
        // which is odd, and deletes it.
        if (step % 97 == 0) {
            int to = (folderOf[f] + 1) % Folders;
            b.Move(main, path(f), "d" + std::to_string(to));
            // Must follow each move, or the next path(f) would name the folder the file has left.
            folderOf[f] = to;
        } else if (step % 211 == 0) {
            b.Share(main, path(f), main, "shared", false);
        } else if (step % 307 == 0 && f % 2 == 1) {
            b.Delete(main, path(f));
            deleted[f] = true;
        } else if (step % 503 == 0) {
            b.AddLabel(main, {"L" + std::to_string(step), "", false, false, false, std::nullopt});
        } else if (step % 3 == 0) {
            // FilePath and not path(f): the moves above are made in the root view only.
            b.Edit(child, FilePath(f), "child " + std::to_string(step) + "\n", Change{{}, {}, "child edit"});
            ++made;
        } else {
            b.Edit(main, path(f), "main " + std::to_string(step) + "\n", Change{{}, {}, "main edit"});
            ++made;
        }
    }
    b.Commit();
}

struct Registered {
    core::TemporaryFolder Folder{{}, "starteam-bench-"};
    std::string Store = Folder.Path() + "/store";
};

// The converter's walk: each view populated once to full depth, every history and location record.
std::size_t ClientWalk(Server& server) {
    // Counts revisions with a dot notation plus location records, the same sum BareWalk makes, so
    // the two printed totals can be compared.
    std::size_t rows = 0;
    auto fileType = server.TypeForName(TypeNames::FILE);
    std::vector<std::string> fileProperties{PropertyNames::COMMENT,       PropertyNames::DOTNOTATION,
                                            PropertyNames::MODIFIED_TIME, PropertyNames::VIEW_ID,
                                            PropertyNames::FILE_NAME,     PropertyNames::FILE_VIEW_VERSION};
    for (auto& project : server.Projects())
        for (auto& view : project.Views()) {
            auto root = view.RootFolder();
            root.PopulateNow(TypeNames::FILE, fileProperties, -1);
            std::vector<Folder> folders{root};
            while (!folders.empty()) {
                // A copy, because pop_back destroys the element and the pushes below may
                // reallocate the vector.
                auto folder = folders.back();
                folders.pop_back();
                std::vector<Item> items = folder.GetItems(fileType);
                // The folder has a history and location records of its own, and BareWalk's item
                // query does not leave folders out.
                items.push_back(folder);
                for (auto& item : items) {
                    for (auto& revision : item.History()) {
                        rows += !revision.DotNotation().empty();
                        (void)revision.Get(PropertyNames::VIEW_ID);
                        (void)revision.ModifiedTime();
                        (void)revision.Comment();
                    }
                    rows += item.ItemRevisions().size();
                }
                for (auto& sub : folder.SubFolders())
                    folders.push_back(sub);
            }
            // One Server serves every round, so the items are dropped here instead of staying
            // loaded for the next walk.
            root.DiscardItems(TypeNames::FILE, -1);
        }
    return rows;
}

// Owns one prepared statement. If preparing fails S stays null, which sqlite3_finalize accepts.
struct Statement {
    sqlite3_stmt* S = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &S, nullptr); }
    ~Statement() { sqlite3_finalize(S); }
};

// The same rows by bare statements: each view's live items, each item's revision line (its
// object's revisions, after its parent objects' up to the branch point) and location records.
std::size_t BareWalk(const std::string& store) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((store + "/store.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::size_t rows = 0;
    {
        Statement views(db, "SELECT id FROM views ORDER BY id");
        Statement items(db, "SELECT id, object_id, name_key, parent_id FROM items WHERE view_id = ? AND "
                            "deleted_time IS NULL ORDER BY id");
        Statement object(db, "SELECT parent_id, branch_rev FROM objects WHERE id = ?");
        Statement revisions(db, "SELECT id, dot, time, user_id, comment, name, view_id, hash FROM revisions "
                                "WHERE object_id = ? ORDER BY seq");
        Statement locations(
            db, "SELECT time, user_id, folder_id, view_id, branch_flag, object_time FROM locations "
                "WHERE item_id = ? ORDER BY seq");
        while (sqlite3_step(views.S) == SQLITE_ROW) {
            sqlite3_bind_int(items.S, 1, sqlite3_column_int(views.S, 0));
            while (sqlite3_step(items.S) == SQLITE_ROW) {
                int item = sqlite3_column_int(items.S, 0);
                // (object, the last revision of it the line takes: 0 for all)
                std::vector<std::pair<int, sqlite3_int64>> chain{{sqlite3_column_int(items.S, 1), 0}};
                // Climbs from the item's object to its ancestors until the parent is 0 or there is
                // no row. An object 9 with parent 4 and branch_rev 31 gives the chain (9, 0), (4,
                // 31).
                while (true) {
                    sqlite3_bind_int(object.S, 1, chain.back().first);
                    int parent = 0;
                    sqlite3_int64 branchRev = 0;
                    if (sqlite3_step(object.S) == SQLITE_ROW) {
                        parent = sqlite3_column_int(object.S, 0);
                        branchRev = sqlite3_column_int64(object.S, 1);
                    }
                    // Comes before the exit test because SQLite refuses to bind a statement that
                    // has been stepped and not reset; the next lookup would otherwise fail.
                    sqlite3_reset(object.S);
                    if (!parent)
                        break;
                    // The branch point is read from the child's row but kept with the parent,
                    // whose revisions it limits.
                    chain.emplace_back(parent, branchRev);
                }
                // Oldest ancestor first: in the example, object 4's revisions up to and including
                // id 31, then all of object 9's.
                for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                    sqlite3_bind_int(revisions.S, 1, it->first);
                    while (sqlite3_step(revisions.S) == SQLITE_ROW) {
                        rows += sqlite3_column_bytes(revisions.S, 1) > 0;
                        if (it->second && sqlite3_column_int64(revisions.S, 0) == it->second)
                            break;
                    }
                    // The break above can leave the statement in the middle of its rows, and the
                    // next object needs it reset before the bind.
                    sqlite3_reset(revisions.S);
                }
                sqlite3_bind_int(locations.S, 1, item);
                while (sqlite3_step(locations.S) == SQLITE_ROW)
                    ++rows;
                sqlite3_reset(locations.S);
            }
            sqlite3_reset(items.S);
        }
    }
    // The block above has ended, so its statements are finalized; sqlite3_close would refuse to
    // close with any still open.
    sqlite3_close(db);
    return rows;
}

// Both stores are registered under one name and told apart by port, so each store in a registry
// needs a port of its own.
std::unique_ptr<Server> LogOn(const std::string& store, const std::string& registry, int port) {
    RegisterServer({"bench", port, store}, registry);
    auto server = std::make_unique<Server>("bench", port);
    server->LogOn("bench", "pw");
    return server;
}

// Time of `count` reads of the probe file's history in a store.
double ProbeHistory(Server& server, int count) {
    auto project = server.Projects().FindByName("Bench");
    auto view = project->Views().FindByName("Bench");
    auto fileType = server.TypeForName(TypeNames::FILE);
    // The lookup stays outside the timed part, which covers the History calls alone. Generate puts
    // probe.txt in the root folder of every store, and the dereference below relies on that.
    std::optional<Item> probe;
    for (auto& item : view->RootFolder().GetItems(fileType))
        if (item.Name() == "probe.txt")
            probe = item;
    auto begin = Clock::now();
    std::size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += probe->History().size();
    auto elapsed = Seconds(Clock::now() - begin);
    // For 2,000 reads the total must be 40,000. A mismatch is reported on stderr and the time is
    // still returned, for all reads together and not for one.
    if (total != static_cast<std::size_t>(count) * ProbeRevisions)
        std::fprintf(stderr, "probe history has %zu revisions\n", total / count);
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    int revisions = argc > 1 ? std::atoi(argv[1]) : 10000;
    // Must be at least 1, as the medians below index into the measured times.
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    // Declared before the servers, so it is destroyed after them.
    core::TemporaryFolder folder({}, "starteam-bench-");
    auto registry = folder.Path() + "/registry";
    // Set before the first LogOn and to the path RegisterServer writes to; the 1 replaces a value
    // already in the environment.
    setenv("VANTREL_STARTEAM_REGISTRY", registry.c_str(), 1);
    auto large = folder.Path() + "/large", small = folder.Path() + "/small";
    auto begin = Clock::now();
    Generate(large, revisions);
    // Even the smallest store counts 52 revisions (10 files), so `revisions` has to be 520 or more
    // for this one to match its stated size.
    Generate(small, revisions / 10);
    std::printf("starteam_store_read: generated stores of %d and %d revisions in %.2f s\n", revisions,
                revisions / 10, Seconds(Clock::now() - begin));

    auto server = LogOn(large, registry, 1);
    std::vector<double> client, bare;
    std::size_t clientRows = 0, bareRows = 0;
    for (int round = 0; round < rounds; ++round) {
        auto t = Clock::now();
        clientRows = ClientWalk(*server);
        client.push_back(Seconds(Clock::now() - t));
        t = Clock::now();
        bareRows = BareWalk(large);
        bare.push_back(Seconds(Clock::now() - t));
    }
    std::sort(client.begin(), client.end());
    std::sort(bare.begin(), bare.end());
    // Needs the sorted times; with an even number of rounds this is the upper of the two middle
    // values.
    double clientMedian = client[client.size() / 2], bareMedian = bare[bare.size() / 2];
    std::printf(
        "  full walk   client %7.3f s  bare SQLite %7.3f s  ratio %.2f (goal <= 2.00)  rows %zu / %zu\n",
        clientMedian, bareMedian, clientMedian / bareMedian, clientRows, bareRows);

    auto smallServer = LogOn(small, registry, 2);
    std::vector<double> inLarge, inSmall;
    for (int round = 0; round < rounds; ++round) {
        inSmall.push_back(ProbeHistory(*smallServer, 2000));
        inLarge.push_back(ProbeHistory(*server, 2000));
    }
    std::sort(inLarge.begin(), inLarge.end());
    std::sort(inSmall.begin(), inSmall.end());
    double l = inLarge[inLarge.size() / 2], s = inSmall[inSmall.size() / 2];
    // Each time covers 2,000 reads, so 0.05 s prints as 25 us. A ratio near 1 means the cost does
    // not depend on the store's size.
    std::printf("  one history %d revisions: %7.2f us   %d revisions: %7.2f us  ratio %.2f (goal <= 1.50)\n",
                revisions / 10, s / 2000 * 1e6, revisions, l / 2000 * 1e6, l / s);
    return 0;
}
