#pragma once

// A TFS-to-TFS migration in a temporary folder: a source collection built by a fixture script,
// a target collection with the authors and the team project, a configuration of one session
// between them, and a comparison of source and target change by change.

#include "platform/core/Files.h"
#include "platform/core/ServerPath.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::converters::tfs::testing {

inline std::string Fixture(const std::string& name) {
    return std::string(VANTREL_TEST_DIR) + "/fixtures/" + name;
}

inline void UseBuiltPlugins() {
    setenv("VANTREL_PLUGIN_PATH", VANTREL_BINARY_DIR "/lib", 0);
}

inline std::shared_ptr<vantrel::tfs::TfsTeamProjectCollection> OpenCollection(const std::string& folder) {
    return vantrel::tfs::TfsTeamProjectCollection::Open(
        vantrel::tfs::TfsTeamProjectCollection::FolderToUri(folder));
}

struct SessionOptions {
    std::string SourceServer = "source";
    std::vector<std::pair<std::string, std::string>> Mappings = {{"$/Sample", "$/Sample"}};
    std::vector<std::pair<std::string, std::string>> Settings;
    std::string ExtraSourceXml;
    // The LineEndings attribute of every mapping (empty = none).
    std::string LineEndings;
};

class TfsMigration {
public:
    explicit TfsMigration(const std::string& sourceScript, int serverVersion = 1) {
        UseBuiltPlugins();
        vantrel::tfs::CollectionOptions options;
        options.ServerVersion = serverVersion;
        auto source = vantrel::tfs::TfsTeamProjectCollection::Create(SourceFolder(), options);
        vantrel::tfs::FixtureScript(*source).ApplyFile(Fixture(sourceScript));
        auto target = vantrel::tfs::TfsTeamProjectCollection::Create(TargetFolder());
        vantrel::tfs::FixtureScript(*target).ApplyFile(Fixture("target.tfs"));
    }
    ~TfsMigration() {
        toolkit::MigrationConfiguration::SetCurrent(nullptr);
        toolkit::DataAccessManager::SetCurrent(nullptr);
    }

    const std::string& Path() const { return m_folder.Path(); }
    std::string SourceFolder() const { return Path() + "/source"; }
    std::string TargetFolder() const { return Path() + "/target"; }

    // Applies more of a fixture script to the source (new check-ins after a run).
    void ApplyToSource(const std::string& script) {
        auto source = OpenCollection(SourceFolder());
        vantrel::tfs::FixtureScript(*source).ApplyFile(Fixture(script));
    }

    std::string WriteConfiguration(const SessionOptions& options = {},
                                   const std::string& file = "migration.xml") {
        std::ostringstream xml;
        xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Migration>\n  <Settings>\n"
               "    <Setting Key=\"RunningMode\" Value=\"Source\" />\n  </Settings>\n  <Providers>\n"
               "    <Provider Id=\"Tfs\"><Type>vantrel_tfs_converter:TFSProviderFactory</Type></Provider>\n"
               "  </Providers>\n  <TfsServers>\n"
            << "    <Server Name=\"source\"><Uri>" << Uri(SourceFolder()) << "</Uri></Server>\n"
            << "    <Server Name=\"target\"><Uri>" << Uri(TargetFolder()) << "</Uri></Server>\n"
            << "    <Server Name=\"missing\"><Uri>" << Uri(Path() + "/no-such-collection")
            << "</Uri></Server>\n"
            << "  </TfsServers>\n  <Database Provider=\"sqlite\"><Name>migration</Name></Database>\n"
               "  <VC>\n    <Sessions>\n      <Session Id=\"tfs\" Provider=\"Tfs\">\n        <Settings>\n"
               "          <Setting Key=\"SessionContinuationWarning\" Value=\"false\" />\n"
               "          <Setting Key=\"UnattendedMode\" Value=\"true\" />\n"
               "          <Setting Key=\"BackDateTimestamps\" Value=\"true\" />\n";
        for (const auto& [key, value] : options.Settings) {
            xml << "          <Setting Key=\"" << key << "\" Value=\"" << value << "\" />\n";
        }
        xml << "        </Settings>\n        <Mappings>\n";
        for (const auto& [source, target] : options.Mappings) {
            xml << "          <Mapping Source=\"" << source << "\" Target=\"" << target << "\"";
            if (!options.LineEndings.empty()) {
                xml << " LineEndings=\"" << options.LineEndings << "\"";
            }
            xml << " />\n";
        }
        xml << "        </Mappings>\n        <Source server=\"" << options.SourceServer << "\">\n"
            << "          <WorkingDirectory>" << Path() << "/work</WorkingDirectory>\n"
            << "          <DownloadCacheDirectory>" << Path() << "/cache</DownloadCacheDirectory>\n"
            << options.ExtraSourceXml << "        </Source>\n"
            << "        <Target Server=\"target\"><Workspace>tfs-ws</Workspace><WorkspaceRoot>" << Path()
            << "/ws</WorkspaceRoot></Target>\n      </Session>\n    </Sessions>\n  </VC>\n</Migration>\n";
        const std::string path = Path() + "/" + file;
        core::WriteFileAtomically(path, xml.str(), 0600);
        return path;
    }

    // The warning and error lines of the session's trace file, for failure messages.
    std::string TraceProblems() const {
        std::string lines;
        try {
            std::istringstream trace(core::ReadFile(Path() + "/tfs.trace.log"));
            for (std::string line; std::getline(trace, line);) {
                if (line.find("rror") != std::string::npos || line.find("failed") != std::string::npos ||
                    line.find("cannot") != std::string::npos) {
                    lines += line + "\n";
                }
            }
        } catch (const std::exception&) {
        }
        return lines;
    }

    static std::string Uri(const std::string& folder) {
        return vantrel::tfs::TfsTeamProjectCollection::FolderToUri(folder);
    }

private:
    core::TemporaryFolder m_folder;
};

// One changeset as the comparison sees it: owner, comment, date, and per path relative to the
// mapping root its change kinds, then the tree below the root with file contents.
struct ChangesetView {
    int Id = 0;
    std::string Owner;
    std::string Comment;
    std::string Date;
    std::map<std::string, std::string, core::ServerPathLess> Changes;
    std::string Tree;
};

inline std::string Relative(const std::string& path, const std::string& root) {
    return core::IsServerPathAtOrBelow(path, root) ? path.substr(root.size()) : std::string();
}

inline std::string TreeAt(vantrel::tfs::VersionControlServer& server, const std::string& root,
                          int changeset) {
    std::ostringstream out;
    for (const auto& item : server.GetItems(root, vantrel::tfs::VersionSpec::Changeset(changeset),
                                            vantrel::tfs::RecursionType::Full)) {
        out << Relative(item.ServerItem, root) << (item.IsFolder() ? "/" : " = " + item.DownloadContent())
            << "\n";
    }
    return out.str();
}

// The changesets of `root` (oldest first) that changed something below it.
inline std::vector<ChangesetView> Changesets(vantrel::tfs::VersionControlServer& server,
                                             const std::string& root, int after = 0) {
    std::vector<ChangesetView> views;
    for (int id = after + 1; id <= server.GetLatestChangesetId(); ++id) {
        vantrel::tfs::Changeset changeset;
        try {
            changeset = server.GetChangeset(id, true);
        } catch (const std::exception&) {
            continue;
        }
        ChangesetView view;
        view.Id = id;
        view.Owner = changeset.Owner;
        view.Comment = changeset.Comment;
        view.Date = changeset.CreationDate.ToIsoString();
        for (const auto& change : changeset.Changes) {
            // The old side of a rename (version-1 servers only): the rename itself is compared.
            if (change.ChangeType == vantrel::tfs::ChangeType::SourceRename) {
                continue;
            }
            auto relative = Relative(change.Item.ServerItem, root);
            auto type = change.ChangeType;
            if (vantrel::tfs::HasFlag(type, vantrel::tfs::ChangeType::Rename)) {
                // Seen from below the root, a move across its edge is an add or a delete.
                const auto parent = server.GetRenameParent(change.Item);
                const auto from = parent ? Relative(parent->ServerItem, root) : relative;
                if (relative.empty() && !from.empty()) {
                    relative = from;
                    type = vantrel::tfs::ChangeType::Delete;
                } else if (!relative.empty() && from.empty()) {
                    type = static_cast<vantrel::tfs::ChangeType>(
                               static_cast<int>(type) & ~static_cast<int>(vantrel::tfs::ChangeType::Rename)) |
                           vantrel::tfs::ChangeType::Add;
                }
            }
            if (!relative.empty()) {
                view.Changes[relative] = vantrel::tfs::ToString(type);
            }
        }
        if (view.Changes.empty()) {
            continue;
        }
        view.Tree = TreeAt(server, root, id);
        views.push_back(std::move(view));
    }
    return views;
}

inline std::string Describe(const ChangesetView& view) {
    std::ostringstream out;
    out << "C" << view.Id << " " << view.Owner << " | " << view.Comment << " | " << view.Date << "\n";
    for (const auto& [path, kinds] : view.Changes) {
        out << "  " << kinds << " " << path << "\n";
    }
    out << view.Tree;
    return out.str();
}

// The branch records below a root, relative to it: "target <- source".
inline std::vector<std::string> Branches(vantrel::tfs::VersionControlServer& server,
                                         const std::string& root) {
    std::vector<std::string> lines;
    for (const auto& record : server.QueryBranches(root, vantrel::tfs::RecursionType::Full)) {
        lines.push_back(Relative(record.ServerItem, root) + " <- " + Relative(record.SourceServerItem, root));
    }
    return lines;
}

// The merge records below a root, relative to it: "target <- source".
inline std::vector<std::string> Merges(vantrel::tfs::VersionControlServer& server, const std::string& root) {
    std::vector<std::string> lines;
    const auto latest = vantrel::tfs::VersionSpec::Latest();
    for (const auto& merge : server
                                 .QueryMergesWithDetails({}, latest, 0, root, latest, 0, std::nullopt,
                                                         std::nullopt, vantrel::tfs::RecursionType::Full)
                                 .MergedItems) {
        lines.push_back(Relative(merge.TargetServerItem, root) + " <- " +
                        Relative(merge.SourceServerItem, root));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Every label whose scope lies at or below the root, as "name@scope" (the scope relative to the
// root) with one line per labelled item below the root: its path, the position of its version
// among `changesets` (the compared changesets, oldest first: the source's and the target's
// numbers differ, their order does not) and its content. A name in two scopes is two labels.
inline std::string Labels(vantrel::tfs::VersionControlServer& server, const std::string& root,
                          const std::vector<ChangesetView>& changesets) {
    std::map<std::string, std::map<std::string, std::string, core::ServerPathLess>> labels;
    for (const auto& label : server.QueryLabels("*", root, {}, true)) {
        if (!core::IsServerPathAtOrBelow(label.Scope, root)) {
            continue;
        }
        auto& items = labels[label.Name + "@" + Relative(label.Scope, root)];
        for (const auto& item : label.Items) {
            const std::string path = Relative(item.ServerItem, root);
            if (path.empty()) {
                continue;
            }
            const auto after =
                std::upper_bound(changesets.begin(), changesets.end(), item.ChangesetId,
                                 [](int id, const ChangesetView& view) { return id < view.Id; });
            items[path] = "#" + std::to_string(after - changesets.begin()) +
                          (item.IsFolder() ? std::string(" /") : " = " + item.DownloadContent());
        }
    }
    std::string text;
    for (const auto& [label, items] : labels) {
        text += label + "\n";
        for (const auto& [path, version] : items) {
            text += "  " + path + " " + version + "\n";
        }
    }
    return text;
}

} // namespace vantrel::converters::tfs::testing
