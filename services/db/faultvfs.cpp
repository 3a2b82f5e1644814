/*
 * Puts a thin layer over SQLite's default VFS so that chosen writes and file creations can be made
 * to fail. faultVfsName registers a copy of the system's VFS with its own xOpen; shimOpen then
 * opens the real file in the second part of the block SQLite allotted and installs shimMethods,
 * whose functions pass calls on to it. Only shimOpen and shimWrite ask filefault for a fault. The
 * other VFS functions stay the system's own, since the copy keeps their pointers.
 */
#include "faultvfs.h"

#include "../filesave.h"

#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>

namespace zv::db {

namespace {

sqlite3_vfs* realVfs = nullptr;
// Static because SQLite keeps the pointer it is registered with and does not copy the structure.
sqlite3_vfs shimVfs;

// A file under an armed fault: the real file follows this header in the same block.
struct ShimFile {
    // Must stay first: SQLite passes sqlite3_file pointers, and the casts to ShimFile rely on both
    // having the same address.
    sqlite3_file base;
    sqlite3_file* real;
    const char* name;  // SQLite keeps it valid until the file is closed
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int shimClose(sqlite3_file* f) { return real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK; }
int shimRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); }
int shimWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (filefault::armed()) {
        const char* name = reinterpret_cast<ShimFile*>(f)->name;
        // A negative answer means no limit. A file opened without a name, as SQLite's temporary
        // ones are, skips both faults.
        const qint64 allowed = name ? filefault::allowedBytes(QString::fromUtf8(name)) : -1;
        // The end of the write counts, not its length: with 4096 allowed, 1024 bytes at offset
        // 3584 would end at 4608 and are refused whole, while at offset 3072 they end at 4096 and
        // pass.
        if (allowed >= 0 && o + n > allowed) return SQLITE_FULL;
        if (name && filefault::databaseWriteFails(QString::fromUtf8(name))) return SQLITE_IOERR_WRITE;
    }
    return real(f)->pMethods->xWrite(real(f), p, n, o);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int shimSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int shimLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int shimUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int shimCheckReserved(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int shimFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int shimSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int shimDevice(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int shimShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** pp) {
    return real(f)->pMethods->xShmMap(real(f), i, sz, ext, pp);
}
int shimShmLock(sqlite3_file* f, int off, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), off, n, flags); }
void shimShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int shimShmUnmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
int shimFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** pp) {
    // No memory-mapped reads: every write must pass the check above.
    *pp = nullptr;
    (void)f, (void)o, (void)n;
    // SQLITE_OK with a null page makes SQLite fall back to xRead.
    return SQLITE_OK;
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    (void)f, (void)o, (void)p;
    return SQLITE_OK;
}

const sqlite3_io_methods shimMethods = {
    3,           shimClose,      shimRead,          shimWrite,       shimTruncate,   shimSync,   shimFileSize,
    shimLock,    shimUnlock,     shimCheckReserved, shimFileControl, shimSectorSize, shimDevice, shimShmMap,
    shimShmLock, shimShmBarrier, shimShmUnmap,      shimFetch,       shimUnfetch,
};

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    // A folder made read-only refuses new files (journals) as the system would.
    bool readOnly = false;
    if (name && filefault::armed() && filefault::allowedBytes(QString::fromUtf8(name), &readOnly) >= 0 && readOnly &&
        (flags & SQLITE_OPEN_CREATE) && !QFileInfo::exists(QString::fromUtf8(name))) {
        // Null methods tell SQLite that there is nothing to close after the failure.
        f->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    auto* shim = reinterpret_cast<ShimFile*>(f);
    // The first byte after the header; the szOsFile set in faultVfsName leaves room for the real
    // file there.
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    shim->name = name;
    shim->base.pMethods = nullptr;
    const int rc = realVfs->xOpen(realVfs, name, shim->real, flags, outFlags);
    // SQLite closes only a file whose methods are set, so after a failed open the real file is
    // closed here if its own open left methods behind.
    if (rc == SQLITE_OK) shim->base.pMethods = &shimMethods;
    else if (shim->real->pMethods) shim->real->pMethods->xClose(shim->real);
    return rc;
}

}  // namespace

const char* faultVfsName() {
    static std::once_flag once;
    std::call_once(once, [] {
        realVfs = sqlite3_vfs_find(nullptr);
        shimVfs = *realVfs;
        shimVfs.iVersion = std::min(realVfs->iVersion, 3);
        shimVfs.zName = "zvfiles";
        // SQLite allots this many bytes for each file it opens: the header plus whatever the
        // system's VFS needs.
        shimVfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + realVfs->szOsFile;
        shimVfs.pNext = nullptr;
        shimVfs.xOpen = shimOpen;
        // The 0 keeps the system's VFS as the default, so a connection gets this layer only by
        // naming it.
        sqlite3_vfs_register(&shimVfs, 0);
    });
    return shimVfs.zName;
}

}  // namespace zv::db
