// The main window as it stands at start: every control, its place and looks,
// the fonts, the focus order and the usage picture.
#include "drawing/icon.h"
#include "support/window_support.h"
#include "window/tovanic.h"

#include <QAccessible>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

namespace {

// The font a control is expected to ask for: 宋体 at 12 or 14.25 points, or bold 楷体_GB2312 at 12.
// None skips the font checks. It travels through the data table as an int, which needs no metatype
// registration.
enum class Font { None, Song12, Song1425, Kai12Bold };

const QColor kBlue(0, 0, 255);
const QColor kDarkRed(192, 0, 0);
// controls() swaps an invalid colour for the palette's ButtonText at run time, because the palette
// is not available while these constants are built.
const QColor kSystem; // invalid: the system's colour

// Every field, in window order.
const QStringList kFieldNames = tovanic::test::fieldNames();

// Families that may stand in for the requested Chinese fonts. The resolved family must be one of
// these; a font outside the set fails the test even if it holds the glyphs.
const QSet<QString> kSongFonts = {"AR PL UMing CN", "WenQuanYi Zen Hei"};
const QSet<QString> kKaiFonts = {"AR PL UKai CN", "WenQuanYi Zen Hei"};

// Returns an empty string for classes without a caption, such as the scroll bar, and for a label
// that holds only a picture, so the same comparison serves every row of controls_data().
QString captionOf(const QWidget *widget) {
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QPushButton *>(widget))
        return button->text();
    if (auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->text();
    return {};
}

// Draws the label again with blank room above and below its caption, at the
// same wrap width (a label clips its caption to its contents); ink outside the
// label's own area there is ink the label cuts off. Returns where, or "".
QString cutOffInk(QLabel &label) {
    // With room at 40, a 57 x 17 label grows to 137 x 97 and its own area sits at (40, 40). Left
    // and right margins grow by 40 each, which cancels the 80 added to the width, so the text
    // wraps as before. The bottom margin drops to 0 to leave open space below.
    constexpr int room = 40;
    const QMargins margins = label.contentsMargins();
    const QSize size = label.size();
    label.setContentsMargins(margins + QMargins(room, room, room, -margins.bottom()));
    label.resize(size + QSize(2 * room, 2 * room));
    const QImage image = label.grab().toImage();
    // The label gets its margins and size back before the image is examined, so every return path
    // leaves it as it was.
    label.setContentsMargins(margins);
    label.resize(size);

    // The image is read in the label's own coordinates, which holds at a device pixel ratio of 1.
    const QRect own(QPoint(room, room), size);
    // The corner lies in the added margin, where no caption is drawn, so its colour serves as the
    // blank ground.
    const QRgb ground = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!own.contains(x, y) && image.pixel(x, y) != ground)
                return QString("ink at %1, %2").arg(x - room).arg(y - room);
    return {};
}

// The rectangles start out null, and uniting a null rectangle with a pixel gives just that pixel.
// A colour that never occurs therefore leaves its box empty, which the caller has to check.
struct Ink {
    QRect red;   // bounding box of the red title
    QRect black; // bounding box of the black paragraphs
    bool other = false;
};

Ink inkOf(const QImage &image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == Qt::white)
                continue;
            // Anti-aliased edges blend into white: pink is still red.
            const bool red = c.red() > c.green() && c.green() == c.blue();
            // A pixel of (255, 128, 128) counts as red, (90, 90, 90) as grey, and (0, 0, 255) as
            // neither.
            const bool grey = c.red() == c.green() && c.green() == c.blue();
            (red ? ink.red : ink.black) |= QRect(x, y, 1, 1);
            // Sticky: one stray colour anywhere sets it for the whole image. Such a pixel also
            // widens the black box, so the boxes mean something only while this stays false.
            ink.other = ink.other || (!red && !grey);
        }
    }
    return ink;
}

} // namespace

// Qt Test runs the private slots in the order declared and feeds each test from the slot of the
// same name ending in _data. Tests that need a window build a new one, so text typed or sizes
// changed in one never reach the next.
class WindowControlsTest : public QObject {
    Q_OBJECT

  private slots:
    void controls_data();
    void controls();
    void nothingElseIsOnTheWindow();
    void labelsAreOpaqueLeftAlignedAndWrap();
    void captionsAreNotCutOff_data();
    void captionsAreNotCutOff();
    void captionGlyphsAreInTheResolvedFont_data();
    void captionGlyphsAreInTheResolvedFont();
    void fieldsStartEmptyAndEditable_data();
    void fieldsStartEmptyAndEditable();
    void window();
    void nothingMovesOnResize();
    void noButtonIsDefault();
    void focusStartsInText1();
    void tabVisitsTheControlsInOrder();
    void accessibleNames_data();
    void accessibleNames();
    void usagePictureIsDescribed();
    void usagePicture();
    void icon_data();
    void icon();
};

// The row name is the control's object name, which controls() uses to find it, so it must match
// exactly. Sizes are in pixels: the window's 16215 x 8775 twips divided by 15 give 1081 x 585, and
// Text30 ends exactly at that right edge, 976 + 105.
void WindowControlsTest::controls_data() {
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QRect>("geometry"); // twips ÷ 15
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("font");
    // 17 px high: less than the ink of a 19 px 宋体, or of a 16 px emboldened 楷体
    // (18 rows in the substitute); such a label may bring its font down to fit.
    QTest::addColumn<bool>("tooShort");

    // Fields start empty, so their expected caption is an empty string; their colour is not
    // checked.
    const auto field = [](const char *name, QRect rect) {
        QTest::newRow(name) << QByteArray("QLineEdit") << rect << QString() << kSystem
                            << int(Font::Song12) << false;
    };
    // The spaces inside the captions are part of the expected text. The accessible names are
    // listed without them.
    const auto button = [](const char *name, QRect rect, const char *caption) {
        QTest::newRow(name) << QByteArray("QPushButton") << rect << QString(caption) << kSystem
                            << int(Font::Song12) << false;
    };
    // Labels use the 14.25 point font unless a row is written out in full, as Label30 is. tooShort
    // is given only for those 17 pixels high.
    const auto label = [](const char *name, QRect rect, const char *caption, QColor colour,
                          bool tooShort = false) {
        QTest::newRow(name) << QByteArray("QLabel") << rect << QString(caption) << colour
                            << int(Font::Song1425) << tooShort;
    };

    // The input row.
    label("Label1", {64, 16, 105, 41}, "请输入待发薪金（元）", kBlue);
    field("Text1", {184, 16, 105, 33});
    label("Label29", {320, 16, 121, 41}, "请输入剩余月份数（1-12）", kBlue);
    field("Text31", {448, 16, 97, 33});
    label("Label34", {616, 16, 153, 49}, "请输入已发一次性奖金总和（元）", kBlue);
    field("Text32", {776, 16, 105, 33});
    label("Label32", {912, 24, 65, 17}, "已扣税", kDarkRed, true);
    field("Text30", {976, 16, 105, 33});
    // Only 2 x 2 pixels and lying within Label1's area, yet it is a real control with its own
    // place in the tab order.
    QTest::newRow("VScroll1") << QByteArray("QScrollBar") << QRect(96, 32, 2, 2) << QString()
                              << kSystem << int(Font::None) << false;

    // The buttons.
    button("Command1", {624, 88, 97, 33}, "年 税 计 算");
    button("Command6", {808, 88, 97, 33}, "月 税 计 算");
    button("Command2", {984, 88, 97, 33}, "奖金税计算");
    button("Command3", {720, 160, 89, 33}, "清  零");
    button("Command4", {896, 160, 81, 33}, "退  出");

    // The month grid.
    label("Label2", {16, 96, 57, 25}, "一月份", kSystem);
    label("Label3", {192, 96, 57, 25}, "二月份", kSystem);
    label("Label4", {376, 96, 57, 25}, "三月份", kSystem);
    label("Label5", {16, 208, 57, 25}, "四月份", kSystem);
    // The one month label 17 pixels high instead of 25, so it alone of the twelve may shrink its
    // font.
    label("Label6", {192, 208, 57, 17}, "五月份", kSystem, true);
    label("Label7", {376, 208, 57, 25}, "六月份", kSystem);
    label("Label8", {16, 320, 57, 25}, "七月份", kSystem);
    label("Label9", {192, 320, 57, 25}, "八月份", kSystem);
    label("Label10", {376, 320, 57, 25}, "九月份", kSystem);
    label("Label11", {16, 432, 57, 25}, "十月份", kSystem);
    label("Label12", {176, 432, 81, 25}, "十一月份", kSystem);
    label("Label13", {368, 432, 81, 25}, "十二月份", kSystem);
    // Month m has its pay in Text(m + 1) and its tax in Text(m + 13), 56 pixels lower. Rows are
    // 112 pixels apart with three months in each: May is in the second row, middle column, with
    // Text6 at (256, 200) and Text18 at (256, 256).
    field("Text2", {80, 88, 97, 33});
    field("Text3", {256, 88, 97, 33});
    field("Text4", {448, 88, 97, 33});
    field("Text5", {80, 200, 97, 33});
    field("Text6", {256, 200, 97, 33});
    field("Text7", {448, 200, 97, 33});
    field("Text8", {80, 312, 97, 33});
    field("Text9", {256, 312, 97, 33});
    field("Text10", {448, 312, 97, 33});
    field("Text11", {80, 424, 97, 33});
    field("Text12", {256, 424, 97, 33});
    field("Text13", {448, 424, 97, 33});
    label("Label14", {32, 152, 25, 25}, "税", kDarkRed);
    label("Label15", {208, 152, 25, 25}, "税", kDarkRed);
    label("Label16", {392, 152, 25, 25}, "税", kDarkRed);
    label("Label17", {32, 264, 25, 25}, "税", kDarkRed);
    label("Label18", {208, 264, 25, 25}, "税", kDarkRed);
    label("Label19", {392, 264, 25, 25}, "税", kDarkRed);
    label("Label20", {32, 376, 25, 25}, "税", kDarkRed);
    label("Label21", {208, 376, 25, 25}, "税", kDarkRed);
    label("Label22", {392, 376, 25, 25}, "税", kDarkRed);
    label("Label23", {32, 488, 25, 25}, "税", kDarkRed);
    label("Label24", {208, 488, 25, 25}, "税", kDarkRed);
    label("Label25", {392, 488, 25, 25}, "税", kDarkRed);
    field("Text14", {80, 144, 97, 33});
    field("Text15", {256, 144, 97, 33});
    field("Text16", {448, 144, 97, 33});
    field("Text17", {80, 256, 97, 33});
    field("Text18", {256, 256, 97, 33});
    field("Text19", {448, 256, 97, 33});
    field("Text20", {80, 368, 97, 33});
    field("Text21", {256, 368, 97, 33});
    field("Text22", {448, 368, 97, 33});
    field("Text23", {80, 480, 97, 33});
    field("Text24", {256, 480, 97, 33});
    field("Text25", {448, 480, 97, 33});

    // The bonus row.
    label("Label26", {16, 544, 57, 41}, "一次性奖金", kSystem);
    field("Text26", {80, 544, 97, 33});
    label("Label27", {208, 552, 25, 25}, "税", kDarkRed);
    field("Text27", {256, 544, 97, 33});
    label("Label28", {384, 552, 49, 25}, "总税", kDarkRed);
    field("Text28", {448, 544, 97, 33});

    // The usage picture and the footer.
    QTest::newRow("Image1") << QByteArray("QLabel") << QRect(640, 208, 425, 336) << QString()
                            << kSystem << int(Font::None) << false;
    // Written out in full because it is the only label in bold 楷体. Its bottom edge, 568 + 17,
    // meets the window's height of 585.
    QTest::newRow("Label30") << QByteArray("QLabel") << QRect(704, 568, 329, 17)
                             << QString("版本1.0  保留所有权利") << kDarkRed << int(Font::Kai12Bold)
                             << true;
}

void WindowControlsTest::controls() {
    QFETCH(QByteArray, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);
    QFETCH(int, font);
    QFETCH(bool, tooShort);

    tovanic::Tovanic window;
    const QString name = QTest::currentDataTag();
    const QWidget *widget = window.findChild<QWidget *>(name);
    QVERIFY(widget);
    // geometry() is relative to the parent, so the rectangle below means a place on the canvas
    // only once the parent is known to be the canvas.
    QCOMPARE(widget->parentWidget(), tovanic::test::canvasOf(window));
    QCOMPARE(QByteArray(widget->metaObject()->className()), className);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(captionOf(widget), caption);

    // Colour is checked on text labels alone; Image1 is a QLabel too, but shows a picture instead
    // of text.
    if (qobject_cast<const QLabel *>(widget) && name != "Image1") {
        const QColor expected =
            colour.isValid() ? colour : QApplication::palette().color(QPalette::ButtonText);
        QCOMPARE(widget->palette().color(QPalette::WindowText), expected);
    }

    if (Font(font) == Font::None)
        return;
    // This is the font the control asks for, whatever the system finds for it. The family actually
    // used is checked in captionGlyphsAreInTheResolvedFont().
    const QFont asked = widget->font();
    QCOMPARE(asked.family(), QString(Font(font) == Font::Kai12Bold ? "楷体_GB2312" : "宋体"));
    QCOMPARE(asked.bold(), Font(font) == Font::Kai12Bold);
    QVERIFY(!asked.italic() && !asked.underline() && !asked.strikeOut());
    const double points = Font(font) == Font::Song1425 ? 14.25 : 12;
    // A short label must have shrunk, but not below 9 points: Label6 passes from 9 up to just
    // under 14.25, Label30 from 9 up to just under 12. The others must match exactly.
    if (tooShort) // brought down so that the caption is not cut off
        QVERIFY2(asked.pointSizeF() < points && asked.pointSizeF() >= 9,
                 qPrintable(QString::number(asked.pointSizeF())));
    else
        QCOMPARE(asked.pointSizeF(), points);
}

void WindowControlsTest::nothingElseIsOnTheWindow() {
    tovanic::Tovanic window;
    const auto direct = Qt::FindDirectChildrenOnly;
    // The window holds the scroll area of the canvas, and the canvas the controls.
    QCOMPARE(window.findChildren<QWidget *>(QString(), direct),
             QList<QWidget *>{window.findChild<QScrollArea *>()});
    const QWidget &canvas = *tovanic::test::canvasOf(window);
    QCOMPARE(canvas.findChildren<QLineEdit *>(QString(), direct).size(), 31);
    QCOMPARE(canvas.findChildren<QPushButton *>(QString(), direct).size(), 5);
    QCOMPARE(canvas.findChildren<QLabel *>(QString(), direct).size(), 33); // 32 labels, Image1
    QCOMPARE(canvas.findChildren<QScrollBar *>(QString(), direct).size(), 1);
    // The sum of the four classes above, 31 + 5 + 33 + 1, so a child of any other class would
    // break this count.
    QCOMPARE(canvas.findChildren<QWidget *>(QString(), direct).size(), 70);
    // Numbers skipped in the naming. They explain the totals: Text1 to Text32 without Text29 make
    // 31 fields, and Label1 to Label34 without two make 32 labels.
    for (const char *missing : {"Label31", "Label33", "Text29", "Command5"})
        QVERIFY2(!window.findChild<QWidget *>(missing), missing);
}

void WindowControlsTest::labelsAreOpaqueLeftAlignedAndWrap() {
    tovanic::Tovanic window;
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    int labels = 0;
    for (QLabel *label : window.findChildren<QLabel *>()) {
        if (label->objectName() == "Image1")
            continue;
        ++labels;
        const QByteArray name = label->objectName().toUtf8();
        QVERIFY2(label->autoFillBackground(), name);
        QVERIFY2(label->palette().color(QPalette::Window) == buttonFace, name);
        QVERIFY2(label->wordWrap(), name);
        QVERIFY2(label->alignment() & Qt::AlignLeft, name);
        QVERIFY2(label->buddy() == nullptr, name);
        // Plain text keeps a caption from being interpreted as markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    // Without this count the test would pass if the search found no labels at all.
    QCOMPARE(labels, 32);
}

void WindowControlsTest::captionsAreNotCutOff_data() {
    QTest::addColumn<QString>("name");
    for (int number = 1; number <= 34; ++number) {
        if (number == 31 || number == 33)
            continue;
        const QString name = QString("Label%1").arg(number);
        QTest::newRow(qPrintable(name)) << name;
    }
}

// Complements the tooShort rule in controls(): the font may shrink within its range, but the
// result must also show the whole caption.
void WindowControlsTest::captionsAreNotCutOff() {
    QFETCH(QString, name);
    tovanic::Tovanic window;
    QLabel *label = window.findChild<QLabel *>(name);
    QVERIFY(label);
    const QString cut = cutOffInk(*label);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void WindowControlsTest::captionGlyphsAreInTheResolvedFont_data() {
    QTest::addColumn<QString>("name"); // a control, or empty for the application font
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("kai");

    // An empty text means the control's own caption is used, so these rows follow any change of
    // caption.
    for (const char *name : {"Label1", "Label29", "Label34", "Label32", "Label2", "Label12",
                             "Label13", "Label14", "Label26", "Label28"})
        QTest::newRow(name) << QString(name) << QString() << false;
    for (const char *name : {"Command1", "Command6", "Command2", "Command3", "Command4"})
        QTest::newRow(name) << QString(name) << QString() << false;
    QTest::newRow("Label30") << QString("Label30") << QString() << true;
    // The message box is drawn in the application font.
    QTest::newRow("completion message") << QString() << QString("      完成！") << false;
    QTest::newRow("clear message") << QString() << QString("     清零完成！") << false;
    QTest::newRow("OK button") << QString() << QString("确定") << false;
    QTest::newRow("usage picture") << QString()
                                   << QString("使用说明优化全年个税：在待发薪金栏中输入（1-12），"
                                              "点击年税计算键；屏幕数据清零。")
                                   << false;
}

void WindowControlsTest::captionGlyphsAreInTheResolvedFont() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, kai);

    tovanic::Tovanic window; // maps the fonts and sets the application font
    QFont font = QApplication::font();
    if (!name.isEmpty()) {
        const QWidget *widget = window.findChild<QWidget *>(name);
        QVERIFY(widget);
        // The control's caption replaces the empty text from the data row. Rows without a name
        // keep the application font and bring their own text.
        font = widget->font();
        text = captionOf(widget);
    }
    // An empty text would skip the glyph loop and prove nothing.
    QVERIFY(!text.isEmpty());
    // QFontInfo reports the family the system matched, while the font itself still carries the
    // requested name, such as 宋体.
    const QString resolved = QFontInfo(font).family();
    QVERIFY2((kai ? kKaiFonts : kSongFonts).contains(resolved), qPrintable(resolved));

    // The primary font itself, not a fallback, must hold every glyph.
    const QRawFont raw = QRawFont::fromFont(font);
    QVERIFY(raw.isValid());
    // Makes sure the raw font is the matched family before its glyphs are asked about. Case is
    // ignored, since the two sources may spell the name differently.
    QCOMPARE(raw.familyName().toLower(), resolved.toLower());
    // Goes through the text one UTF-16 unit at a time, which is enough for these captions, as none
    // of their characters needs a surrogate pair. Spaces are passed over because they draw
    // nothing.
    for (const QChar c : text)
        QVERIFY2(c == ' ' || raw.supportsCharacter(c), qPrintable(QString(c)));
}

void WindowControlsTest::fieldsStartEmptyAndEditable_data() {
    QTest::addColumn<QString>("name");
    for (const QString &name : kFieldNames)
        QTest::newRow(qPrintable(name)) << name;
}

void WindowControlsTest::fieldsStartEmptyAndEditable() {
    QFETCH(QString, name);
    tovanic::Tovanic window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLineEdit *field = window.findChild<QLineEdit *>(name);
    QVERIFY(field);
    QCOMPARE(field->text(), QString());
    QVERIFY(!field->isReadOnly());
    QVERIFY(field->isEnabled());
    QCOMPARE(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(field->echoMode(), QLineEdit::Normal);

    // Real key events, unlike setText(), would be dropped by a read-only or disabled field, or
    // altered by an input mask.
    QTest::keyClicks(field, "8000.5");
    QCOMPARE(field->text(), QString("8000.5"));

    // Qt's standard limit of a single-line field: a longer text is cut there.
    QCOMPARE(field->maxLength(), 32767);
    // Well over the limit, so the text kept must be exactly the first 32767 characters, not an
    // empty or rejected value.
    field->setText(QString(100000, '7'));
    QCOMPARE(field->text(), QString(32767, '7'));
}

void WindowControlsTest::window() {
    tovanic::Tovanic window;
    QCOMPARE(window.objectName(), QString("Tovanic"));
    QCOMPARE(window.windowTitle(), QString("Tovanic"));
    QVERIFY(window.isWindow());
    QCOMPARE(window.size(), QSize(1081, 585)); // 16215 × 8775 twips
    QVERIFY(!window.windowIcon().isNull());
    // The window's ground takes the palette's HighlightedText colour, not the usual Window colour.
    // Labels use the Button colour, so they stand out as boxes wherever the two differ.
    QCOMPARE(window.palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::HighlightedText));
    QVERIFY(window.autoFillBackground());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowState(), Qt::WindowNoState);
    // The ground between the controls is drawn in that colour.
    const QImage image = window.grab().toImage();
    // No control reaches (4, 4): the leftmost and the topmost both start at 16.
    QCOMPARE(image.pixelColor(4, 4), QApplication::palette().color(QPalette::HighlightedText));
    // And so is the window beyond the canvas, once it is larger.
    window.resize(1300, 700);
    // The window system may apply a resize later, so the size is polled before the picture is
    // taken.
    QTRY_COMPARE(window.size(), QSize(1300, 700));
    const QImage larger = window.grab().toImage();
    // One point to the right of the 1081 x 585 canvas, one below it, and the last pixel of the
    // enlarged window.
    for (const QPoint beyond : {QPoint(1200, 100), QPoint(100, 650), QPoint(1299, 699)})
        QCOMPARE(larger.pixelColor(beyond),
                 QApplication::palette().color(QPalette::HighlightedText));
}

void WindowControlsTest::nothingMovesOnResize() {
    tovanic::Tovanic window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QHash<QString, QRect> before;
    // Positions are mapped to the window rather than read from the canvas, so a canvas that moved
    // or was centred as a whole would be noticed too.
    const QWidget *canvas = tovanic::test::canvasOf(window);
    for (QWidget *child : canvas->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        before.insert(child->objectName(),
                      QRect(child->mapTo(&window, QPoint(0, 0)), child->size()));
    // The hash is keyed by object name, so reaching 70 also proves that the names are all
    // different; two controls sharing one would collapse into a single entry.
    QCOMPARE(before.size(), 70);

    // About half the normal size, then larger, then far too small for the content. All are
    // compared with the first positions, so a drift that builds up over several resizes shows as
    // well.
    for (QSize size : {QSize(550, 293), QSize(1600, 900), QSize(200, 100)}) {
        window.resize(size);
        // Lets pending resize and layout events run; without it the old positions could be read
        // before anything had a chance to move.
        QApplication::processEvents();
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QWidget *control = window.findChild<QWidget *>(it.key());
            QCOMPARE(QRect(control->mapTo(&window, QPoint(0, 0)), control->size()), it.value());
        }
    }
}

void WindowControlsTest::noButtonIsDefault() {
    tovanic::Tovanic window;
    const auto buttons = window.findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 5);
    for (const QPushButton *button : buttons) {
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        // In a dialog, an autoDefault button can become the default when focused and then answer
        // Enter, so both properties are checked.
        QVERIFY2(!button->autoDefault(), qPrintable(button->objectName()));
        QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        // An ampersand in a button's text would create an Alt shortcut and vanish from the
        // caption.
        QVERIFY2(!button->text().contains('&'), qPrintable(button->objectName()));
    }
}

void WindowControlsTest::focusStartsInText1() {
    tovanic::Tovanic window;
    window.show();
    // No widget has the application's focus until the window is active, so being visible is not
    // enough here.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("Text1"));
}

void WindowControlsTest::tabVisitsTheControlsInOrder() {
    // Holds 37 names: 31 fields, 5 buttons and the scroll bar. The order does not follow the
    // places on the window, so neither a layout change nor the creation order should be taken as a
    // guide to it.
    const QStringList order = {
        "Text1",    "Text2",    "Text3",  "Text4",    "Text5",   "Text6",  "Command1", "Text7",
        "Command4", "Command6", "Text8",  "VScroll1", "Text9",   "Text10", "Text11",   "Text12",
        "Text13",   "Text14",   "Text15", "Text16",   "Text17",  "Text18", "Text19",   "Text20",
        "Text21",   "Text22",   "Text23", "Text24",   "Text25",  "Text26", "Text27",   "Text28",
        "Text30",   "Command2", "Text31", "Text32",   "Command3"};
    tovanic::Tovanic window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Round the whole chain and back to the start.
    for (int step = 1; step <= order.size(); ++step) {
        // The key goes to whichever control holds the focus now, so one wrong step fails at once
        // and names the control reached instead.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The remainder closes the circle: after 37 tabs the index is 37 % 37 = 0, which is Text1
        // again.
        QCOMPARE(QApplication::focusWidget()->objectName(), order[step % order.size()]);
    }
    // From Text1, one step back must wrap to the last control in the list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("Command3"));
}

void WindowControlsTest::accessibleNames_data() {
    QTest::addColumn<QString>("expected");
    QTest::newRow("Text1") << "请输入待发薪金（元）";
    QTest::newRow("Text31") << "请输入剩余月份数（1-12）";
    QTest::newRow("Text32") << "请输入已发一次性奖金总和（元）";
    QTest::newRow("Text30") << "已扣税";
    const QStringList months = {"一月份", "二月份", "三月份", "四月份", "五月份",   "六月份",
                                "七月份", "八月份", "九月份", "十月份", "十一月份", "十二月份"};
    // For m = 5 this gives Text6 the name 五月份 and Text18 the name 五月份 税. The suffix keeps a
    // month's two fields apart for someone who cannot see the labels beside them.
    for (int m = 1; m <= 12; ++m) {
        QTest::newRow(qPrintable(QString("Text%1").arg(m + 1))) << months[m - 1];
        QTest::newRow(qPrintable(QString("Text%1").arg(m + 13))) << months[m - 1] + " 税";
    }
    QTest::newRow("Text26") << "一次性奖金";
    QTest::newRow("Text27") << "一次性奖金 税";
    QTest::newRow("Text28") << "总税";
    // The visible captions are spaced out for looks, and a screen reader might spell them
    // character by character, so the names have no spaces.
    QTest::newRow("Command1") << "年税计算";
    QTest::newRow("Command6") << "月税计算";
    QTest::newRow("Command2") << "奖金税计算";
    QTest::newRow("Command3") << "清零";
    QTest::newRow("Command4") << "退出";
    QTest::newRow("Image1") << "使用说明";
    QTest::newRow("VScroll1") << "滚动条";
}

void WindowControlsTest::accessibleNames() {
    QFETCH(QString, expected);
    tovanic::Tovanic window;
    QWidget *widget = window.findChild<QWidget *>(QTest::currentDataTag());
    QVERIFY(widget);
    // The property is compared first, then the accessibility interface, so a failure shows whether
    // the name was never set or is lost on the way to the reader.
    QCOMPARE(widget->accessibleName(), expected);
    // What a screen reader is told.
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(spoken);
    QCOMPARE(spoken->text(QAccessible::Name), expected);
}

// The picture's five instructions, numbered as it shows them, for those who cannot see it.
void WindowControlsTest::usagePictureIsDescribed() {
    // The second entry is made of adjacent string literals that the compiler joins; a comma
    // between them would turn it into several entries and break the comparison.
    const QStringList instructions = {
        "1. 优化全年个税：在待发薪金栏中输入待发薪金数据，点击年税计算键；",
        "2. "
        "优化剩余月份个税：在待发薪金栏中输入待发薪金数据，在剩余月份栏中输入剩余月份数（1-12），"
        "在已发一次性奖金栏中输入已发奖金数据，点击年税计算键；",
        "3. 一次性奖金个税：在已发一次性奖金总和栏中输入奖金数据，点击奖金税计算键；",
        "4. 月薪个税：在任意月份或多个任意月份栏中输入月薪，点击月税计算键；",
        "5. 屏幕数据清零：点击清零键。",
    };
    tovanic::Tovanic window;
    QLabel *picture = window.findChild<QLabel *>("Image1");
    QVERIFY(picture);
    // Splitting at line breaks requires one instruction per line, with no extra line at the end: a
    // trailing break would add an empty sixth entry.
    QCOMPARE(picture->accessibleDescription().split('\n'), instructions);
    QAccessibleInterface *spoken = QAccessible::queryAccessibleInterface(picture);
    QVERIFY(spoken);
    // The role makes a reader announce a picture rather than ordinary label text.
    QCOMPARE(spoken->role(), QAccessible::Graphic);
    QCOMPARE(spoken->text(QAccessible::Description).split('\n'), instructions);
}

void WindowControlsTest::usagePicture() {
    tovanic::Tovanic window;
    const QLabel *picture = window.findChild<QLabel *>("Image1");
    QVERIFY(picture);
    const QPixmap pixmap = picture->pixmap();
    // The same size as Image1's rectangle in controls_data(), so the picture fills the label
    // without scaling or cropping.
    QCOMPARE(pixmap.size(), QSize(425, 336));
    const QImage image = pixmap.toImage();
    const Ink ink = inkOf(image);

    QVERIFY(!ink.other); // only red and black (with its anti-aliased greys) on white
    // Both boxes must hold something before their positions are compared, as the edges of an empty
    // rectangle say nothing.
    QVERIFY(!ink.red.isEmpty());
    QVERIFY(!ink.black.isEmpty());
    // The title: on top, centred, above every paragraph.
    QVERIFY2(ink.red.bottom() < ink.black.top(), "the title is not above the paragraphs");
    // 212 is the middle of the 425 pixel width; 3 pixels either way allow for uneven glyph edges.
    QVERIFY(qAbs(ink.red.center().x() - 212) <= 3);
    QVERIFY(ink.red.width() > 50); // four characters, not one
    // The paragraphs fill most of the picture and keep clear of its edges.
    const QRect inside = image.rect().adjusted(3, 3, -3, -3);
    // With a margin of 3, the ink must stay within x 3 to 421 and y 3 to 332. Text running over
    // the edge would be clipped there and so touch the border.
    QVERIFY2(inside.contains(ink.black), "paragraph text touches the picture's edge");
    QVERIFY(inside.contains(ink.red));
    // Together with the height, this catches paragraphs that are missing or drawn far too small,
    // which the edge check alone would let through.
    QVERIFY(ink.black.width() > 350);
    QVERIFY(ink.black.height() > 200);
}

void WindowControlsTest::icon_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
    QTest::newRow("256") << 256;
}

// Needs no window: the icon is drawn straight to an image at each requested size, and all three
// sizes must meet the same conditions.
void WindowControlsTest::icon() {
    QFETCH(int, size);
    const QImage image = tovanic::tovanicIcon(size);
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(qAlpha(image.pixel(size - 1, 0)), 0); // the ground shows through the corner
    // Counts distinct colours among fully opaque pixels only, so half-transparent edge pixels
    // cannot make up the number. A blank image or a single flat shape falls short of four.
    QSet<QRgb> colours;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() >= 4, "the icon is not drawn");
}

QTEST_MAIN(WindowControlsTest)
#include "tst_window_controls.moc"
