/*
 * Sets up a Subversion migration on throwaway data, runs it in a separate process and checks the
 * result. State passes between the methods through files below Path(): the target collection, the
 * configuration, the logs and migration.db. The expected order is construction,
 * WriteConfiguration, Run (or Start and then Wait), and only then the readers. Compare does the
 * main check: MigratedRevisions pairs source revisions with changesets, SourceTree and TargetTree
 * turn both sides into maps with the same target paths as keys, and the maps are compared revision
 * by revision.
 */
#include "converters/subversion/tests/SvnMigrationTestSupport.h"

#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/core/Process.h"
#include "platform/core/Sqlite.h"
#include "platform/svn/SvnClient.h"
#include "platform/svn/SvnErrors.h"
#include "platform/svn/SvnUrl.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/testing/QuietRun.h"
#include "platform/toolkit/testing/RunLogs.h"
#include "platform/toolkit/testing/ShownBytes.h"
#include "platform/toolkit/testing/XmlText.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace vantrel::converters::subversion::test {

namespace {

// Opens the collection afresh for each caller, so SvnMigration keeps no handle on it while
// vantrel-run works on the same folder.
std::shared_ptr<tfs::TfsTeamProjectCollection> OpenCollection(const std::string& folder) {
    return tfs::TfsTeamProjectCollection::Open(tfs::TfsTeamProjectCollection::FolderToUri(folder));
}

using toolkit::testing::EscapeXml;

using toolkit::testing::ShownBytes;

// Whether a mapping or cloak deeper than `source` covers path: that one decides where it lands.
bool CoveredDeeper(const SvnSessionOptions& options, const std::string& source, const std::string& path) {
    // The length test makes only longer paths count as deeper, so `source` never covers its own
    // content. The slash test stops partial names: "/trunk/lib" covers "/trunk/lib/a.txt" but not
    // "/trunk/library". The index is in range, because a path that starts with `other` without
    // being equal to it is longer.
    const auto covers = [&](const std::string& other) {
        return other.size() > source.size() &&
               (path == other || (path.rfind(other, 0) == 0 && path[other.size()] == '/'));
    };
    for (const auto& mapping : options.Mappings) {
        if (covers(mapping.first)) {
            return true;
        }
    }
    return std::any_of(options.Cloaked.begin(), options.Cloaked.end(), covers);
}

// A revision without a log message yields an empty string, which Compare then accepts as the
// beginning of any comment.
std::string LogMessageOf(const std::string& url, int revision) {
    svn::SvnClient client;
    return client.GetRevisionProperty(url, revision, "svn:log").value_or("");
}

} // namespace

// The members are built before this body runs, so the temporary folder already exists when
// TargetFolder() names a place in it. The fixture script needs the collection created just before
// it.
SvnMigration::SvnMigration(const std::string& dump) : m_repository(dump) {
    // The last argument 0 keeps a value that is already in the environment, so a caller can point
    // the run at other plug-ins.
    setenv("VANTREL_PLUGIN_PATH", VANTREL_BINARY_DIR "/lib", 0);
    auto target = tfs::TfsTeamProjectCollection::Create(TargetFolder());
    tfs::FixtureScript(*target).ApplyFile(svn::test::FixturePath("target.tfs"));
}

SvnMigration::~SvnMigration() = default;

void SvnMigration::LoadMore(const std::string& dumpFile) const {
    core::ProcessOptions options;
    // Without a found executable the bare name is passed on, and a failure to load ends in the
    // exception below.
    options.Arguments = {core::FindExecutable("svnadmin").value_or("svnadmin"), "load", "--quiet",
                         "--no-flush-to-disk", m_repository.Path()};
    // svnadmin load reads the dump from its standard input, so the whole file is read into memory
    // first.
    options.StdinText = core::ReadFile(dumpFile);
    const auto result = core::RunProcess(options);
    if (!result.Succeeded()) {
        throw core::Error("svnadmin load failed: " + result.Stderr);
    }
}

// Several fixed names here are relied on elsewhere: the session Id "svn" is what
// MigratedRevisions, Problems and MessageLogText look for, and the database name "migration"
// matches the migration.db that MigratedRevisions and Actions open. Change them together. Calling
// it again with another `file` gives a second configuration over the same database, target and
// working folders.
std::string SvnMigration::WriteConfiguration(const SvnSessionOptions& options, const std::string& file) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Migration>\n  <Settings>\n"
           "    <Setting Key=\"RunningMode\" Value=\"Source\" />\n  </Settings>\n  <Providers>\n"
           "    <Provider "
           "Id=\"Svn\"><Type>vantrel_converter_subversion:SVNProviderFactory</Type></Provider>\n"
           "  </Providers>\n  <TfsServers>\n"
        << "    <Server Name=\"target\"><Uri>" << tfs::TfsTeamProjectCollection::FolderToUri(TargetFolder())
        << "</Uri></Server>\n"
        << "  </TfsServers>\n  <Database Provider=\"sqlite\"><Name>migration</Name></Database>\n"
           "  <VC>\n    <Sessions>\n      <Session Id=\"svn\" Provider=\"Svn\">\n        <Settings>\n"
           "          <Setting Key=\"SessionContinuationWarning\" Value=\"false\" />\n"
           "          <Setting Key=\"UnattendedMode\" Value=\"true\" />\n"
           "          <Setting Key=\"BackDateTimestamps\" Value=\"true\" />\n";
    // Values are escaped because a quote or ampersand in them would break the XML. A key equal to
    // one of the fixed settings above is written a second time, not replaced.
    for (const auto& [key, value] : options.Settings) {
        xml << "          <Setting Key=\"" << EscapeXml(key) << "\" Value=\"" << EscapeXml(value)
            << "\" />\n";
    }
    xml << "        </Settings>\n        <Mappings>\n";
    for (const auto& [source, target] : options.Mappings) {
        xml << "          <Mapping Source=\"" << EscapeXml(source) << "\" Target=\"" << EscapeXml(target)
            << "\" />\n";
    }
    for (const std::string& source : options.Cloaked) {
        // The target a cloak hides: where the mapping around it would put it.
        std::string target = "$/Sample/" + source.substr(1);
        // The longest mapping around the cloak wins, as with nested mappings in CoveredDeeper.
        // With "/trunk" mapped to "$/Sample/trunk", the cloak "/trunk/lib" matches at length 6 and
        // becomes "$/Sample/trunk" + "/lib". A cloak outside every mapping keeps the default, its
        // own path below "$/Sample/".
        std::size_t longest = 0;
        for (const auto& [from, to] : options.Mappings) {
            if (from.size() > longest && source.rfind(from + "/", 0) == 0) {
                longest = from.size();
                target = to + source.substr(from.size());
            }
        }
        xml << "          <Mapping Source=\"" << EscapeXml(source) << "\" Target=\"" << EscapeXml(target)
            << "\" Cloak=\"true\" />\n";
    }
    xml << "        </Mappings>\n        <Source>\n          <SVN>\n"
        << "            <WorkingDirectory>" << Path() << "/work</WorkingDirectory>\n"
        << "            <DownloadCacheDirectory>" << Path() << "/cache</DownloadCacheDirectory>\n"
        << "            <Server>"
        << EscapeXml(options.Server.empty() ? m_repository.FileUrl() : options.Server) << "</Server>\n"
        << "            <User>" << EscapeXml(options.User) << "</User>\n"
        << "            <Password>" << EscapeXml(options.Password) << "</Password>\n"
        << "          </SVN>\n        </Source>\n"
        << "        <Target Server=\"target\"><Workspace>svn-ws</Workspace><WorkspaceRoot>" << Path()
        << "/ws</WorkspaceRoot></Target>\n      </Session>\n    </Sessions>\n  </VC>\n</Migration>\n";
    const std::string path = Path() + "/" + file;
    // Mode 0600 leaves the file to its owner alone, since it holds the password as plain text.
    core::WriteFileAtomically(path, xml.str(), 0600);
    return path;
}

// Returns without waiting for the process, so a test can act while the migration runs. The caller
// must pass the pid to Wait before reading results.
pid_t SvnMigration::Start(const std::string& configuration) const {
    const std::string program = VANTREL_BINARY_DIR "/bin/vantrel-run";
    const std::string log = Path() + "/run.log";
    return toolkit::testing::StartQuietRun(program, configuration, log);
}

int SvnMigration::Wait(pid_t pid) {
    return toolkit::testing::WaitForExit(pid);
}

int SvnMigration::Run(const std::string& configuration) const {
    return Wait(Start(configuration));
}

std::string SvnMigration::RunLog() const {
    return toolkit::testing::TextOrNothing(Path() + "/run.log");
}

std::string SvnMigration::Problems() const {
    return toolkit::testing::ProblemLines(Path() + "/svn.trace.log", Path() + "/run.log");
}

std::string SvnMigration::MessageLogText() const {
    return toolkit::testing::MessageLogsIn(Path(), "svn");
}

std::map<int, int> SvnMigration::MigratedRevisions() const {
    std::map<int, int> revisions;
    // Checked first, so that asking before any run gives an empty map instead of opening a
    // database that is not there.
    if (!std::filesystem::exists(Path() + "/migration.db")) {
        return revisions;
    }
    core::SqliteDatabase database(Path() + "/migration.db", false);
    // A revision can have several history rows; grouping with MAX keeps the highest changeset,
    // which is the state after everything converted from it.
    auto query = database.Prepare("SELECT SourceChangeId, MAX(TfsChangeset) FROM ConversionHistory "
                                  "WHERE SessionId = 'svn' AND Direction = 1 GROUP BY SourceChangeId");
    while (query.Step()) {
        const std::string id = query.ColumnText(0);
        int revision = 0;
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), revision);
        // The id is stored as text and must be a number to its last character: "12" is taken,
        // "12a" stops the parse early and is skipped. Rows without a positive changeset are
        // skipped too, so each value in the map is a real changeset number.
        if (error == std::errc() && end == id.data() + id.size() && query.ColumnInt(1) > 0) {
            revisions[revision] = query.ColumnInt(1);
        }
    }
    return revisions;
}

std::string SvnMigration::Actions() const {
    std::string lines;
    if (!std::filesystem::exists(Path() + "/migration.db")) {
        return lines;
    }
    core::SqliteDatabase database(Path() + "/migration.db", false);
    auto query = database.Prepare(
        "SELECT g.Name, a.Action, a.Recursive, COALESCE(a.TargetTargetItem, ''), "
        "COALESCE(a.TargetSourceItem, ''), "
        "a.Version FROM MigrationActions a JOIN ChangeGroups g ON g.ChangeGroupId = a.ChangeGroupId "
        "ORDER BY a.ChangeGroupId, a.OrderIndex");
    while (query.Step()) {
        // Pulls the path out of an item stored as XML. The searched text is 12 characters long,
        // hence the offset: ServerPath="$/P/a" gives $/P/a. Text without that attribute comes back
        // whole, so plain or empty items still show.
        const auto path = [](std::string xml) {
            const auto at = xml.find("ServerPath=\"");
            if (at == std::string::npos) {
                return xml;
            }
            const auto start = at + 12;
            return xml.substr(start, xml.find('"', start) - start);
        };
        lines += "  " + query.ColumnText(0) + ": " + std::to_string(query.ColumnInt(1)) +
                 (query.ColumnInt(2) ? "R " : " ") + path(query.ColumnText(3)) + " <- " +
                 path(query.ColumnText(4)) + " @" + query.ColumnText(5) + "\n";
    }
    return lines;
}

int SvnMigration::TargetLatest() const {
    return OpenCollection(TargetFolder())->GetVersionControlServer().GetLatestChangesetId();
}

// Keys are target paths, so the result can be compared directly with TargetTree. The revision is
// used both to find the nodes and as the peg for their content, which keeps files deleted later
// readable.
std::map<std::string, std::string> SvnMigration::SourceTree(const SvnSessionOptions& options,
                                                            int revision) const {
    std::map<std::string, std::string> tree;
    svn::SvnClient client;
    svn::CatOptions cat;
    for (const auto& [key, value] : options.Settings) {
        // One setting with exactly the value "true" is enough; a later entry with another value
        // does not turn it off again.
        cat.IgnoreKeywordSubstitution =
            cat.IgnoreKeywordSubstitution || (key == "IgnoreKeywordSubstitution" && value == "true");
    }
    for (const auto& [source, target] : options.Mappings) {
        const std::string url = svn::JoinUrl(m_repository.FileUrl(), source);
        // A mapped folder may not exist yet, or no longer, at this revision; it then adds nothing,
        // and the target must hold nothing there either.
        if (!client.Exists(url, svn::Revision::Number(revision))) {
            continue;
        }
        svn::ListOptions list;
        list.ListDepth = svn::Depth::Infinity;
        for (const svn::ListEntry& entry : client.GetList(url, svn::Revision::Number(revision), list)) {
            // The entry with an empty path is the mapped folder itself, which TargetTree leaves
            // out as well. Paths below a deeper mapping are added by that mapping's own turn, and
            // cloaked ones not at all.
            if (entry.Path.empty() || CoveredDeeper(options, source, source + "/" + entry.Path)) {
                continue;
            }
            const std::string path = target + "/" + entry.Path;
            if (entry.Kind == svn::NodeKind::Directory) {
                tree[path] = "(folder)";
            } else {
                tree[path] = ShownBytes(
                    client.CatToString(svn::JoinUrl(url, entry.Path), svn::Revision::Number(revision), cat));
            }
        }
        if (options.ExternalsFile) {
            for (const svn::PropertyValue& value : client.GetProperty(
                     url, svn::Revision::Number(revision), "svn:externals", svn::Depth::Infinity)) {
                // The rest of the path after the mapped source: "/trunk/lib" under "/trunk" gives
                // "/lib", so the file is expected at "$/Sample/trunk/lib/svn-externals.txt". For
                // the mapped folder itself the rest is empty.
                const std::string below = value.RepositoryPath.substr(source.size());
                tree[target + below + "/svn-externals.txt"] = ShownBytes(options.ExternalsFile(value.Value));
            }
        }
    }
    return tree;
}

// Cloaks are not applied here: content that reached the target below a cloaked path stays in the
// tree, and Compare reports it as extra.
std::map<std::string, std::string> SvnMigration::TargetTree(const SvnSessionOptions& options,
                                                            int changeset) const {
    std::map<std::string, std::string> tree;
    // Compare passes 0 for revisions before the first migrated one; the target counts as empty
    // then.
    if (changeset <= 0) {
        return tree;
    }
    auto collection = OpenCollection(TargetFolder());
    auto& server = collection->GetVersionControlServer();
    for (const auto& [source, target] : options.Mappings) {
        std::vector<tfs::Item> items;
        try {
            items = server.GetItems(target, tfs::VersionSpec::Changeset(changeset), tfs::RecursionType::Full);
        } catch (const std::exception&) {
            // A target path that cannot be listed adds nothing, so Compare names the items
            // expected there as missing instead of stopping.
            continue;
        }
        for (const tfs::Item& item : items) {
            // Drops the mapped folder itself, as SourceTree does; anything below it has a longer
            // path.
            if (item.ServerItem.size() <= target.size()) {
                continue;
            }
            tree[item.ServerItem] = item.IsFolder() ? "(folder)" : ShownBytes(item.DownloadContent());
        }
    }
    return tree;
}

std::vector<std::string> SvnMigration::Compare(const SvnSessionOptions& options, bool compareDates) const {
    std::vector<std::string> differences;
    const std::map<int, int> migrated = MigratedRevisions();
    svn::SvnClient client;
    const int head = static_cast<int>(client.GetHeadRevision(m_repository.FileUrl()));
    auto collection = OpenCollection(TargetFolder());
    auto& server = collection->GetVersionControlServer();
    for (int revision = 1; revision <= head; ++revision) {
        // Finds the last migrated revision at or before this one. With 2 -> C5 and 4 -> C7,
        // revision 3 lands on 4 and steps back to C5, while revision 1 lands on the first entry,
        // has nothing before it and gets 0. Revisions without a changeset of their own are thus
        // checked against an unchanged target.
        auto at = migrated.upper_bound(revision);
        const int changeset = at == migrated.begin() ? 0 : std::prev(at)->second;
        const auto source = SourceTree(options, revision);
        const auto target = TargetTree(options, changeset);
        for (const auto& [path, content] : source) {
            const auto found = target.find(path);
            if (found == target.end()) {
                differences.push_back("r" + std::to_string(revision) + " (C" + std::to_string(changeset) +
                                      "): missing " + path + " = " + content);
            } else if (found->second != content) {
                differences.push_back("r" + std::to_string(revision) + " (C" + std::to_string(changeset) +
                                      "): " + path + " = " + found->second + ", expected " + content);
            }
        }
        for (const auto& [path, content] : target) {
            if (!source.count(path)) {
                differences.push_back("r" + std::to_string(revision) + " (C" + std::to_string(changeset) +
                                      "): extra " + path + " = " + content);
            }
        }
        // Owner, comment and date belong to one changeset, so they are checked only at the
        // revision that made it, not at later ones that share it.
        if (const auto own = migrated.find(revision); own != migrated.end()) {
            const tfs::Changeset changesetData = server.GetChangeset(own->second, false);
            const auto author = client.GetRevisionProperty(m_repository.FileUrl(), revision, "svn:author");
            // The author "alice" is expected as "CORP\alice". A revision without an author leaves
            // the owner unchecked.
            const std::string owner = author && !author->empty() ? "CORP\\" + *author : "";
            if (!owner.empty() && changesetData.Owner != owner) {
                differences.push_back("r" + std::to_string(revision) + ": owner " + changesetData.Owner +
                                      ", expected " + owner);
            }
            const std::string message = LogMessageOf(m_repository.FileUrl(), revision);
            // Only the beginning has to match, so text added after the original message is
            // accepted.
            if (changesetData.Comment.rfind(message, 0) != 0) {
                differences.push_back("r" + std::to_string(revision) + ": comment '" + changesetData.Comment +
                                      "', expected it to begin with '" + message + "'");
            }
            const auto date = client.GetRevisionProperty(m_repository.FileUrl(), revision, "svn:date");
            if (compareDates && date) {
                // The first 19 characters reach to the seconds, as in 2015-01-01T00:00:00.
                // Subversion dates carry microseconds, which are left out of the comparison.
                const auto expected = core::DateTime::ParseIso(*date).ToIsoString().substr(0, 19);
                const auto actual = changesetData.CreationDate.ToUtc().ToIsoString().substr(0, 19);
                if (expected != actual) {
                    differences.push_back("r" + std::to_string(revision) + ": date " + actual +
                                          ", expected " + expected);
                }
            }
        }
    }
    return differences;
}

// Gives one line per difference and an empty string for none, fit for a test's failure message.
std::string Describe(const std::vector<std::string>& differences) {
    std::string text;
    for (const std::string& line : differences) {
        text += line + "\n";
    }
    return text;
}

} // namespace vantrel::converters::subversion::test
