#include "platform/tfs/tests/TestCollection.h"

#include <gtest/gtest.h>

#include <thread>

namespace vantrel::tfs {
namespace {

using testing::TestCollection;

// Two threads check in through two connections to one collection (as a source reader and a
// migration target may), and a third reads history meanwhile: every check-in lands once, numbers
// stay dense and each workspace sees only its own pending changes.
TEST(Concurrency, TwoConnectionsCheckInSideBySide) {
    TestCollection t;
    auto uri = t.Collection->Uri();
    constexpr int PerThread = 25;
    auto worker = [&](const std::string& name) {
        auto collection = TfsTeamProjectCollection::Open(uri);
        auto& server = collection->GetVersionControlServer();
        auto root = t.Folder.Path() + "/" + name;
        auto ws = server.CreateWorkspace(name, {}, {}, {{"$/", root, false}});
        for (int i = 0; i < PerThread; ++i) {
            auto path = "$/P/" + name + "/f" + std::to_string(i);
            auto local = ws->GetLocalItemForServerItem(path);
            std::filesystem::create_directories(std::filesystem::path(local).parent_path());
            core::WriteFileAtomically(local, name + std::to_string(i));
            ws->PendAdd(path);
            ws->CheckIn(ws->GetPendingChanges(), name);
        }
    };
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done)
            t.Server->QueryHistory("$/P", VersionSpec::Latest(), 0, RecursionType::Full, {}, std::nullopt,
                                   std::nullopt, 5, true, false);
    });
    std::thread a(worker, "a"), b(worker, "b");
    a.join();
    b.join();
    done = true;
    reader.join();

    int latest = t.Server->GetLatestChangesetId();
    auto history = t.Server->QueryHistory("$/P", VersionSpec::Latest(), 0, RecursionType::Full, {},
                                          std::nullopt, std::nullopt, 0, false, false);
    // 2 folder-creating check-ins are part of the first add of each thread.
    EXPECT_EQ(static_cast<int>(history.size()), 2 * PerThread + 1);
    EXPECT_EQ(latest, 2 + 2 * PerThread);
    for (int i = 0; i < PerThread; ++i) {
        EXPECT_EQ(t.Server->GetFileContent("$/P/a/f" + std::to_string(i)), "a" + std::to_string(i));
        EXPECT_EQ(t.Server->GetFileContent("$/P/b/f" + std::to_string(i)), "b" + std::to_string(i));
    }
}

} // namespace
} // namespace vantrel::tfs
