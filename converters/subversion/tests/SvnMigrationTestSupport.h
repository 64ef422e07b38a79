#pragma once

// A Subversion migration in a temporary folder: a repository loaded from a dump fixture, a fresh
// target collection with the authors and the team project, a configuration of one session
// between them, vantrel-run, and the comparison of the mapped source tree with the target at
// every source revision.

#include "platform/svn/testing/SvnTestSupport.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vantrel::converters::subversion::test {

struct SvnSessionOptions {
    std::vector<std::pair<std::string, std::string>> Mappings = {{"/trunk", "$/Sample/trunk"},
                                                                 {"/branches", "$/Sample/branches"}};
    // Source paths cloaked below the mappings.
    std::vector<std::string> Cloaked;
    std::vector<std::pair<std::string, std::string>> Settings;
    // Empty: the repository's file:// URL.
    std::string Server;
    std::string User;
    std::string Password;
    // The generated externals file expected in each mapped folder that has an svn:externals
    // definition, from the definition's text; unset: no such file (the Ignore mode).
    std::function<std::string(const std::string& definition)> ExternalsFile;
};

class SvnMigration {
public:
    explicit SvnMigration(const std::string& dump);
    ~SvnMigration();

    const std::string& Path() const { return m_folder.Path(); }
    std::string TargetFolder() const { return Path() + "/target"; }
    const svn::test::TestRepository& Repository() const { return m_repository; }
    // Loads more revisions (an incremental dump) into the repository.
    void LoadMore(const std::string& dumpFile) const;

    std::string WriteConfiguration(const SvnSessionOptions& options = {},
                                   const std::string& file = "migration.xml");
    // vantrel-run on the configuration; its exit status (or -signal).
    int Run(const std::string& configuration) const;
    // vantrel-run started in the background, its output appended to the run log.
    pid_t Start(const std::string& configuration) const;
    static int Wait(pid_t pid);
    std::string RunLog() const;
    // The warning and error lines of the session's trace and the run log, for failure messages.
    std::string Problems() const;
    // The session's message log files, all of them.
    std::string MessageLogText() const;

    // The analysed actions, one line each ("group: code target <- source @version"), for failure
    // messages.
    std::string Actions() const;
    // Source revision -> the last target changeset the conversion history recorded for it.
    std::map<int, int> MigratedRevisions() const;
    int TargetLatest() const;

    // Each difference between the mapped source tree at every revision and the target at the
    // changeset of the latest migrated revision at or before it, and of owner, comment and date
    // of the changeset of each migrated revision; empty when they agree.
    std::vector<std::string> Compare(const SvnSessionOptions& options = {}, bool compareDates = true) const;

    // "path" for a folder, "path = content" for a file, under each mapping's target.
    std::map<std::string, std::string> SourceTree(const SvnSessionOptions& options, int revision) const;
    std::map<std::string, std::string> TargetTree(const SvnSessionOptions& options, int changeset) const;

private:
    core::TemporaryFolder m_folder;
    svn::test::TestRepository m_repository;
};

std::string Describe(const std::vector<std::string>& differences);

} // namespace vantrel::converters::subversion::test
