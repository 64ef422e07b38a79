#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

namespace vantrel::support {

class RefetchRecordParser;

// The server path and revision a placeholder file stands for.
struct PlaceholderLines {
    std::string ServerPath;
    std::string Revision;
};

// Recognises a placeholder in a file's content, read as a stream. A file is one only when its
// first line is CommonProvider::PlaceHolderHeader and later lines give a non-empty server path and
// revision ("ServerPath=", "Revision=", the last of each counts); a migrated file that merely holds
// such lines is not. Reading stops after a first line that is not the header, and after
// MaxPlaceholderBytes: a placeholder is a few short lines, so no file is read whole.
class PlaceholderReader {
public:
    static constexpr std::size_t MaxPlaceholderBytes = 64 * 1024;

    // Hands every line (without its line end) to the parser after Reset; nothing when the content
    // is no placeholder.
    static std::optional<PlaceholderLines> Read(std::istream& content, RefetchRecordParser& parser);
};

} // namespace vantrel::support
