/*
 * Turns a placeholder's text pairs into a migration item: it checks that the keys are present,
 * parses the two numbers strictly, then hands the values to the endpoint's own three-argument
 * overload. A bad record throws before that overload is called.
 */
#include "framework/IMigrationItemFactory.h"

#include "framework/CommonProvider.h"
#include "platform/toolkit/MigrationException.h"

#include <charconv>
#include <optional>

namespace vantrel::framework {

namespace {

// std::from_chars skips no leading space and takes no plus sign, and the end check rejects
// trailing characters: "12" gives 12, while "12a", "+12" and the out-of-range "2147483648" give
// nothing.
std::optional<std::int32_t> ParseInt32(const std::string& text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::shared_ptr<toolkit::IMigrationItem>
IMigrationItemFactory::CreateMigrationItem(const PlaceholderRecord& record) {
    // Checking every key first means the at() calls below cannot throw std::out_of_range.
    for (const char* key : {CommonProvider::PlaceHolderViewKey, CommonProvider::PlaceHolderItemIdKey,
                            CommonProvider::PlaceHolderViewVersionKey}) {
        if (!record.Pairs.contains(key)) {
            throw toolkit::MigrationException("The placeholder lacks its " + std::string(key) + " line.");
        }
    }
    const std::string& versionText = record.Pairs.at(CommonProvider::PlaceHolderViewVersionKey);
    const auto version = ParseInt32(versionText);
    if (!version) {
        throw toolkit::MigrationException("The placeholder's view version '" + versionText +
                                          "' is not a number.");
    }
    const std::string& idText = record.Pairs.at(CommonProvider::PlaceHolderItemIdKey);
    const auto id = ParseInt32(idText);
    if (!id) {
        throw toolkit::MigrationException("The placeholder's item id '" + idText + "' is not a number.");
    }
    return CreateMigrationItem(record.Pairs.at(CommonProvider::PlaceHolderViewKey), *id, *version);
}

} // namespace vantrel::framework
