#include "configuration/common/PropertyGrid.h"

#include "configuration/common/detail/MessageBoxes.h"
#include "configuration/common/detail/PropertyGridDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>

#include <algorithm>
#include <map>

namespace vantrel::configuration {

namespace {

constexpr int PropertyRole = Qt::UserRole + 1; // index into m_properties, on both cells of a row

} // namespace

PropertyGrid::PropertyGrid(QWidget* parent) : QTreeView(parent), m_model(new QStandardItemModel(this)) {
    m_model->setHorizontalHeaderLabels({tr("Property"), tr("Value")});
    setModel(m_model);
    setItemDelegate(new detail::PropertyGridDelegate(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setRootIsDecorated(true);
    setAlternatingRowColors(false);
    setUniformRowHeights(true);
    header()->setStretchLastSection(true);
    header()->resizeSection(0, 300);
}

QString PropertyGrid::DisplayText(const PropertyDescriptor& property) {
    const PropertyValue value = property.Get ? property.Get() : PropertyValue(std::optional<std::string>());
    switch (property.Kind) {
    case PropertyKind::Bool:
        return std::get<bool>(value) ? "True" : "False";
    case PropertyKind::Int32:
        return QString::number(std::get<std::int32_t>(value));
    case PropertyKind::Enumeration: {
        const std::int32_t number = std::get<std::int32_t>(value);
        const EnumerationMember* member = property.MemberOf(number);
        return member ? QString::fromStdString(member->Name) : QString::number(number);
    }
    case PropertyKind::String:
    case PropertyKind::Other:
        if (const auto* text = std::get_if<std::optional<std::string>>(&value); text && *text) {
            return QString::fromStdString(**text);
        }
        return {};
    }
    return {};
}

void PropertyGrid::SetProperties(std::vector<PropertyDescriptor> properties) {
    m_properties = std::move(properties);
    m_model->removeRows(0, m_model->rowCount());
    // Categories and the properties in them in alphabetical order, as a categorised grid shows them.
    std::map<std::string, std::vector<int>> groups;
    for (int i = 0; i < static_cast<int>(m_properties.size()); ++i) {
        const auto& property = m_properties[i];
        if (property.HasBrowsableMark) {
            continue;
        }
        groups[property.Category.empty() ? DefaultCategory : property.Category].push_back(i);
    }
    const QColor greyed = palette().color(QPalette::Disabled, QPalette::Text);
    for (auto& [category, members] : groups) {
        std::sort(members.begin(), members.end(),
                  [&](int a, int b) { return m_properties[a].Name < m_properties[b].Name; });
        auto* group = new QStandardItem(QString::fromStdString(category));
        QFont bold = group->font();
        bold.setBold(true);
        group->setFont(bold);
        group->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* groupValue = new QStandardItem;
        groupValue->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        for (int index : members) {
            const auto& property = m_properties[index];
            auto* name = new QStandardItem(QString::fromStdString(property.Name));
            name->setData(index, PropertyRole);
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            auto* value = new QStandardItem(DisplayText(property));
            value->setData(index, PropertyRole);
            const bool editable = !property.IsReadOnly() && property.Kind != PropertyKind::Other;
            value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                            (editable ? Qt::ItemIsEditable : Qt::NoItemFlags));
            if (!editable) {
                name->setForeground(greyed);
                value->setForeground(greyed);
            }
            group->appendRow({name, value});
        }
        m_model->appendRow({group, groupValue});
        setFirstColumnSpanned(m_model->rowCount() - 1, QModelIndex(), true);
    }
    expandAll();
}

void PropertyGrid::RefreshValues() {
    for (int g = 0; g < m_model->rowCount(); ++g) {
        QStandardItem* group = m_model->item(g);
        for (int r = 0; r < group->rowCount(); ++r) {
            QStandardItem* value = group->child(r, 1);
            value->setText(DisplayText(m_properties[value->data(PropertyRole).toInt()]));
        }
    }
}

const PropertyDescriptor* PropertyGrid::PropertyAt(const QModelIndex& index) const {
    const QVariant data = index.siblingAtColumn(0).data(PropertyRole);
    if (!data.isValid()) {
        return nullptr;
    }
    return &m_properties[data.toInt()];
}

QModelIndex PropertyGrid::ValueIndex(const std::string& name) const {
    for (int g = 0; g < m_model->rowCount(); ++g) {
        QStandardItem* group = m_model->item(g);
        for (int r = 0; r < group->rowCount(); ++r) {
            if (group->child(r, 0)->text().toStdString() == name) {
                return group->child(r, 1)->index();
            }
        }
    }
    return {};
}

QString PropertyGrid::ValueText(const std::string& name) const {
    return ValueIndex(name).data().toString();
}

void PropertyGrid::CommitValue(const QModelIndex& valueIndex, const PropertyValue& value) {
    const PropertyDescriptor* property = PropertyAt(valueIndex);
    if (!property || property->IsReadOnly() || property->Kind == PropertyKind::Other) {
        return;
    }
    const QString before = DisplayText(*property);
    property->Set(value);
    const QString after = DisplayText(*property);
    m_model->setData(valueIndex.siblingAtColumn(1), after, Qt::DisplayRole);
    if (after != before) {
        emit PropertyValueChanged(QString::fromStdString(property->Name));
    }
}

bool PropertyGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    const PropertyDescriptor* property = index.isValid() ? PropertyAt(index) : nullptr;
    if (property && property->EditModally && (trigger & editTriggers()) && !property->IsReadOnly()) {
        // Opened after the event that asked for it, so the dialog does not take the click's release.
        QMetaObject::invokeMethod(
            this, [this, value = index.siblingAtColumn(1)] { EditValueModally(value); },
            Qt::QueuedConnection);
        return false;
    }
    // A row is edited in its value cell, whichever cell the user is on.
    if (index.isValid() && index.column() == 0 && property) {
        return QTreeView::edit(index.siblingAtColumn(1), trigger, event);
    }
    return QTreeView::edit(index, trigger, event);
}

void PropertyGrid::EditValueModally(const QPersistentModelIndex& valueIndex) {
    detail::GuardSlot(this, [&] {
        const PropertyDescriptor* property = valueIndex.isValid() ? PropertyAt(valueIndex) : nullptr;
        if (!property || !property->EditModally) {
            return;
        }
        CommitValue(valueIndex, property->EditModally(property->Get()));
    });
}

void PropertyGrid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const PropertyDescriptor* property = PropertyAt(current);
    if (property && state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            edit(current.siblingAtColumn(1), QAbstractItemView::EditKeyPressed, event);
            return;
        }
        if (event->key() == Qt::Key_Space && property->Kind == PropertyKind::Bool) {
            detail::GuardSlot(this, [&] {
                CommitValue(current.siblingAtColumn(1), PropertyValue(!std::get<bool>(property->Get())));
            });
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void PropertyGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    const PropertyDescriptor* property = PropertyAt(current);
    emit DescriptionChanged(property && property->Description ? QString::fromStdString(*property->Description)
                                                              : QString());
}

} // namespace vantrel::configuration
