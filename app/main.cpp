// The program takes no arguments: the folder it starts in is its program folder.
#include "mainwindow.h"
#include "services/messages.h"
#include "services/runtime.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    zv::Runtime& rt = zv::Runtime::instance();
    rt.setProgramDir(QDir::currentPath());
    try {
        rt.openDatabases();
    } catch (const std::exception& e) {
        zv::msgbox("W" + QString::fromUtf8(e.what()));
        return 1;
    }
    if (zv::init(1) == zv::InitResult::EndProgram) return 0;
    int rc = 0;
    {
        zv::app::MainWindow w;
        w.showMaximized();
        // For smoke tests: close the main window after this many milliseconds.
        if (qEnvironmentVariableIsSet("ZV_QUIT_AFTER_MS"))
            QTimer::singleShot(qEnvironmentVariableIntValue("ZV_QUIT_AFTER_MS"), &w, &QWidget::close);
        rc = app.exec();
    }
    zv::init(0);
    rt.closeDatabases();
    return rc;
}
