#pragma once

#include <functional>

class MainWindow;
struct MainState;

// Memory the program no longer holds goes back to the system at once: a closed or reopened listing of tens of
// thousands of nodes leaves no megabytes behind that only this process could use again. Called first thing.
void returnFreedMemory();

// While one lives, large blocks come from the heap and stay there when freed, to be taken again, rather than being
// mapped apart and unmapped as they are freed; what was freed goes back to the system when it ends. For work that
// takes and frees the same large blocks over and over: Qt's PDF engine takes two of 16 MiB for each page it
// writes and touches a few pages of each, which mapped apart were mapped, faulted in and unmapped again page
// after page, a tenth of the time a print took.
class LargeBlocksFromHeap
{
public:
    LargeBlocksFromHeap();
    ~LargeBlocksFromHeap();
    LargeBlocksFromHeap(const LargeBlocksFromHeap &) = delete;
    LargeBlocksFromHeap &operator=(const LargeBlocksFromHeap &) = delete;
};

// The program as it starts: the application, the real desktop, the state and the window, then the event
// loop until the window has closed. beforeShow sees the window and its state just before it is first shown.
int runProgram(int argc, char **argv, const std::function<void(MainWindow &, MainState &)> &beforeShow = {});
