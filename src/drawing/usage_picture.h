#pragma once

#include <QImage>

#include <array>

namespace tovanic {

// The usage picture's title and its five paragraphs.
inline constexpr const char *kUsageTitle = "使用说明";
extern const std::array<const char *, 5> kUsageParagraphs;

inline constexpr int kUsagePictureWidth = 425;
inline constexpr int kUsagePictureHeight = 336;

// The usage picture: on white, the title in bold red, centred, then the five
// numbered paragraphs in bold black, each wrapped within the width.
QImage usagePicture();

} // namespace tovanic
