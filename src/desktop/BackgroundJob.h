#pragma once

#include <atomic>
#include <exception>
#include <stop_token>

// Work that may take long (reading or writing a file on a slow disk), done off the window's thread. It owns
// what it works on, for it may go on for a moment after the person cancelled it, and it ends exactly one way:
// finished, or cancelled, in which case it undoes what it left behind itself.
class BackgroundJob
{
public:
    virtual ~BackgroundJob() = default;

    // On the worker's thread: runs the job, keeps what it threw, and cleans up if it was cancelled meanwhile.
    void execute()
    {
        try {
            run();
        } catch (...) {
            error = std::current_exception();
        }
        State running = State::Running;
        State finishing = State::Finishing;
        if (!state_.compare_exchange_strong(running, State::Finished) &&
            !state_.compare_exchange_strong(finishing, State::Finished))
            cleanUp();
    }
    // Called by whoever waits: true when the job was cancelled before it finished. The work is asked to stop.
    bool cancel()
    {
        State running = State::Running;
        if (!state_.compare_exchange_strong(running, State::Cancelled))
            return false;
        stop_.request_stop();
        return true;
    }
    bool isCancelled() const { return state_ == State::Cancelled; }
    // True once the job has reached work that cannot be stopped safely: Cancel waits for it to end.
    bool isFinishing() const { return state_ == State::Finishing; }

    // What run() threw, for the one who waited.
    std::exception_ptr error;

protected:
    virtual void run() = 0;
    // For the work to pass down: stop is requested once the job is cancelled, and what it throws then is dropped.
    std::stop_token stopToken() const { return stop_.get_token(); }
    // From here on the job is no longer cancelled; false when it already was.
    bool beginFinishing()
    {
        State running = State::Running;
        return state_.compare_exchange_strong(running, State::Finishing);
    }
    // Takes away what a cancelled job left behind; nobody will use it.
    virtual void cleanUp() {}

private:
    enum class State
    {
        Running,
        Finishing,
        Finished,
        Cancelled
    };
    std::atomic<State> state_{State::Running};
    std::stop_source stop_;
};
