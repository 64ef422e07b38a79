#pragma once

#include "configuration/common/RepositoryItem.h"

#include <QDialog>

#include <map>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vantrel::configuration {

// Picks a node from a tree that its owner fills: each node may carry a RepositoryItem (a copy the
// window owns). Expanding a node whose item has not loaded its children raises ExpandRequested.
// Enter is OK, Escape is Cancel.
class RepositoryBrowserDialog : public QDialog {
    Q_OBJECT
public:
    explicit RepositoryBrowserDialog(const QString& title, QWidget* parent = nullptr);

    // Replaces the tree by `root` (taken over) and selects and expands `selected`, or expands the
    // root without one; enables OK.
    void SetTree(QTreeWidgetItem* root, QTreeWidgetItem* selected);
    void ClearTree();
    // A node for the item (text = its name), with one placeholder child when it is not loaded.
    QTreeWidgetItem* MakeNode(const RepositoryItemPtr& item);
    void Attach(QTreeWidgetItem* node, const RepositoryItemPtr& item);
    RepositoryItemPtr ItemOf(const QTreeWidgetItem* node) const;
    QTreeWidgetItem* SelectedNode() const;
    void SetOkEnabled(bool enabled);
    virtual bool ValidateSelection(QTreeWidgetItem* node);

    QTreeWidget* Tree() const { return m_tree; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    static constexpr const char* NothingSelectedMessage = "Choose an entry of the tree, or Cancel.";
    static constexpr const char* PlaceholderText = "Loading...";

signals:
    void ExpandRequested(QTreeWidgetItem* node);

private:
    void Accept();
    void Forget(QTreeWidgetItem* node);

    QTreeWidget* m_tree;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    std::map<const QTreeWidgetItem*, RepositoryItemPtr> m_items;
};

} // namespace vantrel::configuration
