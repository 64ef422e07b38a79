/*
 * Fills a map of scan states from a comma-separated list of items. Read checks each line as a
 * whole, with Number parsing its fields, and enters an item only when all of them are good. After
 * the last good line it closes the gaps between this file's ids. Both steps only add, so a state
 * already in the map wins.
 */
#include "converters/starteam/DeletedItemExternalList.h"

#include "platform/core/Files.h"
#include "platform/core/Text.h"

#include <charconv>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

namespace vantrel::converters::starteam {

namespace {

// The whole text must be one number: "12x" and values beyond 32 bits give nothing.
std::optional<std::int32_t> Number(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

} // namespace

bool DeletedItemExternalList::HasExtension(const std::string& path) {
    const std::string lower = core::ToLowerAscii(path);
    const std::string_view extension = Extension;
    return lower.size() > extension.size() && lower.ends_with(extension);
}

void DeletedItemExternalList::Read(const std::string& path, std::map<std::int32_t, ViewScanState>& states,
                                   std::set<std::int32_t>& listed,
                                   const std::function<void(int, const std::string&)>& warn) {
    std::istringstream lines(core::ReadFile(path));
    std::vector<std::int32_t> listedInFile;
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (core::Trim(line).empty())
            continue;
        std::vector<std::int32_t> values;
        bool readable = true;
        // Empty fields are skipped, so "5,7,1," still counts as three values.
        for (const std::string& part : core::Split(line, ',')) {
            const std::string trimmed = core::Trim(part);
            if (trimmed.empty())
                continue;
            const std::optional<std::int32_t> value = Number(trimmed);
            readable = readable && value.has_value();
            if (value)
                values.push_back(*value);
        }
        if (!readable || values.size() != 3) {
            warn(number, line);
            break;
        }
        const std::int32_t viewId = values[0];
        // If an id occurs twice, its first line decides the state.
        states.try_emplace(values[1], viewId, viewId, values[2] != -1);
        listed.insert(values[1]);
        listedInFile.push_back(values[1]);
    }
    // The gaps between listed ids hold nothing to look for.
    const std::set<std::int32_t> listedHere(listedInFile.begin(), listedInFile.end());
    // The set sorts the ids, whatever their order in the file. Listed ids 3 and 6 add 4 and 5;
    // nothing is added below the first or above the last.
    for (auto id = listedHere.begin(); id != listedHere.end() && std::next(id) != listedHere.end(); ++id)
        for (std::int32_t gap = *id + 1; gap < *std::next(id); ++gap)
            states.try_emplace(gap, ViewScanState::NoViews, ViewScanState::NoViews, false);
}

} // namespace vantrel::converters::starteam
