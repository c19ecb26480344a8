// Renders the main window into a PNG: screenshot OUT.png [PAY MONTHS PAID]. With the
// three amounts it first types them into the plan's inputs and runs the annual plan.
#include "window/tovanic.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

void runAnnualPlan(tovanic::Tovanic &window, const QStringList &inputs) {
    const char *fields[] = {"Text1", "Text31", "Text32"};
    for (int i = 0; i < 3; ++i)
        window.findChild<QLineEdit *>(fields[i])->setText(inputs[i]);
    // Dismisses the completion message as soon as it shows.
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    dismiss.start(10);
    window.findChild<QPushButton *>("Command1")->click();
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 5) {
        std::fprintf(stderr, "usage: %s OUT.png [PAY MONTHS PAID]\n", argv[0]);
        return 2;
    }
    tovanic::Tovanic window;
    window.show();
    QApplication::processEvents();
    if (argc == 5)
        runAnnualPlan(window, {argv[2], argv[3], argv[4]});
    QApplication::processEvents();
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
