#include "drawing/caption_fit.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace tovanic {

namespace {

constexpr double kSmallestPoints = 9;
constexpr double kStepPoints = 0.75;
// How a top-left aligned, word-wrapping label draws its caption.
constexpr int kCaptionFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// One past the last row that the caption inks in the given font, drawn
// unclipped at the label's wrap width the way the label draws it.
int inkBottom(const QString &caption, const QFont &font, QSize label) {
    QPixmap canvas(label.width(), 4 * label.height());
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(canvas.rect(), kCaptionFlags, caption);
    painter.end();
    const QImage image = canvas.toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        if (std::any_of(row, row + image.width(), [](QRgb c) { return c != qRgb(255, 255, 255); }))
            return y + 1;
    }
    return 0;
}

// Whether the font's metrics alone show that the caption's ink ends inside the
// label, as for most labels, so that it need not be drawn: no glyph reaches
// further below the last baseline than the caption's deepest glyph box, and a
// pixel is left for rounding that baseline.
bool surelyFits(const QString &caption, const QFont &font, QSize label) {
    const QFontMetricsF metrics(font);
    const QRectF lines = metrics.boundingRect(QRectF(0, 0, label.width(), 4 * label.height()),
                                              kCaptionFlags, caption);
    const qreal lastBaseline = lines.height() - metrics.descent();
    const qreal deepest = metrics.boundingRect(caption).bottom();
    return std::ceil(lastBaseline + deepest) + 1 <= label.height();
}

bool fits(const QString &caption, const QFont &font, QSize label) {
    return surelyFits(caption, font, label) || inkBottom(caption, font, label) <= label.height();
}

} // namespace

QFont fittedCaptionFont(const QString &caption, const QFont &font, QSize label) {
    QFont fitted = font;
    while (!fits(caption, fitted, label) && fitted.pointSizeF() > kSmallestPoints)
        fitted.setPointSizeF(fitted.pointSizeF() - kStepPoints);
    return fitted;
}

QString captionSizesName() {
    return QStringLiteral("captions.txt");
}

} // namespace tovanic
