/*
 * Builds a repeatable history from a changeset count: what changeset c does, which files it
 * touches and what they hold follow from arithmetic on c and file numbers, with no random choice.
 * NewCollection comes first, since it makes the team project and the identity that ApplyHistory
 * checks in under. ApplyHistory then fills a mapped workspace and checks it in step by step, with
 * MainFile and ContentOf turning numbers into paths and bytes. Configuration writes the migration
 * settings, naming both collections by their folders.
 */
#pragma once

// The generated TFS history the migration benchmarks share: a source collection filled through the
// client as a person's check-ins would make it (adds, edits, renames, deletes, a branch, merges back
// from it, labels; files of 1 to 64 KB), and the configuration that migrates it into a target.
#include "platform/core/DateTime.h"
#include "platform/core/Files.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/tfs/Workspace.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::bench::history {

constexpr int FilesPerChangeset = 4;

inline std::shared_ptr<tfs::TfsTeamProjectCollection> NewCollection(const std::string& folder) {
    auto collection = tfs::TfsTeamProjectCollection::Create(folder);
    auto& server = collection->GetVersionControlServer();
    collection->GetIdentityManagementService().AddIdentity("bench");
    server.CreateTeamProject("Bench");
    // 2000 lies a year before the first date ApplyHistory gives its check-ins, so those dates come
    // after this one.
    server.ResetCheckinDates(core::DateTime::FromUtcParts(2000, 1, 1));
    return collection;
}

// Content of 1 to 64 KB.
inline std::string ContentOf(int file, int changeset) {
    // The shift runs from 0 to 6: file 5 in changeset 3 gives 8 % 7 = 1, so 2 KB.
    const std::size_t size = std::size_t(1024) << ((file + changeset) % 7);
    const std::string line =
        "changeset " + std::to_string(changeset) + " file " + std::to_string(file) + "\n";
    std::string content;
    content.reserve(size);
    while (content.size() < size)
        content += line;
    // The loop stops at or past the size, so the last line is cut to make it exact.
    content.resize(size);
    return content;
}

// Files n with n % 25 == 3 may be renamed and n % 25 == 7 deleted, so edits leave them alone.
inline bool Editable(int file) {
    // MainFile gives a file's first path, which a renamed file has left; skipping these numbers
    // saves edits from tracking renames.
    return file % 25 != 3 && file % 25 != 7;
}

inline std::string MainFile(int file) {
    return "$/Bench/main/d" + std::to_string(file % 20) + "/f" + std::to_string(file) + ".bin";
}

// Applies the history through the client, as a person's check-ins would make it, and returns the
// number of file versions with content (adds and edits) it checked in.
inline int ApplyHistory(tfs::TfsTeamProjectCollection& collection, const std::string& root, int changesets) {
    auto& server = collection.GetVersionControlServer();
    auto ws = server.CreateWorkspace("history", {}, {}, {{"$/Bench", root, false}});
    // Serves adds and edits alike: the chmod makes an existing file writable before it is
    // overwritten, and its failure on a file not yet there is ignored.
    auto write = [&](const std::string& path, const std::string& content) {
        const auto local = ws->GetLocalItemForServerItem(path);
        std::filesystem::create_directories(std::filesystem::path(local).parent_path());
        ::chmod(local.c_str(), 0644);
        std::ofstream(local, std::ios::binary | std::ios::trunc) << content;
    };
    // The first matching case below wins, so their order shapes the history. With 400 changesets
    // the branch is made at 100, in place of an add; 50 adds files, as it comes before the branch,
    // while 150 edits the branch.
    const int branchAt = changesets / 4;
    int files = 0, versions = 0, branchEdits = 0, filesAtBranch = 1, renamed = 0, deleted = 0;
    for (int c = 0; c < changesets; ++c) {
        if (c == branchAt) {
            ws->PendBranch("$/Bench/main", "$/Bench/branch", tfs::VersionSpec::Latest());
            filesAtBranch = files;
        } else if (c > branchAt && c % 100 == 50) {
            for (int f = 0; f < 2; ++f, ++branchEdits) {
                // Files added after the branch exist only in main, so picks stay below the count
                // taken when it was made. A skipped pick still advances branchEdits.
                const int n = (branchEdits * 11) % filesAtBranch;
                if (!Editable(n))
                    continue;
                const auto path =
                    "$/Bench/branch/d" + std::to_string(n % 20) + "/f" + std::to_string(n) + ".bin";
                ws->PendEdit(path);
                write(path, ContentOf(n, c));
                ++versions;
            }
        } else if (c > branchAt && c % 100 == 75) {
            ws->PendMerge("$/Bench/branch", "$/Bench/main", tfs::VersionSpec::Changeset(1),
                          tfs::VersionSpec::Latest(), tfs::RecursionType::Full);
        } else if (c < 10 || c % 10 == 0) {
            std::vector<std::string> adds;
            for (int f = 0; f < FilesPerChangeset; ++f, ++files) {
                write(MainFile(files), ContentOf(files, c));
                adds.push_back(MainFile(files));
                ++versions;
            }
            ws->PendAdd(adds);
        } else if (c % 25 == 0 && renamed < files / 25) {
            // The guard keeps n below files: with 48 files, 48 / 25 = 1 allows only file 3. Each
            // number is renamed at most once.
            const int n = 3 + 25 * renamed++;
            ws->PendRename(MainFile(n), MainFile(n) + ".r" + std::to_string(c));
        } else if (c % 40 == 20 && deleted < files / 25) {
            ws->PendDelete(MainFile(7 + 25 * deleted++));
        } else {
            std::vector<std::string> edits;
            for (int f = 0; f < FilesPerChangeset; ++f) {
                // May pick fewer than four files. At c = 11 with 44 files the picks are 33, 2, 15
                // and 28; 28 is dropped because 28 % 25 is 3.
                const int n = (c * 7 + f * 13) % files;
                if (Editable(n) && std::find(edits.begin(), edits.end(), MainFile(n)) == edits.end())
                    edits.push_back(MainFile(n));
            }
            ws->PendEdit(edits);
            // The path's length is passed as the file number, so paths of equal length get equal
            // content in one changeset; the changeset number still sets it apart from earlier
            // versions.
            for (const auto& path : edits)
                write(path, ContentOf(static_cast<int>(path.size()), c));
            versions += static_cast<int>(edits.size());
        }
        // Nothing is pending when, for example, both branch picks were skipped; that step makes no
        // check-in.
        if (ws->GetPendingChanges().empty())
            continue;
        tfs::WorkspaceCheckInParameters parameters;
        parameters.Author = "bench";
        parameters.Comment = "change " + std::to_string(c);
        parameters.CheckinDate = core::DateTime::FromUtcParts(2001, 1, 1).AddSeconds(c * 60);
        ws->CheckIn(parameters);
        if (c % 200 == 100)
            server.CreateLabel({"L" + std::to_string(c), "bench", "$/Bench", "label"},
                               {{{"$/Bench/main", tfs::RecursionType::Full}}},
                               tfs::LabelChildOption::Replace);
    }
    // Merges, renames and the branch itself are not counted.
    return versions;
}

inline std::string Configuration(const std::string& folder, const std::string& source,
                                 const std::string& target, const std::string& session, bool skipMigration) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Migration><Settings>"
           "<Setting Key=\"RunningMode\" Value=\"Source\" /></Settings><Providers><Provider Id=\"Tfs\">"
           "<Type>vantrel_tfs_converter:TFSProviderFactory</Type></Provider></Providers><TfsServers>"
        << "<Server Name=\"source\"><Uri>" << tfs::TfsTeamProjectCollection::FolderToUri(source)
        << "</Uri></Server>"
        << "<Server Name=\"target\"><Uri>" << tfs::TfsTeamProjectCollection::FolderToUri(target)
        << "</Uri></Server>"
        << "</TfsServers><Database Provider=\"sqlite\"><Name>migration</Name></Database><VC><Sessions>"
           "<Session Id=\""
        << session
        << "\" Provider=\"Tfs\"><Settings>"
           "<Setting Key=\"SessionContinuationWarning\" Value=\"false\" />"
           "<Setting Key=\"UnattendedMode\" Value=\"true\" /><Setting Key=\"BackDateTimestamps\" "
           "Value=\"true\" />"
           "<Setting Key=\"SkipMigration\" Value=\""
        << (skipMigration ? "true" : "false")
        << "\" />"
           "</Settings><Mappings><Mapping Source=\"$/Bench\" Target=\"$/Bench\" /></Mappings>"
        << "<Source server=\"source\"><WorkingDirectory>" << folder
        << "/work</WorkingDirectory><DownloadCacheDirectory>" << folder
        << "/cache</DownloadCacheDirectory></Source>"
        << "<Target Server=\"target\"><Workspace>bench-ws</Workspace><WorkspaceRoot>" << folder
        << "/ws</WorkspaceRoot></Target></Session></Sessions></VC></Migration>\n";
    const std::string path = folder + "/migration.xml";
    // The path is fixed within the folder, so a second call, say with another skipMigration,
    // replaces the first configuration.
    core::WriteFileAtomically(path, xml.str(), 0600);
    return path;
}

} // namespace vantrel::bench::history
