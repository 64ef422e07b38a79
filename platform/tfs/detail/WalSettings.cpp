/*
 * Joins both limits into one text of two statements, which the Store constructor runs on its
 * connection.
 */
#include "platform/tfs/detail/WalSettings.h"

namespace vantrel::tfs::detail {

const std::string WalSettingsSql = "PRAGMA wal_autocheckpoint = " + std::to_string(WalCheckpointPages) +
                                   "; PRAGMA journal_size_limit = " + std::to_string(WalFileLimitBytes);

} // namespace vantrel::tfs::detail
