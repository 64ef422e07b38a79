#pragma once

#include "configuration/common/PropertyDescriptor.h"

#include <QTreeView>

#include <vector>

class QStandardItemModel;
class QStandardItem;

namespace vantrel::configuration {

// Shows the properties of an object in category groups, a name and a value column, and edits the
// values in place with an editor for their kind: a check box for a bool, a list of member names for
// an enumeration, a 32-bit spin box for an integer, a line for a text; a property with a modal editor
// opens that instead. Read-only rows are greyed and never edited. Keys: F2 or Enter edits, Enter
// commits, Escape cancels, Space flips a bool.
class PropertyGrid : public QTreeView {
    Q_OBJECT
public:
    explicit PropertyGrid(QWidget* parent = nullptr);

    // Shows these properties (the ones with a browsable mark are left out).
    void SetProperties(std::vector<PropertyDescriptor> properties);
    // Reads every value again from the object.
    void RefreshValues();

    // The grid's group for properties without a category.
    static constexpr const char* DefaultCategory = "Misc";

    // For tests and pages: the value cell of a property (invalid when not shown) and its text.
    QModelIndex ValueIndex(const std::string& name) const;
    QString ValueText(const std::string& name) const;
    static QString DisplayText(const PropertyDescriptor& property);

    // The window thread sets a value as the editors do: the object, the cell and the signal.
    void CommitValue(const QModelIndex& valueIndex, const PropertyValue& value);
    const PropertyDescriptor* PropertyAt(const QModelIndex& index) const;

signals:
    void PropertyValueChanged(const QString& name);
    // The description of the current row; empty when it has none.
    void DescriptionChanged(const QString& description);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void EditValueModally(const QPersistentModelIndex& valueIndex);

    QStandardItemModel* m_model;
    std::vector<PropertyDescriptor> m_properties;
};

} // namespace vantrel::configuration
