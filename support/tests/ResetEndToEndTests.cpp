// The migration actions tool's reset between real runs: a session migrated in part, analysed further
// without migrating, reset and run again ends as a run that was never interrupted.
#include "HelmdeskTestSupport.h"
#include "ModalDriver.h"

#include "support/MigrationActionsForm.h"
#include "support/ToolWorker.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace vantrel;
using namespace vantrel::support;
using configuration::testing::ModalDriver;

// Proves that resetting a half-finished migration leaves nothing behind that changes the next run.
// Each test builds one sample migrated in a single run and another stopped early, analysed further
// with SkipMigration, reset through the real window and run again. The two are then compared by
// target state, as text that leaves out the dates. Every run of a sample works in that sample's
// own folder, so its database and target carry over from run to run, and the order partial run,
// analysis, reset, final run is what gives the reset something to undo.
class ResetEndToEndTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ResetAndRunAgainEqualsAnUninterruptedRun();
    void ASubversionSessionRewindsItsRevisionMark();

private:
    // Installed before the first test and dropped after the last, so both tests share one prompt.
    std::unique_ptr<testing::InstalledPrompt> m_prompt;
};

namespace {

// The target's changesets of the session's folder (number, owner, comment: the run does not back-date,
// so the dates differ), the tree with contents after each, and the labels.
QString TargetState(const testing::SampleMigration& sample) {
    // Builds one text from three parts, so a single comparison covers history, contents and labels
    // and a failure shows where they part.
    const QString target = sample.Folder() + "/target";
    QString state;
    QList<int> changesets;
    for (const QString& line :
         sample.Store({"history", target, "$/Sample/Full"}).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        state += fields.value(0) + "\t" + fields.value(1) + "\t" + fields.value(3) + "\n";
        // Prepending reverses the listing: lines for 9, 8, 7 give the list 7, 8, 9, and the trees
        // below are appended in that order.
        changesets.prepend(fields.value(0).toInt());
    }
    for (int changeset : changesets) {
        state += QString("at %1:\n").arg(changeset) + sample.Store({"tree", target, "$/Sample/Full", "--at",
                                                                    QString::number(changeset), "--hash"});
    }
    return state + sample.Store({"labels", target});
}

// Source change to changeset, by source change (the interrupted run labels earlier).
std::string History(const testing::SampleMigration& sample) {
    // Yields text such as "5=7 6=8". The inner query sorts by source change, so two runs that
    // recorded the same pairs in a different order still compare equal.
    return testing::QueryText(sample.DatabasePath(),
                              "SELECT GROUP_CONCAT(SourceChangeId || '=' || TfsChangeset, ' ') FROM (SELECT "
                              "SourceChangeId, TfsChangeset FROM ConversionHistory WHERE SessionId = 'full' "
                              "ORDER BY SourceChangeId)");
}

// Presses Reset in the migration actions window of the configuration, answers Yes to its question
// and OK to its result, and checks that the result names the `pending` change groups removed.
void ResetInTheWindow(const QString& configuration, const std::string& pending) {
    MigrationActionsForm form(configuration.toStdString());
    form.show();
    ModalDriver driver;
    // Both answers are queued before the click, because a modal dialog holds up the code that
    // opened it and nothing after the click could answer it.
    driver.Then(ModalDriver::Press(QMessageBox::Yes)).Then(ModalDriver::Press(QMessageBox::Ok));
    // The spy has to exist before the click, or an early Finished signal would go unrecorded.
    QSignalSpy done(form.Worker(), &ToolWorker::Finished);
    QTest::mouseClick(form.ResetButton(), Qt::LeftButton);
    QVERIFY(done.wait(20000));
    QVERIFY(driver.WaitUntilDone());
    // The result box comes after the question, so its text is the last message. On failure all the
    // messages are printed.
    QVERIFY2(driver.Messages().last().contains(QString::fromStdString(pending) + " change groups removed"),
             qPrintable(driver.Messages().join("\n")));
}

// The demo's Subversion repository (a rename, a tag, a branch) migrated into a collection of its own.
class SubversionSample {
public:
    // Creates the repository before loading the dump and the target before applying its
    // changesets, since each second step needs the store made by the first. A failed load throws,
    // so a test cannot go on with an empty repository.
    SubversionSample() {
        const QString fixtures = QString(VANTREL_SOURCE_DIR) + "/runner/demo/fixtures";
        testing::RunProgram("/usr/bin/svnadmin", {"create", Folder() + "/repository"});
        QProcess load;
        // The dump is fed through standard input, which is why this step drives a QProcess itself.
        load.setStandardInputFile(fixtures + "/subversion.dump");
        load.start("/usr/bin/svnadmin", {"load", "--quiet", Folder() + "/repository"});
        // The exit code means something only once the process has ended, so a timeout or a failed
        // start is tested first.
        if (!load.waitForFinished(60000) || load.exitCode() != 0) {
            throw std::runtime_error("svnadmin load failed: " + load.readAllStandardError().toStdString());
        }
        testing::RunProgram("tfsstore", {"create", Folder() + "/target"});
        testing::RunProgram("tfsstore", {"apply", Folder() + "/target", fixtures + "/target.tfs"});
    }

    QString Folder() const { return m_folder.path(); }
    QString ConfigurationPath() const { return Folder() + "/migration.xml"; }
    QString DatabasePath() const { return Folder() + "/migration.db"; }

    // Rewrites the configuration with the given settings and runs the migration on it. Settings of
    // an earlier call are gone, while the database and the target stay, so successive calls
    // continue one migration.
    void Run(const QString& settings) {
        QFile file(ConfigurationPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw std::runtime_error("cannot write the configuration");
        }
        // The two-argument arg() fills %1 and %2 in one pass, so a percent sign in the folder or
        // the settings is not expanded again. The settings must be whole lines ending in a line
        // break, because %2 is directly followed by the closing tag's indentation.
        file.write(QString(R"(<?xml version="1.0" encoding="utf-8"?>
<Migration>
  <Providers><Provider Id="SvnProvider"><Type>vantrel_converter_subversion:SVNProviderFactory</Type></Provider></Providers>
  <TfsServers><Server Name="target"><Uri>file://%1/target</Uri></Server></TfsServers>
  <Database Provider="sqlite"><Name>migration</Name></Database>
  <VC><Sessions>
    <Session Id="svn" Provider="SvnProvider">
      <Settings>
        <Setting Key="SessionContinuationWarning" Value="false" />
        <Setting Key="UnattendedMode" Value="true" />
        <Setting Key="TagFolders" Value="/tags" />
%2      </Settings>
      <Mappings>
        <Mapping Source="/trunk" Target="$/Sample/trunk" />
        <Mapping Source="/branches" Target="$/Sample/branches" />
      </Mappings>
      <Source><SVN><WorkingDirectory>%1/work</WorkingDirectory><DownloadCacheDirectory>%1/cache</DownloadCacheDirectory><Server>file://%1/repository</Server></SVN></Source>
      <Target Server="target"><Workspace>helmdesk-svn</Workspace><WorkspaceRoot>%1/workspace</WorkspaceRoot></Target>
    </Session>
  </Sessions></VC>
</Migration>
)")
                       .arg(Folder(), settings)
                       .toUtf8());
        // Closing writes out the buffered text before the other process reads the file.
        file.close();
        testing::RunProgram("vantrel-run", {"--quiet", "--unattended", ConfigurationPath()});
    }

    // Unlike the function of the same name above, this puts each tree right after its changeset's
    // line, in the order of the listing.
    QString TargetState() const {
        const QString target = Folder() + "/target";
        QString state;
        for (const QString& line :
             testing::RunProgram("tfsstore", {"history", target}).split('\n', Qt::SkipEmptyParts)) {
            const QStringList fields = line.split('\t');
            state += fields.value(0) + "\t" + fields.value(1) + "\t" + fields.value(3) + "\n" +
                     testing::RunProgram("tfsstore",
                                         {"tree", target, "$/Sample", "--at", fields.value(0), "--hash"});
        }
        return state + testing::RunProgram("tfsstore", {"labels", target});
    }

private:
    // Removes the folder with repository, target and database when the sample is destroyed.
    QTemporaryDir m_folder;
};

} // namespace

void ResetEndToEndTests::initTestCase() {
    m_prompt = std::make_unique<testing::InstalledPrompt>();
}

void ResetEndToEndTests::cleanupTestCase() {
    m_prompt.reset();
}

void ResetEndToEndTests::ResetAndRunAgainEqualsAnUninterruptedRun() {
    testing::SampleOptions options;
    options.Labels = true;
    options.AnalysedSession = false;
    const testing::SampleMigration uninterrupted(options);

    // Set after the uninterrupted sample is built, so the limit applies to the second sample
    // alone.
    options.FullSettings = {{"EndingChangeset", "6"}};
    testing::SampleMigration interrupted(options);
    interrupted.RunAgain({{"SkipMigration", "true"}});
    // Counted before the reset, which removes these groups. The number is then expected in the
    // result message.
    const std::string pending =
        testing::QueryText(interrupted.DatabasePath(),
                           "SELECT COUNT(*) FROM ChangeGroups WHERE SessionId = 'full' AND Status = 1");
    QVERIFY2(pending != "0" && !pending.empty(), "the second run analysed nothing more");

    ResetInTheWindow(interrupted.ConfigurationPath(), pending);
    // A failed QVERIFY in the helper returns from the helper only, so the test has to stop itself
    // here.
    if (QTest::currentTestFailed()) {
        return;
    }
    // The first run ended at changeset 6, so the mark must be back at 6 for the next run to
    // analyse the later changesets again.
    QCOMPARE(testing::QueryText(interrupted.DatabasePath(),
                                "SELECT Value FROM HighWaterMarks WHERE SessionId = "
                                "'full' AND Name = 'TFSAnalysis.LastChangeset'"),
             std::string("6"));
    interrupted.RunAgain({});

    QCOMPARE(TargetState(interrupted), TargetState(uninterrupted));
    QCOMPARE(History(interrupted), History(uninterrupted));
    // No change twice.
    QCOMPARE(testing::QueryText(interrupted.DatabasePath(),
                                "SELECT COUNT(*) - COUNT(DISTINCT SourceChangeId) FROM ConversionHistory"),
             std::string("0"));
}

void ResetEndToEndTests::ASubversionSessionRewindsItsRevisionMark() {
    SubversionSample uninterrupted;
    uninterrupted.Run("");

    SubversionSample interrupted;
    // Migrates up to revision 5. The next call drops this limit and sets SkipMigration, so the
    // later revisions are analysed but not migrated.
    interrupted.Run(R"(        <Setting Key="EndingChangeset" Value="5" />
)");
    interrupted.Run(R"(        <Setting Key="SkipMigration" Value="true" />
)");
    // No session filter is needed, as this configuration has the single session svn.
    const std::string pending =
        testing::QueryText(interrupted.DatabasePath(), "SELECT COUNT(*) FROM ChangeGroups WHERE Status = 1");
    QVERIFY2(pending != "0" && !pending.empty(), "the second run analysed nothing more");
    ResetInTheWindow(interrupted.ConfigurationPath(), pending);
    if (QTest::currentTestFailed()) {
        return;
    }
    // Back at the end of the first run, so the final run takes up the revisions after 5 again.
    QCOMPARE(testing::QueryText(interrupted.DatabasePath(),
                                "SELECT Value FROM HighWaterMarks WHERE Name = 'SVNAnalysis.LastRevision'"),
             std::string("5"));
    interrupted.Run("");
    QCOMPARE(interrupted.TargetState(), uninterrupted.TargetState());
    QCOMPARE(testing::QueryText(interrupted.DatabasePath(),
                                "SELECT COUNT(*) - COUNT(DISTINCT SourceChangeId) FROM ConversionHistory"),
             std::string("0"));
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(ResetEndToEndTests)
#include "ResetEndToEndTests.moc"
