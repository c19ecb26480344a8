#pragma once

#include <QObject>

class QPushButton;

namespace tovanic {

// Enter and keypad Enter press the focused button, as Space does, without
// making any button the window's default: a button that is not a default one
// takes no Enter of its own.
class EnterPressesButton final : public QObject {
  public:
    explicit EnterPressesButton(QObject *parent) : QObject(parent) {}

    void watch(QPushButton &button);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace tovanic
