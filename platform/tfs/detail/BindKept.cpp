/*
 * Hands SQLite the text's own pointer and byte length; std::string::data is never null, so an
 * empty text binds as an empty string and not as NULL.
 */
#include "platform/tfs/detail/BindKept.h"

#include <sqlite3.h>

namespace vantrel::tfs::detail {

void BindKept(core::SqliteStatement& statement, int index, const std::string& text) {
    const int rc =
        sqlite3_bind_text64(statement.Handle(), index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        core::CheckSqlite(rc, sqlite3_db_handle(statement.Handle()),
                          "Binding parameter " + std::to_string(index) + " of '" +
                              sqlite3_sql(statement.Handle()) + "'");
}

} // namespace vantrel::tfs::detail
