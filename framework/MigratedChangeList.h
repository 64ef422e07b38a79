#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vantrel::toolkit {
class DataAccessManager;
}

namespace vantrel::framework {

// The numbered source changes (revisions, changesets) a session has migrated: read once from the
// conversion history and kept current as the engine marks groups processed, so a version that was
// never migrated itself resolves to the nearest lower one that was, in a resumed run exactly as
// in an uninterrupted one.
class MigratedChangeList {
public:
    // Reads the session's migrated source change ids; ids that are not numbers are left out.
    void Load(toolkit::DataAccessManager& database, const std::string& sessionId);
    bool IsLoaded() const { return m_loaded; }
    void Add(int number);
    // The highest migrated number at or below `number`, if any.
    std::optional<int> AtOrBelow(int number) const;
    std::size_t Size() const { return m_numbers.size(); }

private:
    // Sorted, without repeats: a history of 100,000 revisions costs 400 KB, not the 4 MB of a tree.
    std::vector<int> m_numbers;
    bool m_loaded = false;
};

} // namespace vantrel::framework
