#pragma once

#include "platform/core/FixtureLines.h"

#include <string>

namespace vantrel::tfs {

class TfsTeamProjectCollection;

// The text as a quoted fixture text would write it, without the quotes: \\, \", \n, \r, \t and \xNN
// for the other control bytes; everything else (UTF-8 included) as it stands. One line, no tab,
// and read back byte for byte.
std::string EscapeFixtureText(const std::string& text);

// A line of a fixture script that cannot be applied: names the file and the line.
using FixtureScriptError = core::FixtureScriptError;

// Applies the line-based fixture language (docs/tfs-store.md) to a collection: identities, team
// projects, pends, check-ins with owner, comment and date, labels. Pends go through the workspace
// "fixture", whose files live in the collection folder.
class FixtureScript {
public:
    explicit FixtureScript(TfsTeamProjectCollection& collection) : m_collection(collection) {}
    // Returns the number of changesets the script checked in.
    int ApplyFile(const std::string& path);
    int Apply(const std::string& text, const std::string& fileName = "<script>");

private:
    TfsTeamProjectCollection& m_collection;
};

} // namespace vantrel::tfs
