/*
 * Sets up the main window around its MDI area and hands closing to exitProgram.
 */
#include "mainwindow.h"

#include "menu.h"

#include <QCloseEvent>
#include <QMdiArea>

namespace zv::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), area_(new QMdiArea(this)) {
    setObjectName("_screen");
    area_->setObjectName("workarea");
    area_->setBackground(QColor(0xdf, 0xe6, 0xee));
    setCentralWidget(area_);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Refused either way; exitProgram alone decides whether to leave.
    e->ignore();
    exitProgram();
}

}  // namespace zv::app
