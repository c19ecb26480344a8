// The window at the device pixel ratio of its screen: run as it is (ratio 1)
// and again with QT_SCALE_FACTOR set (see CMakeLists.txt). The usage picture
// is drawn at the ratio, not stretched; at ratio 1 it is the picture compiled
// in; the icon comes at the ratio too.
#include "drawing/fonts.h"
#include "drawing/usage_picture.h"
#include "window/pictures.h"
#include "window/tovanic.h"

#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

// What each scale factor this test runs with makes of the 425 × 336 picture.
struct Expected {
    qreal ratio;
    QSize pixels;
    int iconPixels; // of a 32 × 32 icon
};

Expected expected() {
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    if (factor == "2")
        return {2, QSize(850, 672), 64};
    if (factor == "1.5")
        return {1.5, QSize(638, 504), 48};
    return {1, QSize(425, 336), 32};
}

// The bounding box of the pixels that are not white.
QRect inkBox(const QImage &image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                box |= QRect(x, y, 1, 1);
    return box;
}

// How many pixels of the two images, of one size, differ by more than a quarter of full scale.
int farApart(const QImage &a, const QImage &b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64)
                ++count;
    return count;
}

} // namespace

class WindowHighDpiTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void windowIsAtTheRatio();
    void usagePictureIsDrawnAtTheRatio();
    void usagePictureIsSharp();
    void ratioOneDrawingIsTheCompiledPicture();
    void iconComesAtTheRatio();
    void pictureFollowsTheScreen();

  private:
    QImage shownPicture(qreal *ratio = nullptr) const;
};

void WindowHighDpiTest::initTestCase() {
    tovanic::installChineseFonts();
}

QImage WindowHighDpiTest::shownPicture(qreal *ratio) const {
    tovanic::Tovanic window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return QImage();
    const QPixmap pixmap = window.findChild<QLabel *>("Image1")->pixmap();
    if (ratio)
        *ratio = pixmap.devicePixelRatio();
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

void WindowHighDpiTest::windowIsAtTheRatio() {
    tovanic::Tovanic window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.devicePixelRatioF(), expected().ratio);
}

void WindowHighDpiTest::usagePictureIsDrawnAtTheRatio() {
    qreal ratio = 0;
    const QImage image = shownPicture(&ratio);
    QCOMPARE(image.size(), expected().pixels);
    QCOMPARE(ratio, expected().ratio);
    // It still takes the picture's place on the window.
    tovanic::Tovanic window;
    const QLabel *picture = window.findChild<QLabel *>("Image1");
    QCOMPARE(picture->size(), QSize(425, 336));
    QCOMPARE(picture->pixmap().deviceIndependentSize().toSize(), QSize(425, 336));
}

void WindowHighDpiTest::usagePictureIsSharp() {
    if (expected().ratio == 1)
        QSKIP("at ratio 1 the picture is the compiled one (ratioOneDrawingIsTheCompiledPicture)");
    const QImage image = shownPicture();
    const QImage one = tovanic::builtUsagePicture();
    // The same layout: the ink lies where the ratio-1 picture's does, scaled.
    const QRect ink = inkBox(image);
    const QRect inkOne = inkBox(one);
    const qreal ratio = expected().ratio;
    QVERIFY2(qAbs(ink.left() / ratio - inkOne.left()) <= 2, "left edge of the ink");
    QVERIFY2(qAbs(ink.top() / ratio - inkOne.top()) <= 2, "top edge of the ink");
    QVERIFY2(qAbs((ink.right() + 1) / ratio - (inkOne.right() + 1)) <= 2, "right edge");
    QVERIFY2(qAbs((ink.bottom() + 1) / ratio - (inkOne.bottom() + 1)) <= 2, "bottom edge");
    // Not the ratio-1 picture stretched: strokes drawn on the finer grid
    // part from a stretched copy in many places.
    for (Qt::TransformationMode mode : {Qt::FastTransformation, Qt::SmoothTransformation}) {
        const QImage stretched = one.scaled(image.size(), Qt::IgnoreAspectRatio, mode)
                                     .convertToFormat(QImage::Format_RGB32);
        const int apart = farApart(image, stretched);
        QVERIFY2(apart > 2000, qPrintable(QString::number(apart)));
    }
}

void WindowHighDpiTest::ratioOneDrawingIsTheCompiledPicture() {
    // Under a scale factor Qt draws every glyph unhinted, the 1× ones too.
    if (expected().ratio != 1)
        QSKIP("the fonts are drawn unhinted under a scale factor: checked in the run at ratio 1");
    const QImage built = tovanic::builtUsagePicture();
    QCOMPARE(built.size(), QSize(425, 336));
    const QImage drawn = tovanic::usagePicture(1);
    QCOMPARE(drawn.devicePixelRatio(), 1.0);
    QCOMPARE(drawn.convertToFormat(QImage::Format_RGB32), built);
    QCOMPARE(shownPicture(), built);
}

void WindowHighDpiTest::iconComesAtTheRatio() {
    tovanic::Tovanic window;
    const qreal ratio = expected().ratio;
    const QPixmap pixmap = window.windowIcon().pixmap(QSize(32, 32), ratio);
    const int pixels = expected().iconPixels;
    QCOMPARE(pixmap.size(), QSize(pixels, pixels));
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    QImage built = tovanic::builtIcon(pixels); // the compiled-in size, not a scaled one
    built.setDevicePixelRatio(ratio);
    QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), built);
}

// Run with two screens of ratios 1 and 2 (two_screens.json): the picture is
// drawn anew as the window moves from one to the other, and back to the
// compiled-in picture at ratio 1.
void WindowHighDpiTest::pictureFollowsTheScreen() {
    QMap<qreal, QScreen *> byRatio;
    for (QScreen *screen : QGuiApplication::screens())
        byRatio.insert(screen->devicePixelRatio(), screen);
    if (byRatio.keys() != QList<qreal>{1, 2})
        QSKIP("needs the two screens of two_screens.json");
    tovanic::Tovanic window;
    window.setScreen(byRatio[1]);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QLabel *picture = window.findChild<QLabel *>("Image1");
    QCOMPARE(picture->pixmap().devicePixelRatio(), 1.0);
    QCOMPARE(picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
             tovanic::builtUsagePicture());
    for (qreal ratio : {2, 1, 2}) {
        window.setScreen(byRatio[ratio]);
        QTRY_COMPARE(window.devicePixelRatioF(), ratio);
        QCOMPARE(picture->pixmap().devicePixelRatio(), ratio);
        QCOMPARE(picture->pixmap().size(), ratio == 2 ? QSize(850, 672) : QSize(425, 336));
    }
    window.setScreen(byRatio[1]);
    QTRY_COMPARE(window.devicePixelRatioF(), 1.0);
    QCOMPARE(picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
             tovanic::builtUsagePicture());
}

QTEST_MAIN(WindowHighDpiTest)
#include "tst_window_high_dpi.moc"
