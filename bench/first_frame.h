#pragma once

// For the start-up benchmarks: once a widget of the watched window has
// painted (the window itself paints nothing where its children cover it),
// prints the wall clock (microseconds since the epoch) and quits. The queued
// call runs after the repaint that sent the paint event has been flushed to
// the window, so that the caller can tell the start-up apart from the
// teardown.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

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
