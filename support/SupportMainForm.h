#pragma once

#include "support/ToolFormFactory.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <string>

class QLabel;
class QMdiArea;
class QMenu;

namespace vantrel::support {

// Tool name to its factory, in ordinal order of the names (the order the chooser lists them).
using ToolRegistry = std::map<std::string, std::shared_ptr<ToolFormFactory>>;

// Helmdesk's main window: every tool opens as a child window of its workspace.
class SupportMainForm : public QMainWindow {
    Q_OBJECT
public:
    // With the program's own tools.
    SupportMainForm();
    // With the given tools (tests).
    explicit SupportMainForm(ToolRegistry tools);

    static ToolRegistry DefaultTools();
    const ToolRegistry& Tools() const { return m_tools; }
    QMdiArea* Workspace() const { return m_workspace; }
    QMenu* WindowMenu() const { return m_windowMenu; }

    // Asks for a tool and opens its window; the window, or null when none opened.
    QWidget* OpenTool();
    // Makes the window a maximised child of the workspace.
    void AddToolWindow(QWidget* window);

    // Child windows side by side, each the full height.
    void TileVertical();
    // Child windows stacked, each the full width.
    void TileHorizontal();
    // Minimised child windows in a row along the bottom.
    void ArrangeIcons();
    void ShowAbout();

private:
    void BuildMenus();
    void RebuildWindowList();

    ToolRegistry m_tools;
    QMdiArea* m_workspace;
    QMenu* m_windowMenu = nullptr;
    QAction* m_windowListStart = nullptr;
    QLabel* m_status;
};

} // namespace vantrel::support
