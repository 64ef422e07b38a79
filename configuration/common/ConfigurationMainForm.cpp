/*
 * Drives the window around one XML document and a map of session configurations keyed by session
 * id. Choosing a session ends in DisplaySession, which reuses the configuration in the map or asks
 * the registered plug-ins in turn to load one, then puts its pages into the tabs. Replacing the
 * file goes through ClearSessions before the document is reset, so configurations are gone before
 * the nodes they were loaded from. Actions that replace the file or leave the program first pass
 * the running check and the save question. The title, the modified mark and the frozen flag are
 * kept in step by SetTitle and SetModified.
 */
#include "configuration/common/ConfigurationMainForm.h"

#include "configuration/common/ConfigurationPage.h"
#include "configuration/common/DocumentIdentity.h"
#include "configuration/common/FileResources.h"
#include "configuration/common/FormHelpers.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"
#include "platform/core/Text.h"
#include "runner/DependencyChecker.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace vantrel::configuration {

namespace {

// Set by the constructor and cleared by the destructor of the same window; a second window would
// take the place of the first.
ConfigurationMainForm* g_current = nullptr; // window thread only

bool IsWebAddress(const std::string& url) {
    return core::StartsWithIgnoreCase(url, "http://") || core::StartsWithIgnoreCase(url, "https://");
}

} // namespace

// A null checker is replaced by a default one, so m_checker can be used without a null test from
// here on.
ConfigurationMainForm::ConfigurationMainForm(std::shared_ptr<runner::DependencyChecker> checker,
                                             QWidget* parent)
    : QMainWindow(parent),
      m_checker(checker ? std::move(checker) : std::make_shared<runner::DependencyChecker>()) {
    setObjectName("ConfigurationMainForm");
    m_openUrl = [](const std::string& url) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    };
    m_title = ResourceStrings::ProgramName();
    BuildControls();
    SetTitle(m_title);
    // Set before the dependency check below, whose message box already runs with this window as
    // the current one.
    g_current = this;

    std::string message;
    // Without the required client software the window still opens, but the four file actions are
    // disabled; Exit and About stay usable.
    if (!m_checker->CheckDependencies(message)) {
        Message(message, core::PromptLevel::Error, ResourceStrings::DependencyCaption());
        for (QAction* action : {m_open, m_new, m_save, m_saveAs}) {
            action->setEnabled(false);
        }
    }
}

ConfigurationMainForm::~ConfigurationMainForm() {
    // The pages go before the window's controls, while Current() still answers for them.
    TakePagesOff();
    m_sessions.clear();
    // Only the registered window clears the pointer, so destroying another one leaves Current()
    // intact.
    if (g_current == this) {
        g_current = nullptr;
    }
}

ConfigurationMainForm* ConfigurationMainForm::Current() {
    return g_current;
}

void ConfigurationMainForm::BuildControls() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    m_open = file->addAction(tr("&Open..."));
    m_new = file->addAction(tr("&New..."));
    m_save = file->addAction(tr("&Save"));
    m_saveAs = file->addAction(tr("Save &As..."));
    file->addSeparator();
    m_exit = file->addAction(tr("E&xit"));
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    m_about = help->addAction(tr("&About..."));
    m_open->setObjectName("actionOpen");
    m_new->setObjectName("actionNew");
    m_save->setObjectName("actionSave");
    m_saveAs->setObjectName("actionSaveAs");
    m_exit->setObjectName("actionExit");
    m_about->setObjectName("actionAbout");
    m_open->setShortcut(QKeySequence::Open);
    m_new->setShortcut(QKeySequence::New);
    // Ctrl+S saves from whichever page has the focus.
    m_save->setShortcut(QKeySequence::Save);
    m_save->setShortcutContext(Qt::WindowShortcut);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(tr("Session:"), central);
    m_chooser = new QComboBox(central);
    m_chooser->setObjectName("SessionChooser");
    m_chooser->setMinimumWidth(240);
    label->setBuddy(m_chooser);
    m_rename = new QPushButton(tr("Rename..."), central);
    m_rename->setObjectName("RenameButton");
    top->addWidget(label);
    top->addWidget(m_chooser, 1);
    top->addWidget(m_rename);
    layout->addLayout(top);
    m_tabs = new QTabWidget(central);
    m_tabs->setObjectName("SessionTabs");
    // A child of the window rather than of the tab control; it takes the pages that TakePagesOff
    // removes.
    m_hiddenPages = new QWidget(this);
    m_hiddenPages->hide();
    layout->addWidget(m_tabs, 1);
    setCentralWidget(central);
    resize(900, 640);

    connect(m_open, &QAction::triggered, this,
            [this] { detail::GuardSlot(this, [&] { OpenWithDialog(); }); });
    connect(m_new, &QAction::triggered, this, [this] { detail::GuardSlot(this, [&] { NewSession(); }); });
    connect(m_save, &QAction::triggered, this,
            [this] { detail::GuardSlot(this, [&] { SaveConfiguration(); }); });
    connect(m_saveAs, &QAction::triggered, this,
            [this] { detail::GuardSlot(this, [&] { SaveConfigurationAs(); }); });
    connect(m_exit, &QAction::triggered, this, [this] { detail::GuardSlot(this, [&] { ExitProgram(); }); });
    connect(m_about, &QAction::triggered, this, [this] { detail::GuardSlot(this, [&] { ShowAbout(); }); });
    connect(m_rename, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [&] { RenameSession(); }); });
    // The signal also fires when code changes the index, including when the first item is added or
    // the list is cleared. Code that fills, clears or renames entries therefore holds a
    // QSignalBlocker and displays the session itself.
    connect(m_chooser, &QComboBox::currentIndexChanged, this,
            [this] { detail::GuardSlot(this, [&] { OnSessionSelected(); }); });
}

void ConfigurationMainForm::Message(const std::string& text, core::PromptLevel level,
                                    const std::string& caption) {
    detail::ShowMessage(this, caption.empty() ? ResourceStrings::ProgramName() : caption, text, level);
}

// Takes ownership; a plug-in that is not kept is destroyed on return. The show-all flag is read
// here only, so it must be set before registering. Registration order is also the order in which
// DisplaySession asks the plug-ins.
void ConfigurationMainForm::RegisterConverter(std::unique_ptr<ConverterConfiguration> plugin) {
    if (plugin && (m_showAll || plugin->IsInstalled())) {
        m_plugins.push_back(std::move(plugin));
    }
}

ConverterConfiguration* ConfigurationMainForm::SessionConfiguration(const std::string& sessionId) const {
    const auto found = m_sessions.find(sessionId);
    return found == m_sessions.end() ? nullptr : found->second.get();
}

// Checks a plug-in's client software once and records the outcome in its flags. A failed check is
// reported but does not stop the caller, which goes on to create or load the session.
void ConfigurationMainForm::EnsureConverterReady(ConverterConfiguration& plugin) {
    if (plugin.DependenciesChecked) {
        return;
    }
    std::string message;
    std::optional<std::string> address;
    const std::string file = plugin.ConverterLibraryPath();
    if (m_checker->CheckConverterDependencies(file, message, address)) {
        plugin.DependenciesAvailable = true;
    } else {
        plugin.DependenciesAvailable = false;
        // With a download address the user is asked whether to open it, with No as the default;
        // without one there is only a message.
        if (address && !address->empty()) {
            const auto answer =
                detail::Ask(this, ResourceStrings::DependencyCaption(),
                            message + "\n\n" + ResourceStrings::DownloadQuestion(),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No, core::PromptLevel::Warning);
            if (answer == QMessageBox::Yes) {
                bool opened = false;
                try {
                    // Evaluated left to right: an address that is not http(s), or an empty opener,
                    // gives false before anything is called. A throwing opener counts as not
                    // opened too, and the message then shows the address itself.
                    opened = IsWebAddress(*address) && m_openUrl && m_openUrl(*address);
                } catch (...) {
                    opened = false;
                }
                if (!opened) {
                    Message(ResourceStrings::Format(ResourceStrings::DownloadOpenFailed(), {*address}));
                }
            }
        } else {
            // A missing file, or one that is no plug-in of ours, leaves the checker without words;
            // name the file, and say which of the two it is.
            const std::string& text = plugin.IsInstalled() ? ResourceStrings::NotAPlugIn()
                                                           : ResourceStrings::ConverterNotInstalled();
            Message(message.empty() ? ResourceStrings::Format(text, {file}) : message,
                    core::PromptLevel::Warning, ResourceStrings::DependencyCaption());
        }
    }
    // Set last, so an exception on the way here leaves the plug-in unchecked and the next use
    // tries again.
    plugin.DependenciesChecked = true;
}

// Expects empty tabs, since it only appends. Adding a page moves it from the hidden holder into
// the tab control, with its window title as the tab text.
void ConfigurationMainForm::ShowPages(ConverterConfiguration& configuration) {
    for (QWidget* page : configuration.TabPages) {
        m_tabs->addTab(page, page->windowTitle());
    }
}

void ConfigurationMainForm::OnSessionSelected() {
    const std::string id = m_chooser->currentText().toStdString();
    // An empty chooser gives an empty text, and there is nothing to display.
    if (id.empty()) {
        return;
    }
    DisplaySession(id);
}

void ConfigurationMainForm::TakePagesOff() {
    // The pages of sessions not on screen wait in a hidden holder: left inside the tab control
    // they would make every later change of tabs walk all of them.
    while (m_tabs->count() > 0) {
        // The rest move down after each removal, so the first page is taken until none is left.
        // Removing a tab does not delete the page or move it out of the tab control; the change of
        // parent does that.
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        page->hide();
        page->setParent(m_hiddenPages);
    }
}

// The old pages come off before the lookup, so a session that cannot be loaded leaves the tabs
// empty. A session already in the map is shown again from there, without reading the document,
// which keeps its unsaved edits.
void ConfigurationMainForm::DisplaySession(const std::string& id) {
    TakePagesOff();
    ConverterConfiguration* shown = SessionConfiguration(id);
    if (!shown) {
        std::string failure;
        for (auto& plugin : m_plugins) {
            try {
                // A plug-in that does not recognise the session is skipped before its client
                // software is checked, so no question appears for converters this session does not
                // use.
                if (!plugin->IsSessionOfThisType(m_document, id)) {
                    continue;
                }
                EnsureConverterReady(*plugin);
                std::unique_ptr<ConverterConfiguration> copy = plugin->CreateFreshCopy();
                // The copy enters the map only after loading succeeded. If LoadSession throws, the
                // copy is destroyed and the loop goes on with the next plug-in.
                copy->LoadSession(m_document, id, m_tabs);
                // Taken before the move; the object keeps its address when the map becomes its
                // owner.
                shown = copy.get();
                m_sessions[id] = std::move(copy);
                break;
            } catch (const std::exception& e) {
                // The next plug-in may take it; the message names what the one that knew it said.
                if (failure.empty()) {
                    failure = plugin->DisplayName() + ": " + e.what();
                }
            }
        }
        if (!shown) {
            Message(ResourceStrings::Format(
                ResourceStrings::SessionNotLoadable(),
                {id, failure.empty() ? ResourceStrings::SessionNotLoadableByAny() : failure}));
            return;
        }
    }
    ShowPages(*shown);
    SetCurrentSession(id);
}

// Drops all that belongs to the open file except the document's content and m_filePath, which are
// left to the caller. The title text is not rebuilt here; only its modified mark goes.
void ConfigurationMainForm::ClearSessions() {
    TakePagesOff();
    m_sessions.clear();
    // The document holds another file from now on: its server list and database model are new.
    DocumentIdentity::Renew(m_document);
    {
        // Clearing the list changes the current index, which would otherwise call
        // OnSessionSelected.
        const QSignalBlocker blocker(m_chooser);
        m_chooser->clear();
    }
    m_currentSession.clear();
    SetModified(false);
}

void ConfigurationMainForm::NewSession() {
    if (!EnsureNotRunning() || PromptSave() != core::PromptAnswer::Ok) {
        return;
    }
    // The dialog gets plain pointers; the plug-ins stay owned by m_plugins.
    std::vector<ConverterConfiguration*> plugins;
    for (auto& plugin : m_plugins) {
        plugins.push_back(plugin.get());
    }
    NewSessionDialog dialog(plugins, this);
    FormHelpers::CenterOver(this, &dialog);
    // Up to this point nothing has been replaced, so cancelling leaves the open file with its
    // sessions and edits.
    if (dialog.exec() != QDialog::Accepted || !dialog.SelectedPlugin()) {
        return;
    }
    const std::string id = dialog.Session();
    ConverterConfiguration& plugin = *dialog.SelectedPlugin();
    // An empty path makes this a file never saved: the title reads "Untitled" and the first Save
    // asks for a name.
    m_filePath.clear();
    ClearSessions();
    m_document.reset();
    // Comments and the XML declaration are not kept by default; these flags preserve the
    // template's for the later save.
    m_document.load_string(FileResources::TemplateConfiguration().c_str(),
                           pugi::parse_default | pugi::parse_comments | pugi::parse_declaration);
    try {
        EnsureConverterReady(plugin);
        std::unique_ptr<ConverterConfiguration> copy = plugin.CreateFreshCopy();
        copy->CreateSession(m_document, id, m_tabs);
        // The reference stays valid after the move below, since only ownership changes.
        ConverterConfiguration& created = *copy;
        m_sessions[id] = std::move(copy);
        ShowPages(created);
    } catch (...) {
        // A half-built session is not left behind: the window ends with no sessions, an empty
        // document and an untitled, unmodified title. The exception then goes on to the guard
        // around the slot.
        ClearSessions();
        m_document.reset();
        SetTitle(TitleText());
        throw;
    }
    SetCurrentSession(id);
    {
        // The session is already on screen, so the chooser is filled silently instead of
        // displaying it a second time.
        const QSignalBlocker blocker(m_chooser);
        m_chooser->addItem(QString::fromStdString(id));
        m_chooser->setCurrentIndex(0);
    }
    // A new file exists only here until it is saved.
    SetModified(true);
}

void ConfigurationMainForm::RenameSession() {
    if (m_chooser->currentIndex() < 0) {
        return;
    }
    const std::string old = m_chooser->currentText().toStdString();
    SessionNameDialog dialog(old, this);
    FormHelpers::CenterOver(this, &dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const std::string renamed = dialog.Session();
    if (renamed == old) {
        return;
    }
    // Ids are the keys of m_sessions and the entries of the chooser, so a duplicate is refused.
    // Case counts: "Demo" can be renamed to "demo" or exist beside it.
    if (m_chooser->findText(QString::fromStdString(renamed), Qt::MatchExactly | Qt::MatchCaseSensitive) >=
        0) {
        Message(ResourceStrings::Format(ResourceStrings::SessionIdExists(), {renamed}));
        return;
    }
    std::unique_ptr<ConverterConfiguration> configuration;
    // Map keys cannot be changed in place, so the configuration is taken out and put back under
    // the new id, with its pages and edits. There is no entry when the session could not be
    // loaded; then only the document and the chooser change.
    if (auto found = m_sessions.find(old); found != m_sessions.end()) {
        configuration = std::move(found->second);
        m_sessions.erase(found);
    }
    if (pugi::xml_node session = ConverterConfiguration::FindSession(m_document, old)) {
        ConverterConfiguration::SetChildText(session, "@Id", renamed);
    }
    if (configuration) {
        m_sessions[renamed] = std::move(configuration);
    }
    {
        const QSignalBlocker blocker(m_chooser);
        m_chooser->setItemText(m_chooser->currentIndex(), QString::fromStdString(renamed));
    }
    SetCurrentSession(renamed);
    SetModified(true);
}

// Covers every session in the map, not only the one on screen, because pages in the hidden holder
// may still be running. Pages without a ConfigurationPage form are skipped, and the first match in
// id order is returned.
std::string ConfigurationMainForm::RunningSession() const {
    for (const auto& [id, configuration] : m_sessions) {
        for (const QWidget* page : configuration->TabPages) {
            if (const ConfigurationPage* form = FormTabHost::FormOf(page); form && form->IsRunning()) {
                return id;
            }
        }
    }
    return {};
}

bool ConfigurationMainForm::IsAnyRunning() const {
    return !RunningSession().empty();
}

// The shared gate before opening, creating, saving or closing; it tells the user itself, so
// callers just return.
bool ConfigurationMainForm::EnsureNotRunning() {
    if (IsAnyRunning()) {
        Message(ResourceStrings::RunInProgress());
        return false;
    }
    return true;
}

void ConfigurationMainForm::ExitProgram() {
    if (!EnsureNotRunning() || PromptSave() != core::PromptAnswer::Ok) {
        return;
    }
    // Frozen first, so the window keeps its present title while SetModified(false) changes the
    // stored one.
    m_titleFrozen = true;
    SetModified(false);
    // Tells closeEvent that the save question has been answered, so that close() does not ask
    // again.
    m_closing = true;
    close();
}

void ConfigurationMainForm::closeEvent(QCloseEvent* event) {
    // Stays false unless the guarded body reaches its last statement, so a run in progress keeps
    // the window open, even after Exit.
    bool accept = false;
    detail::GuardSlot(this, [&] {
        if (!EnsureNotRunning()) {
            return;
        }
        accept = m_closing || PromptSave() == core::PromptAnswer::Ok;
    });
    // Holds for one close attempt only; a later click on the window's close button asks again.
    m_closing = false;
    if (accept) {
        event->accept();
    } else {
        m_titleFrozen = false;
        event->ignore();
    }
}

void ConfigurationMainForm::ShowAbout() {
    AboutDialog dialog(this);
    dialog.setWindowTitle(QString::fromStdString("About " + ResourceStrings::ProgramName()));
    dialog.SetDescription(ResourceStrings::AboutDescription());
    dialog.exec();
}

// For "/work/demo.v2.xml" the name is cut to "demo.v2.xml", then at the last dot to "demo.v2";
// with session S1 the title is "demo.v2 - S1 - " and the program name. A dot in first place is
// kept, so ".xml" does not become empty. The modified mark is not part of the result.
std::string ConfigurationMainForm::TitleText() const {
    std::string name = m_filePath.empty() ? std::string("Untitled") : m_filePath;
    if (const auto slash = name.rfind('/'); slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    std::string title = name + TitleSeparator + ResourceStrings::ProgramName();
    if (!m_currentSession.empty()) {
        title = name + TitleSeparator + m_currentSession + TitleSeparator + ResourceStrings::ProgramName();
    }
    return title;
}

// The stored title follows each change even while frozen; only the window's caption waits.
void ConfigurationMainForm::SetTitle(const std::string& title) {
    m_title = title;
    if (!m_titleFrozen) {
        setWindowTitle(QString::fromStdString(m_title));
    }
}

void ConfigurationMainForm::SetFilePath(const std::string& path) {
    m_filePath = path;
    SetTitle(TitleText());
    // TitleText() gives a title without the mark, so the unchanged flag is applied again to
    // restore it.
    SetModified(m_modified);
}

void ConfigurationMainForm::SetCurrentSession(const std::string& sessionId) {
    m_currentSession = sessionId;
    SetTitle(TitleText());
    SetModified(m_modified);
}

void ConfigurationMainForm::SetModified(bool modified) {
    m_modified = modified;
    std::string title = m_title;
    // The mark is looked up in the title itself, so repeated calls add or remove it once: "demo"
    // becomes "*demo", and a second SetModified(true) leaves it alone.
    const bool marked = !title.empty() && title.front() == ModifiedMark;
    if (modified && !marked) {
        title.insert(title.begin(), ModifiedMark);
    } else if (!modified && marked) {
        title.erase(0, 1);
    }
    SetTitle(title);
}

} // namespace vantrel::configuration
