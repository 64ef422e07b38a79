#pragma once

#include "platform/core/DateTime.h"
#include "platform/tfs/PendingChange.h"

#include <optional>
#include <string>
#include <vector>

namespace vantrel::tfs {

// What a check-in takes. Empty PendingChanges means every pending change of the workspace.
struct WorkspaceCheckInParameters {
    std::vector<PendingChange> PendingChanges;
    std::string Comment;
    // The identity the changeset belongs to (any accepted account-name form); empty = the
    // authenticated user. An unknown name is refused with IdentityNotFoundException.
    std::string Author;
    // A back-dated check-in: must be later than every changeset's date (UTC or local; stored UTC).
    std::optional<core::DateTime> CheckinDate;
    // Opaque text stored with the changeset and found by VersionControlServer::FindChangesetByToken.
    std::string CheckinToken;
};

} // namespace vantrel::tfs
