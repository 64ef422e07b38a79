/*
 * Moves change groups from the migration database into the window and turns the user's choices
 * into jobs that write back. Navigation and search each find a group id and hand it to ShowGroup,
 * which reads the group, stores it in m_group and m_rows, sorts the rows and rebuilds the list.
 * From then on list item i stands for m_rows[i], which Sort and SetState both rely on. State
 * changes, exports and resets copy what they need from the window, call SetBusy(true), run on
 * m_worker and call SetBusy(false) first thing in their completion callback.
 */
#include "support/MigrationActionsForm.h"

#include "support/FormControls.h"

#include "configuration/common/ControlLayout.h"
#include "platform/core/Files.h"
#include "platform/core/UserPrompt.h"
#include "platform/toolkit/MigrationStatements.h"
#include "support/SessionReset.h"
#include "support/ToolWorker.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

namespace vantrel::support {

namespace S = toolkit::Statements;
using toolkit::ActionState;
using toolkit::SqlParameter;
using namespace form;

namespace {

constexpr const char* Title = "Migration actions";

// The export reads every action of a group, which may take long on a large database.
constexpr std::chrono::seconds ExportTimeout{300};

void Message(const std::string& text, core::PromptLevel level = core::PromptLevel::Information) {
    form::ShowMessage(Title, text, level);
}

// The stored UTC time in local time; text that is not such a time as it stands.
QString LocalTime(const std::string& stored) {
    // A stored value ending in Z is parsed as UTC, so 2024-03-01T10:00:00Z shows as 2024-03-01
    // 12:00:00 on a machine two hours ahead. Milliseconds are accepted but not shown.
    QDateTime time = QDateTime::fromString(Q(stored), Qt::ISODateWithMs);
    if (!time.isValid()) {
        return Q(stored);
    }
    return time.toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
}

QLineEdit* ReadOnlyField(QWidget* parent, const char* name, QRect geometry) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setGeometry(geometry);
    return field;
}

// Enter in the fields must not press a button.
QPushButton* PlainButton(QWidget* parent, const char* text, QRect geometry) {
    QPushButton* button = form::Button(parent, text, geometry);
    button->setAutoDefault(false);
    return button;
}

// The group's four fields, in window order.
struct GroupFields {
    // ReadFields fills these four by position and all are strings, so changing their order here
    // without changing it there would still compile and put texts in the wrong fields.
    std::string Name, Comment, Owner, ChangeTimeUtc;
};

// Leaves all four fields empty when the query finds no row for the group; that is not an error.
// Shared by ShowGroup and WriteExport, so the window and the export file take their fields from
// the same statement.
GroupFields ReadFields(toolkit::DataAccessManager& database, int group) {
    GroupFields fields;
    const auto result =
        database.ExecuteReader(S::ToolChangeGroupFields, {SqlParameter::Int("ChangeGroupId", group)});
    if (!result.Rows.empty()) {
        const auto& row = result.Rows.front();
        fields = {row.Text("Name"), row.Text("Comment"), row.Text("Owner"), row.Text("ChangeTimeUtc")};
    }
    return fields;
}

// Takes the rows in the order the query delivers them; ShowGroup sorts them afterwards. SetState
// also calls this from its worker job to read the states back, so it must not touch the window.
std::vector<ActionRow> ReadRows(toolkit::DataAccessManager& database, int group) {
    std::vector<ActionRow> rows;
    database.ForEachRow(S::ToolActionsOfGroup, {SqlParameter::Int("ChangeGroupId", group)},
                        [&](const toolkit::SqlRow& row) {
                            rows.push_back(ActionRow::FromRow(row));
                            return true;
                        });
    return rows;
}

// Gives both the text shown in a cell and the text SortRows compares, so a column other than the
// id sorts by what the user sees. For the state this means its name, not its number.
QString ColumnText(const ActionRow& row, int column) {
    switch (column) {
    case MigrationActionsForm::IdColumn:
        return QString::number(row.ActionId);
    case MigrationActionsForm::ActionColumn:
        return Q(row.Action);
    case MigrationActionsForm::StateColumn:
        return Q(row.StateText());
    case MigrationActionsForm::FirstItemColumn:
        return Q(row.FirstItem);
    default:
        return Q(row.SecondItem);
    }
}

} // namespace

MigrationActionsForm::MigrationActionsForm(const std::string& configurationPath)
    : m_tool(ToolConfiguration::Open(configurationPath)) {
    setObjectName("MigrationActionsForm");
    setWindowTitle(QString("%1 - %2").arg(Title, Q(configurationPath)));
    resize(700, 520);
    // Set on the one Database object that navigation, search and the worker jobs all use, so the
    // long limit is not confined to the export.
    m_tool.Database->SetCommandTimeout(ExportTimeout);

    Label(this, "Session:", {12, 15, 80, 20});
    m_sessions = new QComboBox(this);
    m_sessions->setObjectName("sessions");
    m_sessions->setGeometry(96, 12, 240, 24);
    Label(this, "Change group:", {352, 15, 96, 20});
    m_groupId = ReadOnlyField(this, "groupId", {452, 12, 100, 24});
    m_groupId->setEnabled(false);
    Label(this, "Name:", {12, 47, 80, 20});
    m_name = ReadOnlyField(this, "name", {96, 44, 240, 24});
    Label(this, "Comment:", {12, 79, 80, 20});
    m_comment = new QPlainTextEdit(this);
    m_comment->setObjectName("comment");
    m_comment->setReadOnly(true);
    m_comment->setGeometry(96, 76, 592, 56);
    Label(this, "Owner:", {12, 143, 80, 20});
    m_owner = ReadOnlyField(this, "owner", {96, 140, 240, 24});
    Label(this, "Time:", {352, 143, 96, 20});
    m_time = ReadOnlyField(this, "time", {452, 140, 236, 24});
    Label(this, "Search:", {12, 175, 80, 20});
    m_search = new QLineEdit(this);
    m_search->setObjectName("search");
    m_search->setGeometry(96, 172, 240, 24);
    m_find = PlainButton(this, "Search", {344, 171, 80, 26});
    m_current = PlainButton(this, "Current", {432, 171, 80, 26});
    m_back = PlainButton(this, "< Back", {520, 171, 80, 26});
    m_forward = PlainButton(this, "Forward >", {608, 171, 80, 26});
    m_setNoMapping = PlainButton(this, "Set NoWorkspaceMapping", {12, 205, 180, 26});
    m_setDefault = PlainButton(this, "Set Default", {200, 205, 110, 26});
    m_export = PlainButton(this, "Export...", {318, 205, 90, 26});
    m_reset = PlainButton(this, "Reset session...", {416, 205, 130, 26});

    m_actions = new QTreeWidget(this);
    m_actions->setObjectName("actions");
    m_actions->setGeometry(12, 240, 690, 297);
    m_actions->setColumnCount(5);
    m_actions->setHeaderLabels({"ActionId", "Action", "State", "FirstItem", "SecondItem"});
    const int widths[] = {60, 60, 60, 80, 300};
    for (int column = 0; column < 5; ++column) {
        m_actions->setColumnWidth(column, widths[column]);
    }
    m_actions->setRootIsDecorated(false);
    m_actions->setAllColumnsShowFocus(true);
    m_actions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_actions->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_actions->setUniformRowHeights(true);
    // Clickable sections are what make the header emit sectionClicked, which is connected to Sort.
    // The widget's own sorting stays off: it would move the items without moving m_rows, and the
    // two would no longer match by index.
    m_actions->header()->setSectionsClickable(true);
    m_actions->header()->setStretchLastSection(false);
    m_actions->header()->setSortIndicatorShown(false);
    // Check boxes change by Space or a double click only (see eventFilter): a plain click selects.
    m_actions->installEventFilter(this);
    // Mouse events arrive at the viewport and key presses at the list itself, so eventFilter has
    // to watch both objects.
    m_actions->viewport()->installEventFilter(this);

    auto* layout = new configuration::GridLayout(this, -14, -31);
    layout->AddRow({m_actions});
    layout->Arrange();

    // Each session gets an entry in m_converters, with an empty provider type when its provider is
    // not found. Reset looks the type up here by the id shown in the combo box.
    for (const auto& session : m_tool.Configuration->VC()->Sessions) {
        m_sessions->addItem(Q(session.Id));
        const auto* provider = m_tool.Configuration->FindProvider(session.ProviderId);
        m_converters[session.Id] = provider ? provider->ProviderType : std::string();
    }
    m_sessions->setCurrentIndex(0);

    m_worker = new ToolWorker(this);
    connect(m_current, &QPushButton::clicked, this, &MigrationActionsForm::ShowCurrent);
    connect(m_forward, &QPushButton::clicked, this, [this] { Step(true); });
    connect(m_back, &QPushButton::clicked, this, [this] { Step(false); });
    connect(m_find, &QPushButton::clicked, this, &MigrationActionsForm::Search);
    connect(m_setNoMapping, &QPushButton::clicked, this,
            [this] { SetState(ActionState::NoWorkspaceMapping); });
    connect(m_setDefault, &QPushButton::clicked, this, [this] { SetState(ActionState::Default); });
    connect(m_export, &QPushButton::clicked, this, &MigrationActionsForm::Export);
    connect(m_reset, &QPushButton::clicked, this, &MigrationActionsForm::Reset);
    connect(m_actions->header(), &QHeaderView::sectionClicked, this, &MigrationActionsForm::Sort);
    // Matches the initial m_group of 0, meaning no group. Nothing is read from the database for
    // display until the user navigates or searches, or Show is called.
    m_groupId->setText("0");
}

MigrationActionsForm::~MigrationActionsForm() {
    // The worker is a child object, which the QWidget base destroys only after this class's own
    // members are gone. Waiting here ends a running job while m_tool and the widgets its
    // completion uses still exist.
    m_worker->CancelAndWait();
}

std::string MigrationActionsForm::Session() const {
    return m_sessions->currentText().toStdString();
}

// Wraps the single value in a one-cell SqlRow to reuse that class's integer conversion. A
// statement without a result gives 0, which callers treat as "no such group".
int MigrationActionsForm::ReadGroupId(std::string_view statement, std::vector<SqlParameter> parameters) {
    const auto value = m_tool.Database->ExecuteScalar(statement, parameters);
    return value ? toolkit::SqlRow(nullptr, {*value}).Int(0) : 0;
}

// Tries the session's starting group, then its first group. If both give 0, ShowGroup(0) empties
// the window. Forgetting the last search makes the next one begin at the start, even with the same
// text.
void MigrationActionsForm::ShowCurrent() {
    m_lastSearch.clear();
    try {
        const auto session = SqlParameter::Text("SessionId", Session());
        int group = ReadGroupId(S::ToolStartingGroup, {session});
        if (group == 0) {
            group = ReadGroupId(S::ToolFirstGroup, {session});
        }
        ShowGroup(group, "reading the current change group");
    } catch (const std::exception& failure) {
        // Reached only when looking up the id fails. ShowGroup catches and reports its own read
        // failures, so one failure does not bring up two messages.
        Message(std::string("The current change group cannot be read: ") + failure.what(),
                core::PromptLevel::Error);
    }
}

// Asks for the neighbour of m_group within the selected session. Like ShowCurrent, it drops the
// remembered search text, so a search after stepping starts over instead of continuing from the
// group stepped to.
void MigrationActionsForm::Step(bool forward) {
    m_lastSearch.clear();
    try {
        const int group = ReadGroupId(
            forward ? S::ToolNextGroup : S::ToolPreviousGroup,
            {SqlParameter::Text("SessionId", Session()), SqlParameter::Int("ChangeGroupId", m_group)});
        // At either end there is no neighbour, so the group on display is read again and stays.
        // This also refreshes it: states the migration has changed meanwhile appear, and the check
        // marks are lost with the rebuilt list.
        ShowGroup(group == 0 ? m_group : group, "stepping through the change groups");
    } catch (const std::exception& failure) {
        Message(std::string("The next change group cannot be read: ") + failure.what(),
                core::PromptLevel::Error);
    }
}

void MigrationActionsForm::Search() {
    const std::string text = m_search->text().toStdString();
    if (text.empty()) {
        Message("Enter the text to search the change groups' names, comments and owners for.");
        return;
    }
    // A new text searches from the start; the same text again steps to its next match.
    const int from = text == m_lastSearch ? m_group : 0;
    try {
        const int found =
            ReadGroupId(S::ToolSearchNextGroup,
                        {SqlParameter::Text("SessionId", Session()), SqlParameter::Int("ChangeGroupId", from),
                         SqlParameter::Text("Pattern", toolkit::LikeContains(text))});
        m_lastSearch = text;
        // With no further match the group the search started from is shown again, so the last
        // match stays in view. A new text without a match started from 0, so the window is
        // emptied.
        ShowGroup(found == 0 ? from : found, "searching the change groups");
    } catch (const std::exception& failure) {
        Message(std::string("The search failed: ") + failure.what(), core::PromptLevel::Error);
    }
}

// `operation` completes the sentence "Failed ...", as in "Failed searching the change groups:
// ...", so callers pass a phrase such as "reading the current change group".
void MigrationActionsForm::ShowGroup(int group, const char* operation) {
    GroupFields fields;
    std::vector<ActionRow> rows;
    // Both reads go into locals, and no member or widget changes until both have succeeded.
    // Otherwise a failure in the second read would leave one group's fields above another group's
    // actions. Group 0 skips the queries and shows empty fields and an empty list.
    try {
        if (group != 0) {
            fields = ReadFields(*m_tool.Database, group);
            rows = ReadRows(*m_tool.Database, group);
        }
    } catch (const std::exception& failure) {
        // The group and rows shown before stay.
        Message(std::string("Failed ") + operation + ": " + failure.what(), core::PromptLevel::Error);
        return;
    }
    m_group = group;
    m_groupId->setText(QString::number(group));
    m_name->setText(Q(fields.Name));
    m_comment->setPlainText(Q(fields.Comment));
    m_owner->setText(Q(fields.Owner));
    m_time->setText(group == 0 ? QString() : LocalTime(fields.ChangeTimeUtc));
    m_rows = std::move(rows);
    // Sorting must come before FillList, which creates the items in the order of m_rows. The
    // column and direction chosen earlier carry over from group to group.
    SortRows();
    FillList();
}

// Reorders m_rows only, so a caller must follow it with FillList before anything uses list
// positions again.
void MigrationActionsForm::SortRows() {
    const int column = m_sortColumn;
    // The sort is stable, so rows equal in the chosen column keep their earlier order: sorting by
    // id and then by Action leaves the ids ascending within each action. Descending tests order >
    // 0 instead of negating the ascending test, because equal rows must compare false both ways
    // for a valid ordering.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const ActionRow& a, const ActionRow& b) {
        int order;
        // Also covers the initial m_sortColumn of -1, so a list whose header was never clicked is
        // ordered by ascending id.
        if (column <= IdColumn) {
            // By number: as text, 10 would come before 9.
            order = a.ActionId < b.ActionId ? -1 : (a.ActionId > b.ActionId ? 1 : 0);
        } else {
            order = ColumnText(a, column).compare(ColumnText(b, column));
        }
        return m_descending ? order > 0 : order < 0;
    });
}

void MigrationActionsForm::Sort(int column) {
    // A click on the current column reverses it; another column starts ascending. As m_sortColumn
    // begins at -1, the first click on ActionId changes it to 0 and keeps the ascending order, and
    // only the second click reverses it.
    if (column == m_sortColumn) {
        m_descending = !m_descending;
    } else {
        m_sortColumn = column;
        m_descending = false;
    }
    // FillList deletes the items and their check marks with them, so the checked ids are saved
    // first and matched again afterwards. Ids are used because positions change in the sort. The
    // selection is not restored.
    const auto checked = CheckedIds();
    SortRows();
    FillList();
    const std::set<std::int64_t> keep(checked.begin(), checked.end());
    for (int i = 0; i < m_actions->topLevelItemCount(); ++i) {
        if (keep.count(m_rows[static_cast<std::size_t>(i)].ActionId)) {
            m_actions->topLevelItem(i)->setCheckState(IdColumn, Qt::Checked);
        }
    }
}

// Builds one unchecked item per row, in row order, which sets up the match between item i and
// m_rows[i]. Any code that adds, removes or reorders rows has to call this afterwards.
void MigrationActionsForm::FillList() {
    m_actions->clear();
    QList<QTreeWidgetItem*> items;
    for (const auto& row : m_rows) {
        auto* item = new QTreeWidgetItem;
        for (int column = IdColumn; column <= SecondItemColumn; ++column) {
            item->setText(column, ColumnText(row, column));
        }
        // Shown, but not user-checkable: the list itself toggles checks (Space, double click).
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(IdColumn, Qt::Unchecked);
        items.push_back(item);
    }
    // The items are created without a parent; adding them hands them to the list, whose clear()
    // deletes them on the next fill.
    m_actions->addTopLevelItems(items);
}

// The first item decides for all, so a mixed selection ends up uniform instead of each item
// flipping. If the first is unchecked and two others are checked, all three end up checked.
void MigrationActionsForm::ToggleChecks(const std::vector<QTreeWidgetItem*>& items) {
    if (items.empty() || !items.front()) {
        return;
    }
    const Qt::CheckState state =
        items.front()->checkState(IdColumn) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    for (auto* item : items) {
        item->setCheckState(IdColumn, state);
    }
}

std::vector<std::int64_t> MigrationActionsForm::CheckedIds() const {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < m_actions->topLevelItemCount(); ++i) {
        const auto* item = m_actions->topLevelItem(i);
        if (item->checkState(IdColumn) == Qt::Checked) {
            // The id is parsed back from the cell's text, so that column has to stay a plain
            // decimal number as ColumnText writes it. A prefix or digit grouping would make the
            // conversion return 0.
            ids.push_back(item->text(IdColumn).toLongLong());
        }
    }
    return ids;
}

// Copies the checked rows, not the selected ones, as tab-separated lines in list order. State
// comes before Action here, unlike in the window. With nothing checked the clipboard keeps its
// content.
void MigrationActionsForm::CopyCheckedRows() {
    QStringList lines;
    for (int i = 0; i < m_actions->topLevelItemCount(); ++i) {
        const auto* item = m_actions->topLevelItem(i);
        if (item->checkState(IdColumn) == Qt::Checked) {
            lines << QStringList{item->text(IdColumn), item->text(StateColumn), item->text(ActionColumn),
                                 item->text(FirstItemColumn), item->text(SecondItemColumn)}
                         .join('\t');
        }
    }
    if (!lines.isEmpty()) {
        QApplication::clipboard()->setText(lines.join('\n') + '\n');
    }
}

// Returning true keeps the list from handling the event as well. A double click on empty space or
// with another button, and Space with a modifier such as Ctrl, go on to the default handling.
bool MigrationActionsForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_actions->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (auto* item = m_actions->itemAt(mouse->position().toPoint());
            item && mouse->button() == Qt::LeftButton) {
            m_actions->setCurrentItem(item);
            ToggleChecks({item});
            return true;
        }
    }
    if (watched == m_actions && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            std::vector<QTreeWidgetItem*> items;
            // The current item goes first because ToggleChecks takes the new state from the front
            // item. It is included even when not selected, and skipped in the loop below so that
            // it is not added twice.
            QTreeWidgetItem* current = m_actions->currentItem();
            if (current) {
                items.push_back(current);
            }
            for (auto* item : m_actions->selectedItems()) {
                if (item != current) {
                    items.push_back(item);
                }
            }
            ToggleChecks(items);
            return true;
        }
        if (key->matches(QKeySequence::SelectAll)) {
            m_actions->selectAll();
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            CopyCheckedRows();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Works in three steps: picks the eligible checked actions and asks for consent, updates them on
// the worker, then brings the list up to date from what the database returned.
void MigrationActionsForm::SetState(ActionState state) {
    const auto checked = CheckedIds();
    const std::set<std::int64_t> ids(checked.begin(), checked.end());
    std::vector<std::int64_t> candidates;
    for (const auto& row : m_rows) {
        // Leaves out completed actions and those already in the wanted state. With three actions
        // checked, one of them Completed and one already in that state, the question speaks of 1
        // action.
        if (ids.count(row.ActionId) && row.State != ActionState::Completed && row.State != state) {
            candidates.push_back(row.ActionId);
        }
    }
    const std::string name(toolkit::ActionStateName(state));
    if (candidates.empty()) {
        Message("None of the checked actions can be set to " + name +
                ": check actions that are neither Completed nor " + name + " already.");
        return;
    }
    const std::string question = "Set " + std::to_string(candidates.size()) +
                                 (candidates.size() == 1 ? " action" : " actions") + " to " + name + "?";
    if (core::UserPrompt::Current()->AskYesNo(Title, question) != core::PromptAnswer::Yes) {
        return;
    }
    // Carries results from the job to the completion callback. It is held by a shared_ptr because
    // both lambdas outlive this call, which returns as soon as the job is started.
    struct Outcome {
        std::vector<ActionRow> ReadBack;
        std::size_t Unchanged = 0;
    };
    auto outcome = std::make_shared<Outcome>();
    auto database = m_tool.Database;
    // The group is copied here because the job runs on another thread and must not read the
    // window's members. ReadRows in the job then reads this group, whatever m_group holds by then.
    const int group = m_group;
    SetBusy(true);
    m_worker->Start(
        [database, group, candidates, state, outcome](ToolWorker::Context&) {
            // All updates share one transaction, committed only after the rows were read back. An
            // exception at any point skips the Commit, which is what the "nothing was changed"
            // message rests on.
            toolkit::DataAccessManager::Transaction transaction(*database);
            for (const auto id : candidates) {
                // Leaves an action alone that the migration completed since it was listed.
                if (database->ExecuteNonQuery(S::ToolSetActionState,
                                              {SqlParameter::Int("State", static_cast<int>(state)),
                                               SqlParameter::Int("ActionId", id)}) == 0) {
                    ++outcome->Unchanged;
                }
            }
            // Read before the Commit but inside the same transaction, so it includes the updates
            // just made, and a failed read also prevents them from being committed.
            outcome->ReadBack = ReadRows(*database, group);
            transaction.Commit();
        },
        {},
        [this, outcome, name](const ToolWorker::Outcome& result) {
            SetBusy(false);
            if (result.Failed) {
                Message("The states could not be set; nothing was changed: " + result.Error,
                        core::PromptLevel::Error);
                return;
            }
            // The states as the database now holds them.
            std::map<std::int64_t, ActionState> states;
            for (const auto& row : outcome->ReadBack) {
                states[row.ActionId] = row.State;
            }
            // States are matched by id because the header stays clickable during the job and a
            // click may have reordered the list. Index i still pairs item and row, since Sort
            // rebuilds both. Only the state cell is rewritten: check marks and positions stay,
            // even when the list is sorted by State.
            for (int i = 0; i < m_actions->topLevelItemCount(); ++i) {
                auto& row = m_rows[static_cast<std::size_t>(i)];
                if (const auto found = states.find(row.ActionId); found != states.end()) {
                    row.State = found->second;
                    m_actions->topLevelItem(i)->setText(StateColumn, Q(row.StateText()));
                }
            }
            if (outcome->Unchanged > 0) {
                Message(std::to_string(outcome->Unchanged) +
                            (outcome->Unchanged == 1 ? " action was" : " actions were") +
                            " left unchanged: the migration completed " +
                            (outcome->Unchanged == 1 ? "it" : "them") + " since the list was read.",
                        core::PromptLevel::Warning);
            }
        });
}

// Static and free of widgets, because Export runs it on the worker. It reads the database afresh
// instead of using m_rows, so the file can hold columns and states the list does not show.
void MigrationActionsForm::WriteExport(toolkit::DataAccessManager& database, int group,
                                       const std::string& path) {
    const std::filesystem::path file(path);
    // A bare file name has no parent path and needs no folder. The error_code overload lets the
    // exception name the folder along with the system's reason.
    if (file.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error) {
            throw std::runtime_error("The folder " + file.parent_path().string() +
                                     " cannot be made: " + error.message());
        }
    }
    const GroupFields fields = ReadFields(database, group);
    pugi::xml_document document;
    // Without a declaration node pugixml would write a default one that does not state the
    // encoding. The encoding named here has to agree with the one passed to save.
    auto declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    auto root = document.append_child(ExportRoot);
    root.append_child("ChangeGroupId").text().set(std::to_string(group).c_str());
    root.append_child("Name").text().set(fields.Name.c_str());
    root.append_child("Comment").text().set(fields.Comment.c_str());
    root.append_child("Owner").text().set(fields.Owner.c_str());
    root.append_child("ChangeTimeUtc").text().set(fields.ChangeTimeUtc.c_str());
    auto actions = root.append_child(ExportActions);
    database.ForEachRow(S::ToolExportActions, {SqlParameter::Int("ChangeGroupId", group)},
                        [&](const toolkit::SqlRow& row) {
                            // Each column becomes a child element named after it, so the query's
                            // column names are part of the file format: renaming one there renames
                            // the element here.
                            auto action = actions.append_child(ExportAction);
                            for (std::size_t i = 0; i < row.Size(); ++i) {
                                action.append_child(row.Columns()[i].c_str()).text().set(row.Text(i).c_str());
                            }
                            return true;
                        });
    // The whole document is first built in memory, so a query that fails halfway throws before the
    // target file is touched.
    std::ostringstream text;
    document.save(text, "", pugi::format_raw, pugi::encoding_utf8);
    core::WriteFileAtomically(path, text.str());
}

void MigrationActionsForm::Export() {
    const QString path = QFileDialog::getSaveFileName(this, "Export the change group", QString(),
                                                      "Change group export (*.xml)", nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) {
        return;
    }
    auto database = m_tool.Database;
    const int group = m_group;
    const std::string file = path.toStdString();
    SetBusy(true);
    // The job captures copies and no `this`, while the completion callback captures `this` for the
    // widgets. Only a failure is reported; a successful export just enables the buttons again.
    m_worker->Start([database, group, file](ToolWorker::Context&) { WriteExport(*database, group, file); },
                    {},
                    [this, file](const ToolWorker::Outcome& result) {
                        SetBusy(false);
                        if (result.Failed) {
                            Message("The change group could not be exported to " + file + ": " + result.Error,
                                    core::PromptLevel::Error);
                        }
                    });
}

void MigrationActionsForm::Reset() {
    if (core::UserPrompt::Current()->AskYesNo(
            Title, "Remove every unfinished change group of the session and rewind its analysis to the "
                   "last migrated change?") != core::PromptAnswer::Yes) {
        return;
    }
    // The list is emptied before the job starts, because its rows may belong to a group the reset
    // removes. They are not put back if the reset fails; navigating reads them again.
    m_rows.clear();
    FillList();
    auto database = m_tool.Database;
    const std::string session = Session();
    const auto found = m_converters.find(session);
    const std::string type = found == m_converters.end() ? std::string() : found->second;
    // The job writes the count of removed groups here and the completion callback reads it, after
    // checking that the job did not fail.
    auto removed = std::make_shared<int>(0);
    SetBusy(true);
    m_worker->Start([database, session, type, removed](
                        ToolWorker::Context&) { *removed = SessionReset::Run(*database, session, type); },
                    {},
                    [this, removed](const ToolWorker::Outcome& result) {
                        SetBusy(false);
                        if (result.Failed) {
                            Message("The session was not reset: " + result.Error, core::PromptLevel::Error);
                            return;
                        }
                        Message("Reset: " + std::to_string(*removed) + " change groups removed.");
                    });
}

// Disabling the buttons prevents a second job and keeps navigation from querying while a job uses
// the same database object. The session box is locked too, but the list stays usable for sorting,
// checking and copying. A new button that reads or writes the database belongs in this list.
void MigrationActionsForm::SetBusy(bool busy) {
    for (auto* button :
         {m_current, m_forward, m_back, m_find, m_setNoMapping, m_setDefault, m_export, m_reset}) {
        button->setEnabled(!busy);
    }
    m_sessions->setEnabled(!busy);
}

} // namespace vantrel::support
