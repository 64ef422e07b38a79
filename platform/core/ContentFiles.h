#pragma once

#include <string>
#include <string_view>

namespace vantrel::core {

// Where a store keeps a content too large for its row: <store>/content/<first two hex digits of
// the hash>/<hash>. Stored stores are laid out so; changing it loses their contents.
std::string ContentFilePath(const std::string& storeFolder, const std::string& hash);

// Writes the content's file unless it is there already. Call it before writing the row that names
// the file, so that a rolled-back write leaves at most an orphan file, never a row without one.
void WriteContentFile(const std::string& storeFolder, const std::string& hash, std::string_view bytes);

} // namespace vantrel::core
