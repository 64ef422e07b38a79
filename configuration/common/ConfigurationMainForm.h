#pragma once

#include "configuration/common/ConverterConfiguration.h"
#include "platform/core/UserPrompt.h"

#include <pugixml.hpp>

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QPushButton;
class QTabWidget;

namespace vantrel::runner {
class DependencyChecker;
}

namespace vantrel::configuration {

// Setwright's main window. It owns the document of the open configuration file, lists its
// sessions in a chooser and shows the pages of the selected one; the pages of every displayed
// session are kept (with their edits) until Open or New replaces the file. The modified flag is
// set by user edits and by a load's own repairs, never by displaying a session. Pages reach the
// window through Current(). Everything runs on the window thread.
class ConfigurationMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The checker answers the client-software checks; the default looks where the system is
    // installed and on PATH.
    explicit ConfigurationMainForm(std::shared_ptr<runner::DependencyChecker> checker = nullptr,
                                   QWidget* parent = nullptr);
    ~ConfigurationMainForm() override;

    // The window, or null when none exists.
    static ConfigurationMainForm* Current();

    // Path of the open file; empty for a file never saved.
    const std::string& FilePath() const { return m_filePath; }
    const std::string& CurrentSession() const { return m_currentSession; }
    pugi::xml_document& Document() { return m_document; }

    // Keeps the plug-in when the show-all flag is set or its converter is installed.
    void RegisterConverter(std::unique_ptr<ConverterConfiguration> plugin);
    void SetShowAllConverters(bool showAll) { m_showAll = showAll; }
    const std::vector<std::unique_ptr<ConverterConfiguration>>& Converters() const { return m_plugins; }

    // Every edit on every page calls SetModified(true); the title then starts with the mark, once.
    void SetModified(bool modified);
    bool IsModified() const { return m_modified; }
    // Asks to save a modified file: Ok when nothing is lost (saved, or No), Cancel otherwise (Cancel,
    // or a save that did not write the file).
    core::PromptAnswer PromptSave();

    // Opens a file without a dialog (what Open does once a file is chosen); false when it could not
    // be read, after the message.
    bool OpenConfiguration(const std::string& path);
    // Save and Save As; true when the file was written.
    bool SaveConfiguration();
    bool SaveConfigurationAs();

    // Opens a download address; the default hands it to the desktop. Only http(s) is ever opened.
    using UrlOpener = std::function<bool(const std::string& url)>;
    void SetUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

    // The controls, for tests and screenshots.
    QAction* OpenAction() const { return m_open; }
    QAction* NewAction() const { return m_new; }
    QAction* SaveAction() const { return m_save; }
    QAction* SaveAsAction() const { return m_saveAs; }
    QAction* ExitAction() const { return m_exit; }
    QAction* AboutAction() const { return m_about; }
    QComboBox* SessionChooser() const { return m_chooser; }
    QPushButton* RenameButton() const { return m_rename; }
    QTabWidget* Tabs() const { return m_tabs; }
    // The id of a session whose run page is running, or "".
    std::string RunningSession() const;
    // The configuration of a displayed session, or null.
    ConverterConfiguration* SessionConfiguration(const std::string& sessionId) const;

    static constexpr char ModifiedMark = '*';
    static constexpr const char* TitleSeparator = " - ";

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void OpenWithDialog();
    void NewSession();
    void OnSessionSelected();
    void DisplaySession(const std::string& sessionId);
    void EnsureConverterReady(ConverterConfiguration& plugin);
    void RenameSession();
    bool IsAnyRunning() const;
    bool EnsureNotRunning();
    void ExitProgram();
    void ShowAbout();
    void ClearSessions();
    void SetTitle(const std::string& title);
    void SetFilePath(const std::string& path);
    void SetCurrentSession(const std::string& sessionId);
    std::string TitleText() const;
    void ShowPages(ConverterConfiguration& configuration);
    void TakePagesOff();
    void Message(const std::string& text, core::PromptLevel level = core::PromptLevel::Warning,
                 const std::string& caption = {});

    std::shared_ptr<runner::DependencyChecker> m_checker;
    pugi::xml_document m_document;
    std::string m_filePath;
    std::string m_currentSession;
    bool m_modified = false;
    bool m_titleFrozen = false;
    bool m_showAll = false;
    bool m_closing = false;
    std::string m_title;
    std::vector<std::unique_ptr<ConverterConfiguration>> m_plugins;
    std::map<std::string, std::unique_ptr<ConverterConfiguration>> m_sessions;
    UrlOpener m_openUrl;

    QAction* m_open = nullptr;
    QAction* m_new = nullptr;
    QAction* m_save = nullptr;
    QAction* m_saveAs = nullptr;
    QAction* m_exit = nullptr;
    QAction* m_about = nullptr;
    QComboBox* m_chooser = nullptr;
    QPushButton* m_rename = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_hiddenPages = nullptr;
};

} // namespace vantrel::configuration
