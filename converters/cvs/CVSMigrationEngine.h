#pragma once

#include "framework/CommonMigrationEngine.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::converters::cvs {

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

    CVSMigrationEngine(CVSVersionControlSession& session, toolkit::ChangeGroupingMananger& manager,
                       std::shared_ptr<framework::SessionMessageLog> log = nullptr);
    ~CVSMigrationEngine() override;

    void Run() override;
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
};

} // namespace vantrel::converters::cvs
