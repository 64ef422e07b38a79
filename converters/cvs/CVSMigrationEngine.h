#pragma once

#include "converters/cvs/CVSFetchAhead.h"
#include "framework/CommonMigrationEngine.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::converters::cvs {

class CVSLookAhead;
class CVSVersionControlSession;

// The migration engine of a CVS session: the framework's engine, after the endpoint is prepared
// (no sandbox with SkipCVSInitialize, the binary extensions of LineEndingBinaryOverrides, the
// encoding cvs prints in). Migration items name their changeset identifier, which the conversion
// history records.
class CVSMigrationEngine : public framework::CommonMigrationEngine {
public:
    static constexpr const char* SkipInitializeSettingKey = "SkipCVSInitialize";
    static constexpr const char* BinaryOverridesSettingKey = "LineEndingBinaryOverrides";
    // What an entry of LineEndingBinaryOverrides starts with, or gets in front.
    static constexpr const char* ExtensionPrefix = ".";
    // How many file revisions are fetched ahead of the group being migrated (0: none).
    static constexpr const char* FetchAheadSettingKey = "FetchAheadRevisions";
    static constexpr int DefaultFetchAhead = 32;

    CVSMigrationEngine(CVSVersionControlSession& session, toolkit::ChangeGroupingMananger& manager,
                       std::shared_ptr<framework::SessionMessageLog> log = nullptr);
    ~CVSMigrationEngine() override;

    void Run() override;
    // Lets the look-ahead fetch the files of the groups after this one, then migrates it as the
    // framework does.
    void ProcessChangeGroup(const std::shared_ptr<toolkit::ChangeGrouping>& group) override;
    // The files of a batch are fetched together (a few cvs processes at once).
    void InitializeBatchingContext(toolkit::BatchingContext& context) override;

    // The changeset identifier of a CVSMigrationItem; empty for any other item.
    std::string GetChangesetIdentifier(const toolkit::IMigrationItem& item) override;

    // The extensions of a LineEndingBinaryOverrides text: lower-cased, split at ';', each entry
    // trimmed (a blank after ';' would otherwise leave the extension fetched as text and
    // rewritten), empty entries dropped, the prefix put in front where it is missing.
    static std::map<std::string, bool> ParseBinaryOverrides(const std::string& text);

private:
    void DownloadBatchItems(const std::vector<toolkit::BatchedItem>& items,
                            const std::vector<std::string>& paths);

    CVSVersionControlSession& m_cvsSession;
    // Set for the length of Run when fetching ahead is on; started at the first group.
    std::unique_ptr<CVSLookAhead> m_lookAhead;
    CVSFetchAhead::Limits m_fetchAheadLimits;
    bool m_fetchAheadStarted = false;
};

} // namespace vantrel::converters::cvs
