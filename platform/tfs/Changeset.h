#pragma once

#include "platform/core/DateTime.h"
#include "platform/tfs/Change.h"

#include <string>
#include <vector>

namespace vantrel::tfs {

// A checked-in changeset. Changes is filled only when asked for.
struct Changeset {
    int ChangesetId = 0;
    std::string Owner;     // DOMAIN\user of the identity the changeset belongs to
    std::string Committer; // DOMAIN\user who checked it in
    std::string Comment;
    core::DateTime CreationDate; // UTC
    std::string CheckinToken;    // opaque text given at check-in; empty when none
    std::vector<Change> Changes;
};

} // namespace vantrel::tfs
