#pragma once

#include "platform/core/Sqlite.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrel::core {

// A store's prepared statements, kept for the life of its connection and found by their text, so
// that each is prepared once. Declare it after the database it prepares on, so that its
// statements are finalised before the connection closes.
class StatementCache {
public:
    // The statement of this text on the database, prepared the first time it is asked for; wrap
    // it in a Cursor, which resets it.
    SqliteStatement& Get(SqliteDatabase& db, std::string_view sql);
    // The texts prepared so far, in no particular order.
    std::vector<std::string> Texts() const;

private:
    // Hashed: every statement of every request is found here by its text, and many texts share
    // long beginnings that an ordered map compares again at each level.
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>, TextHash, std::equal_to<>> m_statements;
};

// Resets a cached statement when the scope ends, whatever happens inside.
class Cursor {
public:
    explicit Cursor(SqliteStatement& statement) : m_statement(statement) {}
    ~Cursor() { m_statement.Reset(); }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;
    SqliteStatement* operator->() { return &m_statement; }
    SqliteStatement& operator*() { return m_statement; }

private:
    SqliteStatement& m_statement;
};

} // namespace vantrel::core
