#include "window/clipped_text_tip.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QToolTip>

namespace tovanic {

namespace {

// The blank that QLineEdit keeps on either side of its text, in pixels.
constexpr int kLineEditTextMargin = 2;
// A tip shows at most this many lines of the text, the last one cut with an
// ellipsis where the text goes on.
constexpr int kTipLines = 4;
// What a tip's lines leave of the screen's width for its frame and margins.
constexpr int kTipScreenMargin = 32;
// The width of a screen when the field knows of none.
constexpr int kFallbackScreenWidth = 640;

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

// The text as its tip shows it: whole on one line where it fits the screen's
// width, else wrapped to that width, in at most kTipLines lines.
QString tipText(const QLineEdit &field, const QString &text) {
    const QScreen *screen = field.screen();
    const qreal width =
        (screen ? screen->availableGeometry().width() : kFallbackScreenWidth) - kTipScreenMargin;
    const QFont font = QToolTip::font();
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text.left(qsizetype(width) + 1)) <= width && text.size() <= width)
        return text;

    // No character is narrower than a pixel: what the lines can hold is in
    // this much of the text.
    QString head = text.left(qsizetype(kTipLines * width) + 1);
    for (QChar &c : head)
        if (c == '\n' || c == '\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = ' ';
    QTextLayout layout(head, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    qsizetype shown = 0;
    layout.beginLayout();
    while (lines.size() < kTipLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << head.mid(line.textStart(), line.textLength());
        shown = line.textStart() + line.textLength();
    }
    layout.endLayout();

    if (shown < text.size()) {
        const QString ellipsis(QChar(0x2026));
        QString &last = lines.back();
        while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > width)
            last.chop(last.size() > 1 && last.back().isLowSurrogate() ? 2 : 1);
        last += ellipsis;
    }
    return lines.join('\n');
}

void updateTip(QLineEdit &field, const QString &text) {
    const QString tip = clipsText(field, text) ? tipText(field, text) : QString();
    if (tip != field.toolTip())
        field.setToolTip(tip);
}

} // namespace

void tipClippedText(QLineEdit &field) {
    QObject::connect(&field, &QLineEdit::textChanged, &field,
                     [&field](const QString &text) { updateTip(field, text); });
}

} // namespace tovanic
