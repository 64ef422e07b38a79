// Renders every window, page and dialog of the configuration window offscreen, with a realistic
// two-session file loaded, into build/screenshots/ for a person to review.
#include "WindowFixture.h"

#include "configuration/common/CollectionPickerDialog.h"
#include "configuration/common/FolderMappingsPage.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/ListChoiceDialog.h"
#include "configuration/common/LogViewerForm.h"
#include "configuration/common/MappingDialogs.h"
#include "configuration/common/MigrationRunPage.h"
#include "configuration/common/PropertyGrid.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/detail/CredentialsDialog.h"
#include "configuration/common/detail/ReviewDialog.h"

#include "platform/core/Files.h"
#include "platform/toolkit/EventArgs.h"

#include <QComboBox>
#include <QImage>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace vantrel;
using namespace vantrel::configuration;
using namespace vantrel::configuration::testing;

// Walks one window fixture through an empty window, a loaded file and then the dialogs and pages
// built by hand, and passes each widget to Shoot, which shows it, grabs it and saves a PNG. The
// pictures are not compared with stored ones; the checks are that something was drawn, that the
// file could be written and that no unexpected box came up. Dialogs are shown without running them
// modally, so they need no queued answers. The window is used as the parent of most dialogs and
// has to outlive them, which its place at the top of the method ensures.
class ScreenshotTests : public QObject {
    Q_OBJECT
private slots:
    void RenderEveryWindowPageAndDialog();
};

namespace {

// Saves the widget's picture; fails when the picture is one flat colour (nothing was drawn).
void Shoot(QWidget* widget, const QString& name) {
    // The widget has to be shown and the event loop run for a moment, so that layout and queued
    // updates are done before the picture is taken.
    widget->show();
    QTest::qWait(30);
    QImage image;
    // An exception thrown while the widget paints is turned into a failure that names the picture.
    try {
        image = widget->grab().toImage();
    } catch (const std::exception& e) {
        QFAIL(qPrintable(name + ": rendering threw: " + e.what()));
    }
    QVERIFY2(!image.isNull(), qPrintable(name));
    // Every third pixel of every third row is compared with the top left one, and the search stops
    // at the first difference. For a 1000 by 700 window that is at most 334 times 234 samples. A
    // difference that falls only between the samples is not seen.
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3) {
        for (int x = 0; x < image.width(); x += 3) {
            if (image.pixel(x, y) != first) {
                varied = true;
                break;
            }
        }
    }
    QVERIFY2(varied, qPrintable(name + " is one flat colour"));
    // The name becomes part of the file name, so two pictures with the same name would overwrite
    // each other.
    const QString path = QString::fromStdString(ScreenshotFolder()) + "/setwright-" + name + ".png";
    QVERIFY2(image.save(path), qPrintable(path));
}

} // namespace

void ScreenshotTests::RenderEveryWindowPageAndDialog() {
    WindowFixture fixture(nullptr, true);
    ConfigurationMainForm& window = *fixture.Window;
    window.resize(1000, 700);
    Shoot(&window, "main-window-empty");

    // The window opens a copy in the fixture's folder, so the stored file stays as it is whatever
    // the window does with it.
    QVERIFY(window.OpenConfiguration(fixture.CopyFixture("two-sessions.xml", "two-sessions.xml")));
    for (int session = 0; session < window.SessionChooser()->count(); ++session) {
        window.SessionChooser()->setCurrentIndex(session);
        const QString id = window.SessionChooser()->currentText();
        // The tabs are counted after the session is chosen, because another session may bring
        // other pages. The page's object name goes into the file name and has to differ between
        // the tabs of one session.
        for (int tab = 0; tab < window.Tabs()->count(); ++tab) {
            window.Tabs()->setCurrentIndex(tab);
            const QString page = window.Tabs()->widget(tab)->objectName();
            Shoot(&window, "main-window-" + id + "-" + page);
        }
    }
    // Makes the setting's value cell current, so that the picture shows the grid with a setting
    // selected. The loops above have left the last session chosen, and its settings page is the
    // one used.
    ShownSettingsPage(window)->Grid()->setCurrentIndex(
        ShownSettingsPage(window)->Grid()->ValueIndex("ItemExistsHandler"));
    Shoot(&window, "main-window-settings-described");

    // The dialog takes plain pointers, while the window keeps the converters, so the pointers are
    // good only as long as the window holds them.
    std::vector<ConverterConfiguration*> plugins;
    for (const auto& plugin : window.Converters()) {
        plugins.push_back(plugin.get());
    }
    NewSessionDialog newSession(plugins, &window);
    Shoot(&newSession, "new-session-dialog");
    SessionNameDialog rename("main", &window);
    Shoot(&rename, "session-name-dialog");
    AboutDialog about(&window);
    about.setWindowTitle("About Setwright");
    about.SetDescription("Edits and runs migration configurations.");
    Shoot(&about, "about-dialog");
    ListChoiceDialog choice("Choose a module", &window);
    choice.Fill({"trunk", "branches", "tags", "vendor"}, "branches");
    Shoot(&choice, "list-choice-dialog");
    detail::CredentialsDialog credentials(
        &window, {"Log on", "The server asks for a password.", "svn://svn.example", "alice"});
    Shoot(&credentials, "credentials-dialog");
    // The headings, the cells of each row and the column kinds are matched by position, so all of
    // them need five entries. The second row has an old mapped name and is marked as changed, so
    // the picture shows both states.
    core::ListReview review{"User mappings",
                            "The user mappings changed. Check the mapped names.",
                            {"Name", "Mapped Name", "Old Mapped Name", "Validate", "Changed"},
                            {{"alice", "EXAMPLE\\alice", "", "True", "False"},
                             {"bob", "EXAMPLE\\robert", "EXAMPLE\\bob", "True", "True"}},
                            {core::ReviewColumnKind::ReadOnly, core::ReviewColumnKind::Editable,
                             core::ReviewColumnKind::ReadOnly, core::ReviewColumnKind::TrueFalse,
                             core::ReviewColumnKind::TrueFalse}};
    detail::ReviewDialog reviewDialog(&window, review);
    Shoot(&reviewDialog, "review-dialog");
    CollectionPickerDialog picker(&window);
    picker.SetLocation("/srv/tfs/DefaultCollection");
    Shoot(&picker, "collection-picker-dialog");
    // The tree dialog with a loaded tree: a root, a loaded project and folders still to load.
    auto root = std::make_shared<RepositoryItem>("$");
    root->FullPath = "$/";
    root->ChildrenLoaded = true;
    auto project = std::make_shared<RepositoryItem>("Sample");
    project->FullPath = "$/Sample";
    project->ChildrenLoaded = true;
    for (const char* name : {"main", "release", "docs"}) {
        auto folder = std::make_shared<RepositoryItem>(name);
        folder->FullPath = std::string("$/Sample/") + name;
        project->AddChild(folder);
    }
    root->AddChild(project);
    RepositoryTreeDialog tree(&window);
    tree.setWindowTitle(RepositoryTreeDialog::Title);
    // The nodes are made from the items as they are now, so the project and its folders have to be
    // attached to the root before this call.
    QTreeWidgetItem* rootNode = tree.MakeNode(root);
    // child(0) is the project and child(1) its second folder, release, following the order in
    // which they were added.
    tree.SetTree(rootNode, rootNode->child(0)->child(1));
    Shoot(&tree, "repository-tree-dialog");

    // The mappings page with a branch column, and both mapping dialogs.
    FolderMappingsPage mappings(nullptr, nullptr, true, "Branch", true);
    mappings.resize(900, 400);
    mappings.Mappings = {{"", "/trunk", "$/Sample/main", false, LineEndingsType::Default, {}},
                         {"", "/trunk/junk", "$/Sample/main/junk", true, LineEndingsType::Default, {}},
                         {"*", "/branches/{branch}", "$/Sample/{branch}", false, LineEndingsType::Unix, {}}};
    // The mappings were assigned directly to the field, so the rows have to be rebuilt before the
    // page shows them.
    mappings.RebuildRows();
    Shoot(&mappings, "folder-mappings-page");
    PathPairDialog pair(nullptr, nullptr, &window);
    pair.SetMapping(mappings.Mappings[0]);
    Shoot(&pair, "path-pair-dialog");
    FolderMappingDialog branchMapping(nullptr, nullptr, "Branch", true, &window);
    // The third mapping is used because it has the branch placeholder in both paths, which suits
    // the dialog with the branch field.
    branchMapping.SetMapping(mappings.Mappings[2]);
    Shoot(&branchMapping, "folder-mapping-dialog");

    // The run page after a run, and the log viewer.
    MigrationRunPage run;
    run.resize(900, 500);
    run.ResetRun();
    run.OnStatistics({0, 0}, false);
    // Each pass adds one pending change and then moves it to processed, so the counts go from 0/0
    // to 0 pending and 7 processed. The number in the message is two higher than the group's:
    // group 1 shows C3 and group 7 shows C9.
    for (int i = 1; i <= 7; ++i) {
        run.OnMessage(runner::RunnerMessageLevel::Info, "Session 'demo': Migrated change group " +
                                                            std::to_string(i) + " ('C" +
                                                            std::to_string(i + 2) + "')");
        run.OnStatistics({1, 0}, true);
        run.OnStatistics({-1, 1}, true);
    }
    run.OnMessage(runner::RunnerMessageLevel::Warning, "Session 'demo': a label item was left out");
    run.OnMessage(runner::RunnerMessageLevel::Info, MigrationRunPage::Succeeded);
    // Brings the lists and the bar up to date at once, without relying on the queued refresh. The
    // success text was added last, so it stands in the top row.
    run.Refresh();
    Shoot(&run, "run-page-after-a-run");
    const std::string logPath = fixture.PathIn("run.log");
    core::WriteFileAtomically(logPath,
                              "2026-12-31T10:00:00.000Z session 'demo': Demo converter version 1.0\n"
                              "2026-12-31T10:00:01.000Z Migrated change group 1 ('C3')\n"
                              "2026-12-31T10:00:02.000Z Session 'demo' is complete.\n",
                              0600);
    LogViewerForm viewer(&window);
    viewer.LoadFile(logPath);
    Shoot(&viewer, "log-viewer");
    // Nothing in this test queues an answer, so any box that came up on the way would be recorded
    // here and fail the test.
    QCOMPARE(fixture.Driver.Unexpected(), QStringList());
}

QTEST_MAIN(ScreenshotTests)
#include "ScreenshotTests.moc"
