#pragma once

#include "converters/tfs/TFSChangeset.h"
#include "platform/tfs/Label.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::tfs {
class VersionControlServer;
}
namespace vantrel::toolkit {
class VersionControlSession;
}

namespace vantrel::converters::tfs {

class TFSFolderChangeExpansion;

// The changesets a label may name: Low..High, both included; no High = no upper bound.
struct TFSLabelRange {
    int Low = 0;
    std::optional<int> High;

    // The range of a run: from the label range start up to the lower of the end mark (0 = none)
    // and the last analysed changeset. A label on versions the run has not analysed would be
    // labelled against the wrong target version and then never redone, so it waits for a later run.
    static TFSLabelRange ForRun(int low, int endMark, int analysedMark);

    bool Contains(int changeset) const { return changeset >= Low && (!High || changeset <= *High); }
    bool IsAbove(int changeset) const { return High && changeset > *High; }
};

// What the session decides about a label name. The one key that says a label was migrated is its
// translated name: the label's change group is named by it (so the conversion history records it
// when the group completes), and collecting asks for it.
struct TFSLabelRules {
    // The session's label-name include and exclude filters, on the source name.
    std::function<bool(std::string_view name)> PassesNameFilter;
    // The session's label-name translation (rename pairs, prefix).
    std::function<std::string(const std::string& name)> TranslateName;
    // Whether the conversion history records a label under this translated name.
    std::function<bool(const std::string& translatedName)> WasMigrated;
};

// Reads the labels of the source server that lie over the session's history roots and turns each
// label whose versions fall into the label range into one label changeset: a TFSChangeset of type
// Tag whose items are the labelled versions of mapped items, folders standing for their content
// where it matches (TFSFolderChangeExpansion, kind Label).
class TFSLabelReader {
public:
    // Queried label names: every label.
    static constexpr const char* LabelNamePattern = "*";
    // Mapped label items per page: a label is read, turned into label changesets and saved a page
    // at a time, so a label of a large tree is never held whole. The setting of this key changes it.
    static constexpr int LabelPageSize = 500;
    static constexpr const char* LabelPageSizeSettingKey = "LabelPageSize";
    // What names a migrated label in the conversion history (its group's name): the translated
    // name and the source scope, since the server tells labels apart by both.
    static std::string MigratedLabelKey(const std::string& translatedName, const std::string& scope);

    // Everything is borrowed for the reader's life.
    TFSLabelReader(const vantrel::tfs::VersionControlServer& source,
                   const toolkit::VersionControlSession& session, TFSLabelRules rules,
                   TFSFolderChangeExpansion& expansion);

    // The candidate labels (without items) over the history roots, each label once, in the order
    // first found: those the filters pass and the conversion history does not record.
    std::vector<vantrel::tfs::VersionControlLabel>
    CollectLabels(const std::vector<std::string>& historyRoots) const;

    // Taken into 1..1,048,576.
    void SetPageSize(int size) { m_pageSize = std::clamp(size, 1, 1 << 20); }
    int PageSize() const { return m_pageSize; }

    // The version of the label (its name and scope, without items) to migrate, when one is in
    // range: an item on a mapped path in range, and none above the range.
    std::optional<vantrel::tfs::VersionControlLabel>
    FindLabelInRange(const vantrel::tfs::VersionControlLabel& label, const TFSLabelRange& range) const;

    // The label changesets of a label version, one per page of its mapped items, each handed to
    // `take` before the next page is read. Together they label what the label holds. A page ends
    // before a folder whose subtree it cannot hold whole, so that the folder can still stand for
    // its content in the next page.
    void BuildLabelPages(const vantrel::tfs::VersionControlLabel& label,
                         const std::function<void(const std::shared_ptr<TFSChangeset>&)>& take) const;

    // The whole label version as one label changeset.
    std::shared_ptr<TFSChangeset> BuildLabelChangeset(const vantrel::tfs::VersionControlLabel& label) const;

private:
    bool IsMapped(const std::string& path) const;
    // Calls `take` with each item of the label on a mapped path, in page order, reading `pageSize`
    // items at a time; `take` returns false to stop.
    void ReadMappedItems(const vantrel::tfs::VersionControlLabel& label, int pageSize,
                         const std::function<bool(vantrel::tfs::Item&)>& take) const;
    // `firstGoesOn`: the page's first item is a folder whose content goes on in the next page.
    std::shared_ptr<TFSChangeset> BuildPage(const vantrel::tfs::VersionControlLabel& label,
                                            std::vector<vantrel::tfs::Item> items, bool firstGoesOn) const;

    const vantrel::tfs::VersionControlServer& m_source;
    const toolkit::VersionControlSession& m_session;
    TFSLabelRules m_rules;
    TFSFolderChangeExpansion& m_expansion;
    int m_pageSize = LabelPageSize;
};

} // namespace vantrel::converters::tfs
