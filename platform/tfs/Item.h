#pragma once

#include "platform/core/DateTime.h"
#include "platform/tfs/Enums.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

namespace vantrel::tfs {

namespace detail {
class Store;
}

// One version of an item: where it was, what it was and which changeset made it. ItemId stays the
// same across renames, deletes and undeletes; a branch gives a new id.
class Item {
public:
    Item() = default;

    std::string ServerItem;
    tfs::ItemType ItemType = tfs::ItemType::File;
    int ItemId = 0;
    int ChangesetId = 0;
    core::DateTime CheckinDate;
    int DeletionId = 0; // 0 = live; otherwise the changeset that deleted it
    std::int64_t ContentLength = 0;
    std::string HashValue; // SHA-256 of the content, lower-case hex; empty for folders
    int Encoding = 65001;

    bool IsDeleted() const { return DeletionId != 0; }
    bool IsFolder() const { return ItemType == tfs::ItemType::Folder; }

    // The content of this version (deleted versions included). A folder yields the empty text.
    std::string DownloadContent() const;
    // The content as a stream, read from the store's file when it has one, so a large content is
    // never held whole in memory. A folder yields an empty stream.
    std::unique_ptr<std::istream> OpenContent() const;
    // Writes the content to localPath (folders of the path created); a folder item creates the folder.
    void DownloadFile(const std::string& localPath) const;

    // Set by the store; an Item built by hand cannot download.
    std::shared_ptr<detail::Store> StoreHandle;
};

} // namespace vantrel::tfs
