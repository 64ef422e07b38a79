#pragma once

#include <string>
#include <string_view>

namespace vantrel::framework::detail {

// A download-cache entry is written atomically (a temporary file renamed into place) but without
// waiting for the disk, so after a power loss its name may stand for torn or empty content. Only
// a hash tells a sound entry from a torn one: the source's, when it names one, or else the
// SHA-256 of the content, kept in a hidden file beside the entry (".<entry name>.sha256": a cache
// name never starts with a dot, so it never meets another entry). An entry without either is
// never trusted; older versions wrote none (they flushed each entry instead), so such an entry is
// fetched again once and rewritten with its hash.

// What a look at a cache entry found.
struct CacheEntryCheck {
    enum class StateType {
        Missing,  // no entry
        Unhashed, // an entry without a hash file (an older version's, or one a crash cut short)
        Matches,  // an entry whose bytes match its hash
        Damaged,  // an entry whose bytes do not match, or that cannot be checked
    };
    StateType State = StateType::Missing;
    // Why a Damaged entry is not used.
    std::string Reason;
};

// The hash file of the entry at `entryPath`.
std::string CacheHashPath(const std::string& entryPath);

// Checks the entry at `entryPath` against `sourceHash` (the SHA-256 in lower-case hex the source
// names) or, when that is empty, against the entry's hash file. Never throws: an entry that
// cannot be read is Damaged.
CacheEntryCheck CheckCacheEntry(const std::string& entryPath, const std::string& sourceHash);

// Writes an entry with the content of the regular file `from`, then its hash file, both
// atomically (renamed into place: a link there is replaced, never followed) and unflushed.
void StoreCacheEntry(const std::string& from, const std::string& entryPath);
// The same for content held in memory (a link's text).
void StoreCacheEntryBytes(std::string_view bytes, const std::string& entryPath);

} // namespace vantrel::framework::detail
