#include "cvsclient/testing/CvsFixture.h"

#include "platform/core/Error.h"
#include "platform/core/Process.h"

#include <crypt.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantrel::cvs::testing {

std::string CvsProgram() {
    static const std::string path = core::FindExecutable("cvs").value_or("/usr/bin/cvs");
    return path;
}

std::string Run(const std::vector<std::string>& arguments, const std::string& folder,
                std::map<std::string, std::string> environment) {
    core::ProcessOptions options;
    options.Arguments = arguments;
    environment.emplace("LC_ALL", "C");
    options.Environment = std::move(environment);
    options.RemoveEnvironment = {"CVSROOT", "CVS_RSH", "CVSREAD"};
    options.WorkingDirectory = folder;
    options.Timeout = std::chrono::seconds(60);
    core::ProcessResult result = core::RunProcess(options);
    if (!result.Succeeded()) {
        std::string line;
        for (const auto& a : arguments)
            line += a + " ";
        throw std::runtime_error("fixture step failed: " + line + "\n" + result.Combined);
    }
    return result.Stdout;
}

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out)
            throw std::runtime_error("cannot write " + path);
    }
    ::chmod(path.c_str(), mode);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool ProcessIsGone(int pid) {
    if (::kill(pid, 0) != 0)
        return true;
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

TestRepository::TestRepository() : m_folder({}, "vantrel-cvs-test-") {
    // The pserver runs as "nobody", which must reach the repository through this folder.
    ::chmod(m_folder.Path().c_str(), 0755);
    m_root = m_folder.Path() + "/repo";
    Run({CvsProgram(), "-d", m_root, "init"}, m_folder.Path());
    core::CreateDirectories(m_folder.Path() + "/scratch");
}

void TestRepository::Import(const std::string& module, const std::map<std::string, std::string>& files) {
    std::string import = m_folder.Path() + "/import-" + module;
    core::CreateDirectories(import);
    for (const auto& [name, bytes] : files) {
        auto slash = name.find_last_of('/');
        if (slash != std::string::npos)
            core::CreateDirectories(import + "/" + name.substr(0, slash));
        WriteFile(import + "/" + name, bytes);
    }
    Run({CvsProgram(), "-d", m_root, "-q", "import", "-m", "initial import", module, "vendor", "start"},
        import);
    Run({CvsProgram(), "-d", m_root, "-q", "checkout", module}, m_folder.Path() + "/scratch");
}

std::string TestRepository::Cvs(const std::string& module, const std::vector<std::string>& arguments) {
    std::vector<std::string> line{CvsProgram(), "-d", m_root, "-q"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    return Run(line, m_folder.Path() + "/scratch/" + module);
}

void TestRepository::Commit(const std::string& module, const std::string& name, const std::string& bytes,
                            const std::string& comment, bool add) {
    WriteFile(m_folder.Path() + "/scratch/" + module + "/" + name, bytes);
    if (add)
        Cvs(module, {"add", "--", name});
    Cvs(module, {"commit", "-m", comment, "--", name});
}

void TestRepository::Tag(const std::string& module, const std::string& tag, bool branch) {
    if (branch)
        Cvs(module, {"tag", "-b", tag});
    else
        Cvs(module, {"tag", tag});
}

std::string TestRepository::RcsFile(const std::string& file) const {
    std::string direct = m_root + "/" + file + ",v";
    if (Exists(direct))
        return direct;
    auto slash = file.find_last_of('/');
    std::string attic = m_root + "/" +
                        (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "Attic/" +
                        file.substr(slash == std::string::npos ? 0 : slash + 1) + ",v";
    if (Exists(attic))
        return attic;
    throw std::runtime_error("no ,v file for " + file);
}

void TestRepository::EditRevision(const std::string& file, const std::string& revision,
                                  const RevisionEdit& edit) {
    const std::string path = RcsFile(file);
    std::string text = ReadFile(path);
    // A delta's record is the revision alone on a line, then its "date" line (cvs import pads with
    // blanks, commit with tabs); the deltas' texts further down start with "log" instead.
    const std::string head = "\n" + revision + "\ndate";
    std::size_t at = 0;
    for (at = text.find(head); at != std::string::npos; at = text.find(head, at + 1))
        if (at + head.size() < text.size() &&
            (text[at + head.size()] == ' ' || text[at + head.size()] == '\t'))
            break;
    if (at == std::string::npos)
        throw std::runtime_error("no revision " + revision + " in " + path);
    const std::size_t lineStart = at + revision.size() + 2;
    const std::size_t lineEnd = text.find('\n', lineStart);
    // "date X;  author Y;  state Z;" rebuilt field by field.
    std::string line;
    for (const std::string& field : {std::string("date"), std::string("author"), std::string("state")}) {
        const std::string current = text.substr(lineStart, lineEnd - lineStart);
        std::size_t key = current.find(field);
        if (key == std::string::npos)
            throw std::runtime_error("no " + field + " in " + current);
        std::size_t value = current.find_first_not_of(" \t", key + field.size());
        std::string old = current.substr(value, current.find(';', value) - value);
        std::string chosen = old;
        if (field == "date" && edit.Date)
            chosen = *edit.Date;
        if (field == "author" && edit.Author)
            chosen = *edit.Author;
        line += (line.empty() ? "" : "\t") + field + (field == "date" ? "\t" : " ") + chosen + ";";
    }
    text.replace(lineStart, lineEnd - lineStart, line);
    if (edit.CommitId) {
        const std::size_t recordEnd = text.find("\n\n", lineStart);
        std::size_t commit = text.find("\ncommitid", lineStart);
        if (commit != std::string::npos && commit < recordEnd) {
            const std::size_t end = text.find('\n', commit + 1);
            if (edit.CommitId->empty())
                text.erase(commit, end - commit);
            else
                text.replace(commit, end - commit, "\ncommitid\t" + *edit.CommitId + ";");
        } else if (!edit.CommitId->empty()) {
            text.insert(recordEnd, "\ncommitid\t" + *edit.CommitId + ";");
        }
    }
    ::unlink(path.c_str());
    WriteFile(path, text, 0444);
}

PserverListener::PserverListener(const TestRepository& repository, const std::string& user,
                                 const std::string& password)
    : m_repository(repository.Root()) {
    crypt_data data{};
    const char* hash = ::crypt_r(password.c_str(), "$1$vantrel$", &data);
    if (!hash || *hash == '*')
        throw std::runtime_error("crypt() cannot hash the test password");
    WriteFile(m_repository + "/CVSROOT/passwd", user + ":" + hash + ":nobody\n");
    Run({"/bin/chmod", "-R", "a+rwX", m_repository}, "/");

    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    if (::pipe2(m_stop, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    m_thread = std::thread([this] { Serve(); });
}

PserverListener::~PserverListener() {
    char byte = 1;
    (void)!::write(m_stop[1], &byte, 1);
    m_thread.join();
    for (int pid : m_children) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(m_listener);
    ::close(m_stop[0]);
    ::close(m_stop[1]);
}

std::string PserverListener::RootFor(const std::string& user) const {
    return ":pserver:" + user + "@127.0.0.1:" + std::to_string(m_port) + m_repository;
}

void PserverListener::Serve() {
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            return;
        int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, connection, 0);
        posix_spawn_file_actions_adddup2(&actions, connection, 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string allow = "--allow-root=" + m_repository;
        std::string program = CvsProgram();
        char* argv[] = {program.data(), const_cast<char*>("-f"), allow.data(), const_cast<char*>("pserver"),
                        nullptr};
        pid_t pid = -1;
        if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0)
            m_children.push_back(pid);
        posix_spawn_file_actions_destroy(&actions);
        ::close(connection);
    }
}

ScriptFolder::ScriptFolder() : m_folder({}, "vantrel-cvs-scripts-") {}

std::string ScriptFolder::Add(const std::string& name, const std::string& body) {
    std::string path = m_folder.Path() + "/" + name;
    WriteFile(path, "#!/bin/sh\n" + body, 0755);
    return path;
}

} // namespace vantrel::cvs::testing
