#pragma once

#include "framework/ConversionHistoryCache.h"
#include "platform/toolkit/MigrationTypes.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace vantrel::toolkit {
class DataAccessManager;
}

namespace vantrel::framework {

// Reads the conversion history of the migration database (the rows the framework writes after
// every check-in) for the migration engine: a preload into a bounded cache, and a look-up that
// falls back from the recorded row to the session's processed change groups and, last, to the
// changeset before the session's first converted one (or, for branch, merge and label versions,
// to nothing: Unrecorded::Empty).
//
// Results are decimal changeset numbers as text; NoChangeset ("0") means the change carries no
// changeset (a label falls back to the latest version) and the empty text that nothing usable
// was found (a branch or merge then reports its version as not found).
class ConversionHistory {
public:
    // What a look-up hands to the failure hook: the session id it was asked with and the source
    // change id. Returning true makes `result` final; false falls back to the first changeset
    // of the session minus one.
    using FailureHook =
        std::function<bool(const std::string& first, const std::string& sourceChangeId, std::string& result)>;

    // A row recorded without a changeset (labels, skipped groups).
    static constexpr std::string_view NoChangeset = "0";
    // The history holds no row for the change.
    static constexpr std::string_view NotRecorded = "<not-recorded>";
    // The history holds a row that records a failed conversion (a negative changeset).
    static constexpr std::string_view Failure = "<failure>";
    // No processed change group of that name knows a changeset.
    static constexpr std::string_view NoGroupChangeset = "<no-group-changeset>";
    // The text the base failure hook leaves in its result.
    static constexpr std::string_view FailureFallback = "";

    // `database` null = DataAccessManager::Current() at each query.
    ConversionHistory(std::shared_ptr<toolkit::DataAccessManager> database, std::string sessionId);

    const std::string& SessionId() const { return m_sessionId; }

    // Fills the cache with every row of the session in the given direction: forward rows key
    // by source change id, backward rows by changeset. Rows without a changeset are left out.
    void Preload(toolkit::MigrationDirection direction = toolkit::MigrationDirection::SourceToTfs);

    // What a look-up gives when the history records no usable changeset for the change.
    enum class Unrecorded {
        // The changeset before the session's first converted one, a guess.
        ChangesetBeforeFirst,
        // Nothing (""): the only answer for a branch, merge or label version, which taken from a
        // guessed changeset would silently carry the wrong content. The hook is asked first, a
        // guess cached by the other form is never answered, and only found values are cached,
        // so a version recorded later is found.
        Empty,
    };

    // The TFS changeset of a source change (forward direction); see the class comment.
    // Database failures pass to the caller.
    std::string LookupTfsChangeset(const std::string& first, const std::string& sourceChangeId,
                                   const FailureHook& onFailure = {},
                                   Unrecorded unrecorded = Unrecorded::ChangesetBeforeFirst);

    // After a check-in was recorded (and its transaction committed): a non-zero changeset is
    // remembered under its source change id.
    void Remember(const std::string& sourceChangeId, int changeset);

    ConversionHistoryCache& Cache() { return m_cache; }
    const ConversionHistoryCache& Cache() const { return m_cache; }

private:
    std::shared_ptr<toolkit::DataAccessManager> Database() const;
    std::string QueryRecorded(const std::string& first, const std::string& sourceChangeId);
    std::string QueryProcessedGroup(const std::string& first, const std::string& sourceChangeId);
    std::string BeforeFirstChangeset(const std::string& first);

    std::string LookupRecorded(const std::string& first, const std::string& sourceChangeId,
                               const FailureHook& onFailure);

    std::shared_ptr<toolkit::DataAccessManager> m_database;
    std::string m_sessionId;
    ConversionHistoryCache m_cache;
    // Source change ids whose cached value is a guess (the changeset before the first).
    std::set<std::string, std::less<>> m_guessed;
};

} // namespace vantrel::framework
