#include "platform/core/Error.h"
#include "platform/core/Files.h"
#include "platform/core/Hashing.h"

namespace vantrel::core {

std::string SafeJoin(const std::string& base, std::string_view relative) {
    if (base.empty()) {
        throw PathError("Cannot join '" + std::string(relative) + "' under an empty base folder");
    }
    if (base.find('\0') != std::string::npos || relative.find('\0') != std::string_view::npos) {
        throw PathError("A path holds a NUL byte: '" + std::string(relative) + "'");
    }
    std::string result = base;
    while (result.size() > 1 && result.back() == '/') {
        result.pop_back();
    }
    // Leading separators go with the empty segments, so "/etc" lands under the base.
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find('/', start);
        if (end == std::string_view::npos) {
            end = relative.size();
        }
        std::string_view segment = relative.substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == ".") {
            continue;
        }
        if (segment == "..") {
            throw PathError("The path '" + std::string(relative) + "' would leave its base folder " + base);
        }
        if (result.back() != '/') {
            result += '/';
        }
        result += segment;
    }
    return result;
}

namespace {

bool KeepsAsIs(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// Room under NAME_MAX (255) for a suffix such as ".xml" or ".tmp-<16 hex>" added by callers.
constexpr std::size_t MaxSafeNameLength = 160;

} // namespace

std::string FileSafeName(std::string_view id) {
    if (id.empty()) {
        throw PathError("An empty id has no file name");
    }
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string name;
    name.reserve(id.size());
    for (std::size_t i = 0; i < id.size(); ++i) {
        const auto c = static_cast<unsigned char>(id[i]);
        if (KeepsAsIs(c) && !(i == 0 && c == '.')) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += Hex[c >> 4];
            name += Hex[c & 0x0F];
        }
    }
    if (name.size() <= MaxSafeNameLength) {
        return name;
    }
    // '~' never appears in an escaped name, so a shortened name cannot equal a full one.
    const std::string digest = Sha256Hex(id);
    std::size_t head = MaxSafeNameLength - digest.size() - 1;
    // Do not cut an escape in half.
    for (std::size_t back = 1; back <= 2 && head >= back; ++back) {
        if (name[head - back] == '%') {
            head -= back;
            break;
        }
    }
    return name.substr(0, head) + "~" + digest;
}

} // namespace vantrel::core
