#include "window/application.h"
#include "window/command_line.h"
#include "window/tovanic.h"
#include "window/translation.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    tovanic::nameApplication(QStringLiteral(TOVANIC_VERSION));
    // Before QApplication: --help and --version must not need a display.
    if (const std::optional<int> exitCode = tovanic::handleCommandLine(argc, argv))
        return *exitCode;

    QApplication app(argc, argv);
    tovanic::installQtTranslation(app); // without it, Qt's texts stay English
    tovanic::Tovanic window;
    window.show();
    return app.exec();
}
