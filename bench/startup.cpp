// Start-up of the main window, for scripts/bench.sh: tovanic_startup window|label|empty.
// Shows the window, or one of two windows of the same size to measure it
// against, and exits as soon as its first frame is on the screen: a window
// with one Chinese label in an installed Chinese font, the floor that any Qt
// window with Chinese text pays (the font database and one run of Chinese
// glyphs), or an empty QWidget, the floor that any Qt window pays.
// Prints the wall clock at that moment (microseconds since the epoch), so
// that the caller can tell the start-up apart from the teardown.
#include "first_frame.h"
#include "window/controls.h"
#include "window/tovanic.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char *argv[]) {
    const bool window = argc == 2 && std::strcmp(argv[1], "window") == 0;
    const bool label = argc == 2 && std::strcmp(argv[1], "label") == 0;
    const bool empty = argc == 2 && std::strcmp(argv[1], "empty") == 0;
    if (!window && !label && !empty) {
        std::fprintf(stderr, "usage: %s window|label|empty\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> shown;
    if (window) {
        shown = std::make_unique<tovanic::Tovanic>();
    } else {
        shown = std::make_unique<QWidget>();
        shown->resize(tovanic::twipsToPixels(tovanic::kCanvasWidthTwips),
                      tovanic::twipsToPixels(tovanic::kCanvasHeightTwips));
        if (label) {
            // The window's first caption, in the installed font its 宋体 maps onto.
            auto *caption = new QLabel(QStringLiteral("请输入待发薪金（元）"), shown.get());
            QFont font(QStringLiteral("AR PL UMing CN"));
            font.setPointSizeF(14.25);
            caption->setFont(font);
            caption->move(64, 16);
        }
    }
    FirstFrame firstFrame(*shown);
    app.installEventFilter(&firstFrame);
    shown->show();
    return QApplication::exec();
}
