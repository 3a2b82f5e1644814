#pragma once
// The main panel funrc: the home screen behind every window, with the functions as
// hot spots, the shortcut buttons, seven custom buttons for the adjust program, the
// call banner and the one-second timer of the incoming-call polling.
#include "framework/controls/stdforms.h"

#include <QStringList>
#include <QVector>

class QLabel;
class QToolButton;
class QPushButton;

namespace zv::app {

class CallPoller;

struct HotSpot {
    int pad, bar;
    const char* window;
    const char* prompt;
};
const QVector<HotSpot>& hotSpots();

class MainPanel : public fw::StdForm {
    Q_OBJECT
public:
    // `host`: the widget the panel fills, beneath every window (the main window's
    // work area); nullptr for a panel on its own (tests).
    explicit MainPanel(QWidget* host = nullptr);
    ~MainPanel() override;
    // The opening: the framework's steps, the pictures, the anchors, the polling.
    void openPanel();

    // A hot spot's click: the rights test, then the window as the menu opens it.
    void openHotSpot(int pad, int bar);
    enum Shortcut { Exit, About, Counter, Todo, Mail, Sms, Calls, Backup };
    void shortcut(Shortcut s);
    void runCustom(int n);  // 1 .. 7
    void adjust();

    QToolButton* hotSpotButton(int pad, int bar) const;
    QPushButton* customButton(int n) const { return custom_[n - 1]; }
    QLabel* banner() const { return banner_; }
    CallPoller* poller() const { return poller_; }
    // The banner's click: the caller's window.
    void bannerClicked();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void setAnchors();
    void applyPictures();

    QWidget* host_;
    QVector<QPushButton*> custom_;
    QLabel* banner_;
    QLabel* header_;
    QLabel* logo_;
    CallPoller* poller_ = nullptr;
};

}  // namespace zv::app
