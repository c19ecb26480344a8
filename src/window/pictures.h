#pragma once

#include <QImage>

#include <array>

namespace tovanic {

// The program's icon (window/icon.h) and usage picture (window/usage_picture.h)
// are drawn once, at build time, by the tool tovanic_pictures and compiled into
// the window as plain pixels, so that starting the window draws neither: they
// cost more than all its other controls. The same drawings are installed as
// the program's icon.

// The sizes the icon is drawn in, in pixels.
inline constexpr std::array<int, 7> kIconSizes = {16, 24, 32, 48, 64, 128, 256};

// The icon of one of kIconSizes, as drawn at build time.
QImage builtIcon(int size);

// The usage picture, as drawn at build time.
QImage builtUsagePicture();

// The names of the pixel files the build tool writes and the window reads.
QString iconPixelsName(int size);
QString usagePicturePixelsName();

} // namespace tovanic
