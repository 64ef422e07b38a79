#pragma once

#include "ModalDriver.h"
#include "TestConverters.h"

#include "configuration/common/CollectionPickerDialog.h"
#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/FormTabHost.h"
#include "configuration/common/ListChoiceDialog.h"
#include "configuration/common/NewSessionDialog.h"
#include "configuration/common/PropertyGrid.h"
#include "configuration/common/RepositoryTreeDialog.h"
#include "configuration/common/TfsServerPage.h"
#include "configuration/program/ConverterRegistration.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace vantrel::configuration::testing {

// The window's page of that type, made the current tab; none when the window has no such page.
template <class Page> Page* Shown(ConfigurationMainForm& window) {
    QTabWidget* tabs = window.Tabs();
    for (int i = 0; i < tabs->count(); ++i) {
        if (auto* page = dynamic_cast<Page*>(FormTabHost::FormOf(tabs->widget(i)))) {
            tabs->setCurrentIndex(i);
            return page;
        }
    }
    return nullptr;
}

// Renders the widget to build/screenshots/<name>.png, for a person to review its look.
inline void Screenshot(QWidget* widget, const QString& name) {
    QVERIFY(widget->grab().save(QString::fromStdString(ScreenshotFolder()) + "/" + name + ".png"));
}

// Answers the new-session dialog: picks the product's row, types the session id and presses OK.
inline ModalDriver::Answer NewSessionOf(const QString& product, const QString& id) {
    return [=](QWidget* widget) {
        auto* dialog = qobject_cast<NewSessionDialog*>(widget);
        QVERIFY(dialog);
        const auto rows = dialog->List()->findItems(product, Qt::MatchExactly);
        QVERIFY(!rows.isEmpty());
        dialog->List()->setCurrentItem(rows.front());
        QTest::keyClicks(dialog->IdBox(), id);
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    };
}

// Registers the built converters' plug-ins in the window, shows it and makes a new session of the
// product through the new-session dialog; whether the dialog was answered.
[[nodiscard]] inline bool OpenNewSession(ConfigurationMainForm& window, ModalDriver& driver,
                                         const QString& product, const QString& id) {
    setwright::RegisterConverters(window, {}, {VANTREL_BINARY_DIR "/lib"});
    window.show();
    driver.Then(NewSessionOf(product, id));
    window.NewAction()->trigger();
    return driver.WaitUntilDone();
}

// Answers the collection picker: types the collection's folder and presses OK.
inline ModalDriver::Answer PickCollection(const std::string& location) {
    return [location](QWidget* widget) {
        auto* picker = qobject_cast<CollectionPickerDialog*>(widget);
        QVERIFY(picker);
        QTest::keyClicks(picker->LocationBox(), QString::fromStdString(location));
        QTest::mouseClick(picker->OkButton(), Qt::LeftButton);
    };
}

// Adds the collection in the folder as the session's target server through the TFS server page's
// picker, and types the workspace's name and root.
inline void AddTargetServer(ConfigurationMainForm& window, ModalDriver& driver, const std::string& collection,
                            const QString& workspace, const std::string& workspaceRoot) {
    auto* server = Shown<TfsServerPage>(window);
    QVERIFY(server);
    driver.Then(PickCollection(collection));
    QTest::mouseClick(server->AddServerButton(), Qt::LeftButton);
    QVERIFY(driver.WaitUntilDone());
    QTest::keyClicks(server->WorkspaceNameBox(), workspace);
    QTest::keyClicks(server->WorkspaceRootBox(), QString::fromStdString(workspaceRoot));
}

// Waits in a repository tree dialog until the item of that name is shown, picks it and presses OK.
inline ModalDriver::Answer ChooseInTree(const QString& name) {
    return [name](QWidget* widget) {
        auto* tree = qobject_cast<RepositoryTreeDialog*>(widget);
        QVERIFY(tree);
        QVERIFY(QTest::qWaitFor([&] { return !tree->Tree()->findItems(name, Qt::MatchRecursive).isEmpty(); },
                                5000));
        tree->Tree()->setCurrentItem(tree->Tree()->findItems(name, Qt::MatchRecursive).front());
        QTest::mouseClick(tree->OkButton(), Qt::LeftButton);
    };
}

// What PickWhenListed does in a chooser's list dialog besides picking Name.
struct ListPick {
    QString Name;
    QStringList* Listed = nullptr;  // receives the names listed
    QString* Preselected = nullptr; // receives the name selected when the list came
    QString ScreenshotName;         // renders the dialog under this name
    int WaitMs = 10000;             // for the worker to fill the list
};

// Waits in a list dialog until its worker filled the list, then picks the name and presses OK.
inline ModalDriver::Answer PickWhenListed(ListPick pick) {
    return [pick](QWidget* widget) {
        auto* dialog = qobject_cast<ListChoiceDialog*>(widget);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitFor([&] { return dialog->List()->count() > 0; }, pick.WaitMs));
        if (pick.Listed) {
            for (int i = 0; i < dialog->List()->count(); ++i) {
                *pick.Listed << dialog->List()->item(i)->text();
            }
        }
        if (pick.Preselected) {
            *pick.Preselected = dialog->Selected() ? QString::fromStdString(*dialog->Selected()) : QString();
        }
        if (!pick.ScreenshotName.isEmpty()) {
            Screenshot(dialog, pick.ScreenshotName);
        }
        dialog->List()->setCurrentItem(dialog->List()->findItems(pick.Name, Qt::MatchExactly).value(0));
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    };
}

// Edits a number row of the grid as a person does: Enter opens its spin box, the typed text
// replaces the value and Enter commits; false when no spin box took the focus.
[[nodiscard]] inline bool TypeIntoNumberRow(PropertyGrid* grid, const std::string& key, const QString& text) {
    grid->setFocus();
    grid->setCurrentIndex(grid->ValueIndex(key).siblingAtColumn(0));
    QTest::keyClick(grid, Qt::Key_Return);
    QTest::qWait(10);
    auto* spin = qobject_cast<QSpinBox*>(QApplication::focusWidget());
    if (!spin) {
        return false;
    }
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
    QTest::qWait(10);
    return true;
}

} // namespace vantrel::configuration::testing
