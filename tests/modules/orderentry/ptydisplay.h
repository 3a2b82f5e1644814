#pragma once
// A pole display on the far side of a pseudo-terminal: what the program writes to
// the device comes out of the master side.
#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace zv::test {

struct PtyDisplay {
    int master = -1, slave = -1;
    QString device;  // empty when no pseudo-terminal could be had
    PtyDisplay() {
        char name[128];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
        device = QString::fromLocal8Bit(name);
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~PtyDisplay() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
    }
    PtyDisplay(const PtyDisplay&) = delete;
    PtyDisplay& operator=(const PtyDisplay&) = delete;
    // Every byte received so far.
    QByteArray received() const {
        QByteArray out;
        char buf[512];
        for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) out.append(buf, int(n));
        return out;
    }
};

}  // namespace zv::test
