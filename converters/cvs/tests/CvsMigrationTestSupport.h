#pragma once

// A CVS migration in a temporary folder: a fresh target collection with the authors and the team
// project, a configuration of one CVS session, vantrel-run (or the runner in process), and the
// comparison of the target at every migrated changeset with `cvs checkout -D` at its date.

#include "platform/core/Files.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vantrel::converters::cvs::test {

struct CvsMapping {
    std::string Source;
    std::string Target;
    std::string LineEndings;
};

struct CvsSessionOptions {
    // The CVSROOT as the configuration names it.
    std::string Root;
    std::string Module;
    std::vector<CvsMapping> Mappings = {{"/", "$/Sample/trunk", ""}};
    std::vector<std::pair<std::string, std::string>> Settings;
    // Written to a user-mapping file the session names, when not empty (source -> mapped name).
    std::vector<std::pair<std::string, std::string>> Users;
};

// One migrated change group.
struct MigratedGroup {
    std::string Name;
    std::string Owner;
    std::string Comment;
    std::string ChangeTimeUtc;
    int Changeset = 0;
    // (file below the module, revision) of each revision its adds, edits and deletes bring in.
    std::vector<std::pair<std::string, std::string>> Revisions;
};

using Tree = std::map<std::string, std::string>; // path below the mapping -> bytes

class CvsMigration {
public:
    CvsMigration();
    ~CvsMigration();

    const std::string& Path() const { return m_folder.Path(); }
    std::string TargetFolder() const { return Path() + "/target"; }

    std::string WriteConfiguration(const CvsSessionOptions& options,
                                   const std::string& file = "migration.xml");
    // vantrel-run on the configuration: its exit status (or -signal).
    int Run(const std::string& configuration) const;
    pid_t Start(const std::string& configuration) const;
    static int Wait(pid_t pid);
    std::string RunLog() const;
    void ClearRunLog() const;
    // The warning and error lines of the trace, the run log, and the session's message log.
    std::string Problems() const;
    std::string MessageLogText() const;

    // The processed groups of the session, in changeset order.
    std::vector<MigratedGroup> Groups() const;
    // Counts that a second run must not change: groups, conversion history rows, marks, changesets.
    std::string Bookkeeping() const;
    int TargetLatest() const;
    // Files below a TFS folder at a changeset (UTF-8 names).
    Tree TargetTree(const std::string& folder, int changeset) const;
    // "name: path = content" of every label, for comparisons.
    std::map<std::string, Tree> TargetLabels(const std::string& folder) const;

private:
    core::TemporaryFolder m_folder;
};

// `cvs checkout` of a module with the given options (-D, -r), as a tree with UTF-8 names (the
// repository's names are read as Latin-1 where they are not UTF-8).
Tree Checkout(const std::string& repositoryRoot, const std::string& module,
              const std::vector<std::string>& options, const std::string& scratch);
// A name from the repository as UTF-8 (read as Latin-1 where it is not UTF-8).
std::string Latin1ToUtf8(const std::string& text);
// "YYYY-MM-DD HH:MM:SS +0000" of an ISO UTC time, for `cvs checkout -D`.
std::string CvsDate(const std::string& isoUtc);
std::string Shown(const std::string& bytes);
std::string Describe(const Tree& tree);

} // namespace vantrel::converters::cvs::test
