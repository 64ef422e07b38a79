#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace vantrel::support {

// Lets the user pick one tool of the registry. OK is not the default button, so Enter in a list
// without a selection does nothing; Escape cancels.
class ToolChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit ToolChooserDialog(QWidget* owner = nullptr);

    // Filled by the caller before the dialog is shown.
    QStringList ToolNames;
    // The selected name, or empty when nothing is selected.
    QString SelectedTool() const;

    QListWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    static constexpr const char* Title = "Open a tool";
    static constexpr const char* NoSelection = "Choose a tool in the list first.";

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AcceptSelection(bool askWhenNone);

    QListWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_filled = false;
};

} // namespace vantrel::support
