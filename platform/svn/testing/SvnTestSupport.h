#pragma once

#include "platform/core/Files.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace vantrel::svn::test {

std::string FastTemporaryParent();

// A repository built from a dump file beside the tests, in its own temporary folder.
class TestRepository {
public:
    // fixture: a file name under tests/fixtures, or an absolute path.
    explicit TestRepository(const std::string& fixture);
    const std::string& Path() const { return m_path; }
    std::string FileUrl() const { return "file://" + m_path; }
    const std::string& Folder() const { return m_folder.Path(); }
    // Serves the repository with user name/password pairs and read rules; see SvnServer.
    void WriteServerConfiguration(const std::string& passwd, const std::string& authz) const;

private:
    // In memory when /dev/shm is there: loading a dump is an fsync per revision on a disk.
    core::TemporaryFolder m_folder{FastTemporaryParent()};
    std::string m_path;
};

// svnserve on 127.0.0.1 on a free port, serving one repository; stopped on destruction.
// It forks a process per connection (its thread pool can leave an accepted connection unserved,
// so client and server would wait on each other for good), all in one process group, so that
// Restart and the destructor end every connection. A server still running after maxLifetime is
// killed, with a note on stderr: a wedged test then fails instead of blocking the run.
class SvnServer {
public:
    static constexpr std::chrono::seconds DefaultMaxLifetime{300};
    explicit SvnServer(const TestRepository& repository,
                       std::chrono::steady_clock::duration maxLifetime = DefaultMaxLifetime);
    ~SvnServer();
    SvnServer(const SvnServer&) = delete;
    SvnServer& operator=(const SvnServer&) = delete;
    std::string Url() const; // svn://127.0.0.1:<port>/repo
    int Port() const { return m_port; }
    // Stops the server (every open connection breaks) and starts it again on the same port.
    void Restart();

private:
    bool TryStart(const TestRepository& repository, int port);
    void Stop();
    void Watch(std::chrono::steady_clock::time_point deadline);
    const TestRepository& m_repository;
    std::mutex m_lock; // guards m_pid and m_closing against the watchdog
    std::condition_variable m_closed;
    bool m_closing = false;
    pid_t m_pid = -1; // also the process group of the server and its connections
    int m_port = 0;
    std::thread m_watchdog;
};

// "/dev/shm" when it is a writable folder, else the default temporary folder ("").
std::string FastTemporaryParent();

// Loads a dump file into a new repository at path (svnadmin create + load).
void CreateRepositoryFromDump(const std::string& path, const std::string& dumpFile);

std::string FixturePath(const std::string& name);

} // namespace vantrel::svn::test
