// One revision's log entry becomes its revision changeset: a history item per mapped changed path.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/SVNProvider.h"
#include "converters/subversion/SVNVersionControlSession.h"
#include "converters/subversion/detail/ItemKinds.h"
#include "converters/subversion/detail/RepositoryPaths.h"
#include "platform/svn/SvnErrors.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::subversion {

using detail::RecursiveKinds;
using framework::CommonChangeKind;
using framework::CommonItemType;
using toolkit::TraceManager;

namespace {

// SQL Server's earliest date: an older one (or none) cannot be back-dated.
core::DateTime EarliestDate() {
    return core::DateTime::FromUtcParts(1753, 1, 1, 0, 0, 0);
}

} // namespace

CommonChangeKind SVNAnalysisEngine::ChangeKindOf(const svn::ChangedPath& change) {
    const bool copy = change.IsCopy();
    const bool samePath = copy && change.CopyFromPath == change.Path;
    switch (change.Action) {
    case svn::ChangeAction::Add:
        // An added path copied from its own earlier self is an Undelete: /trunk/a from /trunk/a@7.
        // Copied from /trunk/b it is a Branch, and with no copy source a plain Add.
        return !copy      ? CommonChangeKind::Add
               : samePath ? CommonChangeKind::Undelete
                          : CommonChangeKind::Branch;
    case svn::ChangeAction::Delete:
        return CommonChangeKind::Delete;
    case svn::ChangeAction::Modify:
        return copy && !samePath ? CommonChangeKind::Branch : CommonChangeKind::Edit;
    case svn::ChangeAction::Replace:
        // The same path is not told apart here: a replacement with a copy source is a Branch even
        // when it comes from its own path.
        return copy ? CommonChangeKind::Branch : CommonChangeKind::Edit;
    default:
        return CommonChangeKind::None;
    }
}

// Walks back one revision at a time, with a property request for each, until one has a date that
// parses and is not before 1753. The result lies 4 ms after that date, so the undated revision
// comes behind it; when none is found, as for revision 1, it is the earliest date.
core::DateTime SVNAnalysisEngine::FallbackRevisionDate(int revision) {
    // Down to revision 1: a revision 2 without a date must still come after revision 1.
    for (int earlier = revision - 1; earlier >= 1; --earlier) {
        const auto text = m_provider.Client()->GetRevisionProperty(UrlOf("/"), earlier, "svn:date");
        if (!text) {
            continue;
        }
        if (const auto date = core::DateTime::TryParseIso(*text); date && *date >= EarliestDate()) {
            return date->AddMilliseconds(4);
        }
    }
    return EarliestDate();
}

const std::vector<svn::ChangedPath>& SVNAnalysisEngine::EffectiveChangedPaths(const svn::LogEntry& entry) {
    // Only the last revision's paths are kept. The returned reference points into that slot, so a
    // call for another revision overwrites what an earlier caller still holds.
    if (m_lastEffective.first == entry.Revision) {
        return m_lastEffective.second;
    }
    const int revision = static_cast<int>(entry.Revision);
    std::vector<svn::ChangedPath> paths = entry.ChangedPaths;
    // Made when a change above a mapped source asks for it: most revisions have none.
    std::map<std::string, std::size_t> present;
    const auto index = [&]() -> std::map<std::string, std::size_t>& {
        if (present.empty()) {
            for (std::size_t i = 0; i < paths.size(); ++i) {
                present[paths[i].Path] = i;
            }
        }
        return present;
    };
    // A folder above a mapped source that is deleted, replaced or copied into place changes the
    // mapped folder the same way; the log names only the folder above it.
    for (const svn::ChangedPath& change : entry.ChangedPaths) {
        const bool copied = change.IsCopy() && change.Action != svn::ChangeAction::Modify;
        if (change.Action != svn::ChangeAction::Delete && change.Action != svn::ChangeAction::Replace &&
            !copied) {
            continue;
        }
        if (IsMapped(change.Path)) {
            continue;
        }
        for (const auto& mapping : Session()->Mappings()) {
            std::string source = mapping.Source;
            // A source such as /proj/trunk/ is trimmed to match the log's paths, which have no
            // trailing slash; the root stays "/".
            while (source.size() > 1 && source.back() == '/') {
                source.pop_back();
            }
            if (mapping.Cloak || !m_matcher.IsBelow(source, change.Path)) {
                continue;
            }
            const bool existedBefore = revision > 1 && NodeExists(source, revision - 1);
            if (const auto own = index().find(source); own != present.end()) {
                svn::ChangedPath& record = paths[own->second];
                // The log already names the mapped folder, so no second record is made. If /proj
                // was replaced and /proj/trunk, which existed before, was added again, the Add
                // becomes a Replace, since the old folder went away with its parent.
                if (change.Action == svn::ChangeAction::Replace && record.Action == svn::ChangeAction::Add &&
                    existedBefore) {
                    record.Action = svn::ChangeAction::Replace;
                }
                continue;
            }
            svn::ChangedPath derived;
            derived.Path = source;
            derived.Kind = svn::NodeKind::Directory;
            if (change.Action == svn::ChangeAction::Delete) {
                if (!existedBefore) {
                    continue;
                }
                derived.Action = svn::ChangeAction::Delete;
            } else if (change.IsCopy() && NodeExists(source, revision)) {
                derived.Action = existedBefore ? svn::ChangeAction::Replace : svn::ChangeAction::Add;
                // The copy source follows from the folder above: /proj copied from /old makes
                // /proj/trunk a copy of /old/trunk.
                derived.CopyFromPath = change.CopyFromPath + source.substr(change.Path.size());
                derived.CopyFromRevision = change.CopyFromRevision;
            } else if (existedBefore) {
                // Replaced without the mapped folder: it is gone; a new one has a record of its own.
                derived.Action = svn::ChangeAction::Delete;
            } else {
                continue;
            }
            // Recorded so that a second change above the same source, or a second mapping of it,
            // finds this record instead of adding another. Indexes stay valid when push_back moves
            // the elements; the sort below ends their use.
            present[source] = paths.size();
            paths.push_back(std::move(derived));
        }
    }
    // Derived records were appended at the end; sorting by segment brings a folder ahead of its
    // contents.
    std::stable_sort(paths.begin(), paths.end(), [](const svn::ChangedPath& a, const svn::ChangedPath& b) {
        return SegmentLess()(a.Path, b.Path);
    });
    m_lastEffective.first = revision;
    m_lastEffective.second = std::move(paths);
    return m_lastEffective.second;
}

SVNAnalysisEngine::ItemPtr
SVNAnalysisEngine::CreateHistoryItem(const ChangesetPtr& revision, const svn::ChangedPath& change,
                                     CommonChangeKind kind, bool withPrevious,
                                     const std::map<std::string, svn::ChangedPath, SegmentLess>& copies) {
    const int r = revision->Revision();
    auto item = std::make_shared<SVNHistoryItem>();
    item->SetChangeItem(change);
    item->SetName(change.Path);
    std::string copyPath = change.CopyFromPath;
    svn::RevisionNumber copyRevision = change.CopyFromRevision;
    CommonItemType type = CommonItemType::File;
    if (kind == CommonChangeKind::Delete) {
        const svn::ChangedPath* enclosing = nullptr;
        // Picks the innermost copied folder around the deleted path, the one with the longest
        // path, because its source is the closest origin of the deleted item.
        for (const auto& [path, copy] : copies) {
            if (m_matcher.IsBelow(change.Path, path) &&
                (!enclosing || path.size() > enclosing->Path.size())) {
                enclosing = &copy;
            }
        }
        if (enclosing) {
            // Deleted inside a folder copied in this revision: the delete takes the copy's source.
            copyPath = enclosing->CopyFromPath + change.Path.substr(enclosing->Path.size());
            // With /trunk/b copied from /trunk/a@11, deleting /trunk/b/x takes /trunk/a/x at 11 as
            // its source and gains Rename if that path is mapped. A copy without a positive source
            // revision counts as taken from the revision before.
            copyRevision = enclosing->CopyFromRevision > 0 ? enclosing->CopyFromRevision : r - 1;
            if (IsMapped(copyPath)) {
                kind |= CommonChangeKind::Rename;
            }
            type = GetItemType(copyPath, static_cast<int>(copyRevision));
        } else {
            const auto known = detail::ItemTypeOf(change.Kind);
            // The path is gone at r, so an unknown type is asked for at r - 1.
            type = known ? *known : GetItemType(change.Path, r - 1);
        }
    } else {
        const auto known = detail::ItemTypeOf(change.Kind);
        type = known ? *known : GetItemType(change.Path, r);
    }
    item->SetChangeKind(kind);
    item->SetItemType(type);
    item->SetRecursive(type == CommonItemType::Folder && framework::HasAnyKind(kind, RecursiveKinds));
    item->SetRevision(std::to_string(r));
    item->SetDate(revision->Date());
    if (withPrevious && !copyPath.empty()) {
        item->SetPreviousRevision(SVNHistoryItem::MakePreviousRevision(copyPath, copyRevision, type));
    }
    item->SetChangeset(revision);
    revision->Files().push_back(item);
    return item;
}

// The order of steps matters: the date is settled before any item is made, since CreateHistoryItem
// copies it; the copies are collected before the items, because deletes are looked up in them; and
// classification runs once the loop over the paths has made its items and tags. The caller's tags
// are cleared first, so earlier contents are lost.
SVNAnalysisEngine::ChangesetPtr SVNAnalysisEngine::BuildChangesets(const svn::LogEntry& entry,
                                                                   std::vector<ChangesetPtr>& tags) {
    Session()->ThrowIfAborted();
    const auto building = std::chrono::steady_clock::now();
    tags.clear();
    const int revision = static_cast<int>(entry.Revision);
    ChangesetPtr changeset = SVNChangeset::FromLogEntry(entry);
    if (!entry.Date || *entry.Date < EarliestDate()) {
        changeset->SetDate(FallbackRevisionDate(revision));
    }
    if (entry.ChangedPaths.empty()) {
        StoreConverted(revision, changeset, tags);
        return changeset;
    }
    // Everything that outlives this call is in the changeset: the classification of an older
    // revision may run inside this one.
    const std::vector<svn::ChangedPath> paths = EffectiveChangedPaths(entry);
    std::map<std::string, svn::ChangedPath, SegmentLess> copies;
    for (const svn::ChangedPath& change : paths) {
        if (!change.IsCopy()) {
            continue;
        }
        // Keeps just the copies that a delete in the same revision bears on: a delete of the
        // source, of a folder above the source, or of something inside the copy. Deleting /trunk/a
        // while /trunk/b is copied from it qualifies; a lone branch of /trunk does not.
        const bool related = std::any_of(paths.begin(), paths.end(), [&](const svn::ChangedPath& other) {
            return other.Action == svn::ChangeAction::Delete &&
                   (other.Path == change.CopyFromPath || m_matcher.IsBelow(change.CopyFromPath, other.Path) ||
                    m_matcher.IsBelow(other.Path, change.Path));
        });
        if (related) {
            copies.emplace(change.Path, change);
        }
    }
    std::string tag, rest;
    LabelMap labels;
    for (const svn::ChangedPath& change : paths) {
        // Deletes come before copies so that a replaced folder first loses its old tags and then
        // receives those of its source. Both steps run for unmapped paths too, as a change high in
        // the tree can reach tags below it.
        if (change.Action == svn::ChangeAction::Delete || change.Action == svn::ChangeAction::Replace) {
            DeleteTagsBelow(changeset, change.Path, tags, labels);
        }
        if (change.IsCopy() && change.Action != svn::ChangeAction::Modify) {
            CopyTagsInto(changeset, change, tags, labels);
        }
        if (IsMapped(change.Path)) {
            CreateHistoryItem(changeset, change, ChangeKindOf(change), true, copies);
        } else if (SplitBranchPath(change.Path, tag, rest)) {
            // A path in a tag folder is cloaked: its changes become labels, not files.
            SetBreadcrumb("tag", nullptr);
            HandleTagPath(changeset, change, tags, labels);
        }
    }
    try {
        ClassifyRevision(changeset, copies);
    } catch (const std::exception& failure) {
        // Logged here while the breadcrumb still names the last step reached. The rethrow keeps
        // the exception's type, and this call stores nothing for the revision.
        TraceManager::TraceError("The classification of revision " + std::to_string(revision) +
                                 " failed at " + Breadcrumb() + ": " + failure.what());
        throw;
    }
    // Tag changesets left without files are dropped before the store and the caller see them.
    tags.erase(std::remove_if(tags.begin(), tags.end(),
                              [](const ChangesetPtr& tag) { return tag->ReadOnlyFiles().empty(); }),
               tags.end());
    StoreConverted(revision, changeset, tags);
    ++m_statistics.ChangesetsBuilt;
    m_statistics.BuildTime += std::chrono::steady_clock::now() - building;
    return changeset;
}

// Copies the item's fields instead of formatting them, so the text is put together only when
// Breadcrumb is called and shows the kind the item had at this step, even if it changes later.
void SVNAnalysisEngine::SetBreadcrumb(std::string_view step, const ItemPtr& item) {
    m_breadcrumbStep.assign(step);
    // Without an item, the name and revision of an earlier one stay in the fields; this flag keeps
    // Breadcrumb from printing them.
    m_breadcrumbHasItem = item != nullptr;
    if (item) {
        m_breadcrumbName.assign(item->Name());
        m_breadcrumbRevision.assign(item->Revision());
        m_breadcrumbKind = framework::ToInt(item->ChangeKind());
    }
}

std::string SVNAnalysisEngine::Breadcrumb() const {
    // As SVNHistoryItem::ToString gave it when the step was set.
    std::string text = m_breadcrumbStep + " ";
    if (m_breadcrumbHasItem) {
        text += m_breadcrumbName + "@" + m_breadcrumbRevision + " (" + std::to_string(m_breadcrumbKind) + ")";
    }
    return text;
}

} // namespace vantrel::converters::subversion
