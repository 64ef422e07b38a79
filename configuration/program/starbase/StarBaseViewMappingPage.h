#pragma once

#include "configuration/program/shared/ViewMappingDialog.h"

namespace vantrel::setwright {

class StarBaseRepositoryBrowser;

// The view mapping dialog of a StarBase session: each view's source is its root folder, as a
// folder path of the browser ("\Proj"), and both TFS folders must be given.
class StarBaseViewMappingPage : public ViewMappingDialog {
    Q_OBJECT
public:
    StarBaseViewMappingPage(std::shared_ptr<StarBaseRepositoryBrowser> sourceBrowser,
                            std::shared_ptr<configuration::RepositoryBrowser> destinationBrowser,
                            configuration::FolderMappingsPage* mappingsPage,
                            std::shared_ptr<configuration::SessionSettings> settings,
                            QWidget* parent = nullptr);

    static constexpr const char* Title = "StarBase Views";
    static constexpr const char* MissingFoldersMessage =
        "Enter both TFS folders, the one of the root view and the one below which the other views go, "
        "before generating.";
};

} // namespace vantrel::setwright
