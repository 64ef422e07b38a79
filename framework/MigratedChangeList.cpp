/*
 * Keeps the migrated change numbers in one sorted vector without repeats, so the nearest lower
 * number can be found by binary search. Load appends the rows of the conversion history and
 * restores the order once at the end, while Add keeps the order at each insert. AtOrBelow relies
 * on that order and changes nothing.
 */
#include "framework/MigratedChangeList.h"

#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"

#include <algorithm>
#include <charconv>

namespace vantrel::framework {

namespace {

std::optional<int> ParseNumber(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Takes the whole text or nothing: "12" gives 12, while "", "12a" and a number too large for
    // int give no value.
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
                                m_numbers.push_back(*number);
                            }
                            return true;
                        });
    // The sort must come first, since unique drops only neighbouring repeats: 7, 3, 7 becomes 3,
    // 7.
    std::sort(m_numbers.begin(), m_numbers.end());
    m_numbers.erase(std::unique(m_numbers.begin(), m_numbers.end()), m_numbers.end());
    m_loaded = true;
}

void MigratedChangeList::Add(int number) {
    // Changes are migrated in order, so this is nearly always an append.
    if (m_numbers.empty() || number > m_numbers.back()) {
        m_numbers.push_back(number);
        return;
    }
    const auto at = std::lower_bound(m_numbers.begin(), m_numbers.end(), number);
    // `number` is not above the last element here, so lower_bound cannot return end().
    if (*at != number) {
        m_numbers.insert(at, number);
    }
}

std::optional<int> MigratedChangeList::AtOrBelow(int number) const {
    const auto above = std::upper_bound(m_numbers.begin(), m_numbers.end(), number);
    if (above == m_numbers.begin()) {
        return std::nullopt;
    }
    // With 3, 7 and 9, asking for 8 stops at 9 and steps back to 7; asking for 2 stops at begin()
    // and has no answer.
    return *std::prev(above);
}

} // namespace vantrel::framework
