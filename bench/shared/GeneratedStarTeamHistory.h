#pragma once

// The generated StarTeam history the StarTeam benchmarks share: a root view Bench of files in
// folders and, at half the revisions, its branching child Dev; both then change (edits, moves
// between folders, shares into new folders, deletes followed by adds, view labels). The history is
// a list of changes, so the same shape can be written as a store's fixture script or checked in to
// a TFS collection as the yardstick of the migration benchmark.
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::bench::starteam_history {

constexpr int Folders = 20;
constexpr int Files = 500;

struct Change {
    enum class Kind { Mkdir, Add, Edit, Move, Share, Delete, Branch, Label };
    Kind What;
    bool Child = false; // made in Dev, else in Bench
    std::string Path;   // the item (a folder for Mkdir, a label's name for Label)
    std::string Target; // the folder of a Move or Share
    std::string Text;   // the content of an Add or Edit
    // A parent's Edit (or a new folder or share) that the floating child shows too, at this path
    // of the child: its copy follows the parent until the child edits it.
    std::string InChild;
};

inline std::vector<Change> Changes(int revisions) {
    using Kind = Change::Kind;
    std::vector<Change> changes;
    std::vector<std::string> where;
    int made = 0;
    for (int d = 0; d < Folders; ++d, ++made)
        changes.push_back({Kind::Mkdir, false, "d" + std::to_string(d), {}, {}});
    for (; made < revisions && static_cast<int>(where.size()) < Files; ++made) {
        where.push_back("d" + std::to_string(where.size() % Folders) + "/f" + std::to_string(where.size()) +
                        ".txt");
        changes.push_back({Kind::Add, false, where.back(), {}, "first"});
    }
    bool child = false;
    // The child's paths as it branched: the parent's later moves and deletes do not reach it.
    std::vector<std::string> childWhere;
    // Whether the child's copy of a file still follows the parent's (not edited in the child, and
    // the parent's item not replaced by a new one since).
    std::vector<bool> follows;
    for (int step = 0; made < revisions; ++step, ++made) {
        if (!child && made >= revisions / 2) {
            changes.push_back({Kind::Branch, true, {}, {}, {}});
            child = true;
            childWhere = where;
            follows.assign(where.size(), true);
        }
        const bool inChild = child && step % 3 == 0;
        std::vector<std::string>& paths = inChild ? childWhere : where;
        const std::size_t at = static_cast<std::size_t>(step * 7) % paths.size();
        std::string& path = paths[at];
        if (step % 50 == 25 && !inChild) {
            const std::string folder = "d" + std::to_string((step / 50) % Folders);
            if (path.substr(0, path.find('/')) != folder) {
                changes.push_back({Kind::Move, false, path, folder, {}});
                path = folder + path.substr(path.find('/'));
                continue;
            }
        }
        if (step % 200 == 100 && !inChild) {
            // A new parent item shows in the floating child too.
            const std::string folder = "s" + std::to_string(step);
            const std::string shared = folder + path.substr(path.find('/'));
            changes.push_back({Kind::Mkdir, false, folder, {}, {}, child ? folder : ""});
            changes.push_back({Kind::Share, false, path, folder, {}, child ? shared : ""});
            continue;
        }
        if (step % 300 == 150 && !inChild) {
            changes.push_back({Kind::Delete, false, path, {}, {}});
            path = "d" + std::to_string(step % Folders) + "/n" + std::to_string(step) + ".txt";
            changes.push_back({Kind::Add, false, path, {}, "new"});
            if (child)
                follows[at] = false;
            continue;
        }
        if (step % 1000 == 999)
            changes.push_back({Kind::Label, inChild, "build-" + std::to_string(step), {}, {}});
        std::string floats;
        if (child && !inChild && follows[at])
            floats = childWhere[at];
        if (inChild)
            follows[at] = false;
        changes.push_back({Kind::Edit, inChild, path, {}, "edit " + std::to_string(step), floats});
    }
    return changes;
}

// The history as a store's fixture script: user bench (password pw), project Bench, a second
// between changes.
inline std::string Script(const std::vector<Change>& changes) {
    using Kind = Change::Kind;
    std::ostringstream script;
    script << "user bench \"bench\" password=pw admin\nproject Bench at=2020-01-01T00:00:00Z\nstep 1000\n";
    for (const Change& change : changes) {
        const std::string view = change.Child ? "Dev" : "Bench";
        switch (change.What) {
        case Kind::Mkdir:
            script << "mkdir " << view << ":" << change.Path << "\n";
            break;
        case Kind::Add:
        case Kind::Edit:
            script << (change.What == Kind::Add ? "add " : "edit ") << view << ":" << change.Path << " \""
                   << change.Text << "\"\n";
            break;
        case Kind::Move:
            script << "move " << view << ":" << change.Path << " " << view << ":" << change.Target << "\n";
            break;
        case Kind::Share:
            script << "share " << view << ":" << change.Path << " " << view << ":" << change.Target << "\n";
            break;
        case Kind::Delete:
            script << "delete " << view << ":" << change.Path << "\n";
            break;
        case Kind::Branch:
            script << "view Dev parent=Bench\n";
            break;
        case Kind::Label:
            script << "label " << view << " " << change.Path << " view\n";
            break;
        }
    }
    return script.str();
}

} // namespace vantrel::bench::starteam_history
