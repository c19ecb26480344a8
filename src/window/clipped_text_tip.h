#pragma once

class QLineEdit;

namespace tovanic {

// Gives the field its whole text as its tooltip while that text is wider than
// the room the field shows it in, and no tooltip while it fits; kept current
// on every change of the text, typed or set.
void tipClippedText(QLineEdit &field);

} // namespace tovanic
