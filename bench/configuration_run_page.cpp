// What watching a run costs: a generated TFS history (the one runner_tfs_migration uses) migrated
// into fresh targets through a bare MigrationRunner and through Setwright's run page offscreen
// (its message list, totals and queued refreshes), the two alternating in one run; goal: the page
// at most 1.1 times the bare runner. And 200,000 messages from 8 threads into the page against
// appending them to a locked deque that keeps the last 2000; goal: at most 2 times.
// Usage: configuration_run_page [changesets] (default 300); needs the TFS plug-in in build/lib.
// The client's and the framework's headers first: Qt's headers define "slots", a name they use.
#include "runner/MigrationRunner.h"
#include "shared/GeneratedTfsHistory.h"

#include "configuration/common/MigrationRunPage.h"

#include "platform/core/Files.h"
#include "shared/Timing.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

using namespace vantrel;
using bench::Median;
using namespace vantrel::bench::history;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Both sides and all rounds read the same Source; what a migration writes to is made anew by
// Prepare.
struct Migration {
    std::string Folder;
    std::string Source;
    // Part of the folder name, so main must change it between rounds; otherwise a second run would
    // meet the target and database of the first.
    int Round = 0;

    // A fresh target and database for one migration; returns the configuration's path.
    std::string Prepare(const std::string& side) {
        // Round 1 gives bare1 and page1, so the two sides never share a folder.
        const std::string folder = Folder + "/" + side + std::to_string(Round);
        std::filesystem::create_directories(folder);
        NewCollection(folder + "/target");
        return Configuration(folder, Source, folder + "/target", "bench", false);
    }
};

// Preparing the target stays outside the clock. The runner's output goes into a string, so the
// speed of a terminal plays no part.
double BareRunner(Migration& migration) {
    const std::string path = migration.Prepare("bare");
    std::ostringstream console;
    runner::MigrationRunner runner;
    runner.SetConsole(console);
    runner.SetPollIntervalSeconds(1);
    const auto start = Clock::now();
    const int result = runner.RunConfiguration(path);
    const double seconds = Seconds(Clock::now() - start);
    if (result != runner::MigrationRunner::Succeeded) {
        std::fprintf(stderr, "the bare run failed (%d)\n", result);
        std::exit(1);
    }
    return seconds;
}

// Runs the migration through the page and waits in a local event loop, in which the page's queued
// refreshes run as well; their cost is what this side adds to the bare run.
double WatchedByThePage(Migration& migration, configuration::MigrationRunPage& page) {
    const std::string path = migration.Prepare("page");
    QEventLoop loop;
    // Connected before RunFile so that the end of the run cannot be missed. The signal has to be
    // delivered while exec runs: a quit that comes before exec has no effect, and the loop would
    // then wait forever.
    const auto connection =
        QObject::connect(&page, &configuration::MigrationRunPage::RunFinished, &loop, &QEventLoop::quit);
    const auto start = Clock::now();
    page.RunFile(path);
    loop.exec();
    const double seconds = Seconds(Clock::now() - start);
    QObject::disconnect(connection);
    // Success is read from the last message, which must begin with the Succeeded text; rfind with
    // position 0 tests just the start. The check for an empty list comes first, since back() needs
    // an element.
    if (page.Messages().empty() ||
        page.Messages().back().Message.rfind(configuration::MigrationRunPage::Succeeded, 0) != 0) {
        std::fprintf(stderr, "the watched run failed: %s\n",
                     page.Messages().empty() ? "" : page.Messages().back().Message.c_str());
        std::exit(1);
    }
    return seconds;
}

constexpr int Threads = 8;
// Must stay divisible by Threads: each thread sends 200,000 / 8 = 25,000. A remainder would be
// dropped, while main still prints the full number.
constexpr int Messages = 200000;

// Calls OnMessage from eight threads at once while the main thread waits in join. No event loop
// runs meanwhile, so refreshes queued for the main thread wait until after the clock has stopped.
double IntoThePage(configuration::MigrationRunPage& page) {
    page.ResetRun();
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // t is captured by value because the loop goes on changing it; the page may be a
        // reference, as all threads are joined before this function returns.
        threads.emplace_back([&page, t] {
            for (int i = 0; i < Messages / Threads; ++i) {
                page.OnMessage(runner::RunnerMessageLevel::Info, "Session 'bench': Migrated change group " +
                                                                     std::to_string(i) + " of " +
                                                                     std::to_string(t));
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    const double seconds = Seconds(Clock::now() - start);
    QApplication::processEvents(); // the refresh that waited
    return seconds;
}

// The yardstick: the same texts from the same number of threads, with nothing but a mutex and a
// bounded deque behind them.
double IntoALockedDeque() {
    std::mutex lock;
    std::deque<configuration::RunMessage> messages;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < Messages / Threads; ++i) {
                // Built before the lock is taken, so threads hold each other up just for the
                // append and the trimming.
                configuration::RunMessage message{runner::RunnerMessageLevel::Info,
                                                  "Session 'bench': Migrated change group " +
                                                      std::to_string(i) + " of " + std::to_string(t)};
                std::lock_guard guard(lock);
                messages.push_back(std::move(message));
                // Append and trim share one lock, so the deque is at most one over the limit and a
                // single pop brings it back.
                while (messages.size() > configuration::MigrationRunPage::MaxMessages) {
                    messages.pop_front();
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    return Seconds(Clock::now() - start);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A path set by the caller wins. Otherwise it is derived from the executable:
    // build/bin/configuration_run_page gives build/lib.
    if (qEnvironmentVariableIsEmpty("VANTREL_PLUGIN_PATH")) {
        const auto lib = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "lib";
        qputenv("VANTREL_PLUGIN_PATH", lib.string().c_str());
    }
    QApplication application(argc, argv);
    // At least 100 changesets: an argument of 50, or one that is not a number and so reads as 0,
    // gives 100.
    const int changesets = argc > 1 ? std::max(100, std::atoi(argv[1])) : 300;

    core::TemporaryFolder folder;
    Migration migration{folder.Path(), folder.Path() + "/source"};
    {
        // The inner block lets go of the source collection before the first migration opens it.
        auto source = NewCollection(migration.Source);
        ApplyHistory(*source, folder.Path() + "/history", changesets);
    }
    // One page serves all rounds and the message test after them. It is shown so that its widgets
    // have updating to do, as they would for a user.
    configuration::MigrationRunPage page;
    page.show();

    std::vector<double> bare, watched;
    for (int round = 0; round < 3; ++round) {
        // Set before both runs, since each builds its folder name from it.
        migration.Round = round;
        bare.push_back(BareRunner(migration));
        watched.push_back(WatchedByThePage(migration, page));
    }
    const double bareMedian = Median(bare);
    const double watchedMedian = Median(watched);
    std::printf("migration of %d changesets: bare runner %.2f s, watched by the run page %.2f s: %.2fx (goal "
                "<= 1.1x)\n",
                changesets, bareMedian, watchedMedian, watchedMedian / bareMedian);

    std::vector<double> deque, intoPage;
    // The deque is new in each round, while the page is the one from the migrations; IntoThePage
    // resets it before its clock starts.
    for (int round = 0; round < 5; ++round) {
        deque.push_back(IntoALockedDeque());
        intoPage.push_back(IntoThePage(page));
    }
    const double dequeMedian = Median(deque);
    const double pageMedian = Median(intoPage);
    std::printf("%d messages from %d threads: locked deque %.3f s, run page %.3f s: %.2fx (goal <= 2x)\n",
                Messages, Threads, dequeMedian, pageMedian, pageMedian / dequeMedian);
    // Ratios over their goals are just printed; a failed migration has already ended the process
    // with 1.
    return 0;
}
