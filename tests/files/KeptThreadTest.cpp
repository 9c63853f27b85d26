// The thread kept for file work: work handed over while the kept thread is stuck (on a disk that stalls) runs at
// once on a thread of its own, and once the stuck work ends, work goes on being done.
#include "files/KeptThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {
using namespace std::chrono_literals;

// Runs work that says which thread it ran on, and waits for it.
std::thread::id ranOn(KeptThread &kept)
{
    auto where = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> answer = where->get_future();
    kept.run([where] {
        where->set_value(std::this_thread::get_id());
        return true;
    });
    EXPECT_EQ(answer.wait_for(5s), std::future_status::ready);
    return answer.get();
}
} // namespace

TEST(KeptThreadTest, WorkWhileTheKeptThreadIsStuckRunsAtOnce)
{
    KeptThread kept;
    EXPECT_NE(ranOn(kept), std::this_thread::get_id());

    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto started = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> stuck = started->get_future();
    kept.run([released, started] {
        started->set_value(std::this_thread::get_id());
        released.wait();
        return true;
    });
    ASSERT_EQ(stuck.wait_for(5s), std::future_status::ready);
    EXPECT_NE(ranOn(kept), stuck.get());

    release->set_value();
    for (int i = 0; i < 20; ++i)
        ranOn(kept);
}
