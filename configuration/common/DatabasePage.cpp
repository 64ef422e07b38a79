/*
 * Edits the database settings of a configuration file through a model that the pages of its
 * sessions share. LoadPage fetches that model and reads the Database element into it once per
 * document identity; ShowModel copies model to widgets, and Edited copies widgets back, refreshes
 * the resolved file and marks the page modified. SavePage writes the model to the document.
 * CreateDatabase works from the same fields but opens the database directly, and it may need the
 * configuration saved first, because a relative database file is placed against the
 * configuration's folder.
 */
#include "configuration/common/DatabasePage.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/ControlLayout.h"
#include "configuration/common/MigrationDatabaseAccess.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"

#include "configuration/common/DocumentIdentity.h"

#include "platform/core/Text.h"
#include "platform/toolkit/ConnectionStringBuilder.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace vantrel::configuration {

using toolkit::ConnectionStringBuilder;

namespace {

// Every message of a failure and of the failures it wraps.
std::string InnerMessages(const std::exception& failure) {
    // A MigrationException supplies its FullMessage; an exception of another type supplies just
    // its own what(). CreateDatabase searches the result for CannotOpenMarker.
    std::string all;
    if (const auto* migration = dynamic_cast<const toolkit::MigrationException*>(&failure)) {
        all = migration->FullMessage();
    } else {
        all = failure.what();
    }
    return all;
}

} // namespace

// Builds the widgets, fills a private default model and shows it before connecting the signals, so
// construction does not mark the page modified. LoadPage later replaces that model with the
// document's shared one.
DatabasePage::DatabasePage() : m_model(std::make_shared<DatabaseModel>()) {
    setObjectName("DatabasePage");
    setWindowTitle(tr("Database"));
    resize(600, 290);
    // Labels span x 8 to 158, just clear of the boxes at 160, and use the same y as the box they
    // name. The page is their parent and deletes them.
    auto label = [this](const char* text, int y) {
        auto* l = new QLabel(tr(text), this);
        l->setGeometry(8, y, 150, 24);
    };
    label("Database name:", 12);
    label("Server:", 48);
    label("User name:", 120);
    label("Password:", 156);
    label("Connect timeout (s):", 192);
    label("Database file:", 228);
    m_name = new QLineEdit(this);
    m_name->setObjectName("DatabaseName");
    m_name->setGeometry(160, 12, 432, 24);
    m_server = new QLineEdit(this);
    m_server->setObjectName("DatabaseServer");
    m_server->setGeometry(160, 48, 432, 24);
    m_integrated = new QCheckBox(tr("Integrated security"), this);
    m_integrated->setObjectName("IntegratedSecurity");
    m_integrated->setGeometry(160, 84, 300, 24);
    m_user = new QLineEdit(this);
    m_user->setObjectName("DatabaseUser");
    m_user->setGeometry(160, 120, 432, 24);
    m_password = new QLineEdit(this);
    m_password->setObjectName("DatabasePassword");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setGeometry(160, 156, 432, 24);
    m_timeout = new QLineEdit(this);
    m_timeout->setObjectName("ConnectTimeout");
    m_timeout->setGeometry(160, 192, 432, 24);
    m_file = new QLineEdit(this);
    m_file->setObjectName("DatabaseFile");
    m_file->setReadOnly(true);
    m_file->setGeometry(160, 228, 432, 24);
    m_create = new QPushButton(tr("Create Database"), this);
    m_create->setObjectName("CreateDatabase");
    m_create->setGeometry(160, 258, 140, 26);
    setMinimumSize(size());

    auto* layout = new RowLayout(this, 1);
    layout->AddRow({m_name, m_server, m_user, m_password, m_timeout, m_file});
    layout->Arrange();

    // Defaults until a document is loaded.
    m_model->Server = DatabaseModel::DefaultServer;
    m_model->Name = DatabaseModel::DefaultName;
    m_model->Timeout = DatabaseModel::DefaultTimeout;
    // Server, Name and Timeout must be set before this, since the string is built from them. It
    // then becomes the base that later builds start from.
    m_model->Remembered = m_model->BuildConnectionString();
    ShowModel();

    // textEdited reports typing but not setText, so filling the boxes from the model does not come
    // back as an edit. The read-only file box is left out.
    for (QLineEdit* box : {m_name, m_server, m_user, m_password, m_timeout}) {
        connect(box, &QLineEdit::textEdited, this, [this] { detail::GuardSlot(this, [this] { Edited(); }); });
    }
    // Unlike textEdited, toggled also fires when code changes the box, which is why ShowModel
    // blocks signals.
    connect(m_integrated, &QCheckBox::toggled, this,
            [this] { detail::GuardSlot(this, [this] { Edited(); }); });
    connect(m_create, &QPushButton::clicked, this,
            [this] { detail::GuardSlot(this, [this] { CreateDatabase(); }); });
}

void DatabasePage::showEvent(QShowEvent* event) {
    // Another session's page may have edited the file's one model.
    ShowModel();
    ConfigurationPage::showEvent(event);
}

// Copies the model into the widgets without marking anything modified. Unblocked, setChecked could
// run Edited halfway through, and TakeFields would then overwrite the model's user, password and
// timeout with the old text still in those boxes.
void DatabasePage::ShowModel() {
    const QSignalBlocker b1(m_name), b2(m_server), b3(m_integrated), b4(m_user), b5(m_password),
        b6(m_timeout);
    m_name->setText(QString::fromStdString(m_model->Name));
    m_server->setText(QString::fromStdString(m_model->Server));
    m_integrated->setChecked(m_model->IntegratedSecurity);
    m_user->setText(QString::fromStdString(m_model->User));
    m_password->setText(QString::fromStdString(m_model->Password));
    m_timeout->setText(QString::fromStdString(m_model->Timeout));
    m_user->setEnabled(!m_model->IntegratedSecurity);
    m_password->setEnabled(!m_model->IntegratedSecurity);
    m_file->setText(QString::fromStdString(ResolvedFile()));
}

// Copies the widget values unchecked; the timeout stays text until the connection string is built.
// User and password are taken even while integrated security disables their boxes, so unticking it
// brings them back.
void DatabasePage::TakeFields() {
    m_model->Name = m_name->text().toStdString();
    m_model->Server = m_server->text().toStdString();
    m_model->IntegratedSecurity = m_integrated->isChecked();
    m_model->User = m_user->text().toStdString();
    m_model->Password = m_password->text().toStdString();
    m_model->Timeout = m_timeout->text().toStdString();
}

// The fields go into the model first, because the enabled state and the resolved file below are
// both read from it.
void DatabasePage::Edited() {
    TakeFields();
    m_user->setEnabled(!m_model->IntegratedSecurity);
    m_password->setEnabled(!m_model->IntegratedSecurity);
    m_file->setText(QString::fromStdString(ResolvedFile()));
    // Every field is part of the file: an edit left unmarked would be dropped by Exit unasked.
    MarkModified();
}

// Gives the folder of the open configuration, so "/srv/conf/a.xml" yields "/srv/conf". The result
// is empty when there is no main window or the file has no path yet; callers treat that as not
// saved.
std::string DatabasePage::ConfigurationFolder() const {
    const auto* window = ConfigurationMainForm::Current();
    if (!window || window->FilePath().empty()) {
        return {};
    }
    return std::filesystem::path(window->FilePath()).parent_path().string();
}

// Resolves the path from the current model. A failure comes back as its message text, so the file
// box shows the reason while a half-typed setting cannot be resolved, and ShowModel and Edited
// carry on.
std::string DatabasePage::ResolvedFile() const {
    try {
        const std::string folder = ConfigurationFolder();
        // Before the first save there is no folder, so a readable placeholder stands in its place
        // in the displayed path.
        const auto settings = toolkit::ResolveDatabaseSettings(
            m_model->Provider, m_model->Server, m_model->Name, m_model->BuildConnectionString(),
            folder.empty() ? std::string("<configuration folder>") : folder);
        return settings.FilePath;
    } catch (const std::exception& e) {
        return e.what();
    }
}

void DatabasePage::LoadPage(pugi::xml_document& document, const std::string& /*sessionId*/) {
    auto model = DatabaseModel::ForDocument(document);
    const std::uint64_t identity = DocumentIdentity::Of(document);
    // The first session's page to load a document finds a different number and reads the element.
    // Later pages find the numbers equal and skip the read, which would otherwise discard edits
    // already made in the shared model.
    if (model->LoadedDocument != identity) {
        const pugi::xml_node database = document.document_element().child(DatabaseModel::DatabaseElement);
        if (database) {
            model->Load(database); // a string that does not parse fails the session's load
        }
        // Set only after Load returns: if it throws, the model still counts as unloaded, the next
        // page tries again, and this page keeps its previous model.
        model->LoadedDocument = identity;
    }
    m_model = std::move(model);
    ShowModel();
}

void DatabasePage::SavePage(pugi::xml_document& document, const std::string& /*sessionId*/) {
    pugi::xml_node root = document.document_element();
    pugi::xml_node database = root.child(DatabaseModel::DatabaseElement);
    if (!database) {
        // A file without the element would silently drop what the page shows.
        const pugi::xml_node before = root.child("VC");
        // A new element goes in front of VC when there is one, otherwise at the end of the root.
        database = before ? root.insert_child_before(DatabaseModel::DatabaseElement, before)
                          : root.append_child(DatabaseModel::DatabaseElement);
        database.append_attribute(DatabaseModel::ProviderAttribute).set_value(DatabaseModel::DefaultProvider);
    }
    m_model->Save(database);
}

void DatabasePage::CreateDatabase() {
    TakeFields();
    ConnectionStringBuilder built(m_model->BuildConnectionString());
    // The short limit of 5 seconds applies to this local string alone; a model timeout of 15 stays
    // 15 and is what gets saved.
    built.SetConnectTimeout(CreateTimeoutSeconds);
    const std::string connectionString = built.ToString();
    auto* window = ConfigurationMainForm::Current();

    std::string folder = ConfigurationFolder();
    const std::string file = core::Trim(built.Get(ConnectionStringBuilder::File));
    // A folder is needed unless the File keyword is an absolute path: "/data/m.db" goes ahead
    // unsaved, while "m.db" or no file at all asks first. Without a window, or when the question
    // or the save is cancelled, nothing is created.
    if (folder.empty() && (file.empty() || file.front() != '/')) {
        // Against no folder the database would land at the file-system root.
        if (!window ||
            detail::Ask(this, ResourceStrings::ProgramName(), SaveFirstQuestion,
                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok ||
            !window->SaveConfiguration()) {
            return;
        }
        // The save has given the configuration a path, so the folder and the displayed file are
        // worked out again.
        folder = ConfigurationFolder();
        m_file->setText(QString::fromStdString(ResolvedFile()));
    }

    bool existed = false;
    bool tested = false;
    std::string resolved;
    try {
        MigrationDatabaseAccess access(connectionString, m_model->Name, m_model->Provider, m_model->Server,
                                       folder);
        resolved = access.Settings().FilePath;
        // Asked before CreateSchema, since afterwards the answer could no longer tell a new
        // database from an old one. Once it returns, tested is set and a later failure is reported
        // as a schema failure instead of a connection failure.
        existed = access.DoesDbExist();
        tested = true;
        access.CreateSchema(false);
    } catch (const std::exception& e) {
        const std::string messages = InnerMessages(e);
        std::string text;
        if (core::ToLowerAscii(messages).find(CannotOpenMarker) != std::string::npos) {
            // resolved is still empty when the access object itself could not be built; the file
            // is then worked out from the fields.
            text = ResourceStrings::Format(CannotOpenMessage, {resolved.empty() ? ResolvedFile() : resolved});
        } else {
            text = (tested ? SchemaFailedMessage : ConnectFailedMessage) + std::string(e.what());
        }
        detail::ShowMessage(this, ResourceStrings::ProgramName(), text, core::PromptLevel::Error);
        return;
    }
    detail::ShowMessage(this, ResourceStrings::ProgramName(), existed ? ExistedMessage : CreatedMessage,
                        core::PromptLevel::Information);
}

} // namespace vantrel::configuration
