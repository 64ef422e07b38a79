// The folder mappings page: its save checks from a table of mapping sets, the stored form in both
// column modes (unknown content kept), and editing by keys and clicks in the window.
#include "FixedTreeBrowser.h"
#include "ModalDriver.h"
#include "WindowFixture.h"

#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/MappingDialogs.h"
#include "configuration/common/RepositoryBrowserDialog.h"

#include "platform/core/Files.h"
#include "platform/toolkit/MigrationConfiguration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace vantrel;
using namespace vantrel::configuration;
using namespace vantrel::configuration::testing;

// Checks what the folder mappings page and its dialogs show, warn about and store. Qt Test runs
// the private slots in the order declared here, and one with a partner ending in _data runs once
// per row of that table. The save checks and the round trip use a page without a main window, the
// editing test goes through the whole window to a saved file, and the last two open a mapping
// dialog alone. A modal dialog holds up the code that opens it, so its answer is queued on the
// ModalDriver first.
class MappingsPageTests : public QObject {
    Q_OBJECT
private slots:
    void SaveChecksWarn_data();
    void SaveChecksWarn();
    void BranchPrefixRoundTrip_data();
    void BranchPrefixRoundTrip();
    void EditByKeysAndClicks();
    void TemplateBranchIsChecked();
    void BranchDialogShowsTheViews();
};

namespace {

// A source with a root path whose "trunk" is the main line.
class RootedBrowser : public FixedTreeBrowser {
public:
    explicit RootedBrowser(std::string root) : FixedTreeBrowser(std::move(root)) {}
    // Says yes to any name, so no row of the save checks can turn on whether a branch exists.
    bool SecondLevelExists(const std::string&) override { return true; }
    // An exact, case-sensitive match. The row where a mapping with the branch "trunk" is the main
    // line gets its result through this answer, since no mapping there has an empty branch.
    bool IsRootView(const std::string& name) override { return name == "trunk"; }
};

// A source with views: "main", "old" (kind 2) and "rel" below a root.
class ViewsBrowser : public RootedBrowser {
public:
    ViewsBrowser() : RootedBrowser("") {}
    bool HasSecondLevel() const override { return true; }

protected:
    // Builds a new tree on each call: a root with three views directly below it. ChildrenLoaded is
    // set by hand on the root and on each view, because the tree is complete as built.
    RepositoryItemPtr GetRootItem() override {
        auto root = std::make_shared<RepositoryItem>("views");
        root->ChildrenLoaded = true;
        // The pairs deduce const char* for the name, which gives all three one type although the
        // literals differ in length; a range-for over a braced list needs that.
        for (const auto& [name, kind] : {std::pair{"main", 1}, std::pair{"old", 2}, std::pair{"rel", 1}}) {
            auto view = std::make_shared<RepositoryItem>(name);
            view->Kind = kind;
            view->ChildrenLoaded = true;
            root->AddChild(view);
        }
        return root;
    }
};

// "branch|source|destination" per mapping, ";" between mappings.
std::vector<FolderMapping> ParseSet(const QString& set) {
    std::vector<FolderMapping> mappings;
    // Skipping empty parts makes an empty set give an empty vector, where a plain split would give
    // one blank mapping. "|/a|$/P/x;|/b|$/P/x" gives two mappings.
    for (const QString& one : set.split(';', Qt::SkipEmptyParts)) {
        // Empty parts are kept here, unlike above, because a leading bar means a mapping without a
        // branch: "|/a|$/P/a" splits into an empty branch, "/a" and "$/P/a".
        const QStringList parts = one.split('|');
        FolderMapping mapping;
        // value() returns an empty string for an index past the end, so a mapping with fewer than
        // two bars gets empty fields instead of an out-of-range access. Fields not set here keep
        // their defaults.
        mapping.Branch = parts.value(0).toStdString();
        mapping.Source = parts.value(1).toStdString();
        mapping.Destination = parts.value(2).toStdString();
        mappings.push_back(mapping);
    }
    return mappings;
}

// Wraps mapping elements in the smallest session file these tests need. The text goes in
// unescaped, so the caller must pass well-formed XML. The session id "s1" is the one the round
// trip hands to LoadPage and SavePage.
std::string SessionFile(const std::string& mappings) {
    return "<?xml version=\"1.0\"?><Migration><Providers><Provider Id=\"DemoProvider\"><Type>"
           "vantrel_demo_converter:DemoProviderFactory</Type></Provider></Providers><VC><Sessions>"
           "<Session Id=\"s1\" Provider=\"DemoProvider\"><Settings/><Mappings>" +
           mappings + "</Mappings></Session></Sessions></VC></Migration>";
}

} // namespace

// The number that opens a row name groups the rows of one check, and some checks have a second row
// that comes close to the rule without breaking it. Rows that expect an empty list prove that no
// check fires, as the messages are also counted.
void MappingsPageTests::SaveChecksWarn_data() {
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("root");          // the source browser's root path ("-": no browser)
    QTest::addColumn<bool>("duplicateSetting"); // DuplicateDestinationPathWarning
    QTest::addColumn<QStringList>("expected");  // a fragment of each message, in order
    QTest::newRow("1 no mappings") << ""
                                   << "-" << true << QStringList{"no folder mappings"};
    QTest::newRow("2 bare root") << "|/a|$/"
                                 << "-" << true << QStringList{"not inside a team project"};
    QTest::newRow("2 too short") << "|/a|$"
                                 << "-" << true << QStringList{"not inside a team project"};
    // "$/P" is the shortest destination here that passes; the two rows above stop at "$/" and "$"
    // and are refused.
    QTest::newRow("a project root is inside") << "|/a|$/P"
                                              << "-" << true << QStringList{};
    // One message is expected, so a destination that does not start at $/ is not reported as lying
    // outside a team project as well.
    QTest::newRow("3 not under the root") << "|/a|Q/P/a"
                                          << "-" << true << QStringList{"does not start at $/"};
    // The source ends in a slash and the destination does not, which counts as a folder mapped to
    // something that is no folder. The next row shows the exception: "/" ends in a slash too, but
    // as the whole root text it passes.
    QTest::newRow("4 folder to no folder") << "|/a/|$/P/a"
                                           << "-" << true << QStringList{"no folder"};
    QTest::newRow("4 not for a root text") << "|/|$/P/a"
                                           << "-" << true << QStringList{};
    QTest::newRow("5 outside the root path") << "|/other/a|$/P/a"
                                             << "/repo" << true << QStringList{"root /repo"};
    // The only mapping has the branch "*", so the set has no main line for the template to go
    // with.
    QTest::newRow("6 template without main line") << "*|/a|$/P/{branch}"
                                                  << "-" << true << QStringList{"main-line mapping"};
    // The destinations lie in P, Q and Q. Q is named once, and the set gets one message, not one
    // per mapping.
    QTest::newRow("7 two projects once") << "|/a|$/P/a;|/b|$/Q/b;|/c|$/Q/c"
                                         << "-" << true << QStringList{"several team projects: P, Q"};
    // The main line is written "trunk" and the branch destination "Trunk", so the containment
    // check must ignore case. The message quotes the main line's own spelling with a slash added
    // at the end.
    QTest::newRow("8 branch inside the main line")
        << "|/trunk|$/P/trunk;b1|/b1|$/P/Trunk/b1"
        << "-" << true << QStringList{"lies inside the main line $/P/trunk/"};
    // The main line is found here by asking the browser's IsRootView. The root "/" is what makes
    // SaveChecksWarn create a browser; with "-" there would be nobody to ask.
    QTest::newRow("8 root view is the main line")
        << "trunk|/t|$/P/t;b1|/b1|$/P/t/b1"
        << "/" << true << QStringList{"inside the main line $/P/t/"};
    // The later mapping is named first: $/P/y comes from the second mapping and $/P/x from the
    // first. The destination check in row 10 uses the same order, /b before /a.
    QTest::newRow("9 source twice") << "|/a|$/P/x;|/a|$/P/y"
                                    << "-" << true
                                    << QStringList{"/a is mapped twice: to $/P/y and to $/P/x"};
    // Sources are compared within a branch, so /a under b1 and /a under b2 do not clash.
    QTest::newRow("9 same source in two branches") << "b1|/a|$/P/x;b2|/a|$/P/y"
                                                   << "-" << true << QStringList{};
    QTest::newRow("10 destination twice")
        << "|/a|$/P/x;|/b|$/P/x"
        << "-" << true << QStringList{"$/P/x is the destination of /b and of /a"};
    QTest::newRow("10 off without the setting") << "|/a|$/P/x;|/b|$/P/x"
                                                << "-" << false << QStringList{};
    // A stored source is the branch, a colon and the path, as the round trip below shows. The
    // branch "b:x" would therefore store as "b:x:/a", which cannot be split back without doubt.
    QTest::newRow("two colons") << "b:x|/a|$/P/a"
                                << "-" << true << QStringList{"more than one colon"};
    // Slashes match at both ends of each mapping, and both destinations are different folders of
    // one project, so no check has anything to say.
    QTest::newRow("clean set") << "|/a|$/P/a;|/b/|$/P/b/"
                               << "-" << true << QStringList{};
}

void MappingsPageTests::SaveChecksWarn() {
    QFETCH(QString, set);
    QFETCH(QString, root);
    QFETCH(bool, duplicateSetting);
    QFETCH(QStringList, expected);
    std::shared_ptr<RepositoryBrowser> source;
    // Three cases come from one column: "-" leaves the pointer null, "/" gives a browser with an
    // empty root path, and other text becomes the root path itself.
    if (root != "-") {
        source = std::make_shared<RootedBrowser>(root == "/" ? std::string() : root.toStdString());
    }
    FolderMappingsPage page(source, nullptr, true, "Branch", false);
    auto settings = std::make_shared<SessionSettings>();
    settings->SetDuplicateDestinationPathWarning(duplicateSetting);
    page.SetSettings(settings);
    // The mappings are put straight into the page, with no document loaded, so the checks see
    // exactly the set of this row.
    page.Mappings = ParseSet(set);
    const auto messages = page.CheckMappings();
    QStringList shown;
    for (const auto& message : messages) {
        shown << QString::fromStdString(message);
    }
    // Comparing the counts first makes an extra message fail the row, and it keeps shown[i] below
    // within its range, because QCOMPARE leaves the function on failure.
    QCOMPARE(shown.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QVERIFY2(shown[i].contains(expected[i]), qPrintable(shown[i] + " / " + expected[i]));
    }
}

void MappingsPageTests::BranchPrefixRoundTrip_data() {
    QTest::addColumn<bool>("branchMode");
    QTest::newRow("branch column") << true;
    QTest::newRow("source only") << false;
}

// Loads one document into the page, saves it back, and reads the result with the toolkit's own
// parser. Both column modes must store the same thing, although they hold the mapping differently
// in between.
void MappingsPageTests::BranchPrefixRoundTrip() {
    QFETCH(bool, branchMode);
    ModalDriver driver;
    pugi::xml_document document;
    // pugixml drops comments by default. Without parse_comments the "kept" comment would be gone
    // before the page ever saw the document, and the check at the end would fail whatever the page
    // did.
    document.load_string(
        SessionFile("<!-- kept --><Mapping Source=\"rel:/src\" Target=\"$/P/rel\" Cloak=\"TRUE\" "
                    "EolStyle=\"Unix\" Owner=\"kept\"/><Other/>"
                    "<Mapping Source=\"/doc\" Target=\"$/P/doc\" LineEndings=\"windows\"/>")
            .c_str(),
        pugi::parse_default | pugi::parse_comments);
    FolderMappingsPage page(nullptr, nullptr, branchMode, "Branch", true);
    page.LoadPage(document, "s1");
    QCOMPARE(page.Mappings.size(), std::size_t(2));
    // With a branch column "rel:/src" is split at the colon into "rel" and "/src"; without one the
    // whole text stays in the source and the branch is empty.
    QCOMPARE(QString::fromStdString(page.Mappings[0].Branch), branchMode ? QString("rel") : QString());
    QCOMPARE(QString::fromStdString(page.Mappings[0].Source),
             branchMode ? QString("/src") : QString("rel:/src"));
    // The file says "TRUE" in capitals, so the value is read without regard to case; the list then
    // shows it as "True".
    QVERIFY(page.Mappings[0].Cloak);
    // The first mapping gives its line endings in EolStyle and the second in LineEndings, in lower
    // case. Both attribute names and both spellings must be understood.
    QCOMPARE(page.Mappings[0].LineEndings, LineEndingsType::Unix);
    QCOMPARE(page.Mappings[1].LineEndings, LineEndingsType::Windows);
    // The branch column pushes the cloak one place to the right, from 2 to 3.
    QCOMPARE(page.List()->topLevelItem(0)->text(branchMode ? 3 : 2), QString("True"));
    // Answers are queued ahead because a message box would hold SavePage until it is pressed.
    // Nothing below asks whether both were used, so this test sets no number of boxes.
    driver.Then(ModalDriver::Press(QMessageBox::Ok)).Then(ModalDriver::Press(QMessageBox::Ok));
    page.SavePage(document, "s1"); // warns: two team projects? no: one; the destination checks pass
    const std::string path = QDir::tempPath().toStdString() + "/mappings-roundtrip.xml";
    document.save_file(path.c_str());
    const auto parsed = toolkit::MigrationConfiguration::Parse(path);
    const auto& mappings = parsed->VC()->Sessions[0].Mappings;
    QCOMPARE(mappings.size(), std::size_t(2));
    // The same text is expected in both modes: joined again from "rel" and "/src" in one, passed
    // through whole in the other.
    QCOMPARE(QString::fromStdString(mappings[0].Source), QString("rel:/src"));
    QCOMPARE(QString::fromStdString(mappings[0].Target), QString("$/P/rel"));
    QVERIFY(mappings[0].Cloak);
    QCOMPARE(mappings[0].LineEndings, toolkit::LineEndingType::Unix);
    QCOMPARE(mappings[1].LineEndings, toolkit::LineEndingType::Windows);
    QVERIFY(!mappings[1].Cloak);
    const std::string text = core::ReadFile(path);
    // The page must change the mappings in place and leave alone what it does not know. The last
    // fragment has a space before the slash because pugixml writes empty elements that way,
    // although the input had none.
    for (const char* kept : {"<!-- kept -->", "Owner=\"kept\"", "<Other />"}) {
        QVERIFY2(text.find(kept) != std::string::npos, kept);
    }
    QFile::remove(QString::fromStdString(path));
}

void MappingsPageTests::EditByKeysAndClicks() {
    WindowFixture fixture(nullptr, true);
    ConfigurationMainForm& window = *fixture.Window;
    // The converter is registered before the file is opened, since the session in that file names
    // its provider.
    window.RegisterConverter(DemoPlugin());
    const std::string path = fixture.PathIn("m.xml");
    core::WriteFileAtomically(path,
                              SessionFile("<Mapping Source=\"$/S/a\" Target=\"$/T/a\"/>"
                                          "<Mapping Source=\"$/S/b\" Target=\"$/T/b\"/>"),
                              0600);
    QVERIFY(window.OpenConfiguration(path));
    auto* page = ShownPage<FolderMappingsPage>(window);
    QVERIFY(page);
    // Simulated clicks and keys need a visible widget, so the page's tab is brought to the front
    // before the first one.
    ShowTabOf(window, page);
    QTreeWidget* list = page->List();
    // Makes a step for the driver. The texts are captured by value because the step runs later,
    // once the dialog is up. selectAll makes the typing replace what an edit finds in the box, and
    // Return in the second box accepts the dialog. A failed QVERIFY in here leaves only the step,
    // not the test.
    const auto typeInto = [](const QString& source, const QString& destination) {
        return [source, destination](QWidget* widget) {
            auto* dialog = qobject_cast<PathPairDialog*>(widget);
            QVERIFY(dialog);
            dialog->SourceBox()->selectAll();
            QTest::keyClicks(dialog->SourceBox(), source);
            dialog->DestinationBox()->selectAll();
            QTest::keyClicks(dialog->DestinationBox(), destination);
            QTest::keyClick(dialog->DestinationBox(), Qt::Key_Return);
        };
    };
    // Add by the button.
    fixture.Driver.Then(typeInto("$/S/c", "$/T/c"));
    QTest::mouseClick(page->AddButton(), Qt::LeftButton);
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(page->Mappings.size(), std::size_t(3));
    // A new mapping goes to the end and becomes the selected row.
    QCOMPARE(list->selectedItems().front(), list->topLevelItem(2));
    QVERIFY(window.IsModified());
    // Edit with Enter, then with a double click.
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    fixture.Driver.Then(typeInto("$/S/a2", "$/T/a2"));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(QString::fromStdString(page->Mappings[0].Source), QString("$/S/a2"));
    fixture.Driver.Then(typeInto("$/S/b2", "$/T/b2"));
    // Taken after the first edit, so it fits the list as it stands now. The point is in viewport
    // coordinates, which is why the mouse events go to viewport() and not to the list.
    const QPoint second = list->visualItemRect(list->topLevelItem(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      second); // a view takes a double click after a press
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(QString::fromStdString(page->Mappings[1].Destination), QString("$/T/b2"));
    // Space flips the cloak; Delete removes the row and selects the one now there.
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Space);
    QVERIFY(page->Mappings[1].Cloak);
    // Column 2 holds the cloak here, so this page runs without a branch column.
    QCOMPARE(list->topLevelItem(1)->text(2), QString("True"));
    // The rows are now a2, b2 (cloaked) and c. Deleting the first leaves b2 and c, the two
    // mappings expected in the saved file below.
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(page->Mappings.size(), std::size_t(2));
    QCOMPARE(list->selectedItems().front(), list->topLevelItem(0));
    // Edit without a selection says so.
    list->clearSelection();
    // Clearing the selection leaves Qt's current item in place, so the message shows that Edit
    // goes by the selection and not by the current row.
    fixture.Driver.Then(ModalDriver::Press(QMessageBox::Ok));
    QTest::mouseClick(page->EditButton(), Qt::LeftButton);
    QVERIFY(fixture.Driver.WaitUntilDone());
    QCOMPARE(fixture.Driver.Messages().last(), QString(FolderMappingsPage::SelectOneMessage));

    QVERIFY(window.SaveConfiguration());
    // Asked after the save, so a warning box raised by saving would be counted here too.
    QVERIFY(fixture.Driver.Unexpected().isEmpty());
    const auto parsed = toolkit::MigrationConfiguration::Parse(path);
    const auto& mappings = parsed->VC()->Sessions[0].Mappings;
    QCOMPARE(mappings.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(mappings[0].Source), QString("$/S/b2"));
    QVERIFY(mappings[0].Cloak);
    QCOMPARE(QString::fromStdString(mappings[1].Target), QString("$/T/c"));
}

void MappingsPageTests::TemplateBranchIsChecked() {
    ModalDriver driver;
    struct Case {
        const char* Branch;
        const char* Destination;
        bool Accepted;
    };
    // "*" needs {branch} in its destination, as many branches would otherwise share one folder. A
    // star after other text is refused even with the placeholder, and a plain name needs none.
    const Case cases[] = {{"*", "$/P/branches/{branch}", true},
                          {"*", "$/P/branches", false},
                          {"rel*", "$/P/{branch}", false},
                          {"rel", "$/P/rel", true}};
    for (const Case& c : cases) {
        FolderMappingDialog dialog(nullptr, nullptr, "Branch", true);
        FolderMapping mapping;
        mapping.Branch = c.Branch;
        mapping.Source = "/x";
        mapping.Destination = c.Destination;
        dialog.SetMapping(mapping);
        dialog.show();
        // A press is queued just for the refused cases. WaitUntilDone then also proves that the
        // box did come up.
        if (!c.Accepted) {
            driver.Then(ModalDriver::Press(QMessageBox::Ok));
        }
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        QVERIFY(driver.WaitUntilDone());
        // A refused dialog stays open with its initial result, which is not Accepted, so one
        // comparison covers both outcomes.
        QCOMPARE(dialog.result() == QDialog::Accepted, c.Accepted);
        QCOMPARE(dialog.Mapping().Branch, std::string(c.Branch));
    }
}

void MappingsPageTests::BranchDialogShowsTheViews() {
    ModalDriver driver;
    FolderMappingDialog dialog(std::make_shared<ViewsBrowser>(), nullptr, "View", false);
    FolderMapping mapping;
    mapping.Branch = "rel";
    dialog.SetMapping(mapping);
    dialog.show();
    // ViewsBrowser says it has a second level, which gives the button something to list.
    QVERIFY(dialog.BrowseBranchButton()->isEnabled());
    // Set at the very end of the step. A failed check inside the lambda leaves just the lambda,
    // and the flag then stays false.
    bool checked = false;
    driver.Then([&](QWidget* widget) {
        auto* views = qobject_cast<RepositoryBrowserDialog*>(widget);
        QVERIFY(views);
        QTreeWidget* tree = views->Tree();
        // The tree may fill after the dialog opens, so the step waits up to five seconds for "rel"
        // before it looks at any item.
        QVERIFY(QTest::qWaitFor([&] { return !tree->findItems("rel", Qt::MatchRecursive).isEmpty(); }, 5000));
        // The current branch is selected; the kind-2 view is shown apart.
        QCOMPARE(tree->currentItem()->text(0), QString("rel"));
        QTreeWidgetItem* old = tree->findItems("old", Qt::MatchRecursive).front();
        QCOMPARE(old->toolTip(0), QString(FolderMappingDialog::KindTwoTip));
        QVERIFY(tree->findItems("main", Qt::MatchRecursive).front()->toolTip(0).isEmpty());
        QVERIFY(views->windowTitle().contains("view"));
        // A kind-2 view is marked by its tip but can still be chosen; its name must arrive in the
        // branch box.
        tree->setCurrentItem(old);
        QTest::mouseClick(views->OkButton(), Qt::LeftButton);
        checked = true;
    });
    QTest::mouseClick(dialog.BrowseBranchButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QVERIFY(checked);
    QCOMPARE(dialog.BranchBox()->text(), QString("old"));
    QVERIFY(driver.Unexpected().isEmpty());
}

QTEST_MAIN(MappingsPageTests)
#include "MappingsPageTests.moc"
