#pragma once

#include "platform/toolkit/IMigrationItem.h"

#include <map>
#include <memory>
#include <string>

namespace vantrel::framework {

// What one placeholder file says: the server path and revision it stands for, and every
// "key=value" line after its header (those two included).
struct PlaceholderRecord {
    std::string ServerPath;
    std::string Revision;
    std::map<std::string, std::string> Pairs;
};

// An endpoint whose DownloadFile needs an item, which it can make again from a placeholder's
// lines alone. A tool that re-fetches placeholders reaches it by dynamic_cast on the endpoint the
// framework built; an endpoint without it fetches by server path and revision.
class IPlaceholderItemSource {
public:
    virtual ~IPlaceholderItemSource() = default;
    // The item for the record's file, or null when the endpoint has none for it. A record the
    // endpoint cannot read is a MigrationException whose text says what is wrong.
    virtual std::shared_ptr<toolkit::IMigrationItem> CreateMigrationItem(const PlaceholderRecord& record) = 0;
};

} // namespace vantrel::framework
