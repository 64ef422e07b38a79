#pragma once

#include "configuration/program/shared/FolderConnectionPage.h"
#include "configuration/program/shared/PatternConverterConfiguration.h"

namespace vantrel::setwright {

// A plug-in whose connection page edits only the two local folders (its source's own fields are
// kept unchanged in the file) and whose settings are the common ones; the branch column and the
// line endings follow the plug-in.
class FolderOnlyConverterConfiguration : public PatternConverterConfiguration {
public:
    struct Columns {
        bool ShowBranch = false;
        std::string BranchTitle;
        bool ShowLineEndings = false;
    };

    FolderOnlyConverterConfiguration(PluginTexts texts, Columns columns, std::vector<std::string> folders)
        : PatternConverterConfiguration(std::move(texts), std::move(folders)), m_columns(std::move(columns)) {
    }

protected:
    configuration::ConfigurationPage* MakeConnectionPage() override { return new FolderConnectionPage; }
    std::shared_ptr<configuration::SessionSettings> MakeSettings() override {
        return std::make_shared<configuration::SessionSettings>();
    }
    bool ShowBranchColumn() const override { return m_columns.ShowBranch; }
    std::string BranchColumnTitle() const override { return m_columns.BranchTitle; }
    bool ShowLineEndings() const override { return m_columns.ShowLineEndings; }

private:
    Columns m_columns;
};

} // namespace vantrel::setwright
