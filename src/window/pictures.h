#pragma once

#include "drawing/picture_files.h"

#include <QImage>

namespace tovanic {

// The icon of one of kIconSizes, as drawn at build time.
QImage builtIcon(int size);

// The usage picture, as drawn at build time.
QImage builtUsagePicture();

} // namespace tovanic
