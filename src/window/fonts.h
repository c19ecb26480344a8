#pragma once

#include "window/controls.h"

#include <QFont>

namespace tovanic {

// Maps the two Chinese font names the controls ask for onto installed fonts,
// and makes the application font (the message box's) go through the same
// mapping. Safe to call more than once; call it before building widgets.
void installChineseFonts();

// The font a control asks for, by its Chinese family name.
QFont controlFont(ControlFont font);

} // namespace tovanic
