/*
 * Keeps one lock file per record and ties the lock to an open descriptor owned by the RecordLock
 * object. take opens the file, tries the lock without waiting, and then writes the holder's name,
 * which a refused caller reads back.
 */
#include "recordlock.h"

#include "services/env.h"
#include "services/runtime.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace zv::partners {

namespace {

bool lockWhole(int fd, short type) {
    // The zeroed length together with start 0 covers the whole file, however long it grows. Only
    // an interrupted call is repeated; a conflict returns false at once.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0)
        if (errno != EINTR) return false;
    return true;
}

}  // namespace

QString RecordLock::fileFor(const QString& table, const QString& key) {
    // The key is trimmed before encoding, so "A1" and "A1 " both give "4131" and share one lock.
    return Runtime::instance().path("data/locks/" + table + "-" + QString::fromLatin1(key.trimmed().toUtf8().toHex()) + ".lck");
}

std::unique_ptr<RecordLock> RecordLock::take(const QString& table, const QString& key, QString* holder) {
    const QString path = fileFor(table, key);
    QDir().mkpath(QFileInfo(path).path());
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (holder) *holder = path;
        return nullptr;
    }
    if (!lockWhole(fd, F_WRLCK)) {
        if (holder) {
            QFile f(path);
            *holder = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
        }
        ::close(fd);
        return nullptr;
    }
    const QByteArray who = (PresenceLock::workstation() + " " + env().text("_xnowuser").trimmed()).trimmed().toUtf8();
    // The old name is cleared only once the lock is held; truncating at open would wipe the
    // present holder's name.
    if (::ftruncate(fd, 0) == 0) {
        ssize_t written = ::pwrite(fd, who.constData(), size_t(who.size()), 0);
        (void)written;  // the name is a courtesy; the lock is what counts
    }
    return std::unique_ptr<RecordLock>(new RecordLock(fd));
}

RecordLock::~RecordLock() {
    // Closing the file releases its lock; the file stays for the next holder.
    ::ftruncate(fd_, 0);
    ::close(fd_);
}

}  // namespace zv::partners
