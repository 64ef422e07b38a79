#pragma once

#include "ModalDriver.h"

#include "configuration/common/BackgroundWorker.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace vantrel::configuration::testing {

// Answers a view mapping dialog of that type as a user would: OK is off at first, the two TFS
// folders are typed and Generate pressed; once the worker has ended, `ended` runs on the dialog
// and OK is pressed, from the event loop of the dialog's own showing.
template <class Dialog>
ModalDriver::Answer GenerateThenOk(const QString& rootViewFolder, const QString& viewsFolder,
                                   std::function<void(Dialog*)> ended) {
    return [=](QWidget* widget) {
        auto* dialog = qobject_cast<Dialog*>(widget);
        QVERIFY(dialog);
        QVERIFY(!dialog->OkButton()->isEnabled());
        QTest::keyClicks(dialog->RootViewFolderBox(), rootViewFolder);
        QTest::keyClicks(dialog->ViewsFolderBox(), viewsFolder);
        QObject::connect(dialog->Worker(), &BackgroundWorker::Finished, dialog, [dialog, ended] {
            ended(dialog);
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(dialog->GenerateButton(), Qt::LeftButton);
    };
}

// The five folders of the Subversion branch page.
struct BranchFolders {
    QString Trunk;
    QString Branches;
    QString Tags;
    QString TrunkTarget;
    QString BranchesTarget;
};

// Answers the Subversion branch page the same way: the folders typed, Scan pressed, and once the
// scan has ended `ended` runs and OK is pressed.
template <class Page>
ModalDriver::Answer ScanThenOk(const BranchFolders& folders, std::function<void(Page*)> ended) {
    return [=](QWidget* widget) {
        auto* page = qobject_cast<Page*>(widget);
        QVERIFY(page);
        QTest::keyClicks(page->TrunkBox(), folders.Trunk);
        QTest::keyClicks(page->BranchesBox(), folders.Branches);
        QTest::keyClicks(page->TagsBox(), folders.Tags);
        QTest::keyClicks(page->TrunkTargetBox(), folders.TrunkTarget);
        QTest::keyClicks(page->BranchesTargetBox(), folders.BranchesTarget);
        QObject::connect(page->Worker(), &BackgroundWorker::Finished, page, [page, ended] {
            ended(page);
            QTest::mouseClick(page->OkButton(), Qt::LeftButton);
        });
        QTest::mouseClick(page->ScanButton(), Qt::LeftButton);
    };
}

} // namespace vantrel::configuration::testing
