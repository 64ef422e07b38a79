/*
 * Finds timestamped names beside a file, either to move a damaged file there or to name a new one.
 * Both functions split off the suffix, add a tag and count up until a name is free.
 */
#include "framework/detail/FileSetAside.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::framework::detail {

namespace {

// UTC to the second, so two calls within one second get the same stamp and rely on the attempt
// number.
std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// "a.db" with suffix ".db" gives "a"; a path without the suffix is kept whole.
std::string Stem(const std::string& path, const std::string& suffix) {
    if (path.size() >= suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return path.substr(0, path.size() - suffix.size());
    }
    return path;
}

std::string Candidate(const std::string& stem, const std::string& tag, int attempt,
                      const std::string& suffix) {
    // Attempt 0 has no number; attempt 1 gives "<stem><tag>-1<suffix>".
    return stem + tag + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + suffix;
}

} // namespace

std::optional<std::string> SetFileAside(const std::string& path, const std::string& suffix) {
    const std::string stem = Stem(path, suffix);
    const std::string tag = ".damaged-" + Stamp();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string target = Candidate(stem, tag, attempt, suffix);
        // A plain rename() would replace an existing target: never over an earlier copy.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            return target;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // The file system cannot rename without replacing; link() refuses an existing target.
            if (::link(path.c_str(), target.c_str()) == 0) {
                // If the old name cannot be removed, the new one is withdrawn, leaving the file as
                // it was.
                if (::unlink(path.c_str()) != 0) {
                    ::unlink(target.c_str());
                    return std::nullopt;
                }
                return target;
            }
        }
        // This errno may come from link as well; only a taken name is worth another attempt.
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string UnusedSiblingName(const std::string& path, const std::string& suffix) {
    const std::string stem = Stem(path, suffix);
    const std::string tag = "." + Stamp();
    struct stat info {};
    for (int attempt = 0;; ++attempt) {
        const std::string target = Candidate(stem, tag, attempt, suffix);
        // lstat rather than stat, so a dangling link counts as a taken name. Nothing is created
        // here, so the name is not reserved.
        if (::lstat(target.c_str(), &info) != 0 && errno == ENOENT) {
            return target;
        }
    }
}

} // namespace vantrel::framework::detail
