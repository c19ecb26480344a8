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
// numbered paragraphs in bold black, each wrapped within the width. Drawn for
// a screen of the given device pixel ratio, in that many pixels to each of the
// picture's: kUsagePictureWidth × ratio by kUsagePictureHeight × ratio (rounded),
// carrying the ratio.
QImage usagePicture(qreal ratio = 1);

// The picture's five instructions as text, one numbered line each, as it shows
// them: what a screen reader is told in its place.
QString usageInstructions();

} // namespace tovanic
