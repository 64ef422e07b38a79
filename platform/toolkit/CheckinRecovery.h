#pragma once

#include "platform/core/Sqlite.h"
#include "platform/tfs/PendingChange.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::toolkit {

class DataAccessManager;

// The check-in intent of each session: a change group whose check-in carries a token other
// than its run's (see SourceToTfsMigrationEngine: a check-in's token is normally derived from
// the run row and the group id, and needs no record of its own), with that token and the
// fingerprint of what it carries. The engine records the intent in the transaction that moves
// the group to InProgress, before the check-in. While the intent's group is not processed, the
// intent means "this check-in may or may not have happened": recovery asks TFS for the token
// (VersionControlServer::FindChangesetByToken) and either completes the bookkeeping or undoes
// the workspace and lets the group run again. Once the group is processed the intent is
// settled, and the next run's recovery removes it. A session never has more than one row;
// databases of earlier versions hold one for every group.
//
// The table (CheckinIntent, see docs/database.md) is part of the migration database's schema;
// its statements run on the database's own connection, so its writes share the transactions of
// the change groups.
class CheckinRecovery {
public:
    struct Intent {
        std::int64_t ChangeGroupId = 0;
        std::string SessionId;
        // The group's name when the intent was recorded: a row whose group now has another name
        // belongs to a group that was removed and whose id was given again.
        std::string GroupName;
        // Opaque text stored with the changeset at check-in ("vantrel-checkin:" and a UUID).
        std::string Token;
        // Digest of the pending changes checked in (kinds, paths, versions, contents) when the
        // intent was recorded at the check-in; empty when recorded before the pends (the group's
        // stored actions say what it carries).
        std::string Fingerprint;
        int ChangeCount = 0;
        std::string CreatedUtc;
    };

    explicit CheckinRecovery(std::shared_ptr<DataAccessManager> database);

    // Creates (or upgrades) the migration database's schema, which holds the table; safe to call
    // at every run.
    void EnsureSchema();

    // Writes the intent of a group, replacing the session's previous one; call inside the
    // transaction that marks the group InProgress.
    void Record(const Intent& intent);
    // Removes the session's intent (no row is not an error).
    void Forget(const std::string& sessionId);
    // The session's intent, if any.
    std::optional<Intent> Find(const std::string& sessionId);

    // A fresh token for a check-in.
    static std::string NewToken();
    // The token of a group's check-in in the run of that id (the run row's): "vantrel-checkin:"
    // + run id + "." + group id.
    static std::string RunToken(const std::string& runId, std::int64_t changeGroupId);
    // A fresh token of this recovery's run: one random UUID drawn on first use (again in a
    // forked child) and a count after it, as unique as NewToken's without drawing randomness
    // for every check-in.
    std::string NextToken();
    // The digest of what a check-in of these changes carries: each change's kind, item type,
    // paths and versions, and the SHA-256 of the local file of a change that has content.
    static std::string Fingerprint(const std::vector<tfs::PendingChange>& changes);

private:
    core::SqliteStatement& Statement(int which);

    std::shared_ptr<DataAccessManager> m_database;
    std::string m_tokenBase;
    pid_t m_tokenProcess = 0;
    std::uint64_t m_tokenCount = 0;
    // Prepared statements of the connection they were made on (the engine uses one thread).
    core::SqliteDatabase* m_connection = nullptr;
    std::vector<std::unique_ptr<core::SqliteStatement>> m_statements;
};

} // namespace vantrel::toolkit
