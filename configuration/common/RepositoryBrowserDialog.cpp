/*
 * Shows a tree of nodes to pick from and keeps, beside the tree, a map from node address to
 * repository item. The tree widget owns the nodes on show and the map shares the items; a node
 * without an entry counts as a placeholder. MakeNode builds nodes with their entries, SetTree puts
 * them on show, and Accept closes the dialog once ValidateSelection agrees. Whoever deletes a node
 * must drop its entry too, since a later node may get the same address.
 */
#include "configuration/common/RepositoryBrowserDialog.h"

#include "configuration/common/ControlLayout.h"
#include "configuration/common/ResourceStrings.h"
#include "configuration/common/detail/MessageBoxes.h"

#include <QPushButton>
#include <QTreeWidget>

namespace vantrel::configuration {

RepositoryBrowserDialog::RepositoryBrowserDialog(const QString& title, QWidget* parent) : QDialog(parent) {
    setObjectName("RepositoryBrowserDialog");
    setWindowTitle(title);
    resize(360, 420);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("Tree");
    m_tree->setHeaderHidden(true);
    m_tree->setGeometry(12, 12, 336, 356);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName("Ok");
    m_ok->setGeometry(192, 380, 75, 28);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName("Cancel");
    m_cancel->setGeometry(273, 380, 75, 28);
    setMinimumSize(size());
    auto* layout = new GridLayout(this, -8, -24);
    layout->AddRow({m_tree});
    layout->AddColumn({m_ok, m_cancel});
    layout->Arrange();

    connect(m_ok, &QPushButton::clicked, this, [this] { detail::GuardSlot(this, [this] { Accept(); }); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        // Placeholders have no item and loaded items need nothing, so neither raises the signal.
        const RepositoryItemPtr item = ItemOf(node);
        if (item && !item->ChildrenLoaded) {
            emit ExpandRequested(node);
        }
    });
}

// Must run before the node is deleted: it still walks the children, which Qt deletes along with
// their parent.
void RepositoryBrowserDialog::Forget(QTreeWidgetItem* node) {
    m_items.erase(node);
    for (int i = 0; i < node->childCount(); ++i) {
        Forget(node->child(i));
    }
}

void RepositoryBrowserDialog::ClearTree() {
    m_tree->clear();
    m_items.clear();
}

void RepositoryBrowserDialog::SetTree(QTreeWidgetItem* root, QTreeWidgetItem* selected) {
    SetOkEnabled(true);
    while (m_tree->topLevelItemCount() > 0) {
        QTreeWidgetItem* old = m_tree->takeTopLevelItem(0);
        // `root` may already be in the tree; taking it out and adding it again is then enough, and
        // its entries stay.
        if (old != root) {
            Forget(old);
            delete old;
        }
    }
    // The root goes in before anything is expanded or selected, as setExpanded has no effect on an
    // item outside a tree widget.
    m_tree->addTopLevelItem(root);
    // Expanding an unloaded node here asks for its children, as a click would.
    QTreeWidgetItem* shown = selected ? selected : root;
    for (QTreeWidgetItem* up = shown->parent(); up; up = up->parent()) {
        up->setExpanded(true);
    }
    shown->setExpanded(true);
    if (selected) {
        m_tree->setCurrentItem(selected);
        m_tree->scrollToItem(selected);
    }
}

QTreeWidgetItem* RepositoryBrowserDialog::MakeNode(const RepositoryItemPtr& item) {
    auto* node = new QTreeWidgetItem(QStringList{QString::fromStdString(item->Name)});
    Attach(node, item);
    if (item->ChildrenLoaded) {
        for (const auto& child : item->Children) {
            node->addChild(MakeNode(child));
        }
    } else {
        // By default Qt offers the expand arrow just for nodes with children; the placeholder
        // provides one, so that the user can open the node and set off the load.
        node->addChild(new QTreeWidgetItem(QStringList{tr(PlaceholderText)}));
    }
    return node;
}

void RepositoryBrowserDialog::Attach(QTreeWidgetItem* node, const RepositoryItemPtr& item) {
    m_items[node] = item;
}

RepositoryItemPtr RepositoryBrowserDialog::ItemOf(const QTreeWidgetItem* node) const {
    const auto it = m_items.find(node);
    return it == m_items.end() ? nullptr : it->second;
}

QTreeWidgetItem* RepositoryBrowserDialog::SelectedNode() const {
    const auto selected = m_tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

void RepositoryBrowserDialog::SetOkEnabled(bool enabled) {
    m_ok->setEnabled(enabled);
}

bool RepositoryBrowserDialog::ValidateSelection(QTreeWidgetItem* /*node*/) {
    return true;
}

void RepositoryBrowserDialog::Accept() {
    QTreeWidgetItem* node = SelectedNode();
    if (!node) {
        detail::ShowMessage(this, ResourceStrings::ProgramName(), NothingSelectedMessage,
                            core::PromptLevel::Warning);
        return;
    }
    // A refusal leaves the dialog open for another choice.
    if (ValidateSelection(node)) {
        accept();
    }
}

} // namespace vantrel::configuration
