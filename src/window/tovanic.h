#pragma once

#include "window/controls.h"

#include <QMargins>
#include <QWidget>

#include <array>
#include <memory>

class QPushButton;
class QScrollArea;

namespace tovanic {

class Fields;
struct Command;

// The main window, built from the control table in window/controls.h; its
// buttons run the commands of core/form/commands.h on its fields.
class Tovanic : public QWidget {
    Q_OBJECT

  public:
    explicit Tovanic(QWidget *parent = nullptr);
    ~Tovanic() override;

    // The fields as the commands see them.
    Fields &fields() { return *fields_; }

  protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    // Brings a window whose frame is larger than its screen's available
    // area down to it, and moves a frame that lies over its edge onto it.
    void fitIntoScreen();
    // The frame the window manager gave the window, or one guessed before it has.
    QMargins knownOrGuessedFrame() const;
    void runCommand(QPushButton &button, const Command &command);
    void showMessage(const char *text);

    // The widget of every row of the control table, at the row's place.
    std::array<QWidget *, kControls.size()> controls_{};
    std::unique_ptr<Fields> fields_;
    // Over the whole window, with the canvas the controls lie on.
    QScrollArea *scrollArea_ = nullptr;
    // The frame last fitted into the screen, to fit again once the window
    // system makes it known, and the size fitted to it.
    QMargins fittedFrame_;
    QSize fittedSize_;
    // Whether the window has been shown on the screen, framed; whether the
    // last fit was to a guessed frame.
    bool framed_ = false;
    bool guessedFrame_ = false;
};

} // namespace tovanic
