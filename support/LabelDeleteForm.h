#pragma once

#include "support/LabelNameList.h"
#include "support/TfsServerPicker.h"

#include <QWidget>

#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vantrel::support {

class ToolWorker;

// Lists the labels of a TFS server by name pattern and scope and deletes the chosen ones, after a
// question that names every label (name and scope) the deletion will remove.
class LabelDeleteForm : public QWidget {
    Q_OBJECT
public:
    LabelDeleteForm();
    ~LabelDeleteForm() override;

    static constexpr const char* Title = "Label delete";
    static constexpr const char* DefaultPattern = "*";
    static constexpr const char* DefaultScope = "$/";
    // {0} = the pattern, {1} = the server's message.
    static constexpr const char* SearchFailedMessage = LabelNameList::SearchFailedMessage;
    static constexpr const char* NoSelectionMessage = "Select the labels to delete in the list.";
    // {0} = the number of labels, {1} = one "name@scope" per line.
    static constexpr const char* ConfirmQuestion = "Delete these {0} labels for good?\n\n{1}";
    // {0} = the number deleted, {1} = the label that failed, {2} = the server's message,
    // {3} = how many were not tried.
    static constexpr const char* FailedMessage =
        "{0} labels deleted. Deleting {1} failed: {2}\nIt and the {3} labels after it are still listed.";

    QLineEdit* Pattern() const { return m_pattern; }
    QLineEdit* Scope() const { return m_scope; }
    QListWidget* Names() const { return m_names; }
    QLabel* Status() const { return m_status; }
    QPushButton* SearchButton() const { return m_search; }
    QPushButton* DeleteButton() const { return m_delete; }
    ToolWorker* Worker() const { return m_worker; }

signals:
    // A deletion has ended (or was answered No), its messages answered.
    void Done();

private:
    void Search();
    void Delete();
    void Finish(const std::string& status);

    TfsServerPicker m_picker;
    QLineEdit* m_pattern;
    QLineEdit* m_scope;
    QListWidget* m_names;
    QLabel* m_status;
    QPushButton* m_search;
    QPushButton* m_delete;
    ToolWorker* m_worker;
};

} // namespace vantrel::support
