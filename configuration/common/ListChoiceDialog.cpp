/*
 * The choice lives in the list's selection alone. Fill replaces the entries and preselects one,
 * and Selected reads the choice back. The OK button and a double click both go through
 * AcceptChoice, which keeps the dialog open until something is selected.
 */
#include "configuration/common/ListChoiceDialog.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/detail/MessageBoxes.h"

#include <QListWidget>
#include <QPushButton>

namespace vantrel::configuration {

ListChoiceDialog::ListChoiceDialog(const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    resize(300, 320);
    m_list = new QListWidget(this);
    m_list->setGeometry(12, 12, 276, 256);
    m_list->setUniformItemSizes(true);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setGeometry(132, 280, 75, 28);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setGeometry(213, 280, 75, 28);
    setMinimumSize(size());

    auto* layout = new GridLayout(this, -8, -24);
    layout->AddRow({m_list});
    layout->AddColumn({m_ok, m_cancel});
    layout->Arrange();

    connect(m_ok, &QPushButton::clicked, this, &ListChoiceDialog::AcceptChoice);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &ListChoiceDialog::AcceptChoice);
}

const char* ListChoiceDialog::NothingSelectedMessage() {
    return "Choose an entry of the list, or Cancel.";
}

void ListChoiceDialog::ClearItems() {
    m_list->clear();
}

void ListChoiceDialog::Fill(const std::vector<std::string>& items, const std::string& current) {
    m_list->clear();
    for (const auto& item : items) {
        m_list->addItem(QString::fromStdString(item));
    }
    // Clears both the current row and the selection, so that an unlisted name leaves nothing
    // chosen and OK warns.
    m_list->setCurrentRow(-1);
    m_list->clearSelection();
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->text().toStdString() == current) {
            m_list->setCurrentRow(row);
            // With duplicate names the first one is taken.
            break;
        }
    }
}

std::optional<std::string> ListChoiceDialog::Selected() const {
    // In Qt an item can be current without being selected, so the selection is asked, not the
    // current row.
    const auto selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    return selected.front()->text().toStdString();
}

void ListChoiceDialog::AcceptChoice() {
    detail::GuardSlot(this, [&] {
        // Tests the optional, not its text: an entry with empty text still counts as a choice.
        if (!Selected()) {
            detail::ShowMessage(this, windowTitle().toStdString(), NothingSelectedMessage(),
                                core::PromptLevel::Warning);
            return;
        }
        accept();
    });
}

} // namespace vantrel::configuration
