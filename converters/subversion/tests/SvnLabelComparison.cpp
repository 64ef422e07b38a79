/*
 * Compares the labels a migration left in the target with the tags the Subversion repository has
 * at one revision, and returns a line of text for each difference; an empty list means they agree.
 * CompareLabels asks Tags for the tags and their files, follows each file back through its copies
 * to a path outside the tag folders, maps that path to the target and compares the contents there.
 * Files modified inside a tag have no such counterpart, so for them the message log has to mention
 * the change. The check runs both ways, so surplus label content is found too.
 */
#include "converters/subversion/tests/SvnLabelComparison.h"

#include "platform/core/Text.h"
#include "platform/svn/SvnClient.h"
#include "platform/svn/SvnUrl.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace vantrel::converters::subversion::test {

namespace {

// True only for paths strictly below the folder; the folder itself is not below itself. The size
// test comes first so that the character after the prefix exists, and requiring a slash there
// keeps /trunkx out of /trunk. The folder has to be given without a slash at its end.
bool Below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// The longest matching source wins, and the rest of the path is appended to its target. With
// /trunk mapped to $/P/trunk, /trunk/src/a.c becomes $/P/trunk/src/a.c. A path that no mapping
// covers gives no value.
std::optional<std::string> MapPath(const SvnSessionOptions& options, const std::string& path) {
    const std::pair<std::string, std::string>* best = nullptr;
    for (const auto& mapping : options.Mappings) {
        if ((path == mapping.first || Below(path, mapping.first)) &&
            (!best || mapping.first.size() > best->first.size())) {
            best = &mapping;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return best->second + path.substr(best->first.size());
}

// A position in history that OriginOf moves back copy by copy, collecting on the way the tag paths
// that were modified.
struct Origin {
    std::string Path;
    int Revision = 0;
    std::vector<std::string> ChangedInTags; // tag paths modified after their copy
};

// Answers questions about the tags of one repository, each for a given revision. It reads the same
// settings as the migration, so both agree on what a tag is and how its label is named.
class Tags {
public:
    Tags(const SvnMigration& migration, const SvnSessionOptions& options)
        : m_url(migration.Repository().FileUrl()) {
        for (const auto& [key, value] : options.Settings) {
            if (key == "IncludeTagPathInLabelName") {
                m_wholePath = value == "true";
            }
            if (key == "TagFolders") {
                for (const std::string& folder : core::Split(value, ';')) {
                    // A list such as "/tags;/old;" may leave an empty piece. Kept as a folder, it
                    // would make each path that starts with a slash count as lying in a tag
                    // folder, and OriginOf would no longer stop at the trunk.
                    if (!folder.empty()) {
                        m_folders.push_back(folder);
                    }
                }
            }
        }
    }
    const std::vector<std::string>& Folders() const { return m_folders; }
    bool InTagFolder(const std::string& path) const {
        for (const std::string& folder : m_folders) {
            if (Below(path, folder)) {
                return true;
            }
        }
        return false;
    }

    // Where a file of a tag was copied from: the deepest copy of it or a folder above it that
    // made its node, followed through other tags.
    Origin OriginOf(const std::string& path, int revision) {
        Origin origin{path, revision, {}};
        // Each round goes back over one copy. A copy's source revision is older than the commit
        // that made it, so the loop ends: at a path outside the tag folders, or where no log or no
        // copy is found.
        while (InTagFolder(origin.Path)) {
            svn::LogOptions options;
            options.Peg = svn::Revision::Number(origin.Revision);
            options.Ranges = {{svn::Revision::Number(origin.Revision), svn::Revision::Number(0)}};
            // Strict history stops at the copy that made the node. As the range runs from the
            // revision down to 0, the last entry is then the commit in which this path came into
            // being.
            options.StrictNodeHistory = true;
            options.ChangedPaths = true;
            const auto entries = m_client.GetLog(svn::JoinUrl(m_url, origin.Path), options);
            if (entries.empty()) {
                return origin;
            }
            for (const auto& entry : entries) {
                for (const auto& change : entry.ChangedPaths) {
                    // Only a modification of the file itself counts, under the path it had at this
                    // stage. A file changed in two revisions is listed twice.
                    if (change.Path == origin.Path && change.Action == svn::ChangeAction::Modify) {
                        origin.ChangedInTags.push_back(origin.Path);
                    }
                }
            }
            const svn::ChangedPath* copy = nullptr;
            for (const auto& change : entries.back().ChangedPaths) {
                // One commit can copy a tag and also replace a file in it by another copy. The
                // deepest copy is the one that made this node, so it wins over the copy of the
                // folder above.
                if (change.IsCopy() && (change.Path == origin.Path || Below(origin.Path, change.Path)) &&
                    (!copy || change.Path.size() > copy->Path.size())) {
                    copy = &change;
                }
            }
            if (!copy) {
                return origin;
            }
            // If /tags/1.0 was copied from /trunk at revision 7, /tags/1.0/src/a.c continues as
            // /trunk/src/a.c at revision 7.
            origin.Path = copy->CopyFromPath + origin.Path.substr(copy->Path.size());
            origin.Revision = static_cast<int>(copy->CopyFromRevision);
        }
        return origin;
    }

    // Whether a folder of a tag folder is a tag of its own when labels take the whole path: its
    // node was made by a copy of itself, or came with a copied folder above it from such a tag.
    bool IsCopiedTag(const std::string& path, int revision) {
        svn::LogOptions options;
        options.Peg = svn::Revision::Number(revision);
        options.Ranges = {{svn::Revision::Number(revision), svn::Revision::Number(0)}};
        options.StrictNodeHistory = true;
        options.ChangedPaths = true;
        const auto entries = m_client.GetLog(svn::JoinUrl(m_url, path), options);
        if (entries.empty()) {
            return false;
        }
        const svn::ChangedPath* copy = nullptr;
        for (const auto& change : entries.back().ChangedPaths) {
            if (change.IsCopy() && (change.Path == path || Below(path, change.Path)) &&
                (!copy || change.Path.size() > copy->Path.size())) {
                copy = &change;
            }
        }
        // Without a copy the folder was simply created, so it is no tag; copied under its own
        // path, it is one.
        if (!copy || copy->Path == path) {
            return copy != nullptr;
        }
        const std::string source = copy->CopyFromPath + path.substr(copy->Path.size());
        // The folder came along with a copied parent, so its source decides. After /tags/old is
        // copied to /tags/new, /tags/new/1.0 is a tag if /tags/old/1.0 was one. In a tag copied
        // from /trunk, the folder src leads to /trunk/src, outside the tag folders, and is not.
        return InTagFolder(source) && IsCopiedTag(source, static_cast<int>(copy->CopyFromRevision));
    }

    // tag name -> tag path: the folders right below the tag folders, or with whole-path names
    // every copied folder below them, named by its path.
    std::map<std::string, std::string> At(int revision) {
        std::map<std::string, std::string> tags;
        for (const std::string& folder : m_folders) {
            const std::string url = svn::JoinUrl(m_url, folder);
            // A tag folder may not exist yet at an early revision; it then simply adds no tags.
            if (!m_client.Exists(url, svn::Revision::Number(revision))) {
                continue;
            }
            svn::ListOptions list;
            list.ListDepth = m_wholePath ? svn::Depth::Infinity : svn::Depth::Immediates;
            for (const auto& entry : m_client.GetList(url, svn::Revision::Number(revision), list)) {
                // An empty path stands for the listed folder itself, which is not a tag; files
                // directly in a tag folder are not tags either.
                if (entry.Path.empty() || entry.Kind != svn::NodeKind::Directory) {
                    continue;
                }
                const std::string path = folder + "/" + entry.Path;
                if (!m_wholePath) {
                    tags[entry.Path] = path;
                } else if (IsCopiedTag(path, revision)) {
                    std::string name = entry.Path;
                    // The name is the path below the tag folder with its slashes turned into
                    // dashes, so old/1.0 is looked up as the label old-1.0.
                    std::replace(name.begin(), name.end(), '/', '-');
                    tags[name] = path;
                }
            }
        }
        return tags;
    }

    // relative path -> content of every file of a tag, but those of the tags nested in it.
    std::map<std::string, std::string> Files(const std::string& tag, int revision,
                                             const std::map<std::string, std::string>& others) {
        std::map<std::string, std::string> files;
        svn::ListOptions list;
        list.ListDepth = svn::Depth::Infinity;
        const std::string url = svn::JoinUrl(m_url, tag);
        for (const auto& entry : m_client.GetList(url, svn::Revision::Number(revision), list)) {
            bool nested = false;
            for (const auto& [name, path] : others) {
                // With whole-path names a tag can lie inside another. A file of /tags/old/1.0 then
                // belongs to that tag alone and is left out of /tags/old.
                nested = nested || Below(tag + "/" + entry.Path, path);
            }
            if (entry.Kind == svn::NodeKind::File && !nested) {
                files[entry.Path] =
                    m_client.CatToString(svn::JoinUrl(url, entry.Path), svn::Revision::Number(revision));
            }
        }
        return files;
    }

private:
    std::string m_url;
    std::vector<std::string> m_folders;
    bool m_wholePath = false;
    svn::SvnClient m_client;
};

} // namespace

std::vector<std::string> CompareLabels(const SvnMigration& migration, const SvnSessionOptions& options,
                                       int revision) {
    std::vector<std::string> differences;
    const std::string at = "r" + std::to_string(revision) + " ";
    Tags tags(migration, options);
    const std::string messages = migration.MessageLogText();
    auto collection = tfs::TfsTeamProjectCollection::Open(
        tfs::TfsTeamProjectCollection::FolderToUri(migration.TargetFolder()));
    auto& server = collection->GetVersionControlServer();
    // label -> server path -> content at the labelled version
    std::map<std::string, std::map<std::string, std::string>> labels;
    for (const auto& label : server.QueryLabels("*", "", "", true)) {
        // Labels that share a name are merged into one set of items. The entry is made even for a
        // label without items.
        auto& items = labels[label.Name];
        for (const auto& item : label.Items) {
            // Tags::Files returns files only, so folders in a label have nothing to be compared
            // with.
            if (!item.IsFolder()) {
                items[item.ServerItem] = item.DownloadContent();
            }
        }
    }
    const auto existing = tags.At(revision);
    for (const auto& [name, path] : existing) {
        std::map<std::string, std::string> expected;
        // Target paths of files that were changed inside a tag and reported. The label may hold
        // them or not, at any version, without a difference being noted.
        std::set<std::string> tolerated;
        // Passes only the tags that lie below this one, as Files leaves out whatever belongs to
        // them.
        for (const auto& [relative, content] : tags.Files(path, revision, [&] {
                 std::map<std::string, std::string> nested;
                 for (const auto& [other, otherPath] : existing) {
                     if (Below(otherPath, path)) {
                         nested[other] = otherPath;
                     }
                 }
                 return nested;
             }())) {
            const Origin origin = tags.OriginOf(path + "/" + relative, revision);
            const auto target = MapPath(options, origin.Path);
            bool reported = false;
            for (const std::string& changed : origin.ChangedInTags) {
                // One of the changed paths in the log is enough for the file to count as reported.
                reported = reported || messages.find(changed) != std::string::npos;
            }
            // An unreported change is noted before the mapping is looked at, so it shows even for
            // files from outside the mappings. The file then still goes through the normal
            // comparison below.
            if (!origin.ChangedInTags.empty() && !reported) {
                differences.push_back(at + name + ": " + relative + " was changed inside a tag (" +
                                      origin.ChangedInTags.front() + ") and the message log does not say so");
            }
            if (!target) {
                continue; // copied from outside the mappings: nothing in the target to label
            }
            if (reported) {
                tolerated.insert(*target);
            } else {
                expected[*target] = content;
            }
        }
        const auto found = labels.find(name);
        // A tag without a label is treated like one with an empty label: each file it should hold
        // is listed as lacking, and a tag with nothing to label passes.
        const std::map<std::string, std::string> none;
        const auto& actual = found == labels.end() ? none : found->second;
        for (const auto& [target, content] : expected) {
            const auto item = actual.find(target);
            if (item == actual.end()) {
                differences.push_back(at + name + ": the label lacks " + target);
            } else if (item->second != content) {
                differences.push_back(at + name + ": the label holds " + target +
                                      " at a version with other bytes");
            }
        }
        // The other direction: whatever the label holds beyond the expected and the tolerated
        // files is a difference.
        for (const auto& [target, content] : actual) {
            if (!expected.count(target) && !tolerated.count(target)) {
                differences.push_back(at + name + ": the label holds " + target + ", which the tag does not");
            }
        }
    }
    for (const auto& [name, items] : labels) {
        // A label may outlive its tag as long as it is empty. Otherwise one line is added for the
        // whole label, naming its first item in path order.
        if (!existing.count(name) && !items.empty()) {
            differences.push_back(at + name + ": the tag is gone, yet its label holds " +
                                  items.begin()->first);
        }
    }
    return differences;
}

} // namespace vantrel::converters::subversion::test
