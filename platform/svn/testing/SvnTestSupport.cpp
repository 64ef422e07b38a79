#include "platform/svn/testing/SvnTestSupport.h"

#include "platform/core/Error.h"
#include "platform/core/Process.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace vantrel::svn::test {

namespace {

std::string Program(const char* name) {
    auto path = core::FindExecutable(name);
    if (!path)
        throw core::Error(std::string(name) + " is not installed (scripts/install-deps)");
    return *path;
}

void Run(std::vector<std::string> arguments, std::optional<std::string> input = std::nullopt) {
    core::ProcessOptions options;
    options.Arguments = std::move(arguments);
    options.StdinText = std::move(input);
    options.Environment["LC_ALL"] = "C";
    core::ProcessResult result = core::RunProcess(options);
    if (!result.Succeeded())
        throw core::Error(options.Arguments[0] + " failed: " + result.Combined);
}

// The lowest port the kernel hands out for bind(0) and for the local end of a connection.
int EphemeralPortsStart() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    return range >> low && low > 1024 ? low : 32768;
}

// A port below the ephemeral range that nothing is bound to now. Outside that range no other
// process's bind(0) or outgoing connection takes it while the server is down for a restart, and a
// probe cannot connect to itself.
int FreePort() {
    std::mt19937 random(std::random_device{}());
    const int end = EphemeralPortsStart();
    const int start = std::max(1025, end - 12000);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = std::uniform_int_distribution<int>(start, end - 1)(random);
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (bound)
            return port;
    }
    throw core::Error("Cannot find a free port");
}

// Whether process pid holds a socket listening on 127.0.0.1:port. A probe connection would also
// succeed against another test's server that won the port, while ours is about to exit.
bool Listens(pid_t pid, int port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", static_cast<unsigned>(port));
    std::vector<std::string> sockets;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
            inode;
        if (address == local && state == "0A") // LISTEN
            sockets.push_back("socket:[" + inode + "]");
    }
    if (sockets.empty())
        return false;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* descriptors = ::opendir(folder.c_str());
    if (descriptors == nullptr)
        return false;
    bool found = false;
    while (dirent* entry = ::readdir(descriptors)) {
        char target[64] = {};
        const std::string link = folder + "/" + entry->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) > 0 &&
            std::find(sockets.begin(), sockets.end(), target) != sockets.end())
            found = true;
    }
    ::closedir(descriptors);
    return found;
}

} // namespace

std::string FastTemporaryParent() {
    return ::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string();
}

std::string FixturePath(const std::string& name) {
    if (!name.empty() && name.front() == '/')
        return name;
    return std::string(VANTREL_TEST_DIR) + "/fixtures/" + name;
}

void CreateRepositoryFromDump(const std::string& path, const std::string& dumpFile) {
    Run({Program("svnadmin"), "create", path});
    // Test repositories need not survive a power cut: loading without flushing is many times faster.
    Run({Program("svnadmin"), "load", "--quiet", "--no-flush-to-disk", path}, core::ReadFile(dumpFile));
}

TestRepository::TestRepository(const std::string& fixture) : m_path(m_folder.Path() + "/repo") {
    CreateRepositoryFromDump(m_path, FixturePath(fixture));
}

void TestRepository::WriteServerConfiguration(const std::string& passwd, const std::string& authz) const {
    core::WriteFileAtomically(m_path + "/conf/svnserve.conf",
                              "[general]\nanon-access = none\nauth-access = read\npassword-db = passwd\n"
                              "authz-db = authz\nrealm = Vantrel test\n");
    core::WriteFileAtomically(m_path + "/conf/passwd", "[users]\n" + passwd, 0600);
    core::WriteFileAtomically(m_path + "/conf/authz", authz);
}

SvnServer::SvnServer(const TestRepository& repository, std::chrono::steady_clock::duration maxLifetime)
    : m_repository(repository) {
    // Another test may take the port between our probe and svnserve's bind: try a few.
    bool started = false;
    for (int attempt = 0; attempt < 10 && !started; ++attempt)
        started = TryStart(repository, FreePort());
    if (!started)
        throw core::Error("svnserve did not start");
    m_watchdog =
        std::thread([this, deadline = std::chrono::steady_clock::now() + maxLifetime] { Watch(deadline); });
}

void SvnServer::Watch(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_lock);
    if (m_closed.wait_until(lock, deadline, [this] { return m_closing; }))
        return;
    std::fprintf(stderr, "svnserve on port %d outlived its time limit: killed, so its clients fail\n",
                 m_port);
    if (m_pid > 0)
        ::kill(-m_pid, SIGKILL); // Stop reaps it
}

bool SvnServer::TryStart(const TestRepository& repository, int port) {
    std::vector<std::string> arguments{Program("svnserve"),  "-d",        "--foreground",
                                       "--listen-host",      "127.0.0.1", "--listen-port",
                                       std::to_string(port), "-r",        repository.Folder()};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0); // a group of its own, with its connections' processes
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        throw core::Error("Cannot start svnserve");
    for (int wait = 0; wait < 200; ++wait) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return false; // it exited: the port was taken
        if (Listens(pid, port)) {
            std::lock_guard lock(m_lock);
            m_pid = pid;
            m_port = port;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

SvnServer::~SvnServer() {
    {
        std::lock_guard lock(m_lock);
        m_closing = true;
    }
    m_closed.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
    Stop();
}

void SvnServer::Stop() {
    pid_t pid = -1;
    {
        std::lock_guard lock(m_lock);
        pid = std::exchange(m_pid, -1);
    }
    if (pid > 0) {
        // The whole group: the listener and every connection's process.
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

void SvnServer::Restart() {
    const int port = m_port;
    Stop();
    // The port may linger a moment after the old process is gone.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (TryStart(m_repository, port))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw core::Error("svnserve did not start again on port " + std::to_string(port));
}

std::string SvnServer::Url() const {
    return "svn://127.0.0.1:" + std::to_string(m_port) + "/repo";
}

} // namespace vantrel::svn::test
