#pragma once
// Files the program writes in one piece (the settings file, the presence list, the
// mail account, archives): written to a new file and renamed over the old one only
// when every byte is on disk, so a full disk keeps the old file whole.
#include <QByteArray>
#include <QFileDevice>
#include <QString>

class QSaveFile;

namespace zv {

struct FileSaveResult {
    bool ok = true;
    bool diskFull = false;  // the write failed for want of space
    QString error;          // the file and the cause, for a message
};

// Writes `data` as the whole new content of `path`; the old file stays as it was
// unless the new one is complete. `ownerOnly` creates it readable by its owner alone.
FileSaveResult saveFile(const QString& path, const QByteArray& data, bool ownerOnly = false);
// The same for a file that only describes the programs running now (none of which
// outlives a stop of the machine): never seen half-written, but not synced to disk.
FileSaveResult replaceFile(const QString& path, const QByteArray& data);

// For a file written piece by piece: `openForSave` opens it, `writeAll` writes all
// of `data` or records why not in `result` (the first failure is kept), and
// `finishSave` commits it, or cancels it after any failure.
FileSaveResult openForSave(QSaveFile& file);
bool writeAll(QFileDevice& file, const QByteArray& data, FileSaveResult& result);
FileSaveResult finishSave(QSaveFile& file, FileSaveResult result);
// Copies `bytes` bytes of the open file `fromFd` at `offset` into `file` at the same
// offset inside the kernel (no pass through this process's memory), or records why
// not in `result` as writeAll does.
bool copyIntoFile(QFileDevice& file, int fromFd, qint64 offset, qint64 bytes, FileSaveResult& result);

// Whether new files can be made in `folder`: a probe file is created, written and
// dropped again. It is never kept, so it is not synced to disk.
FileSaveResult probeWritable(const QString& folder);

// The text of a failure for a message: "the disk is full" when it is.
QString diskFullText();

// Test hooks: writes of files under `folder` stop after `allowedBytes` bytes as on a
// full disk, or (readOnly) files there cannot be created at all. Cleared by clear().
namespace filefault {
void fillDisk(const QString& folder, qint64 allowedBytes);
void makeReadOnly(const QString& folder);
// The database files under `folder` fail every write with an I/O error, as a disk
// or a share that has gone wrong does; other files are written as ever.
void failDatabaseWrites(const QString& folder);
void clear();
// Whether any fault is armed (cheap: for the database file layer's every write).
bool armed();
// The fault armed for `path`: -1 none, else the bytes a file there may hold
// (0 with readOnly true: the file cannot be made).
qint64 allowedBytes(const QString& path, bool* readOnly = nullptr);
// Whether writes of a database file at `path` fail with an I/O error.
bool databaseWriteFails(const QString& path);
}  // namespace filefault

}  // namespace zv
