#pragma once

#include <QStyledItemDelegate>

namespace vantrel::configuration {
class PropertyGrid;
}

namespace vantrel::configuration::detail {

// The value editors of the property grid, one per kind of value.
class PropertyGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PropertyGridDelegate(PropertyGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    PropertyGrid* m_grid;
};

} // namespace vantrel::configuration::detail
