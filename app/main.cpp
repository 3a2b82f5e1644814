// The program takes no arguments: the folder it starts in is its program folder.
#include "shell.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return zv::app::runProgram(app);
}
