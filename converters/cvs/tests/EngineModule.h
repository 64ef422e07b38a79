#pragma once

// A real CVS module shaped like a real history, built once per test program with the real cvs
// (a commit costs about a second): an import dated 1999 and a vendor update, edits, removes and
// re-adds (one after `cvs commit -r 2.0`), a branch sprouting from a vendor revision, a branch of
// that branch, a branch made and never used, a file added on a branch, a file added on the trunk
// and later on the branch, tags on the trunk, a tag across the trunk and a branch, a tag between
// two commits of one comment, `rtag`, a moved tag, a -kb file with CR LF and NUL bytes, $Id$ and
// $Log$, a Latin-1 file name and comment, two commits in one second and a commit whose files'
// dates differ by a second. Authors set by editing the ,v files. A pserver serves it too.

#include "cvsclient/testing/CvsFixture.h"

#include <memory>
#include <set>
#include <string>

namespace vantrel::converters::cvs::test {

class EngineModule {
public:
    static EngineModule& Get();

    static constexpr const char* Module = "proj";
    static constexpr const char* User = "anna";
    static constexpr const char* Password = "secret";
    // The Latin-1 name (as the repository holds it) and as UTF-8.
    static constexpr const char* Latin1Name = "caf\xe9.txt";
    static constexpr const char* Utf8Name = "caf\xc3\xa9.txt";

    vantrel::cvs::testing::TestRepository Repository;
    std::unique_ptr<vantrel::cvs::testing::PserverListener> Server;
    std::set<std::string> Tags;
    std::set<std::string> BranchNames;

    // Adds two trunk commits and a tag (for incremental runs); returns their comments.
    std::vector<std::string> AddMore(const std::string& suffix);

private:
    EngineModule();
};

} // namespace vantrel::converters::cvs::test
