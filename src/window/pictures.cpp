#include "window/pictures.h"

#include "drawing/caption_fit.h"
#include "drawing/usage_picture.h"

#include <QHash>
#include <QResource>

#include <cstring>

namespace tovanic {

namespace {

// A compiled-in pixel file as an image of the given size and format; a null
// image when the file is missing or of another size.
QImage builtImage(const QString &name, int width, int height, QImage::Format format) {
    const QResource resource(QStringLiteral(":/tovanic/pictures/") + name);
    const QByteArray pixels = resource.uncompressedData();
    QImage image(width, height, format);
    if (pixels.size() != image.sizeInBytes())
        return QImage();
    std::memcpy(image.bits(), pixels.constData(), pixels.size());
    return image;
}

QHash<QString, BuiltCaptionSize> readCaptionSizes() {
    QHash<QString, BuiltCaptionSize> sizes;
    const QResource resource(QStringLiteral(":/tovanic/pictures/") + captionSizesName());
    const QString text = QString::fromUtf8(resource.uncompressedData());
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // NAME POINTS PIXELS FAMILY, the family last as it may hold blanks.
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.size() < 4)
            continue;
        bool pointsRead = false;
        bool pixelsRead = false;
        const double points = words[1].toDouble(&pointsRead);
        const int pixels = words[2].toInt(&pixelsRead);
        if (pointsRead && pixelsRead)
            sizes.insert(words[0], {points, pixels, words.mid(3).join(QLatin1Char(' '))});
    }
    return sizes;
}

} // namespace

QImage builtIcon(int size) {
    return builtImage(iconPixelsName(size), size, size, QImage::Format_ARGB32_Premultiplied);
}

QImage builtUsagePicture() {
    return builtImage(usagePicturePixelsName(), kUsagePictureWidth, kUsagePictureHeight,
                      QImage::Format_RGB32);
}

std::optional<BuiltCaptionSize> builtCaptionSize(const QString &label) {
    static const QHash<QString, BuiltCaptionSize> sizes = readCaptionSizes();
    const auto found = sizes.constFind(label);
    if (found == sizes.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace tovanic
