#pragma once

#include "configuration/common/ConfigurationPage.h"

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

namespace vantrel::setwright {

// The connection page every plug-in starts from: the converter's working directory and download
// cache directory, each with a folder button, in a row layout. The endpoint element is the
// session's Source element; its server attribute is written when the element is created only,
// and every child this page does not edit stays as it was.
class FolderConnectionPage : public configuration::ConfigurationPage {
    Q_OBJECT
public:
    FolderConnectionPage();

    void LoadPage(pugi::xml_document& document, const std::string& sessionId) override;
    void SavePage(pugi::xml_document& document, const std::string& sessionId) override;

    QLineEdit* WorkingDirectoryBox() const { return m_workingDirectory; }
    QLineEdit* DownloadCacheBox() const { return m_downloadCache; }

    static constexpr const char* SourceElement = "Source";
    static constexpr const char* ServerAttribute = "Server";
    static constexpr const char* WorkingDirectoryElement = "WorkingDirectory";
    static constexpr const char* DownloadCacheElement = "DownloadCacheDirectory";
    static constexpr const char* WorkingDirectoryLabel = "Working directory";
    static constexpr const char* DownloadCacheLabel = "Download cache directory";

protected:
    // The endpoint element of the session (empty when missing).
    static pugi::xml_node Endpoint(pugi::xml_document& document, const std::string& sessionId);
    // The endpoint element, appended with the server attribute when missing.
    static pugi::xml_node EnsureEndpoint(pugi::xml_document& document, const std::string& sessionId,
                                         const std::string& serverAttribute, const std::string& server);
    // Checks the two folders (working directory first) and writes them, trimmed.
    void SaveFolders(pugi::xml_node endpoint);
    void LoadFolders(const pugi::xml_node& endpoint);
    // For pages with fields of their own above the folders: the folder rows start at `top`, and
    // the page calls Arrange with its own controls once it has built them.
    FolderConnectionPage(const std::string& title, int top);
    void Arrange(std::vector<QWidget*> rows, std::vector<QWidget*> columns);

    QLineEdit* m_workingDirectory = nullptr;
    QLineEdit* m_downloadCache = nullptr;
    QPushButton* m_browseWorking = nullptr;
    QPushButton* m_browseCache = nullptr;
};

} // namespace vantrel::setwright
