#pragma once

#include "configuration/common/ConfigurationPage.h"
#include "configuration/common/FolderMapping.h"
#include "configuration/common/RepositoryBrowser.h"
#include "configuration/common/SessionSettings.h"

#include <memory>
#include <string>
#include <vector>

class QDialog;
class QPushButton;
class QTreeWidget;

namespace vantrel::configuration {

// A session's folder mappings: listed, added, edited and deleted in their dialogs (each end
// browsable), checked when the file is saved (warnings only) and written into the session's
// Mappings container, keeping the container's other content and each mapping's unknown
// attributes. With the branch column, a stored "branch:path" source shows as two columns.
class FolderMappingsPage : public ConfigurationPage {
    Q_OBJECT
public:
    FolderMappingsPage(std::shared_ptr<RepositoryBrowser> source,
                       std::shared_ptr<RepositoryBrowser> destination, bool showBranch,
                       std::string branchTitle, bool showLineEndings);

    void LoadPage(pugi::xml_document& document, const std::string& sessionId) override;
    void SavePage(pugi::xml_document& document, const std::string& sessionId) override;

    std::vector<FolderMapping> Mappings;
    const std::shared_ptr<SessionSettings>& Settings() const { return m_settings; }
    void SetSettings(std::shared_ptr<SessionSettings> settings) { m_settings = std::move(settings); }
    void SetExtraForm(QDialog* form);

    // The save checks' warnings, in order (what SavePage shows, one message each).
    std::vector<std::string> CheckMappings() const;
    void RebuildRows();

    void Add();
    void Edit();
    void Delete();
    void ToggleCloak();

    QTreeWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* ExtraButton() const { return m_extra; }

    static constexpr const char* MappingElement = "Mapping";
    static constexpr const char* SourceAttribute = "Source";
    static constexpr const char* TargetAttribute = "Target";
    static constexpr const char* CloakAttribute = "Cloak";
    static constexpr const char* LineEndingsAttribute = "LineEndings";
    static constexpr const char* EolStyleAttribute = "EolStyle";
    static constexpr const char* WindowsText = "windows";
    static constexpr const char* UnixText = "unix";
    static constexpr const char* SelectOneMessage = "Select one mapping first.";

    static constexpr const char* NoMappingsMessage =
        "The session has no folder mappings: it migrates nothing.";
    // {0} = source, {1} = destination.
    static constexpr const char* NotInProjectMessage =
        "{0} -> {1}: the destination is not inside a team project.";
    static constexpr const char* NotUnderRootMessage = "{0} -> {1}: the destination does not start at $/.";
    static constexpr const char* FolderToFileMessage =
        "{0} -> {1}: a source folder maps to a destination that is no folder.";
    // {0} = root path, {1} = source, {2} = destination.
    static constexpr const char* OutsideRootMessage =
        "{1} -> {2}: the source does not start at the repository's root {0}.";
    static constexpr const char* PatternWithoutMainMessage =
        "Branch template mappings need a main-line mapping too.";
    // {0} = the projects.
    static constexpr const char* SeveralProjectsMessage =
        "The mappings lead into several team projects: {0}.";
    // {0} = main destination, {1} = branch destination.
    static constexpr const char* BranchInMainMessage =
        "The branch destination {1} lies inside the main line {0}.";
    // {0} = source, {1} = later destination, {2} = first destination.
    static constexpr const char* DuplicateSourceMessage = "{0} is mapped twice: to {1} and to {2}.";
    // {0} = destination, {1} = later source, {2} = first source.
    static constexpr const char* DuplicateDestinationMessage = "{0} is the destination of {1} and of {2}.";
    // {0} = the stored source.
    static constexpr const char* TwoColonsMessage =
        "The source \"{0}\" holds more than one colon: it is read whole, as a path without a branch.";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int SelectedRow() const;
    void SetRow(int row, const FolderMapping& mapping);
    bool RunDialog(FolderMapping& mapping);
    void ShowExtraForm();

    std::shared_ptr<RepositoryBrowser> m_sourceBrowser;
    std::shared_ptr<RepositoryBrowser> m_destinationBrowser;
    bool m_showBranch;
    std::string m_branchTitle;
    bool m_showLineEndings;
    std::shared_ptr<SessionSettings> m_settings;
    QDialog* m_extraForm = nullptr;
    QTreeWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_edit;
    QPushButton* m_extra;
};

} // namespace vantrel::configuration
