#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tovanic::test {

// Calls act with the modal box as soon as one shows (the click that opens it
// blocks until it is dismissed, so the test has to be there first). Gives up
// silently after a few seconds; the test then sees that act never ran.
inline void onNextModal(std::function<void(QWidget *)> act) {
    auto *poll = new QTimer;
    auto *since = new QElapsedTimer;
    since->start();
    QObject::connect(poll, &QTimer::timeout, [poll, since, act] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && since->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        delete since;
        if (modal)
            act(modal);
    });
    poll->start(5);
}

// Keeps a forgotten modal box from hanging the run: one that stays open past
// the limit is closed and counted, and the test checks the count.
class ModalWatchdog {
  public:
    explicit ModalWatchdog(int limitMs = 3000) {
        QObject::connect(&timer_, &QTimer::timeout, [this, limitMs] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal != watched_) {
                watched_ = modal;
                open_.start();
            } else if (modal && open_.elapsed() > limitMs) {
                ++fired_;
                modal->close();
                modal->hide();
            }
        });
        timer_.start(50);
    }

    int fired() const { return fired_; }

  private:
    QTimer timer_;
    QPointer<QWidget> watched_;
    QElapsedTimer open_;
    int fired_ = 0;
};

} // namespace tovanic::test
