#pragma once

#include "cvsclient/CVSClient.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::cvs {

// How one command runs: its folder, deadlines and where its standard output goes.
struct CVSClient::RunSettings {
    std::string Folder;
    std::chrono::milliseconds Timeout{0};    // whole run; 0 = none
    std::chrono::milliseconds Inactivity{0}; // longest silence; 0 = none
    std::optional<std::string> Stdin;        // none: /dev/null
    // When set, standard output goes here instead of into StdoutText (a log written to a file).
    std::function<void(std::string_view)> OnStdout;
    // The two streams through one pipe, so CombinedText is in the order cvs wrote it (a listing's
    // "Listing module:" headers come on stderr between the entries on stdout); StdoutText and
    // StderrText are then split from it by line.
    bool MergeStreams = false;
};

} // namespace vantrel::cvs
