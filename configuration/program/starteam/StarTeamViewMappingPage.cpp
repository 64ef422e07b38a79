/*
 * Supplies the StarTeam side of the view mapping dialog: a function that turns a view name into
 * the source folders to map. The dialog's behaviour itself comes from ViewMappingDialog.
 */
#include "configuration/program/starteam/StarTeamViewMappingPage.h"

#include "configuration/program/shared/FolderTree.h"
#include "configuration/program/starteam/StarTeamRepositoryBrowser.h"
#include "configuration/program/starteam/StarTeamSessionSettings.h"

namespace vantrel::setwright {

namespace {

// The returned function shares ownership of the browser, so it can be called after this one has
// returned. It asks for the history at each call and keeps the order of the names: "Proj" becomes
// "\Proj".
ViewSourcesFunction RootFolderSources(std::shared_ptr<StarTeamRepositoryBrowser> browser) {
    return [browser = std::move(browser)](const std::string& view) {
        std::vector<std::string> sources;
        for (const std::string& name : browser->GetRootFolderHistoryNames(view)) {
            // The form of the browser's folder paths, which the converter's mappings match.
            sources.push_back(FolderPathSeparator + name);
        }
        return sources;
    };
}

} // namespace

// sourceBrowser is copied for both uses and not moved: the order in which arguments are evaluated
// is not fixed, so a move could leave RootFolderSources with an empty pointer.
StarTeamViewMappingPage::StarTeamViewMappingPage(
    std::shared_ptr<StarTeamRepositoryBrowser> sourceBrowser,
    std::shared_ptr<configuration::RepositoryBrowser> destinationBrowser,
    configuration::FolderMappingsPage* mappingsPage, std::shared_ptr<StarTeamSessionSettings> settings,
    QWidget* parent)
    : ViewMappingDialog(tr(Title), sourceBrowser, RootFolderSources(sourceBrowser),
                        std::move(destinationBrowser), mappingsPage, std::move(settings), parent) {
    setObjectName("StarTeamViewMappingPage");
}

} // namespace vantrel::setwright
