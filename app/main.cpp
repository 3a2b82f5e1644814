// The program takes no arguments: the folder it starts in is its program folder.
#include "shell.h"

#include "framework/controls/guard.h"

int main(int argc, char** argv) {
    // An error that escapes an action is reported and the program goes on.
    zv::fw::GuardedApplication app(argc, argv);
    return zv::app::runProgram(app);
}
