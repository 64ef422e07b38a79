// Tags a change names only through a folder above them: a tag folder copied or replaced whole,
// and, with the whole tag path in label names, the tags nested below a folder of a tag folder
// that is deleted, copied or replaced. The log names only the folder; each tag below it gets its
// own Label and DeleteLabel items.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "platform/svn/SvnErrors.h"

namespace vantrel::converters::subversion {

namespace {

svn::ChangedPath Record(std::string path, svn::ChangeAction action, std::string from,
                        svn::RevisionNumber at) {
    svn::ChangedPath change;
    change.Path = std::move(path);
    change.Action = action;
    change.Kind = svn::NodeKind::Directory;
    if (!from.empty()) {
        change.CopyFromPath = std::move(from);
        change.CopyFromRevision = at;
    }
    return change;
}

} // namespace

bool SVNAnalysisEngine::RelatedToTagPath(const svn::ChangedPath& change, const std::string& tagName,
                                         const std::string& sourcePath) const {
    // A copy of a folder above the source made the source's node, whatever that folder's tag
    // name (a tag folder copied whole has none; with whole-path names each level has its own).
    if (StartsWithFolder(sourcePath, change.Path)) {
        return change.IsCopy();
    }
    std::string name, rest;
    return (change.Path == sourcePath || StartsWithFolder(change.Path, sourcePath)) &&
           SplitBranchPath(change.Path, name, rest) && name == tagName;
}

void SVNAnalysisEngine::HandleTagPath(const ChangesetPtr& revision, const svn::ChangedPath& change,
                                      std::vector<ChangesetPtr>& tags, LabelMap& labels) {
    LabelTagPath(revision, change, tags, labels);
    if (!m_includeTagPathInLabelName) {
        return;
    }
    const bool copied = change.IsCopy() && change.Action != svn::ChangeAction::Modify;
    const bool removed =
        change.Action == svn::ChangeAction::Delete || change.Action == svn::ChangeAction::Replace;
    std::string tagName, rest;
    if ((!copied && !removed) || !SplitBranchPath(change.Path, tagName, rest) || tagName.empty()) {
        return;
    }
    // Each tag below the path: what it held leaves its label, what the copy brings enters it.
    const int r = revision->Revision();
    std::set<std::string, SegmentLess> before, after;
    if (removed) {
        before = NestedTagCopies(change.Path, r - 1);
    }
    std::string sourceTag, sourceRest;
    if (copied && SplitBranchPath(change.CopyFromPath, sourceTag, sourceRest)) {
        after = NestedTagCopies(change.CopyFromPath, static_cast<int>(change.CopyFromRevision));
    }
    std::set<std::string, SegmentLess> nested = before;
    nested.insert(after.begin(), after.end());
    for (const std::string& below : nested) {
        if (!after.count(below)) {
            LabelTagPath(revision, Record(change.Path + below, svn::ChangeAction::Delete, {}, 0), tags,
                         labels);
            continue;
        }
        const auto action = before.count(below) ? svn::ChangeAction::Replace : svn::ChangeAction::Add;
        LabelTagPath(
            revision,
            Record(change.Path + below, action, change.CopyFromPath + below, change.CopyFromRevision), tags,
            labels);
    }
}

std::set<std::string, SegmentLess> SVNAnalysisEngine::NestedTagCopies(const std::string& path, int revision) {
    svn::LogOptions options;
    options.Peg = svn::Revision::Number(revision);
    options.Ranges = {{svn::Revision::Number(revision), svn::Revision::Number(0)}};
    options.StrictNodeHistory = true;
    options.ChangedPaths = true;
    options.RevisionProperties = {};
    std::vector<svn::LogEntry> entries;
    try {
        SvnGetLog(path, options, entries);
    } catch (const svn::SvnNotFoundException&) {
        return {};
    }
    // Paths below `path` (as "/rest") made by a copy and still there, oldest entry first.
    std::set<std::string, SegmentLess> held;
    const auto removeAt = [&](const std::string& below) {
        for (auto at = held.begin(); at != held.end();) {
            at = *at == below || StartsWithFolder(*at, below) ? held.erase(at) : std::next(at);
        }
    };
    const auto bring = [&](const std::string& below, const svn::ChangedPath& copy, const std::string& from) {
        std::string name, rest;
        if (SplitBranchPath(from, name, rest)) {
            for (const std::string& inner : NestedTagCopies(from, static_cast<int>(copy.CopyFromRevision))) {
                held.insert(below + inner);
            }
        }
    };
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        for (const svn::ChangedPath& change : entry->ChangedPaths) {
            if (!StartsWithFolder(change.Path, path)) {
                // The node itself, or a folder above it, copied into place: it holds what its source held.
                if (change.IsCopy() && (change.Path == path || StartsWithFolder(path, change.Path))) {
                    held.clear();
                    bring("", change, change.CopyFromPath + path.substr(change.Path.size()));
                }
                continue;
            }
            const std::string below = change.Path.substr(path.size());
            if (change.Action == svn::ChangeAction::Delete || change.Action == svn::ChangeAction::Replace) {
                removeAt(below);
            }
            if (change.IsCopy() && change.Action != svn::ChangeAction::Modify) {
                held.insert(below);
                bring(below, change, change.CopyFromPath);
            }
        }
    }
    return held;
}

void SVNAnalysisEngine::CopyTagsInto(const ChangesetPtr& revision, const svn::ChangedPath& change,
                                     std::vector<ChangesetPtr>& tags, LabelMap& labels) {
    for (const std::string& folder : m_tagFolders) {
        if (!m_matcher.IsAtOrBelow(folder, change.Path)) {
            continue;
        }
        // A tag folder copied into place, or one inside a copied folder: each tag the source
        // held is a tag made by copying its counterpart.
        const std::string source = change.CopyFromPath + folder.substr(change.Path.size());
        const int at = static_cast<int>(change.CopyFromRevision);
        std::vector<ListEntry> entries;
        try {
            SvnGetList(source, at, svn::Depth::Immediates, entries);
        } catch (const svn::SvnNotFoundException&) {
            continue;
        }
        for (const ListEntry& entry : entries) {
            if (entry.Path.empty() || entry.Entry.Kind != svn::NodeKind::Directory) {
                continue;
            }
            HandleTagPath(revision,
                          Record(folder + "/" + entry.Path, svn::ChangeAction::Add, source + "/" + entry.Path,
                                 change.CopyFromRevision),
                          tags, labels);
        }
    }
}

} // namespace vantrel::converters::subversion
