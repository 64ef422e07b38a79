#pragma once

// One real CVS module, built once per test program with the real cvs (a commit costs about a
// second, since cvs waits for the clock): an import, edits, a remove and a re-add, a commit of
// two files, a branch with a commit and a file added on it, `tag`, `rtag` and `tag -F`, a -kb
// file, and $Id$ and $Log$ in a file added after the import; one revision's author is set by
// editing its ,v file. A pserver on 127.0.0.1 serves the same repository.

#include "cvsclient/testing/CvsFixture.h"

#include <memory>
#include <set>
#include <string>

namespace vantrel::converters::cvs::test {

class ModuleFixture {
public:
    static ModuleFixture& Get();

    static constexpr const char* Module = "mod";
    static constexpr const char* User = "anna";
    static constexpr const char* Password = "open sesame";

    vantrel::cvs::testing::TestRepository Repository;
    std::unique_ptr<vantrel::cvs::testing::PserverListener> Server;
    // The comments of the commits (and of cvs's own first revisions) and the authors used.
    std::set<std::string> Comments;
    std::set<std::string> Authors;

private:
    ModuleFixture();
};

} // namespace vantrel::converters::cvs::test
