#pragma once

#include <QImage>

namespace tovanic {

inline constexpr int kUsagePictureWidth = 425;
inline constexpr int kUsagePictureHeight = 336;

// The usage picture: on white, the title in bold red, centred, then the five
// numbered paragraphs in bold black, each wrapped within the width.
QImage usagePicture();

} // namespace tovanic
