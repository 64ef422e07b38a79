#pragma once

#include "configuration/common/BackgroundWorker.h"
#include "configuration/program/subversion/SVNBranchScan.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vantrel::configuration {
class FolderMappingsPage;
class RepositoryBrowser;
class RepositoryTreeDialog;
} // namespace vantrel::configuration

namespace vantrel::setwright {

class SVNHistoricalFolderSource;
class SVNSessionSettings;

// The folder mappings page's branch dialog of a Subversion session. From the trunk, branches and
// tags folders it scans the history (within the session's revision range) on a worker and, on OK,
// maps every location the trunk had into the TFS trunk folder and every folder that was ever a
// branch into a TFS folder of its name below the TFS branches folder, adds the tags folder's
// locations to `TagFolders` and records every scanned path in `ScannedPaths`, so the tag check
// accepts locations that no longer exist. Found folders that already have a mapping keep it.
class SVNBranchMappingPage : public QDialog {
    Q_OBJECT
public:
    SVNBranchMappingPage(std::shared_ptr<configuration::RepositoryBrowser> sourceBrowser,
                         std::shared_ptr<SVNHistoricalFolderSource> history,
                         std::shared_ptr<configuration::RepositoryBrowser> destinationBrowser,
                         configuration::FolderMappingsPage* mappingsPage,
                         std::shared_ptr<SVNSessionSettings> settings, QWidget* parent = nullptr);
    ~SVNBranchMappingPage() override;

    // The three buttons (public so the window's tests drive them like the user).
    void Scan();
    void Accept();
    // Cancel, Escape and closing: a running scan is stopped once the user agrees.
    void reject() override;

    // The last scan's results.
    const std::vector<std::string>& BranchFolders() const { return m_branchFolders; }
    const std::vector<std::string>& TrunkLocations() const { return m_trunkLocations; }
    const std::vector<std::string>& TagFolderLocations() const { return m_tagFolderLocations; }
    bool Scanned() const { return m_scanned; }
    configuration::BackgroundWorker* Worker() const { return m_worker; }

    QLineEdit* TrunkBox() const { return m_trunk; }
    QLineEdit* BranchesBox() const { return m_branches; }
    QLineEdit* TagsBox() const { return m_tags; }
    QLineEdit* TrunkTargetBox() const { return m_trunkTarget; }
    QLineEdit* BranchesTargetBox() const { return m_branchesTarget; }
    QCheckBox* CloakBox() const { return m_cloak; }
    QLineEdit* RangeBox() const { return m_range; }
    QLineEdit* ProgressBox() const { return m_progress; }
    QLineEdit* CountBox() const { return m_count; }
    QPushButton* BrowseTrunkButton() const { return m_browseTrunk; }
    QPushButton* BrowseTrunkTargetButton() const { return m_browseTrunkTarget; }
    QPushButton* ScanButton() const { return m_scan; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    static constexpr const char* Title = "Subversion Branches";
    static constexpr const char* MissingBranchesMessage =
        "Enter the branches folder and the TFS branches folder before scanning.";
    static constexpr const char* MissingTrunkMessage =
        "Enter the trunk folder and the TFS trunk folder before applying the scan.";
    static constexpr const char* OverlapBeforeScanMessage =
        "The TFS branches folder is the TFS trunk folder or lies inside it: choose two folders apart "
        "before scanning.";
    static constexpr const char* OverlapMessage =
        "The TFS branches folder is the TFS trunk folder or lies inside it: the branches would be mapped "
        "into the trunk. Choose two folders apart.";
    static constexpr const char* BrowserBusyMessage =
        "The repository is busy loading; try again when it has finished.";
    static constexpr const char* ScanBusyMessage = "A scan is running already.";
    static constexpr const char* NotScannedQuestion =
        "The history has not been scanned since this dialog was opened. Apply the results of the last "
        "scan anyway?";
    static constexpr const char* StopScanQuestion = "The history scan is still running. Stop it and close?";
    static constexpr const char* SeveralLocationsMessage =
        "Some folders had several locations in the history; each location now maps to the same TFS "
        "folder. The warning about duplicate destination paths is switched off for this session.";
    static constexpr const char* ScanFailedMessage = "The history scan failed: ";
    // {0} = revision.
    static constexpr const char* NoEndText = "Up to the newest revision";
    static constexpr const char* EndFormat = "Up to revision {0}";
    static constexpr const char* NoStartText = ", from the first revision";
    static constexpr const char* StartFormat = ", from revision {0}";
    static constexpr const char* ScanEndedText = "Scan complete";

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Browse(configuration::RepositoryTreeDialog* tree, QLineEdit* box);
    void ShowProgress(const BranchMappingEntry& entry);
    void ScanCompleted(configuration::BackgroundWorker::Completion& completion,
                       const SVNBranchScanResult& result);
    void Tell(const std::string& text);

    std::shared_ptr<configuration::RepositoryBrowser> m_sourceBrowser;
    std::shared_ptr<SVNHistoricalFolderSource> m_history;
    QPointer<configuration::FolderMappingsPage> m_mappingsPage;
    std::shared_ptr<SVNSessionSettings> m_settings;
    configuration::RepositoryTreeDialog* m_sourceTree;
    configuration::RepositoryTreeDialog* m_destinationTree;
    configuration::BackgroundWorker* m_worker;

    std::vector<std::string> m_branchFolders;
    std::vector<std::string> m_trunkLocations;
    std::vector<std::string> m_tagFolderLocations;
    bool m_scanned = false;
    std::string m_message;

    QLineEdit* m_trunk;
    QLineEdit* m_branches;
    QLineEdit* m_tags;
    QLineEdit* m_trunkTarget;
    QLineEdit* m_branchesTarget;
    QCheckBox* m_cloak;
    QLineEdit* m_range;
    QLineEdit* m_progress;
    QLineEdit* m_count;
    QPushButton* m_browseTrunk;
    QPushButton* m_browseBranches;
    QPushButton* m_browseTags;
    QPushButton* m_browseTrunkTarget;
    QPushButton* m_browseBranchesTarget;
    QPushButton* m_scan;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace vantrel::setwright
