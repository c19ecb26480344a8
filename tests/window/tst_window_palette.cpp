// The window keeps the light colours it was drawn for on a dark desktop:
// under a dark application palette it renders as under Qt's default one, every
// caption with its own contrast, and its message box is light too.
#include "support/window_support.h"
#include "window/light_palette.h"
#include "window/tovanic.h"

#include <QLabel>
#include <QMap>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// A dark palette as dark desktop themes give it.
QPalette darkPalette() {
    QPalette dark;
    const QColor white(255, 255, 255);
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, white);
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    dark.setColor(QPalette::Text, white);
    dark.setColor(QPalette::Button, QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::ButtonText, white);
    dark.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    dark.setColor(QPalette::Midlight, QColor(0x3e, 0x3e, 0x3e));
    dark.setColor(QPalette::Mid, QColor(0x28, 0x28, 0x28));
    dark.setColor(QPalette::Dark, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Shadow, QColor(0x14, 0x14, 0x14));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, white);
    dark.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ToolTipText, white);
    dark.setColor(QPalette::PlaceholderText, QColor(0x7f, 0x7f, 0x7f));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7f, 0x7f, 0x7f));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7f, 0x7f, 0x7f));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7f, 0x7f, 0x7f));
    return dark;
}

// Relative luminance and contrast ratio as the accessibility guidelines
// define them.
double luminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A caption as rendered: the colour most of its area shows (its background)
// and the colour that stands out most against it (the core of its strokes).
struct Rendered {
    QRgb background = 0;
    QRgb ink = 0;
    double contrast() const { return ::contrast(background, ink); }
};

Rendered rendered(const QImage &image, const QRect &area) {
    QMap<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    Rendered result;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            result.background = it.key();
        }
    double best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (const double c = contrast(result.background, it.key()); c > best) {
            best = c;
            result.ink = it.key();
        }
    return result;
}

QImage grabOfAWindow() {
    tovanic::Tovanic window;
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class WindowPaletteTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();

    void lightPaletteIsQtsDefault();
    void windowRendersAsOnTheDefaultPalette();
    void captionsKeepTheirContrast_data();
    void captionsKeepTheirContrast();
    void messageBoxIsLight();

  private:
    QPalette defaultPalette_;
    QImage defaultGrab_;
    QImage darkGrab_;
    QMap<QString, QRect> labelAreas_;
};

void WindowPaletteTest::initTestCase() {
    defaultPalette_ = QApplication::palette();
    defaultGrab_ = grabOfAWindow();
    {
        tovanic::Tovanic window;
        for (const QLabel *label : window.findChildren<QLabel *>())
            if (!label->text().isEmpty())
                labelAreas_[label->objectName()] = label->geometry();
    }
    QApplication::setPalette(darkPalette());
    darkGrab_ = grabOfAWindow();
    QVERIFY(!defaultGrab_.isNull());
    QCOMPARE(darkGrab_.size(), defaultGrab_.size());
}

void WindowPaletteTest::cleanupTestCase() {
    QApplication::setPalette(defaultPalette_);
}

// The light palette is the one Qt gives a desktop without a palette of its
// own, so that there the window looks as it always has.
void WindowPaletteTest::lightPaletteIsQtsDefault() {
    const QPalette light = tovanic::lightPalette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = QPalette::ColorRole(role);
            QVERIFY2(light.isBrushSet(group, r), qPrintable(QString("role %1 unset").arg(role)));
            QCOMPARE(light.brush(group, r), defaultPalette_.brush(group, r));
        }
}

void WindowPaletteTest::windowRendersAsOnTheDefaultPalette() {
    QVERIFY(darkGrab_ == defaultGrab_);
}

void WindowPaletteTest::captionsKeepTheirContrast_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("caption");  // the caption's own colour
    QTest::addColumn<double>("expected"); // its contrast against the labels' #efefef
    // Worked out from the colours: #efefef has the luminance 0.8632.
    const QColor blue(0, 0, 255), darkRed(192, 0, 0), black(0, 0, 0);
    const double blueOnGrey = (0.8632 + 0.05) / (0.0722 + 0.05);    // 7.47
    const double darkRedOnGrey = (0.8632 + 0.05) / (0.1121 + 0.05); // 5.63
    const double blackOnGrey = (0.8632 + 0.05) / 0.05;              // 18.26
    QTest::newRow("Label1, blue") << "Label1" << blue << blueOnGrey;
    QTest::newRow("Label29, blue") << "Label29" << blue << blueOnGrey;
    QTest::newRow("Label34, blue") << "Label34" << blue << blueOnGrey;
    QTest::newRow("Label32, dark red") << "Label32" << darkRed << darkRedOnGrey;
    QTest::newRow("Label14, dark red") << "Label14" << darkRed << darkRedOnGrey;
    QTest::newRow("Label28, dark red") << "Label28" << darkRed << darkRedOnGrey;
    QTest::newRow("Label30, dark red, bold") << "Label30" << darkRed << darkRedOnGrey;
    QTest::newRow("Label2, system") << "Label2" << black << blackOnGrey;
    QTest::newRow("Label12, system") << "Label12" << black << blackOnGrey;
    QTest::newRow("Label26, system") << "Label26" << black << blackOnGrey;
}

void WindowPaletteTest::captionsKeepTheirContrast() {
    QFETCH(QString, label);
    QFETCH(QColor, caption);
    QFETCH(double, expected);
    QVERIFY(labelAreas_.contains(label));
    const QRect area = labelAreas_[label];

    // Thin strokes do not quite reach the caption's colour: within a few steps.
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
               std::abs(qBlue(a) - qBlue(b)) <= 8;
    };
    const Rendered light = rendered(defaultGrab_, area);
    const Rendered dark = rendered(darkGrab_, area);
    QCOMPARE(QColor(light.background), QColor(0xef, 0xef, 0xef));
    QVERIFY2(near(light.ink, caption.rgb()), qPrintable(QColor(light.ink).name()));
    QVERIFY2(light.contrast() > 0.97 * expected && light.contrast() < 1.01 * expected,
             qPrintable(QString::number(light.contrast())));
    // On the dark desktop: the same background, ink and contrast.
    QCOMPARE(QColor(dark.background), QColor(light.background));
    QCOMPARE(QColor(dark.ink), QColor(light.ink));
    QCOMPARE(dark.contrast(), light.contrast());
}

// The box of a press has the light colours too, and its text stands black
// on the light grey of Qt's default windows.
void WindowPaletteTest::messageBoxIsLight() {
    tovanic::test::WindowFixture fixture;
    QVERIFY(fixture.open());
    QColor window, text;
    tovanic::test::onNextModal([&](QWidget *modal) {
        window = modal->palette().color(QPalette::Window);
        text = modal->palette().color(QPalette::WindowText);
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && !box->buttons().isEmpty())
            QTest::mouseClick(box->buttons().constFirst(), Qt::LeftButton);
        else
            modal->close();
    });
    tovanic::test::press(*tovanic::test::buttonOf(*fixture.window, "Command3"),
                         tovanic::test::Press::Mouse);
    QCOMPARE(window, QColor(0xef, 0xef, 0xef));
    QCOMPARE(text, QColor(0, 0, 0));
    QCOMPARE(fixture.close(), 0); // a box was left open
}

QTEST_MAIN(WindowPaletteTest)
#include "tst_window_palette.moc"
