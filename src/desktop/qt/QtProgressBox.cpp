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
#include <system_error>
#include <thread>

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

// One thread kept between jobs, so that a job costs a hand-over rather than a thread's start and end. While it
// still works on a job the person cancelled, the next job gets a thread of its own, which is kept after in its
// place; a thread that worked on a cancelled job ends with it. Shared with the threads, which may outlive the
// box.
struct QtProgressBox::Worker
{
    std::mutex lock;
    std::condition_variable wake;
    std::function<bool()> next;
    bool waiting = false;
    bool closing = false;

    // Hands the work to the waiting thread; false when none waits.
    bool handOver(std::function<bool()> &work)
    {
        const std::lock_guard<std::mutex> held(lock);
        if (!waiting || next)
            return false;
        next = std::move(work);
        waiting = false;
        wake.notify_one();
        return true;
    }

    // On a thread that has done its work: waits for more, unless another thread already does.
    static void serve(const std::shared_ptr<Worker> &worker)
    {
        std::unique_lock<std::mutex> held(worker->lock);
        while (!worker->waiting && !worker->closing) {
            worker->waiting = true;
            worker->wake.wait(held, [&] { return worker->next || worker->closing; });
            if (worker->closing)
                return;
            std::function<bool()> work = std::exchange(worker->next, nullptr);
            held.unlock();
            if (!work())
                return;
            held.lock();
        }
    }
};

QtProgressBox::QtProgressBox(const QPointer<QWidget> &window)
    : window_(window)
    , worker_(std::make_shared<Worker>())
{}

QtProgressBox::~QtProgressBox()
{
    const std::lock_guard<std::mutex> held(worker_->lock);
    worker_->closing = true;
    worker_->wake.notify_all();
}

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
    if (!worker_->handOver(work)) {
        std::thread([worker = worker_, work = std::move(work)] {
            if (work())
                Worker::serve(worker);
        }).detach();
    }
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
