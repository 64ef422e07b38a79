#pragma once

#include "configuration/program/shared/FolderConnectionPage.h"

#include <memory>
#include <mutex>
#include <string>

namespace vantrel::configuration {
class RepositoryBrowser;
}

namespace vantrel::setwright {

class TopLevelChooser;

// The source of a CVS session: the CVS root, the module (with its chooser) and the two local
// folders, as the children the converter's endpoint reads. A password written into the root is
// never stored: the file and the box keep the root without it, with a warning at save. The
// getters are safe from a browser's loader thread (they read copies kept under a lock).
class CVSConnectionPage : public FolderConnectionPage {
    Q_OBJECT
public:
    CVSConnectionPage();

    void LoadPage(pugi::xml_document& document, const std::string& sessionId) override;
    void SavePage(pugi::xml_document& document, const std::string& sessionId) override;

    // The root as typed: with a password it held, which the box no longer shows.
    std::string CVSROOT() const;
    std::string Module() const;
    std::string WorkingDirectory() const;

    void SetBrowser(std::shared_ptr<configuration::RepositoryBrowser> browser);
    const std::shared_ptr<configuration::RepositoryBrowser>& Browser() const;

    QLineEdit* RootBox() const { return m_root; }
    QLineEdit* ModuleBox() const { return m_module; }
    QPushButton* ChooseModuleButton() const { return m_chooseModule; }
    TopLevelChooser* Chooser() const { return m_chooser; }

    // The server attribute of a new endpoint: the host after the root's '@', or this.
    static constexpr const char* DefaultServer = "cvs";
    static std::string ServerOf(const std::string& root);

    static constexpr const char* RootElement = "CVSROOT";
    static constexpr const char* ModuleElement = "Module";
    static constexpr const char* ChooserTitle = "Choose a CVS module";

private:
    void Remember();
    // Once typed, a password leaves the box; the typed root stays here, for the log-in only.
    void TakePasswordOutOfTheBox();

    QLineEdit* m_root;
    QLineEdit* m_module;
    QPushButton* m_chooseModule;
    TopLevelChooser* m_chooser;
    mutable std::mutex m_fieldsLock;
    std::string m_rootText;
    std::string m_typedRoot; // with its password, while the box shows it without
    bool m_passwordWarned = false;
    std::string m_moduleText;
    std::string m_workingText;
};

} // namespace vantrel::setwright
