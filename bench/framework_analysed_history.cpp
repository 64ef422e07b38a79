// Analysed-history store: writes and reads back a history of N changesets of 5 items each (MB/s
// and peak memory), against the same bytes written atomically and read raw; and consolidates
// 10,000 and 100,000 one-item changesets, against sorting the same changesets by date (an
// n log n yardstick), to show that consolidation grows like it. Each measurement runs in its own
// child process, so its peak memory is its own; the best of several rounds is kept.
// Usage: framework_analysed_history [changesets] [rounds] (defaults 100000 and 3).
#include "framework/CommonAnalysisProvider.h"
#include "platform/core/Files.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace vantrel;
using namespace vantrel::framework;
using Clock = std::chrono::steady_clock;

namespace {

// Generates repeatable changesets and times the framework's own save, load and consolidation on
// them. main hands each measurement to Best as a callable, which runs it once per round through
// InChild; the child builds its input, wraps only the step of interest in Timed and sends the
// seconds back through a pipe. The file saved at the start of main must exist before the read and
// raw measurements, which take it as input; the write measurements go to a second path and leave
// it untouched.
class BenchChangeset;
class BenchItem : public CommonHistoryItem<BenchItem, BenchChangeset> {};
class BenchChangeset : public CommonChangeset<BenchChangeset, BenchItem> {
protected:
    void SortFiles() override {}
};
class BenchStore : public CommonAnalysisProvider<BenchChangeset, BenchItem> {};
using Changesets = BenchStore::ChangesetList;

const core::DateTime Start = core::DateTime::FromUtcParts(2015, 6, 1, 8);

// The number itself ends the name, so different n give different paths: 211 gives
// /Project/src/module17/component3/File211.cpp.
std::string PathOf(std::size_t n) {
    return "/Project/src/module" + std::to_string(n % 97) + "/component" + std::to_string(n % 13) + "/File" +
           std::to_string(n) + ".cpp";
}

std::shared_ptr<BenchItem> Item(std::size_t n, const core::DateTime& date) {
    auto item = std::make_shared<BenchItem>();
    item->SetName(PathOf(n));
    item->SetRevision("1." + std::to_string(n % 211));
    item->SetBranch(n % 4 == 0 ? "release-2.0" : "main");
    item->SetDate(date);
    item->SetChangeKind(n % 10 == 0 ? CommonChangeKind::Add : CommonChangeKind::Edit);
    return item;
}

// Changesets of five items each, as a converter's analysed history holds them.
Changesets History(std::size_t count) {
    Changesets history;
    history.reserve(count);
    for (std::size_t c = 0; c < count; ++c) {
        auto changeset = std::make_shared<BenchChangeset>();
        changeset->SetAuthor("developer" + std::to_string(c % 23));
        changeset->SetComment("Fix issue #" + std::to_string(c) + ": handle the\r\nedge case in the parser");
        // Changesets lie 90 s apart and their items 1 ms apart: for c = 2 the items fall 180.000
        // to 180.004 s after Start, so neighbours do not overlap in time.
        const core::DateTime date = Start.AddSeconds(static_cast<std::int64_t>(c) * 90);
        for (std::size_t f = 0; f < 5; ++f) {
            changeset->Files().push_back(Item(c * 5 + f, date.AddMilliseconds(static_cast<std::int64_t>(f))));
        }
        BenchStore::UpdateChangesetDates(*changeset);
        history.push_back(changeset);
    }
    return history;
}

// One-item changesets in date order, as the StarTeam and CVS converters hand them over: commits
// of 1 to 8 files by 40 authors, a commit every 40 seconds, its files a few seconds apart.
Changesets OneItemChangesets(std::size_t count) {
    Changesets changesets;
    changesets.reserve(count);
    std::size_t commit = 0;
    while (changesets.size() < count) {
        // Sizes cycle from 1 to 8, so eight commits give 36 changesets. The inner loop checks
        // count too, so the last commit may be cut short: a count of 8 takes 1 + 2 + 3 and then 2
        // of the fourth commit's 4.
        const std::size_t files = 1 + commit % 8;
        // The last of at most 8 files comes 7 s after its commit's start and the next commit 40 s
        // after it, which keeps the whole list in date order.
        const core::DateTime date = Start.AddSeconds(static_cast<std::int64_t>(commit) * 40);
        for (std::size_t f = 0; f < files && changesets.size() < count; ++f) {
            auto changeset = std::make_shared<BenchChangeset>();
            changeset->SetAuthor("developer" + std::to_string(commit % 40));
            changeset->SetComment("Change " + std::to_string(commit));
            changeset->Files().push_back(
                Item((commit * 7 + f * 131) % 50000, date.AddSeconds(static_cast<std::int64_t>(f))));
            BenchStore::UpdateChangesetDates(*changeset);
            changesets.push_back(changeset);
        }
        ++commit;
    }
    return changesets;
}

struct Measure {
    double Seconds = 0;
    long PeakKilobytes = 0;
};

// Runs `work` in a child process; it returns the seconds of the part it times.
Measure InChild(const std::function<double()>& work) {
    int channel[2];
    if (pipe(channel) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const double seconds = work();
        if (write(channel[1], &seconds, sizeof seconds) != sizeof seconds) {
            _exit(1);
        }
        // _exit skips the exit handlers and the flush of stdio buffers copied by fork; with exit,
        // lines the parent had printed but not yet flushed could come out twice.
        _exit(0);
    }
    // The parent must give up its copy of the write end, or the read below would wait for ever
    // when the child ends without writing.
    close(channel[1]);
    Measure measure;
    if (read(channel[0], &measure.Seconds, sizeof measure.Seconds) != sizeof measure.Seconds) {
        std::fprintf(stderr, "a measurement failed\n");
        std::exit(1);
    }
    close(channel[0]);
    int status = 0;
    rusage usage{};
    // wait4 rather than waitpid, because it also returns the resource usage of this one child;
    // Linux gives ru_maxrss in kilobytes.
    wait4(child, &status, 0, &usage);
    measure.PeakKilobytes = usage.ru_maxrss;
    return measure;
}

// The time is the lowest and the peak the highest over the rounds, so they may come from different
// ones: 2.0 s at 300 MB and 1.8 s at 310 MB give 1.8 s and 310 MB.
Measure Best(int rounds, const std::function<double()>& work) {
    Measure best;
    for (int round = 0; round < rounds; ++round) {
        const Measure measure = InChild(work);
        // Seconds starts at 0, which no round could undercut, so the first round is taken as it
        // is.
        if (round == 0 || measure.Seconds < best.Seconds) {
            best.Seconds = measure.Seconds;
        }
        best.PeakKilobytes = std::max(best.PeakKilobytes, measure.PeakKilobytes);
    }
    return best;
}

double Timed(const std::function<void()>& work) {
    const auto begin = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    core::TemporaryFolder folder;
    const std::string path = folder.Path() + "/analysed.xml";
    const std::string copy = folder.Path() + "/copy.xml";

    // The file once, for its size and the yardsticks.
    BenchStore().SaveChangesets(path, History(count));
    const double megabytes = static_cast<double>(core::ReadFile(path).size()) / (1024.0 * 1024.0);

    // Only the peak matters here, so one round will do and the returned time is a dummy.
    const Measure built = Best(1, [&] {
        History(count);
        return 0.0;
    });
    const Measure write = Best(rounds, [&] {
        const Changesets history = History(count);
        return Timed([&] { BenchStore().SaveChangesets(copy, history); });
    });
    const Measure rawWrite = Best(rounds, [&] {
        const std::string bytes = core::ReadFile(path);
        return Timed([&] { core::WriteFileAtomically(copy, bytes); });
    });
    const Measure read = Best(rounds, [&] {
        return Timed([&] {
            // The check runs in the child: exiting before the seconds are written closes the pipe,
            // and InChild reports a failed measurement.
            if (BenchStore().LoadChangesets(path).size() != count) {
                std::exit(1);
            }
        });
    });
    const Measure rawRead = Best(rounds, [&] { return Timed([&] { core::ReadFile(path); }); });
    // What reading cannot avoid: creating the changesets and items, each with its random identity.
    const Measure create = Best(rounds, [&] {
        Changesets created;
        created.reserve(count);
        return Timed([&] {
            for (std::size_t c = 0; c < count; ++c) {
                auto changeset = std::make_shared<BenchChangeset>();
                for (int f = 0; f < 5; ++f) {
                    changeset->Files().push_back(std::make_shared<BenchItem>());
                }
                created.push_back(std::move(changeset));
            }
        });
    });

    std::printf("analysed history: %zu changesets x 5 items, %.1f MB\n", count, megabytes);
    std::printf("  write  %7.3f s  %7.1f MB/s  (atomic write of the same bytes %7.1f MB/s, ratio %.2f)\n",
                write.Seconds, megabytes / write.Seconds, megabytes / rawWrite.Seconds,
                write.Seconds / rawWrite.Seconds);
    std::printf("         peak %ld MB, of which the history itself %ld MB\n", write.PeakKilobytes / 1024,
                built.PeakKilobytes / 1024);
    std::printf("  read   %7.3f s  %7.1f MB/s  (raw read of the same bytes %7.1f MB/s, ratio %.2f)\n",
                read.Seconds, megabytes / read.Seconds, megabytes / rawRead.Seconds,
                read.Seconds / rawRead.Seconds);
    // Each changeset counts as six objects, itself and its five items: 100000 changesets make
    // 600000.
    std::printf("         peak %ld MB; creating the %zu empty changesets and items alone takes %.3f s\n",
                read.PeakKilobytes / 1024, count * 6, create.Seconds);

    std::printf("consolidation of one-item changesets (yardstick: a stable sort of them by date)\n");
    // From 10000 to 100000 changesets n log n grows 12.5 times (10 x 5/4), so a ratio column that
    // stays level means consolidation grows like the sort.
    for (const std::size_t n : {count / 10, count}) {
        const Measure consolidate = Best(rounds, [&] {
            const Changesets input = OneItemChangesets(n);
            return Timed([&] { BenchStore().ConsolidateChangesets(input); });
        });
        const Measure sort = Best(rounds, [&] {
            Changesets input = OneItemChangesets(n);
            // The generator delivers date order already; reversing it gives the sort real moving
            // to do.
            std::reverse(input.begin(), input.end());
            return Timed(
                [&] { std::stable_sort(input.begin(), input.end(), ChangesetTertiaryComparer::Instance); });
        });
        std::printf("  %7zu  %7.3f s  %6.2f us per changeset  (sort %7.4f s, ratio %.1f)\n", n,
                    consolidate.Seconds, consolidate.Seconds * 1e6 / static_cast<double>(n), sort.Seconds,
                    consolidate.Seconds / sort.Seconds);
    }
    return 0;
}
