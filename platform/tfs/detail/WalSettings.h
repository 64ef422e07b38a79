#pragma once

#include <cstdint>
#include <string>

namespace vantrel::tfs::detail {

// How the store connection's write-ahead log is copied back into the database. A checkpoint
// writes every page that the commits since the last one changed and syncs the log and the
// database; as a collection grows, each commit changes pages of its own (the latest entries of
// each busy item in every index, new leaves of the content hash index), so checkpoints after
// every thousand pages, SQLite's default, copy ever more distinct pages and wait on ever more
// syncs. Sixteen times as many pages between checkpoints lets later commits rewrite the same pages
// in the log, and the syncs come a sixteenth as often. A process that dies still loses nothing it
// committed; a power cut may lose the commits since the log was last synced, as before, which are
// now up to a checkpoint's worth (the check-in token tells a caller where it stopped).
inline constexpr int WalCheckpointPages = 16384;
// After a checkpoint the log file is cut back to this size when one large transaction (a branch of
// a whole tree) made it larger, so the disk it takes stays bounded.
inline constexpr std::int64_t WalFileLimitBytes = std::int64_t{64} * 1024 * 1024;
// The statements that set both on a connection (the store's; the benchmark's yardstick takes them too).
extern const std::string WalSettingsSql;

} // namespace vantrel::tfs::detail
