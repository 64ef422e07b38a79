// The analysis engine's label pass and folder expansion: the engine's hooks, served by the label
// reader and the folder change expansion.

#include "converters/tfs/TFSAnalysisEngine.h"
#include "converters/tfs/TFSFolderChangeExpansion.h"
#include "converters/tfs/TFSLabelReader.h"
#include "platform/toolkit/TraceManager.h"
#include "platform/toolkit/VersionControlSession.h"

namespace vantrel::converters::tfs {

void TFSAnalysisEngine::ExpandFolderChanges(TFSChangeset& changeset, framework::CommonChangeKind kind) {
    ExpandFolderChanges(changeset, kind, {});
}

void TFSAnalysisEngine::ExpandFolderChanges(TFSChangeset& changeset, framework::CommonChangeKind kind,
                                            const std::set<const TFSHistoryItem*>& keep) {
    TFSFolderChangeExpansion expansion(*m_server, *Session(), m_provider);
    expansion.SetVerbose(m_verbose);
    expansion.ExpandFolderChanges(changeset, kind, keep);
}

void TFSAnalysisEngine::ReadLabels() {
    TFSLabelRules rules;
    rules.PassesNameFilter = [this](std::string_view name) { return PassesNameFilter(name); };
    rules.TranslateName = [this](const std::string& name) { return TranslateLabelName(name); };
    // The label's group is named by its key (translated name and scope), which the conversion
    // history records when the group completes. A group saved by a stopped run (still pending, or
    // done but not yet recorded) exists too: made again, every resume would add a copy of each label.
    rules.WasMigrated = [this](const std::string& translated) {
        return ExistsInConversionHistory(Session()->Id(), toolkit::MigrationDirection::SourceToTfs,
                                         translated) ||
               ChangeGroupExists(Session()->Id(), toolkit::MigrationDirection::SourceToTfs, translated);
    };
    TFSFolderChangeExpansion expansion(*m_server, *Session(), m_provider);
    expansion.SetVerbose(m_verbose);
    TFSLabelReader reader(*m_server, *Session(), rules, expansion);
    reader.SetPageSize(
        Session()->Settings().GetInt(TFSLabelReader::LabelPageSizeSettingKey, TFSLabelReader::LabelPageSize));
    const auto range =
        TFSLabelRange::ForRun(m_labelLowMark->Value(), m_labelHighMark->Value(), m_currentMark->Value());

    for (const auto& label : reader.CollectLabels(HistoryRoots())) {
        Session()->ThrowIfAborted();
        toolkit::TraceManager::TraceInformation("TFS label " + label.Name + " (" + label.Scope + ")");
        const auto chosen = reader.FindLabelInRange(label, range);
        if (!chosen) {
            toolkit::TraceManager::TraceInformation("TFS label " + label.Name +
                                                    " has no version within the analysed changesets");
            Manager()->PromoteAnalysisToPending();
            continue;
        }
        int count = 0;
        int pages = 0;
        // One group per page; they and their promotion commit together, since a label with any
        // saved group counts as migrated: a stopped run must leave all of its pages or none.
        framework::AnalyseThenPromote(*Manager(), [&] {
            reader.BuildLabelPages(*chosen, [&](const std::shared_ptr<TFSChangeset>& page) {
                Session()->ThrowIfAborted();
                count += Process(page);
                ++pages;
            });
        });
        toolkit::TraceManager::TraceInformation("TFS label " + label.Name + " gave " + std::to_string(count) +
                                                " actions in " + std::to_string(pages) + " pages");
    }
}

} // namespace vantrel::converters::tfs
