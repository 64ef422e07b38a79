#pragma once

#include "platform/tfs/PendingChange.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::toolkit {

class DataAccessManager;

// The check-in intents of the migration: one row per change group whose check-in may have
// reached TFS but whose bookkeeping (conversion history, processed status) may not have been
// written. The engine records an intent in the transaction that moves the group to
// InProgress, before it calls the check-in with the intent's token; it forgets the intent in
// the transaction that writes the conversion history and marks the group processed. A row
// left behind therefore means "this check-in may or may not have happened": recovery asks TFS
// for the token (VersionControlServer::FindChangesetByToken) and either completes the
// bookkeeping or undoes the workspace and lets the group run again.
//
// The table (CheckinIntents, see docs/engine.md) is created on first use through the
// migration database's own connection, so its writes share the transactions of the change
// groups.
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
        // Digest of the pending changes checked in (kinds, paths, versions, contents).
        std::string Fingerprint;
        int ChangeCount = 0;
        std::string CreatedUtc;
    };

    explicit CheckinRecovery(std::shared_ptr<DataAccessManager> database);

    // Creates the table when missing; safe to call at every run.
    void EnsureSchema();

    // Writes (or replaces) the intent of a group; call inside the transaction that marks the
    // group InProgress.
    void Record(const Intent& intent);
    // Removes the intent of a group (no row is not an error).
    void Forget(std::int64_t changeGroupId);
    std::optional<Intent> Find(std::int64_t changeGroupId);
    // Every intent of a session, in group order.
    std::vector<Intent> IntentsOf(const std::string& sessionId);

    // A fresh token for a check-in.
    static std::string NewToken();
    // The digest of what a check-in of these changes carries: each change's kind, item type,
    // paths and versions, and the SHA-256 of the local file of a change that has content.
    static std::string Fingerprint(const std::vector<tfs::PendingChange>& changes);

private:
    std::shared_ptr<DataAccessManager> m_database;
};

} // namespace vantrel::toolkit
