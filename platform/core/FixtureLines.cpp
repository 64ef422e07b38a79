/*
 * Splits fixture scripts into lines and words and passes each non-empty line to a callback.
 * ForEachFixtureLine drives the work: it tokenizes a line, runs the callback and turns errors from
 * either into a FixtureScriptError with file name and line number. The helpers can therefore throw
 * without knowing their position.
 */
#include "platform/core/FixtureLines.h"

#include "platform/core/CommandLine.h"
#include "platform/core/Files.h"

#include <sstream>

namespace vantrel::core {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// `bare` runs parallel to the result: an entry is false when any part of that word was quoted.
// Quotes may start inside a word, so a"b c"d is the single word ab cd.
std::vector<std::string> TokenizeFixtureLine(const std::string& line, FixtureEscapes escapes,
                                             std::vector<bool>& bare) {
    std::vector<std::string> words;
    bare.clear();
    std::string word;
    bool inWord = false, quoted = false, wasQuoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size()) {
                char n = line[++i];
                if (n == 'x' && escapes == FixtureEscapes::Bytes) {
                    // A digit past the end of the line counts as invalid. For \x41 the digits 4
                    // and 1 give 4 * 16 + 1 = 65, the letter A.
                    int high = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
                    int low = i + 2 < line.size() ? HexDigit(line[i + 2]) : -1;
                    if (high < 0 || low < 0)
                        throw FixtureLineError("\\x takes two hexadecimal digits");
                    word += static_cast<char>(high * 16 + low);
                    i += 2;
                } else if (n == '0' && escapes == FixtureEscapes::Bytes) {
                    word += '\0';
                } else {
                    // Any other escaped character stands for itself, which covers \" and \\.
                    // Without Bytes, \x and \0 give a plain x and 0.
                    word += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
                }
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        if (c == '"') {
            // Setting inWord here lets "" produce an empty word instead of nothing.
            quoted = inWord = wasQuoted = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) {
                words.push_back(word);
                bare.push_back(!wasQuoted);
            }
            word.clear();
            // A # starts a comment only between words; a#b stays one word.
            inWord = wasQuoted = false;
        } else if (c == '#' && !inWord) {
            break;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        throw FixtureLineError("a quoted text is not closed");
    if (inWord) {
        words.push_back(word);
        bare.push_back(!wasQuoted);
    }
    return words;
}

// Rethrown as a line error so that ForEachFixtureLine can add the position.
int FixtureNumber(const std::string& text, const std::string& what) {
    try {
        return Number(text, what);
    } catch (const UsageError& e) {
        throw FixtureLineError(e.what());
    }
}

std::string ReadFixtureScript(const std::string& path) {
    try {
        return ReadFile(path);
    } catch (const Error& e) {
        throw FixtureScriptError(path, 0, e.what());
    }
}

int ForEachFixtureLine(
    const std::string& text, const std::string& fileName, FixtureEscapes escapes,
    const std::function<void(const std::vector<std::string>& words, const std::vector<bool>& bare)>& run) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // getline removes only the \n, so a CRLF file would otherwise leave \r on the last word.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        try {
            std::vector<bool> bare;
            auto words = TokenizeFixtureLine(line, escapes, bare);
            if (!words.empty())
                run(words, bare);
        } catch (const FixtureLineError& e) {
            throw FixtureScriptError(fileName, number, e.what());
        } catch (const FixtureScriptError&) {
            // This error already carries a file and line, so wrapping it again would hide where it
            // arose.
            throw;
        } catch (const Error& e) {
            throw FixtureScriptError(fileName, number, e.what());
        }
    }
    // The number of lines read, blank and comment lines included; 0 for an empty text.
    return number;
}

} // namespace vantrel::core
