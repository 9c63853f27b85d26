#include "store/FileWork.h"

#include "document/MainState.h"
#include "files/KeptThread.h"

#include <QFileInfo>

#include <chrono>
#include <future>
#include <memory>

namespace FileWork {
namespace {
// Well within what the window may take to answer.
constexpr auto momentMs = std::chrono::milliseconds(50);

struct FunctionJob : BackgroundJob
{
    FunctionJob(std::function<void()> work, Stopping stopping)
        : work(std::move(work))
        , stopping(stopping)
    {}
    void run() override
    {
        if (stopping == Stopping::Unsafe && !beginFinishing())
            return;
        work();
    }
    std::function<void()> work;
    Stopping stopping;
};
} // namespace

bool run(MainState &state, const QString &what, std::function<void()> work, Stopping stopping)
{
    return state.desktop.progressBox().run(what, std::make_shared<FunctionJob>(std::move(work), stopping));
}

bool isFolderAtOnce(const QString &folder)
{
    // The thread owns what it looks at, and may outlive the wait on a disk that stalls.
    static KeptThread looker;
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> found = answer->get_future();
    looker.run([answer, folder] {
        answer->set_value(QFileInfo(folder).isDir());
        return true;
    });
    return found.wait_for(momentMs) == std::future_status::ready && found.get();
}
} // namespace FileWork
