// Reads the log with changed paths of a generated 10,000-revision repository through the facade
// and with `svn log -v` on the same repository in the same run, over file:// and svnserve, and
// reports the time ratio (goal: the facade at most 1.2 times the command line client). Over
// file:// the facade's later rounds profit from libsvn's in-process caches, which each `svn`
// process starts without; the first round and the svn:// figures (where both sides share the
// server's warm caches) are the like-for-like comparisons.
//
// Usage: svn_log_bench [revisions] [rounds]

#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/svn/SvnClient.h"
#include "platform/svn/testing/DumpWriter.h"
#include "platform/svn/testing/SvnTestSupport.h"
#include "shared/Timing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vantrel;

namespace {

std::string Program(const char* name) {
    auto path = core::FindExecutable(name);
    if (!path)
        throw core::Error(std::string(name) + " is not installed");
    return *path;
}

// The yardstick's run of the command line client, with its output.
core::ProcessResult Run(std::vector<std::string> arguments) {
    core::ProcessOptions options;
    options.Arguments = std::move(arguments);
    options.Environment["LC_ALL"] = "C";
    core::ProcessResult result = core::RunProcess(options);
    if (!result.Succeeded())
        throw core::Error(options.Arguments[0] + " failed: " + result.Stderr);
    return result;
}

std::string Generate(int revisions) {
    return svn::test::GenerateHistory(revisions);
}

struct Measurement {
    double Facade = 0, Command = 0;
    double FirstFacade = 0; // round 0, before libsvn's in-process caches are warm
    std::size_t Entries = 0, Paths = 0;
};

Measurement Measure(const std::string& url, int rounds) {
    std::vector<double> facade, command;
    Measurement result;
    for (int round = 0; round < rounds; ++round) {
        // Alternate the order so neither side always profits from a warm cache.
        auto runFacade = [&] {
            svn::SvnClient client;
            svn::LogOptions options;
            options.ChangedPaths = true;
            options.Ranges = {{svn::Revision::Head(), svn::Revision::Number(1)}};
            std::size_t entries = 0, paths = 0;
            facade.push_back(bench::Time([&] {
                client.Log(url, options, [&](svn::LogEntry&& entry) {
                    ++entries;
                    paths += entry.ChangedPaths.size();
                    return true;
                });
            }));
            result.Entries = entries;
            result.Paths = paths;
        };
        auto runCommand = [&] {
            command.push_back(bench::Time([&] {
                Run({Program("svn"), "log", "-v", "--non-interactive", "-r", "HEAD:1", url});
            }));
        };
        if (round % 2 == 0) {
            runFacade();
            runCommand();
        } else {
            runCommand();
            runFacade();
        }
    }
    result.FirstFacade = facade.front();
    result.Facade = bench::Median(facade);
    result.Command = bench::Median(command);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    int revisions = argc > 1 ? std::atoi(argv[1]) : 10000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    try {
        // fsfs makes some eighty file-system calls per loaded revision; the repository is made in
        // a memory file system where there is one, which makes it several times faster.
        core::TemporaryFolder folder(svn::test::FastTemporaryParent(), "vantrel-svn-bench-");
        std::string dump;
        std::unique_ptr<svn::test::TestRepository> repository;
        const double loaded = bench::Time([&] {
            dump = Generate(revisions);
            core::WriteFileAtomically(folder.Path() + "/history.dump", dump);
            repository = std::make_unique<svn::test::TestRepository>(folder.Path() + "/history.dump");
        });
        std::printf("generated and loaded %d revisions (%zu bytes of dump) in %.1f s\n", revisions,
                    dump.size(), loaded);

        core::WriteFileAtomically(repository->Path() + "/conf/svnserve.conf",
                                  "[general]\nanon-access = read\n");
        // Several transports of many rounds of a long history outlast a test's time limit.
        svn::test::SvnServer server(*repository, std::chrono::hours(24));
        struct Transport {
            const char* name;
            std::string url;
        };
        std::vector<Transport> transports{{"file://", repository->FileUrl()}, {"svn://", server.Url()}};
        bool met = true;
        for (const Transport& transport : transports) {
            Measurement m = Measure(transport.url, rounds);
            double ratio = m.Facade / m.Command;
            met = met && ratio <= 1.2;
            std::printf("%-8s log -v of %zu revisions, %zu changed paths: facade %.3f s, svn log -v %.3f s, "
                        "ratio %.2f (median of %d); first facade read %.3f s, ratio %.2f\n",
                        transport.name, m.Entries, m.Paths, m.Facade, m.Command, ratio, rounds, m.FirstFacade,
                        m.FirstFacade / m.Command);
        }
        std::printf("goal (ratio <= 1.2): %s\n", met ? "met" : "NOT met");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "svn_log_bench: %s\n", error.what());
        return 1;
    }
}
