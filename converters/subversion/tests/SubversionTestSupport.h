#pragma once

#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "platform/core/Files.h"
#include "platform/toolkit/VersionControlMapping.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace vantrel::converters::subversion::test {

// A repository loaded from a dump file under tests/fixtures, in a temporary folder of its own.
class TestRepository {
public:
    explicit TestRepository(const std::string& fixture);
    const std::string& Path() const { return m_path; }
    std::string FileUrl() const { return "file://" + m_path; }
    const std::string& Folder() const { return m_folder.Path(); }
    // Makes svnserve ask for a password: `passwd` holds "user = password" lines.
    void RequirePasswords(const std::string& passwd) const;

private:
    core::TemporaryFolder m_folder;
    std::string m_path;
};

// svnserve on 127.0.0.1 on a free port serving the repository's folder (anonymous read);
// stopped on destruction.
class SvnServe {
public:
    explicit SvnServe(const TestRepository& repository);
    ~SvnServe();
    SvnServe(const SvnServe&) = delete;
    SvnServe& operator=(const SvnServe&) = delete;
    int Port() const { return m_port; }
    std::string Url() const { return "svn://127.0.0.1:" + std::to_string(m_port) + "/repo"; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

// A TCP relay on 127.0.0.1 in front of a server. While stalling is on, the connections it accepts
// hold back the server's answers until Release: a slow network on demand.
class StallingRelay {
public:
    explicit StallingRelay(int serverPort);
    ~StallingRelay();
    StallingRelay(const StallingRelay&) = delete;
    StallingRelay& operator=(const StallingRelay&) = delete;
    int Port() const { return m_port; }
    void StallNewConnections(bool stall) { m_stall = stall; }
    void Release();

private:
    void Accept();
    void Relay(int client, bool stalled);

    int m_serverPort;
    int m_listener = -1;
    int m_port = 0;
    int m_stop[2] = {-1, -1};
    int m_release[2] = {-1, -1};
    std::atomic<bool> m_stall{false};
    std::thread m_acceptor;
    std::mutex m_lock;
    std::vector<std::thread> m_relays;
};

// A session configured as the framework configures one, with the endpoint as its source; its
// files go to `folder`.
std::unique_ptr<SVNVersionControlSession>
MakeSession(const std::string& folder, std::unique_ptr<SVNProvider> provider,
            std::vector<toolkit::VersionControlMapping> mappings = {});

toolkit::VersionControlMapping Mapping(std::string source, std::string target, bool cloak = false);

std::string FixturePath(const std::string& name);

// Every name in a folder (not recursive), sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

} // namespace vantrel::converters::subversion::test
