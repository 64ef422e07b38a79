#pragma once

#include "platform/toolkit/MigrationException.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

namespace vantrel::toolkit {

class ChangeGroupingMananger;
class DataAccessManager;
class VersionControlSession;

// A named value of one session, kept in the migration database across runs: the analysis
// loops record how far they got. Stored as text; the typed HighWaterMark converts.
class HighWaterMarkBase {
public:
    // Reads the stored value (or takes `initial` when none is stored yet) from the current
    // migration database.
    HighWaterMarkBase(std::string sessionId, std::string name, std::string initial);
    virtual ~HighWaterMarkBase();
    HighWaterMarkBase(const HighWaterMarkBase&) = delete;
    HighWaterMarkBase& operator=(const HighWaterMarkBase&) = delete;

    const std::string& Name() const { return m_name; }
    const std::string& SessionId() const { return m_sessionId; }
    std::string ValueText() const;

    // Reads the stored value again (the initial value when none is stored).
    void Reload();
    // Sets the value. Stored at once, unless the mark is a change-group manager's
    // LastHighWaterMark and that manager holds unpromoted groups: then it is stored by the
    // promotion, in the same transaction; inside an open commit batch it is stored when the
    // batch commits.
    void UpdateText(const std::string& value);

    // Used by the change-group manager.
    void AttachManager(ChangeGroupingMananger* manager);
    void SetStoredValue(const std::string& value);
    // Stores the value without asking the manager (inside the manager's transaction). Compare
    // and set: when the stored value is no longer the one this mark last read or stored (another
    // process moved it), MigrationException is raised and the transaction saves nothing, so no
    // path can save a history twice. Inside an open commit batch the value is stored once, when
    // the batch commits (DataAccessManager::StoreMarkAtBatchCommit).
    void StoreNow(const std::string& value);

protected:
    virtual void Validate(const std::string& text) const {}

private:
    std::optional<std::string> ReadStored() const;

    std::shared_ptr<DataAccessManager> m_database;
    std::string m_sessionId;
    std::string m_name;
    std::string m_initial;
    mutable std::mutex m_lock;
    std::string m_value;
    // What the database held when this mark last read or stored it; nullopt: no row.
    std::optional<std::string> m_expected;
    ChangeGroupingMananger* m_manager = nullptr;
};

// A typed mark: std::string, int or std::int64_t.
template <typename T> class HighWaterMark : public HighWaterMarkBase {
    static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, int> || std::is_same_v<T, std::int64_t>,
                  "a high-water mark holds text or a whole number");

public:
    HighWaterMark(const VersionControlSession& session, std::string name, T initial);
    HighWaterMark(std::string sessionId, std::string name, T initial)
        : HighWaterMarkBase(std::move(sessionId), std::move(name), ToText(initial)) {
        Validate(ValueText());
    }

    T Value() const { return FromText(ValueText()); }
    void Update(const T& value) { UpdateText(ToText(value)); }

private:
    static std::string ToText(const T& value) {
        if constexpr (std::is_same_v<T, std::string>) {
            return value;
        } else {
            return std::to_string(value);
        }
    }
    T FromText(const std::string& text) const;
    void Validate(const std::string& text) const override { (void)FromText(text); }
};

// The failure of a mark's compare and set: the database no longer holds `expected` (it holds
// `found`), since another process ran the session.
MigrationException HighWaterMarkMoved(const std::string& sessionId, const std::string& name,
                                      const std::optional<std::string>& expected,
                                      const std::optional<std::string>& found);

std::int64_t ParseHighWaterMarkNumber(const std::string& sessionId, const std::string& name,
                                      const std::string& text);
const std::string& SessionIdOf(const VersionControlSession& session);

template <typename T>
HighWaterMark<T>::HighWaterMark(const VersionControlSession& session, std::string name, T initial)
    : HighWaterMark(SessionIdOf(session), std::move(name), std::move(initial)) {}

template <typename T> T HighWaterMark<T>::FromText(const std::string& text) const {
    if constexpr (std::is_same_v<T, std::string>) {
        return text;
    } else {
        return static_cast<T>(ParseHighWaterMarkNumber(SessionId(), Name(), text));
    }
}

} // namespace vantrel::toolkit
