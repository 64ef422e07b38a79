// The migration actions tool's reset between real runs: a session migrated in part, analysed further
// without migrating, reset and run again ends as a run that was never interrupted.
#include "HelmdeskTestSupport.h"
#include "ModalDriver.h"

#include "configuration/common/QtUserPrompt.h"
#include "support/MigrationActionsForm.h"
#include "support/ToolWorker.h"

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vantrel;
using namespace vantrel::support;
using configuration::testing::ModalDriver;

class ResetEndToEndTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void ResetAndRunAgainEqualsAnUninterruptedRun();

private:
    std::shared_ptr<configuration::QtUserPrompt> m_prompt;
    QWidget m_promptHost;
};

namespace {

// The target's changesets of the session's folder (number, owner, comment: the run does not back-date,
// so the dates differ), the tree with contents after each, and the labels.
QString TargetState(const testing::SampleMigration& sample) {
    const QString target = sample.Folder() + "/target";
    QString state;
    QList<int> changesets;
    for (const QString& line :
         sample.Store({"history", target, "$/Sample/Full"}).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split('\t');
        state += fields.value(0) + "\t" + fields.value(1) + "\t" + fields.value(3) + "\n";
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
    return testing::QueryText(sample.DatabasePath(),
                              "SELECT GROUP_CONCAT(SourceChangeId || '=' || TfsChangeset, ' ') FROM (SELECT "
                              "SourceChangeId, TfsChangeset FROM ConversionHistory WHERE SessionId = 'full' "
                              "ORDER BY SourceChangeId)");
}

} // namespace

void ResetEndToEndTests::initTestCase() {
    m_prompt = std::make_shared<configuration::QtUserPrompt>();
    m_promptHost.show();
    m_prompt->Attach(&m_promptHost);
    core::UserPrompt::Install(m_prompt);
}

void ResetEndToEndTests::cleanupTestCase() {
    m_prompt->Detach();
    core::UserPrompt::Install(nullptr);
}

void ResetEndToEndTests::ResetAndRunAgainEqualsAnUninterruptedRun() {
    testing::SampleOptions options;
    options.Labels = true;
    options.AnalysedSession = false;
    const testing::SampleMigration uninterrupted(options);

    options.FullSettings = {{"EndingChangeset", "6"}};
    testing::SampleMigration interrupted(options);
    interrupted.RunAgain({{"SkipMigration", "true"}});
    const std::string pending =
        testing::QueryText(interrupted.DatabasePath(),
                           "SELECT COUNT(*) FROM ChangeGroups WHERE SessionId = 'full' AND Status = 1");
    QVERIFY2(pending != "0" && !pending.empty(), "the second run analysed nothing more");

    {
        MigrationActionsForm form(interrupted.ConfigurationPath().toStdString());
        form.show();
        ModalDriver driver;
        driver.Then(ModalDriver::Press(QMessageBox::Yes)).Then(ModalDriver::Press(QMessageBox::Ok));
        QSignalSpy done(form.Worker(), &ToolWorker::Finished);
        QTest::mouseClick(form.ResetButton(), Qt::LeftButton);
        QVERIFY(done.wait(20000));
        QVERIFY(driver.WaitUntilDone());
        QVERIFY2(
            driver.Messages().last().contains(QString::fromStdString(pending) + " change groups removed"),
            qPrintable(driver.Messages().join("\n")));
    }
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

QTEST_MAIN(ResetEndToEndTests)
#include "ResetEndToEndTests.moc"
