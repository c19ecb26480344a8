// The focus and the keys through real events on the window: after a command
// the focus is back on the button pressed, whichever way it was pressed;
// Enter and keypad Enter press the focused button; Enter in a field does not;
// Ctrl+Q closes the window.
#include "support/window_support.h"
#include "window/tovanic.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using tovanic::test::Answer;
using tovanic::test::BoxSeen;
using tovanic::test::ModalWatchdog;
using tovanic::test::Press;

namespace {

// Drives a window with mouse and key events and compares the focus, the click counts and the field
// texts afterwards. Qt Test calls init() and cleanup() around every data row, so each row gets a
// window opened by the shared fixture and already active. Where a press is to bring up a message
// box, the answer is arranged before the press and the BoxSeen record is read after it. The
// buttons listed here are those whose press shows a box and must get the focus back.
const QStringList kProtocolButtons = {"Command1", "Command6", "Command2", "Command3"};

} // namespace

class WindowKeysTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void focusIsBackOnThePressedButton_data();
    void focusIsBackOnThePressedButton();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterInAFieldPressesNothing_data();
    void enterInAFieldPressesNothing();
    void quitKeyClosesTheWindow_data();
    void quitKeyClosesTheWindow();

  private:
    tovanic::test::WindowFixture fixture_;
};

void WindowKeysTest::init() {
    // A failure here makes Qt Test skip the test function, so the tests use fixture_.window
    // without checking it.
    QVERIFY(fixture_.open(tovanic::test::WindowFixture::WaitFor::Active));
}

void WindowKeysTest::cleanup() {
    QCOMPARE(fixture_.close(), 0); // a box was left open
}

void WindowKeysTest::focusIsBackOnThePressedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("answer");
    // Four buttons by four ways give 16 rows, and the two below make 18. The enums travel as int
    // and are cast back after QFETCH.
    for (const QString &button : kProtocolButtons)
        for (Press how : {Press::Mouse, Press::Space, Press::Enter, Press::KeypadEnter})
            QTest::addRow("%s %s", qPrintable(button), tovanic::test::pressName(how))
                << button << int(how) << int(Answer::ClickOk);
    // The box answered from the keyboard: its Enter must not press again.
    QTest::addRow("Command1 by Enter, box answered by Enter")
        << "Command1" << int(Press::Enter) << int(Answer::Enter);
    QTest::addRow("Command2 by Space, box answered by Enter")
        << "Command2" << int(Press::Space) << int(Answer::Enter);
}

// Presses a button, lets its box be answered, then checks where the focus is in two ways: by what
// the window reports and by where the next key ends up.
void WindowKeysTest::focusIsBackOnThePressedButton() {
    QFETCH(QString, button);
    QFETCH(int, how);
    QFETCH(int, answer);

    for (int number : {1, 31, 32})
        tovanic::test::fieldOf(*fixture_.window, number)->setText("50000");
    QPushButton *pressed = tovanic::test::buttonOf(*fixture_.window, button);
    // The keyboard ways start from a button that has the focus. For the mouse the focus is not set
    // here, so the checks below show that it arrives with the press.
    if (Press(how) != Press::Mouse) {
        pressed->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), pressed);
    }
    QSignalSpy clicks(pressed, &QPushButton::clicked);

    // Filled in while the press below runs, so it has to be declared before it and outlive it.
    BoxSeen seen;
    tovanic::test::answerNextBox(*fixture_.window, seen, Answer(answer));
    tovanic::test::press(*pressed, Press(how));

    QCOMPARE(seen.boxes, 1);
    // If the Enter that answers the box reached the button as well, this would be 2.
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(seen.greyed, QStringList{button}); // the protocol holds: greyed while its box shows
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(pressed->isEnabled());
    // The window's focus, which it has again once active (as the window
    // manager makes it after the box; the offscreen platform needs asking).
    QCOMPARE(fixture_.window->focusWidget(), pressed);
    fixture_.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fixture_.window.get()));
    // QApplication::focusWidget() is null while no window of the program is active, hence the wait
    // before it.
    QCOMPARE(QApplication::focusWidget(), pressed);

    // The next keystroke goes to the button, not into an input.
    const QMap<int, QString> before = tovanic::test::fieldTexts(*fixture_.window);
    // Sent to the window and not to the button, so that Qt itself picks the receiver by focus. A
    // digit is used because a line edit would take it and change its text.
    QTest::keyClick(fixture_.window->windowHandle(), Qt::Key_5);
    QCOMPARE(tovanic::test::fieldTexts(*fixture_.window), before);
    QCOMPARE(clicks.size(), 1);
}

void WindowKeysTest::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("how");
    for (Press how : {Press::Enter, Press::KeypadEnter}) {
        QTest::addRow("Command3 %s", tovanic::test::pressName(how)) << "Command3" << int(how);
        QTest::addRow("Command4 %s", tovanic::test::pressName(how)) << "Command4" << int(how);
    }
}

void WindowKeysTest::enterPressesTheFocusedButton() {
    QFETCH(QString, button);
    QFETCH(int, how);

    // Anything but "0", so that the "0" expected below proves that the command ran.
    tovanic::test::fieldOf(*fixture_.window, 2)->setText("5000");
    QPushButton *focused = tovanic::test::buttonOf(*fixture_.window, button);
    focused->setFocus(Qt::TabFocusReason);
    QSignalSpy clicks(focused, &QPushButton::clicked);
    // Command4 closes the window without a box, so no answer is arranged for it.
    const bool exits = button == "Command4";
    BoxSeen seen;
    if (!exits)
        tovanic::test::answerNextBox(*fixture_.window, seen);
    tovanic::test::press(*focused, Press(how));

    QCOMPARE(clicks.size(), 1);
    if (exits) {
        // The window is only hidden; the object lives on, and the loop below still reads its
        // buttons.
        QVERIFY(!fixture_.window->isVisible());
    } else {
        QCOMPARE(seen.boxes, 1);
        // The leading blanks are part of the message and are compared too.
        QCOMPARE(seen.text, QString("     清零完成！"));
        QCOMPARE(tovanic::test::fieldOf(*fixture_.window, 2)->text(), QString("0"));
    }
    // Still no default button: one would take every Enter of the window.
    for (const QString &name : tovanic::test::kButtonNames) {
        QVERIFY2(!tovanic::test::buttonOf(*fixture_.window, name)->isDefault(), qPrintable(name));
        // In a QDialog an autoDefault button becomes the default one as it gets the focus, so this
        // flag has to be off as well.
        QVERIFY2(!tovanic::test::buttonOf(*fixture_.window, name)->autoDefault(), qPrintable(name));
    }
}

void WindowKeysTest::enterInAFieldPressesNothing_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("how");
    for (Press how : {Press::Enter, Press::KeypadEnter}) {
        QTest::addRow("Text1 %s", tovanic::test::pressName(how)) << 1 << int(how);
        QTest::addRow("Text7 %s", tovanic::test::pressName(how)) << 7 << int(how);
        QTest::addRow("Text32 %s", tovanic::test::pressName(how)) << 32 << int(how);
    }
}

void WindowKeysTest::enterInAFieldPressesNothing() {
    QFETCH(int, field);
    QFETCH(int, how);

    QLineEdit *edit = tovanic::test::fieldOf(*fixture_.window, field);
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(edit, "8000");
    const QMap<int, QString> before = tovanic::test::fieldTexts(*fixture_.window);
    // A QSignalSpy cannot be copied, so the list holds pointers. The spies follow the order of
    // kButtonNames, which lets the index name the button when a check fails.
    QList<std::shared_ptr<QSignalSpy>> clicks;
    for (const QString &name : tovanic::test::kButtonNames)
        clicks << std::make_shared<QSignalSpy>(tovanic::test::buttonOf(*fixture_.window, name),
                                               &QPushButton::clicked);

    // A box would hold the key until the watchdog closed it, and fail the test.
    const int pressSince = fixture_.watchdog->fired();
    tovanic::test::pressKey(*fixture_.window, Press(how));
    // Runs the event loop for a while, so that a click or a box that comes late is still caught by
    // the checks below.
    QTest::qWait(100);

    // Compared with the count taken just before the key, so only what the key caused matters.
    QCOMPARE(fixture_.watchdog->fired(), pressSince);
    QVERIFY(!QApplication::activeModalWidget());
    for (int i = 0; i < clicks.size(); ++i)
        QVERIFY2(clicks[i]->isEmpty(), qPrintable(tovanic::test::kButtonNames[i]));
    QCOMPARE(tovanic::test::fieldTexts(*fixture_.window), before);
    QCOMPARE(QApplication::focusWidget(), edit);
}

// Ctrl+Q closes the window as 退出 does, wherever the focus is, and changes no
// field on the way.
void WindowKeysTest::quitKeyClosesTheWindow_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("first field") << "Text1";
    QTest::newRow("field with a typed amount") << "Text7";
    QTest::newRow("last field of the order") << "Text32";
    QTest::newRow("button") << "Command1";
    QTest::newRow("exit button") << "Command4";
    QTest::newRow("scroll bar") << "VScroll1";
}

void WindowKeysTest::quitKeyClosesTheWindow() {
    QFETCH(QString, focus);
    auto *target = fixture_.window->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    // Only a line edit gets text; the buttons and the scroll bar just take the focus. The snapshot
    // below comes after the typing, so it includes the 8000 and any difference is due to Ctrl+Q.
    if (auto *field = qobject_cast<QLineEdit *>(target))
        QTest::keyClicks(field, "8000");
    const QMap<int, QString> before = tovanic::test::fieldTexts(*fixture_.window);
    QList<std::shared_ptr<QSignalSpy>> clicks;
    for (const QString &name : tovanic::test::kButtonNames)
        clicks << std::make_shared<QSignalSpy>(tovanic::test::buttonOf(*fixture_.window, name),
                                               &QPushButton::clicked);
    QVERIFY(fixture_.window->isVisible());

    // Goes through the window, so the shortcut is looked up with whichever widget has the focus.
    QTest::keyClick(fixture_.window->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    QTest::qWait(50);

    QVERIFY(!fixture_.window->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    // Command4 is among these: the key has to close the window without clicking the exit button.
    for (int i = 0; i < clicks.size(); ++i)
        QVERIFY2(clicks[i]->isEmpty(), qPrintable(tovanic::test::kButtonNames[i]));
    QCOMPARE(tovanic::test::fieldTexts(*fixture_.window), before);
}

// QTEST_MAIN sets up the QApplication that widgets, focus and key events need.
QTEST_MAIN(WindowKeysTest)
#include "tst_window_keys.moc"
