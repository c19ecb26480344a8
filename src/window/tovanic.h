#pragma once

#include <QWidget>

#include <memory>

class QPushButton;

namespace tovanic {
class Fields;
struct Command;
} // namespace tovanic

// The main window, built from the control table in window/controls.h; its
// buttons run the commands of window/commands.h on its fields.
class Tovanic : public QWidget {
    Q_OBJECT

  public:
    explicit Tovanic(QWidget *parent = nullptr);
    ~Tovanic() override;

  private:
    void runCommand(QPushButton &button, const tovanic::Command &command);
    void showMessage(const char *text);

    std::unique_ptr<tovanic::Fields> fields_;
};
