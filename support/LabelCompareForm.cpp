/*
 * Builds the window that compares two labels, or a series of label pairs, and drives each run as a
 * chain of worker jobs. The compare buttons turn the fields into pairs, StartComparing stores them
 * as run state, and CompareNext starts one job at a time. A job's completion hands the result to
 * Compared, which counts and reports it, then calls CompareNext again until the pairs run out. A
 * started run ends in Finish, which frees the buttons and emits Done.
 */
#include "support/LabelCompareForm.h"

#include "support/FormControls.h"

#include "configuration/common/ResourceStrings.h"
#include "platform/core/Text.h"
#include "platform/core/UserPrompt.h"
#include "support/LabelComparison.h"
#include "support/QtSafeVersionControlServer.h"
#include "support/ToolWorker.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableWidget>

namespace vantrel::support {

using namespace form;

namespace {

void Message(const std::string& text, core::PromptLevel level = core::PromptLevel::Information) {
    form::ShowMessage(LabelCompareForm::Title, text, level);
}

// A result row sorts by its hidden server path as the server orders paths.
class PathCell : public QTableWidgetItem {
public:
    explicit PathCell(const std::string& path) : QTableWidgetItem(Q(path)) {}
    // Qt's sort calls this in place of its own text comparison. Column 0 holds only PathCells, so
    // both texts are server paths.
    bool operator<(const QTableWidgetItem& other) const override {
        return tfs::VersionControlPath::Compare(text().toStdString(), other.text().toStdString()) < 0;
    }
};

constexpr int Left = 12;
constexpr int ResultsTop = 262;

} // namespace

LabelCompareForm::LabelCompareForm() : m_picker(this) {
    setObjectName("LabelCompareForm");
    setWindowTitle(Title);
    resize(640, 520);

    Label(this, "First path:", {Left, 15, 90, 20});
    m_firstPath = Field(this, "firstPath", {106, 12, 300, 24});
    Label(this, "Label:", {418, 15, 50, 20});
    m_firstLabel = Field(this, "firstLabel", {470, 12, 158, 24});
    Label(this, "Second path:", {Left, 45, 90, 20});
    m_secondPath = Field(this, "secondPath", {106, 42, 300, 24});
    Label(this, "Label:", {418, 45, 50, 20});
    m_secondLabel = Field(this, "secondLabel", {470, 42, 158, 24});
    Label(this, "Prefix:", {Left, 75, 90, 20});
    m_prefix = Field(this, "prefix", {106, 72, 160, 24});
    m_compare = Button(this, "Compare", {380, 71, 120, 26});
    m_compareMany = Button(this, "Compare many", {508, 71, 120, 26});
    Label(this, "Search:", {Left, 105, 90, 20});
    m_pattern = Field(this, "pattern", {106, 102, 160, 24});
    m_search = Button(this, "Search", {274, 101, 80, 26});
    m_cancel = Button(this, "Cancel", {508, 101, 120, 26});
    m_cancel->setEnabled(false);

    m_names = new QListWidget(this);
    m_names->setObjectName("names");
    m_names->setGeometry(106, 132, 522, 96);
    m_names->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_status = new QLabel(this);
    m_status->setObjectName("status");
    m_status->setGeometry(Left, 236, 616, 20);

    // No geometry is set here: resizeEvent places the table, and Qt delivers a resize event before
    // the window is first shown.
    m_results = new QTableWidget(0, 3, this);
    m_results->setObjectName("results");
    m_results->setHorizontalHeaderLabels({"Path", "First", "Second"});
    m_results->setColumnHidden(0, true);
    m_results->setShowGrid(true);
    m_results->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->verticalHeader()->setVisible(false);
    m_results->setWordWrap(false);

    m_worker = new ToolWorker(this);
    connect(m_search, &QPushButton::clicked, this, &LabelCompareForm::Search);
    connect(m_compare, &QPushButton::clicked, this, &LabelCompareForm::CompareOne);
    connect(m_compareMany, &QPushButton::clicked, this, &LabelCompareForm::CompareMany);
    connect(m_cancel, &QPushButton::clicked, m_worker, &ToolWorker::Cancel);
}

// The job uses a server pointer obtained through m_picker and its completion uses this window, so
// the worker must stop before the members are destroyed.
LabelCompareForm::~LabelCompareForm() {
    m_worker->CancelAndWait();
}

void LabelCompareForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The list keeps a margin of its left offset plus 4 on both sides; its two shown columns
    // share its width.
    const int margin = Left + 4;
    // At the initial 640 by 520 the table is 640 - 32 = 608 wide and 520 - 262 - 16 = 242 high,
    // and each column gets 304 - 5 = 299. The lower bounds keep the size positive in a very small
    // window.
    const int width = std::max(100, this->width() - 2 * margin);
    m_results->setGeometry(margin, ResultsTop, width, std::max(60, height() - ResultsTop - margin));
    m_results->setColumnWidth(1, width / 2 - 5);
    m_results->setColumnWidth(2, width / 2 - 5);
}

std::vector<std::string> LabelCompareForm::ResultRows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < m_results->rowCount(); ++row) {
        rows.push_back(m_results->item(row, 1)->text().toStdString() + "\t" +
                       m_results->item(row, 2)->text().toStdString());
    }
    return rows;
}

// The start buttons stay disabled from StartComparing to Finish, also while a message is open
// between pairs; a second run would overwrite m_pairs and m_next under the first.
void LabelCompareForm::SetRunning(bool running) {
    m_search->setEnabled(!running);
    m_compare->setEnabled(!running);
    m_compareMany->setEnabled(!running);
    m_cancel->setEnabled(running);
}

void LabelCompareForm::Search() {
    const std::string pattern = core::Trim(m_pattern->text().toStdString());
    if (pattern.empty()) {
        Message(BlankPatternMessage, core::PromptLevel::Warning);
        return;
    }
    auto* server = m_picker.VersionControlServer();
    if (!server) {
        return;
    }
    LabelNameList::Fill(*server, pattern, "", *m_names, *m_status, Title);
}

void LabelCompareForm::CompareOne() {
    const std::string first = core::Trim(m_firstLabel->text().toStdString());
    const std::string second = core::Trim(m_secondLabel->text().toStdString());
    m_results->setRowCount(0);
    if (first.empty() || second.empty() || PathsBlank()) {
        Message(BlankFieldsMessage, core::PromptLevel::Warning);
        return;
    }
    auto* server = m_picker.VersionControlServer();
    if (!server) {
        return;
    }
    StartComparing(*server, false, {Pair{first + " / " + second, first, second}});
}

void LabelCompareForm::CompareMany() {
    m_results->setRowCount(0);
    if (PathsBlank()) {
        Message(BlankFieldsMessage, core::PromptLevel::Warning);
        return;
    }
    auto* server = m_picker.VersionControlServer();
    if (!server) {
        return;
    }
    std::vector<Pair> pairs;
    // The prefix is taken untrimmed: with "old-" the selected name R1 is compared with old-R1. An
    // empty prefix compares the same name under both paths.
    const std::string prefix = m_prefix->text().toStdString();
    for (const auto* item : m_names->selectedItems()) {
        const std::string name = item->text().toStdString();
        pairs.push_back({name, name, prefix + name});
    }
    if (pairs.empty()) {
        Message(NoSelectionMessage, core::PromptLevel::Warning);
    }
    StartComparing(*server, true, std::move(pairs));
}

bool LabelCompareForm::PathsBlank() const {
    return core::Trim(m_firstPath->text().toStdString()).empty() ||
           core::Trim(m_secondPath->text().toStdString()).empty();
}

void LabelCompareForm::StartComparing(tfs::VersionControlServer& server, bool many, std::vector<Pair> pairs) {
    m_server = &server;
    m_many = many;
    m_pairs = std::move(pairs);
    m_next = 0;
    m_differing = m_onlyItems = 0;
    // Copied so that edits to the fields during the run do not change later pairs. The text is
    // stored untrimmed; LabelComparison::Read trims and normalises it.
    m_firstRoot = m_firstPath->text().toStdString();
    m_secondRoot = m_secondPath->text().toStdString();
    SetRunning(true);
    CompareNext();
}

void LabelCompareForm::CompareNext() {
    if (m_next >= m_pairs.size()) {
        if (m_many) {
            // With 5 pairs of which 2 differ, one of them by missing items alone, the summary gets
            // 5, 2 and 1.
            if (m_differing == 0) {
                Message(NoneDifferMessage);
            } else {
                Message(Format(SummaryMessage, {std::to_string(m_pairs.size()), std::to_string(m_differing),
                                                std::to_string(m_onlyItems)}));
            }
        }
        Finish(m_differing == 0 ? "The labels agree." : "The labels differ.");
        return;
    }
    // The index moves on before the job starts, so it doubles as the count from 1 in the status
    // text: the first of three pairs shows (1 of 3).
    const Pair pair = m_pairs[m_next++];
    m_status->setText(Q("Comparing " + pair.Name + " (" + std::to_string(m_next) + " of " +
                        std::to_string(m_pairs.size()) + ")..."));
    // Shared by both lambdas: the job fills it and the completion reads it afterwards. The job
    // works on copies of the roots and the pair and touches no member of the window.
    auto comparison = std::make_shared<LabelComparison>();
    auto* server = m_server;
    const std::string firstRoot = m_firstRoot;
    const std::string secondRoot = m_secondRoot;
    m_worker->Start(
        [=](ToolWorker::Context& context) {
            comparison->Compare(*server, firstRoot, pair.FirstLabel, secondRoot, pair.SecondLabel,
                                [&context] { context.ThrowIfCancelled(); });
        },
        {},
        [this, pair, comparison](const ToolWorker::Outcome& outcome) {
            // Failure and cancellation end the whole run: the remaining pairs are not compared and
            // no summary is shown. The comparison may be half filled then, so it is not read.
            if (outcome.Failed) {
                Message(Format(CompareFailedMessage, {outcome.Error}), core::PromptLevel::Error);
                Finish("The comparison failed.");
                return;
            }
            if (outcome.Cancelled) {
                Finish("The comparison was cancelled.");
                return;
            }
            Compared(pair, *comparison);
            CompareNext();
        });
}

void LabelCompareForm::Compared(const Pair& pair, const LabelComparison& comparison) {
    const bool agree = comparison.MissingLabels.empty() && comparison.Differing.empty() &&
                       comparison.OnlyInFirst.empty() && comparison.OnlyInSecond.empty();
    if (agree) {
        return;
    }
    ++m_differing;
    // A missing label counts as differing but not in m_onlyItems, and the table keeps the rows it
    // had, as there are no items to list.
    if (!comparison.MissingLabels.empty()) {
        for (const auto& missing : comparison.MissingLabels) {
            Message(Format(MissingLabelMessage, {missing}), core::PromptLevel::Warning);
        }
        return;
    }
    // Each differing pair replaces the rows of the one before, so a many-pair run leaves the last
    // listed pair in the table.
    ShowResult(comparison);
    if (!m_many) {
        return;
    }
    // ContentSame stays true when no two files with hashes of equal length differ, as when an item
    // is missing on one side or just one of the hashes is empty.
    if (comparison.ContentSame) {
        ++m_onlyItems;
        Message(Format(ItemsDifferMessage, {pair.Name}), core::PromptLevel::Warning);
    } else {
        Message(Format(ContentDiffersMessage, {pair.Name}), core::PromptLevel::Warning);
    }
}

void LabelCompareForm::ShowResult(const LabelComparison& comparison) {
    // With sorting on, setItem could move the row as soon as its column 0 is set, and the next two
    // cells would land in another row.
    m_results->setSortingEnabled(false);
    m_results->setRowCount(0);
    auto add = [this](const std::string& path, const std::string& first, const std::string& second) {
        const int row = m_results->rowCount();
        m_results->insertRow(row);
        m_results->setItem(row, 0, new PathCell(path));
        m_results->setItem(row, 1, new QTableWidgetItem(Q(first)));
        m_results->setItem(row, 2, new QTableWidgetItem(Q(second)));
    };
    for (const auto& item : comparison.OnlyInFirst) {
        add(item.ServerItem, item.ServerItem, MissingMarker);
    }
    for (const auto& item : comparison.OnlyInSecond) {
        add(item.ServerItem, MissingMarker, item.ServerItem);
    }
    for (const auto& [first, second] : comparison.Differing) {
        // A differing pair sorts by its first path, an item found only in the second by its own.
        // With roots $/A and $/B, the latter rows thus follow all those keyed under $/A.
        add(first.ServerItem, first.ServerItem, second.ServerItem);
    }
    m_results->setSortingEnabled(true);
    m_results->sortItems(0, Qt::AscendingOrder);
}

void LabelCompareForm::Finish(const std::string& status) {
    // Done comes last, so a directly connected slot finds the status set and the buttons enabled,
    // and may start another run.
    m_status->setText(Q(status));
    SetRunning(false);
    emit Done();
}

} // namespace vantrel::support
