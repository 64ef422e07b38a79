#pragma once

#include "configuration/program/shared/PatternConverterConfiguration.h"

#include <string>

namespace vantrel::setwright {

// The plug-in base of the StarTeam-like products: their folder mappings carry the view as their
// branch and no line endings, and the mappings page's extra button opens the product's views
// dialog.
class ProjectViewConverterConfiguration : public PatternConverterConfiguration {
public:
    using PatternConverterConfiguration::PatternConverterConfiguration;

    static constexpr const char* BranchColumnText = "View";
    static constexpr const char* ViewsButtonText = "Views...";

protected:
    bool ShowBranchColumn() const override { return true; }
    std::string BranchColumnTitle() const override { return BranchColumnText; }
    bool ShowLineEndings() const override { return false; }
    void HostViewsDialog(QDialog* dialog, configuration::FolderMappingsPage* mappings) {
        HostBranchDialog(dialog, mappings, ViewsButtonText);
    }
};

} // namespace vantrel::setwright
