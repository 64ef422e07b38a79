/*
 * Derives a content file's path from its hash and writes the file only once.
 */
#include "platform/core/ContentFiles.h"

#include "platform/core/Files.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace vantrel::core {

std::string ContentFilePath(const std::string& storeFolder, const std::string& hash) {
    return (fs::path(storeFolder) / "content" / hash.substr(0, 2) / hash).string();
}

void WriteContentFile(const std::string& storeFolder, const std::string& hash, std::string_view bytes) {
    const fs::path path = ContentFilePath(storeFolder, hash);
    CreateDirectories(path.parent_path().string());
    std::error_code ec;
    // An existing file is kept without comparing its bytes; if the existence check fails, the file
    // counts as absent and is written.
    if (!fs::exists(path, ec))
        WriteFileAtomically(path.string(), bytes);
}

} // namespace vantrel::core
