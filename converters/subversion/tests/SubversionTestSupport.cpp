#include "converters/subversion/tests/SubversionTestSupport.h"

#include "platform/core/Error.h"
#include "platform/core/Process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>

extern char** environ;

namespace vantrel::converters::subversion::test {

namespace {

std::string Program(const char* name) {
    auto path = core::FindExecutable(name);
    if (!path) {
        throw core::Error(std::string(name) + " is not installed (scripts/install-deps)");
    }
    return *path;
}

void Run(std::vector<std::string> arguments, std::optional<std::string> input = std::nullopt) {
    core::ProcessOptions options;
    options.Arguments = std::move(arguments);
    options.StdinText = std::move(input);
    options.Environment["LC_ALL"] = "C";
    const core::ProcessResult result = core::RunProcess(options);
    if (!result.Succeeded()) {
        throw core::Error(options.Arguments[0] + " failed: " + result.Combined);
    }
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

int Listen(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw core::Error("Cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

int FreePort() {
    int port = 0;
    ::close(Listen(port));
    return port;
}

bool CanConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool Forward(int from, int to) {
    char buffer[16384];
    const ssize_t read = ::read(from, buffer, sizeof buffer);
    if (read <= 0) {
        return false;
    }
    for (ssize_t sent = 0; sent < read;) {
        const ssize_t wrote = ::write(to, buffer + sent, static_cast<size_t>(read - sent));
        if (wrote <= 0) {
            return false;
        }
        sent += wrote;
    }
    return true;
}

} // namespace

std::string FixturePath(const std::string& name) {
    return std::string(VANTREL_TEST_DIR) + "/fixtures/" + name;
}

TestRepository::TestRepository(const std::string& fixture) : m_path(m_folder.Path() + "/repo") {
    Run({Program("svnadmin"), "create", m_path});
    Run({Program("svnadmin"), "load", "--quiet", m_path}, core::ReadFile(FixturePath(fixture)));
}

void TestRepository::RequirePasswords(const std::string& passwd) const {
    core::WriteFileAtomically(m_path + "/conf/svnserve.conf",
                              "[general]\nanon-access = none\nauth-access = read\npassword-db = passwd\n"
                              "realm = Vantrel converter test\n");
    core::WriteFileAtomically(m_path + "/conf/passwd", "[users]\n" + passwd, 0600);
}

SvnServe::SvnServe(const TestRepository& repository) {
    // Another test may take the port between the probe and svnserve's bind: try a few.
    for (int attempt = 0; attempt < 10 && m_pid < 0; ++attempt) {
        const int port = FreePort();
        std::vector<std::string> arguments{Program("svnserve"),  "-d",        "--foreground",
                                           "--listen-host",      "127.0.0.1", "--listen-port",
                                           std::to_string(port), "-r",        repository.Folder()};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            throw core::Error("Cannot start svnserve");
        }
        for (int wait = 0; wait < 200; ++wait) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1; // it exited: the port was taken
                break;
            }
            if (CanConnect(port)) {
                m_pid = pid;
                m_port = port;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (m_pid < 0 && pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    if (m_pid < 0) {
        throw core::Error("svnserve did not start");
    }
}

SvnServe::~SvnServe() {
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

StallingRelay::StallingRelay(int serverPort) : m_serverPort(serverPort) {
    m_listener = Listen(m_port);
    if (::pipe2(m_stop, O_CLOEXEC) != 0 || ::pipe2(m_release, O_CLOEXEC) != 0) {
        throw core::Error("Cannot make the relay's pipes");
    }
    m_acceptor = std::thread([this] { Accept(); });
}

StallingRelay::~StallingRelay() {
    Release();
    [[maybe_unused]] auto wrote = ::write(m_stop[1], "x", 1);
    m_acceptor.join();
    {
        std::lock_guard lock(m_lock);
        for (auto& relay : m_relays) {
            relay.join();
        }
    }
    for (int fd : {m_listener, m_stop[0], m_stop[1], m_release[0], m_release[1]}) {
        ::close(fd);
    }
}

void StallingRelay::Release() {
    [[maybe_unused]] auto wrote = ::write(m_release[1], "x", 1);
}

void StallingRelay::Accept() {
    while (true) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) {
            return;
        }
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        const bool stalled = m_stall.load();
        std::lock_guard lock(m_lock);
        m_relays.emplace_back([this, client, stalled] { Relay(client, stalled); });
    }
}

void StallingRelay::Relay(int client, bool stalled) {
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(m_serverPort);
    if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(server);
        ::close(client);
        return;
    }
    bool held = stalled;
    while (true) {
        pollfd fds[4] = {{client, POLLIN, 0},
                         {held ? -1 : server, POLLIN, 0},
                         {m_stop[0], POLLIN, 0},
                         {held ? m_release[0] : -1, POLLIN, 0}};
        if (::poll(fds, 4, -1) < 0 || (fds[2].revents & POLLIN)) {
            break;
        }
        if (fds[3].revents & POLLIN) {
            held = false; // the release pipe stays readable, so every held connection sees it
        }
        if ((fds[0].revents & (POLLIN | POLLHUP)) && !Forward(client, server)) {
            break;
        }
        if ((fds[1].revents & (POLLIN | POLLHUP)) && !Forward(server, client)) {
            break;
        }
    }
    ::close(server);
    ::close(client);
}

std::unique_ptr<SVNVersionControlSession> MakeSession(const std::string& folder,
                                                      std::unique_ptr<SVNProvider> provider,
                                                      std::vector<toolkit::VersionControlMapping> mappings) {
    auto session = std::make_unique<SVNVersionControlSession>();
    toolkit::SessionSetup setup;
    setup.Id = "svn1";
    setup.ProviderId = "SubversionProvider";
    setup.Mappings = std::move(mappings);
    setup.Source = std::move(provider);
    setup.ConfigurationFolder = folder;
    session->Configure(std::move(setup));
    return session;
}

toolkit::VersionControlMapping Mapping(std::string source, std::string target, bool cloak) {
    toolkit::VersionControlMapping mapping;
    mapping.Source = std::move(source);
    mapping.Target = std::move(target);
    mapping.Cloak = cloak;
    return mapping;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vantrel::converters::subversion::test
