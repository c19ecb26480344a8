#include "drawing/usage_picture.h"

#include "drawing/fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>

#include <array>
#include <memory>

namespace tovanic {

const std::array<const char *, 5> kUsageParagraphs = {
    "优化全年个税：在待发薪金栏中输入待发薪金数据，点击年税计算键；",
    "优化剩余月份个税：在待发薪金栏中输入待发薪金数据，在剩余月份栏中输入剩余月份数（1-12），"
    "在已发一次性奖金栏中输入已发奖金数据，点击年税计算键；",
    "一次性奖金个税：在已发一次性奖金总和栏中输入奖金数据，点击奖金税计算键；",
    "月薪个税：在任意月份或多个任意月份栏中输入月薪，点击月税计算键；",
    "屏幕数据清零：点击清零键。",
};

namespace {

constexpr int kMargin = 8;
constexpr int kTitlePixels = 22;
// The paragraphs take the largest of these sizes at which all of them fit,
// none over more than three lines.
constexpr int kLargestPixels = 17;
constexpr int kSmallestPixels = 9;
constexpr int kMostLines = 3;
constexpr qreal kLineHeight = 1.3; // times the pixel size: the substitute fonts set lines tight

QFont boldSong(int pixels) {
    QFont font(QString::fromUtf8(kSongFamily));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

QString number(std::size_t index) {
    return QStringLiteral("%1.").arg(index + 1);
}

// The five paragraphs set in one size, each line placed from the paragraph's top.
struct Paragraphs {
    QFont font;
    qreal lineHeight = 0;
    int indent = 0; // room for the numbers
    std::array<std::unique_ptr<QTextLayout>, kUsageParagraphs.size()> layouts;
    std::array<int, kUsageParagraphs.size()> lines{};
    int totalLines = 0;
    int mostLines = 0;

    Paragraphs(const QPaintDevice &device, int pixels, int width)
        : font(boldSong(pixels)), lineHeight(qRound(pixels * kLineHeight)) {
        indent = QFontMetrics(font, &device).horizontalAdvance(number(layouts.size() - 1) + ' ');
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            layouts[i] = std::make_unique<QTextLayout>(QString::fromUtf8(kUsageParagraphs[i]), font,
                                                       &device);
            layouts[i]->setTextOption(option);
            layouts[i]->beginLayout();
            for (QTextLine line = layouts[i]->createLine(); line.isValid();
                 line = layouts[i]->createLine()) {
                line.setLineWidth(width - indent);
                line.setPosition(QPointF(indent, lines[i] * lineHeight));
                ++lines[i];
            }
            layouts[i]->endLayout();
            totalLines += lines[i];
            mostLines = std::max(mostLines, lines[i]);
        }
    }

    int height() const { return qRound(totalLines * lineHeight); }
};

} // namespace

QString usageInstructions() {
    QStringList lines;
    for (std::size_t i = 0; i < kUsageParagraphs.size(); ++i)
        lines << number(i) + ' ' + QString::fromUtf8(kUsageParagraphs[i]);
    return lines.join(QLatin1Char('\n'));
}

QImage usagePicture(qreal ratio) {
    // Drawn in the screen's own pixels, every length times the ratio, so that
    // the glyphs are set (and emboldened) at their real size, not scaled up.
    const auto pixels = [ratio](int length) { return qRound(length * ratio); };
    QImage image(pixels(kUsagePictureWidth), pixels(kUsagePictureHeight), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const int margin = pixels(kMargin);
    const QRect area = image.rect().adjusted(margin, margin, -margin, -margin);

    const QFont titleFont = boldSong(pixels(kTitlePixels));
    const int titleHeight = QFontMetrics(titleFont, &image).height();
    painter.setFont(titleFont);
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(QRect(area.left(), area.top(), area.width(), titleHeight), Qt::AlignCenter,
                     QString::fromUtf8(kUsageTitle));

    const int room = area.height() - titleHeight;
    // The sizes are tried in the steps of ratio 1, scaled.
    auto text = std::make_unique<Paragraphs>(image, pixels(kLargestPixels), area.width());
    for (int size = kLargestPixels - 1;
         (text->height() > room || text->mostLines > kMostLines) && size >= kSmallestPixels; --size)
        text = std::make_unique<Paragraphs>(image, pixels(size), area.width());

    // What room is left goes evenly above, between and below the paragraphs.
    const qreal gap = std::max(0, room - text->height()) / qreal(kUsageParagraphs.size() + 1);
    const int ascent = QFontMetrics(text->font, &image).ascent();
    painter.setFont(text->font);
    painter.setPen(Qt::black);
    qreal top = area.top() + titleHeight + gap;
    for (std::size_t i = 0; i < kUsageParagraphs.size(); ++i) {
        painter.drawText(QPointF(area.left(), top + ascent), number(i));
        text->layouts[i]->draw(&painter, QPointF(area.left(), top));
        top += text->lines[i] * text->lineHeight + gap;
    }
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace tovanic
