/*
 * Tells who is calling and shows it, on a one-second timer. With kind 2 a pass asks the device
 * held in one process-wide slot for the numbers waiting on its lines; with kind 3 it looks in
 * fstatus.dbf for a row of this extension. Both hand the number to findCaller, then open a window
 * or write the banner. The device must be in its slot before the poller starts, and values in
 * env() hold back a line or the status table.
 */
#include "callerid.h"

#include "framework/controls/guard.h"

#include "framework/controls/windowregistry.h"
#include "modules/settings/xbasefile.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSerialPort>
#include <QWidget>

#include <algorithm>

namespace zv::app {

// ---------------------------------------------------------------- the number match

Caller findCaller(const QString& typed) {
    const QString number = typed.trimmed();
    db::Database* db = Runtime::instance().database();
    if (!db || number.isEmpty()) return {QStringLiteral("未知來電")};
    // The number is looked for inside each phone field, its dashes removed; instr
    // takes the number as a value, so no character of it is a pattern.
    auto search = [&](const QString& table, const QString& key, const QString& name) -> std::optional<Caller> {
        // One bound ?1 serves all four fields. The number may sit anywhere in a field: 345678
        // finds a stored 0912-345-678. Dashes come off the stored side only, so the number has to
        // arrive without them.
        const QString where =
            "instr(replace(tel1, '-', ''), ?1) > 0 OR instr(replace(tel2, '-', ''), ?1) > 0 OR "
            "instr(replace(tellist, '-', ''), ?1) > 0 OR instr(replace(mobtel, '-', ''), ?1) > 0";
        db::Statement s = db->prepare(
            QString("SELECT %1, %2, addressc, attention FROM st.%3 WHERE %4 ORDER BY %1 LIMIT 1").arg(key, name, table, where));
        s.bind(1, number);
        if (!s.step()) return std::nullopt;
        return Caller{QString(), s.columnText(0), s.columnText(1), s.columnText(2), s.columnText(3)};
    };
    if (auto c = search("ctm", "ctmno", "ctmname")) {
        c->type = QStringLiteral("客戶");
        return *c;
    }
    if (auto c = search("sup", "supno", "supname")) {
        c->type = QStringLiteral("廠商");
        return *c;
    }
    return {QStringLiteral("未知來電")};
}

// ---------------------------------------------------------------- devices

int FakeCallerIdDevice::getCallerId(int line, QString* number) {
    // Counted even when nothing waits, which tells a polled line from a skipped one. The line
    // indexes both arrays unchecked and must be 0 to 3.
    ++reads[line];
    if (waiting[line].isEmpty()) return 0;
    *number = waiting[line] + QString(250 - waiting[line].size(), ' ');
    return 1;
}

namespace {

class ModemDevice : public CallerIdDevice {
public:
    // Ready means the port opened and a write went through within a second; the modem's reply is
    // not awaited.
    int initDevice(quintptr) override {
        QString port = env().text("_xcalleridport").trimmed();
        if (port.isEmpty()) port = "/dev/ttyACM0";
        port_.setPortName(port);
        port_.setBaudRate(QSerialPort::Baud9600);
        if (!port_.open(QIODevice::ReadWrite)) return 0;
        port_.write("AT+VCID=1\r");
        return port_.waitForBytesWritten(1000) ? 1 : 0;
    }
    int getDevice() override { return port_.isOpen() ? 1 : 0; }
    int getCallerId(int line, QString* number) override {
        if (line != 0 || !port_.isOpen()) return 0;
        buffer_ += port_.readAll();
        qsizetype nl;
        // Only whole lines are taken; an unfinished one stays in buffer_ for the next call. From
        // "NMBR = 0912345678" the part after the first = is kept and trimmed to 0912345678, and a
        // later NMBR line replaces an earlier one.
        while ((nl = buffer_.indexOf('\n')) >= 0) {
            const QString l = QString::fromLatin1(buffer_.left(nl)).trimmed();
            buffer_.remove(0, nl + 1);
            if (l.startsWith("NMBR")) waiting_ = l.section('=', 1).trimmed();
        }
        // Reading does not use the number up: it is reported again on each call until
        // clearCallerId.
        if (waiting_.isEmpty()) return 0;
        *number = waiting_;
        return 1;
    }
    void clearCallerId(int) override { waiting_.clear(); }
    void freeDevice() override { port_.close(); }

private:
    QSerialPort port_;
    QByteArray buffer_;
    QString waiting_;
};

std::unique_ptr<CallerIdDevice>& deviceSlot() {
    static std::unique_ptr<CallerIdDevice> d;
    return d;
}

}  // namespace

std::unique_ptr<CallerIdDevice> makeModemDevice() { return std::make_unique<ModemDevice>(); }
CallerIdDevice* callerIdDevice() { return deviceSlot().get(); }
// Replacing the device destroys the previous one, so a pointer from callerIdDevice must not be
// kept across this call.
void setCallerIdDevice(std::unique_ptr<CallerIdDevice> d) { deviceSlot() = std::move(d); }

// ---------------------------------------------------------------- polling

CallPoller::CallPoller(QWidget* panel, QLabel* banner) : QObject(panel), panel_(panel), banner_(banner) {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &CallPoller::tick);
}

void CallPoller::start() {
    const QString kind = sysmark::callerIdKind();
    if (kind == "2") {
        CallerIdDevice* d = callerIdDevice();
        QWidget* active = QApplication::activeWindow();
        // A missing device or an answer other than 1 leaves the timer off, so polling needs
        // another call of start.
        if (!d || d->initDevice(active ? active->winId() : 0) != 1) {
            msgbox(QStringLiteral("W來電顯示設備未正確連接,無法啟動來電精靈功能"));
            return;
        }
        d->getDevice();
        timer_.start();
    } else if (kind == "3") {
        timer_.start();
    }
}

void CallPoller::tick() {
    // A pass never runs inside another, also while a window it opened is up.
    if (inPass_) return;
    inPass_ = true;
    // A failed pass is reported and the next second tries again.
    fw::guarded(panel_, QStringLiteral("來電顯示"), [this] {
        const QString kind = sysmark::callerIdKind();
        if (kind == "2") {
            passDevice();
        } else if (kind == "3") {
            // A pass that finds _xTelstatus set at its end pauses the table; later ticks return
            // here until the value is zero again. The return leaves the lambda only, so inPass_ is
            // still reset.
            if (paused_ && !env().number("_xTelstatus").isZero()) return;
            paused_ = false;
            passStatusTable();
            paused_ = !env().number("_xTelstatus").isZero();
        }
    });
    // Reached after a failed pass too, since guarded keeps the error in; a flag left true would
    // stop every later tick.
    inPass_ = false;
}

void CallPoller::passDevice() {
    CallerIdDevice* d = callerIdDevice();
    if (!d) return;
    const int lines = std::clamp(sysmark::callerIdLines().toInt(), 0, 4);
    std::array<QString, 4> numbers;
    for (int k = 1; k <= lines; ++k) {
        // A line whose _xCallids value is not zero is not read, and its number stays with the
        // device for a later pass.
        if (!env().number(QString("_xCallids%1").arg(k)).isZero()) continue;
        QString buffer(250, ' ');
        if (d->getCallerId(k - 1, &buffer) > 0) numbers[k - 1] = buffer.trimmed();
    }
    for (int k = 1; k <= 4; ++k) {
        QString n = numbers[k - 1];
        if (n.isEmpty()) continue;
        // At most one trailing character goes: 0912345678# becomes 0912345678. The text is not
        // empty here, which back() requires.
        if (const QChar last = n.back(); last < QLatin1Char('0') || last > QLatin1Char('9')) n.chop(1);
        panel_->setProperty(QString("pcall%1").arg(k).toLatin1().constData(), n);
        popUp(k, n);
        // Cleared last: an error in popUp leaves the number waiting, and the next pass shows it
        // again.
        d->clearCallerId(k - 1);
    }
}

void CallPoller::popUp(int line, const QString& number) {
    const Caller c = findCaller(number);
    // Corners of the panel, in character cells from anchor 1.
    const QFontMetrics fm(panel_->font());
    const double cols = panel_->width() / double(std::max(1, fm.averageCharWidth()));
    const double rows = panel_->height() / double(std::max(1, fm.height()));
    const double top = env().number("_xtop1").toDouble() + ((line == 3 || line == 4) ? rows - 9.84 : 0);
    const double left = env().number("_xleft1").toDouble() + ((line == 2 || line == 4) ? cols - 43.75 : 0);
    const QString window = QString("opentel%1").arg(line);
    if (fw::hasWindowFactory(window)) {
        fw::openWindow(window, {top, left, c.type, c.code, number, c.name, c.address, c.attention});
        return;
    }
    // Until the pop-up windows exist, the banner shows the call.
    banner_->setText(QStringLiteral("來電: ") + number + "  " + c.name);
    banner_->show();
}

void CallPoller::passStatusTable() {
    // Joined as they stand, so the folder setting must end with its separator.
    const QString file = sysmark::telephonyFolder().trimmed() + "fstatus.dbf";
    if (!QFile::exists(file)) return;
    const auto table = settings::readXbase(file);
    if (!table) return;
    const int fTel = table->fieldIndex("telidno"), fStatus = table->fieldIndex("wstatus"), fCall = table->fieldIndex("callid"),
              fDate = table->fieldIndex("datem");
    if (fTel < 0 || fStatus < 0 || fCall < 0) return;
    const QString mine = env().text("_xtelidno").remove(' ');
    const QStringList* first = nullptr;
    for (const QStringList& row : table->rows) {
        const QString ext = QString(row[fTel]).remove(' ');
        // Compared over the shorter of the two, so 10 and 101 agree.
        const int n = std::min(ext.size(), mine.size());
        if (ext.left(n) != mine.left(n) || row[fStatus].trimmed() != "1") continue;
        // Among matching rows the smallest datem text wins and a tie keeps the earlier row;
        // without a datem field the first match stays.
        if (!first || (fDate >= 0 && row[fDate] < (*first)[fDate])) first = &row;
    }
    QLabel* banner = banner_;
    const QString number = first ? (*first)[fCall].trimmed() : QString();
    if (first)
        if (QWidget* main = panel_->window()) main->showMaximized();
    if (number.isEmpty()) {
        // No number for this extension: the zero also ends the pause that tick keeps.
        env().set("_xTelstatus", 0);
        banner->clear();
        banner->hide();
        return;
    }
    const Caller c = findCaller(number);
    const bool open = sysmark::callerWindowAtOnce() == "1";
    QString name = c.name;
    if (c.type == QStringLiteral("未知來電") && open) name = QStringLiteral("未知來電");
    banner->setProperty("number", number);
    banner->setText(QStringLiteral("來電: ") + number + "  " + name);
    banner->show();
    if (!open) return;
    if (c.type == QStringLiteral("客戶")) fw::openWindow("ctm", {7, 2, c.code});
    else if (c.type == QStringLiteral("廠商")) fw::openWindow("sup", {7, 4, c.code});
    else fw::openWindow("tunknow", {number});
}

}  // namespace zv::app
