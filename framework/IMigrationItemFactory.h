#pragma once

#include "platform/toolkit/IMigrationItem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vantrel::framework {

// An endpoint that can name one revision of a source item by (view or branch, item id, version)
// alone, so a tool that re-fetches single items reaches it with a dynamic_cast on the endpoint
// the framework built, without linking the converter's plug-in.
class IMigrationItemFactory {
public:
    virtual ~IMigrationItemFactory() = default;
    // A migration item with only those three values set, ready for the endpoint's DownloadFile.
    virtual std::shared_ptr<toolkit::IMigrationItem>
    CreateMigrationItem(const std::string& view, std::int32_t itemId, std::int32_t viewVersion) = 0;
};

} // namespace vantrel::framework
