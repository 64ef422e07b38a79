#pragma once

#include "configuration/program/shared/ViewMappingDialog.h"

namespace vantrel::setwright {

class StarTeamRepositoryBrowser;
class StarTeamSessionSettings;

// The view mapping dialog of a StarTeam session: each view's sources are the names its root
// folder had in its history, as folder paths of the browser ("\Proj").
class StarTeamViewMappingPage : public ViewMappingDialog {
    Q_OBJECT
public:
    StarTeamViewMappingPage(std::shared_ptr<StarTeamRepositoryBrowser> sourceBrowser,
                            std::shared_ptr<configuration::RepositoryBrowser> destinationBrowser,
                            configuration::FolderMappingsPage* mappingsPage,
                            std::shared_ptr<StarTeamSessionSettings> settings, QWidget* parent = nullptr);

    static constexpr const char* Title = "StarTeam Views";
};

} // namespace vantrel::setwright
