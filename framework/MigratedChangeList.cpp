#include "framework/MigratedChangeList.h"

#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"

#include <charconv>

namespace vantrel::framework {

namespace {

std::optional<int> ParseNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

void MigratedChangeList::Load(toolkit::DataAccessManager& database, const std::string& sessionId) {
    database.ForEachRow(toolkit::Statements::MigratedSourceChangeIds,
                        {toolkit::SqlParameter::Text("SessionId", sessionId)},
                        [&](const toolkit::SqlRow& row) {
                            if (const auto number = ParseNumber(row.Text(0))) {
                                m_numbers.insert(*number);
                            }
                            return true;
                        });
    m_loaded = true;
}

std::optional<int> MigratedChangeList::AtOrBelow(int number) const {
    auto above = m_numbers.upper_bound(number);
    if (above == m_numbers.begin()) {
        return std::nullopt;
    }
    return *std::prev(above);
}

} // namespace vantrel::framework
