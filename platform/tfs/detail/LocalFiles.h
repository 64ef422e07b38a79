#pragma once

#include <string>
#include <string_view>

namespace vantrel::tfs::detail {

// The workspace's files on disk. A get writes files read-only, as the server's client does, so an
// edit that was never pended cannot slip in unnoticed.
struct LocalFiles {
    static void Write(const std::string& path, std::string_view content, bool readOnly);
    static void MakeWritable(const std::string& path);
    static void MakeReadOnly(const std::string& path);
    // The same for a regular file (not a link) whose mode the caller has just read.
    static void MakeReadOnly(const std::string& path, unsigned mode);
    // The same through a descriptor of that file.
    static void MakeReadOnly(int fd, unsigned mode);
    static bool IsWritableFile(const std::string& path);
    enum class Type { Missing, File, Folder, Other };
    // What is at the path, in one look (links are not followed).
    static Type Kind(const std::string& path);
    static bool Exists(const std::string& path);
    static bool IsDirectory(const std::string& path);
    // Removes a file (never a folder tree: workspace folders are left for the user).
    static void RemoveFile(const std::string& path);
    // Removes a folder only when it is empty.
    static void RemoveEmptyFolder(const std::string& path);
    static void Move(const std::string& from, const std::string& to);
};

} // namespace vantrel::tfs::detail
