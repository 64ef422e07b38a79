#pragma once

// A migration in a temporary folder for the runner's tests: the demo's source collection (from
// its fixture script), target collections with the source's authors, and configuration files
// of demo-converter sessions between them.

#include "platform/core/Files.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "platform/tfs/VersionControlServer.h"
#include "platform/toolkit/ChangeGrouping.h"
#include "platform/toolkit/DataAccessManager.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "platform/toolkit/VersionControlSession.h"
#include "runner/MigrationRunner.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::runner::testing {

inline std::string DemoFixture(const std::string& name) {
    return std::string(VANTREL_SOURCE_DIR) + "/runner/demo/fixtures/" + name;
}

// Plug-ins are found in the build's lib/ when the tests run outside ctest too.
inline void UseBuiltPlugins() {
    setenv("VANTREL_PLUGIN_PATH", VANTREL_BINARY_DIR "/lib", 0);
}

// One session of a configuration.
struct SessionSpec {
    SessionSpec(std::string id, std::string source, std::string target, bool mapped = true,
                std::vector<std::pair<std::string, std::string>> settings = {})
        : Id(std::move(id)), Source(std::move(source)), Target(std::move(target)), Mapped(mapped),
          Settings(std::move(settings)) {}

    std::string Id;
    std::string Source; // source collection folder
    std::string Target; // TfsServers name of the target
    bool Mapped = true; // without, the session has no mapping and cannot start
    std::vector<std::pair<std::string, std::string>> Settings;
};

class MigrationFolder {
public:
    MigrationFolder() {
        UseBuiltPlugins();
        MakeCollection("source", "source.tfs");
    }
    ~MigrationFolder() {
        // The configuration and database of a run stay current in the process; let them go with
        // the folder.
        toolkit::MigrationConfiguration::SetCurrent(nullptr);
        toolkit::DataAccessManager::SetCurrent(nullptr);
    }

    const std::string& Path() const { return m_folder.Path(); }
    std::string Source() const { return Path() + "/source"; }
    std::string Collection(const std::string& name) const { return Path() + "/" + name; }

    // Applies a fixture script of the runner's tests to the source collection.
    void ExtendSource(const std::string& script) {
        auto collection =
            tfs::TfsTeamProjectCollection::Open(tfs::TfsTeamProjectCollection::FolderToUri(Source()));
        tfs::FixtureScript(*collection).ApplyFile(std::string(VANTREL_TEST_DIR) + "/fixtures/" + script);
    }

    // A target collection holding only the team project and the source's identities.
    void AddTarget(const std::string& name) {
        MakeCollection(name, "target.tfs");
        m_targets.push_back(name);
    }

    // What later configurations carry instead of the sqlite database in the folder, and
    // work-item sessions after the version-control ones.
    void SetDatabaseElement(std::string xml) { m_database = std::move(xml); }
    void AddWorkItemSession(std::string id) { m_workItemSessions.push_back(std::move(id)); }

    // Writes a configuration of the sessions (each target was added first); returns its path.
    std::string WriteConfiguration(const std::vector<SessionSpec>& sessions,
                                   const std::string& mode = "Source",
                                   const std::string& file = "migration.xml") {
        std::ostringstream xml;
        xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Migration>\n  <Settings>\n";
        if (!mode.empty()) {
            xml << "    <Setting Key=\"RunningMode\" Value=\"" << mode << "\" />\n";
        }
        xml << "  </Settings>\n  <Providers>\n    <Provider Id=\"Demo\">"
               "<Type>vantrel_demo_converter:DemoProviderFactory</Type></Provider>\n  </Providers>\n"
               "  <TfsServers>\n";
        for (const auto& target : m_targets) {
            xml << "    <Server Name=\"" << target << "\"><Uri>"
                << tfs::TfsTeamProjectCollection::FolderToUri(Collection(target)) << "</Uri></Server>\n";
        }
        xml << "  </TfsServers>\n  " << m_database << "\n  <VC>\n    <Sessions>\n";
        for (const auto& session : sessions) {
            xml << "      <Session Id=\"" << session.Id << "\" Provider=\"Demo\">\n        <Settings>\n";
            // Runs after the first would ask whether to go on; the tests say no question unless
            // they ask for one.
            const bool asks =
                std::any_of(session.Settings.begin(), session.Settings.end(),
                            [](const auto& s) { return s.first == "SessionContinuationWarning"; });
            if (!asks) {
                xml << "          <Setting Key=\"SessionContinuationWarning\" Value=\"false\" />\n";
            }
            for (const auto& [key, value] : session.Settings) {
                xml << "          <Setting Key=\"" << key << "\" Value=\"" << value << "\" />\n";
            }
            xml << "        </Settings>\n        <Mappings>\n";
            if (session.Mapped) {
                xml << "          <Mapping Source=\"$/Sample\" Target=\"$/Sample\" />\n";
            }
            xml << "        </Mappings>\n        <Source Server=\""
                << tfs::TfsTeamProjectCollection::FolderToUri(session.Source) << "\" />\n"
                << "        <Target Server=\"" << session.Target << "\"><Workspace>" << session.Id
                << "-ws</Workspace><WorkspaceRoot>" << Path() << "/ws-" << session.Id
                << "</WorkspaceRoot></Target>\n      </Session>\n";
        }
        xml << "    </Sessions>\n  </VC>\n";
        if (!m_workItemSessions.empty()) {
            xml << "  <Wit>\n    <Sessions>\n";
            for (const auto& id : m_workItemSessions) {
                xml << "      <Session Id=\"" << id << "\" Provider=\"Demo\" />\n";
            }
            xml << "    </Sessions>\n  </Wit>\n";
        }
        xml << "</Migration>\n";
        const std::string path = Path() + "/" + file;
        core::WriteFileAtomically(path, xml.str(), 0600);
        return path;
    }

    // What a collection's history says of each changeset after the team project's: owner,
    // comment, date and changes, then the tree at latest with file contents.
    std::string Describe(const std::string& name) const {
        auto collection =
            tfs::TfsTeamProjectCollection::Open(tfs::TfsTeamProjectCollection::FolderToUri(Collection(name)));
        auto& server = collection->GetVersionControlServer();
        std::ostringstream out;
        for (int id = 3; id <= server.GetLatestChangesetId(); ++id) {
            const auto changeset = server.GetChangeset(id, true);
            out << changeset.Owner << " | " << changeset.Comment << " | "
                << changeset.CreationDate.ToIsoString() << "\n";
            for (const auto& change : changeset.Changes) {
                out << "  " << tfs::ToString(change.ChangeType) << " " << change.Item.ServerItem << "\n";
            }
        }
        for (const auto& item :
             server.GetItems("$/Sample", tfs::VersionSpec::Latest(), tfs::RecursionType::Full)) {
            out << item.ServerItem;
            if (!item.IsFolder()) {
                out << " = " << server.GetFileContent(item.ServerItem);
            }
            out << "\n";
        }
        return out.str();
    }

    int LatestChangeset(const std::string& name) const {
        auto collection =
            tfs::TfsTeamProjectCollection::Open(tfs::TfsTeamProjectCollection::FolderToUri(Collection(name)));
        return collection->GetVersionControlServer().GetLatestChangesetId();
    }

private:
    void MakeCollection(const std::string& name, const std::string& script) {
        auto collection = tfs::TfsTeamProjectCollection::Create(Collection(name));
        tfs::FixtureScript(*collection).ApplyFile(DemoFixture(script));
    }

    core::TemporaryFolder m_folder;
    std::vector<std::string> m_targets;
    std::string m_database = "<Database Provider=\"sqlite\"><Name>migration</Name></Database>";
    std::vector<std::string> m_workItemSessions;
};

// Everything a runner relayed, kept under a lock (the events come from session threads).
class Recorder {
public:
    struct StatisticsEvent {
        std::string Session;
        std::int64_t Pending;
        std::int64_t Processed;
        bool Incremental;
    };
    struct Totals {
        std::int64_t Pending = 0;
        std::int64_t Processed = 0;
    };

    explicit Recorder(MigrationRunner& runner) {
        m_connections.push_back(
            runner.MessageReported.Connect([this](RunnerMessageLevel level, const std::string& text) {
                std::lock_guard guard(m_lock);
                m_messages.emplace_back(level, text);
            }));
        m_connections.push_back(
            runner.StatisticsUpdated.Connect([this](toolkit::VersionControlSession& session,
                                                    const toolkit::Statistics& statistics, bool incremental) {
                std::lock_guard guard(m_lock);
                m_statistics.push_back({session.Id(), statistics.Pending, statistics.Processed, incremental});
            }));
        m_connections.push_back(
            runner.ChangeGroupStarting.Connect([this](toolkit::VersionControlSession& session,
                                                      const std::shared_ptr<toolkit::ChangeGrouping>& group) {
                std::lock_guard guard(m_lock);
                m_groups.push_back(session.Id() + ":" + (group ? group->Name() : std::string("(none)")));
            }));
    }

    std::vector<std::pair<RunnerMessageLevel, std::string>> Messages() const {
        std::lock_guard guard(m_lock);
        return m_messages;
    }
    std::vector<StatisticsEvent> Statistics() const {
        std::lock_guard guard(m_lock);
        return m_statistics;
    }
    std::vector<std::string> Groups() const {
        std::lock_guard guard(m_lock);
        return m_groups;
    }
    // The running totals a subscriber keeps, honouring the increment flag.
    std::map<std::string, Totals> RunningTotals() const {
        std::map<std::string, Totals> totals;
        for (const auto& e : Statistics()) {
            auto& t = totals[e.Session];
            t.Pending = e.Incremental ? t.Pending + e.Pending : e.Pending;
            t.Processed = e.Incremental ? t.Processed + e.Processed : e.Processed;
        }
        return totals;
    }
    bool HasMessage(RunnerMessageLevel level, const std::string& part) const {
        for (const auto& [l, text] : Messages()) {
            if (l == level && text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::pair<RunnerMessageLevel, std::string>> m_messages;
    std::vector<StatisticsEvent> m_statistics;
    std::vector<std::string> m_groups;
    std::vector<toolkit::SignalConnection> m_connections;
};

} // namespace vantrel::runner::testing
