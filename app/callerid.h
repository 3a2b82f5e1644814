#pragma once
// Incoming calls: the caller-ID box (kind 2) read through a device layer, the
// telephony status table fstatus.dbf of a telephony server (kind 3), and the match
// of a number against the customers and the suppliers.
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>

class QLabel;
class QWidget;

namespace zv::app {

struct Caller {
    QString type;  // "客戶", "廠商" or "未知來電"
    QString code, name, address, attention;
};

// The customer (lowest code first), else the supplier, whose phone fields hold the
// number once their dashes are removed.
Caller findCaller(const QString& number);

// The five functions of the caller-ID box.
class CallerIdDevice {
public:
    virtual ~CallerIdDevice() = default;
    virtual int initDevice(quintptr window) = 0;  // 1 when ready
    virtual int getDevice() = 0;
    // > 0 when a number waits on the device line (0 .. 3); the number is written.
    virtual int getCallerId(int line, QString* number) = 0;
    virtual void clearCallerId(int line) = 0;
    virtual void freeDevice() = 0;
};

// A device for tests: numbers are put on lines by hand.
class FakeCallerIdDevice : public CallerIdDevice {
public:
    int initResult = 1;
    std::array<QString, 4> waiting;
    int reads[4] = {0, 0, 0, 0};
    int initDevice(quintptr) override { return initResult; }
    int getDevice() override { return 1; }
    int getCallerId(int line, QString* number) override;
    void clearCallerId(int line) override { waiting[line].clear(); }
    void freeDevice() override {}
};

// A modem on a serial line that reports caller ID ("NMBR = ..."): one line, 0.
// The port is `_xcalleridport` (default /dev/ttyACM0).
std::unique_ptr<CallerIdDevice> makeModemDevice();

// The device of this run (kind 2), set at start-up.
CallerIdDevice* callerIdDevice();
void setCallerIdDevice(std::unique_ptr<CallerIdDevice> d);

// The panel's one-second polling.
class CallPoller : public QObject {
    Q_OBJECT
public:
    // `panel`: the main panel the calls show on (its pcall1 .. pcall4 and its size);
    // `banner`: its call banner.
    CallPoller(QWidget* panel, QLabel* banner);
    // Starts the timer for kinds 2 and 3 (after the box answered, for kind 2).
    void start();
    bool active() const { return timer_.isActive(); }
    bool paused() const { return paused_; }
    // One pass now (what the timer runs every second).
    void tick();

private:
    void passDevice();
    void passStatusTable();
    void popUp(int line, const QString& number);

    QWidget* panel_;
    QLabel* banner_;
    QTimer timer_;
    bool inPass_ = false;
    bool paused_ = false;
};

}  // namespace zv::app
