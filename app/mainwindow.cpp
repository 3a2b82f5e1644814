#include "mainwindow.h"

#include <QMdiArea>
#include <QMenuBar>

namespace zv::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), area_(new QMdiArea(this)) {
    setObjectName("_screen");
    setWindowTitle(QStringLiteral("汽車租賃管理系統"));
    setCentralWidget(area_);
    QMenu* sys = menuBar()->addMenu(QStringLiteral("系統(&X)"));
    sys->addAction(QStringLiteral("離開系統(&X)"), this, &QWidget::close);
}

}  // namespace zv::app
