#pragma once

#include <functional>

class MainWindow;
struct MainState;

// The program as it starts: the application, the real desktop, the state and the window, then the event
// loop until the window has closed. beforeShow sees the window and its state just before it is first shown.
int runProgram(int argc, char **argv, const std::function<void(MainWindow &, MainState &)> &beforeShow = {});
