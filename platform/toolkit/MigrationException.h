#pragma once

#include "platform/core/Error.h"

#include <exception>
#include <string>

namespace vantrel::toolkit {

// Base of every failure the migration framework raises. The message is written for the
// user: it names what failed (a file, a session, a path, a setting) and what to do about it.
// An optional inner failure keeps the cause for the trace.
class MigrationException : public core::Error {
public:
    explicit MigrationException(const std::string& message);
    MigrationException(const std::string& message, std::exception_ptr inner);

    // The failure this one wraps, or null.
    std::exception_ptr Inner() const { return m_inner; }
    // The inner failure's message ("" when there is none or it is not a std::exception).
    std::string InnerMessage() const;
    // This message followed by every inner message, one per line, for traces and logs.
    std::string FullMessage() const;

private:
    std::exception_ptr m_inner;
};

// A run found nothing new to migrate: it ends the run as the framework ends any run it cannot go
// on with, but a host counts it as success (a re-run that finds nothing is the expected end).
class NothingToMigrateException : public MigrationException {
public:
    using MigrationException::MigrationException;
};

// A version-control operation failed (an unknown change kind, a branch source without a
// changeset, a server the client cannot talk to). A recoverable failure lets the caller go on
// with the next change; an unrecoverable one ends the change group.
class VersionControlMigrationException : public MigrationException {
public:
    VersionControlMigrationException(const std::string& message, bool recoverable);
    VersionControlMigrationException(const std::string& message, bool recoverable, std::exception_ptr inner);

    bool IsRecoverable() const { return m_recoverable; }

private:
    bool m_recoverable;
};

// A user abort or stop request, or a refused confirmation: the run ends without error, and
// what was migrated so far stays.
class MigrationAbortedException : public MigrationException {
public:
    MigrationAbortedException();
    explicit MigrationAbortedException(const std::string& message);
};

} // namespace vantrel::toolkit
