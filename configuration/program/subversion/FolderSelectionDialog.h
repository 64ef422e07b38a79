#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace vantrel::configuration {
class RepositoryBrowser;
class RepositoryTreeDialog;
} // namespace vantrel::configuration

namespace vantrel::setwright {

// A list of repository folders: Add chooses one in the repository's tree, Remove drops the
// selected one; OK (or a double click, or Enter) keeps the list, Cancel (or Escape) drops the edits.
class FolderSelectionDialog : public QDialog {
    Q_OBJECT
public:
    explicit FolderSelectionDialog(const QString& title, QWidget* parent = nullptr);

    void SetBrowser(std::shared_ptr<configuration::RepositoryBrowser> browser);
    // Replaces the entries; selects current when the list holds it.
    void SetSelection(const std::vector<std::string>& folders, const std::string& current = {});
    // The entries in list order.
    std::vector<std::string> GetSelection() const;

    QListWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }
    configuration::RepositoryTreeDialog* TreeDialog() const { return m_tree; }

    // {0} = the folder.
    static constexpr const char* AlreadyListedMessage = "The folder {0} is already in the list.";
    static constexpr const char* NothingSelectedMessage = "Choose the folder of the list to remove.";

private:
    void AddFolder();
    void RemoveFolder();

    QListWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_cancel;
    QPushButton* m_ok;
    configuration::RepositoryTreeDialog* m_tree;
};

} // namespace vantrel::setwright
