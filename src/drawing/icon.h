#pragma once

#include <QImage>

namespace tovanic {

// The program's icon, size × size pixels with a transparent ground. Shapes
// only, so it draws the same with or without fonts.
QImage tovanicIcon(int size);

} // namespace tovanic
