#include "support/PlaceholderReader.h"

#include "framework/CommonProvider.h"
#include "support/RefetchRecordParser.h"

#include <cstring>
#include <string_view>

namespace vantrel::support {

namespace {

using framework::CommonProvider;

// Up to `count` bytes more of the content.
std::string ReadUpTo(std::istream& in, std::size_t count) {
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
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
    // The header and its line end: a longer first line is no header, and is not read on.
    std::string text = ReadUpTo(content, header.size() + 2);
    std::size_t end = text.find('\n');
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::string_view first(text.data(), end);
    if (first.ends_with('\r')) {
        first.remove_suffix(1);
    }
    if (first != header) {
        return std::nullopt;
    }
    // The rest at once: one byte beyond the limit says the file is longer than a placeholder.
    text += ReadUpTo(content, MaxPlaceholderBytes + 1 - text.size());
    if (text.size() > MaxPlaceholderBytes) {
        return std::nullopt;
    }
    PlaceholderLines found;
    std::size_t start = 0;
    while (start < text.size() || start == 0) {
        end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        parser.AddLine(line);
        if (start > 0) {
            if (auto value = ValueOf(line, CommonProvider::PlaceHolderServerPathKey)) {
                found.ServerPath = std::move(*value);
            } else if (auto revision = ValueOf(line, CommonProvider::PlaceHolderRevisionKey)) {
                found.Revision = std::move(*revision);
            }
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (found.ServerPath.empty() || found.Revision.empty()) {
        return std::nullopt;
    }
    return found;
}

} // namespace vantrel::support
