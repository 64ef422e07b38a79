#pragma once

#include <string>

namespace vantrel::tfs::detail {

// The server's rules for names: each breach throws its own exception type (docs/tfs-store.md).
struct PathRules {
    static constexpr std::size_t MaxFolderPath = 247; // UTF-16 code units
    static constexpr std::size_t MaxFilePath = 258;
    static constexpr std::size_t MaxLabelName = 63;

    static void ValidateServerPath(const std::string& path, bool isFolder);
    static void ValidateLabelName(const std::string& name);
};

} // namespace vantrel::tfs::detail
