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
#include "shared/Timing.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace vantrel;

namespace {

std::string Generate(int revisions) {
    return svn::test::GenerateHistory(revisions);
}

void Run(std::vector<std::string> arguments, std::optional<std::string> input = std::nullopt) {
    core::ProcessOptions options;
    options.Arguments = std::move(arguments);
    options.StdinText = std::move(input);
    options.Environment["LC_ALL"] = "C";
    core::ProcessResult result = core::RunProcess(options);
    if (!result.Succeeded())
        throw core::Error(options.Arguments[0] + " failed: " + result.Stderr);
}

std::string Program(const char* name) {
    auto path = core::FindExecutable(name);
    if (!path)
        throw core::Error(std::string(name) + " is not installed");
    return *path;
}

// svnserve on a free port of 127.0.0.1 for the svn:// measurements.
class Server {
public:
    explicit Server(const std::string& root) {
        for (int attempt = 0; attempt < 10 && m_pid < 0; ++attempt)
            TryStart(root, FreePort());
        if (m_pid < 0)
            throw core::Error("svnserve did not start");
    }
    ~Server() {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    int Port() const { return m_port; }

private:
    static int FreePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }
    static bool CanConnect(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }
    void TryStart(const std::string& root, int port) {
        std::vector<std::string> arguments{Program("svnserve"),  "-d",        "--foreground",
                                           "--listen-host",      "127.0.0.1", "--listen-port",
                                           std::to_string(port), "-r",        root};
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            return;
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid)
                return;
            if (CanConnect(port)) {
                m_pid = pid;
                m_port = port;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    pid_t m_pid = -1;
    int m_port = 0;
};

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
        // fsfs makes some eighty file-system calls per loaded revision; a memory file system
        // makes generating the repository several times faster.
        std::string parent = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
        core::TemporaryFolder folder(parent, "vantrel-svn-bench-");
        std::string repository = folder.Path() + "/repo";
        std::string dump;
        const double loaded = bench::Time([&] {
            dump = Generate(revisions);
            Run({Program("svnadmin"), "create", repository});
            Run({Program("svnadmin"), "load", "--quiet", "--no-flush-to-disk", repository}, dump);
        });
        std::printf("generated and loaded %d revisions (%zu bytes of dump) in %.1f s\n", revisions,
                    dump.size(), loaded);

        core::WriteFileAtomically(repository + "/conf/svnserve.conf", "[general]\nanon-access = read\n");
        Server server(folder.Path());
        struct Transport {
            const char* name;
            std::string url;
        };
        std::vector<Transport> transports{
            {"file://", "file://" + repository},
            {"svn://", "svn://127.0.0.1:" + std::to_string(server.Port()) + "/repo"}};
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
