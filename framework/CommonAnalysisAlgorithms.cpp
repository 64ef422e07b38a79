/*
 * Holds the steps of the change-action algorithms that do not depend on the item type, so the
 * class template can call them as plain functions. ThrowUnhandledChange builds its message with
 * DescribeHistoryItem, while TargetPathOf works apart from them on the session's folder mappings.
 */
#include "framework/CommonAnalysisAlgorithms.h"

#include "framework/CommonVersionControlSession.h"
#include "framework/ResourceStrings.h"
#include "framework/detail/MessagePattern.h"
#include "platform/toolkit/MigrationException.h"

#include <algorithm>

namespace vantrel::framework {

std::string DescribeHistoryItem(const HistoryItemBase& item) {
    std::string text = "\"" + item.Name() + "\"";
    if (!item.Revision().empty()) {
        text += " (revision " + item.Revision() + ", change kind " +
                std::to_string(ToInt(item.ChangeKind())) + ")";
    } else {
        text += " (change kind " + std::to_string(ToInt(item.ChangeKind())) + ")";
    }
    return text;
}

void ThrowUnhandledChange(const HistoryItemBase* item) {
    if (!item) {
        throw std::invalid_argument("item must not be null");
    }
    throw toolkit::VersionControlMigrationException(
        detail::FormatPattern(ResourceStrings::UnknownChangeTypeDuringAnalysis(),
                              {DescribeHistoryItem(*item)}),
        false);
}

// With the mapping /src to $/Proj and / as both separators, /src/b.txt leaves b.txt, its parent
// equals the mapping's source, and the result is $/Proj/b.txt.
std::optional<std::string> TargetPathOf(toolkit::VersionControlSession* session, std::string_view sourcePath,
                                        const std::optional<std::string>& branch, char sourceSeparator,
                                        char targetSeparator) {
    // The cast also gives null for a null session, so both cases end in nullopt.
    auto* common = dynamic_cast<CommonVersionControlSession*>(session);
    if (!common || sourcePath.empty()) {
        return std::nullopt;
    }
    // Presence decides, not content: an empty branch string still selects the branch lookup.
    const auto mapping =
        branch ? common->GetMappingForPath(sourcePath, *branch) : common->GetMappingForPath(sourcePath);
    if (!mapping) {
        return std::nullopt;
    }
    const PathMatcher& matcher = common->GetPathMatcher();
    const std::string& source = mapping->Source;

    // The prefix is cut by length, without comparing it. The min keeps substr from throwing when
    // the mapping's source is longer than the path, as /src/ is for /src.
    std::string_view relative = sourcePath.substr(std::min(source.size(), sourcePath.size()));
    while (!relative.empty() && relative.front() == sourceSeparator) {
        relative.remove_prefix(1);
    }
    const auto lastSeparator = sourcePath.rfind(sourceSeparator);
    const std::string_view parent =
        lastSeparator == std::string_view::npos ? std::string_view() : sourcePath.substr(0, lastSeparator);

    std::string target = mapping->Target;
    // The empty test must stay ahead of source.back(), which needs at least one character.
    const bool joins = source == std::string(1, sourceSeparator) || matcher.PathsEqual(source, sourcePath) ||
                       matcher.StartsWithNotEqual(source, sourcePath) || matcher.IsBelow(parent, source) ||
                       source.empty() || matcher.PathsEqual(parent, source) ||
                       // A source that ends in the separator has its direct children join with one.
                       source.back() == sourceSeparator;
    // A path equal to the mapping's source has nothing left, so the target is returned without a
    // trailing separator; a target that already ends in one does not get a second.
    if (joins && !relative.empty() && (target.empty() || target.back() != targetSeparator)) {
        target += targetSeparator;
    }
    std::string rest(relative);
    // Only the remainder is converted; the mapping's target is used as it stands.
    std::replace(rest.begin(), rest.end(), sourceSeparator, targetSeparator);
    return target + rest;
}

} // namespace vantrel::framework
