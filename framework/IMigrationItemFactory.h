#pragma once

#include "framework/IPlaceholderItemSource.h"
#include "platform/toolkit/IMigrationItem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vantrel::framework {

// An endpoint that can name one revision of a source item by (view or branch, item id, version)
// alone, so a tool that re-fetches single items reaches it with a dynamic_cast on the endpoint
// the framework built, without linking the converter's plug-in. Its placeholders carry the three
// values under CommonProvider's PlaceHolderViewKey, PlaceHolderItemIdKey and
// PlaceHolderViewVersionKey.
class IMigrationItemFactory : public IPlaceholderItemSource {
public:
    // A migration item with only those three values set, ready for the endpoint's DownloadFile.
    virtual std::shared_ptr<toolkit::IMigrationItem>
    CreateMigrationItem(const std::string& view, std::int32_t itemId, std::int32_t viewVersion) = 0;

    // Reads the three values from the record (MigrationException naming a missing key or a value
    // that is no 32-bit number) and makes the item of them.
    std::shared_ptr<toolkit::IMigrationItem> CreateMigrationItem(const PlaceholderRecord& record) override;
};

} // namespace vantrel::framework
