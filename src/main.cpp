#include "window/tovanic.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    Tovanic window;
    window.show();
    return app.exec();
}
