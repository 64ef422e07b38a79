#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace vantrel::configuration {

// Picks one name from a list (a module, depot or project of a connection page). OK needs a
// selection; Enter is OK, Escape is Cancel, a double click is OK.
class ListChoiceDialog : public QDialog {
    Q_OBJECT
public:
    explicit ListChoiceDialog(const QString& title, QWidget* parent = nullptr);

    void ClearItems();
    // Replaces the items; selects `current` when it is listed, else nothing.
    void Fill(const std::vector<std::string>& items, const std::string& current);
    std::optional<std::string> Selected() const;

    QListWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    static const char* NothingSelectedMessage();

private:
    void AcceptChoice();

    QListWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace vantrel::configuration
