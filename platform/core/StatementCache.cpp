#include "platform/core/StatementCache.h"

namespace vantrel::core {

SqliteStatement& StatementCache::Get(SqliteDatabase& db, std::string_view sql) {
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return *found->second;
    auto statement = std::make_unique<SqliteStatement>(db.Prepare(sql));
    auto& ref = *statement;
    m_statements.emplace(std::string(sql), std::move(statement));
    return ref;
}

std::vector<std::string> StatementCache::Texts() const {
    std::vector<std::string> texts;
    for (const auto& [sql, statement] : m_statements)
        texts.push_back(sql);
    return texts;
}

} // namespace vantrel::core
