/*
 * Supplies the property grid's in-place editors and carries values between them and the
 * properties. Qt calls createEditor when editing starts, setEditorData to show the current value
 * and setModelData to hand the result to the grid's CommitValue. The latter two recognize the
 * editor by its widget class, so each kind of property needs a distinct class, and both chains
 * must be extended when createEditor gains a new one.
 */
#include "configuration/common/detail/PropertyGridDelegate.h"

#include "configuration/common/PropertyGrid.h"
#include "configuration/common/detail/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <limits>

namespace vantrel::configuration::detail {

// The grid is also the QObject parent, so it deletes the delegate and m_grid stays valid for the
// delegate's life.
PropertyGridDelegate::PropertyGridDelegate(PropertyGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget* PropertyGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    const PropertyDescriptor* property = m_grid->PropertyAt(index);
    // Returning null tells the view not to open an editor; only column 1 is editable.
    if (!property || property->IsReadOnly() || index.column() != 1) {
        return nullptr;
    }
    switch (property->Kind) {
    case PropertyKind::Bool: {
        auto* box = new QCheckBox(parent);
        // The editor lies over the cell, whose painted content would otherwise show through.
        box->setAutoFillBackground(true);
        return box;
    }
    case PropertyKind::Enumeration: {
        auto* combo = new QComboBox(parent);
        for (const auto& member : property->Members) {
            // The number travels as item data, so the other methods find and commit the value and
            // not its position in the list.
            combo->addItem(QString::fromStdString(member.Name), member.Value);
        }
        return combo;
    }
    case PropertyKind::Int32: {
        auto* spin = new QSpinBox(parent);
        // Only the lower bound comes from the property; the upper one is the largest 32-bit value.
        spin->setRange(property->Minimum, std::numeric_limits<std::int32_t>::max());
        return spin;
    }
    case PropertyKind::String:
        return new QLineEdit(parent);
    case PropertyKind::Other:
        return nullptr;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void PropertyGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const PropertyDescriptor* property = m_grid->PropertyAt(index);
    if (!property) {
        return;
    }
    // The variant must hold the type that belongs to the editor, since std::get throws on any
    // other.
    const PropertyValue value = property->Get();
    if (auto* box = qobject_cast<QCheckBox*>(editor)) {
        box->setChecked(std::get<bool>(value));
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // A value that matches no member gives index -1, which leaves the combo box without a
        // selection.
        combo->setCurrentIndex(combo->findData(std::get<std::int32_t>(value)));
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        spin->setValue(std::get<std::int32_t>(value));
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        // An absent string is shown as an empty box.
        const auto& text = std::get<std::optional<std::string>>(value);
        line->setText(text ? QString::fromStdString(*text) : QString());
    }
}

void PropertyGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                        const QModelIndex& index) const {
    // An exception from CommitValue is reported in a message box instead of reaching the view's
    // code.
    GuardSlot(m_grid, [&] {
        if (auto* box = qobject_cast<QCheckBox*>(editor)) {
            m_grid->CommitValue(index, PropertyValue(box->isChecked()));
        } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // With nothing selected there is no value to commit, so the property stays as it is.
            if (combo->currentIndex() >= 0) {
                m_grid->CommitValue(index,
                                    PropertyValue(static_cast<std::int32_t>(combo->currentData().toInt())));
            }
        } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
            // Turns text still being typed into the spin box's value before it is read.
            spin->interpretText();
            m_grid->CommitValue(index, PropertyValue(static_cast<std::int32_t>(spin->value())));
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            m_grid->CommitValue(index, PropertyValue(std::optional<std::string>(line->text().toStdString())));
        }
    });
}

} // namespace vantrel::configuration::detail
