/*
 * One shared event filter turns an unmodified Enter on each watched button into a click and leaves
 * other events to the base class.
 */
#include "window/enter_presses_button.h"

#include <QKeyEvent>
#include <QPushButton>

namespace tovanic {

void EnterPressesButton::watch(QPushButton &button) {
    button.installEventFilter(this);
}

bool EnterPressesButton::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so that bit is masked out; Ctrl+Enter still has a
    // modifier left and passes through.
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    // A held key presses once, as a held Space does.
    if (!key->isAutoRepeat())
        static_cast<QPushButton *>(watched)->click();
    return true;
}

} // namespace tovanic
