/*
 * Runs a fixture script into a collection in a temporary folder and turns single changesets of it
 * into the converter's own items. Read drives the path: it drops unmapped changes, translates the
 * kinds, links each item to the version it came from if there is one, and then lets the expansion
 * rewrite the changeset in place. Describe and Replay take that changeset afterwards, and TreeAt
 * supplies both the starting tree for Replay and the tree to compare its result with. Paths are
 * put through Plain on the way into trees and text, so a trailing separator never makes two equal
 * paths differ.
 */
#pragma once

// A source collection built by a fixture script, its changesets read into TFSChangesets the way
// the history reader builds them (mapped changes, translated kinds, branch, rename and undelete
// parents), and two ways to check an expanded changeset: its items as text, and the tree that
// replaying its items over the tree before it gives, to compare with the source's own tree.

#include "converters/tfs/TFSChangeset.h"
#include "converters/tfs/TFSFolderChangeExpansion.h"
#include "converters/tfs/TFSMappingHelper.h"
#include "platform/core/Files.h"
#include "platform/core/ServerPath.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/VersionControlSession.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::converters::tfs::expansiontesting {

using framework::CommonChangeKind;
using Tree = std::map<std::string, std::string, core::ServerPathLess>;

// VANTREL_TEST_DIR has to be defined by the build as a string.
inline std::string Fixture(const std::string& name) {
    return std::string(VANTREL_TEST_DIR) + "/fixtures/" + name;
}

// Names follow the order of the table, so the text for a given set of bits is stable: 10 is 2 and
// 8 and gives "Branch|Edit". None is a bit of its own (128), so a value of 0 gives an empty text,
// and a bit that is not in the table, such as 32, adds nothing.
inline std::string KindText(CommonChangeKind kind) {
    static const std::pair<int, const char*> names[] = {
        {1, "Add"},    {2, "Branch"}, {4, "Delete"},   {8, "Edit"},       {16, "Encoding"},
        {64, "Merge"}, {128, "None"}, {256, "Rename"}, {512, "Undelete"}, {1024, "Label"}};
    std::string text;
    for (const auto& [bit, name] : names) {
        if ((framework::ToInt(kind) & bit) != 0) {
            text += (text.empty() ? "" : "|") + std::string(name);
        }
    }
    return text;
}

// The changeset set on the item goes first; the number stored in its version is the fallback when
// there is none. Describe and Replay both use this, so the text and the replayed content refer to
// the same source version.
inline int ChangesetOf(const TFSHistoryItem& item) {
    const auto changeset = item.EffectiveChangeset();
    return changeset ? changeset->ChangesetId() : item.Item().ChangesetId;
}

// A folder's server path without the separator some answers end it with.
inline std::string Plain(std::string path) {
    // Stopping at two characters keeps the root "$/" whole, while "$/P/" becomes "$/P".
    while (path.size() > 2 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Owns the temporary folder, the collection in it, the mappings and the expansion under test, so
// each instance is an independent history. Read hands out changesets the caller may edit before
// expanding them through Expansion().
class SourceHistory {
public:
    explicit SourceHistory(const std::string& script, const std::vector<std::string>& mapped = {"$/P"})
        : m_collection(vantrel::tfs::TfsTeamProjectCollection::Create(m_folder.Path() + "/source")),
          m_expansion(m_collection->GetVersionControlServer(), m_session, m_provider) {
        vantrel::tfs::FixtureScript(*m_collection).ApplyFile(Fixture(script));
        for (const std::string& source : mapped) {
            // substr(1) drops only the "$", so "$/P" is mapped to "$/Target/P". Read skips changes
            // outside these mappings, which lets a test leave a branch source unmapped by passing
            // just "$/P/dev".
            m_session.Mappings().push_back({source, "$/Target" + source.substr(1)});
        }
    }

    vantrel::tfs::VersionControlServer& Server() { return m_collection->GetVersionControlServer(); }
    toolkit::VersionControlSession& Session() { return m_session; }
    TFSFolderChangeExpansion& Expansion() { return m_expansion; }
    void Apply(const std::string& script) {
        vantrel::tfs::FixtureScript(*m_collection).ApplyFile(Fixture(script));
    }

    // Changeset `number` as the history reader builds it; expanded (undeletes, renames, then
    // branches) when a folder carries that kind.
    std::shared_ptr<TFSChangeset> Read(int number, bool expand = true) {
        const auto source = Server().GetChangeset(number, true);
        auto changeset = std::make_shared<TFSChangeset>();
        changeset->SetChangesetId(number);
        changeset->SetAuthor(source.Owner);
        changeset->SetComment(source.Comment);
        changeset->SetDate(source.CreationDate);
        // Collects the kinds of folder items only. A changeset that renames nothing but files
        // therefore never reaches the expansion.
        CommonChangeKind folderKinds = CommonChangeKind::None;
        for (const auto& change : source.Changes) {
            // The old side of a rename: the reader leaves it to the rename at the new path.
            if (change.ChangeType == vantrel::tfs::ChangeType::SourceRename ||
                !TFSMappingHelper::FindMapping(change.Item.ServerItem, &m_session)) {
                continue;
            }
            const CommonChangeKind kind = Translate(change.ChangeType);
            auto item = MakeItem(change.Item, kind);
            item->SetChange(std::make_shared<vantrel::tfs::Change>(change));
            item->SetChangeset(changeset);
            // Without a parent, as for a plain add or edit, the item keeps no previous revision,
            // and Describe prints no "from" part for it.
            if (const auto parent = FindParent(change.Item, kind, number)) {
                auto previous = MakeItem(*parent, CommonChangeKind::None);
                // A stand-alone changeset with just the parent's number and date, so that
                // ChangesetOf gives the version the item came from and not the changeset being
                // read.
                auto held = std::make_shared<TFSChangeset>();
                held->SetChangesetId(parent->ChangesetId);
                held->SetDate(parent->CheckinDate);
                previous->SetChangeset(held);
                previous->HoldChangeset(held);
                if (kind == CommonChangeKind::Rename) {
                    // Overrides the number MakeItem took from the parent: a rename in changeset 4
                    // refers to revision 3, the state just before it. The comparison is exact, so
                    // a rename combined with an edit keeps the parent's own changeset number.
                    previous->SetRevision(std::to_string(number - 1));
                }
                item->SetPreviousRevision(previous);
            }
            if (item->ItemType() == framework::CommonItemType::Folder) {
                folderKinds |= kind;
            }
            changeset->Files().push_back(item);
        }
        // Each pass works on what the one before it left in the changeset. Tests pass false to
        // change items first and then call the expansion themselves.
        if (expand) {
            for (const auto kind :
                 {CommonChangeKind::Undelete, CommonChangeKind::Rename, CommonChangeKind::Branch}) {
                if (framework::HasAnyKind(folderKinds, kind)) {
                    m_expansion.ExpandFolderChanges(*changeset, kind);
                }
            }
        }
        return changeset;
    }

    // One line per item: path, kinds, "recursive", and where it came from at which changeset.
    static std::vector<std::string> Describe(const TFSChangeset& changeset) {
        std::vector<std::string> lines;
        for (const auto& item : changeset.ReadOnlyFiles()) {
            std::string line = Plain(item->Name()) + " " + KindText(item->ChangeKind());
            if (item->Recursive()) {
                line += " recursive";
            }
            // A label item is told by its own revision and not by a source. For other items the
            // number after "@" comes from ChangesetOf, not from Revision(), so the two may differ
            // for a rename.
            if (item->HasChangeKind(CommonChangeKind::Label)) {
                line += " @" + item->Revision();
            } else if (const auto& previous = item->PreviousRevision()) {
                line += " from " + Plain(previous->Name()) + "@" + std::to_string(ChangesetOf(*previous));
            }
            lines.push_back(line);
        }
        return lines;
    }

    // The live items at or below `root` at a changeset: path → content hash ("folder" for folders).
    Tree TreeAt(int version, const std::string& root = "$/P") {
        Tree tree;
        for (const auto& item : Server().GetItems(root, vantrel::tfs::VersionSpec::Changeset(version),
                                                  vantrel::tfs::RecursionType::Full)) {
            // The same key form and the same "folder" marker as in Replay; otherwise equal trees
            // would compare as different. Files are compared by hash, so an edit at an unchanged
            // path still shows.
            tree[Plain(item.ServerItem)] = item.IsFolder() ? "folder" : item.HashValue;
        }
        return tree;
    }

    // The tree that the changeset's items give when replayed, in order, over the tree before it:
    // what the target holds after migrating them.
    Tree Replay(const TFSChangeset& changeset, const std::string& root = "$/P") {
        // The starting point is the source tree one changeset earlier. For one item the steps
        // below run in a fixed order: rename, branch and undelete first, then the item's own
        // content, so a renamed and edited file ends up at its new path with its new hash.
        Tree tree = TreeAt(changeset.ChangesetId() - 1, root);
        // Swaps the leading part by length: "$/P/A/sub" from "$/P/A" to "$/P/B" keeps "/sub" and
        // gives "$/P/B/sub". `path` must lie at or below `from`; a shorter one would make substr
        // throw.
        const auto relocate = [](const std::string& path, const std::string& from, const std::string& to) {
            return Plain(to) + path.substr(Plain(from).size());
        };
        for (const auto& item : changeset.ReadOnlyFiles()) {
            const std::string name = Plain(item->Name());
            const auto& previous = item->PreviousRevision();
            const std::string content =
                item->ItemType() == framework::CommonItemType::Folder ? "folder" : item->Item().HashValue;
            if (item->HasChangeKind(CommonChangeKind::Delete)) {
                // Takes everything below the path too, whether or not the item is recursive, and
                // skips the item's other kinds.
                std::erase_if(
                    tree, [&](const auto& entry) { return core::IsServerPathAtOrBelow(entry.first, name); });
                continue;
            }
            if (item->HasChangeKind(CommonChangeKind::Rename) && previous) {
                const std::string from = Plain(previous->Name());
                Tree moved;
                // Moved entries are gathered apart and inserted after the erase, so an entry at
                // its new path is not visited and moved again. An item that is not recursive moves
                // one entry; the children then need items of their own, as when a file was moved
                // out of the renamed folder.
                std::erase_if(tree, [&](const auto& entry) {
                    const bool below = item->Recursive() ? core::IsServerPathAtOrBelow(entry.first, from)
                                                         : core::ServerPathEquals(entry.first, from);
                    if (below) {
                        moved[relocate(entry.first, from, name)] = entry.second;
                    }
                    return below;
                });
                // insert does not overwrite: an entry already at the new path stays.
                tree.insert(moved.begin(), moved.end());
            }
            if (item->HasChangeKind(CommonChangeKind::Branch) && previous) {
                if (item->Recursive()) {
                    // The content is read from the source at its own version, not from `tree`,
                    // since one changeset can branch $/P/main at 3 into $/P/dev and at 4 into
                    // $/P/rel. The source may also lie outside `root`.
                    for (const auto& [path, hash] : TreeAt(ChangesetOf(*previous), previous->Name())) {
                        tree[relocate(path, previous->Name(), name)] = hash;
                    }
                } else {
                    tree[name] = previous->ItemType() == framework::CommonItemType::Folder
                                     ? "folder"
                                     : previous->Item().HashValue;
                }
            }
            if (item->HasChangeKind(CommonChangeKind::Undelete) && previous) {
                tree[name] = content;
                if (item->ItemType() == framework::CommonItemType::Folder) {
                    // An undeleted folder brings back what was deleted with it.
                    for (const auto& version : Server().GetItems(
                             previous->Name(), vantrel::tfs::VersionSpec::Changeset(ChangesetOf(*previous)),
                             vantrel::tfs::RecursionType::Full, vantrel::tfs::DeletedState::Any)) {
                        // An equal deletion id means deleted in the same operation as the folder.
                        // Items below it that were deleted separately, even under the same name,
                        // carry another id and stay away.
                        if (version.DeletionId == previous->Item().DeletionId) {
                            tree[relocate(Plain(version.ServerItem), previous->Name(), name)] =
                                version.IsFolder() ? "folder" : version.HashValue;
                        }
                    }
                }
            }
            // Comes last so that the item's own content replaces what a branch brought: $/P/dev is
            // filled from $/P/main@3 first, and the later Edit item for lib/b.txt then sets its
            // hash.
            if (item->HasChangeKind(CommonChangeKind::Add) || item->HasChangeKind(CommonChangeKind::Edit)) {
                tree[name] = content;
            }
        }
        return tree;
    }

private:
    // Maps flag by flag, so a combined change such as branch with edit keeps both kinds. A source
    // flag without a row is dropped, and with no match at all the result is 0, which differs from
    // CommonChangeKind::None.
    static CommonChangeKind Translate(vantrel::tfs::ChangeType type) {
        using vantrel::tfs::ChangeType;
        static const std::pair<ChangeType, CommonChangeKind> bits[] = {
            {ChangeType::Add, CommonChangeKind::Add},
            {ChangeType::Branch, CommonChangeKind::Branch},
            {ChangeType::Delete, CommonChangeKind::Delete},
            {ChangeType::Edit, CommonChangeKind::Edit},
            {ChangeType::Undelete, CommonChangeKind::Undelete},
            {ChangeType::Merge, CommonChangeKind::Merge},
            {ChangeType::Rename, CommonChangeKind::Rename},
            {ChangeType::None, CommonChangeKind::None},
            {ChangeType::Encoding, static_cast<CommonChangeKind>(16)}};
        int kind = 0;
        for (const auto& [from, to] : bits) {
            if (vantrel::tfs::HasFlag(type, from)) {
                kind |= framework::ToInt(to);
            }
        }
        return static_cast<CommonChangeKind>(kind);
    }

    // Used for the changed item and for its parent alike. It fills in only what the version itself
    // tells; changeset, change and previous revision are left to Read.
    static std::shared_ptr<TFSHistoryItem> MakeItem(const vantrel::tfs::Item& version,
                                                    CommonChangeKind kind) {
        auto item = std::make_shared<TFSHistoryItem>();
        item->SetItem(version);
        item->SetName(version.ServerItem);
        item->SetItemType(version.IsFolder() ? framework::CommonItemType::Folder
                                             : framework::CommonItemType::File);
        item->SetRevision(std::to_string(version.ChangesetId));
        item->SetDate(version.CheckinDate);
        item->SetChangeKind(kind);
        return item;
    }

    // The first matching kind decides, so a branch that is also a rename gets its branch parent.
    std::optional<vantrel::tfs::Item> FindParent(const vantrel::tfs::Item& item, CommonChangeKind kind,
                                                 int number) {
        if (framework::HasAnyKind(kind, CommonChangeKind::Branch)) {
            return Server().GetBranchParent(item);
        }
        if (framework::HasAnyKind(kind, CommonChangeKind::Rename)) {
            return Server().GetRenameParent(item);
        }
        if (framework::HasAnyKind(kind, CommonChangeKind::Undelete)) {
            // The same item one changeset earlier, while it was still deleted: an undelete in
            // changeset 7 gives the version seen at 6. Replay later relies on the deletion id of
            // this version.
            return Server().GetItem(item.ItemId, number - 1);
        }
        return std::nullopt;
    }

    // The order of these members matters, because they are initialised from top to bottom: the
    // collection needs the folder's path, and the expansion is built from the collection's server,
    // the session and the provider. On destruction the order is reversed, so the folder goes last,
    // after this object has released the collection.
    core::TemporaryFolder m_folder;
    std::shared_ptr<vantrel::tfs::TfsTeamProjectCollection> m_collection;
    toolkit::VersionControlSession m_session;
    TFSFolderChangeExpansion::Provider m_provider;
    TFSFolderChangeExpansion m_expansion;
};

} // namespace vantrel::converters::tfs::expansiontesting
