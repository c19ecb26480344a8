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

  private:
    // Brings a window larger than its screen's available area down to it.
    void fitIntoScreen();
    void runCommand(QPushButton &button, const Command &command);
    void showMessage(const char *text);

    // The widget of every row of the control table, at the row's place.
    std::array<QWidget *, kControls.size()> controls_{};
    std::unique_ptr<Fields> fields_;
    // Over the whole window, with the canvas the controls lie on.
    QScrollArea *scrollArea_ = nullptr;
    // The frame last fitted into the screen, to fit again once the window
    // system makes it known.
    QMargins fittedFrame_;
};

} // namespace tovanic
