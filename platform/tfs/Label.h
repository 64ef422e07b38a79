#pragma once

#include "platform/core/DateTime.h"
#include "platform/tfs/Enums.h"
#include "platform/tfs/Item.h"
#include "platform/tfs/VersionSpec.h"

#include <string>
#include <vector>

namespace vantrel::tfs {

struct ItemSpec {
    std::string Item; // server path
    tfs::RecursionType RecursionType = tfs::RecursionType::None;
    int DeletionId = 0;
};

struct LabelItemSpec {
    tfs::ItemSpec ItemSpec;
    VersionSpec Version = VersionSpec::Latest();
    bool Exclude = false;
};

// A label: a named set of item versions, unique per (name, scope).
struct VersionControlLabel {
    VersionControlLabel() = default;
    VersionControlLabel(std::string name, std::string ownerName, std::string scope, std::string comment)
        : Name(std::move(name)), OwnerName(std::move(ownerName)), Scope(std::move(scope)),
          Comment(std::move(comment)) {}

    std::string Name;
    std::string OwnerName; // empty at creation = the authenticated user (or the current owner)
    std::string Scope;     // empty at creation = the team project of the first item
    std::string Comment;
    int LabelId = 0;
    core::DateTime LastModifiedDate;
    std::vector<Item> Items; // filled when a query asks for items
};

struct LabelResult {
    std::string Label;
    std::string Scope;
    LabelResultStatus Status = LabelResultStatus::Created;
};

} // namespace vantrel::tfs
