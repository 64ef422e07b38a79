/*
 * Finds the TFS changeset that a source change was converted to, keeping answers in a cache in
 * front of the migration database. A look-up goes from the cache to the recorded history and then
 * to the processed change group; what follows a miss depends on the mode, either an estimate from
 * the session's first converted changeset or the caller's hook and an empty answer. Estimates are
 * cached too, but their ids are kept in a set of guesses, so that the strict look-up queries again
 * instead of returning them. Code that stores a real answer must therefore also remove the id from
 * that set.
 */
#include "framework/ConversionHistory.h"

#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"

#include <charconv>
#include <optional>

namespace vantrel::framework {

namespace S = toolkit::Statements;
using toolkit::SqlParameter;

namespace {

// A whole decimal number, or nothing: a changeset column may come back as text.
std::optional<std::int64_t> ReadNumber(const toolkit::SqlValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return *number;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        std::int64_t parsed = 0;
        const char* begin = text->data();
        const char* end = begin + text->size();
        // The whole text must be a number: "42" is read, while "42a", an empty text and a value
        // too large for 64 bits give nothing.
        auto [stop, error] = std::from_chars(begin, end, parsed);
        if (error == std::errc() && stop == end && !text->empty()) {
            return parsed;
        }
    }
    return std::nullopt;
}

} // namespace

ConversionHistory::ConversionHistory(std::shared_ptr<toolkit::DataAccessManager> database,
                                     std::string sessionId)
    : m_database(std::move(database)), m_sessionId(std::move(sessionId)) {}

// Never returns null: the database given at construction comes first, then the current one, and
// with neither it throws. The current one is looked up on each call, so it may be opened after
// this object is built.
std::shared_ptr<toolkit::DataAccessManager> ConversionHistory::Database() const {
    if (m_database) {
        return m_database;
    }
    auto current = toolkit::DataAccessManager::Current();
    if (!current) {
        throw toolkit::MigrationException("No migration database is open to read the conversion history of "
                                          "session '" +
                                          m_sessionId + "' from.");
    }
    return current;
}

void ConversionHistory::Preload(toolkit::MigrationDirection direction) {
    const bool forward = direction == toolkit::MigrationDirection::SourceToTfs;
    Database()->ForEachRow(
        S::PreloadConversionHistory,
        {SqlParameter::Text("SessionId", m_sessionId), SqlParameter::Bit("Forward", forward)},
        [&](const toolkit::SqlRow& row) {
            const std::string changeset = std::to_string(row.Int64(1));
            // A row without a changeset is not cached; a cached entry would keep later look-ups
            // from asking the database again.
            if (changeset == NoChangeset) {
                return true;
            }
            const std::string sourceId = row.Text(0);
            if (forward) {
                m_guessed.erase(sourceId);
                m_cache.Store(sourceId, changeset);
            } else {
                // In the backward direction the key is the changeset and the value the source id,
                // the reverse of the forward entries.
                m_cache.Store(changeset, sourceId);
            }
            return true;
        });
}

// Has three outcomes: the changeset as text, NotRecorded if there is no row, and Failure if the
// value is unreadable or negative. Zero passes as a number here, unlike in the two queries below.
std::string ConversionHistory::QueryRecorded(const std::string& first, const std::string& sourceChangeId) {
    auto result = Database()->ExecuteReader(
        S::LookupConversionHistory,
        {SqlParameter::Text("SessionId", first), SqlParameter::Text("SourceChangeId", sourceChangeId),
         SqlParameter::Int("TfsChangeset", 0), SqlParameter::Bit("Forward", true)});
    if (result.Rows.empty()) {
        return std::string(NotRecorded);
    }
    const auto changeset = ReadNumber(result.Rows.front()[0]);
    if (!changeset || *changeset < 0) {
        return std::string(Failure);
    }
    return std::to_string(*changeset);
}

// Keeps two misses apart: NoGroupChangeset when the query yields no value, NoChangeset when the
// value is not a positive number. LookupTfsChangeset estimates in both cases, but LookupRecorded
// returns NoChangeset as an answer.
std::string ConversionHistory::QueryProcessedGroup(const std::string& first,
                                                   const std::string& sourceChangeId) {
    auto value =
        Database()->ExecuteScalar(S::ChangesetOfProcessedGroup,
                                  {SqlParameter::Text("SessionId", first), SqlParameter::Bit("Forward", true),
                                   SqlParameter::Text("SourceChangeId", sourceChangeId)});
    if (!value) {
        return std::string(NoGroupChangeset);
    }
    const auto changeset = ReadNumber(*value);
    if (!changeset || *changeset <= 0) {
        return std::string(NoChangeset);
    }
    return std::to_string(*changeset);
}

std::string ConversionHistory::BeforeFirstChangeset(const std::string& first) {
    auto value =
        Database()->ExecuteScalar(S::FirstConvertedChangeset, {SqlParameter::Text("SessionId", first),
                                                               SqlParameter::Bit("Forward", true)});
    // A session that converted nothing yet has no first changeset: that is "not found", not a
    // malformed number.
    const auto changeset = value ? ReadNumber(*value) : std::nullopt;
    if (!changeset || *changeset <= 0) {
        return {};
    }
    // If the first converted changeset is 101, the answer is "100", the state just before the
    // session's own work.
    return std::to_string(*changeset - 1);
}

std::string ConversionHistory::LookupTfsChangeset(const std::string& first, const std::string& sourceChangeId,
                                                  const FailureHook& onFailure, Unrecorded unrecorded) {
    if (unrecorded == Unrecorded::Empty) {
        return LookupRecorded(first, sourceChangeId, onFailure);
    }
    // Guesses and empty results are returned from the cache as well, so in this mode a change is
    // queried only once until something replaces its entry.
    if (auto cached = m_cache.Find(sourceChangeId)) {
        return *cached;
    }
    bool guessed = false;
    std::string result = QueryRecorded(first, sourceChangeId);
    if (result == NotRecorded) {
        result = QueryProcessedGroup(first, sourceChangeId);
        if (result == NoGroupChangeset || result == NoChangeset) {
            result = BeforeFirstChangeset(first);
            guessed = true;
        }
    } else if (result == Failure) {
        std::string hooked(FailureFallback);
        // The hook's answer is used only if it returns true, and it then counts as real, not as a
        // guess. Without a hook, or if it declines, the estimate is used.
        if (!(onFailure && onFailure(first, sourceChangeId, hooked))) {
            hooked = BeforeFirstChangeset(first);
            guessed = true;
        }
        result = std::move(hooked);
    }
    if (guessed) {
        m_guessed.insert(sourceChangeId);
    } else {
        m_guessed.erase(sourceChangeId);
    }
    m_cache.Store(sourceChangeId, result);
    return result;
}

std::string ConversionHistory::LookupRecorded(const std::string& first, const std::string& sourceChangeId,
                                              const FailureHook& onFailure) {
    if (auto cached = m_cache.Find(sourceChangeId); cached && !cached->empty()) {
        // A guess from the other mode must not pass as recorded, so it leads to a new query, as
        // does an empty cached value.
        if (!m_guessed.contains(sourceChangeId)) {
            return *cached;
        }
    }
    std::string result = QueryRecorded(first, sourceChangeId);
    if (result == NotRecorded) {
        result = QueryProcessedGroup(first, sourceChangeId);
    }
    if (result == Failure || result == NotRecorded || result == NoGroupChangeset) {
        // Only a converter that knows which migrated change stands for this one answers.
        std::string hooked(FailureFallback);
        if (!(onFailure && onFailure(first, sourceChangeId, hooked))) {
            hooked.clear();
        }
        result = std::move(hooked);
    }
    // Only a real answer is stored, and it replaces an earlier guess. An empty one leaves the
    // cache alone, so the next call asks again and can find a conversion recorded meanwhile.
    if (!result.empty()) {
        m_guessed.erase(sourceChangeId);
        m_cache.Store(sourceChangeId, result);
    }
    return result;
}

// Records a fresh conversion so that both look-up modes answer from the cache. Zero is ignored and
// leaves an existing entry and its guess mark untouched.
void ConversionHistory::Remember(const std::string& sourceChangeId, int changeset) {
    if (changeset != 0) {
        m_guessed.erase(sourceChangeId);
        m_cache.Store(sourceChangeId, std::to_string(changeset));
    }
}

} // namespace vantrel::framework
