#pragma once

#include <string>

class QLabel;
class QListWidget;

namespace vantrel::tfs {
class VersionControlServer;
}

namespace vantrel::support {

// The label tools' list of names to pick from: the labels a pattern matches below a scope, each
// name once whatever its letter case and however many scopes carry it.
struct LabelNameList {
    // {0} = the pattern, {1} = the failure.
    static constexpr const char* SearchFailedMessage = "The labels matching \"{0}\" cannot be listed: {1}";

    // Fills `names` with the labels matching `pattern` below `scope` ("" everywhere) and says in
    // `status` how many. A failed query empties the list, so that the names of an earlier pattern
    // cannot be acted on, and is shown under `title` as an error; whether the query worked.
    static bool Fill(tfs::VersionControlServer& server, const std::string& pattern, const std::string& scope,
                     QListWidget& names, QLabel& status, const char* title);
};

} // namespace vantrel::support
