/*
 * Maps the description keys of the Subversion settings to the texts shown for them.
 * SVNSessionSettings passes each key through Lookup while it builds its property descriptors, so
 * the keys here must match the ones used there letter for letter.
 */
#include "configuration/program/subversion/SettingDescriptions.h"

#include <map>

namespace vantrel::setwright::subversionplugin {

std::optional<std::string> SettingDescriptions::Lookup(const std::string& key) {
    // Built on the first call and kept for the rest of the run; the language makes that first
    // construction thread-safe, and later calls just read.
    static const std::map<std::string, std::string> texts = {
        {"VCSessionSettingStartingChangeset", "The first revision to migrate; 0 starts with revision 1."},
        {"VCSessionSettingEndingChangeset",
         "The last revision to migrate; 0 migrates up to the newest revision."},
        {"VCSessionSettingOptimizeFolderScan",
         "Whether a copied folder is taken as one branch instead of reading every item below it."},
        {"VCSessionSettingIgnoreKeywordSubstitution",
         "Whether files are fetched without expanding their svn:keywords."},
        {"VCSessionSettingExternalsHandler",
         "What happens to svn:externals: ignored, written into a file, or written with translated paths."},
        {"VCSessionSettingFileDownloadTimeout",
         "Seconds a file download may take before it counts as failed."},
        {"VCSessionSettingTagFolders",
         "The repository folders whose sub-folders are tags, separated by ';'; each tag becomes a label."},
        {"VCSessionSettingIncludeTagPathInLabelName", "Whether a label's name holds the tag's folder path."},
        {"VCSessionSettingPrefetchChangesetCacheSize", "How many revisions the analysis reads ahead."},
        {"VCSessionSettingConvertedChangesetCacheSize", "How many analysed revisions are kept in memory."},
    };
    const auto found = texts.find(key);
    // An unknown or misspelt key is no error: the caller gets nullopt, and the setting appears
    // without a description.
    if (found == texts.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace vantrel::setwright::subversionplugin
