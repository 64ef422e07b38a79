/*
 * Provides the main window, which opens the support tools as child windows of a shared workspace.
 * The registry maps each tool's name to a factory: OpenTool offers the names, looks up the chosen
 * one and puts the form it creates into the workspace. The Window menu arranges those children,
 * and its list of them is rebuilt from the workspace whenever the menu is about to open.
 */
#include "support/SupportMainForm.h"

#include "configuration/common/FormHelpers.h"
#include "support/AboutBox.h"
#include "support/FileToolFormFactory.h"
#include "support/HistoryExportForm.h"
#include "support/ItemRefetchForm.h"
#include "support/LabelCompareForm.h"
#include "support/LabelDeleteForm.h"
#include "support/MigrationActionsForm.h"
#include "support/SessionDataMaintenanceForm.h"
#include "support/ToolChooserDialog.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

namespace vantrel::support {

SupportMainForm::SupportMainForm() : SupportMainForm(DefaultTools()) {}

SupportMainForm::SupportMainForm(ToolRegistry tools) : m_tools(std::move(tools)) {
    setWindowTitle("Helmdesk");
    setObjectName("SupportMainForm");
    m_workspace = new QMdiArea(this);
    m_workspace->setObjectName("workspace");
    setCentralWidget(m_workspace);
    m_status = new QLabel("Ready", this);
    statusBar()->addWidget(m_status);
    // Needs the workspace to exist already, because several menu actions connect directly to it.
    BuildMenus();
    resize(694, 474);
}

// The keys are also the texts shown in the chooser, so a new tool needs just an entry here. Tools
// that work on a configuration file use FileToolFormFactory, whose function receives the path; the
// two label tools take none.
ToolRegistry SupportMainForm::DefaultTools() {
    ToolRegistry tools;
    tools["Session data maintenance"] = std::make_shared<FileToolFormFactory>(
        [](const std::string& path) -> QWidget* { return new SessionDataMaintenanceForm(path); });
    tools["Migration actions"] = std::make_shared<FileToolFormFactory>(
        [](const std::string& path) -> QWidget* { return new MigrationActionsForm(path); });
    tools["History export"] = std::make_shared<FileToolFormFactory>(
        [](const std::string& path) -> QWidget* { return new HistoryExportForm(path); });
    tools["Item re-fetch"] = std::make_shared<FileToolFormFactory>(
        [](const std::string& path) -> QWidget* { return new ItemRefetchForm(path); });
    tools["Label compare"] =
        std::make_shared<ToolFormFactory>([]() -> QWidget* { return new LabelCompareForm(); });
    tools["Label delete"] =
        std::make_shared<ToolFormFactory>([]() -> QWidget* { return new LabelDeleteForm(); });
    return tools;
}

void SupportMainForm::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    QAction* open = file->addAction("&Open tool...", this, [this] { OpenTool(); });
    open->setShortcut(QKeySequence("Ctrl+N"));
    file->addSeparator();
    file->addAction("E&xit", this, &QWidget::close);

    QMenu* view = menuBar()->addMenu("&View");
    QAction* status = view->addAction("&Status bar");
    status->setCheckable(true);
    status->setChecked(true);
    connect(status, &QAction::toggled, statusBar(), &QWidget::setVisible);

    m_windowMenu = menuBar()->addMenu("&Window");
    m_windowMenu->addAction("&Open tool...", this, [this] { OpenTool(); });
    m_windowMenu->addSeparator();
    m_windowMenu->addAction("&Cascade", m_workspace, &QMdiArea::cascadeSubWindows);
    m_windowMenu->addAction("Tile &vertical", this, &SupportMainForm::TileVertical);
    m_windowMenu->addAction("Tile &horizontal", this, &SupportMainForm::TileHorizontal);
    m_windowMenu->addAction("&Arrange icons", this, &SupportMainForm::ArrangeIcons);
    m_windowMenu->addAction("C&lose all", m_workspace, &QMdiArea::closeAllSubWindows);
    // Divides the fixed entries from the window list. RebuildWindowList removes whatever follows
    // this separator, so a new fixed entry has to be added above it.
    m_windowListStart = m_windowMenu->addSeparator();
    connect(m_windowMenu, &QMenu::aboutToShow, this, &SupportMainForm::RebuildWindowList);

    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&Contents");
    help->addAction("&Index");
    help->addAction("&Search");
    help->addSeparator();
    help->addAction("&About Helmdesk...", this, &SupportMainForm::ShowAbout);
}

// Returns the new tool's widget, or null when the chooser is dismissed, the selection matches no
// tool or the factory gives no form. The names must be filled in before exec, which blocks until
// the dialog closes.
QWidget* SupportMainForm::OpenTool() {
    ToolChooserDialog chooser(this);
    for (const auto& entry : m_tools) {
        chooser.ToolNames << QString::fromStdString(entry.first);
    }
    configuration::FormHelpers::CenterOver(this, &chooser);
    if (chooser.exec() != QDialog::Accepted) {
        return nullptr;
    }
    const auto found = m_tools.find(chooser.SelectedTool().toStdString());
    if (found == m_tools.end()) {
        return nullptr;
    }
    QWidget* window = found->second->CreateForm(this);
    if (window) {
        AddToolWindow(window);
    }
    return window;
}

// The sub-window created around the widget takes ownership of it. With WA_DeleteOnClose, closing
// it destroys the tool as well, so a tool's destructor is where its running work has to be
// stopped.
void SupportMainForm::AddToolWindow(QWidget* window) {
    QMdiSubWindow* child = m_workspace->addSubWindow(window);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->showMaximized();
}

namespace {

// Lays the windows that are not minimised side by side in equal shares of the area, left to
// right (`across`) or top to bottom.
void Tile(QMdiArea& workspace, bool across) {
    std::vector<QMdiSubWindow*> open;
    for (auto* child : workspace.subWindowList()) {
        if (!child->isMinimized()) {
            open.push_back(child);
        }
    }
    // Also keeps the division by the window count below from dividing by zero.
    if (open.empty()) {
        return;
    }
    const QRect area = workspace.viewport()->rect();
    const int count = static_cast<int>(open.size());
    // Whole pixels only: three windows in a width of 1000 get 333 each, at 0, 333 and 666, and the
    // last pixel column stays free.
    const int share = (across ? area.width() : area.height()) / count;
    for (int i = 0; i < count; ++i) {
        // Tools open maximised, so that state has to be left before a geometry of their own can
        // apply.
        open[i]->showNormal();
        if (across) {
            open[i]->setGeometry(i * share, 0, share, area.height());
        } else {
            open[i]->setGeometry(0, i * share, area.width(), share);
        }
    }
}

} // namespace

// Vertical refers to the dividing lines: the windows stand side by side, each as high as the area.
void SupportMainForm::TileVertical() {
    Tile(*m_workspace, true);
}

void SupportMainForm::TileHorizontal() {
    Tile(*m_workspace, false);
}

// Lines up the minimised windows along the bottom edge from the left, each starting where the
// previous one ends: widths of 160 and 200 put the third at x = 360. The row does not wrap.
void SupportMainForm::ArrangeIcons() {
    const QRect area = m_workspace->viewport()->rect();
    int x = 0;
    for (auto* child : m_workspace->subWindowList()) {
        if (child->isMinimized()) {
            const QSize size = child->size();
            child->move(x, area.height() - size.height());
            x += size.width();
        }
    }
}

void SupportMainForm::ShowAbout() {
    AboutBox about(this);
    about.exec();
}

void SupportMainForm::RebuildWindowList() {
    // A copy of the list, so removing actions from the menu does not disturb the loop.
    const auto actions = m_windowMenu->actions();
    const int start = static_cast<int>(actions.indexOf(m_windowListStart));
    for (int i = start + 1; i < actions.size(); ++i) {
        m_windowMenu->removeAction(actions[i]);
        // Removing an action from the menu does not delete it. Without this, the old entries would
        // pile up as children of the menu each time it opens.
        actions[i]->deleteLater();
    }
    int number = 1;
    for (auto* child : m_workspace->subWindowList()) {
        // The title is inserted last, so a "%1" inside it is not taken for a place marker. The
        // ampersand makes the first digit the shortcut key, which entry 10 therefore shares with
        // entry 1.
        QAction* entry = m_windowMenu->addAction(QString("&%1 %2").arg(number++).arg(child->windowTitle()));
        entry->setCheckable(true);
        entry->setChecked(child == m_workspace->activeSubWindow());
        // Naming the child as context ends the connection when that window is destroyed, so an
        // entry that outlives it cannot activate a dangling pointer.
        connect(entry, &QAction::triggered, child, [this, child] { m_workspace->setActiveSubWindow(child); });
    }
    // Hides the separator when no window follows it.
    m_windowListStart->setVisible(!m_workspace->subWindowList().isEmpty());
}

} // namespace vantrel::support
