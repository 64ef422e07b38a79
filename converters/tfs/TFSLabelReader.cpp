/*
 * Reads labels from the source server and turns them into changesets of type Tag, with one Label
 * item for each mapped item version. Candidates are collected per history root, and a label can
 * then be matched against a range of changesets by the versions it holds. Item reading goes
 * through one paged loop that passes on mapped items only and lets its callback stop early. A
 * label is built whole or in pages; both ways end in the same builder, which sorts the items and
 * hands them to the folder expansion. Pages are cut at folders where possible, because a folder
 * can only be compared when all its content is present.
 */
#include "converters/tfs/TFSLabelReader.h"

#include "converters/tfs/TFSFolderChangeExpansion.h"
#include "converters/tfs/TFSMappingHelper.h"
#include "converters/tfs/TFSPageCut.h"
#include "platform/core/ServerPath.h"
#include "platform/tfs/VersionControlServer.h"

#include <algorithm>
#include <map>
#include <set>

namespace vantrel::converters::tfs {

// The range never reaches past what has been analysed. With an analysed mark of 320, an end mark
// of 500 gives 320, one of 200 gives 200, and 0, meaning no end, gives 320.
TFSLabelRange TFSLabelRange::ForRun(int low, int endMark, int analysedMark) {
    TFSLabelRange range;
    range.Low = low;
    range.High = endMark > 0 ? std::min(endMark, analysedMark) : analysedMark;
    return range;
}

TFSLabelReader::TFSLabelReader(const vantrel::tfs::VersionControlServer& source,
                               const toolkit::VersionControlSession& session, TFSLabelRules rules,
                               TFSFolderChangeExpansion& expansion)
    : m_source(source), m_session(session), m_rules(std::move(rules)), m_expansion(expansion) {}

// The scope keeps labels of the same name apart: REL1 in $/A becomes REL1@$/A. Without a scope the
// key is the bare name.
std::string TFSLabelReader::MigratedLabelKey(const std::string& translatedName, const std::string& scope) {
    return scope.empty() ? translatedName : translatedName + "@" + scope;
}

bool TFSLabelReader::IsMapped(const std::string& path) const {
    return !path.empty() && TFSMappingHelper::FindMapping(path, &m_session).has_value();
}

// Returns the labels still to be migrated, each once by its id even when several roots answer it.
// A rule that is not set lets the label through: no filter, no translation, nothing migrated
// before. The filter sees the source name, while the check for earlier migration uses the
// translated one.
std::vector<vantrel::tfs::VersionControlLabel>
TFSLabelReader::CollectLabels(const std::vector<std::string>& historyRoots) const {
    std::vector<vantrel::tfs::VersionControlLabel> kept;
    std::set<int> keptIds;
    for (const std::string& root : historyRoots) {
        for (auto& label : m_source.QueryLabels(LabelNamePattern, root, {}, false)) {
            if (keptIds.contains(label.LabelId)) {
                continue;
            }
            if (m_rules.PassesNameFilter && !m_rules.PassesNameFilter(label.Name)) {
                continue;
            }
            const std::string translated =
                m_rules.TranslateName ? m_rules.TranslateName(label.Name) : label.Name;
            // A label migrated before labels were told apart by scope was recorded by name alone.
            if (m_rules.WasMigrated && (m_rules.WasMigrated(MigratedLabelKey(translated, label.Scope)) ||
                                        m_rules.WasMigrated(translated))) {
                continue;
            }
            keptIds.insert(label.LabelId);
            kept.push_back(std::move(label));
        }
    }
    return kept;
}

// Hands the label's mapped items to the callback until it returns false or the label ends.
// Unmapped items still count towards a page, so the callback may get fewer items than were read.
// The callback gets a mutable item and may move from it.
void TFSLabelReader::ReadMappedItems(const vantrel::tfs::VersionControlLabel& label, int pageSize,
                                     const std::function<bool(vantrel::tfs::Item&)>& take) const {
    std::string afterPath;
    int afterId = 0;
    for (;;) {
        auto page = m_source.QueryLabelItems(label.Name, label.Scope, afterPath, afterId, pageSize);
        if (page.empty()) {
            return;
        }
        // The next page starts after this path and id. They are taken before the callbacks run,
        // since a callback may move the last item away, and from the last item read, mapped or
        // not.
        afterPath = page.back().ServerItem;
        afterId = page.back().ItemId;
        for (auto& item : page) {
            if (IsMapped(item.ServerItem) && !take(item)) {
                return;
            }
        }
        // A short page is the last one and saves a query. When the item count is an exact multiple
        // of the page size, the empty page above ends the loop instead.
        if (page.size() < static_cast<std::size_t>(pageSize)) {
            return;
        }
    }
}

// Picks the first version of the label with at least one mapped item in the range and none above
// it. For a range of 100 to 200, items at 90 and 150 qualify, as older ones do no harm, while 150
// and 210 give no result. A version with only older items is passed over.
std::optional<vantrel::tfs::VersionControlLabel>
TFSLabelReader::FindLabelInRange(const vantrel::tfs::VersionControlLabel& label,
                                 const TFSLabelRange& range) const {
    // Set once for the whole call: a version that showed an item above the range before any in
    // range means that no later version can be chosen.
    bool inRange = false;
    bool above = false;
    for (auto& version : m_source.QueryLabels(label.Name, label.Scope, {}, false)) {
        // The server also answers labels of the same name whose scope overlaps this one; they are
        // labels of their own, collected and migrated on their own.
        if (!core::ServerPathEquals(version.Scope, label.Scope)) {
            continue;
        }
        ReadMappedItems(version, m_pageSize, [&](const vantrel::tfs::Item& item) {
            if (range.Contains(item.ChangesetId)) {
                inRange = true;
            } else if (range.IsAbove(item.ChangesetId)) {
                // One item above the range already rules the version out, so the rest of its items
                // are not read.
                above = true;
                return false;
            }
            return true;
        });
        if (inRange && !above) {
            return std::move(version);
        }
        if (inRange && above) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Passes the label on in changesets of at most m_pageSize items, so a large label is never held
// whole. A label without mapped items yields no page at all.
void TFSLabelReader::BuildLabelPages(
    const vantrel::tfs::VersionControlLabel& label,
    const std::function<void(const std::shared_ptr<TFSChangeset>&)>& take) const {
    std::vector<vantrel::tfs::Item> page;
    ReadMappedItems(label, m_pageSize, [&](vantrel::tfs::Item& item) {
        if (page.size() >= static_cast<std::size_t>(m_pageSize)) {
            // The outermost folder after the page's first item whose subtree goes on with this
            // item starts the next page: it collapses only where its whole content is at hand.
            const auto pathOf = [](const vantrel::tfs::Item& i) -> const std::string& {
                return i.ServerItem;
            };
            const auto isFolder = [](const vantrel::tfs::Item& i) { return i.IsFolder(); };
            const std::size_t cut = PageCut(page, item.ServerItem, pathOf, isFolder);
            // The tail is moved out before the page is shortened, as resizing would destroy it.
            // With a page size of 4 holding $/A, $/B, $/B/1 and $/B/2, and $/B/3 next, the cut is
            // 1: $/A goes out alone and the next page begins with the folder $/B.
            std::vector<vantrel::tfs::Item> next(std::make_move_iterator(page.begin() + cut),
                                                 std::make_move_iterator(page.end()));
            page.resize(cut);
            const bool firstGoesOn = FirstGoesOn(page, item.ServerItem, pathOf, isFolder);
            take(BuildPage(label, std::move(page), firstGoesOn));
            page = std::move(next);
        }
        page.push_back(std::move(item));
        return true;
    });
    // Nothing follows the last page, so its first folder is complete as far as this page goes and
    // may be compared.
    if (!page.empty()) {
        take(BuildPage(label, std::move(page), false));
    }
}

// Builds the whole label as one changeset, holding all its mapped items in memory. Unlike the
// paged way, it returns a changeset even when no item is mapped.
std::shared_ptr<TFSChangeset>
TFSLabelReader::BuildLabelChangeset(const vantrel::tfs::VersionControlLabel& label) const {
    std::vector<vantrel::tfs::Item> items;
    ReadMappedItems(label, m_pageSize, [&](vantrel::tfs::Item& item) {
        items.push_back(std::move(item));
        return true;
    });
    return BuildPage(label, std::move(items), false);
}

std::shared_ptr<TFSChangeset> TFSLabelReader::BuildPage(const vantrel::tfs::VersionControlLabel& label,
                                                        std::vector<vantrel::tfs::Item> items,
                                                        bool firstGoesOn) const {
    auto changeset = std::make_shared<TFSChangeset>();
    changeset->SetName(label.Name);
    changeset->SetLabelName(label.Name);
    changeset->SetLabelScope(label.Scope);
    changeset->SetAuthor(label.OwnerName);
    changeset->SetDate(label.LastModifiedDate);
    changeset->SetComment(label.Comment);
    changeset->SetType(framework::CommonChangesetType::Tag);

    // One object per source changeset of the page, shared by its items.
    std::map<int, std::shared_ptr<TFSChangeset>> sources;
    auto& files = changeset->Files();
    files.reserve(items.size());
    // Not compared with the server's content, which would read the whole of it.
    std::set<const TFSHistoryItem*> partial;
    for (auto& version : items) {
        auto item = std::make_shared<TFSHistoryItem>();
        item->SetName(version.ServerItem);
        item->SetItemType(version.IsFolder() ? framework::CommonItemType::Folder
                                             : framework::CommonItemType::File);
        item->SetRevision(std::to_string(version.ChangesetId));
        item->SetDate(version.CheckinDate);
        item->SetChangeKind(framework::CommonChangeKind::Label);
        item->SetChangeset(changeset);
        // The look-up creates an empty entry for a number not seen before, which is filled at
        // once. Three items at changeset 17 thus share one object.
        auto& source = sources[version.ChangesetId];
        if (!source) {
            source = std::make_shared<TFSChangeset>();
            source->SetChangesetId(version.ChangesetId);
            source->SetDate(version.CheckinDate);
            source->SetType(framework::CommonChangesetType::File);
        }
        item->SetEffectiveChangeset(source);
        // The effective changeset is referred to weakly; the item keeps it alive.
        item->HoldChangeset(source);
        // The version is moved into the item last, since the lines above still read its path,
        // number and date.
        item->SetItem(std::move(version));
        // An empty list marks the first item of the page, the only one whose content can go on
        // past it. The set holds addresses, so the later sort does not disturb it.
        if (firstGoesOn && files.empty()) {
            partial.insert(item.get());
        }
        files.push_back(std::move(item));
    }
    items.clear();
    changeset->SortFiles();
    m_expansion.ExpandFolderChanges(*changeset, framework::CommonChangeKind::Label, partial);
    return changeset;
}

} // namespace vantrel::converters::tfs
