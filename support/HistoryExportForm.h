#pragma once

#include "support/ToolConfiguration.h"

#include <QWidget>

#include <cstddef>
#include <memory>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vantrel::tfs {
class TfsTeamProjectCollection;
}

namespace vantrel::support {

class HistoryList;
class ItemHistories;
class ToolWorker;

// Lists the zero-length file versions in the TFS history below a session's mappings (from the
// target server or, for a TFS-to-TFS session, its source server), reads each such item's whole
// history, exports both as XML, and lays empty files for the versions into a download cache.
class HistoryExportForm : public QWidget {
    Q_OBJECT
public:
    explicit HistoryExportForm(const std::string& configurationPath);
    ~HistoryExportForm() override;

    static constexpr const char* Title = "History export";
    static constexpr int SourceServer = 0;
    static constexpr int TargetServer = 1;
    static constexpr const char* BusyMessage = "A history is still being read; wait for it or cancel it.";
    // {0} = the session.
    static constexpr const char* NoSourceMessage =
        "The session {0} does not read from a TFS server; choose the target server.";
    static constexpr const char* StartText = "Reading...";
    static constexpr const char* DoneText = "Done.";
    static constexpr const char* CancelledText = "Cancelled: the list is incomplete.";
    // {0} = the failure.
    static constexpr const char* FailedText = "Failed: {0}";
    // {0} made, {1} already there, {2} not empty at the source.
    static constexpr const char* CacheText =
        "{0} empty files made, {1} already there, {2} skipped: not empty at the source.";

    // XML names of the export.
    static constexpr const char* ExportRoot = "HistoryExport";
    static constexpr const char* ExportComplete = "Complete";
    static constexpr const char* ExportEntries = "Entries";
    static constexpr const char* ExportEntry = "Entry";
    static constexpr const char* ExportHistories = "ItemHistories";
    static constexpr const char* ExportItem = "Item";
    static constexpr const char* ExportPath = "Path";

    QComboBox* Sessions() const { return m_sessions; }
    QComboBox* ServerChoice() const { return m_server; }
    QLineEdit* Status() const { return m_status; }
    QTreeWidget* Results() const { return m_results; }
    QPushButton* ScanButton() const { return m_scan; }
    QPushButton* HistoriesButton() const { return m_histories; }
    QPushButton* ExportButton() const { return m_export; }
    QPushButton* CacheButton() const { return m_cache; }
    QPushButton* CancelButton() const { return m_cancel; }
    ToolWorker* Worker() const { return m_worker; }
    const HistoryList& Entries() const { return *m_entries; }
    const ItemHistories& Histories() const { return *m_itemHistories; }

    // Writes the export of what the lists hold now (the XML button after its dialog).
    void WriteExport(const std::string& path) const;

private:
    const toolkit::VersionControlSessionConfiguration& Session() const;
    bool IsTfsToTfs(const toolkit::VersionControlSessionConfiguration& session) const;
    // The chosen server's collection, or null after a message.
    std::shared_ptr<tfs::TfsTeamProjectCollection> OpenServer(bool source);
    bool RefuseWhenBusy();
    void Scan();
    void ReadHistories();
    void Export();
    void MakeCacheFiles();
    void AddNewRows();
    void RefillRows();
    void Ended(bool failed, bool cancelled, const std::string& error);

    ToolConfiguration m_tool;
    QComboBox* m_sessions;
    QComboBox* m_server;
    QLineEdit* m_status;
    QTreeWidget* m_results;
    QPushButton* m_scan;
    QPushButton* m_histories;
    QPushButton* m_export;
    QPushButton* m_cache;
    QPushButton* m_cancel;
    ToolWorker* m_worker;
    std::shared_ptr<HistoryList> m_entries;
    std::shared_ptr<ItemHistories> m_itemHistories;
    std::size_t m_shown = 0;
    bool m_complete = true;
};

} // namespace vantrel::support
