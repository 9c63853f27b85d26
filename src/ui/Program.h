#pragma once

#include <functional>

class MainWindow;
struct MainState;

// Memory the program no longer holds goes back to the system at once: a closed or reopened listing of tens of
// thousands of nodes leaves no megabytes behind that only this process could use again. Called first thing.
void returnFreedMemory();

// The program as it starts: the application, the real desktop, the state and the window, then the event
// loop until the window has closed. beforeShow sees the window and its state just before it is first shown.
int runProgram(int argc, char **argv, const std::function<void(MainWindow &, MainState &)> &beforeShow = {});
