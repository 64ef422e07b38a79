#pragma once

#include "platform/core/Error.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::core {

// What is wrong with one line of a fixture script; the script adds the file and the line.
struct FixtureLineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A line of a fixture script that cannot be applied: names the file and the line.
class FixtureScriptError : public Error {
public:
    FixtureScriptError(const std::string& file, int line, const std::string& message)
        : Error(file + ":" + std::to_string(line) + ": " + message), m_line(line) {}
    int Line() const { return m_line; }

private:
    int m_line;
};

// The backslash escapes a quoted fixture text knows: \" \\ \n \t \r, and with Bytes also \0 and
// \xNN (any byte). Any other escaped character stands for itself.
enum class FixtureEscapes { Text, Bytes };

// Words separated by blanks; "double quotes" keep blanks and read `escapes`; a word may be
// key=value with a quoted value. '#' outside a word starts a comment. `bare` tells, per word, that
// no part of it was quoted (so `file=x` can name a file where "file=x" is text).
std::vector<std::string> TokenizeFixtureLine(const std::string& line, FixtureEscapes escapes,
                                             std::vector<bool>& bare);

// The whole of `text` as a decimal int; FixtureLineError naming `what` otherwise.
int FixtureNumber(const std::string& text, const std::string& what);

// A script file's text; FixtureScriptError naming the file (line 0) when it cannot be read.
std::string ReadFixtureScript(const std::string& path);

// Calls `run` with the words of each line of `text` that has any ('\r\n' ends a line too). A
// FixtureLineError or core::Error from a line becomes a FixtureScriptError naming `fileName` and
// the line. Returns the number of the last line.
int ForEachFixtureLine(
    const std::string& text, const std::string& fileName, FixtureEscapes escapes,
    const std::function<void(const std::vector<std::string>& words, const std::vector<bool>& bare)>& run);

} // namespace vantrel::core
