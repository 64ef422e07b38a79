#include "configuration/common/NewSessionDialog.h"

#include "configuration/common/ConverterConfiguration.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/SessionIdCheck.h"
#include "configuration/common/detail/MessageBoxes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel::configuration {

namespace {

// The id check of both dialogs; false (and the message shown) when the id is refused.
bool CheckId(QDialog* dialog, QLineEdit* box, bool requirePlugin, bool pluginChosen) {
    const std::string id = box->text().toStdString();
    if (id.empty()) {
        detail::ShowMessage(dialog, dialog->windowTitle().toStdString(), ResourceStrings::EmptySessionId(),
                            core::PromptLevel::Warning);
        return false;
    }
    if (requirePlugin && !pluginChosen) {
        detail::ShowMessage(dialog, dialog->windowTitle().toStdString(),
                            ResourceStrings::NoConverterSelected(), core::PromptLevel::Warning);
        return false;
    }
    if (const auto problem = CheckSessionId(id)) {
        detail::ShowMessage(dialog, dialog->windowTitle().toStdString(), *problem,
                            core::PromptLevel::Warning);
        box->setFocus();
        return false;
    }
    return true;
}

} // namespace

NewSessionDialog::NewSessionDialog(std::vector<ConverterConfiguration*> plugins, QWidget* parent)
    : QDialog(parent), m_plugins(std::move(plugins)) {
    setObjectName("NewSessionDialog");
    setWindowTitle(tr("New session"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Converter:"), this));
    m_list = new QListWidget(this);
    for (const auto* plugin : m_plugins) {
        m_list->addItem(QString::fromStdString(plugin->DisplayName()));
    }
    layout->addWidget(m_list);
    auto* form = new QFormLayout;
    m_id = new QLineEdit(this);
    m_id->setObjectName("SessionId");
    form->addRow(tr("Session id:"), m_id);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &NewSessionDialog::AcceptIfValid);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(360, 320);
}

std::string NewSessionDialog::Session() const {
    return m_id->text().toStdString();
}

ConverterConfiguration* NewSessionDialog::SelectedPlugin() const {
    const int row = m_list->currentRow();
    if (row < 0 || row >= static_cast<int>(m_plugins.size()) || m_list->selectedItems().isEmpty()) {
        return nullptr;
    }
    return m_plugins[row];
}

void NewSessionDialog::AcceptIfValid() {
    detail::GuardSlot(this, [&] {
        if (CheckId(this, m_id, true, SelectedPlugin() != nullptr)) {
            accept();
        }
    });
}

SessionNameDialog::SessionNameDialog(const std::string& current, QWidget* parent) : QDialog(parent) {
    setObjectName("SessionNameDialog");
    setWindowTitle(tr("Rename session"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_id = new QLineEdit(QString::fromStdString(current), this);
    m_id->setObjectName("SessionId");
    form->addRow(tr("Session id:"), m_id);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &SessionNameDialog::AcceptIfValid);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(320, sizeHint().height());
}

std::string SessionNameDialog::Session() const {
    return m_id->text().toStdString();
}

void SessionNameDialog::AcceptIfValid() {
    detail::GuardSlot(this, [&] {
        if (CheckId(this, m_id, false, true)) {
            accept();
        }
    });
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutDialog");
    auto* grid = new QGridLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(windowIcon().pixmap(64, 64));
    picture->setMinimumSize(64, 64);
    picture->setStyleSheet("background-color: #2c5d8f;");
    grid->addWidget(picture, 0, 0, 6, 1);
    grid->addWidget(new QLabel(QString::fromStdString(ResourceStrings::ProgramName()), this), 0, 1);
    grid->addWidget(new QLabel(QString::fromStdString(VersionText()), this), 1, 1);
    grid->addWidget(new QLabel(tr("Free software; see the project's licence."), this), 2, 1);
    grid->addWidget(new QLabel(tr("The Vantrel project"), this), 3, 1);
    m_description = new QPlainTextEdit(this);
    m_description->setReadOnly(true);
    grid->addWidget(m_description, 4, 1);
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    grid->addWidget(ok, 5, 1, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 300);
}

void AboutDialog::SetDescription(const std::string& text) {
    m_description->setPlainText(QString::fromStdString(text));
}

std::string AboutDialog::VersionText() {
#ifdef VANTREL_VERSION
    return std::string("Version ") + VANTREL_VERSION;
#else
    return "Version unknown";
#endif
}

} // namespace vantrel::configuration
