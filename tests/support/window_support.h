#pragma once

// What the window tests share: the fields and buttons by their designer
// names, and the answer to the message box that a press opens.
#include "support/modal_support.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTest>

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

// Answers the next box that opens, as a user clicking its OK button would,
// after noting what it showed. Set it up before the press: the press returns
// only once the box is gone.
inline void answerNextBox(const QWidget &window, BoxSeen &seen) {
    onNextModal([&window, &seen](QWidget *modal) {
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
        QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
    });
}

} // namespace tovanic::test
