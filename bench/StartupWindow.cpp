// The program as its main starts it, ending at the first paint of its window: the subject of the
// start-up benchmark, linked as the program is.
#include "ui/MainWindow.h"
#include "ui/Program.h"

#include "FirstPaint.h"

#include <memory>

int main(int argc, char **argv)
{
    std::unique_ptr<FirstPaint> firstPaint;
    return runProgram(argc, argv,
                      [&](MainWindow &window, MainState &) { firstPaint = std::make_unique<FirstPaint>(window); });
}
