#pragma once

#include "platform/starteam/Types.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::starteam {

namespace detail {
struct ItemData;
}

class Folder;
class Label;

// A location record: from `Time` the item lay in the folder LocationItemID of view ViewID.
// Written at creation, at each move between folders and at derivation into a child view
// (BranchFlag 1; ObjectTime the starting revision's time, or NoTime when floating).
struct ItemRevision {
    DateTime Time;
    int UserID = 0;
    int LocationItemID = -1;
    int ViewID = 0;
    int BranchFlag = 0;
    int BranchState = 0;
    DateTime ObjectTime;
};

// Another item on the same root object: a view-derived copy (IsRelated) or a share.
struct ItemReference {
    int ViewID = 0;
    int ItemID = 0;
    int ObjectID = 0;
    bool IsRelated = false;
    DateTime DeletedTime; // NoTime when live
};

// One view member at one revision: as a folder or configuration shows it, or a revision of its
// history (disembodied). Copies share their data; every read raises NotLoggedOn while the
// server is logged off.
class Item {
public:
    explicit Item(std::shared_ptr<const detail::ItemData> data) : m_data(std::move(data)) {}

    int ItemID() const;
    int ID() const { return ItemID(); }
    int ObjectID() const;
    int RootObjectID() const;
    std::string DotNotation() const;
    int ViewVersion() const;
    DateTime ModifiedTime() const;
    int ModifiedBy() const;
    DateTime CreatedTime() const;
    int CreatedBy() const;
    std::string Comment() const;
    DateTime DeletedTime() const; // NoTime when live
    int DeletedUserID() const;    // -1 when live
    bool IsDeleted() const;
    bool IsDisembodied() const;
    std::optional<Folder> ParentFolder() const;
    std::string ParentFolderHierarchy() const;
    std::string Name() const;
    starteam::Type Type() const;
    bool IsFile() const;
    bool IsFolder() const;
    int ViewID() const; // the view the item belongs to

    // NoSuchPropertyException for a name or id the item's type lacks.
    PropertyValue Get(const std::string& propertyName) const;
    PropertyValue Get(int propertyId) const;

    // Newest first; a purged revision is missing from it.
    std::vector<Item> History() const;
    std::vector<ItemRevision> ItemRevisions() const; // newest first
    std::vector<ItemReference> References() const;
    std::vector<Label> AttachedLabels() const;
    // ServerException NoSuchVersion when the item has no such view version.
    Item GetFromHistoryByVersion(int viewVersion) const;
    std::optional<Item> GetFromHistoryByDate(const DateTime& time) const;
    std::optional<Item> GetFromHistoryByLabelID(int labelId) const;

    const detail::ItemData& Data() const { return *m_data; }

protected:
    std::shared_ptr<const detail::ItemData> m_data;
};

class File : public Item {
public:
    explicit File(const Item& item); // ServerException InvalidArgument when it is no file
    // Writes the exact bytes of that view version to `target` (atomically, parent folders
    // created). Lock, end-of-line and status arguments are accepted and change nothing.
    void CheckoutByVersion(const std::string& target, int viewVersion, int lockStatus, bool timeStampNow,
                           bool convertEOL, bool updateStatus) const;
    std::int64_t Size() const;
};

class Folder : public Item {
public:
    explicit Folder(const Item& item); // ServerException InvalidArgument when it is no folder

    std::vector<Folder> SubFolders() const;
    std::vector<Item> GetItems(const starteam::Type& type) const;
    // Fetches the folder's items ahead. Property names only choose what is fetched; a name the
    // type lacks raises NoSuchPropertyException. Depth -1: every level.
    void PopulateNow(const std::string& typeName, const std::vector<std::string>& propertyNames,
                     int depth) const;
    void DiscardItems(const std::string& typeName, int depth) const;
    // "Root\sub\": root first, each name followed by '\'.
    std::string FolderHierarchy() const;
};

} // namespace vantrel::starteam
