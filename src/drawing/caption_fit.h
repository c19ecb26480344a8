#pragma once

#include <QFont>
#include <QSize>
#include <QString>

namespace tovanic {

// The substitute fonts draw ideographs over their whole em, taller than the
// fonts the layout was drawn with: a caption too short for its label's ink
// takes the largest font size, in steps of 0.75 points (one pixel at 96 dpi)
// down to 9 points, at which none is cut off. Returns that font; drawn off
// screen where the font's metrics cannot show that the caption fits.
QFont fittedCaptionFont(const QString &caption, const QFont &font, QSize label);

// The fitted size of each label as worked out at build time by the tool
// tovanic_pictures: one line per label, "NAME POINTS PIXELS FAMILY", where
// PIXELS and FAMILY are the pixel size and the face that the fitted font
// resolved to there. The window takes a size from it only where its font
// resolves to the same face at the same pixel size.
QString captionSizesName();

} // namespace tovanic
