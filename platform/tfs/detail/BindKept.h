#pragma once

#include "platform/core/Sqlite.h"

#include <string>

namespace vantrel::tfs::detail {

// Binds a text without copying it, for the statements every pend and check-in runs many times:
// the text must stay as it is until the statement's run ends, which its Cursor's reset marks (the
// reset clears every binding). A temporary cannot be bound this way.
void BindKept(core::SqliteStatement& statement, int index, const std::string& text);
void BindKept(core::SqliteStatement& statement, int index, std::string&& text) = delete;

} // namespace vantrel::tfs::detail
