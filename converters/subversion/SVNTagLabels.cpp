// Tags: Subversion keeps them as copies in tag folders; what happens there becomes Label and
// DeleteLabel items of one tag changeset per tag name and revision, named by the mapped items the
// tag holds, at the revisions it holds them.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/SVNVersionControlSession.h"
#include "platform/svn/SvnErrors.h"
#include "platform/toolkit/MigrationException.h"
#include "platform/toolkit/TraceManager.h"

#include <algorithm>

namespace vantrel::converters::subversion {

using framework::CommonChangeKind;
using framework::CommonItemType;
using toolkit::MigrationException;
using toolkit::TraceManager;
using MessageType = framework::SessionMessageLog::MessageType;

namespace {

const char* ActionName(svn::ChangeAction action) {
    switch (action) {
    case svn::ChangeAction::Add:
        return "add";
    case svn::ChangeAction::Delete:
        return "delete";
    case svn::ChangeAction::Modify:
        return "modification";
    case svn::ChangeAction::Replace:
        return "replacement";
    default:
        return "change";
    }
}

// The revision is held as text. Text that std::stoi cannot read, or a number too large for an int,
// gives 0 instead of an exception, so callers cannot tell a missing number from revision 0.
int RevisionNumberOf(const SVNHistoryItem& item) {
    try {
        return std::stoi(item.Revision());
    } catch (const std::exception&) {
        return 0;
    }
}

// The changed paths of an entry in Subversion's path order.
std::vector<svn::ChangedPath> InPathOrder(const svn::LogEntry& entry) {
    std::vector<svn::ChangedPath> paths = entry.ChangedPaths;
    std::stable_sort(paths.begin(), paths.end(), [](const svn::ChangedPath& a, const svn::ChangedPath& b) {
        return SegmentLess()(a.Path, b.Path);
    });
    return paths;
}

} // namespace

// Looks the tag up by exact name in the list and appends a new changeset on a miss. Two changes to
// one tag therefore share a changeset as long as the caller passes the same list for the whole
// revision.
SVNAnalysisEngine::ChangesetPtr SVNAnalysisEngine::TagChangesetFor(const ChangesetPtr& revision,
                                                                   std::vector<ChangesetPtr>& tags,
                                                                   const std::string& tagName) {
    for (const ChangesetPtr& tag : tags) {
        if (tag->TagName() == tagName) {
            return tag;
        }
    }
    tags.push_back(SVNChangeset::MakeTag(*revision, tagName));
    return tags.back();
}

// Builds the item and also appends it to the tag changeset, so the call itself records the label
// change; the returned pointer serves ordering and lookup. The name and revision are those of the
// mapped source, not of the path in the tag: /tags/v1 copied from /trunk@40 gives an item /trunk
// at 40.
SVNAnalysisEngine::ItemPtr SVNAnalysisEngine::MakeLabelItem(const ChangesetPtr& tag, const std::string& name,
                                                            CommonItemType type, CommonChangeKind kind,
                                                            int sourceRevision) {
    auto item = std::make_shared<SVNHistoryItem>();
    item->SetName(name);
    item->SetItemType(type);
    item->SetChangeKind(kind);
    item->SetRecursive(type == CommonItemType::Folder);
    item->SetRevision(std::to_string(sourceRevision));
    item->SetDate(tag->Date());
    item->SetChangeset(tag);
    item->SetBareEffectiveChangeset(SVNChangeset::MakeBare(sourceRevision));
    item->SetNeedsClassification(false);
    tag->Files().push_back(item);
    return item;
}

// Finds what a tag path held at the given revision by resolving the path onto itself, then
// unlabels the mapped source of each result. The source comes from PreviousRevision, because the
// resolved item itself is named by its path in the tag.
SVNAnalysisEngine::ItemList SVNAnalysisEngine::DeleteLabelsOf(const ChangesetPtr& tag,
                                                              const std::string& tagName,
                                                              const std::string& path, int revision) {
    ItemList made;
    for (const ItemPtr& resolved :
         ResolveTagContents(tag, tagName, path, path, revision, CommonChangeKind::DeleteLabel)) {
        const auto& source = resolved->PreviousRevision();
        if (!source) {
            continue;
        }
        ItemPtr item = MakeLabelItem(tag, source->Name(), resolved->ItemType(), CommonChangeKind::DeleteLabel,
                                     RevisionNumberOf(*source));
        item->SetRecursive(resolved->Recursive());
        made.push_back(item);
    }
    return made;
}

// Turns one changed path inside a tag into label items. A copy adds Label items, a delete adds
// DeleteLabel items, and a replacing copy adds both; anything else is only reported. The label map
// remembers which folders the current revision has already brought in, so a later change below one
// of them is worked out from that copy instead of from the previous revision.
void SVNAnalysisEngine::LabelTagPath(const ChangesetPtr& revision, const svn::ChangedPath& change,
                                     std::vector<ChangesetPtr>& tags, LabelMap& labels) {
    const int r = revision->Revision();
    std::string tagName, rest;
    if (!SplitBranchPath(change.Path, tagName, rest) || tagName.empty() || !PassesNameFilter(tagName)) {
        return;
    }
    const ChangesetPtr tag = TagChangesetFor(revision, tags, tagName);
    const std::string tagRoot = change.Path.substr(0, change.Path.size() - rest.size());

    // The ancestor: the label-map entry of the longest key above the path, within this tag.
    const std::string* ancestorKey = nullptr;
    ItemPtr ancestor;
    for (const auto& [key, item] : labels) {
        if (m_matcher.IsAtOrBelow(key, tagRoot) && StartsWithFolder(change.Path, key) &&
            (!ancestorKey || key.size() > ancestorKey->size())) {
            ancestorKey = &key;
            ancestor = item;
        }
    }
    // Three states matter below. With no key, the path was in the tag before this revision. With a
    // Label ancestor, it came in with a copy in this revision. With a key whose item is null or a
    // DeleteLabel, the label holds nothing there.
    const bool ancestorIsLabel = ancestor && ancestor->ChangeKind() == CommonChangeKind::Label;
    // Translates the path in the tag to the path in the copy's source. If /tags/v1 was labelled
    // from /trunk, the change /tags/v1/doc loses the 8 characters of the key and becomes
    // /trunk/doc. The lambda needs a non-null ancestor, so ancestorIsLabel has to be checked
    // first.
    const auto belowAncestor = [&]() { return ancestor->Name() + change.Path.substr(ancestorKey->size()); };
    // The DeleteLabel item of the sub-path of a Label ancestor, at the ancestor's revision.
    const auto unlabelBelowAncestor = [&]() {
        const std::string name = belowAncestor();
        const int at = RevisionOf(ancestor->EffectiveChangeset(), RevisionNumberOf(*ancestor));
        ItemPtr item = MakeLabelItem(tag, name, GetItemType(name, at), CommonChangeKind::DeleteLabel, at);
        // The removal has to run after the Label item it cuts into; the other way round, the
        // recursive label would bring the sub-path back.
        Depend(*tag, ancestor, item);
        return item;
    };

    const bool replace = change.Action == svn::ChangeAction::Replace;
    if ((change.Action == svn::ChangeAction::Add || replace) && change.IsCopy()) {
        const std::string& source = change.CopyFromPath;
        const int sourceRevision = static_cast<int>(change.CopyFromRevision);
        // What left the tag earlier in this revision (its tag folder replaced, say) leaves before
        // the new items come in, or their removal would undo them.
        ItemList earlier;
        // Collected before the unlabels of this path are made, since those are appended to the
        // same Files() list and would otherwise be picked up here as well.
        for (const ItemPtr& item : tag->Files()) {
            if (item->ChangeKind() == CommonChangeKind::DeleteLabel) {
                earlier.push_back(item);
            }
        }
        // What the replaced path held leaves the label first. The label scheme adds and moves
        // items only, so without this a replaced tag would keep what it no longer holds.
        ItemList unlabels;
        if (replace && ancestorIsLabel) {
            unlabels.push_back(unlabelBelowAncestor());
        } else if (replace && !ancestorKey) {
            // The path at revision r already shows the new copy, so what it held before has to be
            // read at r - 1.
            unlabels = DeleteLabelsOf(tag, tagName, change.Path, r - 1);
        }
        // Orders a new Label item behind the removals. The direct link to the ancestor is needed
        // only when there are no unlabels: an unlabel made below a Label ancestor already depends
        // on it, and the other unlabels exist only where no ancestor was found.
        const auto after = [&](const ItemPtr& item) {
            if (unlabels.empty()) {
                Depend(*tag, ancestor, item);
            }
            for (const ItemPtr& unlabel : unlabels) {
                Depend(*tag, unlabel, item);
            }
            for (const ItemPtr& unlabel : earlier) {
                Depend(*tag, unlabel, item);
            }
        };
        std::string sourceTag, sourceRest;
        ItemPtr first;
        if (IsMapped(source)) {
            first = MakeLabelItem(tag, source, GetItemType(source, sourceRevision), CommonChangeKind::Label,
                                  sourceRevision);
            after(first);
        } else if (SplitBranchPath(source, sourceTag, sourceRest) && !sourceTag.empty()) {
            // A copy from another tag is traced back to the mapped items that tag held, because
            // the label can name only mapped paths. If /tags/v2 comes from /tags/v1 and that came
            // from /trunk@40, the new item is /trunk at 40.
            for (const ItemPtr& resolved : ResolveTagContents(tag, sourceTag, change.Path, source,
                                                              sourceRevision, CommonChangeKind::Label)) {
                const auto& from = resolved->PreviousRevision();
                if (!from) {
                    continue;
                }
                ItemPtr item = MakeLabelItem(tag, from->Name(), resolved->ItemType(), CommonChangeKind::Label,
                                             RevisionNumberOf(*from));
                // MakeLabelItem makes folders recursive, but a folder rebuilt from a tag that lost
                // some of its contents is resolved as not recursive. Without this line the label
                // would take in the lost paths again.
                item->SetRecursive(resolved->Recursive());
                after(item);
                first = first ? first : item;
            }
        } else {
            const std::string text = "The tag " + tagName + " gets " + change.Path + " as a copy of " +
                                     source + "@" + std::to_string(sourceRevision) +
                                     ", which no mapping covers; its label holds none of it.";
            ReportTag(MessageType::Warning, change.Path, text);
            // The entry is written even when it is null. It marks the path as replaced or added in
            // this revision without a label, so a later change below it finds a key and does not
            // look for old contents at r - 1.
            labels[change.Path] =
                unlabels.size() == 1 && replace && ancestorIsLabel ? unlabels.front() : nullptr;
            return;
        }
        // Files are left out because nothing can lie below them, so they can never be an ancestor.
        if (first && first->ItemType() == CommonItemType::Folder) {
            labels[change.Path] = first;
        }
        return;
    }
    if (change.Action == svn::ChangeAction::Delete) {
        // Without a key, the deleted contents are looked up in the previous revision. Below a
        // Label ancestor, the matching sub-path of its source is taken out. Below an entry with no
        // Label there is nothing to remove.
        if (!ancestorKey) {
            DeleteLabelsOf(tag, tagName, change.Path, r - 1);
        } else if (ancestorIsLabel) {
            unlabelBelowAncestor();
        }
        return;
    }
    // Reached by modifications, additions without a copy source and replacements without one. None
    // of them has a mapped item at a source revision that a label could name.
    const std::string text = "Revision " + std::to_string(r) + " makes a " + ActionName(change.Action) +
                             " of " + change.Path + " inside the tag " + tagName +
                             "; a tag's label follows only copies and deletes, so it does not change.";
    ReportTag(MessageType::Error, change.Path, text);
}

// While m_rebuilding is not zero, the text goes to the trace alone and stays out of the message
// log. The trace gets it as a warning even when the type is Error.
void SVNAnalysisEngine::ReportTag(MessageType type, const std::string& context, const std::string& text) {
    if (m_rebuilding == 0) {
        LogMessage(type, context, text);
    }
    TraceManager::TraceWarning(text);
}

// Turns the loss of a folder that contains whole tag folders into one delete per tag. A synthetic
// Delete change is built for each and sent through HandleTagPath, so these tags take the same
// route as tags deleted one by one.
void SVNAnalysisEngine::DeleteTagsBelow(const ChangesetPtr& revision, const std::string& path,
                                        std::vector<ChangesetPtr>& tags, LabelMap& labels) {
    for (const std::string& folder : m_tagFolders) {
        if (!m_matcher.IsAtOrBelow(folder, path)) {
            continue;
        }
        // The log names only the folder; each tag it held leaves its label.
        std::vector<ListEntry> entries;
        try {
            // Listed one revision earlier, because the folder's old contents are no longer there
            // at this revision. A tag folder that did not exist then had no tags to lose and is
            // skipped.
            SvnGetList(folder, revision->Revision() - 1, svn::Depth::Immediates, entries);
        } catch (const svn::SvnNotFoundException&) {
            continue;
        }
        for (const ListEntry& entry : entries) {
            // The empty path is the listed folder itself. Files lying directly in the tag folder
            // are not tags.
            if (entry.Path.empty() || entry.Entry.Kind != svn::NodeKind::Directory) {
                continue;
            }
            svn::ChangedPath deletion;
            deletion.Path = folder + "/" + entry.Path;
            deletion.Action = svn::ChangeAction::Delete;
            deletion.Kind = svn::NodeKind::Directory;
            HandleTagPath(revision, deletion, tags, labels);
        }
    }
}

// Works out which mapped items a tag path holds from the copies in its log. Each result is named
// by its place under targetPath, and its PreviousRevision carries the mapped source path and
// revision. Copies from other tags are followed by recursion, which ends because a Subversion copy
// source is always older than the revision that makes the copy.
SVNAnalysisEngine::ItemList SVNAnalysisEngine::ResolveTagContents(const ChangesetPtr& changeset,
                                                                  const std::string& tagName,
                                                                  const std::string& targetPath,
                                                                  const std::string& sourcePath,
                                                                  int sourceRevision, CommonChangeKind kind) {
    svn::LogOptions options;
    options.Peg = svn::Revision::Number(sourceRevision);
    options.Ranges = {{svn::Revision::Number(sourceRevision), svn::Revision::Number(0)}};
    // Strict history stops at the copy that created the path. What happened before it belongs to
    // the copy source, which is resolved separately below.
    options.StrictNodeHistory = true;
    options.ChangedPaths = true;
    options.RevisionProperties = {};
    std::vector<svn::LogEntry> entries;
    try {
        SvnGetLog(sourcePath, options, entries);
    } catch (const svn::SvnNotFoundException&) {
        entries.clear();
    }
    // A path that was not found and a log without entries end the same way. An exception is thrown
    // because an empty result would look like a tag that holds nothing.
    if (entries.empty()) {
        throw MigrationException("The history of the tag path " + sourcePath + " at revision " +
                                 std::to_string(sourceRevision) +
                                 " has no log entry; its contents are unknown.");
    }
    const auto related = [&](const svn::ChangedPath& change) {
        return RelatedToTagPath(change, tagName, sourcePath);
    };
    // Adding up copies is right only while nothing has left the tag. One related delete or
    // replacement is enough to switch to replaying the history. DeleteLabel skips this, so its
    // list may also name items that were copied in once and have left since.
    if (kind != CommonChangeKind::DeleteLabel) {
        for (const svn::LogEntry& entry : entries) {
            for (const svn::ChangedPath& change : entry.ChangedPaths) {
                if ((change.Action == svn::ChangeAction::Delete ||
                     change.Action == svn::ChangeAction::Replace) &&
                    related(change)) {
                    return RebuildTagContents(changeset, tagName, targetPath, sourcePath, sourceRevision,
                                              kind, entries);
                }
            }
        }
    }
    ItemList items;
    for (const svn::LogEntry& entry : entries) {
        for (const svn::ChangedPath& change : InPathOrder(entry)) {
            if (!related(change)) {
                continue;
            }
            // Replacements need to be accepted for DeleteLabel alone; for the other kinds a
            // related one has already led to RebuildTagContents.
            const bool copied =
                change.IsCopy() &&
                (change.Action == svn::ChangeAction::Add ||
                 (kind == CommonChangeKind::DeleteLabel && change.Action == svn::ChangeAction::Replace));
            if (!copied) {
                std::string name, rest;
                SplitBranchPath(change.Path, name, rest);
                if (!rest.empty() && kind != CommonChangeKind::DeleteLabel) {
                    const std::string text = "The tag " + tagName + " holds a " + ActionName(change.Action) +
                                             " of " + change.Path + " made inside it; " + targetPath +
                                             " does not follow it.";
                    ReportTag(MessageType::Error, tagName, text);
                }
                continue;
            }
            const int copyRevision = static_cast<int>(change.CopyFromRevision);
            // The log may name a folder above sourcePath as the copied one. For /tags/v1/doc and a
            // copy of /trunk to /tags/v1, the source becomes /trunk plus /doc and the name is
            // targetPath itself. For a copy made below sourcePath, the source stays as logged and
            // the name is moved under targetPath.
            const bool above = StartsWithFolder(sourcePath, change.Path);
            const std::string name = above ? targetPath : Moved(change.Path, sourcePath, targetPath);
            const std::string from =
                above ? change.CopyFromPath + sourcePath.substr(change.Path.size()) : change.CopyFromPath;
            // The source's own tag, not that of the copied folder above it (a tag folder copied
            // whole has no tag name of its own).
            std::string copyTag, copyRest;
            if (SplitBranchPath(from, copyTag, copyRest) && !copyTag.empty()) {
                for (const ItemPtr& item :
                     ResolveTagContents(changeset, copyTag, name, from, copyRevision, kind)) {
                    items.push_back(item);
                }
                continue;
            }
            if (IsMapped(from)) {
                const CommonItemType type = GetItemType(from, copyRevision);
                ItemPtr item = MakeItem(changeset, name, type, kind, changeset->Revision());
                item->SetRecursive(type == CommonItemType::Folder);
                item->SetPreviousRevision(SVNHistoryItem::MakePreviousRevision(from, copyRevision, type));
                // Label kinds drop an unmapped source without a message here, since a label cannot
                // hold it. Other kinds still have to produce the files, so they are listed from
                // the target path and added.
                items.push_back(item);
            } else if (kind != CommonChangeKind::Label && kind != CommonChangeKind::DeleteLabel) {
                const std::string text = "The tag " + tagName + " that " + targetPath +
                                         " is copied from holds " + from + "@" +
                                         std::to_string(copyRevision) +
                                         ", which no mapping covers; it is migrated as added items.";
                ReportTag(MessageType::Error, tagName, text);
                for (const ItemPtr& item :
                     ListItems(changeset, name, changeset->Revision(), CommonChangeKind::Add, false, false)) {
                    items.push_back(item);
                }
            }
        }
    }
    return items;
}

// Replays the tag's history into a map of single paths, then folds that map back into as few
// recursive items as it can. Single paths are needed because a later delete may take one file out
// of a folder that was copied whole.
SVNAnalysisEngine::ItemList
SVNAnalysisEngine::RebuildTagContents(const ChangesetPtr& changeset, const std::string& tagName,
                                      const std::string& targetPath, const std::string& sourcePath, int,
                                      CommonChangeKind kind, const std::vector<svn::LogEntry>& entries) {
    // Target path -> the mapped item it holds (named by its source path, at the revision held).
    std::map<std::string, ItemPtr, SegmentLess> contents;
    std::set<std::string, SegmentLess> marked;
    ItemList adds;
    const auto related = [&](const svn::ChangedPath& change) {
        return RelatedToTagPath(change, tagName, sourcePath);
    };
    // The name is marked even if the map holds nothing there, so the folders above it still count
    // as incomplete.
    const auto removeFrom = [&](const std::string& name) {
        marked.insert(name);
        contents.erase(name);
        for (auto at = contents.begin(); at != contents.end();) {
            at = StartsWithFolder(at->first, name) ? contents.erase(at) : std::next(at);
        }
    };
    // Oldest first: a delete or replace inside the tag undoes what older copies brought.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        // Path order puts a folder before its contents. If one revision copies /trunk to /tags/v1
        // and deletes /tags/v1/doc, the copy has to be entered first, or it would bring doc back
        // after the delete.
        for (const svn::ChangedPath& change : InPathOrder(*entry)) {
            if (!related(change)) {
                continue;
            }
            const bool above = StartsWithFolder(sourcePath, change.Path);
            if (!change.IsCopy() && change.Action != svn::ChangeAction::Delete) {
                // A modification of a folder above the path does not alter what the path holds, so
                // it passes without a message.
                if (!(change.Action == svn::ChangeAction::Modify && above)) {
                    const std::string text = "The tag " + tagName + " holds a " + ActionName(change.Action) +
                                             " of " + change.Path + " made inside it; " + targetPath +
                                             " does not follow it.";
                    ReportTag(MessageType::Error, tagName, text);
                }
                continue;
            }
            const std::string name = above ? targetPath : Moved(change.Path, sourcePath, targetPath);
            const std::string from =
                above ? change.CopyFromPath + sourcePath.substr(change.Path.size()) : change.CopyFromPath;
            // A replacement clears the old contents here and then goes on to enter its copy, while
            // a delete stops after the clearing.
            if (change.Action != svn::ChangeAction::Add) {
                removeFrom(name);
            }
            if (change.Action == svn::ChangeAction::Delete) {
                continue;
            }
            const int copyRevision = static_cast<int>(change.CopyFromRevision);
            std::string copyTag, copyRest;
            // Held at the copy's revision: an entry's own last-changed revision may predate the
            // path (children of a folder copied into place keep their origin's revision).
            const auto enter = [&](const std::string& at, const std::string& source, int revision) {
                for (const ItemPtr& item :
                     ListItems(changeset, source, revision, CommonChangeKind::None, false, false)) {
                    contents[Moved(item->Name(), source, at)] = item;
                }
            };
            if (SplitBranchPath(from, copyTag, copyRest) && !copyTag.empty()) {
                for (const ItemPtr& resolved :
                     ResolveTagContents(changeset, copyTag, name, from, copyRevision, kind)) {
                    const auto& source = resolved->PreviousRevision();
                    if (!source) {
                        continue;
                    }
                    // A recursive item stands for its whole subtree and is expanded to single
                    // paths, so that later deletes can remove part of it. Others are entered
                    // alone, because listing their source would bring in paths the other tag no
                    // longer held.
                    if (resolved->Recursive()) {
                        enter(resolved->Name(), source->Name(), RevisionNumberOf(*source));
                    } else {
                        contents[resolved->Name()] = source;
                    }
                }
            } else if (IsMapped(from)) {
                enter(name, from, copyRevision);
            } else if (kind != CommonChangeKind::Label && kind != CommonChangeKind::DeleteLabel) {
                const std::string text = "The tag " + tagName + " that " + targetPath +
                                         " is copied from holds " + from + "@" +
                                         std::to_string(copyRevision) +
                                         ", which no mapping covers; it is migrated as added items.";
                ReportTag(MessageType::Error, tagName, text);
                for (const ItemPtr& item :
                     ListItems(changeset, name, changeset->Revision(), CommonChangeKind::Add, false, false)) {
                    // Kept apart from contents because these items have no mapped source. They are
                    // listed at the changeset's own revision, so they show the target path as it
                    // stands there and not as the copy was first made.
                    adds.push_back(item);
                }
            }
        }
    }
    // Folders above a path that left the tag do not hold their source whole.
    std::set<std::string, SegmentLess> noted;
    for (const std::string& path : marked) {
        // Walks from the marked path up to the target. For /b/x/y below the target /b it notes
        // /b/x and /b. The marked path itself is not noted, so a folder that was replaced by a
        // fresh copy can still become one recursive item.
        for (std::string folder = path; StartsWithFolder(folder, targetPath);) {
            folder = folder.substr(0, folder.rfind('/'));
            noted.insert(folder);
        }
    }
    ItemList items;
    for (auto at = contents.begin(); at != contents.end();) {
        const auto& [key, source] = *at;
        ItemPtr item = MakeItem(changeset, key, source->ItemType(), kind, changeset->Revision());
        item->SetRecursive(false);
        const int revision = RevisionNumberOf(*source);
        item->SetPreviousRevision(
            SVNHistoryItem::MakePreviousRevision(source->Name(), revision, source->ItemType()));
        items.push_back(item);
        auto next = std::next(at);
        if (source->ItemType() == CommonItemType::Folder && !noted.count(key)) {
            // One recursive item only when everything below comes with the folder from its own
            // source at its revision; what was copied in from elsewhere keeps items of its own.
            bool whole = true;
            auto below = next;
            // Relies on the map's order keeping a folder's contents directly behind it; plain
            // string order would put /a-b between /a and /a/b. With /b/x from /trunk/x@40, an
            // entry /b/x/f from /trunk/x/f@40 fits, while /b/x/g from /lib/g@38 makes the folder
            // not whole.
            for (; below != contents.end() && StartsWithFolder(below->first, key); ++below) {
                whole = whole && below->second->Name() == Moved(below->first, key, source->Name()) &&
                        RevisionNumberOf(*below->second) == revision;
            }
            if (whole) {
                item->SetRecursive(true);
                // The recursive item covers these entries, so they are skipped. Otherwise the loop
                // goes on with the first child, and a subfolder may still turn out to be whole by
                // itself.
                next = below;
            }
        }
        if (kind == CommonChangeKind::Branch && source->ItemType() == CommonItemType::Folder &&
            !item->Recursive()) {
            // The target branches a folder with everything below it: one that came only in part is added.
            item->SetChangeKind(CommonChangeKind::Add);
            item->SetPreviousRevision(nullptr);
        }
        at = next;
    }
    for (const ItemPtr& item : adds) {
        items.push_back(item);
    }
    return items;
}

} // namespace vantrel::converters::subversion
