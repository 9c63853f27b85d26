#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Answers the next modal dialog of type T from the event loop it runs in. The answerer gives up
// after a time limit and dies with its scope, so it can never answer another test's dialog.
template<typename T>
class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(T *)> answer, int limitMs = 5000)
    {
        clock_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this, answer = std::move(answer), limitMs] {
            if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
                timer_.stop();
                answered_ = true;
                answer(dialog);
            } else if (clock_.elapsed() > limitMs) {
                timer_.stop();
            }
        });
        timer_.start(20);
    }
    bool answered() const { return answered_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    bool answered_ = false;
};
