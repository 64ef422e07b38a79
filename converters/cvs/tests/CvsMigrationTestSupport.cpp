/*
 * Runs a CVS migration from configuration to result and reads back both sides for comparison. The
 * constructor creates the target collection, WriteConfiguration describes one session against it,
 * and Start, Wait or Run drive the external program. Afterwards Groups and Bookkeeping read the
 * migration database, TargetTree and TargetLabels read the collection, and Checkout produces the
 * CVS side. The state shared between these steps lives in files below the one temporary folder, so
 * the methods find each other's output by fixed names. Both sides yield a Tree with UTF-8 paths
 * relative to the mapped folder or module, which is what makes them comparable.
 */
#include "CvsMigrationTestSupport.h"

#include "cvsclient/testing/CvsFixture.h"
#include "platform/core/Sqlite.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/testing/QuietRun.h"
#include "platform/toolkit/testing/RunLogs.h"
#include "platform/toolkit/testing/ShownBytes.h"
#include "platform/toolkit/testing/XmlText.h"

#include <pugixml.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace vantrel::converters::cvs::test {

namespace {

// Walks from lead byte to lead byte and checks that each is followed by the continuation bytes it
// announces. Empty and plain ASCII text count as UTF-8.
bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The leading bits give the sequence length: 110 means 2, 1110 means 3, 11110 means 4.
        // Zero marks a byte that cannot start a character, such as a stray continuation byte.
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length test comes before the inner loop so that a sequence cut off at the end is not
        // read past the text. A lone 0xE9 announces 3 bytes, has 1, and so fails.
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) >> 6) != 2) {
                return false;
            }
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

} // namespace

// Decides for the text as a whole: one malformed sequence makes each byte count as Latin-1. Text
// that is already UTF-8 comes back unchanged, so a second conversion does no harm.
std::string Latin1ToUtf8(const std::string& text) {
    if (IsUtf8(text)) {
        return text;
    }
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // A Latin-1 byte is its own code point and needs two bytes here: 0xE9 gives 0xC3 from
            // its top two bits and 0xA9 from its low six.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

std::shared_ptr<tfs::TfsTeamProjectCollection> OpenCollection(const std::string& folder) {
    return tfs::TfsTeamProjectCollection::Open(tfs::TfsTeamProjectCollection::FolderToUri(folder));
}

using toolkit::testing::EscapeXml;

// Adds to the tree it is given and calls itself for subfolders, with the prefix growing by
// "name/". A folder that cannot be opened adds nothing, and Checkout relies on this when cvs
// created no module folder.
void ReadTree(const std::string& folder, const std::string& prefix, Tree& tree) {
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        return;
    }
    while (dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        // CVS keeps its own bookkeeping in a "CVS" folder in each checked-out directory; the
        // target has no counterpart, so it would show up as a difference.
        if (name == "." || name == ".." || name == "CVS") {
            continue;
        }
        // The disk path keeps the raw bytes of the name, since the converted form may not exist on
        // disk. Only the key in the tree is converted.
        const std::string path = folder + "/" + name;
        struct stat info {};
        ::lstat(path.c_str(), &info);
        if (S_ISDIR(info.st_mode)) {
            ReadTree(path, prefix + Latin1ToUtf8(name) + "/", tree);
        } else {
            tree[prefix + Latin1ToUtf8(name)] = core::ReadFile(path);
        }
    }
    ::closedir(directory);
}

} // namespace

CvsMigration::CvsMigration() : m_folder({}, "vantrel-cvs-migration-") {
    // The last argument 0 keeps a plugin path already set in the environment.
    setenv("VANTREL_PLUGIN_PATH", VANTREL_BINARY_DIR "/lib", 0);
    // The collection must exist before the script can fill it, and both must be done before a run,
    // as the configuration names this folder as its target server.
    auto target = tfs::TfsTeamProjectCollection::Create(TargetFolder());
    tfs::FixtureScript(*target).ApplyFile(std::string(VANTREL_TEST_DIR) + "/fixtures/target.tfs");
}

CvsMigration::~CvsMigration() = default;

std::string CvsMigration::WriteConfiguration(const CvsSessionOptions& options, const std::string& file) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Migration>\n  <Settings>\n"
           "    <Setting Key=\"RunningMode\" Value=\"Source\" />\n  </Settings>\n  <Providers>\n"
           "    <Provider Id=\"Cvs\"><Type>vantrel_converter_cvs:CVSProviderFactory</Type></Provider>\n"
           "  </Providers>\n  <TfsServers>\n"
        << "    <Server Name=\"target\"><Uri>" << tfs::TfsTeamProjectCollection::FolderToUri(TargetFolder())
        << "</Uri></Server>\n"
        << "  </TfsServers>\n  <Database Provider=\"sqlite\"><Name>migration</Name></Database>\n"
           "  <VC>\n    <Sessions>\n      <Session Id=\"cvs\" Provider=\"Cvs\">\n        <Settings>\n"
           "          <Setting Key=\"SessionContinuationWarning\" Value=\"false\" />\n"
           "          <Setting Key=\"UnattendedMode\" Value=\"true\" />\n"
           "          <Setting Key=\"BackDateTimestamps\" Value=\"true\" />\n";
    // Without users neither the file nor the setting that names it is written. With users the file
    // is complete on disk before the configuration that points to it.
    if (!options.Users.empty()) {
        std::ostringstream users;
        users << "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<UserMappings>\n";
        for (const auto& [name, mapped] : options.Users) {
            users << "  <User Name=\"" << EscapeXml(name) << "\" MappedName=\"" << EscapeXml(mapped)
                  << "\" OldMappedName=\"\" Validate=\"True\" Changed=\"False\" />\n";
        }
        users << "</UserMappings>\n";
        core::WriteFileAtomically(Path() + "/users.xml", users.str(), 0600);
        xml << "          <Setting Key=\"UserMappingFile\" Value=\"" << EscapeXml(Path() + "/users.xml")
            << "\" />\n";
    }
    // Written after the fixed settings above; a key given here that repeats one of those appears
    // twice in the file rather than replacing it.
    for (const auto& [key, value] : options.Settings) {
        xml << "          <Setting Key=\"" << EscapeXml(key) << "\" Value=\"" << EscapeXml(value)
            << "\" />\n";
    }
    xml << "        </Settings>\n        <Mappings>\n";
    for (const CvsMapping& mapping : options.Mappings) {
        xml << "          <Mapping Source=\"" << EscapeXml(mapping.Source) << "\" Target=\""
            << EscapeXml(mapping.Target) << "\"";
        // An empty value leaves the attribute out altogether, which is different from writing it
        // empty.
        if (!mapping.LineEndings.empty()) {
            xml << " LineEndings=\"" << mapping.LineEndings << "\"";
        }
        xml << " />\n";
    }
    xml << "        </Mappings>\n        <Source>\n          <CVS>\n"
        << "            <CVSROOT>" << EscapeXml(options.Root) << "</CVSROOT>\n"
        << "            <Module>" << EscapeXml(options.Module) << "</Module>\n"
        << "            <WorkingDirectory>" << Path() << "/work</WorkingDirectory>\n"
        << "            <DownloadCacheDirectory>" << Path() << "/cache</DownloadCacheDirectory>\n"
        << "          </CVS>\n        </Source>\n"
        << "        <Target Server=\"target\"><Workspace>cvs-ws</Workspace><WorkspaceRoot>" << Path()
        << "/ws</WorkspaceRoot></Target>\n      </Session>\n    </Sessions>\n  </VC>\n</Migration>\n";
    const std::string path = Path() + "/" + file;
    core::WriteFileAtomically(path, xml.str(), 0600);
    return path;
}

// Returns without waiting, so a test can act while the migration runs; the pid must then go to
// Wait. The configuration folder is set in the test process's own environment and stays set after
// the call, until another Start replaces it.
pid_t CvsMigration::Start(const std::string& configuration) const {
    const std::string program = VANTREL_BINARY_DIR "/bin/vantrel-run";
    const std::string log = Path() + "/run.log";
    // cvs login keeps its password file below the configuration folder: the test's own.
    setenv("XDG_CONFIG_HOME", (Path() + "/config").c_str(), 1);
    return toolkit::testing::StartQuietRun(program, configuration, log);
}

int CvsMigration::Wait(pid_t pid) {
    return toolkit::testing::WaitForExit(pid);
}

int CvsMigration::Run(const std::string& configuration) const {
    return Wait(Start(configuration));
}

std::string CvsMigration::RunLog() const {
    return toolkit::testing::TextOrNothing(Path() + "/run.log");
}

// A missing log is no error: remove then just returns false.
void CvsMigration::ClearRunLog() const {
    std::filesystem::remove(Path() + "/run.log");
}

std::string CvsMigration::MessageLogText() const {
    return toolkit::testing::MessageLogsIn(Path(), "cvs");
}

std::string CvsMigration::Problems() const {
    return toolkit::testing::ProblemLines(Path() + "/cvs.trace.log", Path() + "/run.log") + MessageLogText();
}

std::vector<MigratedGroup> CvsMigration::Groups() const {
    std::vector<MigratedGroup> groups;
    // A run that stopped before creating its database counts as having migrated no groups.
    if (!std::filesystem::exists(Path() + "/migration.db")) {
        return groups;
    }
    core::SqliteDatabase database(Path() + "/migration.db", false);
    // The column order matters twice: the first five fill MigratedGroup in its member order, and
    // the sixth, the group id, serves to look up the actions. Groups without a positive changeset
    // number are left out.
    auto query = database.Prepare("SELECT Name, Owner, Comment, ChangeTimeUtc, ChangesetId, ChangeGroupId "
                                  "FROM ChangeGroups WHERE SessionId = 'cvs' AND ChangesetId > 0 "
                                  "ORDER BY ChangesetId");
    auto actions = database.Prepare("SELECT SourceItem FROM MigrationActions WHERE ChangeGroupId = ?1 "
                                    "AND Action IN (1, 2, 4, 5) ORDER BY OrderIndex");
    while (query.Step()) {
        groups.push_back({query.ColumnText(0),
                          query.ColumnText(1),
                          query.ColumnText(2),
                          query.ColumnText(3),
                          query.ColumnInt(4),
                          {}});
        // The statement is prepared once and reused for each group. SQLite refuses new bindings on
        // a statement that has been stepped and not reset, so the reset comes first.
        actions.Reset();
        actions.Bind(1, query.ColumnInt64(5));
        while (actions.Step()) {
            pugi::xml_document item;
            item.load_string(actions.ColumnText(0).c_str());
            const pugi::xml_node root = item.document_element();
            // Folders have no revision in CVS, so `cvs rlog` gives no date for them and a lookup
            // would fail.
            if (root.child("IsDirectory").text().as_bool()) {
                continue;
            }
            std::string file = root.child("File").text().as_string();
            // Removes the leading slash so that "/sub/f.c" becomes "sub/f.c", the form of the keys
            // in RevisionDates.
            if (file.starts_with("/")) {
                file.erase(0, 1);
            }
            groups.back().Revisions.emplace_back(file, root.child("Revision").text().as_string());
        }
    }
    return groups;
}

// Gives one text that a test can take before and after a second run and compare as a whole. The
// changeset count comes from the target collection, the rest from the migration database.
std::string CvsMigration::Bookkeeping() const {
    if (!std::filesystem::exists(Path() + "/migration.db")) {
        return "(no database)";
    }
    core::SqliteDatabase database(Path() + "/migration.db", false);
    std::string text;
    // Each query yields a single row. COALESCE is needed for the last one, because GROUP_CONCAT
    // over an empty table gives NULL.
    for (const char* sql :
         {"SELECT COUNT(*) || ' groups' FROM ChangeGroups",
          "SELECT COUNT(*) || ' actions' FROM MigrationActions",
          "SELECT COUNT(*) || ' history rows' FROM ConversionHistory",
          "SELECT COALESCE(GROUP_CONCAT(Name || '=' || Value, ';'), '') FROM HighWaterMarks"}) {
        auto query = database.Prepare(sql);
        if (query.Step()) {
            text += query.ColumnText(0) + "\n";
        }
    }
    return text + std::to_string(TargetLatest()) + " changesets\n";
}

int CvsMigration::TargetLatest() const {
    return OpenCollection(TargetFolder())->GetVersionControlServer().GetLatestChangesetId();
}

Tree CvsMigration::TargetTree(const std::string& folder, int changeset) const {
    Tree tree;
    auto collection = OpenCollection(TargetFolder());
    auto& server = collection->GetVersionControlServer();
    std::vector<tfs::Item> items;
    // A folder that does not exist at that changeset is treated as an empty tree, to match an
    // empty checkout. Other errors from GetItems end up the same way, so an unexpected empty tree
    // may have another cause.
    try {
        items = server.GetItems(folder, tfs::VersionSpec::Changeset(changeset), tfs::RecursionType::Full);
    } catch (const std::exception&) {
        return tree;
    }
    for (const tfs::Item& item : items) {
        // Skips the folder itself and leaves the files below it. The folder must be given without
        // a trailing slash: "$/Sample/trunk" has 14 characters, so "$/Sample/trunk/sub/f.c" is cut
        // at 15 and gives "sub/f.c".
        if (item.IsFolder() || item.ServerItem.size() <= folder.size() + 1) {
            continue;
        }
        tree[item.ServerItem.substr(folder.size() + 1)] = item.DownloadContent();
    }
    return tree;
}

std::map<std::string, Tree> CvsMigration::TargetLabels(const std::string& folder) const {
    std::map<std::string, Tree> labels;
    auto collection = OpenCollection(TargetFolder());
    auto& server = collection->GetVersionControlServer();
    for (const auto& label : server.QueryLabels("*", folder, {}, true)) {
        // Creates the entry before any item is looked at, so a label with no files below the
        // folder still appears, with an empty tree.
        Tree& items = labels[label.Name];
        for (const auto& item : label.Items) {
            // A label can hold items from elsewhere, so the prefix is compared too. Including the
            // slash keeps "$/Sample/trunk2/x" from counting as part of "$/Sample/trunk".
            if (item.IsFolder() || item.ServerItem.size() <= folder.size() + 1 ||
                item.ServerItem.compare(0, folder.size() + 1, folder + "/") != 0) {
                continue;
            }
            items[item.ServerItem.substr(folder.size() + 1)] = item.DownloadContent();
        }
    }
    return labels;
}

Tree Checkout(const std::string& repositoryRoot, const std::string& module,
              const std::vector<std::string>& options, const std::string& scratch) {
    // Numbers the checkouts across calls, so each has its own folder name even with the same
    // scratch folder.
    static int count = 0;
    const std::string folder = scratch + "/checkout-" + std::to_string(++count);
    core::CreateDirectories(folder);
    // The order is fixed by cvs: global options before the command, the command's options after
    // it, the module last. `-f` keeps a user's .cvsrc from changing the result.
    std::vector<std::string> line{
        vantrel::cvs::testing::CvsProgram(), "-f", "-d", repositoryRoot, "-q", "checkout"};
    line.insert(line.end(), options.begin(), options.end());
    line.push_back(module);
    Tree tree;
    try {
        vantrel::cvs::testing::Run(line, folder);
    } catch (const std::exception&) {
        // A date before the module existed: cvs has nothing to check out.
    }
    // Looks in a folder named after the module, so the options must not send the checkout
    // elsewhere, as `-d` would. The tree is read before the folder is removed.
    ReadTree(folder + "/" + module, "", tree);
    std::filesystem::remove_all(folder);
    return tree;
}

// Picks fixed positions: "2027-01-01T05:50:29.000Z" gives "2027-01-01 05:50:29 +0000". The
// fraction is dropped, and a text shorter than 11 characters throws.
std::string CvsDate(const std::string& isoUtc) {
    return isoUtc.substr(0, 10) + " " + isoUtc.substr(11, 8) + " +0000";
}

std::string Shown(const std::string& bytes) {
    return toolkit::testing::ShownBytes(bytes);
}

// One line per file in the map's path order, so equal trees give equal text and a failure message
// can be compared line by line.
std::string Describe(const Tree& tree) {
    std::string text;
    for (const auto& [path, bytes] : tree) {
        text += "  " + path + " = " + Shown(bytes) + "\n";
    }
    return text;
}

} // namespace vantrel::converters::cvs::test
