#pragma once

// Start-up is timed from the parent's start of the child to the moment the child's window has
// been painted once: the child prints that moment on the steady clock, which is the same for
// every process of the machine, and ends.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget &window)
        : window_(window)
    {
        window_.installEventFilter(this);
    }

    static qint64 nowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            // Queued behind the rest of this paint pass, so the children are painted too.
            QTimer::singleShot(0, this, [] {
                std::printf("%lld\n", static_cast<long long>(nowNs()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget &window_;
    bool painted_ = false;
};
