#pragma once

#include "configuration/common/BackgroundWorker.h"
#include "configuration/common/FolderMapping.h"
#include "configuration/program/shared/ViewMappings.h"

#include <QDialog>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel::configuration {
class FolderMappingsPage;
class RepositoryBrowser;
class RepositoryTreeDialog;
class SessionSettings;
} // namespace vantrel::configuration

namespace vantrel::setwright {

class StarBaseRepositoryBrowser;

// The folder mappings page's view dialog of a StarBase session: Generate maps, on a worker, the
// root view's root folder to one TFS folder and every other view's (breadth first) to a TFS
// folder named after it below a second one; OK merges that list into the page, keeping every
// existing mapping. A failure while generating is shown when the worker ends, and OK asks before
// it merges the part generated before the failure.
class StarBaseViewMappingPage : public QDialog {
    Q_OBJECT
public:
    StarBaseViewMappingPage(std::shared_ptr<StarBaseRepositoryBrowser> sourceBrowser,
                            std::shared_ptr<configuration::RepositoryBrowser> destinationBrowser,
                            configuration::FolderMappingsPage* mappingsPage,
                            std::shared_ptr<configuration::SessionSettings> settings,
                            QWidget* parent = nullptr);
    ~StarBaseViewMappingPage() override;

    // The three buttons (public so the window's tests drive them like the user).
    void Generate();
    void Accept();
    // Cancel, Escape and closing: a running generation is stopped; the list is discarded.
    void reject() override;

    const std::vector<configuration::FolderMapping>& Generated() const { return m_generated; }
    // Whether the last generation ran to its end without a failure.
    bool Complete() const { return m_complete; }
    configuration::BackgroundWorker* Worker() const { return m_worker; }

    QLineEdit* RootViewFolderBox() const { return m_rootViewFolder; }
    QLineEdit* ViewsParentFolderBox() const { return m_viewsParentFolder; }
    QLabel* StatusLabel() const { return m_status; }
    QPushButton* GenerateButton() const { return m_generate; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    static constexpr const char* Title = "StarBase Views";
    static constexpr const char* MissingFoldersMessage =
        "Enter both TFS folders, the one of the root view and the one below which the other views go, "
        "before generating.";
    static constexpr const char* OverlapMessage =
        "The TFS folder of the other views is the root view's folder or lies inside it: the views would "
        "be mapped into the root view. Choose two folders apart.";
    static constexpr const char* BrowserBusyMessage =
        "The StarBase server is busy with an earlier request; try again when it has finished.";
    static constexpr const char* WorkerBusyMessage = "The mappings are being generated already.";
    static constexpr const char* GenerateFailedText = "Generating the view mappings failed: ";
    static constexpr const char* PartialListQuestion =
        "Generating the view mappings failed before the end, so the list is incomplete. Add the "
        "mappings generated before the failure anyway?";
    // {0} = the names.
    static constexpr const char* SharedNamesFormat =
        "Several views share the name(s) {0}: a mapping names its view by name, so only one view of "
        "each such name is mapped. Map the others by hand under names of their own.";
    static constexpr const char* NoRootViewText = "The view list of the StarBase project cannot be read.";
    static constexpr const char* GeneratingText = "Generating...";
    // {0} = count.
    static constexpr const char* GeneratedFormat = "{0} mapping(s) generated.";
    static constexpr const char* PartialFormat = "{0} mapping(s) generated before the failure.";

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Outcome;
    void Browse(QLineEdit* box);
    void Completed(configuration::BackgroundWorker::Completion& completion, const Outcome& outcome);
    void Tell(const std::string& text);

    std::shared_ptr<StarBaseRepositoryBrowser> m_sourceBrowser;
    QPointer<configuration::FolderMappingsPage> m_mappingsPage;
    std::shared_ptr<configuration::SessionSettings> m_settings;
    configuration::RepositoryTreeDialog* m_destinationTree;
    configuration::BackgroundWorker* m_worker;

    std::vector<configuration::FolderMapping> m_generated;
    bool m_complete = true;

    QLineEdit* m_rootViewFolder;
    QLineEdit* m_viewsParentFolder;
    QPushButton* m_browseRoot;
    QPushButton* m_browseParent;
    QLabel* m_status;
    QPushButton* m_generate;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace vantrel::setwright
