/*
 * Two stateless helpers for the configuration dialogs, one that places a window and one that fills
 * a path box from a folder picker.
 */
#include "configuration/common/FormHelpers.h"

#include "configuration/common/ConfigurationMainForm.h"

#include <QFileDialog>
#include <QLineEdit>

namespace vantrel::configuration {

void FormHelpers::CenterOver(QWidget* owner, QWidget* child) {
    // An owner at x 100 and 800 wide puts a 540 wide child at 100 + 260 / 2 = 230.
    child->move(owner->x() + (owner->width() - child->width()) / 2,
                owner->y() + (owner->height() - child->height()) / 2);
}

void FormHelpers::BrowseFolderInto(QLineEdit* textBox) {
    QFileDialog dialog(textBox->window(), QObject::tr("Choose a folder"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    if (!textBox->text().isEmpty()) {
        dialog.setDirectory(textBox->text());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString chosen = dialog.selectedFiles().front();
    // Picking the same folder again must not mark the file as modified.
    if (chosen != textBox->text()) {
        textBox->setText(chosen);
        if (auto* window = ConfigurationMainForm::Current()) {
            window->SetModified(true);
        }
    }
}

} // namespace vantrel::configuration
