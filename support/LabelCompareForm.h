#pragma once

#include "support/LabelNameList.h"
#include "support/TfsServerPicker.h"

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace vantrel::support {

class LabelComparison;
class ToolWorker;

// Compares the items of two TFS labels, or of many pairs whose names differ by a prefix, by
// relative path and content hash, on the server the user picks. Each comparison runs on the
// window's worker; the messages of a many-pair run come between the pairs, on the window thread.
class LabelCompareForm : public QWidget {
    Q_OBJECT
public:
    LabelCompareForm();
    ~LabelCompareForm() override;

    static constexpr const char* Title = "Label compare";
    static constexpr const char* MissingMarker = "(missing)";
    static constexpr const char* BlankFieldsMessage = "Enter both paths and both label names first.";
    static constexpr const char* BlankPatternMessage = "Enter a label name pattern to search for.";
    // {0} = the pattern, {1} = the server's message.
    static constexpr const char* SearchFailedMessage = LabelNameList::SearchFailedMessage;
    static constexpr const char* NoSelectionMessage = "Select the labels to compare in the list.";
    // {0} = "label at path".
    static constexpr const char* MissingLabelMessage = "The label {0} does not exist.";
    // {0} = the label name.
    static constexpr const char* ItemsDifferMessage =
        "The labels {0} differ: items are missing on one side or have hashes of another length.";
    static constexpr const char* ContentDiffersMessage = "The labels {0} differ: file contents differ.";
    static constexpr const char* NoneDifferMessage = "No label differs.";
    // {0} compared, {1} differing, {2} of them only by missing items or hash lengths.
    static constexpr const char* SummaryMessage =
        "{0} labels compared, {1} differ; {2} of them only by missing items or hash lengths.";
    // {0} = the server's message.
    static constexpr const char* CompareFailedMessage = "The labels cannot be compared: {0}";

    QLineEdit* FirstPath() const { return m_firstPath; }
    QLineEdit* FirstLabel() const { return m_firstLabel; }
    QLineEdit* SecondPath() const { return m_secondPath; }
    QLineEdit* SecondLabel() const { return m_secondLabel; }
    QLineEdit* Prefix() const { return m_prefix; }
    QLineEdit* Pattern() const { return m_pattern; }
    QListWidget* Names() const { return m_names; }
    QTableWidget* Results() const { return m_results; }
    QLabel* Status() const { return m_status; }
    QPushButton* SearchButton() const { return m_search; }
    QPushButton* CompareButton() const { return m_compare; }
    QPushButton* CompareManyButton() const { return m_compareMany; }
    QPushButton* CancelButton() const { return m_cancel; }
    ToolWorker* Worker() const { return m_worker; }

    // The result list's rows as "first<TAB>second", in shown order.
    std::vector<std::string> ResultRows() const;

signals:
    // A comparison (one pair or many) has ended, its messages answered.
    void Done();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Pair {
        std::string Name; // shown in messages
        std::string FirstLabel;
        std::string SecondLabel;
    };

    void Search();
    void CompareOne();
    void CompareMany();
    bool PathsBlank() const;
    // Starts comparing the pairs, one after another, on the server.
    void StartComparing(tfs::VersionControlServer& server, bool many, std::vector<Pair> pairs);
    // Compares m_pairs[m_next] on the worker; the completion handles it and goes on.
    void CompareNext();
    void Compared(const Pair& pair, const LabelComparison& comparison);
    void Finish(const std::string& status);
    void ShowResult(const LabelComparison& comparison);
    void SetRunning(bool running);

    TfsServerPicker m_picker;
    QLineEdit* m_firstPath;
    QLineEdit* m_firstLabel;
    QLineEdit* m_secondPath;
    QLineEdit* m_secondLabel;
    QLineEdit* m_prefix;
    QLineEdit* m_pattern;
    QListWidget* m_names;
    QTableWidget* m_results;
    QLabel* m_status;
    QPushButton* m_search;
    QPushButton* m_compare;
    QPushButton* m_compareMany;
    QPushButton* m_cancel;
    ToolWorker* m_worker;

    // The run in progress.
    tfs::VersionControlServer* m_server = nullptr;
    std::string m_firstRoot;
    std::string m_secondRoot;
    std::vector<Pair> m_pairs;
    std::size_t m_next = 0;
    bool m_many = false;
    int m_differing = 0;
    int m_onlyItems = 0;
};

} // namespace vantrel::support
