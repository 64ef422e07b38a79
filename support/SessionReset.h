#pragma once

#include "platform/toolkit/DataAccessManager.h"

#include <string>
#include <string_view>

namespace vantrel::support {

// The migration actions tool's reset of a session: drops its unfinished change groups and rewinds
// its converter's analysis marks to the last migrated change, so the next run analyses again what
// was not migrated. Which marks, and which group names are change numbers, depends on the
// converter: a row of a table keyed by the factory class of the session's provider type
// ("module:Class").
class SessionReset {
public:
    struct Rule {
        std::string_view FactoryClass;
        std::string_view Mark;
        std::string_view SecondMark; // "" when the converter keeps one
        toolkit::DataAccessManager::ChangeNameTest IsChangeName;
    };

    // The row of the provider type, or null for a converter without one.
    static const Rule* Find(std::string_view providerType);

    // Resets the session; the number of change groups removed, 0 (and nothing run) for a provider
    // type without a row. Throws when the database refuses (see DataAccessManager::ResetSession).
    static int Run(toolkit::DataAccessManager& database, const std::string& sessionId,
                   std::string_view providerType);
};

} // namespace vantrel::support
