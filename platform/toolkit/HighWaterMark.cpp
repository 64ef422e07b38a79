#include "platform/toolkit/HighWaterMark.h"

#include "platform/toolkit/ChangeGroupingMananger.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationStatements.h"
#include "platform/toolkit/VersionControlSession.h"

#include <charconv>

namespace vantrel::toolkit {

namespace {

std::shared_ptr<DataAccessManager> RequireDatabase(const std::string& name) {
    auto database = DataAccessManager::Current();
    if (!database) {
        throw MigrationException(
            "The high-water mark '" + name +
            "' needs the migration database, which is not set up; load the configuration first.");
    }
    return database;
}

} // namespace

const std::string& SessionIdOf(const VersionControlSession& session) {
    return session.Id();
}

MigrationException HighWaterMarkMoved(const std::string& sessionId, const std::string& name,
                                      const std::optional<std::string>& expected,
                                      const std::optional<std::string>& found) {
    return MigrationException("The high-water mark '" + name + "' of session '" + sessionId +
                              "' was moved from '" + expected.value_or("(none)") + "' to '" +
                              found.value_or("(none)") +
                              "' while this run worked from it: another process ran the session. "
                              "Nothing of this step was saved; run the session again.");
}

std::int64_t ParseHighWaterMarkNumber(const std::string& sessionId, const std::string& name,
                                      const std::string& text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw MigrationException(
            "The high-water mark '" + name + "' of session '" + sessionId + "' holds '" + text +
            "', which is not a whole number; the migration database may have been edited by "
            "hand.");
    }
    return value;
}

HighWaterMarkBase::HighWaterMarkBase(std::string sessionId, std::string name, std::string initial)
    : m_database(RequireDatabase(name)), m_sessionId(std::move(sessionId)), m_name(std::move(name)),
      m_initial(std::move(initial)) {
    Reload();
}

HighWaterMarkBase::~HighWaterMarkBase() {
    ChangeGroupingMananger* manager = nullptr;
    {
        std::lock_guard guard(m_lock);
        manager = m_manager;
    }
    if (manager) {
        manager->ForgetMark(*this);
    }
}

std::string HighWaterMarkBase::ValueText() const {
    std::lock_guard guard(m_lock);
    return m_value;
}

std::optional<std::string> HighWaterMarkBase::ReadStored() const {
    // A value the open commit batch stores when it commits is the one this run stands on.
    if (auto waiting = m_database->MarkAwaitingBatchCommit(m_sessionId, m_name)) {
        return waiting;
    }
    auto stored =
        m_database->ExecuteScalar(Statements::GetHighWaterMark, {SqlParameter::Text("SessionId", m_sessionId),
                                                                 SqlParameter::Text("Name", m_name)});
    if (stored && !std::holds_alternative<std::monostate>(*stored)) {
        return SqlRow(nullptr, {*stored}).Text(0);
    }
    return std::nullopt;
}

void HighWaterMarkBase::Reload() {
    const auto stored = ReadStored();
    std::lock_guard guard(m_lock);
    m_value = stored.value_or(m_initial);
    m_expected = stored;
}

void HighWaterMarkBase::UpdateText(const std::string& value) {
    Validate(value);
    ChangeGroupingMananger* manager = nullptr;
    {
        std::lock_guard guard(m_lock);
        manager = m_manager;
    }
    // The value reads back at once; only its storing may wait for the promotion.
    if (manager && manager->HoldBackMark(*this, value)) {
        SetStoredValue(value);
        return;
    }
    StoreNow(value);
    SetStoredValue(value);
}

void HighWaterMarkBase::StoreNow(const std::string& value) {
    std::optional<std::string> expected;
    {
        std::lock_guard guard(m_lock);
        expected = m_expected;
    }
    if (m_database->StoreMarkAtBatchCommit(m_sessionId, m_name, expected, value)) {
        std::lock_guard guard(m_lock);
        m_expected = value;
        return;
    }
    // One statement compares and sets, so it needs no transaction of its own.
    std::vector<SqlParameter> parameters = {SqlParameter::Text("SessionId", m_sessionId),
                                            SqlParameter::Text("Name", m_name),
                                            SqlParameter::Text("Value", value)};
    if (expected) {
        parameters.push_back(SqlParameter::Text("Expected", *expected));
    }
    if (m_database->ExecuteNonQuery(
            expected ? Statements::ReplaceHighWaterMark : Statements::AddHighWaterMark, parameters) != 1) {
        throw HighWaterMarkMoved(m_sessionId, m_name, expected, ReadStored());
    }
    std::lock_guard guard(m_lock);
    m_expected = value;
}

void HighWaterMarkBase::SetStoredValue(const std::string& value) {
    std::lock_guard guard(m_lock);
    m_value = value;
}

void HighWaterMarkBase::AttachManager(ChangeGroupingMananger* manager) {
    std::lock_guard guard(m_lock);
    m_manager = manager;
}

} // namespace vantrel::toolkit
