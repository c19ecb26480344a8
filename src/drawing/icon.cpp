#include "drawing/icon.h"

#include <QPainter>
#include <QPainterPath>

namespace tovanic {

// A calculator with a cash coin (round, with a square hole) leaning on it:
// reckoning with money. Drawn on a 100 × 100 grid and scaled to the size asked for.
QImage tovanicIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 100.0, size / 100.0);

    painter.setPen(QPen(QColor(16, 44, 96), 2));
    painter.setBrush(QColor(31, 78, 156));
    painter.drawRoundedRect(QRectF(10, 4, 62, 86), 9, 9);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(226, 240, 214));
    painter.drawRoundedRect(QRectF(18, 12, 46, 18), 3, 3);

    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const bool equals = row == 2 && column == 2;
            painter.setBrush(equals ? QColor(192, 0, 0) : QColor(223, 230, 242));
            painter.drawRoundedRect(QRectF(18 + column * 16, 38 + row * 16, 12, 12), 2, 2);
        }
    }

    QPainterPath coin;
    coin.addEllipse(QPointF(70, 72), 24, 24);
    QPainterPath hole;
    hole.addRect(QRectF(63, 65, 14, 14));
    painter.setPen(QPen(QColor(150, 104, 12), 2.5));
    painter.setBrush(QColor(232, 182, 46));
    painter.drawPath(coin.subtracted(hole));
    painter.setPen(QPen(QColor(150, 104, 12), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(70, 72), 17, 17);
    return image;
}

} // namespace tovanic
