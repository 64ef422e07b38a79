// The label compare and delete windows over a fixture collection, driven offscreen; the server is
// picked in the real collection picker.
#include "HelmdeskTestSupport.h"
#include "ModalDriver.h"

#include "configuration/common/CollectionPickerDialog.h"
#include "configuration/common/ResourceStrings.h"
#include "platform/tfs/FixtureScript.h"
#include "platform/tfs/TfsTeamProjectCollection.h"
#include "support/LabelCompareForm.h"
#include "support/LabelDeleteForm.h"
#include "support/SupportMainForm.h"

#include "support/QtSafeVersionControlServer.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace vantrel;
using namespace vantrel::support;
using configuration::testing::ModalDriver;

// Drives the two label windows end to end against a small collection that is rebuilt on disk from
// a script before each data row. A case fills the form's fields, queues the answers a ModalDriver
// is to give, clicks a button, waits, and then compares message texts, result rows or listed names
// with the expected ones. The forms, the checks and the outside changes share just the path in
// m_collection, so whatever one of them writes to the store is there for the next to read. Answers
// are queued before the click that raises the dialogs, and a form asks for its server on its first
// successful pick only, so later clicks on the same form queue no picker answer.
class LabelToolsTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs this before each data row as well as before each plain case, so a delete in one
    // row cannot shorten the list seen by the next.
    void init();
    void cleanupTestCase();
    void CompareOne_data();
    void CompareOne();
    void CompareMany_data();
    void CompareMany();
    void CompareSearchListsEachNameOnce();
    void AFailedSearchClearsTheList();
    void Delete_data();
    void Delete();
    void ACancelledPickerAsksAgainNextTime();
    void ToolsAreRegistered();
    void WindowsLookRight();

private:
    // Gives an answer that points the server picker at this case's collection and accepts it.
    ModalDriver::Answer Pick() const;
    // Presses the button, answers the dialogs in order and waits for `done` (when given).
    template <typename Form>
    void Press(Form* form, QPushButton* button, ModalDriver& driver, bool waitForDone = true);
    QStringList Names(QListWidget* list) const;
    // Reads the labels straight from the store, not from a form, as sorted "name@scope" texts.
    std::vector<std::string> LabelsNamed(const std::string& name);

    // Owns the directory the collection lives in. Replacing it in init() removes the previous
    // case's directory, so nothing from that case may still be needed by then.
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_collection;
    std::unique_ptr<testing::InstalledPrompt> m_prompt;
};

namespace {

// Builds an expected message from the same pattern constant the form exposes, so rewording a
// message does not break the cases; the values put into it are what gets checked.
std::string Fill(const char* pattern, std::initializer_list<std::string> values) {
    return configuration::ResourceStrings::Format(pattern, values);
}

// Converts to the list type the data columns use, so actual and expected rows can be compared
// directly.
QStringList Q(const std::vector<std::string>& texts) {
    QStringList list;
    for (const auto& text : texts) {
        list << QString::fromStdString(text);
    }
    return list;
}

// Selects exactly the given names, and none for an empty list. The items must already be listed. A
// QVERIFY2 failure here leaves only this helper; the calling case is marked failed but runs on.
void SelectNames(QListWidget* list, const QStringList& names) {
    list->clearSelection();
    for (const auto& name : names) {
        const auto found = list->findItems(name, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(name));
        found.front()->setSelected(true);
    }
}

} // namespace

void LabelToolsTests::initTestCase() {
    m_prompt = std::make_unique<testing::InstalledPrompt>();
}

void LabelToolsTests::init() {
    // A fresh collection each case: the delete cases change it.
    m_folder = std::make_unique<QTemporaryDir>();
    m_collection = m_folder->path() + "/collection";
    // The handle is local and goes at the end of init(); LabelsNamed() and the pickers reach the
    // collection by its path afterwards.
    auto collection = tfs::TfsTeamProjectCollection::Create(m_collection.toStdString());
    // The macro has to expand to a string literal, because it is joined with the path literal that
    // follows it.
    tfs::FixtureScript(*collection).ApplyFile(VANTREL_SOURCE_DIR "/support/tests/fixtures/label-compare.tfs");
}

void LabelToolsTests::cleanupTestCase() {
    m_prompt.reset();
}

ModalDriver::Answer LabelToolsTests::Pick() const {
    // The answer runs later, from the driver, so it carries its own copy of the path and does not
    // depend on this object.
    const QString location = m_collection;
    return [location](QWidget* dialog) {
        auto* picker = qobject_cast<configuration::CollectionPickerDialog*>(dialog);
        QVERIFY(picker);
        picker->SetLocation(location.toStdString());
        QTest::mouseClick(picker->OkButton(), Qt::LeftButton);
    };
}

template <typename Form>
void LabelToolsTests::Press(Form* form, QPushButton* button, ModalDriver& driver, bool waitForDone) {
    // The spy has to exist before the click, or a Done sent while the click is still being handled
    // would be missed.
    QSignalSpy done(form, &Form::Done);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone(20000));
    // wait() looks for a further signal, so it is called only when none has come yet. If Done had
    // already arrived, waiting again would run the full 20 seconds and fail.
    if (waitForDone && done.isEmpty()) {
        QVERIFY(done.wait(20000));
    }
    // Checked last, so that a dialog nobody queued an answer for is noticed even if it came up
    // late in the run.
    QCOMPARE(driver.Unexpected(), QStringList());
}

QStringList LabelToolsTests::Names(QListWidget* list) const {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        names << list->item(i)->text();
    }
    return names;
}

std::vector<std::string> LabelToolsTests::LabelsNamed(const std::string& name) {
    // A fresh open for each call makes the result show what is stored, whatever an open form still
    // displays.
    auto collection = tfs::TfsTeamProjectCollection::Open(m_collection.toStdString());
    std::vector<std::string> found;
    for (const auto& label : collection->GetVersionControlServer().QueryLabels(name, "", "", false)) {
        found.push_back(label.Name + "@" + label.Scope);
    }
    // Sorted so that comparisons don't hang on the query's order: REL-1 in the full fixture gives
    // "REL-1@$/Alpha", then "REL-1@$/Beta".
    std::sort(found.begin(), found.end());
    return found;
}

void LabelToolsTests::CompareOne_data() {
    QTest::addColumn<QString>("firstPath");
    QTest::addColumn<QString>("firstLabel");
    QTest::addColumn<QString>("secondPath");
    QTest::addColumn<QString>("secondLabel");
    QTest::addColumn<QStringList>("rows");     // "first<TAB>second", in shown order
    QTest::addColumn<QStringList>("messages"); // the message boxes, in order
    const QString m = LabelCompareForm::MissingMarker;
    // What REL-1 against REL-2 must show: main.c is on both sides with different content, and
    // new.txt exists in REL-2 only, so its first column holds the marker.
    const QStringList edited{"$/Alpha/app/main.c\t$/Alpha/app/main.c", m + "\t$/Alpha/app/new.txt"};
    QTest::newRow("identical trees agree silently") << "$/Alpha/app"
                                                    << "REL-1"
                                                    << "$/Alpha/app"
                                                    << "SAME" << QStringList() << QStringList();
    QTest::newRow("an edited file is listed once and an added one as missing on the first side")
        << "$/Alpha/app"
        << "REL-1"
        << "$/Alpha/app"
        << "REL-2" << edited << QStringList();
    QTest::newRow("the other way round the added item is missing on the second side")
        << "$/Alpha/app"
        << "REL-2"
        << "$/Alpha/app"
        << "REL-1" << QStringList{"$/Alpha/app/main.c\t$/Alpha/app/main.c", "$/Alpha/app/new.txt\t" + m}
        << QStringList();
    // REL-2 and REL-3 differ by the case of a name, so item keys must match without regard to
    // case; otherwise the item would appear twice, once missing on each side.
    QTest::newRow("a case-only rename is the same item") << "$/Alpha/app"
                                                         << "REL-2"
                                                         << "$/Alpha/app"
                                                         << "REL-3" << QStringList() << QStringList();
    // The label is looked up by name and path together, and items are matched by their path below
    // the given one. That is why $/Alpha/app and $/Beta/app can agree although their full paths
    // differ.
    QTest::newRow("a same-named label of another project is that project's")
        << "$/Alpha/app"
        << "REL-1"
        << "$/Beta/app"
        << "REL-1" << QStringList() << QStringList();
    // The same rows as without the separator are expected. Were the slash counted into the part
    // cut off on one side only, no item would find its partner.
    QTest::newRow("a trailing separator cuts the keys alike") << "$/Alpha/app/"
                                                              << "REL-1"
                                                              << "$/Alpha/app"
                                                              << "REL-2" << edited << QStringList();
    QTest::newRow("paths compare ignoring case") << "$/alpha/APP"
                                                 << "rel-1"
                                                 << "$/Alpha/app"
                                                 << "REL-2" << edited << QStringList();
    // One message and no rows: an unknown label must not be treated as an empty side, which would
    // list each item of REL-1 as missing.
    QTest::newRow("a missing label is reported, not listed as missing items")
        << "$/Alpha/app"
        << "NOPE"
        << "$/Alpha/app"
        << "REL-1" << QStringList()
        << QStringList{
               QString::fromStdString(Fill(LabelCompareForm::MissingLabelMessage, {"NOPE at $/Alpha/app"}))};
    // Here the label exists but holds nothing below the path, so no message comes and all five
    // items of SAME are listed against the marker, the root folder and the Docs folder included.
    QTest::newRow("a path the label does not hold gives an empty side")
        << "$/Alpha/other"
        << "REL-1"
        << "$/Alpha/app"
        << "SAME"
        << QStringList{m + "\t$/Alpha/app", m + "\t$/Alpha/app/Docs", m + "\t$/Alpha/app/Docs/Guide.txt",
                       m + "\t$/Alpha/app/main.c", m + "\t$/Alpha/app/readme.txt"}
        << QStringList();
}

void LabelToolsTests::CompareOne() {
    QFETCH(QString, firstPath);
    QFETCH(QString, firstLabel);
    QFETCH(QString, secondPath);
    QFETCH(QString, secondLabel);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    LabelCompareForm form;
    form.show();
    form.FirstPath()->setText(firstPath);
    form.FirstLabel()->setText(firstLabel);
    form.SecondPath()->setText(secondPath);
    form.SecondLabel()->setText(secondLabel);
    ModalDriver driver;
    // The picker answer goes first because a new form has no server yet; the message boxes follow
    // once the comparison has run.
    driver.Then(Pick());
    for (int i = 0; i < messages.size(); ++i) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    // Done is awaited in each row, so the form has to send it after a missing label too, not just
    // after a full comparison.
    Press(&form, form.CompareButton(), driver);
    QCOMPARE(driver.Messages(), messages);
    QCOMPARE(Q(form.ResultRows()), rows);
    // A finished run must leave the button usable again, also when it ended in a message.
    QVERIFY(form.CompareButton()->isEnabled());
}

void LabelToolsTests::CompareMany_data() {
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");
    const auto text = [](const char* pattern, std::initializer_list<std::string> values) {
        return QString::fromStdString(Fill(pattern, values));
    };
    // REL-1 equals B-REL-1 and gets no message. REL-2 differs in its items and gets a message but
    // no marker row, and REL-3 differs in content and gives the main.c row. The summary then reads
    // 3 compared, 2 differing, with a last number of 1, which matches the one row.
    QTest::newRow("each label against the prefixed one: equal, items missing, content")
        << QStringList{"REL-1", "REL-2", "REL-3"} << "B-"
        << QStringList{"$/Alpha/app/main.c\t$/Beta/app/main.c"}
        << QStringList{text(LabelCompareForm::ItemsDifferMessage, {"REL-2"}),
                       text(LabelCompareForm::ContentDiffersMessage, {"REL-3"}),
                       text(LabelCompareForm::SummaryMessage, {"3", "2", "1"})};
    // With no difference a single closing message replaces the summary.
    QTest::newRow("all agree") << QStringList{"REL-1"} << "B-" << QStringList()
                               << QStringList{LabelCompareForm::NoneDifferMessage};
    // The prefix is put before each selected name, giving X-REL-1 and X-SAME. Neither exists, so
    // both count as differing: 2 compared, 2 differing, 0 rows.
    QTest::newRow("a missing prefixed label counts as differing")
        << QStringList{"REL-1", "SAME"} << "X-" << QStringList()
        << QStringList{text(LabelCompareForm::MissingLabelMessage, {"X-REL-1 at $/Beta/app"}),
                       text(LabelCompareForm::MissingLabelMessage, {"X-SAME at $/Beta/app"}),
                       text(LabelCompareForm::SummaryMessage, {"2", "2", "0"})};
    // The run goes on after the first message and still closes with the one for no differences, so
    // two boxes need an answer.
    QTest::newRow("nothing selected")
        << QStringList() << "B-" << QStringList()
        << QStringList{LabelCompareForm::NoSelectionMessage, LabelCompareForm::NoneDifferMessage};
}

void LabelToolsTests::CompareMany() {
    QFETCH(QStringList, selected);
    QFETCH(QString, prefix);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    LabelCompareForm form;
    form.show();
    form.FirstPath()->setText("$/Alpha/app");
    form.SecondPath()->setText("$/Beta/app");
    form.Prefix()->setText(prefix);
    // Lists all label names, so each data row finds the ones it selects.
    form.Pattern()->setText("*");
    {
        ModalDriver searching; // one driver at a time: each answers every dialog it sees
        searching.Then(Pick());
        QTest::mouseClick(form.SearchButton(), Qt::LeftButton);
        QVERIFY(searching.WaitUntilDone());
    }
    // The search above must have filled the list by now, since selecting works on listed items.
    SelectNames(form.Names(), selected);

    ModalDriver driver; // the server stays picked
    for (int i = 0; i < messages.size(); ++i) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    Press(&form, form.CompareManyButton(), driver);
    QCOMPARE(driver.Messages(), messages);
    QCOMPARE(Q(form.ResultRows()), rows);
}

void LabelToolsTests::CompareSearchListsEachNameOnce() {
    LabelCompareForm form;
    form.show();
    {
        ModalDriver driver;
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
        QTest::mouseClick(form.SearchButton(), Qt::LeftButton); // blank: a message, no picker
        QVERIFY(driver.WaitUntilDone());
        QCOMPARE(driver.Messages(), QStringList{LabelCompareForm::BlankPatternMessage});
    }

    // Lower case on purpose: the pattern must match REL- labels regardless of case. It is also
    // bound to the start of the name, as B-REL-1 and its like are not expected.
    form.Pattern()->setText("rel-*");
    ModalDriver picking;
    picking.Then(Pick());
    QTest::mouseClick(form.SearchButton(), Qt::LeftButton);
    QVERIFY(picking.WaitUntilDone());
    QStringList names = Names(form.Names());
    // The order of the list is not part of this check.
    names.sort();
    QCOMPARE(names, (QStringList{"REL-1", "REL-2", "REL-3"})); // REL-1 of both projects once
}

void LabelToolsTests::AFailedSearchClearsTheList() {
    // Compare tool: the store's label table gone under a listed search.
    {
        LabelCompareForm form;
        form.show();
        form.Pattern()->setText("*");
        {
            ModalDriver picking;
            picking.Then(Pick());
            QTest::mouseClick(form.SearchButton(), Qt::LeftButton);
            QVERIFY(picking.WaitUntilDone());
        }
        // Makes sure there is something to clear; with an empty list the later count of 0 would
        // prove nothing.
        QVERIFY(form.Names()->count() > 3);
        // The form already has its server, so renaming the table makes the next query fail without
        // bringing the picker back.
        testing::ExecuteSql(m_collection + "/collection.db", "ALTER TABLE labels RENAME TO labels_gone");
        ModalDriver driver;
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
        QTest::mouseClick(form.SearchButton(), Qt::LeftButton);
        QVERIFY(driver.WaitUntilDone());
        // Names left from the earlier search would look like the answer to the failed one.
        QCOMPARE(form.Names()->count(), 0);
        QCOMPARE(driver.Messages().size(), 1);
        QVERIFY2(driver.Messages().front().contains("\"*\" cannot be listed"),
                 qPrintable(driver.Messages().front()));
        // The delete window below uses the same collection and needs the table under its own name
        // again.
        testing::ExecuteSql(m_collection + "/collection.db", "ALTER TABLE labels_gone RENAME TO labels");
    }
    // Delete tool: a scope that is no server path.
    LabelDeleteForm form;
    form.show();
    {
        ModalDriver picking;
        picking.Then(Pick());
        QTest::mouseClick(form.SearchButton(), Qt::LeftButton); // blank pattern: the default
        QVERIFY(picking.WaitUntilDone());
    }
    QCOMPARE(form.Pattern()->text(), QString(LabelDeleteForm::DefaultPattern));
    // The seven are REL-1, REL-2, REL-3, SAME and the three B-REL labels. REL-1 exists in two
    // projects but counts once.
    QCOMPARE(form.Names()->count(), 7);
    // Without the leading "$/" this is no server path, so the search fails and must empty the list
    // of seven.
    form.Scope()->setText("Alpha");
    ModalDriver driver;
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(form.SearchButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(form.Names()->count(), 0);
    QCOMPARE(driver.Messages().size(), 1);
}

void LabelToolsTests::Delete_data() {
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("goneBehind"); // deleted by someone else before the press
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("question"); // the labels the question names
    QTest::addColumn<QStringList>("deleted");  // gone from the server and the list
    QTest::addColumn<QString>("failure");      // the start of the failure message, if any
    // One selected name can stand for several labels, so the question lists both scopes of REL-1
    // before anything is deleted.
    QTest::newRow("No deletes nothing")
        << "$/" << QStringList{"REL-1"} << "" << false << QStringList{"REL-1@$/Alpha", "REL-1@$/Beta"}
        << QStringList() << "";
    QTest::newRow("Yes deletes the name in every scope below")
        << "$/" << QStringList{"REL-1", "SAME"} << "" << true
        << QStringList{"REL-1@$/Alpha", "REL-1@$/Beta", "SAME@$/Alpha"} << QStringList{"REL-1", "SAME"} << "";
    // The question and the deletion are held to the scope: REL-1 leaves the list, while the label
    // in $/Alpha stays in the store.
    QTest::newRow("a scope keeps the other project's label")
        << "$/Beta" << QStringList{"REL-1"} << "" << true << QStringList{"REL-1@$/Beta"}
        << QStringList{"REL-1"} << "";
    // Labels go in the order selected: REL-2 is deleted, SAME fails, REL-3 is not tried. The
    // question still counts SAME, so it speaks of 3 labels, and only REL-2 leaves the list.
    QTest::newRow("one of three gone behind the tool's back stops there")
        << "$/" << QStringList{"REL-2", "SAME", "REL-3"} << "SAME" << true
        << QStringList{"REL-2@$/Alpha", "SAME (not found)", "REL-3@$/Alpha"} << QStringList{"REL-2"}
        << "1 labels deleted. Deleting SAME failed: ";
}

void LabelToolsTests::Delete() {
    QFETCH(QString, scope);
    QFETCH(QStringList, selected);
    QFETCH(QString, goneBehind);
    QFETCH(bool, yes);
    QFETCH(QStringList, question);
    QFETCH(QStringList, deleted);
    QFETCH(QString, failure);
    LabelDeleteForm form;
    form.show();
    // Set before the search, because the scope also limits which names are listed.
    form.Scope()->setText(scope);
    {
        ModalDriver picking;
        picking.Then(Pick());
        QTest::mouseClick(form.SearchButton(), Qt::LeftButton);
        QVERIFY(picking.WaitUntilDone());
    }
    const QStringList before = Names(form.Names());
    SelectNames(form.Names(), selected);
    // Taken before the deletion, so the end of the case can show that both projects had the label
    // to begin with.
    const auto otherScope = scope == "$/Beta" ? LabelsNamed("REL-1") : std::vector<std::string>();
    if (!goneBehind.isEmpty()) {
        // Deletes through a second handle after the list was filled, so the form still shows and
        // has selected a label that no longer exists.
        auto collection = tfs::TfsTeamProjectCollection::Open(m_collection.toStdString());
        collection->GetVersionControlServer().DeleteLabel(goneBehind.toStdString(), "");
    }

    ModalDriver driver;
    driver.Then(ModalDriver::Press(yes ? QMessageBox::Yes : QMessageBox::No));
    if (!failure.isEmpty()) {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
    }
    // Done is awaited here too, so the form has to send it even when the question is answered with
    // No.
    Press(&form, form.DeleteButton(), driver);
    QVERIFY(!driver.Messages().isEmpty());
    // The question takes the number of lines and the lines themselves, for example 3 and the three
    // labels joined by line breaks.
    QCOMPARE(driver.Messages().front(), QString::fromStdString(Fill(LabelDeleteForm::ConfirmQuestion,
                                                                    {std::to_string(question.size()),
                                                                     question.join("\n").toStdString()})));
    if (!failure.isEmpty()) {
        QCOMPARE(driver.Messages().size(), 2);
        QVERIFY2(driver.Messages()[1].startsWith(failure), qPrintable(driver.Messages()[1]));
        QVERIFY2(driver.Messages()[1].contains("does not exist"), qPrintable(driver.Messages()[1]));
    }
    // Starting from the list before the press and taking names out also checks that the remaining
    // ones keep their order.
    QStringList expected = before;
    for (const auto& name : deleted) {
        expected.removeAll(name);
        // Only a deletion from the root removes a name altogether; below $/Beta the label of the
        // other project must survive.
        if (scope == "$/") {
            QCOMPARE(LabelsNamed(name.toStdString()).size(), std::size_t(0));
        }
    }
    QCOMPARE(Names(form.Names()), expected);
    for (const auto& name : selected) {
        // Covers the answer No, where REL-1 must remain, and the early stop, where REL-3 must. The
        // label deleted from outside is left out, as it is gone in any case.
        if (!deleted.contains(name) && name != goneBehind) {
            QVERIFY2(!LabelsNamed(name.toStdString()).empty(), qPrintable(name)); // not tried
        }
    }
    if (scope == "$/Beta") {
        QCOMPARE(LabelsNamed("REL-1"), std::vector<std::string>{"REL-1@$/Alpha"});
        QCOMPARE(otherScope.size(), std::size_t(2));
    }
}

void LabelToolsTests::ACancelledPickerAsksAgainNextTime() {
    LabelDeleteForm form;
    form.show();
    {
        ModalDriver cancelling;
        // Cancelling must not be remembered as a choice: the next click has to raise the picker
        // again.
        cancelling.Then(ModalDriver::Cancel());
        QTest::mouseClick(form.SearchButton(), Qt::LeftButton);
        QVERIFY(cancelling.WaitUntilDone());
    }
    QCOMPARE(form.Names()->count(), 0);

    // A folder that holds no collection: named, the picker stays; then the right one.
    const QString empty = m_folder->path() + "/empty";
    QVERIFY(QDir().mkpath(empty));
    // Declared before the driver because the queued answers refer to it, and so it outlives them.
    // It turns null by itself if the picker is destroyed.
    QPointer<QWidget> shown;
    ModalDriver driver;
    driver.Then([empty, &shown](QWidget* dialog) {
        auto* picker = qobject_cast<configuration::CollectionPickerDialog*>(dialog);
        QVERIFY(picker);
        shown = picker;
        picker->SetLocation(empty.toStdString());
        QTest::mouseClick(picker->OkButton(), Qt::LeftButton);
    });
    driver.Then(ModalDriver::Press(QMessageBox::Ok));
    const QString location = m_collection;
    // The picker is the same dialog as before, covered by the message box for a while. The second
    // answer therefore waits for it to be in front again instead of for a new dialog.
    configuration::testing::WhenBackInFront(
        driver, [&shown] { return shown.data(); },
        [location](QWidget* dialog) {
            auto* picker = qobject_cast<configuration::CollectionPickerDialog*>(dialog);
            picker->SetLocation(location.toStdString());
            QTest::mouseClick(picker->OkButton(), Qt::LeftButton);
        });
    QTest::mouseClick(form.SearchButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    // The two picker answers are not counted as messages; only the box about the empty folder is.
    QCOMPARE(driver.Messages().size(), 1);
    QVERIFY2(driver.Messages().front().contains(empty), qPrintable(driver.Messages().front()));
    // Retries for a while, since the list may be filled only after the last dialog has closed.
    QTRY_COMPARE(form.Names()->count(), 7);
}

void LabelToolsTests::ToolsAreRegistered() {
    const auto tools = SupportMainForm::DefaultTools();
    for (const char* name : {"Label compare", "Label delete"}) {
        QVERIFY2(tools.count(name) == 1, name);
        // Created without a parent, so the unique_ptr is the sole owner and destroys the window at
        // the end of each round.
        std::unique_ptr<QWidget> form(tools.at(name)->CreateForm(nullptr));
        QVERIFY(form);
        // The registered name doubles as the window title, so renaming a tool means changing both.
        QCOMPARE(form->windowTitle(), QString(name));
    }
}

void LabelToolsTests::WindowsLookRight() {
    LabelCompareForm compare;
    compare.show();
    compare.FirstPath()->setText("$/Alpha/app");
    compare.FirstLabel()->setText("REL-1");
    compare.SecondPath()->setText("$/Alpha/app");
    compare.SecondLabel()->setText("REL-2");
    compare.Pattern()->setText("REL-*");
    {
        ModalDriver driver;
        driver.Then(Pick());
        Press(&compare, compare.CompareButton(), driver);
    }
    // No driver is needed: the comparison above has already picked the server, and a search that
    // succeeds shows no message.
    QTest::mouseClick(compare.SearchButton(), Qt::LeftButton);
    QCOMPARE(compare.Results()->rowCount(), 2);
    compare.resize(800, 600);
    // Lets the layout apply the new size before the widths are read.
    QApplication::processEvents();
    const int width = compare.Results()->width();
    // Both path columns share the table's width less 5 pixels each. At a width of 780, for
    // instance, each would be 385.
    QCOMPARE(compare.Results()->columnWidth(1), width / 2 - 5);
    QCOMPARE(compare.Results()->columnWidth(2), width / 2 - 5);
    // The margin on the right must equal the one on the left: an x of 10 and a width of 780 would
    // add up to 800.
    QCOMPARE(compare.Results()->x() + width + compare.Results()->x(), 800);
    testing::SaveScreenshot(&compare, "label-compare");

    LabelDeleteForm remove;
    remove.show();
    ModalDriver picking;
    picking.Then(Pick());
    QTest::mouseClick(remove.SearchButton(), Qt::LeftButton);
    QVERIFY(picking.WaitUntilDone());
    testing::SaveScreenshot(&remove, "label-delete");
}

// The test class is declared in this source file, so its generated moc code has to be included
// after it, as the next line does.
QTEST_MAIN(LabelToolsTests)
#include "LabelToolsTests.moc"
