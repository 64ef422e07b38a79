// Lists a folder of many files (20,000 by default) of a generated repository recursively over
// file:// through the facade (node kinds and created revisions, as the converter's listings ask)
// and with `svn list -v -R` on the same repository in the same run, and reports the time ratio.
// libsvn parses a folder's entries again for each entry it looks up unless the folder fits in
// its in-process cache, so a cache too small for the folder makes the listing quadratic.
//
// Usage: svn_list_bench [entries] [rounds] [--folders] [--revisions] (--folders: the entries are
// sub-folders; --revisions: also the listing with created revisions, which is the slow one)

#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/svn/SvnClient.h"
#include "platform/svn/SvnUrl.h"
#include "platform/svn/testing/DumpWriter.h"
#include "platform/svn/testing/SvnTestSupport.h"
#include "shared/Timing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

std::string Generate(int files, bool folders) {
    svn::test::DumpWriter dump;
    dump.Revision(0, "", "2015-01-01T00:00:00.000000Z", "");
    dump.Revision(1, "alice", svn::test::DumpWriter::DateOf(1), "A folder of many files");
    dump.AddDir("big");
    for (int i = 0; i < files; ++i) {
        if (folders)
            dump.AddDir("big/folder-" + std::to_string(i));
        else
            dump.AddFile("big/file-" + std::to_string(i) + ".txt", "file " + std::to_string(i) + "\n");
    }
    dump.Revision(2, "bob", svn::test::DumpWriter::DateOf(2), "Change one");
    dump.Change("big/file-0.txt", "changed\n");
    return dump.Text();
}

// Median seconds of the facade's listing and of `svn list` with the given arguments, alternated.
void Measure(const std::string& url, int rounds, bool createdRevisions,
             const std::vector<std::string>& svnArguments, const char* what) {
    std::vector<double> facade, yardstick;
    std::size_t listed = 0, printed = 0;
    for (int round = 0; round < rounds; ++round) {
        // A fresh client each round; the process's libsvn cache stays, as in one converter run.
        facade.push_back(bench::Time([&] {
            svn::SvnClient client;
            svn::ListOptions options;
            options.ListDepth = svn::Depth::Infinity;
            options.AllFields = false;
            options.CreatedRevisions = createdRevisions;
            listed = client.GetList(url, svn::Revision::Head(), options).size();
        }));

        std::vector<std::string> arguments{Program("svn")};
        arguments.insert(arguments.end(), svnArguments.begin(), svnArguments.end());
        arguments.push_back(url);
        core::ProcessResult result;
        yardstick.push_back(bench::Time([&] { result = Run(arguments); }));
        printed = static_cast<std::size_t>(std::count(result.Stdout.begin(), result.Stdout.end(), '\n'));
    }
    std::printf("%s (%zu entries; svn printed %zu lines)\n", what, listed, printed);
    std::printf("  facade    median %8.3f s (first %.3f s)\n", bench::Median(facade), facade.front());
    std::printf("  yardstick median %8.3f s (first %.3f s)\n", bench::Median(yardstick), yardstick.front());
    std::printf("  ratio: %.2f\n", bench::Median(facade) / bench::Median(yardstick));
}

} // namespace

int main(int argc, char** argv) {
    try {
        const int entries = argc > 1 ? std::atoi(argv[1]) : 20000;
        const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
        bool folders = false, revisions = false;
        for (int i = 3; i < argc; ++i) {
            folders = folders || std::string(argv[i]) == "--folders";
            revisions = revisions || std::string(argv[i]) == "--revisions";
        }
        core::TemporaryFolder folder;
        core::WriteFileAtomically(folder.Path() + "/big.dump", Generate(entries, folders));
        const svn::test::TestRepository repository(folder.Path() + "/big.dump");
        const std::string url = svn::JoinUrl(repository.FileUrl(), "big");
        std::printf("a folder of %d %s over file://, median of %d\n", entries,
                    folders ? "sub-folders" : "files", rounds);
        Measure(url, rounds, false, {"list", "-R", "--non-interactive"},
                "node kinds (the converter's listings) against svn list -R");
        if (revisions)
            Measure(url, rounds, true, {"list", "-v", "-R", "--non-interactive"},
                    "node kinds and created revisions against svn list -v -R");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "svn_list_bench: %s\n", e.what());
        return 1;
    }
}
