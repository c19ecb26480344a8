#include "window/clipped_text_tip.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tovanic {

namespace {

// The blank that QLineEdit keeps on either side of its text, in pixels.
constexpr int kLineEditTextMargin = 2;

// The room for the text as QLineEdit lays it out: inside the frame that the
// style draws and the text margins, less its own blank on either side.
qreal textRoom(const QLineEdit &field) {
    QStyleOptionFrame option;
    option.initFrom(&field);
    option.lineWidth =
        field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field)
                         : 0;
    const QRect contents =
        field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
    return contents.marginsRemoved(field.textMargins()).width() - 2 * kLineEditTextMargin;
}

// Whether the text, in the field's font, is wider than that room.
bool clipsText(const QLineEdit &field, const QString &text) {
    if (text.isEmpty())
        return false;
    const QFontMetricsF metrics(field.font(), &field);
    const qreal room = textRoom(field);
    // Most amounts are short enough to fit without being measured.
    if (text.size() * metrics.maxWidth() <= room)
        return false;
    return metrics.horizontalAdvance(text) > room;
}

void updateTip(QLineEdit &field, const QString &text) {
    const QString tip = clipsText(field, text) ? text : QString();
    if (tip != field.toolTip())
        field.setToolTip(tip);
}

} // namespace

void tipClippedText(QLineEdit &field) {
    QObject::connect(&field, &QLineEdit::textChanged, &field,
                     [&field](const QString &text) { updateTip(field, text); });
}

} // namespace tovanic
