#pragma once

#include "configuration/common/SessionSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantrel::configuration {
class RepositoryBrowser;
}

namespace vantrel::setwright {

class FolderSelectionDialog;

// The settings of a Subversion session, under the keys the converter reads, before the common
// settings. The browser is no setting: it is what the tag-folder check looks folders up with.
class SVNSessionSettings : public configuration::SessionSettings {
public:
    enum class ExternalsHandlerType { Ignore = 0, MapToFile = 1, MapToFileAndTranslateInfo = 2 };

    // The settings page's editor of TagFolders: the folders in a list, added from the
    // repository's tree.
    class TagFoldersEditor {
    public:
        TagFoldersEditor();
        ~TagFoldersEditor();
        // On OK the dialog's list joined by ';'; otherwise the value unchanged.
        std::optional<std::string> EditValue(const std::shared_ptr<configuration::RepositoryBrowser>& browser,
                                             const std::optional<std::string>& value);
        // Made on first use (it needs the application).
        FolderSelectionDialog& Dialog();
        static constexpr const char* Title = "Tag folders";
        static constexpr const char* Separator = ";";

    private:
        std::unique_ptr<FolderSelectionDialog> m_dialog;
    };

    explicit SVNSessionSettings(std::shared_ptr<configuration::RepositoryBrowser> browser = nullptr);
    ~SVNSessionSettings() override;

    const std::shared_ptr<configuration::RepositoryBrowser>& Browser() const { return m_rbBrowser; }
    std::int32_t StartingChangeset() const { return m_iStartingChangeset; }
    std::int32_t EndingChangeset() const { return m_iEndingChangeset; }
    bool OptimizeFolderScan() const { return m_bOptimizeFolderScan; }
    bool IgnoreKeywordSubstitution() const { return m_bIgnoreKeywordSubstitution; }
    ExternalsHandlerType ExternalsHandler() const { return m_ehtExternalsHandler; }
    std::int32_t FileDownloadTimeout() const { return m_iFileDownloadTimeout; }
    const std::optional<std::string>& TagFolders() const { return m_szTagFolders; }
    void SetTagFolders(std::optional<std::string> value) { m_szTagFolders = std::move(value); }
    bool IncludeTagPathInLabelName() const { return m_bIncludeTagPathInLabelName; }
    std::int32_t PrefetchChangesetCacheSize() const { return m_iPrefetchChangesetCacheSize; }
    std::int32_t ConvertedChangesetCacheSize() const { return m_iConvertedChangesetCacheSize; }

    std::vector<configuration::PropertyDescriptor> Properties() override;
    // Warns about an empty tag-folder list and about each tag folder the repository lacks (not
    // those the branch page scanned), then runs the common checks; never stops a save. The
    // look-up runs on a worker behind a busy dialog with Cancel.
    bool ValidateSettings() override;
    static constexpr const char* NoTagFoldersMessage =
        "No tag folders are set: the session will migrate no tags as labels.";
    // {0} = the folder.
    static constexpr const char* MissingTagFolderMessage =
        "The tag folder {0} does not exist in the repository.";
    static constexpr const char* CheckingTagFoldersText = "Looking up the tag folders in the repository...";
    // {0} = the reason.
    static constexpr const char* CheckFailedMessage = "The tag folders could not be looked up: {0}";

    TagFoldersEditor& TagFolderEditor() { return m_tagFoldersEditor; }
    // A ';'-separated list without its empty elements.
    static std::vector<std::string> SplitList(const std::optional<std::string>& list);

    static const std::vector<configuration::EnumerationMember>& ExternalsHandlerMembers();

    // The converter's own default comment modifier (a test holds the two equal); Setwright does
    // not link the converter.
    static constexpr const char* DefaultCommentModifier = " (migrated from Subversion by Vantrel)";

private:
    std::shared_ptr<configuration::RepositoryBrowser> m_rbBrowser;
    std::int32_t m_iStartingChangeset = 0;
    std::int32_t m_iEndingChangeset = 0;
    bool m_bOptimizeFolderScan = true;
    bool m_bIgnoreKeywordSubstitution = true;
    ExternalsHandlerType m_ehtExternalsHandler = ExternalsHandlerType::Ignore;
    std::int32_t m_iFileDownloadTimeout = 600;
    std::optional<std::string> m_szTagFolders = std::string();
    bool m_bIncludeTagPathInLabelName = false;
    std::int32_t m_iPrefetchChangesetCacheSize = 250;
    std::int32_t m_iConvertedChangesetCacheSize = 250;
    TagFoldersEditor m_tagFoldersEditor;
};

} // namespace vantrel::setwright
