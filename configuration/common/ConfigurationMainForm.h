#pragma once

#include <QMainWindow>

#include <string>

namespace vantrel::configuration {

// Setwright's main window: owns the document of the open configuration file, lists its sessions
// and shows the pages of the selected one. Pages reach it through Current().
class ConfigurationMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit ConfigurationMainForm(QWidget* parent = nullptr);
    ~ConfigurationMainForm() override;

    // The window, or null when none exists.
    static ConfigurationMainForm* Current();

    // Every edit on every page calls SetModified(true); the title then starts with the mark, once.
    void SetModified(bool modified);
    bool IsModified() const { return m_modified; }

    static constexpr char ModifiedMark = '*';

private:
    void SetTitle(const std::string& title);

    bool m_modified = false;
    bool m_titleFrozen = false;
    std::string m_title;
};

} // namespace vantrel::configuration
