// The analysed-history file: the StarTeam fields of each item, and the replay of a saved history.
#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "framework/AnalysedHistoryError.h"

#include <map>
#include <stdexcept>

namespace vantrel::converters::starteam {

namespace {

// Saves the StarTeam fields of history items next to the common ones and restores them for a
// replay. ReadItem takes the elements in the order in which WriteItem puts them out, so the two
// must change together. LoadChangesets then walks the loaded changesets in order, remembers the
// name of each added item by id, and uses it to give renames their old names or to turn them into
// adds.
constexpr const char* ItemIdElement = "itemId";
constexpr const char* ItemTypeElement = "itemType";
constexpr const char* ObjectIdElement = "objectId";
constexpr const char* RootObjectIdElement = "rootObjectId";
// Optional: files written before it was kept have none, and their items have view version 0.
constexpr const char* ViewVersionElement = "viewVersion";

// The file's numbers are read as 64 bits. A value such as 2147483648 throws with the element's
// name instead of wrapping to a negative id.
std::int32_t Narrow(std::int64_t value, const char* element) {
    if (value < INT32_MIN || value > INT32_MAX)
        throw std::out_of_range(std::string("the ") + element + " " + std::to_string(value) +
                                " is out of range");
    return static_cast<std::int32_t>(value);
}

} // namespace

void StarTeamAnalysisProvider::WriteItem(framework::AnalysedHistoryWriter& writer,
                                         const StarTeamHistoryItem& item) {
    CommonAnalysisProvider::WriteItem(writer, item);
    writer.WriteNumberElement(ItemIdElement, item.ItemId);
    writer.WriteNumberElement(ItemTypeElement, static_cast<std::int64_t>(item.ItemType()));
    writer.WriteNumberElement(ObjectIdElement, item.ObjectId);
    writer.WriteNumberElement(RootObjectIdElement, item.RootObjectId);
    writer.WriteNumberElement(ViewVersionElement, item.ViewVersion);
}

void StarTeamAnalysisProvider::ReadItem(framework::AnalysedHistoryReader& reader, StarTeamHistoryItem& item) {
    CommonAnalysisProvider::ReadItem(reader, item);
    item.ItemId = Narrow(reader.ReadNumber(ItemIdElement), ItemIdElement);
    // WriteItem stores the enum's number, so the values 0 and 1 tested here must agree with the
    // File and Folder values of CommonItemType.
    const std::int64_t type = reader.ReadNumber(ItemTypeElement);
    if (type != 0 && type != 1)
        throw std::out_of_range("the item type " + std::to_string(type) +
                                " is neither a file (0) nor a folder (1)");
    item.SetItemType(type == 1 ? framework::CommonItemType::Folder : framework::CommonItemType::File);
    item.ObjectId = Narrow(reader.ReadNumber(ObjectIdElement), ObjectIdElement);
    item.RootObjectId = Narrow(reader.ReadNumber(RootObjectIdElement), RootObjectIdElement);
    // The element is asked for only if it comes next, so an older file leaves the item's view
    // version untouched.
    if (reader.IsNext(ViewVersionElement))
        item.ViewVersion = Narrow(reader.ReadNumber(ViewVersionElement), ViewVersionElement);
    // The dot notation has no element of its own and is taken from the revision, so the common
    // fields must have been read first.
    item.DotNotation = item.Revision();
}

StarTeamAnalysisProvider::ChangesetList StarTeamAnalysisProvider::LoadChangesets(const std::string& path) {
    ChangesetList changesets = CommonAnalysisProvider::LoadChangesets(path);
    std::map<std::int32_t, std::string> nameOf;
    std::map<std::string, std::int32_t> idOf;
    std::map<int, std::set<std::string>> byDepth;
    const auto depth = [](const std::string& name) {
        return static_cast<int>(std::count(name.begin(), name.end(), '\\'));
    };
    const auto record = [&](std::int32_t id, const std::string& name) {
        // An item has one current name, so its former entries are removed before the new name is
        // stored.
        if (auto old = nameOf.find(id); old != nameOf.end()) {
            idOf.erase(old->second);
            byDepth[depth(old->second)].erase(old->second);
        }
        nameOf[id] = name;
        idOf[name] = id;
        byDepth[depth(name)].insert(name);
    };
    for (const ChangesetPtr& changeset : changesets) {
        if (changeset->ReadOnlyFiles().empty())
            continue;
        StarTeamHistoryItem& file = *changeset->Files().front();
        const framework::CommonChangeKind kind = file.ChangeKind();
        if (kind == framework::CommonChangeKind::Add) {
            record(file.ItemId, file.Name());
        } else if (kind == framework::CommonChangeKind::Branch) {
            // The branch source is not in a replayed history.
            file.SetChangeKind(framework::CommonChangeKind::Add);
        } else if (kind == framework::CommonChangeKind::Merge) {
            // A merge ends the whole load; no partly adjusted history is returned.
            throw std::logic_error("A replayed analysed history holds a merge (" + file.ToString() +
                                   "), which the replay does not implement.");
        } else if (kind == framework::CommonChangeKind::Rename) {
            // An item whose earlier name is not known has nothing to be renamed from, so it is
            // replayed as an add under its new name.
            auto old = nameOf.find(file.ItemId);
            if (old == nameOf.end()) {
                file.SetChangeKind(framework::CommonChangeKind::Add);
                continue;
            }
            // The copy is needed because record overwrites the map entry that old points to, while
            // the old name is still used below as the folder prefix.
            const std::string oldName = old->second;
            if (file.PreviousRevision()) {
                file.PreviousRevision()->SetName(oldName);
                file.PreviousRevision()->SetBranch(file.Branch());
            }
            record(file.ItemId, file.Name());
            // Renaming a folder moves everything below it without separate changes. From
            // "\Proj\src" to "\Proj\lib", "\Proj\src\a.c" becomes "\Proj\lib\a.c", while
            // "\Proj\src2\b.c" stays because the character after the prefix is not a separator.
            if (file.ItemType() == framework::CommonItemType::Folder) {
                std::vector<std::pair<std::int32_t, std::string>> moved;
                for (const auto& [id, name] : nameOf)
                    if (id != file.ItemId && name.size() > oldName.size() &&
                        name.compare(0, oldName.size(), oldName) == 0 && name[oldName.size()] == '\\')
                        moved.emplace_back(id, file.Name() + name.substr(oldName.size()));
                // The new names are recorded after the scan, since record rewrites the map that
                // the loop above walks. Later renames below the folder then find the right old
                // names.
                for (const auto& [id, name] : moved)
                    record(id, name);
            }
        }
    }
    return changesets;
}

} // namespace vantrel::converters::starteam
