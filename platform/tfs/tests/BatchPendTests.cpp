#include "platform/tfs/tests/TestCollection.h"

#include <gtest/gtest.h>

#include <functional>

namespace vantrel::tfs {
namespace {

using testing::TestCollection;

// What a workspace has pending and what its pends reported, in a form two collections compare in.
struct Outcome {
    std::vector<std::string> Pending;
    std::vector<std::string> Failures;
    int Count = 0;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << o.Count << " pended;";
    for (const auto& p : o.Pending)
        out << " [" << p << "]";
    out << "; failures:";
    for (const auto& f : o.Failures)
        out << " [" << f << "]";
    return out;
}

enum class Kind { Add, Edit, Delete };

struct Scenario {
    const char* Name;
    // Commits a history and pends what is stored before the batch (in requests of their own).
    std::function<void(TestCollection&)> Before;
    Kind Pend;
    std::vector<std::string> Batch;
};

Outcome Pended(const Scenario& scenario, bool asOneBatch) {
    TestCollection t;
    scenario.Before(t);
    Outcome outcome;
    auto c = t.Server->NonFatalError.Connect([&](const ExceptionEventArgs& e) {
        outcome.Failures.push_back(e.Failure->Code + " " + e.Failure->ServerItem);
    });
    auto pend = [&](const std::vector<std::string>& paths) {
        switch (scenario.Pend) {
        case Kind::Add:
            return t.Ws->PendAdd(paths);
        case Kind::Edit:
            return t.Ws->PendEdit(paths, RecursionType::None);
        case Kind::Delete:
            return t.Ws->PendDelete(paths, RecursionType::Full);
        }
        return 0;
    };
    if (asOneBatch)
        outcome.Count = pend(scenario.Batch);
    else
        for (const auto& path : scenario.Batch)
            outcome.Count += pend({path});
    for (const auto& p : t.Ws->GetPendingChanges())
        outcome.Pending.push_back(ToString(p.ChangeType) + " " + p.ServerItem + " from " +
                                  p.SourceServerItem);
    return outcome;
}

TEST(BatchPends, ABatchPendsWhatItsPathsPendedOneRequestAtATimeWould) {
    // A batch holds the rows it pends and writes them a statement's worth at a time; each pend
    // changes what the later ones must find (rows it pends, stored rows it changes or removes),
    // which a request per path always reads afresh from the store.
    std::vector<std::string> many;
    for (int i = 0; i < 150; ++i)
        many.push_back("$/P/many/sub" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt");
    const std::vector<Scenario> scenarios{
        {"adds into new and existing folders, twice, onto a live item",
         [](TestCollection& t) {
             t.Add("$/P/d/e.txt", "e");
             for (const auto* p : {"$/P/n/a.txt", "$/P/n/b.txt", "$/P/d/x.txt", "$/P/n/m/c.txt"})
                 t.Write(p, p);
         },
         Kind::Add,
         {"$/P/n/a.txt", "$/P/n/b.txt", "$/P/d/x.txt", "$/P/n/a.txt", "$/P/d/e.txt", "$/P/n/m/c.txt",
          "$/P/nowhere.txt"}},
        {"adds onto stored pending rows",
         [](TestCollection& t) {
             t.Add("$/P/k.txt", "k");
             t.Ws->PendDelete("$/P/k.txt");
             t.Write("$/P/q.txt", "q");
             t.Ws->PendAdd("$/P/q.txt");
             t.Write("$/P/k.txt", "k again");
         },
         Kind::Add,
         {"$/P/k.txt", "$/P/q.txt", "$/P/k.txt"}},
        {"more adds than one insert holds, under folders the batch pends",
         [&](TestCollection& t) {
             for (const auto& p : many)
                 t.Write(p, p);
         },
         Kind::Add, many},
        {"edits twice, of a renamed item, of its old path, of a pending add",
         [](TestCollection& t) {
             for (const auto* p : {"$/P/a.txt", "$/P/b.txt", "$/P/c.txt"})
                 t.Add(p, p);
             t.Ws->PendRename("$/P/b.txt", "$/P/b2.txt");
             t.Write("$/P/n.txt", "n");
             t.Ws->PendAdd("$/P/n.txt");
         },
         Kind::Edit,
         {"$/P/a.txt", "$/P/a.txt", "$/P/b2.txt", "$/P/b.txt", "$/P/n.txt", "$/P/c.txt", "$/P/b2.txt"}},
        {"edits below a folder whose rename is pending",
         [](TestCollection& t) {
             t.Add("$/P/old/a.txt", "a");
             t.Add("$/P/old/b.txt", "b");
             t.Ws->PendRename("$/P/old", "$/P/new");
             t.Ws->PendEdit("$/P/new/b.txt");
         },
         Kind::Edit,
         {"$/P/new/a.txt", "$/P/old/a.txt", "$/P/new/b.txt"}},
        {"deletes of pending rows, of a folder whose child's delete is pending, then of that child",
         [](TestCollection& t) {
             for (const auto* p : {"$/P/d/a.txt", "$/P/d/b.txt", "$/P/f.txt"})
                 t.Add(p, p);
             t.Ws->PendDelete("$/P/d/a.txt");
             t.Write("$/P/g.txt", "g");
             t.Ws->PendAdd("$/P/g.txt");
         },
         Kind::Delete,
         // A failure makes the batch write its rows before the handler runs: the ones here come last.
         {"$/P/g.txt", "$/P/d", "$/P/d/a.txt", "$/P/f.txt", "$/P/g.txt", "$/P/d/a.txt"}},
        {"deletes of an item whose edit is pending, twice",
         [](TestCollection& t) {
             t.Add("$/P/f.txt", "f");
             t.Ws->PendEdit("$/P/f.txt");
         },
         Kind::Delete,
         {"$/P/f.txt", "$/P/f.txt"}},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.Name);
        const auto alone = Pended(scenario, false);
        EXPECT_GT(alone.Count, 0);
        EXPECT_EQ(Pended(scenario, true), alone);
    }
}

TEST(BatchPends, WhatAFailureHandlerPendsIsSeenByTheRestOfTheBatch) {
    // The handler pends through a request of its own while the batch holds rows it has not written,
    // and the batch's later paths must see what the handler pended.
    TestCollection t;
    t.Add("$/P/a.txt", "a");
    t.Add("$/P/b.txt", "b");
    std::vector<std::string> failures;
    {
        auto c = t.Server->NonFatalError.Connect([&](const ExceptionEventArgs& e) {
            failures.push_back(e.Failure->Code + " " + e.Failure->ServerItem);
            if (failures.size() == 1) {
                t.Ws->PendEdit("$/P/a.txt");
                t.Ws->PendDelete("$/P/b.txt");
            }
        });
        EXPECT_EQ(t.Ws->PendEdit(std::vector<std::string>{"$/P/missing.txt", "$/P/a.txt", "$/P/b.txt"},
                                 RecursionType::None),
                  0);
    }
    EXPECT_EQ(failures,
              (std::vector<std::string>{"ItemNotFound $/P/missing.txt", "ChangeAlreadyPending $/P/a.txt",
                                        "ChangeAlreadyPending $/P/b.txt"}));
    std::vector<std::string> pending;
    for (const auto& p : t.Ws->GetPendingChanges())
        pending.push_back(ToString(p.ChangeType) + " " + p.ServerItem);
    EXPECT_EQ(pending, (std::vector<std::string>{"Edit $/P/a.txt", "Delete $/P/b.txt"}));
}

TEST(BatchPends, EachPathsTeamProjectIsCheckedAndOneMadeSinceIsFound) {
    // A found project is remembered; a missing one is looked up again, so a project another client
    // makes later takes pends, and a project whose name begins with a found one's is not taken
    // for it. (The pends after it run on this connection, whose look-up missed it.)
    TestCollection t;
    for (const auto* p : {"$/P/a.txt", "$/PX/a.txt", "$/Q/a.txt", "$/P/b.txt"})
        t.Write(p, p);
    std::vector<std::string> failures;
    auto c = t.Server->NonFatalError.Connect([&](const ExceptionEventArgs& e) {
        failures.push_back(e.Failure->Code + " " + e.Failure->ServerItem);
    });
    EXPECT_EQ(t.Ws->PendAdd(std::vector<std::string>{"$/P/a.txt", "$/PX/a.txt", "$/Q/a.txt", "$/P/b.txt"}),
              2);
    EXPECT_EQ(failures, (std::vector<std::string>{"ItemNotFound $/PX/a.txt", "ItemNotFound $/Q/a.txt"}));

    auto other = TfsTeamProjectCollection::Open(t.Collection->Uri());
    other->GetVersionControlServer().CreateTeamProject("Q");
    EXPECT_EQ(t.Ws->PendAdd(std::vector<std::string>{"$/Q/a.txt"}), 1);
    EXPECT_EQ(t.Ws->GetPendingChanges().size(), 3u);
    EXPECT_EQ(failures.size(), 2u);
}

} // namespace
} // namespace vantrel::tfs
