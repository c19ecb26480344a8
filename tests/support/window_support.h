#pragma once

// What the window tests share: the fields and buttons by their designer
// names, and the answer to the message box that a press opens.
#include "support/modal_support.h"
#include "window/tovanic.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <QWindow>
#include <memory>

namespace tovanic::test {

// Every field number in window order, the month grid January to December.
inline const QList<int> kFieldNumbers = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                         12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                         23, 24, 25, 26, 27, 28, 30, 31, 32};

inline QString fieldName(int number) {
    return QStringLiteral("Text%1").arg(number);
}

// "Text1" to "Text32" in window order.
inline QStringList fieldNames() {
    QStringList names;
    for (int number : kFieldNumbers)
        names << fieldName(number);
    return names;
}

// The five buttons, in the order of their captions on the window.
inline const QStringList kButtonNames = {"Command1", "Command6", "Command2", "Command3",
                                         "Command4"};

// The canvas the controls lie on, at its top-left corner in the window's
// scroll area.
inline QWidget *canvasOf(const QWidget &window) {
    return window.findChild<QWidget *>(QStringLiteral("ControlsCanvas"));
}

inline QLineEdit *fieldOf(const QWidget &window, int number) {
    return window.findChild<QLineEdit *>(fieldName(number));
}

inline QPushButton *buttonOf(const QWidget &window, const QString &name) {
    return window.findChild<QPushButton *>(name);
}

// What the message box of a press showed, and which buttons were greyed meanwhile.
struct BoxSeen {
    int boxes = 0;
    QString text;
    QStringList greyed;
};

// How the user answers a box: a click on its OK button, or Enter.
enum class Answer { ClickOk, Enter };

// Answers the next box that opens, as a user would, after noting what it
// showed. Set it up before the press: the press returns only once the box is gone.
inline void answerNextBox(const QWidget &window, BoxSeen &seen, Answer how = Answer::ClickOk) {
    onNextModal([&window, &seen, how](QWidget *modal) {
        ++seen.boxes;
        for (const QString &name : kButtonNames)
            if (!buttonOf(window, name)->isEnabled())
                seen.greyed << name;
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box || box->buttons().isEmpty()) {
            modal->close();
            return;
        }
        seen.text = box->text();
        if (how == Answer::Enter)
            QTest::keyClick(modal->windowHandle(), Qt::Key_Return);
        else
            QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
    });
}

// The ways a user presses a button.
enum class Press { Mouse, Space, Enter, KeypadEnter };

inline const char *pressName(Press how) {
    switch (how) {
    case Press::Mouse:
        return "by mouse";
    case Press::Space:
        return "by Space";
    case Press::Enter:
        return "by Enter";
    case Press::KeypadEnter:
        return "by keypad Enter";
    }
    return "";
}

// The key of a press sent to the window, which hands it to whichever control
// has the focus, as the window system delivers it.
inline void pressKey(QWidget &top, Press how) {
    QWindow *window = top.windowHandle();
    switch (how) {
    case Press::Mouse:
        break;
    case Press::Space:
        QTest::keyClick(window, Qt::Key_Space);
        break;
    case Press::Enter:
        QTest::keyClick(window, Qt::Key_Return);
        break;
    case Press::KeypadEnter:
        QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    }
}

// Presses the button: a left click on its middle through the window, or the
// key to the window (give the button the focus first). For a button that
// opens a box, set up its answer first.
inline void press(QPushButton &button, Press how) {
    QWidget *top = button.window();
    if (how == Press::Mouse)
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button.mapTo(top, button.rect().center()));
    else
        pressKey(*top, how);
}

// The texts of every field, by field number.
inline QMap<int, QString> fieldTexts(const QWidget &window) {
    QMap<int, QString> texts;
    for (int number : kFieldNumbers)
        texts[number] = fieldOf(window, number)->text();
    return texts;
}

// A window shown for each test function, with a watchdog that closes a box
// left open: open() in init(), close() in cleanup().
struct WindowFixture {
    enum class WaitFor { Exposed, Active };

    std::unique_ptr<ModalWatchdog> watchdog;
    std::unique_ptr<Tovanic> window;

    // Whether the window came up.
    bool open(WaitFor waitFor = WaitFor::Exposed) {
        watchdog = std::make_unique<ModalWatchdog>();
        window = std::make_unique<Tovanic>();
        window->show();
        return waitFor == WaitFor::Active ? QTest::qWaitForWindowActive(window.get())
                                          : QTest::qWaitForWindowExposed(window.get());
    }

    // How many boxes the watchdog had to close.
    int close() {
        window.reset();
        const int fired = watchdog->fired();
        watchdog.reset();
        return fired;
    }
};

} // namespace tovanic::test
