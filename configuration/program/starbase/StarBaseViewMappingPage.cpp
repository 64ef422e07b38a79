#include "configuration/program/starbase/StarBaseViewMappingPage.h"

#include "configuration/program/starbase/StarBaseRepositoryBrowser.h"
#include "platform/core/Error.h"

namespace vantrel::setwright {

namespace {

ViewSourcesFunction RootFolderSource(std::shared_ptr<StarBaseRepositoryBrowser> browser) {
    return [browser = std::move(browser)](const std::string& view) -> std::vector<std::string> {
        if (const configuration::RepositoryItemPtr root = browser->FindItem(view, std::string())) {
            return {root->FullPath};
        }
        throw core::Error(browser->ErrorMessage());
    };
}

} // namespace

StarBaseViewMappingPage::StarBaseViewMappingPage(
    std::shared_ptr<StarBaseRepositoryBrowser> sourceBrowser,
    std::shared_ptr<configuration::RepositoryBrowser> destinationBrowser,
    configuration::FolderMappingsPage* mappingsPage, std::shared_ptr<configuration::SessionSettings> settings,
    QWidget* parent)
    : ViewMappingDialog(tr(Title), sourceBrowser, RootFolderSource(sourceBrowser),
                        std::move(destinationBrowser), mappingsPage, std::move(settings), parent) {
    setObjectName("StarBaseViewMappingPage");
    RequireBothFolders(MissingFoldersMessage);
}

} // namespace vantrel::setwright
