#pragma once

#include <QPalette>

class QWidget;

namespace tovanic {

// The light colours of Qt's default palette, whatever the desktop's palette:
// the window's captions were coloured for them (blue and dark red on light
// grey, black on white fields), and on a dark palette they would stand on
// dark grey instead. Every role of every group is set.
QPalette lightPalette();

// Gives the widget the light palette; its children inherit it. A window of
// its own (a message box) does not inherit its parent's palette and needs
// its own call.
void useLightPalette(QWidget &widget);

} // namespace tovanic
