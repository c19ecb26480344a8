// The icon and the usage picture that the window shows are drawn at build time
// and compiled in: they must be what window/icon.h and window/usage_picture.h
// draw (here, with the fonts the build drew them with).
#include "drawing/fonts.h"
#include "drawing/icon.h"
#include "drawing/usage_picture.h"
#include "window/pictures.h"
#include "window/tovanic.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QTest>

class PicturesTest : public QObject {
    Q_OBJECT

  private slots:
    void iconIsTheDrawing_data();
    void iconIsTheDrawing();
    void usagePictureIsTheDrawing();
};

void PicturesTest::iconIsTheDrawing_data() {
    QTest::addColumn<int>("size");
    for (int size : tovanic::kIconSizes)
        QTest::newRow(qPrintable(QStringLiteral("%1x%1").arg(size))) << size;
}

void PicturesTest::iconIsTheDrawing() {
    QFETCH(int, size);
    const QImage built = tovanic::builtIcon(size);
    QCOMPARE(built.size(), QSize(size, size));
    QCOMPARE(built,
             tovanic::tovanicIcon(size).convertToFormat(QImage::Format_ARGB32_Premultiplied));

    tovanic::Tovanic window;
    const QIcon icon = window.windowIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    QCOMPARE(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             built);
}

void PicturesTest::usagePictureIsTheDrawing() {
    tovanic::installChineseFonts();
    const QImage built = tovanic::builtUsagePicture();
    QCOMPARE(built.size(), QSize(tovanic::kUsagePictureWidth, tovanic::kUsagePictureHeight));
    QCOMPARE(built, tovanic::usagePicture().convertToFormat(QImage::Format_RGB32));

    tovanic::Tovanic window;
    const auto *picture = window.findChild<QLabel *>("Image1");
    QVERIFY(picture);
    QCOMPARE(picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32), built);
}

QTEST_MAIN(PicturesTest)
#include "tst_pictures.moc"
