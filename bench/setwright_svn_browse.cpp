// The Subversion browser of Setwright against the remote session it stands on, in one run over a
// generated repository (file://): one folder of 20,000 sub-folders, and 10,000 revisions that
// create and move 2,000 branches. Measured side by side, alternating, median of the rounds:
//   - listing the wide folder through the browser (`FindItem`, which builds the tree) against
//     `SvnRemoteSession::GetList` of the folder;
//   - the history walk of the branches folder against one `SvnRemoteSession::Log` with changed
//     paths over the same range.
// Goal: each at most 1.5 times its yardstick. The walk reads the log in requests of 250 entries
// (its progress and the points where it follows a copy), the yardstick in one: the difference is
// the cost of the extra requests.
//
// Usage: setwright_svn_browse [rounds]

#include "configuration/program/subversion/SVNConnectionFields.h"
#include "configuration/program/subversion/SVNRepositoryBrowser.h"
#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/svn/SvnRemoteSession.h"
#include "platform/svn/testing/DumpWriter.h"
#include "shared/Timing.h"

#include <svn_cache_config.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vantrel;
using bench::Median;
using Clock = std::chrono::steady_clock;
using svn::test::DumpWriter;

namespace {

constexpr int WideFolders = 20000;
constexpr int Revisions = 10000;
constexpr int Branches = 2000;

std::string Generate() {
    DumpWriter dump;
    dump.Revision(1, "alice", DumpWriter::DateOf(1), "layout");
    dump.AddDir("trunk");
    dump.AddFile("trunk/a.txt", "0\n");
    dump.AddDir("branches");
    dump.AddDir("wide");
    for (int i = 0; i < WideFolders; ++i) {
        dump.AddDir("wide/f" + std::to_string(i));
    }
    // Every fifth revision makes a branch, two later it is moved; the rest edit the trunk.
    for (int revision = 2; revision < 2 + Revisions; ++revision) {
        dump.Revision(revision, "alice", DumpWriter::DateOf(revision), "r" + std::to_string(revision));
        const int step = (revision - 2) % 5;
        const int branch = (revision - 2) / 5;
        if (step == 0 && branch < Branches) {
            dump.Copy("branches/b" + std::to_string(branch), "trunk", revision - 1);
        } else if (step == 2 && branch < Branches) {
            dump.Copy("branches/moved" + std::to_string(branch), "branches/b" + std::to_string(branch),
                      revision - 1);
            dump.Delete("branches/b" + std::to_string(branch));
        } else {
            dump.Change("trunk/a.txt", std::to_string(revision) + "\n");
        }
    }
    return dump.Text();
}

void Run(std::vector<std::string> arguments, std::optional<std::string> input = std::nullopt) {
    core::ProcessOptions options;
    options.Arguments = std::move(arguments);
    options.StdinText = std::move(input);
    const core::ProcessResult result = core::RunProcess(options);
    if (!result.Succeeded()) {
        throw core::Error(options.Arguments[0] + " failed: " + result.Stderr);
    }
}

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

template <class Work> double Timed(Work&& work) {
    const auto start = Clock::now();
    work();
    return Seconds(Clock::now() - start);
}

std::shared_ptr<setwright::SVNRepositoryBrowser> ConnectedBrowser(const std::string& url) {
    auto fields = std::make_shared<setwright::SVNConnectionFields>();
    fields->Set({url, "", ""});
    auto browser = std::make_shared<setwright::SVNRepositoryBrowser>(fields);
    if (!browser->Connect()) {
        throw core::Error("connect: " + browser->ErrorMessage());
    }
    return browser;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
        // With libsvn's default 16 MB of in-process caches the 20,000-entry folder does not stay
        // cached, and every entry's node is found by reading the whole folder again: both sides
        // would measure that. A larger cache, shared by both sides, measures the listing itself.
        // (After the facade's own start-up, which sets its small size.)
        { svn::SvnRemoteSession start; }
        svn_cache_config_t cache = *svn_cache_config_get();
        cache.cache_size = 512 * 1024 * 1024;
        svn_cache_config_set(&cache);
        const char* shm = "/dev/shm";
        core::TemporaryFolder folder(::access(shm, W_OK) == 0 ? shm : "");
        const std::string repository = folder.Path() + "/repo";
        std::printf("generating %d folders and %d revisions with %d branches...\n", WideFolders, Revisions,
                    Branches);
        Run({core::FindExecutable("svnadmin").value_or("svnadmin"), "create", repository});
        Run({core::FindExecutable("svnadmin").value_or("svnadmin"), "load", "--quiet", "--no-flush-to-disk",
             repository},
            Generate());
        const std::string url = "file://" + repository;

        std::vector<double> browse, list, walk, log;
        std::size_t listed = 0, folders = 0, walked = 0, entries = 0;
        for (int round = 0; round < rounds; ++round) {
            // Each side gets a fresh, connected client, so nothing is served from a cache of ours.
            auto browser = ConnectedBrowser(url);
            browse.push_back(Timed([&] {
                const auto wide = browser->FindItem("", "/wide");
                folders = wide ? wide->Children.size() : 0;
            }));
            svn::SvnRemoteSession session;
            session.Open(url);
            list.push_back(Timed([&] { listed = session.GetList("wide", svn::Revision::Head()).size(); }));

            auto walker = ConnectedBrowser(url);
            walk.push_back(Timed([&] {
                const auto found = walker->GetHistoricalChildrenFolders("/branches", 0, 0, {});
                walked = found ? found->size() : 0;
            }));
            svn::LogOptions options;
            options.ChangedPaths = true;
            options.RevisionProperties = {};
            log.push_back(Timed([&] {
                entries =
                    session.GetLog({"branches"}, {svn::Revision::Head(), svn::Revision::Number(1)}, options)
                        .size();
            }));
        }
        if (folders != WideFolders || walked != 2 * Branches) {
            std::printf("wrong results: %zu folders listed, %zu branches walked\n", folders, walked);
            return 1;
        }
        const double browseRatio = Median(browse) / Median(list);
        const double walkRatio = Median(walk) / Median(log);
        std::printf("list of %zu entries: browser %.4f s, GetList %.4f s, ratio %.2f (goal <= 1.5)\n", listed,
                    Median(browse), Median(list), browseRatio);
        std::printf(
            "history walk of %zu branches: walk %.4f s, Log of %zu revisions %.4f s, ratio %.2f (goal <= "
            "1.5)\n",
            walked, Median(walk), entries, Median(log), walkRatio);
        return browseRatio <= 1.5 && walkRatio <= 1.5 ? 0 : 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "setwright_svn_browse: %s\n", error.what());
        return 1;
    }
}
