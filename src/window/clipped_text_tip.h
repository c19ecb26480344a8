#pragma once

class QLineEdit;
class QString;

namespace tovanic {

// Gives the field its whole text as its tooltip while that text is wider than
// the room the field shows it in, and no tooltip while it fits; kept current
// on every change of the text, typed or set.
void tipClippedText(QLineEdit &field);

// Whether the text, in the field's font, is wider than the room the field
// shows its text in.
bool clipsText(const QLineEdit &field, const QString &text);

} // namespace tovanic
