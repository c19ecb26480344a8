// The buttons through real clicks: the command protocol and its message box,
// clear, and the two ways out of the program.
#include "support/window_support.h"
#include "window/tovanic.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <memory>

using tovanic::test::ModalWatchdog;
using tovanic::test::onNextModal;

namespace {

using tovanic::test::kButtonNames;
// Built during static initialisation, before QTEST_MAIN has made the application object.
const QStringList kFieldNames = tovanic::test::fieldNames();

// What a message box showed, and the buttons' state while it did.
struct Seen {
    // Stays 0 if no modal widget came up. The tests check it first, since the other members then
    // still hold their defaults.
    int boxes = 0;
    QString title;
    QString text;
    // Starts as an icon the commands' box does not have, so a comparison with NoIcon cannot pass
    // on a box that was never read.
    QMessageBox::Icon icon = QMessageBox::Information;
    QStringList answers;
    bool modalToWindow = false;
    // Keyed by button name. Reading it with value() gives false for a name not recorded, the same
    // as for a greyed button.
    QMap<QString, bool> enabled;
};

enum class Dismiss { OkClick, Enter, Esc, Close };

// Needs a box that is already showing with at least one button: OkClick takes the first button,
// and Close goes through the native window, which exists only once the box is shown.
void dismiss(QMessageBox *box, Dismiss how) {
    switch (how) {
    case Dismiss::OkClick:
        QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
        break;
    case Dismiss::Enter:
        // The key goes to the box itself, which as a dialog passes Enter on to its default button.
        QTest::keyClick(box, Qt::Key_Return);
        break;
    case Dismiss::Esc:
        // Esc works without a Cancel button because QMessageBox takes a sole button as its escape
        // button.
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    case Dismiss::Close: // as the window system's close button does
        box->windowHandle()->close();
        break;
    }
}

// Clicks the button and answers the box it opens; returns once the click has.
void clickAndAnswer(tovanic::Tovanic &window, const QString &name, Seen &seen,
                    Dismiss how = Dismiss::OkClick) {
    // Set up before the click, because the box has to be answered while the click is still
    // running. The handler writes through references, so seen and window must outlive it.
    onNextModal([&window, &seen, how](QWidget *modal) {
        ++seen.boxes;
        for (const QString &button : kButtonNames)
            seen.enabled[button] = window.findChild<QPushButton *>(button)->isEnabled();
        auto *box = qobject_cast<QMessageBox *>(modal);
        // Another kind of modal widget is counted and closed so that the click can return. Its
        // title and text stay empty, which fails the comparisons.
        if (!box) {
            modal->close();
            return;
        }
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        // Both parts are needed: a box can have the window as parent without being modal, or be
        // modal with another parent.
        seen.modalToWindow = box->parentWidget() == &window && box->isModal();
        for (const QAbstractButton *answer : box->buttons())
            seen.answers << answer->text();
        // Comes last, since the box's properties and the greyed buttons have to be read while it
        // is still open.
        dismiss(box, how);
    });
    QTest::mouseClick(window.findChild<QPushButton *>(name), Qt::LeftButton);
}

// Splits each entry at its first '=': "Text1=100000" puts 100000 into Text1, and a later '=' would
// stay in the text. The name must be that of a line edit in the window. An empty list changes
// nothing.
void fill(tovanic::Tovanic &window, const QStringList &assignments) {
    for (const QString &assignment : assignments) {
        const QString name = assignment.section('=', 0, 0);
        window.findChild<QLineEdit *>(name)->setText(assignment.section('=', 1));
    }
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so each row opens the window anew
// through fixture_ and no typed text carries over to the next.
class WindowProtocolTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void commandRunsUnderTheProtocol_data();
    void commandRunsUnderTheProtocol();
    void messageBoxIsDismissed_data();
    void messageBoxIsDismissed();
    void clearWritesZeroIntoEveryField_data();
    void clearWritesZeroIntoEveryField();
    // Last: these run the application's own event loop to its end.
    void exitEndsTheProgram_data();
    void exitEndsTheProgram();

  private:
    tovanic::test::WindowFixture fixture_;
};

void WindowProtocolTest::init() {
    // If this fails, Qt Test skips the test function for that row, so the tests can use
    // fixture_.window without checking it.
    QVERIFY(fixture_.open());
}

void WindowProtocolTest::cleanup() {
    QCOMPARE(fixture_.close(), 0); // a box was left open
}

// The leading spaces belong to the messages and are compared exactly: six before the first three,
// five before the one of Command3.
void WindowProtocolTest::commandRunsUnderTheProtocol_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("Command1 annual plan") << "Command1"
                                          << "      完成！";
    QTest::newRow("Command6 month tax") << "Command6"
                                        << "      完成！";
    QTest::newRow("Command2 bonus tax") << "Command2"
                                        << "      完成！";
    QTest::newRow("Command3 clear") << "Command3"
                                    << "     清零完成！";
}

void WindowProtocolTest::commandRunsUnderTheProtocol() {
    QFETCH(QString, button);
    QFETCH(QString, message);

    Seen seen;
    clickAndAnswer(*fixture_.window, button, seen);

    QCOMPARE(seen.boxes, 1);
    QCOMPARE(seen.title, QString("Marlowin2.0"));
    QCOMPARE(seen.text, message);
    QCOMPARE(seen.icon, QMessageBox::NoIcon);
    QCOMPARE(seen.answers, QStringList{"确定"});
    QVERIFY(seen.modalToWindow);
    // Only the command's own button is greyed while its message shows.
    for (const QString &other : kButtonNames)
        QVERIFY2(seen.enabled.value(other) == (other != button), qPrintable(other));

    // The click has returned, so the box must be gone and the pressed button enabled again along
    // with the others.
    QVERIFY(!QApplication::activeModalWidget());
    for (const QString &name : kButtonNames)
        QVERIFY2(fixture_.window->findChild<QPushButton *>(name)->isEnabled(), qPrintable(name));
    QVERIFY(fixture_.window->isVisible());
}

void WindowProtocolTest::messageBoxIsDismissed_data() {
    QTest::addColumn<int>("how");
    // The enum travels as an int, a type QFETCH already knows, and is cast back in the test.
    QTest::newRow("OK clicked") << int(Dismiss::OkClick);
    QTest::newRow("Enter") << int(Dismiss::Enter);
    QTest::newRow("Esc") << int(Dismiss::Esc);
    QTest::newRow("closed") << int(Dismiss::Close);
}

void WindowProtocolTest::messageBoxIsDismissed() {
    QFETCH(int, how);
    Seen seen;
    clickAndAnswer(*fixture_.window, "Command3", seen, Dismiss(how));
    QCOMPARE(seen.boxes, 1);
    QVERIFY(!seen.enabled.value("Command3"));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(fixture_.window->findChild<QPushButton *>("Command3")->isEnabled());
    QVERIFY(fixture_.window->isVisible());
}

void WindowProtocolTest::clearWritesZeroIntoEveryField_data() {
    QTest::addColumn<QStringList>("before"); // field=text typed in first
    QTest::addColumn<bool>("planFirst");
    QTest::addColumn<int>("presses");

    QTest::newRow("fresh window") << QStringList() << false << 1;
    // The second press finds fields that already hold 0, and works only if the first one enabled
    // the button again.
    QTest::newRow("twice in a row") << QStringList() << false << 2;
    QTest::newRow("amounts") << QStringList{"Text1=100000", "Text2=5000", "Text13=1e3",
                                            "Text28=-12.5", "Text30=0.0001"}
                             << false << 1;
    QTest::newRow("non-numbers") << QStringList{"Text1=8000元",  "Text31=abc", "Text32=¥100",
                                                "Text14=一月税", "Text27=  ",  "Text30=-0"}
                                 << false << 1;
    QTest::newRow("after an annual plan")
        << QStringList{"Text1=100000", "Text31=12", "Text32=0"} << true << 1;
}

void WindowProtocolTest::clearWritesZeroIntoEveryField() {
    QFETCH(QStringList, before);
    QFETCH(bool, planFirst);
    QFETCH(int, presses);

    // The inputs go in before Command1 is pressed, so that the plan is worked out from them.
    fill(*fixture_.window, before);
    if (planFirst) {
        Seen plan;
        clickAndAnswer(*fixture_.window, "Command1", plan);
        QCOMPARE(plan.boxes, 1);
    }
    // Taken after the plan, so that the comparison at the end covers the clearing alone.
    QStringList captions;
    for (const QLabel *label : fixture_.window->findChildren<QLabel *>())
        captions << label->text();

    for (int press = 1; press <= presses; ++press) {
        // A new record for each press, so that boxes is 1 each time and not a running total.
        Seen seen;
        clickAndAnswer(*fixture_.window, "Command3", seen);
        QCOMPARE(seen.boxes, 1);
        QCOMPARE(seen.text, QString("     清零完成！"));
        QVERIFY(!seen.enabled.value("Command3"));
        for (const QString &name : kFieldNames)
            QCOMPARE(fixture_.window->findChild<QLineEdit *>(name)->text(), QString("0"));
        QVERIFY(fixture_.window->findChild<QPushButton *>("Command3")->isEnabled());
    }

    QStringList after;
    for (const QLabel *label : fixture_.window->findChildren<QLabel *>())
        after << label->text();
    // Compares the captions in child order, so a label added or removed would fail here as well as
    // a changed text.
    QCOMPARE(after, captions);
}

void WindowProtocolTest::exitEndsTheProgram_data() {
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<QStringList>("before");
    QTest::newRow("Command4") << true << QStringList();
    QTest::newRow("Command4 with results") << true << QStringList{"Text1=1", "Text28=0.03"};
    QTest::newRow("close button") << false << QStringList();
}

void WindowProtocolTest::exitEndsTheProgram() {
    QFETCH(bool, byButton);
    QFETCH(QStringList, before);

    fill(*fixture_.window, before);
    tovanic::Tovanic *window = fixture_.window.get();
    // Queued now but run once exec() has started, since a quit asked for before the event loop
    // runs would have no effect on it.
    QTimer::singleShot(0, window, [window, byButton] {
        if (byButton)
            QTest::mouseClick(window->findChild<QPushButton *>("Command4"), Qt::LeftButton);
        else
            window->windowHandle()->close();
    });
    QTimer hang;
    hang.setSingleShot(true);
    // Ends the loop with a code other than 0 if the program has not ended after ten seconds, so
    // the test fails instead of hanging.
    connect(&hang, &QTimer::timeout, [] { QApplication::exit(99); });
    hang.start(10000);

    QElapsedTimer took;
    took.start();
    const int code = QApplication::exec(); // returns only once the program would end
    QCOMPARE(code, 0);
    QVERIFY(took.elapsed() < 2000); // at once: no box waited for the watchdog
    QVERIFY(!window->isVisible());
}

QTEST_MAIN(WindowProtocolTest)
#include "tst_window_protocol.moc"
