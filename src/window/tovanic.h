#pragma once

#include "window/controls.h"

#include <QWidget>

#include <array>
#include <memory>

class QPushButton;

namespace tovanic {
class Fields;
struct Command;
} // namespace tovanic

// The main window, built from the control table in window/controls.h; its
// buttons run the commands of core/form/commands.h on its fields.
class Tovanic : public QWidget {
    Q_OBJECT

  public:
    explicit Tovanic(QWidget *parent = nullptr);
    ~Tovanic() override;

    // The fields as the commands see them.
    tovanic::Fields &fields() { return *fields_; }

  private:
    void runCommand(QPushButton &button, const tovanic::Command &command);
    void showMessage(const char *text);

    // The widget of every row of the control table, at the row's place.
    std::array<QWidget *, tovanic::kControls.size()> controls_{};
    std::unique_ptr<tovanic::Fields> fields_;
};
