#pragma once

#include "drawing/icon_sizes.h" // kIconSizes, generated from the build's list of sizes

#include <QString>

namespace tovanic {

// The program's icon (drawing/icon.h) and usage picture (drawing/usage_picture.h)
// are drawn once, at build time, by the tool tovanic_pictures and compiled into
// the window as plain pixels, so that starting the window draws neither: they
// cost more than all its other controls. These are the names of the pixel
// files that the tool writes and the window reads.
QString iconPixelsName(int size);
QString usagePicturePixelsName();

} // namespace tovanic
