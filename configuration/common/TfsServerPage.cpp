/*
 * Builds the page that edits a session's destination and moves its values to and from the
 * session's Target element. The workspace boxes are handled here, while choosing, adding and
 * refreshing servers is delegated to a TfsServerChooser working on the same list and widgets. Both
 * constructors settle who owns the list and then call Build, which must run before anything else
 * because loading, saving and showing all use the widgets and the chooser it creates. Ownership
 * decides whether the page also loads and saves the list itself.
 */
#include "configuration/common/TfsServerPage.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/FormHelpers.h"
#include "configuration/common/detail/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vantrel::configuration {

// Takes the page's shared state cell instead of keeping the page pointer; a null page gives a null
// cell.
TfsPageServerNameSource::TfsPageServerNameSource(TfsServerPage* page)
    : m_cell(page ? page->SelectedServerState() : nullptr) {}

TfsServerPage::TfsServerPage() : m_list(std::make_shared<TfsServerList>()), m_ownsList(true) {
    Build();
}

// A null list means the page creates and owns one, as the default constructor does. The parameter
// is copied, not moved, into m_list because m_ownsList is initialized after it and still tests the
// parameter.
TfsServerPage::TfsServerPage(std::shared_ptr<TfsServerList> list) : m_list(list), m_ownsList(!list) {
    if (!m_list) {
        m_list = std::make_shared<TfsServerList>();
    }
    Build();
}

TfsServerPage::~TfsServerPage() = default;

void TfsServerPage::Build() {
    setObjectName("TfsServerPage");
    setWindowTitle(tr("Destination"));
    resize(600, 190);
    auto label = [this](const char* text, int y) {
        auto* l = new QLabel(tr(text), this);
        l->setGeometry(8, y, 150, 24);
    };
    label("Workspace root folder:", 12);
    label("Workspace name:", 48);
    label("Team project collection:", 84);
    m_workspaceRoot = new QLineEdit(this);
    m_workspaceRoot->setObjectName("WorkspaceRoot");
    m_workspaceRoot->setGeometry(160, 12, 336, 24);
    m_browse = new QPushButton(tr("Browse..."), this);
    m_browse->setObjectName("BrowseWorkspaceRoot");
    m_browse->setGeometry(504, 12, 88, 24);
    m_workspaceName = new QLineEdit(this);
    m_workspaceName->setObjectName("WorkspaceName");
    m_workspaceName->setGeometry(160, 48, 336, 24);
    m_chooser = new QComboBox(this);
    m_chooser->setObjectName("ServerChooser");
    m_chooser->setGeometry(160, 84, 336, 24);
    m_addServer = new QPushButton(tr("Add..."), this);
    m_addServer->setObjectName("AddServer");
    m_addServer->setGeometry(504, 84, 88, 24);
    m_defaultCredentials = new QCheckBox(tr("Connect with the default credentials"), this);
    m_defaultCredentials->setObjectName("DefaultCredentials");
    m_defaultCredentials->setGeometry(160, 120, 300, 24);
    m_defaultCredentials->setChecked(true);
    m_forget = new QPushButton(tr("Forget Credentials"), this);
    m_forget->setObjectName("ForgetCredentials");
    m_forget->setGeometry(160, 152, 140, 26);
    m_forget->setEnabled(false);
    // The size set by resize above, 600 by 190, becomes the smallest allowed, so the fixed
    // positions always fit.
    setMinimumSize(size());

    auto* layout = new RowLayout(this, 2);
    layout->AddRow({m_workspaceRoot, m_workspaceName, m_chooser});
    layout->AddColumn({m_addServer, m_browse});
    layout->Arrange();

    // Created after the widgets, since it receives their pointers.
    m_servers = std::make_unique<TfsServerChooser>(this, m_list, m_chooser, m_addServer, m_defaultCredentials,
                                                   m_forget);
    for (QLineEdit* box : {m_workspaceRoot, m_workspaceName}) {
        // textEdited fires for typing but not for setText, so filling the boxes in LoadPage does
        // not mark the configuration as modified.
        connect(box, &QLineEdit::textEdited, this, [] { MarkModified(); });
    }
    // An exception from the folder dialog is reported by GuardSlot instead of leaving the slot.
    connect(m_browse, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { FormHelpers::BrowseFolderInto(m_workspaceRoot); }); });
}

void TfsServerPage::showEvent(QShowEvent* event) {
    // Another session's page may have added servers to the shared list meanwhile.
    m_servers->Refresh();
    ConfigurationPage::showEvent(event);
}

void TfsServerPage::LoadPage(pugi::xml_document& document, const std::string& sessionId) {
    // A list passed in by the caller has to be loaded by that caller. Either way the entries
    // should be in place before a server is selected below.
    if (m_ownsList) {
        m_list->Load(document, sessionId);
    }
    const pugi::xml_node target =
        ConverterConfiguration::FindSession(document, sessionId).child(TargetElement);
    // A session without a Target still gets a filled chooser, but the workspace boxes keep the
    // text they had.
    if (!target) {
        m_servers->FillChooser();
        return;
    }
    // Both blockers last until the method returns, so the setText calls emit no signals from these
    // boxes.
    const QSignalBlocker root(m_workspaceRoot);
    const QSignalBlocker name(m_workspaceName);
    m_workspaceName->setText(
        QString::fromStdString(ConverterConfiguration::ReadChildText(target, WorkspaceElement)));
    m_workspaceRoot->setText(
        QString::fromStdString(ConverterConfiguration::ReadChildText(target, WorkspaceRootElement)));
    // A missing Server attribute reads as an empty string, so the name passed on is then empty.
    m_servers->SelectServer(target.attribute(ServerAttribute).value());
    m_servers->Refresh();
}

void TfsServerPage::SavePage(pugi::xml_document& document, const std::string& sessionId) {
    // Done before the session lookup, so an owned list is written even when the session is not
    // found.
    if (m_ownsList) {
        m_list->Save(document, sessionId);
    }
    pugi::xml_node session = ConverterConfiguration::FindSession(document, sessionId);
    if (!session) {
        return;
    }
    pugi::xml_node target = session.child(TargetElement);
    // The first save of a session creates its Target; later saves reuse the existing element.
    if (!target) {
        target = ConverterConfiguration::AppendElement(session, TargetElement);
    }
    ConverterConfiguration::AddAttribute(target, ServerAttribute, SelectedServerName());
    ConverterConfiguration::ValidatePathBox(WorkspaceRootLabel, m_workspaceRoot);
    ConverterConfiguration::SetChildText(target, WorkspaceElement, m_workspaceName->text().toStdString());
    ConverterConfiguration::SetChildText(target, WorkspaceRootElement, m_workspaceRoot->text().toStdString());
}

} // namespace vantrel::configuration
