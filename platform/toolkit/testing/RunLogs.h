#pragma once

// For converters' end-to-end tests: what a migration run left in its folder, read when a test
// needs to say why it failed.

#include "platform/core/Files.h"

#include <exception>
#include <filesystem>
#include <sstream>
#include <string>

namespace vantrel::toolkit::testing {

// The file's text; "" when it cannot be read (a run that never started).
inline std::string TextOrNothing(const std::string& path) {
    try {
        return core::ReadFile(path);
    } catch (const std::exception&) {
        return {};
    }
}

// The trace's lines that tell of an error, a warning or a failure, then every line of the run's
// own output; a file that is not there adds nothing.
inline std::string ProblemLines(const std::string& trace, const std::string& runLog) {
    std::string lines;
    for (const std::string& file : {trace, runLog}) {
        std::istringstream text(TextOrNothing(file));
        for (std::string line; std::getline(text, line);) {
            if (line.find("rror") != std::string::npos || line.find("arning") != std::string::npos ||
                line.find("failed") != std::string::npos || file == runLog) {
                lines += line + "\n";
            }
        }
    }
    return lines;
}

// The session message logs in the folder one after another: the .xml files whose names start
// with `prefix`, other than traces and user mappings.
inline std::string MessageLogsIn(const std::string& folder, const std::string& prefix) {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind(prefix, 0) == 0 &&
            name.find("trace") == std::string::npos && name.ends_with(".xml") &&
            name.find("users") == std::string::npos) {
            text += core::ReadFile(entry.path().string());
        }
    }
    return text;
}

} // namespace vantrel::toolkit::testing
