/*
 * Holds the help texts of the CVS session settings in one table, which CVSSessionSettings queries
 * while it builds its property list.
 */
#include "configuration/program/cvs/SettingDescriptions.h"

#include <map>

namespace vantrel::setwright::cvsplugin {

// Returns a copy of the text, or no value for an unknown key, so a setting without an entry simply
// has no description.
std::optional<std::string> SettingDescriptions::Lookup(const std::string& key) {
    // Built once, at the first call, and only read afterwards. Each key is "VCSessionSetting"
    // followed by the exact property name, so a new property needs an entry here. The default of
    // 32 quoted for FetchAheadRevisions repeats DefaultFetchAheadRevisions and has to change with
    // it.
    static const std::map<std::string, std::string> texts = {
        {"VCSessionSettingSaveParsedChangeLog",
         "Whether the changesets parsed from the CVS log are saved to a file in the working directory."},
        {"VCSessionSettingSkipCVSInitialize",
         "Whether the working directory is used as it is: no log-in, no new checkout."},
        {"VCSessionSettingCachedChangeLog",
         "A saved log file to read instead of fetching the module's log from the server."},
        {"VCSessionSettingSkipChangeLogErrors",
         "Whether a log that cvs ended with errors is still read, as far as it goes."},
        {"VCSessionSettingCaseDifferenceHandler",
         "What happens to paths that differ only in letter case: kept (Ignore) or the later spelling "
         "dropped while the first is alive (DropDuplicateFiles)."},
        {"VCSessionSettingIgnoreDefaultVendorBranch",
         "Whether the vendor branch of imports is left out of branches and labels."},
        {"VCSessionSettingLineEndingBinaryOverrides",
         "File extensions, separated by ';', whose files are fetched in binary mode, so that no "
         "line-ending mapping touches them."},
        {"VCSessionSettingFetchAheadRevisions",
         "How many file revisions of the changesets still to migrate are fetched from the server ahead "
         "of their check-in, while earlier ones are checked in (32 by default; 0 fetches nothing ahead)."},
        {"VCSessionSettingFileDownloadTimeout",
         "Seconds a file download may take before it counts as failed."},
        {"VCSessionSettingLabelUserMapping", "The user named as the owner of the labels made from CVS tags."},
    };
    const auto found = texts.find(key);
    // The search is exact and case-sensitive.
    if (found == texts.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace vantrel::setwright::cvsplugin
