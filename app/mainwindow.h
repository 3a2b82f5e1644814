#pragma once
#include <QMainWindow>

class QMdiArea;

namespace zv::app {

// The one maximised main window: entry forms open as sub-windows of its work area.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    QMdiArea* workArea() const { return area_; }

protected:
    // Closing the main window leaves the program as the menu's exit does.
    void closeEvent(QCloseEvent* e) override;

private:
    QMdiArea* area_;
};

}  // namespace zv::app
