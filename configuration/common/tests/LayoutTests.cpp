// The layout helpers, the small dialog helpers and the list chooser, driven offscreen.
#include "ModalDriver.h"

#include "configuration/common/ConfigurationMainForm.h"
#include "configuration/common/ControlLayout.h"
#include "configuration/common/FormHelpers.h"
#include "configuration/common/ListChoiceDialog.h"
#include "configuration/common/TransparentLabel.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vantrel::configuration;
using vantrel::configuration::testing::ModalDriver;

// Checks widget geometry, dialog results and label placement with fixed pixel numbers that can be
// recomputed by hand. The layout cases register controls as a row or a column, call Arrange, and
// compare positions after the container changes size. The dialog cases queue their ModalDriver
// steps first, because the call that opens the dialog does not return until it is closed. Table
// rows from the _data slots supply the inputs and expected values, and each slot builds its own
// widgets.
class LayoutTests : public QObject {
    Q_OBJECT
private slots:
    void LayoutFollowsTheContainer_data();
    void LayoutFollowsTheContainer();
    void AdjustmentCorrectsTheRightGap();
    void CenterOverPlacesTheChildInTheMiddle();
    void BrowseFolderInto_data();
    void BrowseFolderInto();
    void ListChoiceDialogFillsAndChooses_data();
    void ListChoiceDialogFillsAndChooses();
    void TransparentLabelPlacesItsText_data();
    void TransparentLabelPlacesItsText();
    void TransparentLabelLetsTheMouseThrough();
};

namespace {

// A 300 by 200 form: a growing box at (10, 10) 200 by 150 and a moving button at (220, 170) 70 by
// 20, so the registered controls hold the rightmost and bottommost edges and every gap is 10.
struct Form {
    // Held by value, while box and button are its Qt children and are deleted with it, so the raw
    // pointers stay valid for the lifetime of the Form.
    QWidget container;
    QWidget* box;
    QPushButton* button;
    ControlLayout* layout = nullptr;

    explicit Form(bool grid) {
        container.resize(300, 200);
        box = new QWidget(&container);
        box->setGeometry(10, 10, 200, 150);
        button = new QPushButton("Go", &container);
        button->setGeometry(220, 170, 70, 20);
        if (grid) {
            layout = new GridLayout(&container, 0, 0);
        } else {
            layout = new RowLayout(&container, 0);
        }
        // In these tests a control added with AddRow takes a width change in its size, and one
        // added with AddColumn takes it in its position. Both are registered before Arrange is
        // called.
        layout->AddRow({box});
        layout->AddColumn({button});
        layout->Arrange();
        container.show();
        // Qt delays resize events for hidden widgets, so the window has to be showing before a
        // test changes its size.
        QVERIFY(QTest::qWaitForWindowExposed(&container));
    }
};

} // namespace

void LayoutTests::LayoutFollowsTheContainer_data() {
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QRect>("button");
    QTest::addColumn<int>("height");
    // The container is asked to grow from 300 by 200 to 400 by 250. Both layouts use the extra 100
    // in width: the box goes from 200 to 300 wide and the button from x 220 to 320.
    QTest::newRow("row layout grows in width and keeps its height")
        << false << QRect(10, 10, 300, 150) << QRect(320, 170, 70, 20) << 200;
    // The grid also uses the extra 50 in height: the box goes from 150 to 200 high and the button
    // from y 170 to 220.
    QTest::newRow("grid layout grows in width and height")
        << true << QRect(10, 10, 300, 200) << QRect(320, 220, 70, 20) << 250;
}

void LayoutTests::LayoutFollowsTheContainer() {
    QFETCH(bool, grid);
    QFETCH(QRect, box);
    QFETCH(QRect, button);
    QFETCH(int, height);
    Form form(grid);
    // At the designed size every gap already fits, so the first Arrange must not have moved
    // anything.
    QCOMPARE(form.box->geometry(), QRect(10, 10, 200, 150));
    QCOMPARE(form.button->geometry(), QRect(220, 170, 70, 20));

    form.container.resize(400, 250);
    // Runs the event loop briefly so that any resize work still pending is finished before the
    // comparison.
    QTest::qWait(20);
    QCOMPARE(form.box->geometry(), box);
    QCOMPARE(form.button->geometry(), button);
    // The row layout sets the container itself back to 200 high although 250 was asked for; the
    // grid layout leaves it at 250.
    QCOMPARE(form.container.height(), height);

    // Arranging again without a size change must add nothing. A layout that applied the same
    // growth twice would fail here.
    form.layout->Arrange();
    QCOMPARE(form.box->geometry(), box);
    QCOMPARE(form.button->geometry(), button);
    QCOMPARE(form.container.size(), QSize(400, height));

    // Back to the designed size, back to the designed places.
    form.container.resize(300, 200);
    QTest::qWait(20);
    QCOMPARE(form.box->geometry(), QRect(10, 10, 200, 150));
    QCOMPARE(form.button->geometry(), QRect(220, 170, 70, 20));
}

void LayoutTests::AdjustmentCorrectsTheRightGap() {
    QWidget container;
    container.resize(300, 100);
    // Both margins are subtracted from the free width, and the 2 given to RowLayout below is added
    // to it.
    container.setContentsMargins(3, 0, 5, 0);
    auto* edit = new QLineEdit(&container);
    edit->setGeometry(10, 10, 200, 20);
    auto* button = new QPushButton(&container);
    button->setGeometry(220, 10, 70, 20);
    RowLayout layout(&container, 2);
    layout.AddRow({edit});
    layout.AddColumn({button});
    layout.Arrange();
    // delta = 300 - 290 - 10 - 3 - 5 + 2 = -6
    QCOMPARE(edit->width(), 194);
    // The button moves by the same 6 pixels that the edit lost in width: 220 - 6 = 214, and 200 -
    // 6 = 194.
    QCOMPARE(button->x(), 214);
    // The button now ends at 214 + 70 = 284, so the same sum gives 300 - 284 - 10 - 3 - 5 + 2 = 0
    // and nothing moves.
    layout.Arrange();
    QCOMPARE(edit->width(), 194);
    QCOMPARE(button->x(), 214);
}

void LayoutTests::CenterOverPlacesTheChildInTheMiddle() {
    QWidget owner;
    owner.setGeometry(10, 20, 600, 400);
    QWidget child;
    child.resize(200, 100);
    FormHelpers::CenterOver(&owner, &child);
    // Half the size difference is added to the owner's position: 10 + (600 - 200) / 2 = 210 and 20
    // + (400 - 100) / 2 = 170.
    QCOMPARE(child.pos(), QPoint(210, 170));
    // Odd differences round towards zero.
    child.resize(201, 101);
    FormHelpers::CenterOver(&owner, &child);
    // The differences are 399 and 299, halved to 199 and 149, which gives 10 + 199 = 209 and 20 +
    // 149 = 169.
    QCOMPARE(child.pos(), QPoint(209, 169));
}

void LayoutTests::BrowseFolderInto_data() {
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("startFilled");
    QTest::newRow("cancelled with a text") << false << true;
    QTest::newRow("cancelled when empty") << false << false;
    QTest::newRow("chosen") << true << true;
}

void LayoutTests::BrowseFolderInto() {
    QFETCH(bool, choose);
    QFETCH(bool, startFilled);
    QTemporaryDir folder;
    // The folder to choose differs from the one the box starts with, so a successful choice always
    // shows as a changed text.
    QDir(folder.path()).mkdir("chosen");
    const QString chosen = QDir(folder.path()).filePath("chosen");

    ConfigurationMainForm window;
    window.show();
    // Declared after its parent so that it is destroyed first and detaches itself. In the reverse
    // order the window would try to delete a box that lives on the stack.
    QLineEdit box(&window);
    if (startFilled) {
        // Filling the box from code must not mark the window as modified; the cancelled row with a
        // text relies on this.
        box.setText(folder.path());
    }
    const QString before = box.text();
    ModalDriver driver;
    driver.Then(choose ? ModalDriver::TypePath(chosen) : ModalDriver::Cancel());
    FormHelpers::BrowseFolderInto(&box);
    QVERIFY(driver.WaitUntilDone());
    QCOMPARE(driver.Unexpected(), QStringList());
    QCOMPARE(box.text(), choose ? chosen : before);
    // Only a chosen folder marks the window as modified. After a cancel both the text and the flag
    // stay as they were.
    QCOMPARE(window.IsModified(), choose);
}

void LayoutTests::ListChoiceDialogFillsAndChooses_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("messages");
    QTest::newRow("current not listed: OK warns and stays open, Cancel closes")
        << "missing"
        << "ok-then-cancel" << false << "" << 1;
    QTest::newRow("current listed: OK takes it") << "beta"
                                                 << "ok" << true << "beta" << 0;
    QTest::newRow("Enter is OK") << "gamma"
                                 << "enter" << true << "gamma" << 0;
    // The selection outlives a cancel: beta is still reported although the dialog was rejected.
    // Callers must therefore check the result of exec before they use Selected.
    QTest::newRow("Escape is Cancel") << "beta"
                                      << "escape" << false << "beta" << 0;
    QTest::newRow("double click is OK") << ""
                                        << "double-click" << true << "alpha" << 0;
}

void LayoutTests::ListChoiceDialogFillsAndChooses() {
    QFETCH(QString, current);
    QFETCH(QString, action);
    QFETCH(bool, accepted);
    QFETCH(QString, selected);
    QFETCH(int, messages);

    ListChoiceDialog dialog("Choose a module");
    QCOMPARE(dialog.windowTitle(), QString("Choose a module"));
    QCOMPARE(dialog.minimumSize(), QSize(300, 320));
    dialog.Fill({"alpha", "beta", "gamma"}, current.toStdString());
    QCOMPARE(dialog.List()->count(), 3);
    // A current value that is not in the list leaves nothing selected, instead of falling back to
    // the first item.
    QCOMPARE(dialog.Selected().has_value(), current == "beta" || current == "gamma");

    ModalDriver driver;
    // Queued before exec, which blocks until the dialog closes. Capturing by reference works
    // because the dialog and the fetched values outlive that call.
    driver.Then([&](QWidget*) {
        if (action == "ok-then-cancel") {
            QTest::mouseClick(dialog.OkButton(), Qt::LeftButton); // the message box answered below
        } else if (action == "ok") {
            QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        } else if (action == "enter") {
            // The key goes to the list, not to the dialog, so the test also covers the case where
            // the list has the focus.
            QTest::keyClick(dialog.List(), Qt::Key_Return);
        } else if (action == "escape") {
            QTest::keyClick(dialog.List(), Qt::Key_Escape);
        } else {
            QListWidget* list = dialog.List();
            const QRect cell = list->visualItemRect(list->item(0));
            // visualItemRect gives viewport coordinates, so the events go to the viewport. A
            // single click comes before the double click, as with a real mouse.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        }
    });
    if (action == "ok-then-cancel") {
        driver.Then(ModalDriver::Press(QMessageBox::Ok));
        // Cancel can be clicked only once the warning is gone, so this step waits for the dialog
        // to be in front again.
        testing::WhenBackInFront(
            driver, [&]() -> QWidget* { return &dialog; },
            [&](QWidget*) { QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton); });
    }
    const int result = dialog.exec();
    QCOMPARE(result == QDialog::Accepted, accepted);
    QCOMPARE(driver.Messages().size(), messages);
    QCOMPARE(QString::fromStdString(dialog.Selected().value_or("")), selected);
    dialog.ClearItems();
    QCOMPARE(dialog.List()->count(), 0);
}

void LayoutTests::TransparentLabelPlacesItsText_data() {
    // The alignment travels as a plain int, a type QFETCH already knows, and is cast back in the
    // test.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<QPoint>("origin");
    // A 100 by 40 box and a 30 by 10 text.
    QTest::newRow("top left") << int(Qt::AlignTop | Qt::AlignLeft) << false << QPoint(-1, 0);
    // Centring halves the free space: (100 - 30) / 2 = 35 and (40 - 10) / 2 = 15.
    QTest::newRow("middle centre") << int(Qt::AlignVCenter | Qt::AlignHCenter) << false << QPoint(35, 15);
    // Right and bottom use all the free space: 100 - 30 = 70 and 40 - 10 = 30.
    QTest::newRow("bottom right") << int(Qt::AlignBottom | Qt::AlignRight) << false << QPoint(70, 30);
    // Right to left swaps the two sides, so left gives 70, and right gives -1 in the next row. The
    // vertical placement is unaffected.
    QTest::newRow("left, right to left") << int(Qt::AlignTop | Qt::AlignLeft) << true << QPoint(70, 0);
    QTest::newRow("right, right to left") << int(Qt::AlignBottom | Qt::AlignRight) << true << QPoint(-1, 30);
}

void LayoutTests::TransparentLabelPlacesItsText() {
    QFETCH(int, alignment);
    QFETCH(bool, rightToLeft);
    QFETCH(QPoint, origin);
    QCOMPARE(TransparentLabel::TextOrigin({100, 40}, {30, 10}, Qt::Alignment(alignment), rightToLeft),
             origin);
}

void LayoutTests::TransparentLabelLetsTheMouseThrough() {
    QWidget parent;
    parent.resize(200, 40);
    auto* below = new QPushButton("below", &parent);
    below->setGeometry(0, 0, 200, 40);
    // Created after the button and with the same geometry, so it lies on top and covers the button
    // completely.
    auto* label = new TransparentLabel(&parent);
    label->setGeometry(0, 0, 200, 40);
    label->SetAlignment(Qt::AlignVCenter | Qt::AlignHCenter);
    label->SetText("3 / 10");
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // childAt skips widgets that are transparent for mouse events, so it must find the button
    // through the label. Without that attribute it would return the label, and the button could
    // not be clicked.
    QCOMPARE(parent.childAt(QPoint(100, 20)), below);
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    QVERIFY(label->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(label->Text(), QString("3 / 10"));
}

// Defines a main of its own, so these tests cannot be linked into one program with another file
// that uses QTEST_MAIN.
QTEST_MAIN(LayoutTests)
#include "LayoutTests.moc"
