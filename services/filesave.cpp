/*
 * Writes files so that a failed save leaves the old content in place and reports its cause in a
 * FileSaveResult. saveFile passes one result through openForSave, writeAll and finishSave on a
 * QSaveFile; replaceFile makes and renames its own temporary file. The result keeps the first
 * failure, and later steps do nothing more than clean up. The filefault part holds one simulated
 * disk fault for a folder, which the writing functions ask about before touching the disk.
 */
#include "filesave.h"

#include "env.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace zv {

namespace filefault {
namespace {
// An empty `folder` means no fault, and `allowed` -1 means no size limit. There is a single Fault,
// so arming one kind replaces the other.
struct Fault {
    QString folder;
    qint64 allowed = -1;
    bool readOnly = false;
    bool ioError = false;
};
QMutex& mutex() {
    static QMutex m;
    return m;
}
Fault& fault() {
    static Fault f;
    return f;
}
// Kept beside the locked Fault so that armed() can answer without taking the mutex.
std::atomic<bool> anyFault{false};
}  // namespace

bool armed() { return anyFault.load(std::memory_order_relaxed); }

// A negative limit is raised to 0, because -1 would read as no limit.
void fillDisk(const QString& folder, qint64 allowedBytes) {
    QMutexLocker l(&mutex());
    fault() = {QDir(folder).absolutePath(), std::max<qint64>(allowedBytes, 0), false};
    anyFault = true;
}

void makeReadOnly(const QString& folder) {
    QMutexLocker l(&mutex());
    fault() = {QDir(folder).absolutePath(), 0, true};
    anyFault = true;
}

// The limit stays -1, so ordinary saves in the folder go on working while databaseWriteFails
// reports true.
void failDatabaseWrites(const QString& folder) {
    QMutexLocker l(&mutex());
    fault() = {QDir(folder).absolutePath(), -1, false, true};
    anyFault = true;
}

bool databaseWriteFails(const QString& path) {
    QMutexLocker l(&mutex());
    const Fault& f = fault();
    if (!f.ioError) return false;
    const QString p = QFileInfo(path).absoluteFilePath();
    return p == f.folder || p.startsWith(f.folder + "/");
}

void clear() {
    QMutexLocker l(&mutex());
    fault() = {};
    anyFault = false;
}

qint64 allowedBytes(const QString& path, bool* readOnly) {
    QMutexLocker l(&mutex());
    const Fault& f = fault();
    if (readOnly) *readOnly = false;
    if (f.folder.isEmpty()) return -1;
    const QString p = QFileInfo(path).absoluteFilePath();
    // The added "/" keeps a fault on /data/a from reaching /data/ab.
    if (p != f.folder && !p.startsWith(f.folder + "/")) return -1;
    if (readOnly) *readOnly = f.readOnly;
    return f.allowed;
}
}  // namespace filefault

namespace {

// Records the first failure: the file, and the system's word for the cause.
void noteFailure(FileSaveResult& r, const QString& path, int err, const QString& fallback) {
    if (!r.ok) return;
    r.ok = false;
    // A used-up quota and a file over the size limit are reported as a full disk too.
    r.diskFull = err == ENOSPC || err == EDQUOT || err == EFBIG;
    const QString cause = r.diskFull ? diskFullText() : err ? QString::fromLocal8Bit(std::strerror(err)) : fallback;
    r.error = path + ": " + cause;
}

}  // namespace

QString diskFullText() { return zhEn(QStringLiteral("磁碟空間已滿"), QStringLiteral("the disk is full")); }

// The simulated limit applies to each file's length, not to the folder's total. With 10 allowed,
// position 6 and 8 bytes of data, 14 exceeds 10, so 4 bytes are written and the call fails with
// ENOSPC.
bool writeAll(QFileDevice& file, const QByteArray& data, FileSaveResult& result) {
    if (!result.ok) return false;
    bool readOnly = false;
    const qint64 allowed = filefault::allowedBytes(file.fileName(), &readOnly);
    if (allowed >= 0 && file.pos() + data.size() > allowed) {
        // As a full disk does: part of the data goes in, then the write fails.
        file.write(data.left(std::max<qint64>(allowed - file.pos(), 0)));
        noteFailure(result, file.fileName(), ENOSPC, {});
        return false;
    }
    errno = 0;
    const qint64 n = file.write(data);
    if (n != data.size()) {
        noteFailure(result, file.fileName(), errno, file.errorString());
        return false;
    }
    return true;
}

// Copies `bytes` from `offset` in the source to the same offset in `file`. Both offsets are passed
// explicitly, so neither descriptor's own position is used or moved.
bool copyIntoFile(QFileDevice& file, int fromFd, qint64 offset, qint64 bytes, FileSaveResult& result) {
    if (!result.ok) return false;
    const qint64 allowed = filefault::allowedBytes(file.fileName());
    // As a full disk does: part of the data goes in, then the copy fails.
    const qint64 wanted = allowed >= 0 ? std::min(bytes, std::max<qint64>(allowed - offset, 0)) : bytes;
    off_t from = offset, to = offset;
    // One call may copy less than asked; the system advances `from` and `to`, and the loop asks
    // for the rest.
    for (qint64 left = wanted; left > 0;) {
        errno = 0;
        const ssize_t n = ::copy_file_range(fromFd, &from, file.handle(), &to, size_t(left), 0);
        if (n > 0) {
            left -= n;
            continue;
        }
        // The source ended early (it shrank) or the system would not copy.
        noteFailure(result, file.fileName(), n == 0 ? EIO : errno, file.errorString());
        return false;
    }
    if (wanted < bytes) {
        noteFailure(result, file.fileName(), ENOSPC, {});
        return false;
    }
    return true;
}

// Ends every save begun with openForSave: the target is replaced only by the commit, so after an
// earlier failure cancelling leaves it as it was.
FileSaveResult finishSave(QSaveFile& file, FileSaveResult result) {
    if (!result.ok) {
        file.cancelWriting();
        return result;
    }
    errno = 0;
    // Buffered bytes may meet a full disk only here, after writeAll has succeeded.
    if (!file.flush() || !file.commit()) {
        const int err = errno;
        file.cancelWriting();
        noteFailure(result, file.fileName(), err, file.errorString());
    }
    return result;
}

FileSaveResult openForSave(QSaveFile& f) {
    FileSaveResult r;
    bool readOnly = false;
    filefault::allowedBytes(f.fileName(), &readOnly);
    errno = 0;
    if (readOnly) noteFailure(r, f.fileName(), EROFS, {});
    else if (!f.open(QIODevice::WriteOnly)) noteFailure(r, f.fileName(), errno, f.errorString());
    return r;
}

FileSaveResult saveFile(const QString& path, const QByteArray& data, bool ownerOnly) {
    QSaveFile f(path);
    FileSaveResult r = openForSave(f);
    if (!r.ok) return r;
    // Set before any data is written, so that the content is not readable by others in the
    // meantime.
    if (ownerOnly) f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The return value can be ignored, as finishSave reads the failure from `r`.
    writeAll(f, data, r);
    return finishSave(f, r);
}

FileSaveResult replaceFile(const QString& path, const QByteArray& data) {
    FileSaveResult r;
    bool readOnly = false;
    filefault::allowedBytes(path, &readOnly);
    if (readOnly) {
        noteFailure(r, path, EROFS, {});
        return r;
    }
    // Made with the permissions a new file of this program gets, so that every
    // workstation reads it.
    const QByteArray target = QFile::encodeName(path);
    QByteArray temp;
    int fd = -1;
    // O_EXCL refuses a name already in use, and only that case draws a new random name; any other
    // error ends the loop at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = target + ".new-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        noteFailure(r, path, errno, {});
        return r;
    }
    ::close(fd);
    QFile f(QFile::decodeName(temp));
    errno = 0;
    if (!f.open(QIODevice::WriteOnly)) noteFailure(r, path, errno, f.errorString());
    else if (writeAll(f, data, r) && !f.flush()) noteFailure(r, path, errno, f.errorString());
    f.close();
    // Renamed over the old file: a reader finds the old content or the new, whole.
    errno = 0;
    // The temporary name is the target's plus a suffix, so both lie in one folder and the rename
    // can replace the file in a single step.
    if (r.ok && ::rename(temp.constData(), target.constData()) != 0) noteFailure(r, path, errno, {});
    if (!r.ok) ::unlink(temp.constData());
    return r;
}

// Tries a real write of a few bytes and then cancels it, so no probe file is left under its final
// name.
FileSaveResult probeWritable(const QString& folder) {
    QSaveFile f(QDir(folder).filePath(".zv-write-probe"));
    FileSaveResult r = openForSave(f);
    // The flush hands the bytes to the system, which refuses them on a full disk.
    errno = 0;
    if (writeAll(f, QByteArray("probe\n"), r) && !f.flush()) noteFailure(r, f.fileName(), errno, f.errorString());
    f.cancelWriting();
    return r;
}

}  // namespace zv
