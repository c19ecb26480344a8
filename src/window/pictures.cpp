#include "window/pictures.h"

#include "drawing/usage_picture.h"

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

} // namespace

QImage builtIcon(int size) {
    return builtImage(iconPixelsName(size), size, size, QImage::Format_ARGB32_Premultiplied);
}

QImage builtUsagePicture() {
    return builtImage(usagePicturePixelsName(), kUsagePictureWidth, kUsagePictureHeight,
                      QImage::Format_RGB32);
}

} // namespace tovanic
