#pragma once

#include "configuration/common/BackgroundWorker.h"
#include "configuration/program/shared/ViewMappingRun.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vantrel::configuration {
class FolderMappingsPage;
class RepositoryBrowser;
class RepositoryTreeDialog;
class SessionSettings;
} // namespace vantrel::configuration

namespace vantrel::setwright {

// The folder mappings page's view dialog of the StarTeam-like plug-ins. Generate reads the
// project's view tree on a worker (a busy bar shows, Cancel stops it) and makes one mapping per
// source of each view: the root view into the root-view folder, every other view into a folder of
// its name below the views' folder. OK merges them into the page, keeping every existing mapping;
// when a view had several sources (a root folder renamed in its history) the session's
// duplicate-destination warning is switched off and the user told. A generation that failed part
// way is shown when it ends, and OK asks before it merges that partial list.
class ViewMappingDialog : public QDialog {
    Q_OBJECT
public:
    // `sourcesOf` runs on the worker's thread and owns what it uses.
    ViewMappingDialog(const QString& title, std::shared_ptr<configuration::RepositoryBrowser> sourceBrowser,
                      ViewSourcesFunction sourcesOf,
                      std::shared_ptr<configuration::RepositoryBrowser> destinationBrowser,
                      configuration::FolderMappingsPage* mappingsPage,
                      std::shared_ptr<configuration::SessionSettings> settings, QWidget* parent = nullptr);
    ~ViewMappingDialog() override;

    // The three buttons (public so the window's tests drive them like the user).
    void Generate();
    void Accept();
    // Cancel, Escape and closing: a running generation is stopped, the generated list dropped.
    void reject() override;
    // Generate then refuses, with this message, when either folder box is empty (by default one
    // empty box leaves its part out).
    void RequireBothFolders(std::string message) { m_bothFoldersMessage = std::move(message); }

    const std::vector<configuration::FolderMapping>& GeneratedMappings() const { return m_generated; }
    bool SeveralNames() const { return m_severalNames; }
    bool Partial() const { return m_partial; }
    configuration::BackgroundWorker* Worker() const { return m_worker; }

    QLineEdit* RootViewFolderBox() const { return m_rootFolder; }
    QLineEdit* ViewsFolderBox() const { return m_viewsFolder; }
    QPushButton* BrowseRootViewFolderButton() const { return m_browseRoot; }
    QPushButton* BrowseViewsFolderButton() const { return m_browseViews; }
    QPushButton* GenerateButton() const { return m_generate; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QProgressBar* BusyBar() const { return m_busy; }
    QLabel* StatusLabel() const { return m_status; }

    static constexpr const char* OverlapMessage =
        "The folder of the other views is the root view's folder or lies inside it: the views would be "
        "mapped into the root view. Choose two folders apart.";
    static constexpr const char* BrowserBusyMessage =
        "The repository is busy loading; try again when it has finished.";
    static constexpr const char* GenerateBusyMessage = "The view mappings are being generated already.";
    static constexpr const char* GeneratingText = "Reading the views of the project...";
    // {0} = count.
    static constexpr const char* GeneratedFormat = "Mappings generated: {0}.";
    static constexpr const char* PartialFormat = "Mappings generated before the failure: {0}.";
    static constexpr const char* GenerateFailedText =
        "The view mappings could not all be generated. The list holds only those generated before the "
        "failure.\n\n";
    static constexpr const char* PartialQuestion =
        "The view mappings were generated only in part: the views after the failure have none. Add the "
        "partial list to the folder mappings anyway?";
    // {0} = the names.
    static constexpr const char* SharedNamesFormat =
        "Several views of the project carry the same name: {0}. A mapping names its view by name, so "
        "their mappings cannot be told apart; rename the views or check their mappings.";
    static constexpr const char* SeveralNamesMessage =
        "The root folder of some views had several names in its history; each name now maps to the same "
        "TFS folder. The warning about duplicate destination paths is switched off for this session.";

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Browse(QLineEdit* box);
    void Completed(configuration::BackgroundWorker::Completion& completion, const ViewMappingRun& run);
    void SetBusy(bool busy);
    void Tell(const std::string& text);

    QString m_title;
    std::shared_ptr<configuration::RepositoryBrowser> m_sourceBrowser;
    ViewSourcesFunction m_sourcesOf;
    QPointer<configuration::FolderMappingsPage> m_mappingsPage;
    std::shared_ptr<configuration::SessionSettings> m_settings;
    configuration::RepositoryTreeDialog* m_destinationTree;
    configuration::BackgroundWorker* m_worker;

    std::vector<configuration::FolderMapping> m_generated;
    bool m_severalNames = false;
    bool m_partial = false;
    std::string m_bothFoldersMessage;

    QLineEdit* m_rootFolder;
    QLineEdit* m_viewsFolder;
    QPushButton* m_browseRoot;
    QPushButton* m_browseViews;
    QProgressBar* m_busy;
    QLabel* m_status;
    QPushButton* m_generate;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace vantrel::setwright
