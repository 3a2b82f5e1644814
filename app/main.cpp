// The program takes no arguments: the folder it starts in is its program folder.
#include "mainwindow.h"
#include "services/db/database.h"
#include "services/interaction.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::unique_ptr<zv::db::Database> db;
    try {
        db = zv::db::Database::open(QDir::currentPath());
    } catch (const std::exception& e) {
        zv::Interaction::current().ask({QStringLiteral("訊息視窗"), QString::fromUtf8(e.what()), zv::Buttons::Ok,
                                        zv::Icon::Stop});
        return 1;
    }
    zv::app::MainWindow w;
    w.showMaximized();
    // For smoke tests: close the main window after this many milliseconds.
    if (qEnvironmentVariableIsSet("ZV_QUIT_AFTER_MS"))
        QTimer::singleShot(qEnvironmentVariableIntValue("ZV_QUIT_AFTER_MS"), &w, &QWidget::close);
    return app.exec();
}
