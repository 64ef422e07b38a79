#pragma once

#include "platform/core/Files.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::cvs::testing {

// Runs a program for a fixture step and fails the test (throws) when it does not exit with 0.
std::string Run(const std::vector<std::string>& arguments, const std::string& folder,
                std::map<std::string, std::string> environment = {});
std::string CvsProgram();
void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// True when no process with that id is alive (gone, or a zombie nobody reaps in a container).
bool ProcessIsGone(int pid);

// What EditRevision changes in one revision's record of a ,v file; unset fields stay.
struct RevisionEdit {
    // As the ,v file writes it: "2024.01.02.10.00.00", or "99.01.02.10.00.00" for a year before
    // 2000 (always UTC).
    std::optional<std::string> Date;
    std::optional<std::string> Author;
    // Empty removes the commit id (as older cvs versions wrote no commit ids).
    std::optional<std::string> CommitId;
};

// A real repository made with `cvs init` in a temporary folder, and a sandbox to commit from.
class TestRepository {
public:
    TestRepository();
    const std::string& Root() const { return m_root; }     // the repository folder
    std::string Folder() const { return m_folder.Path(); } // holds the repository and scratch folders
    // Imports files (relative name -> bytes) as `module` and checks it out into the scratch sandbox.
    void Import(const std::string& module, const std::map<std::string, std::string>& files);
    // Changes (or adds) a file in the scratch sandbox and commits it with a comment.
    void Commit(const std::string& module, const std::string& name, const std::string& bytes,
                const std::string& comment, bool add = false);
    void Tag(const std::string& module, const std::string& tag, bool branch = false);
    // cvs itself, with the repository as root, in the module's scratch sandbox.
    std::string Cvs(const std::string& module, const std::vector<std::string>& arguments);
    // Rewrites one revision's date, author or commit id in the ,v file of `file` (a path relative
    // to the repository such as "mod/a.txt"; found in the Attic too), where a test needs exact
    // values that a real commit cannot give. Throws when the file or the revision is not there.
    void EditRevision(const std::string& file, const std::string& revision, const RevisionEdit& edit);
    // The ,v file of a repository path, in its folder or in the Attic.
    std::string RcsFile(const std::string& file) const;

private:
    core::TemporaryFolder m_folder;
    std::string m_root;
};

// A cvs pserver on 127.0.0.1 at a free port: an accept loop that starts
// `cvs --allow-root=REPO pserver` per connection with the socket as its input and output. The
// repository gets a CVSROOT/passwd with one user whose crypt() hash is made here, mapped to the
// system user "nobody" (cvs refuses to serve as root), so the repository is opened up to it.
class PserverListener {
public:
    PserverListener(const TestRepository& repository, const std::string& user, const std::string& password);
    ~PserverListener();
    PserverListener(const PserverListener&) = delete;
    PserverListener& operator=(const PserverListener&) = delete;

    int Port() const { return m_port; }
    std::string RootFor(const std::string& user) const;

private:
    void Serve();

    std::string m_repository;
    int m_listener = -1;
    int m_port = 0;
    int m_stop[2] = {-1, -1};
    std::vector<int> m_children;
    std::thread m_thread;
};

// A folder with executable scripts, for fake cvs and ssh programs.
class ScriptFolder {
public:
    ScriptFolder();
    std::string Add(const std::string& name, const std::string& body);
    std::string Path() const { return m_folder.Path(); }

private:
    core::TemporaryFolder m_folder;
};

} // namespace vantrel::cvs::testing
