#pragma once

#include "drawing/picture_files.h"

#include <QImage>
#include <QString>

#include <optional>

namespace tovanic {

// The icon of one of kIconSizes, as drawn at build time.
QImage builtIcon(int size);

// The usage picture, as drawn at build time.
QImage builtUsagePicture();

// A label's caption font as fitted at build time (drawing/caption_fit.h): its
// size, and the pixel size and face it resolved to there.
struct BuiltCaptionSize {
    double points;
    int pixels;
    QString family;
};
std::optional<BuiltCaptionSize> builtCaptionSize(const QString &label);

} // namespace tovanic
