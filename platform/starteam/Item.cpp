/*
 * Answers questions about one item of a view and writes file versions to disk. An Item refers to
 * an ItemData holding its view, its row, a history and the index of the revision it shows. Methods
 * first pass through Need, which asks the session for the model; simple getters then read the
 * selected revision, while the history methods load the history again and return disembodied
 * copies set to another index. Folder listings come from a tree kept in the view, so items of the
 * same view share it. Indexes count from 0 inside and versions from 1 outside.
 */
#include "platform/starteam/Item.h"

#include "platform/core/Files.h"
#include "platform/starteam/Label.h"
#include "platform/starteam/detail/Handles.h"

#include <filesystem>

namespace vantrel::starteam {

using namespace detail;

namespace {

// The revision this item shows. Index must lie within ItemHistory, so code that replaces the
// history has to set a matching index as well.
const RevisionRow& Rev(const ItemData& d) {
    return d.ItemHistory.At(static_cast<std::size_t>(d.Index));
}

// Getters call this even when they have no use for the model, so that what Require checks comes
// before any answer. With request set, the item id goes along as well, as in "item 12"; otherwise
// that text is empty.
Model& Need(const ItemData& d, const char* call, bool request = false) {
    return d.View->Owner->Require(call, request ? "item " + std::to_string(d.Row.Id) : std::string());
}

// Makes a copy of the item that shows another revision. The index refers to d.ItemHistory, so
// callers must first put the history they searched into d. The original item is left as it was.
Item Revision(const ItemData& d, Model& model, const std::vector<LocationRow>& locations, std::size_t index) {
    auto data = std::make_shared<ItemData>(d);
    data->Index = static_cast<int>(index);
    data->Disembodied = true;
    if (d.Row.Id != d.View->Row.RootFolder) {
        // The folder is the one the item lay in when the revision was made, so an old version of a
        // moved file reports its old folder. If no location matches that time, the row's parent is
        // used. The view's root folder skips this and keeps the FolderId it had.
        const auto* location = Model::LocationAt(locations, d.ItemHistory.At(index).Time);
        data->FolderId = location ? location->FolderId : d.Row.ParentId;
    }
    return Item(data);
}

// Loads the whole content before touching the target, so an unreadable version leaves an existing
// file alone. Both failures carry CheckoutFailed but differ in class: ServerException when the
// content cannot be read, SDKRuntimeException when the local file cannot be written.
void WriteCheckout(Model& model, const ItemData& d, const RevisionRow& revision, const std::string& target) {
    std::string bytes;
    try {
        bytes = model.Db().ReadContent(revision.Hash);
    } catch (const core::Error& e) {
        throw ServerException(ErrorCodes::CheckoutFailed, "The server cannot read version " + revision.Dot +
                                                              " of " + Describe(model, d) + ": " + e.what());
    }
    try {
        // A bare name such as "a.txt" has an empty parent path, meaning the current directory, and
        // there is nothing to create.
        auto folder = std::filesystem::path(target).parent_path();
        if (!folder.empty())
            core::CreateDirectories(folder.string());
        // Atomic, so a reader never meets a torn file, but not flushed: a check-out lands in a
        // working folder that is checked out again after a crash, as a client's local copy is.
        core::WriteFileAtomically(target, bytes, 0644, core::FileDurability::Unflushed);
    } catch (const core::Error& e) {
        throw SDKRuntimeException(ErrorCodes::CheckoutFailed,
                                  "Version " + revision.Dot + " of " + Describe(model, d) +
                                      " cannot be written to " + target + ": " + e.what());
    }
}

} // namespace

int Item::ItemID() const {
    Need(*m_data, "ItemID");
    return m_data->Row.Id;
}

// A disembodied item answers with the object of its own revision, other items with the object of
// the history as a whole. The two can differ when a history holds revisions of more than one
// object.
int Item::ObjectID() const {
    Need(*m_data, "ObjectID");
    return m_data->Disembodied ? Rev(*m_data).ObjectId : m_data->ItemHistory.ObjectId;
}

// Goes through the object of the shown revision to the root that object records, so it reads the
// store where most getters only read loaded data.
int Item::RootObjectID() const {
    auto& model = Need(*m_data, "RootObjectID");
    return model.Db().Object(Rev(*m_data).ObjectId).RootId;
}

std::string Item::DotNotation() const {
    Need(*m_data, "DotNotation");
    return Rev(*m_data).Dot;
}

// Purged revisions keep their place in the history, so the numbers of later versions do not shift.
int Item::ViewVersion() const {
    Need(*m_data, "ViewVersion");
    return m_data->Index + 1;
}

DateTime Item::ModifiedTime() const {
    Need(*m_data, "ModifiedTime");
    return ToTime(Rev(*m_data).Time);
}

int Item::ModifiedBy() const {
    Need(*m_data, "ModifiedBy");
    return Rev(*m_data).UserId;
}

DateTime Item::CreatedTime() const {
    Need(*m_data, "CreatedTime");
    return ToTime(m_data->Row.Created);
}

int Item::CreatedBy() const {
    Need(*m_data, "CreatedBy");
    return m_data->Row.CreatedBy;
}

std::string Item::Comment() const {
    Need(*m_data, "Comment");
    return Rev(*m_data).Comment;
}

namespace {
// Deleted as the item's view point sees it: a configuration of a time before the deletion shows
// the item live.
bool DeletedAtPoint(const ItemData& d) {
    if (!d.Row.Deleted)
        return false;
    // A disembodied item, a recycle-bin view and a view of the current state have no earlier
    // moment to compare with, so a deleted row counts as deleted.
    const auto& point = d.View->Point;
    if (d.Disembodied || d.View->RecycleBin || point.PointKind == ViewPoint::Kind::Current)
        return true;
    // The bound is inclusive: an item deleted at 500 is deleted in a view of time 500 and live in
    // one of time 499.
    if (point.PointKind == ViewPoint::Kind::Time)
        return *d.Row.Deleted <= point.Time;
    // A label's own time serves as the view's moment. If the label no longer exists there is
    // nothing to compare with, and the item counts as deleted.
    auto label = d.View->Owner->Require("IsDeleted").Db().Label(point.LabelId);
    return !label || *d.Row.Deleted <= label->Time;
}
} // namespace

// Follows the same test as IsDeleted, so an item shown live gives NoTime() even when its row
// records a later deletion. DeletedUserID gives -1 in that case.
DateTime Item::DeletedTime() const {
    Need(*m_data, "DeletedTime");
    return DeletedAtPoint(*m_data) ? ToTime(*m_data->Row.Deleted) : NoTime();
}

int Item::DeletedUserID() const {
    Need(*m_data, "DeletedUserID");
    return DeletedAtPoint(*m_data) ? m_data->Row.DeletedBy : -1;
}

bool Item::IsDeleted() const {
    Need(*m_data, "IsDeleted");
    return DeletedAtPoint(*m_data);
}

bool Item::IsDisembodied() const {
    Need(*m_data, "IsDisembodied");
    return m_data->Disembodied;
}

// Looks the folder up as of the shown revision's time rather than as it is now. The result is
// empty if the item has no folder id or if no folder is found for that time.
std::optional<Folder> Item::ParentFolder() const {
    auto& model = Need(*m_data, "ParentFolder");
    if (m_data->FolderId <= 0)
        return std::nullopt;
    auto data = ItemAtTime(m_data->View, model, m_data->FolderId, Rev(*m_data).Time);
    if (!data)
        return std::nullopt;
    return Folder(Item(data));
}

std::string Item::ParentFolderHierarchy() const {
    auto parent = ParentFolder();
    return parent ? parent->FolderHierarchy() : std::string();
}

std::string Item::Name() const {
    Need(*m_data, "Name");
    return Rev(*m_data).Name;
}

Type Item::Type() const {
    Need(*m_data, "Type");
    return m_data->View->Owner->TypeFor(m_data->Row.Kind);
}

// Neither this nor IsFolder goes through Need, so the File and Folder constructors can test the
// kind without asking the session for the model.
bool Item::IsFile() const {
    return m_data->Row.Kind == ItemKind::File;
}

bool Item::IsFolder() const {
    return m_data->Row.Kind == ItemKind::Folder;
}

int Item::ViewID() const {
    Need(*m_data, "ViewID");
    return m_data->Row.ViewId;
}

// Checks the name against the item's type first, then compares the found property's own name with
// the known names. Values come from the shown revision, from the item's row, or from the store for
// the parent and root objects.
PropertyValue Item::Get(const std::string& propertyName) const {
    auto& model = Need(*m_data, "Get");
    const auto& type = m_data->View->Owner->TypeFor(m_data->Row.Kind);
    const auto* property = type.FindProperty(propertyName);
    if (!property)
        throw NoSuchPropertyException(propertyName, -1,
                                      "The type " + type.Name() + " has no property '" + propertyName +
                                          "' (" + Describe(model, *m_data) + ").");
    const auto& r = Rev(*m_data);
    const std::string& name = property->Name();
    if (name == PropertyNames::COMMENT)
        return PropertyValue(r.Comment);
    if (name == PropertyNames::CREATED_TIME)
        return PropertyValue(ToTime(m_data->Row.Created));
    if (name == PropertyNames::CREATED_USER_ID)
        return PropertyValue(std::int64_t(m_data->Row.CreatedBy));
    if (name == PropertyNames::DELETED_TIME)
        return PropertyValue(DeletedTime());
    if (name == PropertyNames::DELETED_USER_ID)
        return PropertyValue(std::int64_t(DeletedUserID()));
    if (name == PropertyNames::DOTNOTATION)
        return PropertyValue(r.Dot);
    if (name == PropertyNames::MODIFIED_TIME)
        return PropertyValue(ToTime(r.Time));
    if (name == PropertyNames::MODIFIED_USER_ID)
        return PropertyValue(std::int64_t(r.UserId));
    if (name == PropertyNames::OBJECT_ID)
        return PropertyValue(std::int64_t(ObjectID()));
    if (name == PropertyNames::PARENT_OBJECT_ID) {
        auto object = model.Db().Object(r.ObjectId);
        // The store's 0 for "no parent" becomes -1 for the caller.
        return PropertyValue(std::int64_t(object.ParentId ? object.ParentId : -1));
    }
    // Index counts from 0, so the same number read as a version is the one before: version 4 has
    // index 3 and gives 3. The first version has no predecessor and gives -1.
    if (name == PropertyNames::PARENT_REVISION)
        return PropertyValue(std::int64_t(m_data->Index > 0 ? m_data->Index : -1));
    if (name == PropertyNames::PATH_REVISION)
        return PropertyValue(std::int64_t(0));
    // Counts from 0, unlike FILE_VIEW_VERSION below: the first version has revision number 0 and
    // view version 1.
    if (name == PropertyNames::REVISION_NUMBER)
        return PropertyValue(std::int64_t(m_data->Index));
    if (name == PropertyNames::ROOT_OBJECT_ID)
        return PropertyValue(std::int64_t(model.Db().Object(r.ObjectId).RootId));
    // Taken from the shown revision, whereas ViewID() reads the item's row.
    if (name == PropertyNames::VIEW_ID)
        return PropertyValue(std::int64_t(r.ViewId));
    if (name == PropertyNames::FILE_VIEW_VERSION)
        return PropertyValue(std::int64_t(m_data->Index + 1));
    if (name == PropertyNames::FILE_NAME || name == PropertyNames::FOLDER_NAME)
        return PropertyValue(r.Name);
    if (name == PropertyNames::FOLDER_PATH)
        return PropertyValue(Hierarchy(model, *m_data));
    // The fallback for each property the type knows but no test above names. A property newly
    // added to a type needs its own branch, or it would return the description here.
    return PropertyValue(r.Description);
}

// Translates the id to a name and leaves the value to the overload above. An unknown id is
// reported with an empty property name, while an unknown name is reported with the id -1.
PropertyValue Item::Get(int propertyId) const {
    auto& model = Need(*m_data, "Get");
    const auto& type = m_data->View->Owner->TypeFor(m_data->Row.Kind);
    const auto* property = type.FindProperty(propertyId);
    if (!property)
        throw NoSuchPropertyException({}, propertyId,
                                      "The type " + type.Name() + " has no property with id " +
                                          std::to_string(propertyId) + " (" + Describe(model, *m_data) +
                                          ").");
    return Get(property->Name());
}

// Gives the revisions newest first and leaves purged ones out without renumbering: of three
// revisions with the second purged, the result holds versions 3 and 1.
std::vector<Item> Item::History() const {
    auto& model = Need(*m_data, "History", true);
    m_data->View->Owner->MaybeFail("history", m_data->Row.Id);
    auto history = model.ItemHistory(m_data->Row);
    // Loaded once and used for each revision, which picks its folder by its own time.
    auto locations = model.Db().Locations(m_data->Row.Id);
    // The copy carries the history just loaded, because the indexes below refer to that one and
    // not to the history this item was made with.
    ItemData base = *m_data;
    base.ItemHistory = history;
    std::vector<Item> items;
    items.reserve(history.Count);
    // i runs one above the index, so the unsigned counter can stop at 0 without wrapping, and an
    // empty history skips the loop.
    for (std::size_t i = history.Count; i > 0; --i)
        if (!history.At(i - 1).Purged)
            items.push_back(Revision(base, model, locations, i - 1));
    return items;
}

// Lists where the item has been, one record per location row, in the reverse of the store's order.
// It is not a list of content versions; History gives those.
std::vector<ItemRevision> Item::ItemRevisions() const {
    auto& model = Need(*m_data, "ItemRevisions", true);
    auto rows = model.Db().Locations(m_data->Row.Id);
    std::vector<ItemRevision> records;
    records.reserve(rows.size());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        records.push_back(ItemRevision{ToTime(it->Time), it->UserId, it->FolderId, it->ViewId, it->BranchFlag,
                                       it->BranchState, ToTime(it->ObjectTime)});
    return records;
}

// Finds the items that go back to the same root object as the shown revision. The flag tells
// whether such an item also belongs to this item's family.
std::vector<ItemReference> Item::References() const {
    auto& model = Need(*m_data, "References", true);
    auto root = model.Db().Object(Rev(*m_data).ObjectId).RootId;
    std::vector<ItemReference> references;
    for (const auto& row : model.Db().ItemsOnRoot(root))
        references.push_back(ItemReference{row.ViewId, row.Id, row.ObjectId, row.Family == m_data->Row.Family,
                                           ToTime(row.Deleted)});
    return references;
}

std::vector<Label> Item::AttachedLabels() const {
    auto& model = Need(*m_data, "AttachedLabels", true);
    std::vector<Label> labels;
    // A label id whose row is gone is passed over, so the result may be shorter than the list of
    // attachments.
    for (const auto& [labelId, revision] : model.Db().LabelsOfItem(m_data->Row.Id))
        if (auto row = model.Db().Label(labelId))
            labels.push_back(Label(m_data->View->Owner, std::make_shared<LabelRow>(*row)));
    return labels;
}

// With three revisions, versions 1 to 3 are valid and version 3 is index 2. A purged version is
// refused with the same error as one that never existed.
Item Item::GetFromHistoryByVersion(int viewVersion) const {
    auto& model = Need(*m_data, "GetFromHistoryByVersion", true);
    auto history = model.ItemHistory(m_data->Row);
    // The range tests must come before At, which is only reached with a number between 1 and
    // Count.
    if (viewVersion < 1 || static_cast<std::size_t>(viewVersion) > history.Count ||
        history.At(static_cast<std::size_t>(viewVersion) - 1).Purged)
        throw ServerException(ErrorCodes::NoSuchVersion, Describe(model, *m_data) + " has no version " +
                                                             std::to_string(viewVersion) + ".");
    ItemData base = *m_data;
    base.ItemHistory = history;
    return Revision(base, model, model.Db().Locations(m_data->Row.Id),
                    static_cast<std::size_t>(viewVersion) - 1);
}

// Finds the newest revision made at or before the time. With revisions at 100, 200 and 300, time
// 250 gives version 2, or version 1 if 2 is purged; time 50 gives nothing.
std::optional<Item> Item::GetFromHistoryByDate(const DateTime& time) const {
    auto& model = Need(*m_data, "GetFromHistoryByDate", true);
    auto history = model.ItemHistory(m_data->Row);
    Millis at = ToMillis(time);
    for (std::size_t i = history.Count; i > 0; --i) {
        const auto& revision = history.At(i - 1);
        if (revision.Time <= at && !revision.Purged) {
            ItemData base = *m_data;
            base.ItemHistory = history;
            return Revision(base, model, model.Db().Locations(m_data->Row.Id), i - 1);
        }
    }
    return std::nullopt;
}

// Gives the revision the label holds for this item, or nothing if the label does not hold the item
// or no history contains that revision.
std::optional<Item> Item::GetFromHistoryByLabelID(int labelId) const {
    auto& model = Need(*m_data, "GetFromHistoryByLabelID", true);
    auto items = model.Db().LabelItems(labelId);
    auto found = items.find(m_data->Row.Id);
    if (found == items.end())
        return std::nullopt;
    auto history = model.ItemHistory(m_data->Row);
    int index = history.IndexOf(found->second);
    // The labelled revision may be missing from the item's present history, so the histories of
    // its other bindings are tried in turn. The loop stops at the first hit and leaves history set
    // to the one that index refers to.
    for (const auto& binding : model.Db().Bindings(m_data->Row.Id)) {
        if (index >= 0)
            break;
        history = model.HistoryOf(binding);
        index = history.IndexOf(found->second);
    }
    if (index < 0)
        return std::nullopt;
    ItemData base = *m_data;
    // Must be the history in which the index was found; the version number of the result then
    // counts within that history.
    base.ItemHistory = history;
    return Revision(base, model, model.Db().Locations(m_data->Row.Id), static_cast<std::size_t>(index));
}

// Rejects a folder at construction, so the methods of File need not test the kind again.
File::File(const Item& item) : Item(item) {
    if (!item.IsFile())
        throw ServerException(ErrorCodes::InvalidArgument,
                              "The item " + std::to_string(item.Data().Row.Id) + " is a folder, not a file.");
}

// The version is chosen by number and is independent of the revision this item shows. It is
// checked before anything is written, so an unknown or purged version leaves the target untouched.
void File::CheckoutByVersion(const std::string& target, int viewVersion, int lockStatus, bool timeStampNow,
                             bool convertEOL, bool updateStatus) const {
    auto& model = Need(*m_data, "CheckoutByVersion", true);
    m_data->View->Owner->MaybeFail("check-out", m_data->Row.Id);
    auto history = model.ItemHistory(m_data->Row);
    if (viewVersion < 1 || static_cast<std::size_t>(viewVersion) > history.Count ||
        history.At(static_cast<std::size_t>(viewVersion) - 1).Purged)
        throw ServerException(ErrorCodes::NoSuchVersion, Describe(model, *m_data) + " has no version " +
                                                             std::to_string(viewVersion) + ".");
    WriteCheckout(model, *m_data, history.At(static_cast<std::size_t>(viewVersion) - 1), target);
}

std::int64_t File::Size() const {
    Need(*m_data, "Size");
    return Rev(*m_data).Length;
}

namespace detail {
// Writes the revision the item itself shows. It takes the model from its caller and does not go
// through Need or MaybeFail, so a caller that wants those checks has to make them first.
void CheckoutRevision(Model& model, const ItemData& data, const std::string& target) {
    WriteCheckout(model, data, Rev(data), target);
}
} // namespace detail

Folder::Folder(const Item& item) : Item(item) {
    if (!item.IsFolder())
        throw ServerException(ErrorCodes::InvalidArgument,
                              "The item " + std::to_string(item.Data().Row.Id) + " is a file, not a folder.");
}

std::vector<Folder> Folder::SubFolders() const {
    auto& model = Need(*m_data, "SubFolders");
    // The tree belongs to the view and is held here by reference, so it must not be discarded
    // while the loop runs.
    auto& tree = m_data->View->Populated(model);
    std::vector<Folder> folders;
    auto found = tree.Children.find(m_data->Row.Id);
    // A folder without children has no entry in the map, which is a normal case and gives an empty
    // list.
    if (found == tree.Children.end())
        return folders;
    for (int id : found->second) {
        // The id listed under Children must also be in Entries; at() throws std::out_of_range if
        // the two disagree.
        const auto& entry = tree.Entries.at(id);
        if (entry.Item.Kind == ItemKind::Folder)
            folders.emplace_back(Item(MakeData(m_data->View, entry)));
    }
    return folders;
}

// Lists the direct children of one kind and does not descend. A type that is neither file nor
// folder gives an empty list rather than an error.
std::vector<Item> Folder::GetItems(const starteam::Type& type) const {
    auto& model = Need(*m_data, "GetItems");
    auto& tree = m_data->View->Populated(model);
    std::vector<Item> items;
    auto found = tree.Children.find(m_data->Row.Id);
    if (found == tree.Children.end() || (!type.IsFile() && !type.IsFolder()))
        return items;
    auto kind = type.IsFile() ? ItemKind::File : ItemKind::Folder;
    for (int id : found->second) {
        const auto& entry = tree.Entries.at(id);
        if (entry.Item.Kind == kind)
            items.emplace_back(MakeData(m_data->View, entry));
    }
    return items;
}

// Checks the type and property names before loading, so a misspelt name fails at once and not at a
// later Get.
void Folder::PopulateNow(const std::string& typeName, const std::vector<std::string>& propertyNames,
                         int depth) const {
    auto& model = Need(*m_data, "PopulateNow", true);
    auto& session = *m_data->View->Owner;
    session.MaybeFail("populate", m_data->Row.Id);
    const starteam::Type* type = nullptr;
    // Has to stay a named local: the pointer type refers to an element of this list and is used
    // until the end of the method.
    auto types = session.Types();
    for (const auto& candidate : types)
        if (candidate.Name() == typeName)
            type = &candidate;
    if (!type)
        throw ServerException(ErrorCodes::ItemNotFound,
                              "The server at " + session.Where() + " has no type '" + typeName + "'.");
    // A populate brings the folder tree along, so the folder type's own names are accepted with
    // any type (a browser asks for file and folder descriptors in one call).
    const auto& folderType = session.TypeFor(ItemKind::Folder);
    // The folder type must know the name too; FOLDER_NAME and FOLDER_PATH are the only names let
    // through in this way.
    auto folderOnly = [&](const std::string& name) {
        return (name == PropertyNames::FOLDER_NAME || name == PropertyNames::FOLDER_PATH) &&
               folderType.FindProperty(name);
    };
    for (const auto& name : propertyNames)
        if (!type->FindProperty(name) && !folderOnly(name))
            throw NoSuchPropertyException(name, -1,
                                          "The type " + typeName + " has no property '" + name +
                                              "' (populating " + Describe(model, *m_data) + ").");
    m_data->View->Populated(model);
}

// Drops the tree of the whole view, so the other folders that share the view lose it too.
// References obtained from Populated must not be used afterwards. Items already handed out hold
// their own ItemData.
void Folder::DiscardItems(const std::string& typeName, int depth) const {
    Need(*m_data, "DiscardItems", true);
    m_data->View->Tree.reset();
}

// The path comes from the same helper as the FOLDER_PATH property, so the two agree.
std::string Folder::FolderHierarchy() const {
    auto& model = Need(*m_data, "FolderHierarchy");
    return Hierarchy(model, *m_data);
}

} // namespace vantrel::starteam
