/*
 * Turns captured failures back into text. An exception_ptr can only be inspected by rethrowing it,
 * so both MessageOf and FullMessage throw and catch locally. Wrapped failures form a chain through
 * Inner, outermost first.
 */
#include "platform/toolkit/MigrationException.h"

namespace vantrel::toolkit {

namespace {

// The null check has to come first: rethrowing a null exception_ptr is undefined behaviour.
std::string MessageOf(const std::exception_ptr& failure) {
    if (!failure) {
        return {};
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace

MigrationException::MigrationException(const std::string& message) : core::Error(message) {}

MigrationException::MigrationException(const std::string& message, std::exception_ptr inner)
    : core::Error(message), m_inner(std::move(inner)) {}

std::string MigrationException::InnerMessage() const {
    return MessageOf(m_inner);
}

std::string MigrationException::FullMessage() const {
    std::string text = what();
    std::exception_ptr next = m_inner;
    // Walk the chain so that a wrapped wrapper still shows its root cause.
    for (int depth = 0; next && depth < 16; ++depth) {
        // With A wrapping B wrapping C, the text is A's message, then a "caused by" entry for B
        // and one for C. The depth limit stops after 16 causes.
        text += "\n  caused by: " + MessageOf(next);
        try {
            std::rethrow_exception(next);
        } catch (const MigrationException& e) {
            // Only a MigrationException carries a further link. Inner returns its own reference to
            // the cause, which therefore outlives e.
            next = e.Inner();
        } catch (...) {
            // Anything else is the root cause and ends the walk.
            next = nullptr;
        }
    }
    return text;
}

VersionControlMigrationException::VersionControlMigrationException(const std::string& message,
                                                                   bool recoverable)
    : MigrationException(message), m_recoverable(recoverable) {}

VersionControlMigrationException::VersionControlMigrationException(const std::string& message,
                                                                   bool recoverable, std::exception_ptr inner)
    : MigrationException(message, std::move(inner)), m_recoverable(recoverable) {}

MigrationAbortedException::MigrationAbortedException()
    : MigrationException("The migration was stopped at the user's request; what was migrated so far is "
                         "kept and the next run resumes from there.") {}

MigrationAbortedException::MigrationAbortedException(const std::string& message)
    : MigrationException(message) {}

} // namespace vantrel::toolkit
