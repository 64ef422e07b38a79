#pragma once

#include "framework/ChangesetBase.h"
#include "framework/ChangesetComparers.h"
#include "framework/HistoryItemComparers.h"
#include "framework/PathMatcher.h"
#include "framework/detail/IdentifierDigest.h"
#include "platform/toolkit/MigrationException.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::framework {

// The generic base of a converter's changeset, parameterised by the converter's own changeset and
// item types (class SVNChangeset : public CommonChangeset<SVNChangeset, SVNHistoryItem>).
// A changeset owns its items. It may carry a dependency graph between its items that orders them
// into groups migrated one after another.
template <class TChangeset, class TItem> class CommonChangeset : public ChangesetBase {
public:
    using ItemPtr = std::shared_ptr<TItem>;
    using FileList = std::vector<ItemPtr>;
    using FileGroups = std::vector<FileList>;
    using DependencyMap = std::map<ItemPtr, FileList, HistoryItemPrimaryComparer>;

    // The items in their current order, for changing. Drops the cached identifier, because the
    // caller may change the list or the items in it.
    FileList& Files() {
        DropIdentifier();
        return m_files;
    }
    // The items, for reading; keeps the cached identifier.
    const FileList& ReadOnlyFiles() const { return m_files; }
    void SetFiles(FileList files) {
        DropIdentifier();
        m_files = std::move(files);
    }

    // Empties the list but keeps the identifier of the former content (computing it first).
    void ClearFiles() {
        if (!HasCachedIdentifier()) {
            ComputeChangesetIdentifier();
        }
        m_files.clear();
    }

    // True when every file's change includes Delete; true for an empty changeset.
    bool ContainsOnlyDeletes() const {
        return std::all_of(m_files.begin(), m_files.end(),
                           [](const ItemPtr& file) { return file->HasChangeKind(CommonChangeKind::Delete); });
    }

    // The first file whose Name equals `name` exactly, or null.
    ItemPtr FindFile(std::string_view name) const {
        for (const ItemPtr& file : m_files) {
            if (file->Name() == name) {
                return file;
            }
        }
        return nullptr;
    }
    ItemPtr FindFile(std::string_view name, std::string_view revision) const {
        for (const ItemPtr& file : m_files) {
            if (file->Name() == name && file->Revision() == revision) {
                return file;
            }
        }
        return nullptr;
    }

    void ComputeChangesetIdentifier() override {
        SortFiles();
        detail::IdentifierDigest digest(PathMatcher::CleanCommentText(Comment()));
        for (const ItemPtr& file : m_files) {
            digest.AddFile(*file);
        }
        StoreIdentifier(FormatIdentifier(Type(), Name(), Date(), Author(), digest.Finish()));
    }

    // Records that `first` must be handled before `then`. Refuses an item that would wait for
    // itself and a direct two-item cycle with MigrationException.
    void AddFileDependency(const ItemPtr& first, const ItemPtr& then) {
        if (!first || !then) {
            return;
        }
        if (first == then) {
            throw toolkit::MigrationException("The file " + Describe(first) + " of the change " +
                                              ChangesetIdentifier() + " cannot be made to wait for itself.");
        }
        if (!m_prerequisites) {
            m_prerequisites = std::make_unique<DependencyMap>();
            m_successors = std::make_unique<DependencyMap>();
        }
        if (Contains(*m_prerequisites, first, then)) {
            throw toolkit::MigrationException("The files " + Describe(first) + " and " + Describe(then) +
                                              " of the change " + ChangesetIdentifier() +
                                              " cannot each wait for the other.");
        }
        AddUnique((*m_prerequisites)[then], first);
        AddUnique((*m_successors)[first], then);
    }

    void RemoveFileDependency(const ItemPtr& first, const ItemPtr& then) {
        if (!m_prerequisites || !first || !then) {
            return;
        }
        RemoveFrom(*m_prerequisites, then, first);
        RemoveFrom(*m_successors, first, then);
    }

    // Removes the item from Files. Items that waited for it now wait for what it waited for.
    void RemoveFile(const ItemPtr& item) {
        auto position = std::find(m_files.begin(), m_files.end(), item);
        if (position != m_files.end()) {
            DropIdentifier();
            m_files.erase(position);
        }
        if (!m_prerequisites || !item) {
            return;
        }
        FileList inherited;
        if (auto own = m_prerequisites->find(item); own != m_prerequisites->end()) {
            inherited = own->second;
            m_prerequisites->erase(own);
        }
        for (const ItemPtr& prerequisite : inherited) {
            RemoveFrom(*m_successors, prerequisite, item);
        }
        m_successors->erase(item);
        for (auto& [waiting, prerequisites] : *m_prerequisites) {
            auto found = std::find(prerequisites.begin(), prerequisites.end(), item);
            if (found == prerequisites.end()) {
                continue;
            }
            prerequisites.erase(found);
            for (const ItemPtr& prerequisite : inherited) {
                // An item never comes to wait for itself through what it inherits.
                if (prerequisite != waiting) {
                    AddUnique(prerequisites, prerequisite);
                    AddUnique((*m_successors)[prerequisite], waiting);
                }
            }
        }
    }

    FileGroups GetFileGroups() { return GetFileGroups(true); }

    // The files as groups: the files of one group may be migrated together, each group after the
    // one before it. With adjustRenames, a rename inside a folder that an earlier group renames
    // takes the folder's new place as its previous name.
    FileGroups GetFileGroups(bool adjustRenames) {
        if (!m_prerequisites) {
            return FileGroups{m_files};
        }
        const std::set<ItemPtr, HistoryItemPrimaryComparer> present(m_files.begin(), m_files.end());
        for (auto& [waiting, prerequisites] : *m_prerequisites) {
            std::erase_if(prerequisites, [&](const ItemPtr& p) { return !present.contains(p); });
        }

        std::map<ItemPtr, int, HistoryItemPrimaryComparer> levels;
        FileList first;
        FileList pending;
        for (const ItemPtr& file : m_files) {
            if (PrerequisitesOf(file).empty()) {
                first.push_back(file);
                levels[file] = 0;
            } else {
                pending.push_back(file);
            }
        }
        FileGroups groups{std::move(first)};
        for (int level = 1; !pending.empty(); ++level) {
            FileList group;
            FileList blocked;
            for (const ItemPtr& file : pending) {
                if (IsBlocked(file, levels, level)) {
                    blocked.push_back(file);
                    continue;
                }
                group.push_back(file);
                levels[file] = level;
                if (adjustRenames && file->HasChangeKind(CommonChangeKind::Rename)) {
                    AdjustRenameSource(file, levels, level);
                }
            }
            if (group.empty()) {
                // The remaining files wait for each other: no order can satisfy them.
                std::string names;
                for (const ItemPtr& file : blocked) {
                    names += (names.empty() ? "" : ", ") + Describe(file);
                }
                throw toolkit::MigrationException(
                    "The files " + names + " of the change " + ChangesetIdentifier() +
                    " wait for each other in a cycle, so they cannot be ordered.");
            }
            groups.push_back(std::move(group));
            pending = std::move(blocked);
        }
        return groups;
    }

    // The files in dependency order: the groups of GetFileGroups(false), one after another.
    FileList GetOrderedFiles() {
        FileList ordered;
        for (FileList& group : GetFileGroups(false)) {
            ordered.insert(ordered.end(), group.begin(), group.end());
        }
        return ordered;
    }

    // The items that must be handled before `item` (empty without a graph).
    FileList Prerequisites(const ItemPtr& item) const { return PrerequisitesOf(item); }
    // The items that must be handled after `item` (empty without a graph).
    FileList Successors(const ItemPtr& item) const {
        if (!m_successors) {
            return {};
        }
        auto found = m_successors->find(item);
        return found == m_successors->end() ? FileList{} : found->second;
    }
    bool HasDependencies() const { return m_prerequisites != nullptr; }

protected:
    CommonChangeset() = default;

    // Sorts Files into the converter's canonical order; the identifier is computed in that order.
    virtual void SortFiles() = 0;

    // The separator of the item paths, for the rename adjustment of GetFileGroups.
    virtual char PathSeparator() const { return '/'; }

private:
    static std::string Describe(const ItemPtr& item) {
        if (item->Revision().empty()) {
            return "\"" + item->Name() + "\"";
        }
        return "\"" + item->Name() + "\" (revision " + item->Revision() + ")";
    }

    static void AddUnique(FileList& list, const ItemPtr& item) {
        if (std::find(list.begin(), list.end(), item) == list.end()) {
            list.push_back(item);
        }
    }

    static bool Contains(const DependencyMap& map, const ItemPtr& key, const ItemPtr& item) {
        auto found = map.find(key);
        return found != map.end() &&
               std::find(found->second.begin(), found->second.end(), item) != found->second.end();
    }

    static void RemoveFrom(DependencyMap& map, const ItemPtr& key, const ItemPtr& item) {
        auto found = map.find(key);
        if (found != map.end()) {
            std::erase(found->second, item);
        }
    }

    const FileList& PrerequisitesOf(const ItemPtr& item) const {
        static const FileList none;
        if (!m_prerequisites) {
            return none;
        }
        auto found = m_prerequisites->find(item);
        return found == m_prerequisites->end() ? none : found->second;
    }

    bool IsBlocked(const ItemPtr& file, const std::map<ItemPtr, int, HistoryItemPrimaryComparer>& levels,
                   int level) {
        for (const ItemPtr& prerequisite : PrerequisitesOf(file)) {
            if (prerequisite->ChangeKind() == CommonChangeKind::None) {
                throw toolkit::MigrationException(
                    "The file " + Describe(file) + " of the change " + ChangesetIdentifier() + " waits for " +
                    Describe(prerequisite) + ", which has no change of its own.");
            }
            auto placed = levels.find(prerequisite);
            if (placed == levels.end() || placed->second == level) {
                return true;
            }
        }
        return false;
    }

    // A rename inside a folder moved by a rename of an earlier group refers to the folder's new
    // place. The folder's old name must end on a segment boundary of the item's old name, so that
    // "/a" -> "/b" does not touch "/ab/x". The innermost such folder applies first; the result is
    // looked at again, so a later rename of the folder's new place ("/b" -> "/c") applies too.
    void AdjustRenameSource(const ItemPtr& file,
                            const std::map<ItemPtr, int, HistoryItemPrimaryComparer>& levels, int level) {
        const ItemPtr& previous = file->PreviousRevision();
        if (!previous) {
            return;
        }
        const char separator = PathSeparator();
        std::set<ItemPtr, HistoryItemPrimaryComparer> used;
        for (;;) {
            const std::string& oldName = previous->Name();
            ItemPtr best;
            std::size_t bestLength = 0;
            for (const ItemPtr& other : m_files) {
                if (other == file || other->ItemType() != CommonItemType::Folder ||
                    !other->HasChangeKind(CommonChangeKind::Rename) || !other->PreviousRevision() ||
                    used.contains(other)) {
                    continue;
                }
                auto placed = levels.find(other);
                if (placed == levels.end() || placed->second >= level) {
                    continue;
                }
                const std::string_view folderOld =
                    WithoutTrailing(other->PreviousRevision()->Name(), separator);
                const bool below = oldName == folderOld ||
                                   (oldName.size() > folderOld.size() && oldName.starts_with(folderOld) &&
                                    oldName[folderOld.size()] == separator);
                if (below && (!best || folderOld.size() > bestLength)) {
                    best = other;
                    bestLength = folderOld.size();
                }
            }
            if (!best) {
                return;
            }
            used.insert(best);
            std::string renamed(WithoutTrailing(best->Name(), separator));
            renamed += oldName.substr(bestLength);
            previous->SetName(std::move(renamed));
        }
    }

    static std::string_view WithoutTrailing(std::string_view path, char separator) {
        while (!path.empty() && path.back() == separator) {
            path.remove_suffix(1);
        }
        return path;
    }

    FileList m_files;
    std::unique_ptr<DependencyMap> m_prerequisites;
    std::unique_ptr<DependencyMap> m_successors;
};

} // namespace vantrel::framework
