// The history reading of the TFS analysis engine: history roots, the paged scan of changeset
// numbers, the walk from changeset to changeset and the building of changesets and their items.
#include "converters/tfs/TFSAnalysisEngine.h"
#include "converters/tfs/TFSMappingHelper.h"
#include "converters/tfs/TFSSourceAnalysisAlgorithms.h"
#include "converters/tfs/TFSVersionControlSession.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Text.h"
#include "platform/tfs/Exceptions.h"
#include "platform/tfs/VersionControlPath.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

namespace vantrel::converters::tfs {

namespace {

using framework::CommonChangeKind;
using framework::HasAnyKind;
using vantrel::tfs::VersionControlPath;
using vantrel::tfs::VersionSpec;

// A bare "$" counts as the top as well as the root folder, because ParentOf cuts "$/A" down to "$"
// and not to "$/".
bool IsTop(const std::string& path) {
    return path.empty() || path == "$" || VersionControlPath::Equals(path, VersionControlPath::RootFolder);
}

// Works on the text alone and asks no server: "$/A/B" gives "$/A", "$/A" gives "$", and a path
// with no slash gives an empty string. IsTop accepts both of the last two, so a climb from parent
// to parent ends there.
std::string ParentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

// Builds the smallest set of source paths whose full-recursion history covers the mappings. It
// collects the distinct uncloaked sources, drops those lying below another, then checks each with
// the server and climbs from a missing one to its parent. The result can therefore cover more than
// the mappings do, and items outside them are sorted out later by IsChangeMapped. Roots with no
// existing ancestor stay in the result and are also kept in m_unverifiedRoots.
std::vector<std::string> TFSAnalysisEngine::HistoryRoots() {
    std::vector<std::string> roots;
    for (const auto& mapping : Session()->Mappings()) {
        if (mapping.Cloak || mapping.Source.empty() || mapping.Source == "$") {
            continue;
        }
        if (std::none_of(roots.begin(), roots.end(), [&](const std::string& root) {
                return core::ServerPathEquals(root, mapping.Source);
            })) {
            roots.push_back(mapping.Source);
        }
    }
    // Removes only what lies strictly below the given path. The equality test keeps the path
    // itself, which IsServerPathAtOrBelow would otherwise match too.
    const auto removeNested = [](std::vector<std::string>& list, const std::string& under) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const std::string& root) {
                                      return !core::ServerPathEquals(root, under) &&
                                             core::IsServerPathAtOrBelow(root, under);
                                  }),
                   list.end());
    };
    // The loop runs over a copy because removeNested erases from the list itself. The look-up
    // skips a root that an earlier pass has already removed: with $/A/B and $/A, the second
    // removes the first.
    for (const auto& root : std::vector<std::string>(roots)) {
        if (std::find(roots.begin(), roots.end(), root) != roots.end()) {
            removeNested(roots, root);
        }
    }

    // Verify each root, replacing a missing one by its nearest existing ancestor. A root with
    // none stays unverified; the others are still verified.
    std::vector<std::string> verified;
    std::vector<std::string> unverifiable;
    // Each replacement changes the roots, so the pass starts again from a fresh copy. The verified
    // and unverifiable lists outlive the restart, so a root already settled is not asked for
    // twice. It ends because each replacement is a shorter path: a missing $/A/B/C becomes $/A/B,
    // then $/A, whose parent is the top.
    for (bool restart = true; restart;) {
        restart = false;
        for (const auto& root : std::vector<std::string>(roots)) {
            const auto known = [&](const std::vector<std::string>& list) {
                return std::find(list.begin(), list.end(), root) != list.end();
            };
            if (known(verified) || known(unverifiable)) {
                continue;
            }
            bool exists = false;
            // Every VersionControlException counts as a missing root, not just an item that is not
            // found; other exceptions leave the method.
            try {
                m_server->GetItem(root);
                exists = true;
            } catch (const vantrel::tfs::VersionControlException&) {
            }
            if (exists) {
                verified.push_back(root);
                continue;
            }
            const std::string parent = ParentOf(root);
            if (IsTop(parent)) {
                toolkit::TraceManager::TraceWarning(
                    "The history root " + root +
                    " does not exist and has no existing parent; it is used as is.");
                unverifiable.push_back(root);
                continue;
            }
            roots.erase(std::find(roots.begin(), roots.end(), root));
            // The parent may already be a root through an earlier replacement, and a second entry
            // would have its history scanned twice.
            if (std::none_of(roots.begin(), roots.end(),
                             [&](const std::string& r) { return core::ServerPathEquals(r, parent); })) {
                roots.push_back(parent);
            }
            // The parent can lie above roots that were unrelated to the missing one. They are
            // covered by it now, so they leave both lists, and the parent itself is verified in
            // the next pass.
            removeNested(roots, parent);
            removeNested(verified, parent);
            restart = true;
            break;
        }
    }
    m_unverifiedRoots = unverifiable;
    return roots;
}

// Adds to m_collected the number of each changeset that touches a history root, from the given
// lower bound up to the upper one. A bound of 0 or less leaves that end open. Only the numbers are
// kept; NextChangeset reads the changesets themselves one at a time.
void TFSAnalysisEngine::ScanHistory(int from, int to) {
    const std::optional<VersionSpec> versionFrom =
        from > 0 ? std::optional<VersionSpec>(VersionSpec::Changeset(from)) : std::nullopt;
    // Paging ends at the lower bound: never an inverted range, never changeset 0.
    const int floor = std::max(from, 1);
    const auto roots = HistoryRoots();
    if (!roots.empty() && m_unverifiedRoots.size() == roots.size()) {
        // Nothing mapped exists in the source: a wrong mapping, not an empty history.
        throw toolkit::MigrationException(
            "None of the mapped source paths exists in the source collection: " + core::Join(roots, ", ") +
            ".");
    }
    for (const auto& root : roots) {
        std::optional<VersionSpec> versionTo =
            to > 0 ? std::optional<VersionSpec>(VersionSpec::Changeset(to)) : std::nullopt;
        // The lowest number seen belongs to one root. Carried over to the next root, it could end
        // that root's paging after its first page.
        int lowest = INT_MAX;
        bool any = false;
        while (true) {
            Session()->ThrowIfAborted();
            std::vector<vantrel::tfs::Changeset> page;
            try {
                page =
                    m_server->QueryHistory(root, VersionSpec::Latest(), 0, vantrel::tfs::RecursionType::Full,
                                           {}, versionFrom, versionTo, m_historyPageSize, false, m_slotMode);
            } catch (const vantrel::tfs::ItemNotFoundException&) {
                // Either way only this root's scan ends: a root unknown from the start adds
                // nothing, and one that is no longer found at an older bound keeps the numbers
                // already collected.
                if (!any) {
                    break;
                }
                page.clear();
            }
            if (page.empty()) {
                break;
            }
            any = true;
            for (const auto& changeset : page) {
                m_collected.push_back(changeset.ChangesetId);
                lowest = std::min(lowest, changeset.ChangesetId);
            }
            if (lowest <= floor) {
                break;
            }
            // Pages walk backwards through history. If the lowest number so far is 245, the next
            // query ends at 244, so no changeset is read twice for one root. The floor test above
            // ensures this bound is at least the lower one.
            versionTo = VersionSpec::Changeset(lowest - 1);
        }
    }
    // A changeset that touches two roots is collected once for each. Sorting makes the duplicates
    // neighbours for unique, and NextChangeset's binary search depends on the ascending order.
    std::sort(m_collected.begin(), m_collected.end());
    m_collected.erase(std::unique(m_collected.begin(), m_collected.end()), m_collected.end());
    Verbose("The history scan found " + std::to_string(m_collected.size()) + " changesets");
}

// Returns the changeset after the current mark, or null when none is left within the end mark. It
// moves the mark itself only past changesets it may not read; for a returned one the mark is left
// alone, so calling again without advancing it starts at the same place.
std::shared_ptr<const vantrel::tfs::Changeset> TFSAnalysisEngine::NextChangeset() {
    const auto next = std::lower_bound(m_collected.begin(), m_collected.end(), m_currentMark->Value() + 1);
    if (next == m_collected.end()) {
        return nullptr;
    }
    // An end mark of 0 means no limit.
    const int limit = m_endMark->Value() == 0 ? INT_MAX : m_endMark->Value();
    for (int id = *next; id <= limit; ++id) {
        try {
            if (m_server->QueryChangeCount(id) > m_changesetPageSize) {
                // Its changes are read a page at a time when it is built; this checks every one
                // can be read without holding them.
                m_pagedChangeset = id;
                return std::make_shared<vantrel::tfs::Changeset>(m_server->GetChangeset(id, false, false));
            }
            auto changeset =
                std::make_shared<vantrel::tfs::Changeset>(m_server->GetChangeset(id, true, false));
            // The size passed to the cache grows with the number of changes; the added one gives a
            // changeset without changes a size too. A changeset read in pages is not put in the
            // cache here.
            m_cache.Add(id, changeset, changeset->Changes.size() + 1);
            return changeset;
        } catch (const vantrel::tfs::ChangesetNotFoundException&) {
            return nullptr;
        } catch (const vantrel::tfs::ResourceAccessException& e) {
            const std::string text = "Changeset " + std::to_string(id) +
                                     " cannot be read with this account and is not migrated: " + e.what();
            toolkit::TraceManager::TraceWarning(text);
            LogMessage(framework::SessionMessageLog::MessageType::Warning, std::to_string(id), text);
            // Moving the mark past the unreadable changeset and promoting it to pending records it
            // as dealt with, so the next call does not stop at it again.
            m_currentMark->Update(id);
            Manager()->PromoteAnalysisToPending();
        }
    }
    return nullptr;
}

// Handles a change whose new path is not mapped. Only a rename can matter there: with just $/A
// mapped, moving $/A/x to $/B/x becomes a delete of $/A/x. A rename whose old path is unknown or
// unmapped as well adds nothing.
void TFSAnalysisEngine::AddMovedOut(const ChangesetPtr& changeset, const vantrel::tfs::Change& change) {
    if (!vantrel::tfs::HasFlag(change.ChangeType, vantrel::tfs::ChangeType::Rename)) {
        return;
    }
    std::optional<vantrel::tfs::Item> parent;
    try {
        parent = m_algorithms->ToolkitAlgorithms().GetRenameParent(change.Item);
    } catch (const vantrel::tfs::ItemNotFoundException&) {
    }
    if (!parent || !IsChangeMapped(parent->ServerItem)) {
        return;
    }
    // Moved out of the mappings: for the target the item is gone from where it was.
    vantrel::tfs::Change gone;
    gone.Item = *parent;
    // The parent carries the changeset of its own last version. The delete happens in the
    // changeset of the move, and BuildHistoryItem takes the item's revision from this number.
    gone.Item.ChangesetId = change.Item.ChangesetId;
    gone.ChangeType = vantrel::tfs::ChangeType::Delete;
    // No parent is looked up for the delete. The call also appends the item to the changeset, so
    // it needs no further adding.
    auto item = BuildHistoryItem(changeset, gone.Item, CommonChangeKind::Delete, false);
    item->SetChange(std::make_shared<vantrel::tfs::Change>(gone));
}

// Reads through the cache with the changes included, and stores what it had to fetch. A failed
// read throws and leaves nothing in the cache.
std::shared_ptr<const vantrel::tfs::Changeset> TFSAnalysisEngine::CachedChangeset(int id) {
    std::shared_ptr<vantrel::tfs::Changeset> changeset;
    if (m_cache.TryGet(id, changeset)) {
        return changeset;
    }
    changeset = std::make_shared<vantrel::tfs::Changeset>(m_server->GetChangeset(id, true, false));
    m_cache.Add(id, changeset, changeset->Changes.size() + 1);
    return changeset;
}

// Fills in the header only. The items come later from BuildHistoryItem, which appends each to the
// changeset it is given.
TFSAnalysisEngine::ChangesetPtr TFSAnalysisEngine::NewChangeset(const vantrel::tfs::Changeset& source) {
    auto changeset = std::make_shared<TFSChangeset>();
    changeset->SetAuthor(source.Owner);
    changeset->SetChangesetId(source.ChangesetId);
    changeset->SetName(std::to_string(source.ChangesetId));
    changeset->SetComment(source.Comment);
    changeset->SetDate(source.CreationDate);
    changeset->SetType(framework::CommonChangesetType::File);
    return changeset;
}

TFSAnalysisEngine::ChangesetPtr
TFSAnalysisEngine::BuildChangeset(const std::shared_ptr<const vantrel::tfs::Changeset>& read) {
    return BuildChangeset(read, false);
}

// Turns the changes read into mapped items, then lets the folder expansion collapse them one kind
// at a time. With firstGoesOn, the item of the first change, if it gets one, is marked and kept
// out of the expansion.
TFSAnalysisEngine::ChangesetPtr
TFSAnalysisEngine::BuildChangeset(const std::shared_ptr<const vantrel::tfs::Changeset>& read,
                                  bool firstGoesOn) {
    const vantrel::tfs::Changeset& source = *read;
    auto changeset = NewChangeset(source);
    Verbose("Changeset " + std::to_string(source.ChangesetId) + " has " +
            std::to_string(source.Changes.size()) + " changes");

    bool undeletes = false;
    bool renames = false;
    bool branches = false;
    // A folder whose content goes on in the next page cannot be told to stand for it.
    std::set<const TFSHistoryItem*> keep;
    for (const auto& change : source.Changes) {
        // The old side of a rename (a version-1 server lists it at the path the item left): the
        // rename at the new path carries the move, and a move out of the mappings becomes a
        // delete there (AddMovedOut). The history scan finds such a changeset through it.
        if (change.ChangeType == vantrel::tfs::ChangeType::SourceRename) {
            continue;
        }
        if (!IsChangeMapped(change.Item.ServerItem)) {
            AddMovedOut(changeset, change);
            continue;
        }
        auto item = BuildHistoryItem(changeset, change.Item, TranslateChangeType(change.ChangeType), true);
        // Shares the read changeset: a branch of a large folder holds each change once.
        item->SetChange(std::shared_ptr<const vantrel::tfs::Change>(read, &change));
        // The loop variable is a reference into the list, so comparing addresses finds the first
        // change. If that change was skipped above as unmapped or as the old side of a rename,
        // nothing is kept.
        if (firstGoesOn && &change == &source.Changes.front()) {
            item->SetContentGoesOn(true);
            keep.insert(item.get());
        }
        // Only folder operations can stand for the items below them, so a changeset that merely
        // renames files needs no expansion.
        if (change.Item.IsFolder()) {
            undeletes =
                undeletes || vantrel::tfs::HasFlag(change.ChangeType, vantrel::tfs::ChangeType::Undelete);
            renames = renames || vantrel::tfs::HasFlag(change.ChangeType, vantrel::tfs::ChangeType::Rename);
            branches = branches || vantrel::tfs::HasFlag(change.ChangeType, vantrel::tfs::ChangeType::Branch);
        }
    }
    Verbose("Changeset " + std::to_string(source.ChangesetId) + " has " +
            std::to_string(changeset->ReadOnlyFiles().size()) + " mapped items");
    // The expansion takes a single kind per call, so a folder that is both renamed and undeleted
    // sets two flags and leads to two calls. They run in this fixed order, each on the items the
    // one before left in the changeset.
    for (const auto [kind, any] :
         {std::pair{CommonChangeKind::Undelete, undeletes}, std::pair{CommonChangeKind::Rename, renames},
          std::pair{CommonChangeKind::Branch, branches}}) {
        if (!any) {
            continue;
        }
        if (keep.empty()) {
            ExpandFolderChanges(*changeset, kind);
        } else {
            ExpandFolderChanges(*changeset, kind, keep);
        }
    }
    return changeset;
}

// Builds an item and, when resolve is set and the kind is a branch, rename or undelete, links it
// to the version it came from. The kind may change on the way: without a source it ends as a
// delete or an add, or ParentNotFound throws. A null changeset builds a free-standing item that is
// appended nowhere, as used for parent versions.
TFSAnalysisEngine::ItemPtr TFSAnalysisEngine::BuildHistoryItem(const ChangesetPtr& changeset,
                                                               const vantrel::tfs::Item& tfsItem,
                                                               CommonChangeKind kind, bool resolve) {
    auto item = std::make_shared<TFSHistoryItem>();
    item->SetItem(tfsItem);
    item->SetName(tfsItem.ServerItem);
    item->SetItemType(tfsItem.IsFolder() ? framework::CommonItemType::Folder
                                         : framework::CommonItemType::File);
    item->SetRevision(std::to_string(tfsItem.ChangesetId));
    item->SetDate(tfsItem.CheckinDate);

    const int changesetId = changeset ? changeset->ChangesetId() : tfsItem.ChangesetId;
    if (resolve &&
        HasAnyKind(kind, CommonChangeKind::Branch | CommonChangeKind::Rename | CommonChangeKind::Undelete)) {
        const auto parent = FindParent(tfsItem, kind);
        if (parent) {
            auto parentChangeset = std::make_shared<TFSChangeset>();
            parentChangeset->SetChangesetId(parent->ChangesetId);
            parentChangeset->SetName(std::to_string(parent->ChangesetId));
            parentChangeset->SetDate(parent->CheckinDate);
            parentChangeset->SetType(framework::CommonChangesetType::File);
            // Resolving is off here, so the chain stops at one step back and does not follow the
            // parent's own history.
            auto previous = BuildHistoryItem(nullptr, *parent, CommonChangeKind::None, false);
            previous->SetChangeset(parentChangeset);
            previous->HoldChangeset(parentChangeset);
            // For a plain rename the previous revision is the one just before the move, not the
            // parent's last change. A file moved in 120 and last changed in 95 gets revision 119,
            // while its parent changeset stays 95.
            if (kind == CommonChangeKind::Rename) {
                previous->SetRevision(std::to_string(tfsItem.ChangesetId - 1));
            }
            if (HasAnyKind(kind, CommonChangeKind::Rename) && HasAnyKind(kind, CommonChangeKind::Undelete)) {
                std::shared_ptr<const vantrel::tfs::Change> found;
                // A failed read counts as a change that was not found. ParentNotFound is called
                // outside the try block, so the exception it may throw is not swallowed.
                try {
                    if (const auto parentSource = CachedChangeset(parent->ChangesetId)) {
                        for (const auto& change : parentSource->Changes) {
                            if (change.Item.ServerItem == parent->ServerItem) {
                                // This pointer shares ownership of the whole cached changeset, so
                                // the change stays valid even after the cache lets go of it.
                                found = std::shared_ptr<const vantrel::tfs::Change>(parentSource, &change);
                                break;
                            }
                        }
                    }
                } catch (const std::exception&) {
                }
                previous->SetChange(found);
                if (!found) {
                    ParentNotFound(tfsItem, changesetId, kind);
                }
            }
            // An item that is also deleted in this changeset needs no source: it is reduced to a
            // plain delete and no warning is given.
            item->SetPreviousRevision(previous);
        } else if (HasAnyKind(kind, CommonChangeKind::Delete)) {
            kind = CommonChangeKind::Delete;
        } else {
            ParentNotFound(tfsItem, changesetId, kind);
        }
    }
    item->SetChangeKind(kind);
    if (changeset) {
        item->SetChangeset(changeset);
        changeset->Files().push_back(item);
    }
    return item;
}

// Finds the version an item came from, or none when the server does not know it. Branch is tested
// first, so an item both branched and renamed takes its branch source. Errors other than a missing
// item pass through to the caller.
std::optional<vantrel::tfs::Item> TFSAnalysisEngine::FindParent(const vantrel::tfs::Item& item,
                                                                CommonChangeKind kind) {
    try {
        if (HasAnyKind(kind, CommonChangeKind::Branch)) {
            return m_algorithms->ToolkitAlgorithms().GetBranchParent(item);
        }
        if (HasAnyKind(kind, CommonChangeKind::Rename) &&
            m_serverVersion >= toolkit::TFSServerVersion::Version1) {
            return m_algorithms->ToolkitAlgorithms().GetRenameParent(item);
        }
        // Undeletes, and renames on servers below Version1, keep their item id, so the source is
        // the same id one changeset earlier: item 42 undeleted in 310 is looked up at 309.
        // Changeset 1 has nothing before it.
        if (item.ChangesetId <= 1) {
            return std::nullopt;
        }
        return m_server->GetItem(item.ItemId, item.ChangesetId - 1);
    } catch (const vantrel::tfs::ItemNotFoundException&) {
        return std::nullopt;
    }
}

// Either stops with a MigrationException or, if the session allows it, warns and rewrites the
// caller's kind to Add. Callers must therefore set the item's kind after this call, as
// BuildHistoryItem does.
void TFSAnalysisEngine::ParentNotFound(const vantrel::tfs::Item& item, int changeset,
                                       CommonChangeKind& kind) {
    const std::string where = item.ServerItem + " in changeset " + std::to_string(changeset);
    if (!m_tfsSession.ChangeToAddOnBranchSourceNotFound()) {
        throw toolkit::MigrationException("The source version of " + where + " cannot be found.");
    }
    const std::string text = "The source version of " + where + " cannot be found; it is migrated as an add.";
    toolkit::TraceManager::TraceWarning(text);
    LogMessage(framework::SessionMessageLog::MessageType::Warning, item.ServerItem, text);
    kind = CommonChangeKind::Add;
}

} // namespace vantrel::converters::tfs
