#pragma once

#include "converters/starteam/ViewScanState.h"

#include <cstdint>
#include <map>
#include <string>

namespace vantrel::converters::starteam {

// The file in which the deleted-item probing keeps what it learned between runs: per item id,
// the view it was seen or found deleted in and whether it was found deleted. Binary,
// little-endian: "STHP", version 1, the entry count, then per entry (ascending item id) the item
// id, the view id, a complete byte, the excluded count and the excluded view ids.
class DeletedItemScanFile {
public:
    static constexpr const char* Suffix = ".stscan";
    static constexpr const char* BackupSuffix = ".bak";
    static constexpr std::int32_t Version = 1;

    // The file of one server in `folder`: a file-safe name of "ADDRESS:PORT" and the suffix, so
    // an address can never name a path of its own.
    static std::string PathFor(const std::string& folder, const std::string& address, int port);

    // Adds the file's entries to `states` (an id already there keeps its state). False when the
    // file does not exist. A bad signature or version, a truncated file or a count larger than
    // the rest of the file can hold throws std::runtime_error; the entries read before it stay.
    static bool Read(const std::string& path, std::map<std::int32_t, ViewScanState>& states);

    // Writes the states atomically; the file it replaces is kept at the backup path first.
    static void Write(const std::string& path, const std::map<std::int32_t, ViewScanState>& states);
};

} // namespace vantrel::converters::starteam
