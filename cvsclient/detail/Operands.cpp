#include "cvsclient/detail/Operands.h"

#include "platform/core/Error.h"

namespace vantrel::cvs::detail {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

[[noreturn]] void Refuse(std::string_view what, std::string_view value, std::string_view why) {
    throw core::Error("The " + std::string(what) + " \"" + std::string(value) +
                      "\" cannot be passed to cvs: " + std::string(why));
}

} // namespace

bool IsRevisionNumber(std::string_view revision) {
    // [0-9]+(\.[0-9]+)+
    bool sawDot = false;
    bool inNumber = false;
    for (char c : revision) {
        if (IsDigit(c)) {
            inNumber = true;
        } else if (c == '.' && inNumber) {
            sawDot = true;
            inNumber = false;
        } else {
            return false;
        }
    }
    return sawDot && inNumber;
}

void CheckRevision(std::string_view revision) {
    if (IsRevisionNumber(revision))
        return;
    if (revision.empty() || !IsLetter(revision.front()))
        Refuse("revision", revision, "it is neither a revision number nor a tag name");
    for (char c : revision)
        if (!IsLetter(c) && !IsDigit(c) && c != '-' && c != '_')
            Refuse("revision", revision, "a tag name holds only letters, digits, '-' and '_'");
}

void CheckRepositoryPath(std::string_view path, std::string_view what) {
    if (path.empty())
        Refuse(what, path, "it is empty");
    if (path.front() == '/')
        Refuse(what, path, "it must be relative to the repository");
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f)
            Refuse(what, path, "it holds control characters");
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view segment = path.substr(start, end - start);
        if (segment.empty())
            Refuse(what, path, "it has an empty segment");
        if (segment == "..")
            Refuse(what, path, "it climbs out with \"..\"");
        start = end + 1;
    }
}

void CheckKeywordMode(std::string_view mode) {
    if (mode.size() > 4)
        Refuse("keyword mode", mode, "it is longer than four letters");
    for (char c : mode)
        if (!IsLetter(c))
            Refuse("keyword mode", mode, "it holds characters other than letters");
}

} // namespace vantrel::cvs::detail
