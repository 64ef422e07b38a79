/*
 * Holds a fixed table of explanatory texts for session settings and finds one by its key.
 * Everything happens in Lookup, which builds the table on its first call and answers later calls
 * from the same one.
 */
#include "configuration/program/starbase/SettingDescriptions.h"

#include <map>

namespace vantrel::setwright::sbplugin {

// Keys are compared exactly, letter case and prefix included: "VCSessionSettingTimeResolutionView"
// finds its text, "TimeResolutionView" gives nothing.
std::optional<std::string> SettingDescriptions::Lookup(const std::string& key) {
    // Initialisation of a local static runs once even when several threads arrive together, and
    // the const map is only read afterwards, so lookups need no lock. A key entered twice raises
    // no error: the map keeps one entry for it, so check for an existing key before adding a text.
    static const std::map<std::string, std::string> texts = {
        {"VCSessionSettingLabelDiscoveryMode",
         "How labels are found: from the view labels (LabelViewBased), from the labels attached to "
         "each file revision (FileBased), or not at all (None)."},
        {"VCSessionSettingBlackListItems",
         "Items left out of the migration, separated by ';' (paths in the view, with '\\')."},
        {"VCSessionSettingStarBaseSDKCommunicationLogFile",
         "A file the StarBase client writes each request to, for finding faults."},
        {"VCSessionSettingSearchOnlyMappedFolders",
         "Whether only the mapped folders of each view are searched."},
        {"VCSessionSettingStandaloneBranchMode",
         "What a view without a mapped parent brings: all revisions of its items (AllRevisions) or "
         "only those made in the view (BranchedRevisionsOnly)."},
        {"VCSessionSettingAutomaticErrorPromptAction",
         "The answer given by itself when an item fails: none (ask), Abort, Retry or Ignore."},
        {"VCSessionSettingLabelUserMapping", "The user named as the owner of the migrated labels."},
        {"VCSessionSettingBranchedFileScanMode",
         "How far back a branched file's history is read: all revisions (AllRevisions) or up to the "
         "branch (StopAtBranchRoot). Written by hand only."},
        {"VCSessionSettingDeletedItemDiscoveryMode",
         "How deleted items are found (RecycleBin, None, Scan or PersistentScan). Written by hand only."},
        {"VCSessionSettingDeletedItemExternalScanFile",
         "The file the deleted-item scan reads from or keeps its results in. Written by hand only."},
        {"VCSessionSettingDisableOptimizations", "Whether the scan's look-up caches are switched off."},
        {"VCSessionSettingForceItemRevisionDisabled",
         "Whether the item revision records are ignored even when the server has them. Written by hand "
         "only."},
        {"VCSessionSettingItemDiscoveryConnectionRecycleInterval",
         "After how many items the item discovery logs on to the server anew."},
        {"VCSessionSettingLabelDiscoveryConnectionRecycleInterval",
         "After how many labels the label discovery logs on to the server anew."},
        {"VCSessionSettingTimeResolutionRename",
         "Seconds within which a rename and the changes beside it form one changeset."},
        {"VCSessionSettingTimeResolutionView",
         "Seconds within which the changes of a view form one changeset."},
    };
    // An unknown key is an ordinary result here, told apart from an empty text by the empty
    // optional; the caller must test it before using the value.
    const auto found = texts.find(key);
    if (found == texts.end()) {
        return std::nullopt;
    }
    // Returns a copy, so the caller may change its text without touching the table.
    return found->second;
}

} // namespace vantrel::setwright::sbplugin
