/*
 * Turns a typed or browsed location into an open collection. Browse and SetLocation only fill the
 * text box, and nothing is opened until OK runs Accept, which reads that box. The dialog closes as
 * accepted only after the factory call has returned without throwing, so callers read the
 * collection after an accepted result.
 */
#include "configuration/common/CollectionPickerDialog.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"

#include "platform/core/Text.h"
#include "platform/tfs/TfsTeamProjectCollectionFactory.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vantrel::configuration {

CollectionPickerDialog::CollectionPickerDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("CollectionPickerDialog");
    setWindowTitle(tr(Title));
    resize(520, 110);
    auto* label = new QLabel(tr("Collection folder or address:"), this);
    label->setGeometry(12, 12, 300, 20);
    m_location = new QLineEdit(this);
    m_location->setObjectName("Location");
    m_location->setGeometry(12, 36, 400, 24);
    m_browse = new QPushButton(tr("Browse..."), this);
    m_browse->setObjectName("Browse");
    m_browse->setGeometry(420, 36, 88, 24);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName("Ok");
    m_ok->setGeometry(352, 74, 75, 28);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName("Cancel");
    m_cancel->setGeometry(433, 74, 75, 28);
    // The size set above becomes the minimum, so the controls placed at fixed coordinates cannot
    // be squeezed into each other.
    setMinimumSize(size());

    auto* layout = new RowLayout(this, -8);
    layout->AddRow({m_location});
    layout->AddColumn({m_browse, m_ok, m_cancel});
    layout->Arrange();

    connect(m_ok, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Accept(); }); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_browse, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Browse(); }); });
}

void CollectionPickerDialog::SetLocation(const std::string& location) {
    m_location->setText(QString::fromStdString(location));
}

void CollectionPickerDialog::Browse() {
    QFileDialog dialog(this, tr("Choose a collection folder"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    // A cancelled dialog leaves the typed text as it was.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        m_location->setText(dialog.selectedFiles().front());
    }
}

void CollectionPickerDialog::Accept() {
    // Spaces around a pasted location are dropped first, so a text of blanks counts as empty.
    const std::string location = core::Trim(m_location->text().toStdString());
    if (location.empty()) {
        detail::ShowMessage(this, ResourceStrings::ProgramName(), EmptyLocationMessage,
                            core::PromptLevel::Warning);
        return;
    }
    try {
        m_collection = tfs::TfsTeamProjectCollectionFactory::GetTeamProjectCollection(location);
    } catch (const std::exception& e) {
        // An earlier successful OK may have left a collection here; dropping it keeps Collection()
        // from answering for a location that failed.
        m_collection.reset();
        detail::ShowMessage(this, ResourceStrings::ProgramName(),
                            ResourceStrings::Format(NoCollectionMessage, {location, e.what()}),
                            core::PromptLevel::Warning);
        return;
    }
    // Reached only when the factory did not throw; both failure paths return earlier and keep the
    // dialog open with its text.
    accept();
}

} // namespace vantrel::configuration
