/*
 * Resolves a setting's key to its description text from a fixed in-memory table, which
 * TFSSessionSettings uses to fill its property descriptors.
 */
#include "configuration/program/tfs/SettingDescriptions.h"

#include <map>

namespace vantrel::setwright::tfsplugin {

std::optional<std::string> SettingDescriptions::Lookup(const std::string& key) {
    // Built once, on the first call, and shared by later ones. Keys match exactly, including case.
    static const std::map<std::string, std::string> texts = {
        {"VCSessionSettingChangesetCacheSize",
         "How many changes of the source's changesets the analysis keeps in memory at once."},
        {"VCSessionSettingEndingChangeset",
         "The last source changeset to migrate; 0 migrates up to the latest changeset."},
        {"VCSessionSettingStartingChangeset",
         "The first source changeset to migrate; 0 starts with the first changeset."},
        {"VCSessionSettingUseSlotmodeMappings", "Whether the source is read through its slot-mode mappings."},
    };
    const auto found = texts.find(key);
    // An unknown key is an ordinary result, not an error: the caller gets an empty optional and
    // can tell it from an empty text.
    if (found == texts.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace vantrel::setwright::tfsplugin
