/*
 * Builds the pixel file names, such as icon-32.argb32 for size 32.
 */
#include "drawing/picture_files.h"

namespace tovanic {

QString iconPixelsName(int size) {
    return QStringLiteral("icon-%1.argb32").arg(size);
}

QString usagePicturePixelsName() {
    return QStringLiteral("usage.rgb32");
}

} // namespace tovanic
