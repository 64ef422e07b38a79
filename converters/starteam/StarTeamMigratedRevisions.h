#pragma once

#include "platform/core/DateTime.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace vantrel::toolkit {
class DataAccessManager;
}

namespace vantrel::converters::starteam {

class StarTeamMigrationItem;

// The file and folder revisions a StarTeam session has checked in, by view and item id: read once
// from the session's checked-in change groups and kept current as the engine marks groups
// processed, so a label whose revision was never migrated finds the item's latest migrated
// revision at or before the label's time, in a resumed run exactly as in an uninterrupted one.
class StarTeamMigratedRevisions {
public:
    // Reads the source items of the session's checked-in content actions; items of another
    // converter, and text that does not read as one, are left out.
    void Load(toolkit::DataAccessManager& database, const std::string& sessionId);
    bool IsLoaded() const { return m_loaded; }
    void Add(const StarTeamMigrationItem& item, int changeset);
    // The TFS changeset of the item's latest migrated revision dated at or before `time`.
    std::optional<int> LatestAtOrBefore(const std::string& view, std::int32_t itemId,
                                        const core::DateTime& time) const;

private:
    using Key = std::pair<std::string, std::int32_t>; // view name folded to lower case, item id
    std::map<Key, std::multimap<core::DateTime, int>> m_revisions;
    bool m_loaded = false;
};

} // namespace vantrel::converters::starteam
