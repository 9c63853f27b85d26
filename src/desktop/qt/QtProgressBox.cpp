#include "desktop/qt/QtProgressBox.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// A job given to the worker, shared with the worker's thread, which may outlive the wait.
struct QtProgressBox::Handed
{
    std::shared_ptr<BackgroundJob> job;
    QAbstractEventDispatcher *dispatcher;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;

    bool isDone()
    {
        const std::lock_guard<std::mutex> held(lock);
        return done;
    }
};

namespace {
constexpr int quietMs = 500;
// A job done within a frame is waited for without handling the window's events: nothing would show of them,
// and the window paints once, with the job's result.
constexpr std::chrono::milliseconds frame{16};

using Handed = QtProgressBox::Handed;

// Handles the window's events until the job is done or `until` holds, sleeping while there are none.
template<typename Until>
void waitFor(Handed &shared, QEventLoop::ProcessEventsFlags flags, Until until)
{
    while (!shared.isDone() && !until())
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
}

// Waits out the quiet time without taking input, so that a job that ends within it shows no box.
void waitQuietly(Handed &shared)
{
    bool quietOver = false;
    QTimer quiet;
    quiet.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, [&] { quietOver = true; });
    quiet.start(quietMs - static_cast<int>(frame.count()));
    waitFor(shared, QEventLoop::ExcludeUserInputEvents, [&] { return quietOver; });
}

// Shows a box over window that says what is being done and offers Cancel, until the job is done or cancelled;
// true when it was cancelled.
bool waitInBox(Handed &shared, const QString &what, QWidget *window)
{
    bool cancelled = false;
    QProgressDialog box(what, QStringLiteral("Cancel"), 0, 0, window);
    box.setWindowTitle(QStringLiteral("Sorvix Edit..."));
    box.setWindowModality(Qt::WindowModal);
    box.setMinimumDuration(0);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.show();
    // A step that cannot be stopped safely is waited for, and the box says so.
    QTimer finishing;
    QObject::connect(&finishing, &QTimer::timeout, &box, [&] {
        if (!shared.job->isFinishing())
            return;
        finishing.stop();
        box.setLabelText(what + QStringLiteral("\nFinishing: this cannot be stopped safely."));
        box.setCancelButtonText(QString());
    });
    finishing.start(50);
    // A job that finished while the person pressed Cancel has finished: its result stands.
    waitFor(shared, QEventLoop::AllEvents, [&] {
        if (!box.wasCanceled())
            return false;
        if (shared.job->cancel())
            return cancelled = true;
        // Too late to stop: the box stays over the window until the job ends.
        if (box.isHidden())
            box.show();
        return false;
    });
    return cancelled;
}
} // namespace

QtProgressBox::QtProgressBox(const QPointer<QWidget> &window)
    : window_(window)
{}

std::shared_ptr<QtProgressBox::Handed> QtProgressBox::handOver(const std::shared_ptr<BackgroundJob> &job)
{
    auto shared = std::make_shared<Handed>();
    shared->job = job;
    // The window's event loop sleeps until something happens; the job's end is one such thing.
    shared->dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    // True when the job was not cancelled.
    std::function<bool()> work = [shared] {
        shared->job->execute();
        {
            const std::lock_guard<std::mutex> held(shared->lock);
            shared->done = true;
        }
        shared->finished.notify_all();
        shared->dispatcher->wakeUp();
        return !shared->job->isCancelled();
    };
    worker_.run(std::move(work));
    return shared;
}

void QtProgressBox::start(const std::shared_ptr<BackgroundJob> &job)
{
    started_ = handOver(job);
}

bool QtProgressBox::run(const QString &what, const std::shared_ptr<BackgroundJob> &job)
{
    const std::shared_ptr<Handed> shared =
        started_ && started_->job == job ? std::exchange(started_, nullptr) : handOver(job);
    {
        std::unique_lock<std::mutex> held(shared->lock);
        shared->finished.wait_for(held, frame, [&] { return shared->done; });
    }

    bool cancelled = false;
    if (!shared->isDone())
        waitQuietly(*shared);
    if (!shared->isDone())
        cancelled = waitInBox(*shared, what, window_.data());
    if (cancelled)
        return false;
    if (job->error)
        std::rethrow_exception(job->error);
    return true;
}
