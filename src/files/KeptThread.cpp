/*
 * Work passes to a parked thread through a single slot under one mutex; when no thread is parked,
 * a new detached thread runs it and then tries to park itself. The work itself runs with the mutex
 * released, so a stalled piece holds up neither the next caller nor the destructor.
 */
#include "files/KeptThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

struct KeptThread::Shared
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
        // Cleared before the woken thread runs, so a second call that comes first is turned away
        // and another finished thread may park.
        waiting = false;
        wake.notify_one();
        return true;
    }

    // On a thread that has done its work: waits for more, unless another thread already does.
    static void serve(const std::shared_ptr<Shared> &shared)
    {
        std::unique_lock<std::mutex> held(shared->lock);
        while (!shared->waiting && !shared->closing) {
            shared->waiting = true;
            // A thread parking just after a hand-over may empty the slot first; the notified one
            // then waits on.
            shared->wake.wait(held, [&] { return shared->next || shared->closing; });
            if (shared->closing)
                return;
            std::function<bool()> work = std::exchange(shared->next, nullptr);
            held.unlock();
            if (!work())
                return;
            held.lock();
        }
    }
};

KeptThread::KeptThread()
    : shared_(std::make_shared<Shared>())
{}

KeptThread::~KeptThread()
{
    const std::lock_guard<std::mutex> held(shared_->lock);
    shared_->closing = true;
    shared_->wake.notify_all();
}

void KeptThread::run(std::function<bool()> work)
{
    if (shared_->handOver(work))
        return;
    // A refused hand-over has not moved the work, so it is still whole here.
    std::thread([shared = shared_, work = std::move(work)] {
        if (work())
            Shared::serve(shared);
    }).detach();
}
