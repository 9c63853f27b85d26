#pragma once

#include <functional>
#include <memory>

// File work off the caller's thread, on a thread kept between pieces of work: each costs a hand-over rather than a
// thread's start and end. While the kept thread is still at its work (on a disk that stalls), the next piece gets a
// thread of its own, which is kept after in its place. The threads share what they wait on with the owner and may
// outlive it: a waiting thread ends with its owner, a busy one once its work is done.
class KeptThread
{
public:
    KeptThread();
    ~KeptThread();
    KeptThread(const KeptThread &) = delete;
    KeptThread &operator=(const KeptThread &) = delete;

    // Runs the work on the kept thread, or on a new one when that is busy. Work that gives false ends its thread
    // once done, for the thread holds on to something left unfinished.
    void run(std::function<bool()> work);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};
