#pragma once

#include "converters/starteam/StarTeamAnalysisProvider.h"
#include "converters/starteam/StarTeamChangeset.h"
#include "converters/starteam/StarTeamHistoryItem.h"
#include "framework/CommonAnalysisEngine.h"
#include "platform/toolkit/HighWaterMark.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vantrel::converters::starteam {

class StarTeamProvider;
class StarTeamVersionControlSession;

// The StarTeam session's analysis: hands the mode settings to a new StarTeamAnalysisProvider, lets
// it produce the whole analysed history, and turns every changeset after the high-water mark into a
// change group through the change-handler table.
//
// The mark holds the identifier of the last File or Branch changeset finished (a label moves it
// only when it carries the skip marker), stored with the promotion of that changeset's group. A
// new run skips every File and Branch changeset up to the mark; label changesets are skipped when
// the conversion history records them or a change group of their identifier already exists, so a
// run killed while it queued labels never queues one twice. A mark that no File or Branch
// changeset of the list matches fails the run before anything is queued: the history changed
// under the session, and skipping everything would report success for nothing migrated.
class StarTeamAnalysisEngine
    : public framework::CommonAnalysisEngine<StarTeamChangeset, StarTeamHistoryItem> {
public:
    static constexpr const char* HighWaterMarkName = "StarTeamAnalysis.LastChangeset";
    static constexpr const char* FolderTimestampTouchupModeKey = "FolderTimestampTouchupMode";
    // Changesets between two memory lines of the session log.
    static constexpr int MemoryReportInterval = 1000;

    // The manager must be the forward one (else MigrationException).
    StarTeamAnalysisEngine(StarTeamVersionControlSession& session, toolkit::ChangeGroupingMananger& manager);
    ~StarTeamAnalysisEngine() override;

    void Run() override;

    // Maps the session's mode settings onto the provider; a value not recognised is a warning
    // trace and leaves the provider's default.
    void ApplySettings(StarTeamAnalysisProvider& provider);

    std::string Mark() const;

    std::string ProductName() const override;
    std::vector<ItemPtr> GetItems(StarTeamChangeset& changeset) override { return changeset.Files(); }
    framework::CommonChangeKind GetChangeType(const StarTeamHistoryItem& item) override {
        return item.ChangeKind();
    }
    std::string GetChangesetIdentifier(StarTeamChangeset& changeset) override {
        return changeset.ChangesetIdentifier();
    }
    std::string GetChangesetAuthor(StarTeamChangeset& changeset) override { return changeset.Author(); }
    bool HandleMigrationException(const toolkit::MigrationException&) override { return false; }
    toolkit::ChangeGroupingMethod GroupingMethod() const override {
        return toolkit::ChangeGroupingMethod::OneGroupPerChangeset;
    }

protected:
    // The provider one run reads the history through (connects through the endpoint).
    virtual std::unique_ptr<StarTeamAnalysisProvider> CreateProvider(StarTeamProvider& endpoint);
    // The change algorithms; tests give their own.
    virtual std::shared_ptr<Algorithms> CreateAlgorithms();

    std::shared_ptr<Algorithms> LoadAnalysisAlgorithms() override { return CreateAlgorithms(); }
    GroupPtr CreateChangeGrouping(StarTeamChangeset& changeset) override;
    std::optional<toolkit::VersionControlMapping> FindChangeMapping(const StarTeamHistoryItem& item) override;

private:
    void ProcessList(std::vector<ChangesetPtr>& changesets);
    // One changeset of the list: passed over, or processed and promoted.
    void ProcessOne(StarTeamChangeset& changeset, const ChangesetPtr& pointer, bool& reached);
    void CheckMarkIsInList(const std::vector<ChangesetPtr>& changesets) const;
    void MemoryLine(const std::string& what, std::int64_t before, std::int64_t after);
    void Message(const std::string& text);

    StarTeamVersionControlSession& m_stSession;
    std::unique_ptr<toolkit::HighWaterMark<std::string>> m_mark;
    int m_counted = 0;
    std::int64_t m_lastMemory = 0;
};

} // namespace vantrel::converters::starteam
