/*
 * Shows the tool names in a fixed-size modal list and closes with acceptance only while a name is
 * selected. The caller sets ToolNames after construction, the first show copies them into the
 * list, and the caller reads SelectedTool once the dialog has closed. OK, a double click and Enter
 * all end in AcceptSelection, which decides whether the dialog may close.
 */
#include "support/ToolChooserDialog.h"

#include "platform/core/UserPrompt.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantrel::support {

ToolChooserDialog::ToolChooserDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setWindowTitle(Title);
    setObjectName("ToolChooserDialog");
    m_list = new QListWidget(this);
    m_list->setObjectName("tools");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ok = new QPushButton("OK", this);
    m_cancel = new QPushButton("Cancel", this);
    // QDialog hands an Enter key to an auto-default button, so both flags are turned off on both
    // buttons.
    for (auto* button : {m_ok, m_cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    resize(300, 240);
    setFixedSize(size());

    connect(m_ok, &QPushButton::clicked, this, [this] { AcceptSelection(true); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { AcceptSelection(false); });
    m_list->installEventFilter(this);
}

QString ToolChooserDialog::SelectedTool() const {
    const auto selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
}

void ToolChooserDialog::showEvent(QShowEvent* event) {
    // A dialog can be shown more than once; the flag keeps a second show from listing each name
    // twice.
    if (!m_filled) {
        m_list->addItems(ToolNames);
        m_filled = true;
    }
    QDialog::showEvent(event);
}

bool ToolChooserDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            AcceptSelection(false);
            // Consumes the key, so neither the list nor the dialog handles the same Enter again.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Without a selection the dialog stays open; only OK explains why, since its caller passes true.
void ToolChooserDialog::AcceptSelection(bool askWhenNone) {
    if (!SelectedTool().isEmpty()) {
        accept();
    } else if (askWhenNone) {
        core::UserPrompt::Current()->ShowMessage(Title, NoSelection, core::PromptLevel::Information);
    }
}

} // namespace vantrel::support
