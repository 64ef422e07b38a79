#pragma once

#include <memory>
#include <string>

namespace vantrel::toolkit {

class ChangeGroupingMananger;
class VersionControlSession;

// One item version that a migration action refers to: a source file revision, or a TFS item.
// Actions hold items by shared pointer: the object pended is the object later downloaded.
class IMigrationItem {
public:
    virtual ~IMigrationItem() = default;

    // Text that names the item in messages and traces.
    virtual std::string DisplayName() const = 0;
    // Writes the item's content to `localPath` (a folder item creates the folder). Failures
    // throw a MigrationException naming the item and the path.
    virtual void Download(const std::string& localPath) = 0;
    virtual bool IsDirectory() const = 0;
    // The session the item belongs to; may be null for an item read back without one.
    virtual VersionControlSession* Session() const = 0;
};

// Turns items of one kind into text stored with their action, and back. The text is the
// serialiser's own (XML by convention); LoadItem reads exactly what SerializeItem wrote.
class IMigrationItemSerializer {
public:
    virtual ~IMigrationItemSerializer() = default;

    virtual std::shared_ptr<IMigrationItem> LoadItem(const std::string& text,
                                                     ChangeGroupingMananger& manager) = 0;
    virtual std::string SerializeItem(const IMigrationItem& item) = 0;
    // Whether this serialiser writes items of this kind; the change-group manager uses it to
    // pick the serialiser of an item whose side is not fixed by its role.
    virtual bool CanSerialize(const IMigrationItem& item) const { return true; }
};

} // namespace vantrel::toolkit
