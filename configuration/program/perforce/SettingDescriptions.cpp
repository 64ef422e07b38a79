/*
 * Finds a setting's description in a fixed table of exact, case-sensitive keys.
 */
#include "configuration/program/perforce/SettingDescriptions.h"

#include <map>

namespace vantrel::setwright::p4plugin {

std::optional<std::string> SettingDescriptions::Lookup(const std::string& key) {
    // The table is built on the first call and shared by later ones; the language makes that build
    // happen once even when several threads call.
    static const std::map<std::string, std::string> texts = {
        {"VCSessionSettingStartingChangelist",
         "The first Perforce changelist to migrate; 0 starts with the first changelist."},
        {"VCSessionSettingEndingChangelist",
         "The last Perforce changelist to migrate; 0 migrates up to the latest changelist."},
        {"VCSessionSettingTruncateCommentEndLineFeed",
         "Whether the line feed that ends a changelist's description is left out of the comment."},
    };
    const auto found = texts.find(key);
    if (found == texts.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace vantrel::setwright::p4plugin
