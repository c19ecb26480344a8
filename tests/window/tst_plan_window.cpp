// The annual plan through the window: typed inputs, a real click on
// Command1, the message box answered, and the sheet as the user sees it.
#include "support/window_support.h"
#include "window/tovanic.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

using tovanic::test::ModalWatchdog;

namespace {

QLineEdit *field(tovanic::Tovanic &window, int number) {
    return tovanic::test::fieldOf(window, number);
}

void type(tovanic::Tovanic &window, int number, const QString &text) {
    QLineEdit *edit = field(window, number);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The texts of Text2 to Text28 and Text30 after a plan over the last m months.
QMap<int, QString> sheet(int m, const QString &wage, const QString &tax, const QString &bonus,
                         const QString &bonusTax, const QString &total, const QString &withheld) {
    QMap<int, QString> texts;
    for (int month = 1; month <= 12; ++month) {
        const bool wageMonth = month > 12 - m;
        texts[month + 1] = wageMonth ? wage : "0";
        texts[month + 13] = wageMonth ? tax : "0";
    }
    texts[26] = bonus;
    texts[27] = bonusTax;
    if (!total.isEmpty()) // else worked out by hand only to a few digits
        texts[28] = total;
    texts[30] = withheld;
    return texts;
}

} // namespace

class PlanWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void planByClicks();

  private:
    // Types the inputs, clicks Command1 and answers its box; returns whether
    // Command1 was greyed while the box showed.
    bool press(const QString &pay, const QString &months, const QString &paid);

    tovanic::test::WindowFixture fixture_;
    int boxes_ = 0;
    QString message_;
};

void PlanWindowTest::init() {
    QVERIFY(fixture_.open());
}

void PlanWindowTest::cleanup() {
    QCOMPARE(fixture_.close(), 0); // a box was left open
}

bool PlanWindowTest::press(const QString &pay, const QString &months, const QString &paid) {
    type(*fixture_.window, 1, pay);
    type(*fixture_.window, 31, months);
    type(*fixture_.window, 32, paid);
    QPushButton *button = fixture_.window->findChild<QPushButton *>("Command1");
    tovanic::test::BoxSeen seen;
    tovanic::test::answerNextBox(*fixture_.window, seen);
    QTest::mouseClick(button, Qt::LeftButton);
    boxes_ += seen.boxes;
    message_ = seen.text;
    return seen.greyed.contains("Command1");
}

void PlanWindowTest::planByClicks() {
    // P 80000 (x3 28000), m 12, S 300000: range 15, the bonus fills bracket 3.
    QVERIFY(press("300000", "", "80000"));
    QCOMPARE(boxes_, 1);
    QCOMPARE(message_, QString("      完成！"));
    QVERIFY(fixture_.window->findChild<QPushButton *>("Command1")->isEnabled());
    QVERIFY(!QApplication::activeModalWidget());
    const QMap<int, QString> first =
        sheet(12, "22666.6666666667", "3786.66666666667", "28000", "5600", "", "15445");
    for (auto it = first.begin(); it != first.end(); ++it)
        QCOMPARE(field(*fixture_.window, it.key())->text(), it.value());
    QVERIFY(qAbs(field(*fixture_.window, 28)->text().toDouble() - 51040) < 1e-6);
    QCOMPARE(field(*fixture_.window, 1)->text(), QString("300000"));
    QCOMPARE(field(*fixture_.window, 31)->text(), QString("12"));
    QCOMPARE(field(*fixture_.window, 32)->text(), QString("80000"));

    // Nothing paid, one month, 30500: range 6. Nothing of the first plan stays.
    QVERIFY(press("30500", "1", ""));
    QCOMPARE(boxes_, 2);
    QVERIFY(fixture_.window->findChild<QPushButton *>("Command1")->isEnabled());
    const QMap<int, QString> second = sheet(1, "12500", "1245", "18000", "540", "1785", "0");
    for (auto it = second.begin(); it != second.end(); ++it)
        QCOMPARE(field(*fixture_.window, it.key())->text(), it.value());
    QCOMPARE(field(*fixture_.window, 31)->text(), QString("1"));
    QCOMPARE(field(*fixture_.window, 32)->text(), QString("0"));
}

QTEST_MAIN(PlanWindowTest)
#include "tst_plan_window.moc"
