#pragma once

class QLineEdit;

namespace tovanic {

// Gives the field its text as its tooltip while that text is wider than the
// room the field shows it in, and no tooltip while it fits; kept current on
// every change of the text, typed or set. A text wider than the screen is
// wrapped to the screen's width, and cut with an ellipsis after a few lines.
void tipClippedText(QLineEdit &field);

} // namespace tovanic
