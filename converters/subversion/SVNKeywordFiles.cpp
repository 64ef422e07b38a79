// The files below a branched folder whose keyword list names a location keyword: their text changes
// with the copy. Reading a branch's whole tree for them costs time with the tree's size at every
// branch, so the copy source's files are kept from the last read and brought up to date from the
// log entries analysed since; a branch then costs what changed in its source, not its size.

#include "converters/subversion/SVNAnalysisEngine.h"

#include "converters/subversion/detail/KeywordLists.h"
#include "platform/svn/SvnErrors.h"
#include "platform/toolkit/MigrationException.h"

namespace vantrel::converters::subversion {

using detail::KeywordsProperty;
using detail::LocationKeywords;
using detail::NamesOneOf;

namespace {

// Beyond this many changed paths waiting, the kept files go: a whole read is cheaper then, and
// memory stays flat however long no branch is made.
constexpr std::size_t MaximumKeywordChanges = 20000;

std::string Join(const std::string& folder, const std::string& relative) {
    if (relative.empty()) {
        return folder;
    }
    if (folder.empty()) {
        return relative;
    }
    return folder == "/" ? "/" + relative : folder + "/" + relative;
}

// A file added (or replaced) without a copy and without properties: it has no keyword list.
bool WithoutProperties(const svn::ChangedPath& change) {
    return change.Action != svn::ChangeAction::Delete && change.Action != svn::ChangeAction::Modify &&
           !change.IsCopy() && change.Kind == svn::NodeKind::File && change.PropertiesModified == false;
}

std::string RelativeTo(const std::string& folder, const std::string& path) {
    if (path == folder) {
        return {};
    }
    return path.substr(folder == "/" ? 1 : folder.size() + 1);
}

} // namespace

SVNAnalysisEngine::KeywordFileSet SVNAnalysisEngine::ReadKeywordFiles(const std::string& folder,
                                                                      int revision) {
    std::vector<svn::PropertyValue> values;
    SvnGetProperty(folder, revision, KeywordsProperty, svn::Depth::Infinity, values);
    KeywordFileSet files;
    for (const svn::PropertyValue& value : values) {
        if (!NamesOneOf(value.Value, LocationKeywords)) {
            continue;
        }
        const std::string& path = value.RepositoryPath;
        if (path.empty() || path.front() != '/' || (path != folder && !StartsWithFolder(path, folder))) {
            throw toolkit::MigrationException("The keyword list of " + value.Url + " at revision " +
                                              std::to_string(revision) + " names no path below " + folder +
                                              ".");
        }
        files.insert(RelativeTo(folder, path));
    }
    return files;
}

void SVNAnalysisEngine::ReadKeywordChange(KeywordFileSet& files, const std::string& folder,
                                          const std::string& relative, bool tree, int revision) {
    const std::string path = Join(folder, relative);
    if (tree) {
        for (auto it = files.begin(); it != files.end();) {
            const bool below = relative.empty() || *it == relative || StartsWithFolder(*it, relative);
            it = below ? files.erase(it) : std::next(it);
        }
        try {
            for (const std::string& inside : ReadKeywordFiles(path, revision)) {
                files.insert(Join(relative, inside));
            }
        } catch (const svn::SvnNotFoundException&) {
            // Gone at that revision: nothing of it is left.
        }
        return;
    }
    std::vector<svn::PropertyValue> values;
    try {
        SvnGetProperty(path, revision, KeywordsProperty, svn::Depth::Empty, values);
    } catch (const svn::SvnNotFoundException&) {
        values.clear();
    }
    if (values.size() == 1 && NamesOneOf(values.front().Value, LocationKeywords)) {
        files.insert(relative);
    } else {
        files.erase(relative);
    }
}

bool SVNAnalysisEngine::KeepsAnythingAt(const KeptKeywordFiles& kept, const std::string& relative) {
    const auto at = [&](const std::string& path) {
        return path == relative || StartsWithFolder(path, relative);
    };
    const auto file = kept.Files.lower_bound(relative);
    const auto change = kept.Changes.lower_bound(relative);
    return (file != kept.Files.end() && at(*file)) || (change != kept.Changes.end() && at(change->first));
}

bool SVNAnalysisEngine::KeywordLogComplete(const std::string& source, int after) const {
    for (const auto& [path, oldest] : m_scanLines) {
        if ((path == "/" || path == source || m_matcher.IsBelow(source, path)) && oldest <= after + 1) {
            return true;
        }
    }
    return false;
}

void SVNAnalysisEngine::CatchUpKeywordFiles(int revision) {
    KeptKeywordFiles& kept = m_keywordFiles;
    std::optional<std::string> readTree;
    for (auto it = kept.Changes.begin(); it != kept.Changes.end();) {
        const auto& [relative, change] = *it;
        if (change.First > revision) {
            ++it;
            continue;
        }
        // A tree read at this revision already holds what lies below it.
        const bool covered =
            readTree && (readTree->empty() || relative == *readTree || StartsWithFolder(relative, *readTree));
        if (!covered) {
            ReadKeywordChange(kept.Files, kept.Source, relative, change.Tree, revision);
            if (change.Tree) {
                readTree = relative;
            }
        }
        if (change.Last > revision) {
            // Changed again later: read again when a later revision is asked for.
            it->second.First = revision + 1;
            ++it;
        } else {
            it = kept.Changes.erase(it);
        }
    }
    kept.Revision = revision;
}

std::vector<std::string> SVNAnalysisEngine::LocationKeywordFiles(const ItemPtr& item, int revision) {
    const std::string& folder = item->Name();
    const std::optional<svn::ChangedPath>& record = item->ChangeItem();
    const bool copied = m_rebuilding == 0 && m_analysing && m_analysing->Revision == revision && record &&
                        record->Path == folder && record->IsCopy() &&
                        record->Action != svn::ChangeAction::Modify && record->CopyFromRevision > 0;
    KeywordFileSet files;
    if (!copied) {
        files = ReadKeywordFiles(folder, revision);
    } else {
        const std::string& source = record->CopyFromPath;
        const int from = static_cast<int>(record->CopyFromRevision);
        try {
            KeptKeywordFiles& kept = m_keywordFiles;
            if (kept.Source == source && from >= kept.Revision && KeywordLogComplete(source, kept.Revision)) {
                CatchUpKeywordFiles(from);
            } else {
                kept = {};
                KeywordFileSet read = ReadKeywordFiles(source, from);
                // Kept only when every later change of the source will be noted: the revisions
                // since were noted already, and the revision set holds all that change it.
                if (m_lastNoted <= from && KeywordLogComplete(source, from)) {
                    kept = {source, from, read, {}};
                }
                files = std::move(read);
            }
            if (!kept.Source.empty()) {
                files = kept.Files;
            }
            // What this revision changed inside the copy (a mixed-revision copy, an edit).
            for (const svn::ChangedPath& change : m_analysing->ChangedPaths) {
                if (!StartsWithFolder(change.Path, folder)) {
                    continue;
                }
                const std::string relative = RelativeTo(folder, change.Path);
                if (change.Action == svn::ChangeAction::Modify) {
                    if (change.PropertiesModified != false) {
                        ReadKeywordChange(files, folder, relative, false, revision);
                    }
                } else if (WithoutProperties(change)) {
                    files.erase(relative);
                } else {
                    ReadKeywordChange(files, folder, relative, change.Kind != svn::NodeKind::File, revision);
                }
            }
        } catch (const svn::SvnNotFoundException&) {
            // The source is not where the log says: what the folder holds now is read whole.
            m_keywordFiles = {};
            files = ReadKeywordFiles(folder, revision);
        }
    }
    std::vector<std::string> paths;
    for (const std::string& relative : files) {
        paths.push_back(Join(folder, relative));
    }
    return paths;
}

void SVNAnalysisEngine::NoteKeywordChanges(const svn::LogEntry& entry) {
    const int revision = static_cast<int>(entry.Revision);
    m_lastNoted = revision;
    KeptKeywordFiles& kept = m_keywordFiles;
    if (kept.Source.empty()) {
        return;
    }
    const auto note = [&](const std::string& relative, bool tree) {
        auto [it, added] = kept.Changes.try_emplace(relative, KeywordChange{revision, revision, tree});
        if (!added) {
            it->second.Last = revision;
            it->second.Tree = it->second.Tree || tree;
        }
    };
    for (const svn::ChangedPath& change : entry.ChangedPaths) {
        if (change.Path == kept.Source || StartsWithFolder(kept.Source, change.Path)) {
            if (change.Action != svn::ChangeAction::Modify) {
                // The source itself went, or another folder took its place.
                kept = {};
                return;
            }
            if (change.Path == kept.Source && change.PropertiesModified != false) {
                note({}, false);
            }
            continue;
        }
        if (!StartsWithFolder(change.Path, kept.Source)) {
            continue;
        }
        const std::string relative = RelativeTo(kept.Source, change.Path);
        switch (change.Action) {
        case svn::ChangeAction::Delete:
            // What the kept files never held, nor any change noted since, goes unread.
            if (KeepsAnythingAt(kept, relative)) {
                note(relative, true);
            }
            break;
        case svn::ChangeAction::Modify:
            // A folder's own keyword list matters only if the kept files name it.
            if (change.PropertiesModified != false &&
                (change.Kind != svn::NodeKind::Directory || kept.Files.count(relative))) {
                note(relative, false);
            }
            break;
        default:
            if (WithoutProperties(change) && !kept.Files.count(relative) && !kept.Changes.count(relative)) {
                // A new file without properties has no keyword list, and the kept files do not
                // name it: nothing to read.
                break;
            }
            note(relative, change.Kind != svn::NodeKind::File);
            break;
        }
    }
    if (kept.Changes.size() > MaximumKeywordChanges) {
        kept = {};
    }
}

} // namespace vantrel::converters::subversion
