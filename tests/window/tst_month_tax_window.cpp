/*
 * Types wages into the real window, clicks Command6 and compares the fields afterwards: wages sit
 * in fields 2 to 13, their taxes in 14 to 25 and the total in 28.
 */
#include "support/window_support.h"
#include "window/tovanic.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// The month-by-month button pressed on the real window.
class TestMonthTaxWindow : public QObject {
    Q_OBJECT

  private slots:
    void pressTaxesTheTypedMonths();
};

void TestMonthTaxWindow::pressTaxesTheTypedMonths() {
    tovanic::test::ModalWatchdog watchdog;
    tovanic::Tovanic window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto fieldText = [&](int number) {
        return tovanic::test::fieldOf(window, number)->text();
    };
    const auto type = [&](int number, const QString &text) {
        tovanic::test::fieldOf(window, number)->setText(text);
    };

    type(2, "5000");   // January
    type(3, "10000");  // February
    type(4, "-3000");  // March
    type(5, "8000元"); // April
    // A text that is no amount marks the fields this command must leave alone, so a write to one
    // of them shows in the last loop.
    for (int number : {1, 26, 27, 30, 31, 32})
        type(number, "keep");

    auto *button = window.findChild<QPushButton *>("Command6");
    tovanic::test::BoxSeen seen;
    // Set up before the click, because the box opens while the click is being handled and the
    // checks on seen follow at once.
    tovanic::test::answerNextBox(window, seen);
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(seen.boxes, 1);
    QCOMPARE(seen.greyed, QStringList{"Command6"});
    QCOMPARE(seen.text, QString("      完成！"));
    QVERIFY(button->isEnabled());
    QCOMPARE(watchdog.fired(), 0);

    // 5000: 1500 x 0.03; 10000: 6500 x 0.2 - 555; 8000: 4500 x 0.1 - 105.
    const QStringList wages = {"5000", "10000", "0", "8000元"};
    const QStringList taxes = {"45", "745", "0", "345"};
    for (int month = 1; month <= 12; ++month) {
        // April, month 4, has its wage in field 5 and its tax in field 17; May to December, never
        // typed, must read 0 in both.
        QCOMPARE(fieldText(month + 1), month <= 4 ? wages[month - 1] : QString("0"));
        QCOMPARE(fieldText(month + 13), month <= 4 ? taxes[month - 1] : QString("0"));
    }
    // 45 + 745 + 0 + 345.
    QCOMPARE(fieldText(28), QString("1135"));
    for (int number : {1, 26, 27, 30, 31, 32})
        QCOMPARE(fieldText(number), QString("keep"));
}

QTEST_MAIN(TestMonthTaxWindow)
#include "tst_month_tax_window.moc"
