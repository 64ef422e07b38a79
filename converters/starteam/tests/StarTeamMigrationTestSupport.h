#pragma once

// A StarTeam migration in a temporary folder, through the real plug-in: a fixture-filled store
// listed in a registry of its own, a TFS collection store as the target (identities ann and bob,
// team project T), a configuration of one session, and the checks every StarTeam end-to-end test
// makes:
// - CompareAtEveryChangeset: the target at each changeset the session checked in against every
//   mapped view at that changeset's source time (a view at a time), file by file and byte for byte;
// - CompareLabels: each migrated label against its label configuration;
// - RunKilledAtRandomPoints: vantrel-run children killed with SIGKILL at random points, then a
//   run to the end.
// ReplayOfStore writes an analysed history of a store of added and edited files for the session
// to replay, so the engines and these checks run before the scan of a view exists.

#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamProvider.h"
#include "converters/starteam/StarTeamVersionControlSession.h"
#include "converters/starteam/tests/StarTeamTestStore.h"
#include "platform/core/Files.h"
#include "platform/core/ServerPath.h"
#include "platform/core/Sqlite.h"
#include "platform/starteam/Server.h"
#include "platform/starteam/Types.h"
#include "platform/starteam/ViewConfiguration.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/testing/KilledRuns.h"
#include "platform/toolkit/testing/QuietRun.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::converters::starteam::testing {

namespace st = vantrel::starteam;

struct MigrationOptions {
    // "VIEW:\PATH" → TFS folder.
    std::vector<std::pair<std::string, std::string>> Mappings = {{"Proj:\\Proj", "$/T/main"}};
    std::vector<std::pair<std::string, std::string>> Settings;
    std::string Project = "Proj";
    std::string User = "ann";
    std::string Password = "ann-pw";
    std::string Server = StarTeamTestStore::Address;
};

// A folder tree as the comparison sees it: relative path → content, folders ending in '/'.
using Tree = std::map<std::string, std::string>;

// The differences between two trees, one line each ("" when they agree).
inline std::string TreeDifferences(const Tree& expected, const Tree& actual) {
    std::string lines;
    for (const auto& [path, content] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end())
            lines += "  missing " + path + "\n";
        else if (found->second != content)
            lines += "  differs " + path + ": '" + found->second + "' instead of '" + content + "'\n";
    }
    for (const auto& [path, content] : actual)
        if (!expected.count(path))
            lines += "  extra " + path + "\n";
    return lines;
}

class StarTeamMigration {
public:
    // The store is filled from the fixture script (under tests/fixtures), or left empty.
    explicit StarTeamMigration(const std::string& fixture = {}) {
        ::setenv("VANTREL_PLUGIN_PATH", VANTREL_BINARY_DIR "/lib", 0);
        if (!fixture.empty())
            m_store.ApplyFile(fixture);
        auto target = vantrel::tfs::TfsTeamProjectCollection::Create(TargetFolder());
        vantrel::tfs::FixtureScript(*target).Apply("identity ann \"Ann\"\nidentity bob \"Bob\"\nproject T\n"
                                                   "reset-dates 2000-01-01T00:00:00Z\n");
    }
    ~StarTeamMigration() {
        toolkit::MigrationConfiguration::SetCurrent(nullptr);
        toolkit::DataAccessManager::SetCurrent(nullptr);
    }

    StarTeamTestStore& Store() { return m_store; }
    const std::string& Path() const { return m_store.Folder(); }
    std::string TargetFolder() const { return Path() + "/target"; }
    std::string Database() const { return Path() + "/migration.db"; }
    std::string ReplayFile() const { return Path() + "/replay.xml"; }
    static constexpr const char* SessionId = "st";

    std::shared_ptr<vantrel::tfs::TfsTeamProjectCollection> Target() const {
        return vantrel::tfs::TfsTeamProjectCollection::Open(
            vantrel::tfs::TfsTeamProjectCollection::FolderToUri(TargetFolder()));
    }

    std::string WriteConfiguration(const MigrationOptions& options = {},
                                   const std::string& file = "migration.xml") {
        m_options = options;
        std::ostringstream xml;
        xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Migration>\n  <Providers>\n"
               "    <Provider Id=\"StarTeam\"><Type>vantrel_converter_starteam:StarTeamProviderFactory</Type>"
               "</Provider>\n  </Providers>\n  <TfsServers>\n    <Server Name=\"target\"><Uri>"
            << vantrel::tfs::TfsTeamProjectCollection::FolderToUri(TargetFolder())
            << "</Uri></Server>\n  </TfsServers>\n  <Database Provider=\"sqlite\"><Name>migration</Name>"
               "</Database>\n  <VC>\n    <Sessions>\n      <Session Id=\""
            << SessionId << "\" Provider=\"StarTeam\">\n        <Settings>\n";
        // The options' settings replace these defaults.
        std::map<std::string, std::string> settings = {{"SessionContinuationWarning", "false"},
                                                       {"UnattendedMode", "true"},
                                                       {"DisableConsolidation", "true"}};
        for (const auto& [key, value] : options.Settings)
            settings[key] = value;
        for (const auto& [key, value] : settings)
            xml << "          <Setting Key=\"" << key << "\" Value=\"" << value << "\" />\n";
        xml << "        </Settings>\n        <Mappings>\n";
        for (const auto& [source, target] : options.Mappings)
            xml << "          <Mapping Source=\"" << source << "\" Target=\"" << target << "\" />\n";
        xml << "        </Mappings>\n        <Source><StarTeam><Server>" << options.Server
            << "</Server><Project>" << options.Project << "</Project><User>" << options.User
            << "</User><Password>" << options.Password << "</Password>\n          <WorkingDirectory>"
            << Path() << "/work</WorkingDirectory><DownloadCacheDirectory>" << Path()
            << "/cache</DownloadCacheDirectory></StarTeam></Source>\n"
            << "        <Target Server=\"target\"><Workspace>st-ws</Workspace><WorkspaceRoot>" << Path()
            << "/ws</WorkspaceRoot></Target>\n      </Session>\n    </Sessions>\n  </VC>\n</Migration>\n";
        const std::string path = Path() + "/" + file;
        core::WriteFileAtomically(path, xml.str(), 0600);
        return path;
    }

    // --- a vantrel-run child ---
    // The time zone the children run in (TZ); unset, they take this process's.
    void SetTimeZone(const std::string& zone) { m_timeZone = zone; }
    pid_t StartRun(const std::string& configuration, const std::string& log) const {
        std::map<std::string, std::string> environment;
        if (!m_timeZone.empty())
            environment["TZ"] = m_timeZone;
        return toolkit::testing::StartQuietRun(VANTREL_BINARY_DIR "/bin/vantrel-run", configuration, log,
                                               environment);
    }
    // The exit status of a run to its end (-1 when it did not exit).
    int Run(const std::string& configuration, const std::string& log) const {
        const int status = toolkit::testing::WaitForExit(StartRun(configuration, log));
        return status < 0 ? -1 : status;
    }

    // Runs killed with SIGKILL: one after a random short time (in the analysis), then one each
    // time the target holds a random number of the `total` changesets expected after `before`;
    // then a run to the end. Returns how many runs died by the signal.
    int RunKilledAtRandomPoints(const std::string& configuration, const std::string& log, int before,
                                int total, int kills, unsigned seed) const {
        std::mt19937 random(seed);
        const auto points = toolkit::testing::DrawKillPoints(
            random, kills, {before + 1, before + std::max(1, total - 1)}, {5, 60});
        auto target = Target();
        auto& server = target->GetVersionControlServer();
        const int killed = toolkit::testing::RunKilledAt(
            points, [&] { return StartRun(configuration, log); },
            [&] { return server.GetLatestChangesetId(); });
        Run(configuration, log);
        return killed;
    }

    // The target's changesets after `after`: owner, comment and the tree below $/T.
    std::vector<std::string> TargetHistory(int after) {
        auto target = Target();
        auto& server = target->GetVersionControlServer();
        std::vector<std::string> history;
        for (int id = after + 1; id <= server.GetLatestChangesetId(); ++id) {
            const auto changeset = server.GetChangeset(id, false);
            std::string text = changeset.Owner + " | " + changeset.Comment + "\n";
            for (const auto& [path, content] : TargetTree(server, "$/T", id))
                text += path + " = " + content + "\n";
            history.push_back(text);
        }
        return history;
    }

    // --- what the session checked in ---
    struct Migrated {
        int Changeset = 0;
        core::DateTime SourceTime; // the change group's time: the source change's
        std::string Owner;
        std::string Comment;
        // The earliest source revision time among its actions: a consolidated change spans from
        // there to SourceTime.
        core::DateTime SpanStart;
    };
    // The session's checked-in changes, in check-in order.
    std::vector<Migrated> MigratedChanges() const {
        core::SqliteDatabase db(Database(), false);
        auto rows =
            db.Prepare("SELECT h.TfsChangeset, g.ChangeTimeUtc, g.Owner, g.Comment FROM ConversionHistory h "
                       "JOIN ChangeGroups g ON g.Name = h.SourceChangeId AND g.SessionId = h.SessionId "
                       "WHERE h.SessionId = ? AND h.TfsChangeset > 0 ORDER BY h.TfsChangeset");
        rows.Bind(1, std::string(SessionId));
        std::vector<Migrated> changes;
        while (rows.Step()) {
            const auto time = core::DateTime::ParseIso(rows.ColumnText(1));
            changes.push_back({rows.ColumnInt(0), time, rows.ColumnText(2), rows.ColumnText(3), time});
        }
        auto items =
            db.Prepare("SELECT g.ChangesetId, a.SourceItem FROM MigrationActions a JOIN ChangeGroups g "
                       "ON g.ChangeGroupId = a.ChangeGroupId WHERE g.SessionId = ? AND g.ChangesetId > 0");
        items.Bind(1, std::string(SessionId));
        while (items.Step()) {
            const std::string xml = items.ColumnText(1);
            const auto at = xml.find("<RevisionTime>");
            const auto end = xml.find("</RevisionTime>");
            if (at == std::string::npos || end == std::string::npos)
                continue;
            const auto time = core::DateTime::TryParseIso(xml.substr(at + 14, end - at - 14));
            for (Migrated& change : changes)
                if (change.Changeset == items.ColumnInt(0) && time && *time < change.SpanStart)
                    change.SpanStart = *time;
        }
        return changes;
    }

    // The TFS tree below `root` at a changeset.
    Tree TargetTree(vantrel::tfs::VersionControlServer& server, const std::string& root,
                    int changeset) const {
        Tree tree;
        std::vector<vantrel::tfs::Item> items;
        try {
            items = server.GetItems(root, vantrel::tfs::VersionSpec::Changeset(changeset),
                                    vantrel::tfs::RecursionType::Full);
        } catch (const std::exception&) {
            return tree; // not there yet
        }
        for (const auto& item : items) {
            if (core::ServerPathEquals(item.ServerItem, root))
                continue;
            const std::string relative = item.ServerItem.substr(root.size() + 1);
            tree[item.IsFolder() ? relative + "/" : relative] = item.IsFolder() ? "" : item.DownloadContent();
        }
        return tree;
    }

    // The StarTeam tree below a mapping's source path in a view (or a configuration of it).
    Tree SourceTree(const st::View& view, const std::string& sourcePath) {
        Tree tree;
        st::Server& server = Server();
        const st::Type fileType = server.TypeForName(st::TypeNames::FILE);
        // "\Proj\src" below the root folder "Proj".
        std::vector<std::string> segments;
        for (const std::string& segment : core::Split(sourcePath, '\\'))
            if (!segment.empty())
                segments.push_back(segment);
        std::optional<st::Folder> folder = view.RootFolder();
        if (segments.empty() || segments.front() != folder->Name())
            return tree;
        for (std::size_t i = 1; i < segments.size() && folder; ++i) {
            std::optional<st::Folder> next;
            for (const st::Folder& sub : folder->SubFolders())
                if (sub.Name() == segments[i])
                    next = sub;
            folder = next;
        }
        if (!folder)
            return tree;
        const std::string scratch = Path() + "/compare.tmp";
        const std::function<void(const st::Folder&, const std::string&)> walk =
            [&](const st::Folder& at, const std::string& prefix) {
                for (const st::Item& item : at.GetItems(fileType)) {
                    st::CheckoutManager(view).CheckoutTo(st::File(item), scratch);
                    tree[prefix + item.Name()] = core::ReadFile(scratch);
                }
                for (const st::Folder& sub : at.SubFolders()) {
                    tree[prefix + sub.Name() + "/"] = "";
                    walk(sub, prefix + sub.Name() + "/");
                }
            };
        walk(*folder, "");
        return tree;
    }

    // Every checked-in changeset against every mapped view at its source time. Changesets that
    // share their source time with the next one are compared at the last of them. Consolidated,
    // a changeset whose source time span another one's overlaps holds no moment of the source and
    // is passed over, but for the last. Returns the differences ("" when the target holds the
    // source at every changeset).
    std::string CompareAtEveryChangeset(bool consolidated = false) {
        const auto changes = MigratedChanges();
        auto target = Target();
        auto& server = target->GetVersionControlServer();
        std::string report;
        const auto overlapped = [&](std::size_t i) {
            for (std::size_t j = 0; j < changes.size(); ++j)
                if (j != i && changes[j].SpanStart <= changes[i].SourceTime &&
                    changes[i].SpanStart <= changes[j].SourceTime)
                    return true;
            return false;
        };
        for (std::size_t i = 0; i < changes.size(); ++i) {
            if (i + 1 < changes.size() && changes[i + 1].SourceTime == changes[i].SourceTime)
                continue;
            if (consolidated && i + 1 < changes.size() && overlapped(i))
                continue;
            for (const auto& [source, root] : m_options.Mappings) {
                const std::string viewName = source.substr(0, source.find(':'));
                const std::string path = source.substr(source.find(':') + 1);
                const auto view = Endpoint().FindView(viewName);
                Tree expected;
                if (view && view->CreatedTime() <= changes[i].SourceTime)
                    expected = SourceTree(
                        st::View(*view, st::ViewConfiguration::CreateFromTime(changes[i].SourceTime)), path);
                const std::string differences =
                    TreeDifferences(expected, TargetTree(server, root, changes[i].Changeset));
                if (!differences.empty())
                    report += "changeset " + std::to_string(changes[i].Changeset) + " (" + viewName + " at " +
                              changes[i].SourceTime.ToIsoString() + "):\n" + differences;
            }
        }
        return report;
    }

    // Every label of the mapped views against the TFS label of its name: the files of the label
    // configuration below the mapping's source and the label's items below its target.
    std::string CompareLabels() {
        auto target = Target();
        auto& server = target->GetVersionControlServer();
        std::string report;
        for (const auto& [source, root] : m_options.Mappings) {
            const std::string viewName = source.substr(0, source.find(':'));
            const auto view = Endpoint().FindView(viewName);
            if (!view)
                continue;
            for (const st::Label& label : view->Labels()) {
                Tree expected;
                for (const auto& [path, content] :
                     SourceTree(st::View(*view, st::ViewConfiguration::CreateFromLabel(label.ID())),
                                source.substr(source.find(':') + 1)))
                    if (path.back() != '/')
                        expected[path] = content;
                Tree actual;
                for (const auto& found : server.QueryLabels(label.Name(), root, "", true))
                    for (const auto& item : found.Items)
                        if (core::IsServerPathAtOrBelow(item.ServerItem, root) && !item.IsFolder())
                            actual[item.ServerItem.substr(root.size() + 1)] = item.DownloadContent();
                const std::string differences = TreeDifferences(expected, actual);
                if (!differences.empty())
                    report += "label " + label.Name() + " of " + viewName + ":\n" + differences;
            }
        }
        return report;
    }

    // --- a replayed history of the store ---
    // One changeset per revision of every folder and file of the views (an add, then edits), and
    // one per view label holding the revisions in effect at its time. Only for stores whose items
    // are never moved, renamed, shared or deleted: the scan of a view knows the rest.
    void ReplayOfStore(const std::vector<std::string>& views) {
        std::vector<std::shared_ptr<StarTeamChangeset>> history;
        std::vector<std::shared_ptr<StarTeamChangeset>> labels;
        st::Server& server = Server();
        const st::Type fileType = server.TypeForName(st::TypeNames::FILE);
        for (const std::string& viewName : views) {
            const st::View view = *Endpoint().FindView(viewName);
            std::vector<std::pair<std::string, st::Item>> items; // path below "\", item
            const std::function<void(const st::Folder&, const std::string&)> walk =
                [&](const st::Folder& at, const std::string& path) {
                    for (const st::Folder& sub : at.SubFolders()) {
                        items.emplace_back(path + "\\" + sub.Name(), sub);
                        walk(sub, path + "\\" + sub.Name());
                    }
                    for (const st::Item& file : at.GetItems(fileType))
                        items.emplace_back(path + "\\" + file.Name(), file);
                };
            walk(view.RootFolder(), "\\" + view.RootFolder().Name());
            for (const auto& [path, item] : items) {
                auto revisions = item.History();
                std::reverse(revisions.begin(), revisions.end());
                for (std::size_t i = 0; i < revisions.size(); ++i)
                    history.push_back(
                        One(revisions[i], viewName, path,
                            i == 0 ? framework::CommonChangeKind::Add : framework::CommonChangeKind::Edit,
                            framework::CommonChangesetType::File));
            }
            for (const st::Label& label : view.Labels()) {
                if (!label.IsViewLabel())
                    continue;
                std::shared_ptr<StarTeamChangeset> tag;
                for (const auto& [path, item] : items) {
                    if (item.IsFolder())
                        continue;
                    const auto revision = item.GetFromHistoryByDate(label.Time());
                    if (!revision)
                        continue;
                    auto one = One(*revision, viewName, path, framework::CommonChangeKind::Label,
                                   framework::CommonChangesetType::Tag);
                    if (!tag) {
                        tag = one;
                        tag->SetName(label.Name());
                        tag->SetDate(label.Time());
                        tag->SetComment(label.Description());
                    } else {
                        one->Files().front()->SetChangeset(tag);
                        tag->Files().push_back(one->Files().front());
                    }
                }
                if (tag)
                    labels.push_back(tag);
            }
        }
        std::stable_sort(history.begin(), history.end(),
                         [](const auto& a, const auto& b) { return a->Date() < b->Date(); });
        history.insert(history.end(), labels.begin(), labels.end());
        StarTeamVersionControlSession session;
        Endpoint().AttachSession(&session);
        {
            HistoryFile writer(Endpoint(), "Proj", session);
            writer.SaveChangesets(ReplayFile(), history);
        }
        Endpoint().AttachSession(nullptr);
    }

private:
    class HistoryFile : public StarTeamAnalysisProvider {
    public:
        using StarTeamAnalysisProvider::StarTeamAnalysisProvider;
    };

    StarTeamProvider& Endpoint() {
        if (!m_endpoint)
            m_endpoint = m_store.Endpoint("Proj");
        return *m_endpoint;
    }
    st::Server& Server() { return Endpoint().GetServer(); }

    std::shared_ptr<StarTeamChangeset> One(const st::Item& revision, const std::string& view,
                                           const std::string& path, framework::CommonChangeKind kind,
                                           framework::CommonChangesetType type) {
        auto changeset = std::make_shared<StarTeamChangeset>();
        changeset->SetDate(revision.ModifiedTime());
        changeset->SetName(view);
        changeset->SetAuthor(Server().GetUser(revision.ModifiedBy()).Name());
        changeset->SetComment(revision.Comment());
        changeset->SetType(type);
        auto item = std::make_shared<StarTeamHistoryItem>();
        item->SetName(path);
        item->SetBranch(view);
        item->SetDate(revision.ModifiedTime());
        item->SetChangeKind(kind);
        item->SetItemType(revision.IsFolder() ? framework::CommonItemType::Folder
                                              : framework::CommonItemType::File);
        item->SetRevision(revision.DotNotation());
        item->DotNotation = revision.DotNotation();
        item->ItemId = revision.ItemID();
        item->ObjectId = revision.ObjectID();
        item->RootObjectId = revision.RootObjectID();
        item->ViewVersion = revision.ViewVersion();
        item->SetChangeset(changeset);
        changeset->Files().push_back(item);
        return changeset;
    }

    StarTeamTestStore m_store;
    std::unique_ptr<StarTeamProvider> m_endpoint;
    MigrationOptions m_options;
    std::string m_timeZone;
};

// The fixtures' display names to the target's identities, in the session's user-mapping file.
inline void MapUsers(StarTeamMigration& migration) {
    core::WriteFileAtomically(
        migration.Path() + "/" + StarTeamMigration::SessionId + ".users.xml",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<UserMappings>\n"
        "  <User Name=\"Ann Author\" MappedName=\"ann\" OldMappedName=\"\" Validate=\"True\" "
        "Changed=\"False\" />\n"
        "  <User Name=\"Bob Builder\" MappedName=\"bob\" OldMappedName=\"\" Validate=\"True\" "
        "Changed=\"False\" />\n</UserMappings>\n",
        0600);
}

} // namespace vantrel::converters::starteam::testing
