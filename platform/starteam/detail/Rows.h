#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantrel::starteam::detail {

// Times in rows are UTC milliseconds since the Unix epoch.
using Millis = std::int64_t;

enum class ItemKind { File = 0, Folder = 1 };
// How an item came to be: made in its view, copied from the parent view, or shared.
enum class ItemOrigin { New = 0, Derived = 1, Share = 2 };
enum class ViewKind { Root = 0, BranchAll = 1, BranchOnShare = 2, Reference = 3, Blank = 4 };
enum class ConfigKind { Floating = 0, Time = 1, Label = 2, PromotionState = 3 };
enum class LabelKind { View = 0, Revision = 1 };

struct RevisionRow {
    std::int64_t Id = 0;
    int ObjectId = 0;
    int Seq = 0;
    std::string Dot;
    Millis Time = 0;
    int UserId = 0;
    std::string Comment;
    std::string Name;
    std::string Description;
    std::string Hash;
    std::int64_t Length = 0;
    int ViewId = 0;
    bool Purged = false;
};

struct ObjectRow {
    int Id = 0;
    int RootId = 0;
    int ParentId = 0;           // 0: a line of its own
    std::int64_t BranchRev = 0; // the parent's revision the line starts from
    std::string Prefix;         // dot notation of its revisions before the last number
    int Branches = 0;
};

struct ItemRow {
    int Id = 0;
    int ViewId = 0;
    ItemKind Kind = ItemKind::File;
    Millis Created = 0;
    int CreatedBy = 0;
    std::optional<Millis> Deleted;
    int DeletedBy = 0;
    ItemOrigin Origin = ItemOrigin::New;
    int Family = 0;
    int DerivedFrom = 0;
    bool BranchOnChange = false;
    int ObjectId = 0;
    std::int64_t PinRev = 0;
    int ParentId = 0; // 0: the root folder
    std::string NameKey;
};

struct BindingRow {
    Millis From = 0;
    int ObjectId = 0;
    std::int64_t PinRev = 0;
};

struct LocationRow {
    Millis Time = 0;
    int UserId = 0;
    int FolderId = -1;
    int ViewId = 0;
    int BranchFlag = 0;
    int BranchState = 0;
    std::optional<Millis> ObjectTime;
};

struct ViewRow {
    int Id = 0;
    int ProjectId = 0;
    int ParentId = 0;
    std::string Name;
    std::string Description;
    ViewKind Kind = ViewKind::Root;
    Millis Created = 0;
    int CreatedBy = 0;
    ConfigKind Config = ConfigKind::Floating;
    std::optional<Millis> ConfigTime;
    int ConfigLabel = 0;
    std::string ConfigState;
    int RootFolder = 0;
};

struct LabelRow {
    int Id = 0;
    int ViewId = 0;
    std::string Name;
    std::string Description;
    Millis Time = 0;
    std::optional<Millis> RevisionTime;
    LabelKind Kind = LabelKind::View;
    bool Build = false;
    bool Locked = false;
    bool Deleted = false;
    bool Modified = false;
};

struct UserRow {
    int Id = 0;
    std::string LogOnName;
    std::string Name;
    std::string Salt;
    std::string Hash;
    bool Admin = false;
    bool Account = false;
    bool Disabled = false;
};

struct ProjectRow {
    int Id = 0;
    std::string Name;
};

} // namespace vantrel::starteam::detail
