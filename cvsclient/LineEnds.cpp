/*
 * Reads a whole file into memory, converts it in one pass and replaces the file under its old
 * permission bits; the conversion itself works on bytes alone and touches no file.
 */
#include "cvsclient/LineEnds.h"

#include "platform/core/Error.h"
#include "platform/core/Files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vantrel::cvs {

std::string RewriteLineEndsInText(std::string_view bytes, std::string_view lineEnd) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A CR counts only with an LF right behind it, so with "\n" as the line end "a\r\r\nb"
        // becomes "a\r\nb": the first CR is copied and the second goes with its LF.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out += lineEnd;
            ++i;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

void RewriteLineEnds(const std::string& path, std::string_view lineEnd) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw core::Error("Cannot rewrite the line ends of \"" + path + "\": " + std::strerror(errno));
    std::string bytes = core::ReadFile(path);
    core::WriteFileAtomically(path, RewriteLineEndsInText(bytes, lineEnd), info.st_mode & 07777);
}

} // namespace vantrel::cvs
