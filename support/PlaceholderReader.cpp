#include "support/PlaceholderReader.h"

#include "framework/CommonProvider.h"
#include "support/RefetchRecordParser.h"

#include <cstring>
#include <string_view>

namespace vantrel::support {

namespace {

using framework::CommonProvider;

// One line of at most `limit` bytes without its "\n" or "\r\n"; false at the end of the content
// or when the line is longer (then `line` is left incomplete).
bool ReadLine(std::istream& in, std::string& line, std::size_t limit, std::size_t& used) {
    line.clear();
    char c = 0;
    bool any = false;
    while (in.get(c)) {
        any = true;
        if (++used > limit) {
            return false;
        }
        if (c == '\n') {
            break;
        }
        line += c;
    }
    if (!any) {
        return false;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

// The value of a "key=value" line for that key, if it is one.
std::optional<std::string> ValueOf(const std::string& line, const char* key) {
    const std::size_t length = std::strlen(key);
    if (line.size() <= length || line.compare(0, length, key) != 0 ||
        line[length] != CommonProvider::PlaceHolderSeparator) {
        return std::nullopt;
    }
    return line.substr(length + 1);
}

} // namespace

std::optional<PlaceholderLines> PlaceholderReader::Read(std::istream& content, RefetchRecordParser& parser) {
    parser.Reset();
    const std::string_view header = CommonProvider::PlaceHolderHeader;
    std::string line;
    std::size_t used = 0;
    // The header and its line end: a longer first line is no header, and is not read on.
    if (!ReadLine(content, line, header.size() + 2, used) || line != header) {
        return std::nullopt;
    }
    parser.AddLine(line);
    PlaceholderLines found;
    while (true) {
        const std::size_t before = used;
        if (!ReadLine(content, line, MaxPlaceholderBytes, used)) {
            if (used > MaxPlaceholderBytes) {
                return std::nullopt;
            }
            if (used == before) {
                break;
            }
        }
        parser.AddLine(line);
        if (auto value = ValueOf(line, CommonProvider::PlaceHolderServerPathKey)) {
            found.ServerPath = std::move(*value);
        } else if (auto revision = ValueOf(line, CommonProvider::PlaceHolderRevisionKey)) {
            found.Revision = std::move(*revision);
        }
    }
    if (found.ServerPath.empty() || found.Revision.empty()) {
        return std::nullopt;
    }
    return found;
}

} // namespace vantrel::support
