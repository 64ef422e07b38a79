// Opening, displaying and saving a large configuration in Setwright's window, offscreen, against
// the framework's own reading and writing of the same file in the same run.
//   open+display: 400 sessions against 100 (nothing quadratic: about 4x)
//   save: the window's save against MigrationConfiguration::Parse plus Save
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/SessionSettingsPage.h"
#include "platform/core/Files.h"
#include "platform/toolkit/MigrationConfiguration.h"
#include "runner/DependencyChecker.h"
#include "shared/Timing.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

using namespace vantrel;
using bench::Median;
using namespace vantrel::configuration;

namespace {

// A plug-in with the settings page, as every real plug-in has.
class BenchPlugin : public ConverterConfiguration {
public:
    // The same name as the library part of the Type that Generate writes for its one provider; the
    // three have to change together with IsSessionOfThisType.
    std::string ConverterLibraryPath() const override { return "libvantrel_tfs_converter.so"; }
    bool IsSessionOfThisType(const pugi::xml_document& document, const std::string& id) const override {
        return SessionUsesProvider(document, id, "vantrel_tfs_converter");
    }
    void CreateSession(pugi::xml_document&, const std::string&, QTabWidget*) override {}
    // Makes a new page for each load, puts it into a tab first and fills it afterwards. m_page
    // then points at the latest page, so a later SaveSession writes that one and not a page from
    // an earlier load.
    void LoadSession(pugi::xml_document& document, const std::string& id, QTabWidget* tabs) override {
        m_page = new SessionSettingsPage(std::make_shared<SessionSettings>());
        TabPages.push_back(FormTabHost::HostForm(tabs, m_page));
        m_page->LoadPage(document, id);
    }
    // Needs a LoadSession before it: m_page is null until then, and CreateSession does not set it.
    void SaveSession(pugi::xml_document& document, const std::string& id) override {
        m_page->SavePage(document, id);
    }
    // The copy takes over what the base class copies, but its own m_page starts as null: it has no
    // page until its first LoadSession.
    std::unique_ptr<ConverterConfiguration> CreateFreshCopy() const override {
        auto copy = std::make_unique<BenchPlugin>();
        CopyStateTo(*copy);
        return copy;
    }
    std::string DisplayName() const override { return "TFS"; }

private:
    // Page of the session loaded last. This class never deletes it.
    SessionSettingsPage* m_page = nullptr;
};

// Builds the whole configuration as text. Everything outside the sessions is fixed, and each
// session adds 25 settings and 50 mappings, so the content grows linearly: 100 sessions hold 2,500
// settings and 5,000 mappings, 400 hold 10,000 and 20,000. That linearity is what lets main read a
// ratio near 4 as linear cost.
std::string Generate(int sessions) {
    static const char* keys[] = {"SkipAnalysis",
                                 "SkipMigration",
                                 "LoggingMode",
                                 "ConfirmCheckins",
                                 "PrefixLabels",
                                 "PrefixLabelsWithSessionId",
                                 "IncludeLabels",
                                 "ExcludeLabels",
                                 "RenameLabels",
                                 "MigrationChangeCommentModifier",
                                 "UserMappingFile",
                                 "MigrationLogFile",
                                 "ItemExistsHandler",
                                 "SessionContinuationWarning",
                                 "DuplicateDestinationPathWarning",
                                 "VerifyWorkspaceMappings",
                                 "DropLongPaths",
                                 "BackDateTimestamps",
                                 "ChangeToAddOnBranchSourceNotFound",
                                 "SkipFileDownloadFailures",
                                 "SkipLabelFailures",
                                 "FileDownloadRetryCount",
                                 "ScannedPaths",
                                 "ExtraOne",
                                 "ExtraTwo"};
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Migration>\n  <Settings>\n"
           "    <Setting Key=\"RunningMode\" Value=\"Full\" />\n  </Settings>\n  <Providers>\n"
           "    <Provider "
           "Id=\"TfsProvider\"><Type>vantrel_tfs_converter:TFSProviderFactory</Type></Provider>\n"
           "  </Providers>\n  <TfsServers>\n    <Server Name=\"main\"><Uri>file:///srv/tfs/main</Uri>"
           "<UseStoredCredentials>false</UseStoredCredentials></Server>\n  </TfsServers>\n"
           "  <Database Provider=\"sqlite\"><Server>localhost</Server><Name>migration</Name>"
           "<ConnectionString>Data Source=localhost</ConnectionString></Database>\n  <VC>\n    <Sessions>\n";
    for (int s = 0; s < sessions; ++s) {
        out << "      <Session Id=\"s" << s << "\" Provider=\"TfsProvider\">\n        <Settings>\n";
        for (const char* key : keys) {
            // What a key gets when no case below picks it, such as RenameLabels or ExtraOne.
            std::string value = "text";
            static const std::set<std::string> booleans = {"SkipAnalysis",
                                                           "SkipMigration",
                                                           "ConfirmCheckins",
                                                           "PrefixLabelsWithSessionId",
                                                           "SessionContinuationWarning",
                                                           "DuplicateDestinationPathWarning",
                                                           "VerifyWorkspaceMappings",
                                                           "DropLongPaths",
                                                           "BackDateTimestamps",
                                                           "ChangeToAddOnBranchSourceNotFound",
                                                           "SkipFileDownloadFailures",
                                                           "SkipLabelFailures"};
            // Has to come before the search for "File" below: SkipFileDownloadFailures contains
            // that word too and would otherwise get a path instead of false.
            if (booleans.count(key)) {
                value = "false";
            } else if (std::string(key) == "LoggingMode") {
                value = "Normal";
            } else if (std::string(key) == "ItemExistsHandler") {
                value = "ChangeToEdit";
            } else if (std::string(key) == "FileDownloadRetryCount") {
                // The exact name is tested before the search for "File", which would match this
                // key as well.
                value = "3";
            } else if (std::string(key).find("File") != std::string::npos) {
                // Left for UserMappingFile and MigrationLogFile. In session 7 both get
                // /srv/vantrel/s7.log.
                value = "/srv/vantrel/s" + std::to_string(s) + ".log";
            }
            // Key and value go in without XML escaping, so new entries in the tables above must
            // stay free of quotes, ampersands and angle brackets.
            out << "          <Setting Key=\"" << key << "\" Value=\"" << value << "\" />\n";
        }
        out << "        </Settings>\n        <Mappings>\n";
        for (int m = 0; m < 50; ++m) {
            // The session number is part of both paths, so no mapping repeats across sessions:
            // session 3 ends with $/Old/P3/F49 to $/New/P3/F49.
            out << "          <Mapping Source=\"$/Old/P" << s << "/F" << m << "\" Target=\"$/New/P" << s
                << "/F" << m << "\" Cloak=\"false\" />\n";
        }
        out << "        </Mappings>\n        <Conflicts />\n        <Extensions />\n"
               "        <Source Server=\"main\"><WorkingDirectory>/srv/w</WorkingDirectory></Source>\n"
               "        <Target Server=\"main\"><Workspace>ws"
            << s << "</Workspace><WorkspaceRoot>/srv/ws" << s
            << "</WorkspaceRoot></Target>\n      </Session>\n";
    }
    out << "    </Sessions>\n  </VC>\n  <Wit>\n    <Sessions />\n  </Wit>\n</Migration>\n";
    return out.str();
}

using Clock = std::chrono::steady_clock;

// Reads the clock itself, so the call has to stand directly after the work being timed.
double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Save stays 0 when RunWindow is told not to save.
struct WindowTimes {
    double OpenAndDisplay = 0;
    double Save = 0;
};

// Every call builds a new window, so no round profits from pages an earlier one has loaded.
// Construction and the registering of the plug-in happen before the clock starts. A failed open or
// save ends the process, because a median over failed runs would mean nothing.
WindowTimes RunWindow(const std::string& path, const std::shared_ptr<runner::DependencyChecker>& checker,
                      bool save = true) {
    ConfigurationMainForm window(checker);
    window.SetShowAllConverters(true);
    window.RegisterConverter(std::make_unique<BenchPlugin>());
    WindowTimes times;
    auto start = Clock::now();
    if (!window.OpenConfiguration(path)) {
        std::fprintf(stderr, "could not open %s\n", path.c_str());
        std::exit(1);
    }
    // Walks through the other entries one by one, which makes the window switch sessions each
    // time. Index 0 is left to the open itself; a chooser of 400 entries gives 399 switches.
    for (int i = 1; i < window.SessionChooser()->count(); ++i) {
        window.SessionChooser()->setCurrentIndex(i);
    }
    times.OpenAndDisplay = Seconds(start);
    if (!save) {
        return times;
    }
    // Nothing was edited in this run, so the modified flag is set by hand, before the clock for
    // the save starts.
    window.SetModified(true);
    start = Clock::now();
    if (!window.SaveConfiguration()) {
        std::fprintf(stderr, "could not save %s\n", path.c_str());
        std::exit(1);
    }
    times.Save = Seconds(start);
    return times;
}

// Reads path and writes to copy, so the input the window also uses is left as it was. The time is
// taken before the parsed configuration is destroyed, so freeing it is not counted.
double RunFramework(const std::string& path, const std::string& copy) {
    const auto start = Clock::now();
    auto configuration = toolkit::MigrationConfiguration::Parse(path);
    configuration->Save(copy);
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which chooses its platform plug-in while it is constructed;
    // set later, the run would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // A benchmark has nobody to answer: any dialog is reported and closed, and the run fails.
    bool dialogSeen = false;
    // main never runs an event loop of its own, so the timer fires when something else processes
    // events, typically the loop a modal dialog runs while it waits. A dialog therefore stays open
    // for up to about 50 ms, and that wait falls into the measured time.
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [&] {
        // Null when no modal widget is open or when it is not a dialog; the tick then does
        // nothing.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            std::fprintf(stderr, "unexpected dialog: %s\n",
                         qPrintable(box ? box->text() : dialog->windowTitle()));
            dialogSeen = true;
            // Ends the dialog as cancelled, so the code that opened it goes on with that answer.
            // If dialogs are stacked, each tick closes the active one.
            dialog->reject();
        }
    });
    dismiss.start(50);
    core::TemporaryFolder folder;
    const std::string small = folder.Path() + "/sessions-100.xml";
    const std::string medium = folder.Path() + "/sessions-200.xml";
    const std::string large = folder.Path() + "/sessions-400.xml";
    core::WriteFileAtomically(small, Generate(100));
    core::WriteFileAtomically(medium, Generate(200));
    core::WriteFileAtomically(large, Generate(400));
    auto checker = std::make_shared<runner::DependencyChecker>();

    // One pass without a save, so a profile shows little besides generating the files, opening and
    // switching.
    if (argc > 1 && std::string(argv[1]) == "--open-400") { // for a profiler
        std::printf("open and display, 400 sessions: %.3f s\n",
                    RunWindow(large, checker, false).OpenAndDisplay);
        return 0;
    }
    // An odd number, so the median is a measured value; with three rounds one outlier does not
    // move it far.
    constexpr int rounds = 3;
    std::vector<double> open100, open400, windowSave, frameworkSave;
    // The two sides alternate, so that the machine's noise falls on both.
    for (int round = 0; round < rounds; ++round) {
        // These two calls save as well, but their save times are dropped; the save is compared on
        // the medium file.
        open100.push_back(RunWindow(small, checker).OpenAndDisplay);
        open400.push_back(RunWindow(large, checker).OpenAndDisplay);
        windowSave.push_back(RunWindow(medium, checker).Save);
        frameworkSave.push_back(RunFramework(medium, folder.Path() + "/framework-copy.xml"));
    }
    // Four times the sessions: if 100 take 0.5 s, linear cost gives 2 s and a ratio of 4,
    // quadratic cost 8 s and a ratio of 16. The goal of 4.4 leaves a tenth for noise.
    const double openRatio = Median(open400) / Median(open100);
    const double saveRatio = Median(windowSave) / Median(frameworkSave);
    std::printf("open and display, 100 sessions: %.3f s; 400 sessions: %.3f s; ratio %.2fx (goal <= 4.4x)\n",
                Median(open100), Median(open400), openRatio);
    std::printf("save of 200 sessions: window %.3f s; Parse+Save %.3f s; ratio %.2fx (goal <= 5x)\n",
                Median(windowSave), Median(frameworkSave), saveRatio);
    // The exit code tells about dialogs alone. A ratio over its goal is printed and does not fail
    // the run.
    return dialogSeen ? 1 : 0;
}
