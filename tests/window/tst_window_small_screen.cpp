// The window on a screen too small for it, and made smaller by hand: it opens
// within the screen's available area with its controls in a scroll area, and
// every control can still be reached; the scroll bars come and go without
// moving the focus or any field's text. Run on a 1024 × 600 screen
// (small_screen.json) and on one that fits (desktop_screen.json), where the
// window opens as it always has.
#include "core/form/fields.h"
#include "support/window_support.h"
#include "window/tovanic.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

using namespace tovanic::test;

namespace {

// The window's client area as laid out: 16215 × 8775 twips at 15 twips a pixel.
const QSize kCanvas(1081, 585);

// The scroll area the controls sit in, if any.
QScrollArea *scrollAreaOf(const QWidget &window) {
    return window.findChild<QScrollArea *>();
}

// Whether the whole of the widget shows inside the window, and inside the
// part of the scroll area (if any) that shows the controls.
bool inView(const QWidget &widget) {
    const QWidget &window = *widget.window();
    const QRect inWindow(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    if (const QScrollArea *area = window.findChild<QScrollArea *>()) {
        const QWidget *viewport = area->viewport();
        if (!viewport->isAncestorOf(&widget) ||
            !viewport->rect().contains(QRect(widget.mapTo(viewport, QPoint(0, 0)), widget.size())))
            return false;
    }
    return widget.isVisible() && window.rect().contains(inWindow);
}

// Whether the whole of the widget shows in the window and on the screen.
bool wholly(const QWidget &widget) {
    const QRect onScreen(widget.mapToGlobal(QPoint(0, 0)), widget.size());
    return inView(widget) && widget.screen()->availableGeometry().contains(onScreen);
}

bool screenFits(const QWidget &window) {
    const QSize frame = window.frameGeometry().size();
    const QSize room = window.screen()->availableGeometry().size();
    return frame.width() <= room.width() && frame.height() <= room.height();
}

// Every focus change while it lives, as "in Text7", "out Command1": the
// FocusIn and FocusOut events of any widget. Qt tells screen readers of the
// focus as it sends these (the offscreen platform has no screen reader to
// watch).
class FocusChanges : public QObject {
  public:
    FocusChanges() { qApp->installEventFilter(this); }
    ~FocusChanges() override { qApp->removeEventFilter(this); }

    QStringList events;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched->isWidgetType() &&
            (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            events << QString(event->type() == QEvent::FocusIn ? "in " : "out ") +
                          watched->objectName();
        return false;
    }
};

// What a field shows: its cursor, where the cursor is drawn (which tells
// which part of a long text shows) and, for a field without the focus, its
// picture.
struct FieldShown {
    int cursor = 0;
    QRect cursorRect;
    QImage picture;

    bool operator==(const FieldShown &) const = default;
};

QMap<QString, FieldShown> fieldsShown(const QWidget &window) {
    QMap<QString, FieldShown> shown;
    for (QLineEdit *field : window.findChildren<QLineEdit *>()) {
        FieldShown seen;
        // Painting is what scrolls a field to its cursor.
        const QImage picture = field->grab().toImage();
        seen.cursor = field->cursorPosition();
        seen.cursorRect = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        if (!field->hasFocus()) // the focused field's cursor blinks
            seen.picture = picture;
        shown[field->objectName()] = seen;
    }
    return shown;
}

} // namespace

class WindowSmallScreenTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void opensWithinTheScreen();
    void onAScreenThatFitsNothingChanges();
    void onASmallScreenTheControlsScroll();
    void everyButtonCanBeReachedAndPressed_data();
    void everyButtonCanBeReachedAndPressed();
    void tabShowsEachControl();
    void madeSmallerByHandScrollBarsAppear_data();
    void madeSmallerByHandScrollBarsAppear();
    void madeLargerAgainItLooksAsBefore();
    void scrollingInAndOutMovesNoFieldNorTheFocus_data();
    void scrollingInAndOutMovesNoFieldNorTheFocus();

  private:
    WindowFixture fixture_;
};

void WindowSmallScreenTest::init() {
    QVERIFY(fixture_.open(WindowFixture::WaitFor::Active));
}

void WindowSmallScreenTest::cleanup() {
    QCOMPARE(fixture_.close(), 0);
}

void WindowSmallScreenTest::opensWithinTheScreen() {
    const tovanic::Tovanic &window = *fixture_.window;
    const QRect available = window.screen()->availableGeometry();
    QVERIFY2(available.contains(window.frameGeometry()),
             qPrintable(QString("frame %1,%2 %3 × %4 on %5 × %6")
                            .arg(window.frameGeometry().x())
                            .arg(window.frameGeometry().y())
                            .arg(window.frameGeometry().width())
                            .arg(window.frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
    // No smaller than it has to be.
    const QSize frame = window.frameGeometry().size();
    QVERIFY(frame.width() == available.width() || window.width() == kCanvas.width());
    QVERIFY(frame.height() == available.height() || window.height() == kCanvas.height());
}

void WindowSmallScreenTest::onAScreenThatFitsNothingChanges() {
    const tovanic::Tovanic &window = *fixture_.window;
    if (window.screen()->availableGeometry().width() < 1200)
        QSKIP("for a screen that fits the window (desktop_screen.json)");
    QCOMPARE(window.size(), kCanvas);
    // The controls show at their places, and no scroll bar with them.
    const QScrollArea *area = scrollAreaOf(window);
    QVERIFY(area);
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    QVERIFY(!area->verticalScrollBar()->isVisible());
    const QWidget *canvas = canvasOf(window);
    QCOMPARE(canvas->mapTo(&window, QPoint(0, 0)), QPoint(0, 0));
    QCOMPARE(canvas->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 70);
    QCOMPARE(window.findChild<QScrollBar *>("VScroll1")->geometry(), QRect(96, 32, 2, 2));
}

void WindowSmallScreenTest::onASmallScreenTheControlsScroll() {
    const tovanic::Tovanic &window = *fixture_.window;
    if (screenFits(window) && window.size() == kCanvas)
        QSKIP("for a screen smaller than the window (small_screen.json)");
    QScrollArea *area = scrollAreaOf(window);
    QVERIFY(area);
    // As wide as 1024 less the frame's two pixels on each side; as high as
    // the controls with the scroll bar below them, which fits in 600 less 4.
    const int bar = area->horizontalScrollBar()->sizeHint().height();
    QCOMPARE(window.size(), QSize(1020, qMin(596, 585 + bar)));
    QCOMPARE(area->geometry(), window.rect());
    QVERIFY(area->widget());
    QCOMPARE(area->widget()->size(), kCanvas);
    // The whole table is in it, at its places, and the window's own scroll
    // bar is still the 2 × 2 control it always was.
    const QList<QWidget *> controls =
        area->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(controls.size(), 70);
    QCOMPARE(window.findChild<QPushButton *>("Command2")->geometry(), QRect(984, 88, 97, 33));
    QCOMPARE(window.findChild<QScrollBar *>("VScroll1")->geometry(), QRect(96, 32, 2, 2));
    QCOMPARE(window.findChild<QScrollBar *>("VScroll1")->parentWidget(), area->widget());
    // Wider than the window: it scrolls across, and down only for want of room.
    QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
    QTRY_COMPARE(area->verticalScrollBar()->isVisible(), 585 + bar > 596);
    QCOMPARE(area->horizontalScrollBar()->maximum(), 1081 - area->viewport()->width());
}

void WindowSmallScreenTest::everyButtonCanBeReachedAndPressed_data() {
    QTest::addColumn<QString>("name");
    for (const QString &name : kButtonNames)
        QTest::newRow(qPrintable(name)) << name;
}

void WindowSmallScreenTest::everyButtonCanBeReachedAndPressed() {
    QFETCH(QString, name);
    tovanic::Tovanic &window = *fixture_.window;
    QPushButton *button = buttonOf(window, name);
    QVERIFY(button);
    if (QScrollArea *area = scrollAreaOf(window))
        area->ensureWidgetVisible(button, 0, 0);
    QVERIFY(wholly(*button));

    // A click where it now shows presses it.
    if (name == "Command4") { // 退出
        press(*button, Press::Mouse);
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 5000);
        return;
    }
    BoxSeen seen;
    answerNextBox(window, seen);
    press(*button, Press::Mouse);
    QCOMPARE(seen.boxes, 1);
    QCOMPARE(seen.greyed, QStringList{name});
}

void WindowSmallScreenTest::tabShowsEachControl() {
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("Text1"));
    // Round the chain (37 controls) and once more: each control the focus
    // comes to shows in full, Text30 and 奖金税计算 at the right edge too.
    QStringList seen;
    for (int step = 0; step < 2 * 37; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTRY_VERIFY2(wholly(*focus), qPrintable(focus->objectName()));
        seen << focus->objectName();
    }
    QVERIFY(seen.contains("Text30"));
    QVERIFY(seen.contains("Command2"));
    QCOMPARE(seen.mid(0, 6),
             (QStringList{"Text2", "Text3", "Text4", "Text5", "Text6", "Command1"}));
    QCOMPARE(seen.mid(37), seen.mid(0, 37));
}

void WindowSmallScreenTest::madeSmallerByHandScrollBarsAppear_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("across");
    QTest::addColumn<bool>("down");
    QTest::newRow("600 × 400") << QSize(600, 400) << true << true;
    // A scroll bar takes room from the other way: as wide as the controls
    // with one down, the window does not scroll across, and the other way round.
    QTest::newRow("1200 × 300") << QSize(1200, 300) << false << true;
    QTest::newRow("700 × 700") << QSize(700, 700) << true << false;
    QTest::newRow("full width, 300 high") << QSize(1081, 300) << true << true;
}

void WindowSmallScreenTest::madeSmallerByHandScrollBarsAppear() {
    QFETCH(QSize, size);
    QFETCH(bool, across);
    QFETCH(bool, down);
    tovanic::Tovanic &window = *fixture_.window;
    window.resize(size);
    QTRY_COMPARE(window.size(), size);

    QScrollArea *area = scrollAreaOf(window);
    QVERIFY(area);
    QCOMPARE(area->geometry(), window.rect());
    // A scroll area shows and hides its bars a moment after it changes size.
    QTRY_COMPARE(area->horizontalScrollBar()->isVisible(), across);
    QTRY_COMPARE(area->verticalScrollBar()->isVisible(), down);
    // The bars reach the far edges of the controls, and no further.
    const QSize viewport = area->viewport()->size();
    QCOMPARE(viewport.width(), size.width() - (down ? area->verticalScrollBar()->width() : 0));
    QCOMPARE(viewport.height(),
             size.height() - (across ? area->horizontalScrollBar()->height() : 0));
    QCOMPARE(area->horizontalScrollBar()->maximum(), qMax(0, kCanvas.width() - viewport.width()));
    QCOMPARE(area->verticalScrollBar()->maximum(), qMax(0, kCanvas.height() - viewport.height()));

    // Scrolled to the far edges, the controls there show (the window may
    // be larger than a small screen here).
    QScrollBar *horizontal = area->horizontalScrollBar();
    QScrollBar *vertical = area->verticalScrollBar();
    const QWidget *text1 = window.findChild<QWidget *>("Text1");
    horizontal->setValue(horizontal->maximum());
    for (const char *right : {"Text30", "Command2"})
        QVERIFY2(inView(*window.findChild<QWidget *>(right)), right);
    QCOMPARE(text1->mapTo(&window, QPoint(0, 0)), QPoint(184 - horizontal->maximum(), 16));
    vertical->setValue(vertical->maximum());
    QVERIFY(inView(*window.findChild<QWidget *>("Label30")));
    QCOMPARE(text1->mapTo(&window, QPoint(0, 0)),
             QPoint(184 - horizontal->maximum(), 16 - vertical->maximum()));
    horizontal->setValue(0);
    QVERIFY(inView(*window.findChild<QWidget *>("Text28")));
}

void WindowSmallScreenTest::madeLargerAgainItLooksAsBefore() {
    tovanic::Tovanic &window = *fixture_.window;
    if (window.size() != kCanvas)
        QSKIP("for a screen that fits the window (desktop_screen.json)");
    const QImage before = window.grab().toImage();
    QWidget *focus = QApplication::focusWidget();

    window.resize(600, 400);
    QTRY_COMPARE(window.size(), QSize(600, 400));
    QVERIFY(scrollAreaOf(window));
    window.resize(kCanvas);
    QTRY_COMPARE(window.size(), kCanvas);
    QScrollArea *area = scrollAreaOf(window);
    QTRY_VERIFY(!area->horizontalScrollBar()->isVisible());
    QTRY_VERIFY(!area->verticalScrollBar()->isVisible());

    QCOMPARE(QApplication::focusWidget(), focus);
    const QImage after = window.grab().toImage();
    QCOMPARE(after.size(), before.size());
    QCOMPARE(after.format(), before.format());
    QVERIFY(after == before);
}

void WindowSmallScreenTest::scrollingInAndOutMovesNoFieldNorTheFocus_data() {
    QTest::addColumn<QSize>("size");
    // Pressing 年税计算 with Text1 100000 and Text31 12 fills the sheet with
    // amounts such as 6833.33333333333, wider than a field; else every field
    // holds this text.
    QTest::addColumn<QString>("texts");
    QTest::addColumn<QString>("focus");
    // Where the focused field's cursor is put before.
    QTest::addColumn<int>("cursor");
    QTest::newRow("plan, 600 × 400") << QSize(600, 400) << "plan"
                                     << "Command1" << 0;
    QTest::newRow("plan, full width, 300 high") << QSize(1081, 300) << "plan"
                                                << "Command1" << 0;
    QTest::newRow("plan, 1020 × 596, focus in Text7") << QSize(1020, 596) << "plan"
                                                      << "Text7" << 3;
    const QString longText = "1234567890123456789012345678901234567890";
    QTest::newRow("long texts, 700 × 700, cursor mid-Text1")
        << QSize(700, 700) << longText << "Text1" << 17;
    QTest::newRow("long texts, 1200 × 300, cursor at the end of Text30")
        << QSize(1200, 300) << longText << "Text30" << int(longText.size());
    QTest::newRow("empty, 600 × 400, focus on VScroll1") << QSize(600, 400) << ""
                                                         << "VScroll1" << 0;
}

void WindowSmallScreenTest::scrollingInAndOutMovesNoFieldNorTheFocus() {
    QFETCH(QSize, size);
    QFETCH(QString, texts);
    QFETCH(QString, focus);
    QFETCH(int, cursor);
    tovanic::Tovanic &window = *fixture_.window;
    if (texts == "plan") {
        fieldOf(window, 1)->setText("100000");
        fieldOf(window, 31)->setText("12");
        BoxSeen seen;
        answerNextBox(window, seen);
        press(*buttonOf(window, "Command1"), Press::Mouse);
        QCOMPARE(seen.boxes, 1);
        window.activateWindow(); // as the window manager does after the box
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // (100000 - 18000) / 12, the bonus 18000 filling the 3% bonus bracket.
        QCOMPARE(fieldOf(window, 7)->text(), QString("6833.33333333333"));
    } else {
        for (int number : kFieldNumbers)
            window.fields().setText(number, texts.toStdString());
    }
    QWidget *focused = window.findChild<QWidget *>(focus);
    QVERIFY(focused);
    focused->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    if (auto *field = qobject_cast<QLineEdit *>(focused))
        field->setCursorPosition(cursor);
    const QMap<QString, FieldShown> before = fieldsShown(window);
    QCOMPARE(before.size(), kFieldNumbers.size());

    // Smaller, where the scroll bars come, and back to the whole canvas,
    // where they go.
    for (const QSize &next : {size, kCanvas}) {
        FocusChanges changes;
        window.resize(next);
        QTRY_COMPARE(window.size(), next);
        QVERIFY(scrollAreaOf(window));
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), focused);
        QCOMPARE(changes.events, QStringList());
        const QMap<QString, FieldShown> after = fieldsShown(window);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const FieldShown &now = after.value(it.key());
            QVERIFY2(now.cursor == it->cursor, qPrintable(QString("%1: cursor %2, was %3")
                                                              .arg(it.key())
                                                              .arg(now.cursor)
                                                              .arg(it->cursor)));
            QVERIFY2(now.cursorRect == it->cursorRect, qPrintable(it.key()));
            QVERIFY2(now.picture == it->picture, qPrintable(it.key()));
        }
    }
}

QTEST_MAIN(WindowSmallScreenTest)
#include "tst_window_small_screen.moc"
