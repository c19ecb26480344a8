// Start-up of the main window, for scripts/bench.sh: tovanic_startup window|label|empty.
// Shows the window, or one of two windows of the same size to measure it
// against, and exits as soon as its first frame is on the screen: a window
// with one Chinese label in an installed Chinese font, the floor that any Qt
// window with Chinese text pays (the font database and one run of Chinese
// glyphs), or an empty QWidget, the floor that any Qt window pays.
// Prints the wall clock at that moment (microseconds since the epoch), so
// that the caller can tell the start-up apart from the teardown.
#include "window/controls.h"
#include "window/tovanic.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Quits once a widget of the watched window has painted (the window itself
// paints nothing where its children cover it): the queued call runs after
// the repaint that sent the paint event has been flushed to the window.
class FirstFrame : public QObject {
  public:
    explicit FirstFrame(const QWidget &window) : window_(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !seen_ && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == &window_) {
            seen_ = true;
            QTimer::singleShot(0, qApp, [] {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                std::printf(
                    "%lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    const QWidget &window_;
    bool seen_ = false;
};

} // namespace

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
