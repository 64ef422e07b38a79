#pragma once

#include "support/ActionRow.h"
#include "support/ToolConfiguration.h"

#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vantrel::support {

class ToolWorker;

// Shows one session's change groups and their migration actions, one group at a time, sets the
// state of chosen actions, exports a group with its actions to an XML file and resets the session
// for its converter. Navigation reads one indexed group on the window thread; the state change,
// the export and the reset run on the window's worker, with every button disabled meanwhile.
class MigrationActionsForm : public QWidget {
    Q_OBJECT
public:
    explicit MigrationActionsForm(const std::string& configurationPath);
    ~MigrationActionsForm() override;

    // The list's columns.
    enum Column { IdColumn = 0, ActionColumn, StateColumn, FirstItemColumn, SecondItemColumn };
    // Element names of the export file.
    static constexpr const char* ExportRoot = "ChangeGroupExport";
    static constexpr const char* ExportActions = "Actions";
    static constexpr const char* ExportAction = "Action";

    QComboBox* Sessions() const { return m_sessions; }
    QLineEdit* GroupIdField() const { return m_groupId; }
    QLineEdit* NameField() const { return m_name; }
    QPlainTextEdit* CommentField() const { return m_comment; }
    QLineEdit* OwnerField() const { return m_owner; }
    QLineEdit* TimeField() const { return m_time; }
    QLineEdit* SearchText() const { return m_search; }
    QTreeWidget* Actions() const { return m_actions; }
    QPushButton* CurrentButton() const { return m_current; }
    QPushButton* ForwardButton() const { return m_forward; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* SearchButton() const { return m_find; }
    QPushButton* NoMappingButton() const { return m_setNoMapping; }
    QPushButton* DefaultButton() const { return m_setDefault; }
    QPushButton* ExportButton() const { return m_export; }
    QPushButton* ResetButton() const { return m_reset; }
    ToolWorker* Worker() const { return m_worker; }

    int CurrentGroup() const { return m_group; }
    // Shows the group with that id (0: none), as the navigation buttons do.
    void Show(int group) { ShowGroup(group, "showing the change group"); }
    const std::vector<ActionRow>& Rows() const { return m_rows; }
    // The provider type ("module:Class") of each session.
    const std::map<std::string, std::string>& Converters() const { return m_converters; }

    // Writes the export file of a group: the group's fields as stored and every column of its
    // actions, atomically, so a failure leaves no partial file and an earlier export as it was.
    // Creates the file's folder when missing. Throws naming what failed.
    static void WriteExport(toolkit::DataAccessManager& database, int group, const std::string& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCurrent();
    void Step(bool forward);
    void Search();
    void SetState(toolkit::ActionState state);
    void Export();
    void Reset();

    // Reads the group and its actions, then shows them; on a failure shows the operation's message
    // and leaves the window as it was.
    void ShowGroup(int group, const char* operation);
    void FillList();
    void Sort(int column);
    void SortRows();
    void ToggleChecks(const std::vector<QTreeWidgetItem*>& items);
    void CopyCheckedRows();
    std::vector<std::int64_t> CheckedIds() const;
    // The group id a statement returns (0 for none or null).
    int ReadGroupId(std::string_view statement, std::vector<toolkit::SqlParameter> parameters);
    void SetBusy(bool busy);
    std::string Session() const;

    ToolConfiguration m_tool;
    std::map<std::string, std::string> m_converters;
    int m_group = 0;
    std::string m_lastSearch;
    std::vector<ActionRow> m_rows;
    int m_sortColumn = -1;
    bool m_descending = false;

    QComboBox* m_sessions;
    QLineEdit* m_groupId;
    QLineEdit* m_name;
    QPlainTextEdit* m_comment;
    QLineEdit* m_owner;
    QLineEdit* m_time;
    QLineEdit* m_search;
    QTreeWidget* m_actions;
    QPushButton* m_current;
    QPushButton* m_forward;
    QPushButton* m_back;
    QPushButton* m_find;
    QPushButton* m_setNoMapping;
    QPushButton* m_setDefault;
    QPushButton* m_export;
    QPushButton* m_reset;
    ToolWorker* m_worker;
};

} // namespace vantrel::support
