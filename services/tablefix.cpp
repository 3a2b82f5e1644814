/*
 * Repairs the headers of table and memo files in place, working on raw bytes through a file
 * descriptor. UFIXDBF and FixTable compute the record count from the file size and rewrite the
 * stored one when it differs; UFIXFPT rewrites the start of a memo header from the file size.
 * FixTable can also keep a copy, correct the type byte and report its steps. The remaining
 * functions convert between numbers and bytes in either order and show an error's details.
 */
#include "tablefix.h"

#include "interaction.h"
#include "screen.h"
#include "messages.h"
#include "settings.h"
#include "xbase.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

namespace {

// The type bytes of the table files the repairs know. 31h and 32h are the xBase
// tables (version bytes 30h and up) with autoincrement and binary fields: valid, never rewritten.
bool knownType(quint8 type) {
    static const quint8 known[] = {0x02, 0x03, 0x30, 0x31, 0x32, 0x43, 0x63, 0x83, 0x8B, 0xCB, 0xF5, 0xFB};
    return std::find(std::begin(known), std::end(known), type) != std::end(known);
}

// A file opened for reading and writing, closed when it goes out of scope.
class RawFile {
public:
    // Opened without creating: a missing file is an error, which error() reports as its mapped
    // code.
    explicit RawFile(const QString& path) : fd_(::open(QFile::encodeName(path).constData(), O_RDWR)) {
        if (fd_ < 0) error_ = errno;
    }
    ~RawFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    bool isOpen() const { return fd_ >= 0; }
    int error() const { return fileErrorCode(error_); }
    qint64 size() {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return -1;
        return st.st_size;
    }
    // Returns fewer than n bytes near the end of the file and none on a failure, so callers must
    // allow for a short result.
    QByteArray read(qint64 at, int n) {
        QByteArray b(n, '\0');
        const ssize_t got = ::pread(fd_, b.data(), size_t(n), off_t(at));
        b.truncate(got < 0 ? 0 : int(got));
        return b;
    }
    bool write(qint64 at, const QByteArray& b) {
        if (::pwrite(fd_, b.constData(), size_t(b.size()), off_t(at)) == b.size()) return true;
        error_ = errno;
        return false;
    }
    bool flush() { return ::fsync(fd_) == 0; }

private:
    int fd_;
    int error_ = 0;
};

QByteArray countBytes(quint32 n) {
    QByteArray b(4, '\0');
    xbase::putLe32(b, 0, n);
    return b;
}

// The open-file dialog over all files; "" when cancelled.
QString chooseTable() { return Screen::current().askTableFile(); }

// The copy FixTable keeps: the same name with the extension ".FIX".
QString fixCopyName(const QString& path) {
    // The last extension is replaced: "a.b.dbf" gives "a.b.FIX", and a name without one just gets
    // ".FIX" added.
    const QFileInfo fi(path);
    const QString base = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return fi.dir().filePath(base + ".FIX");
}

}  // namespace

// Callers return this code negated, so a missing file makes UFIXDBF answer -2. System errors
// without a case of their own give 31.
int fileErrorCode(int systemError) {
    switch (systemError) {
    case ENOENT:
    case ENOTDIR: return 2;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 5;
    case ENOMEM: return 8;
    case ENOSPC: return 29;
    default: return 31;
    }
}

// Answers 0 when the stored count is already right, the table's type byte when it was rewritten,
// and a negative number on failure. The codes -11 to -14 come from checks made before anything is
// written, so a file refused there is unchanged.
int UFIXDBF(const QString& file) {
    RawFile f(file);
    if (!f.isOpen()) return -f.error();
    const qint64 size = f.size();
    if (size <= 64) return -11;
    const xbase::Header h = xbase::readHeader(f.read(0, xbase::kHeaderSize));
    if (!knownType(h.type)) return -12;
    if (h.headerLength > size || h.headerLength <= 64) return -13;
    if (h.recordLength == 0) return -14;
    const quint32 count = xbase::wholeRecords(size, h);
    if (count == h.recordCount) return 0;
    // The record count is stored in bytes 4 to 7, lowest byte first; the rest of the header is
    // left as it is.
    if (!f.write(4, countBytes(count))) return -f.error();
    return h.type;
}

int UFIXFPT(const QString& file) {
    RawFile f(file);
    if (!f.isOpen()) return -f.error();
    const qint64 size = f.size();
    QByteArray head = f.read(0, 8);
    // A file shorter than 8 bytes is padded with zeros so that the block size can be read at
    // offset 6.
    head.append(QByteArray(8 - head.size(), '\0'));
    // The header keeps the block size in bytes; a stored 0 counts as 1.
    const int blockSize = std::max<int>(1, xbase::be16(head, 6));
    QByteArray out(8, '\0');
    // The first four bytes take the file size counted in blocks, highest byte first: 10240 bytes
    // with blocks of 64 give 160.
    xbase::putBe32(out, 0, quint32(size / blockSize));
    // All 8 bytes are written back, so the block size has to be carried over or it would be lost.
    out[6] = head[6];
    out[7] = head[7];
    if (!f.write(0, out)) return -f.error();
    return 0;
}

// Answers the number of repairs, 0 to 2, or a negative number: -1 without a file name, -2 when
// copying, opening or writing fails, -3 for a record length of 0. Only the value 1 switches copy
// or display on.
int FixTable(const QString& file, int copy, int display) {
    const bool show = display == 1;
    const QString path = (file.isEmpty() ? chooseTable() : file).trimmed();
    if (path.isEmpty()) return -1;
    if (copy == 1) {
        const QString target = fixCopyName(path);
        // QFile::copy does not overwrite, so a copy left from an earlier run must go first or the
        // new one would fail.
        QFile::remove(target);
        if (!QFile::copy(path, target)) {
            if (show) msgbox(zhEn(QStringLiteral("W無法建立備份檔"), "WThe copy cannot be made ") + target);
            return -2;
        }
    }
    RawFile f(path);
    if (!f.isOpen()) {
        if (show) msgbox(zhEn(QStringLiteral("W表格開啟確誤!"), "WTable open error!"));
        return -2;
    }
    if (show)
        msgbox(zhEn(QStringLiteral("D------開始檢查文件錯誤\n1、檢查文件類型字節"),
                    QStringLiteral("D------Start check the file error\n1、check file type")));
    const qint64 size = f.size();
    const xbase::Header h = xbase::readHeader(f.read(0, xbase::kHeaderSize));
    // Without a record length no count can be computed: change nothing.
    if (h.recordLength == 0) {
        if (show)
            msgbox(zhEn(QStringLiteral("W表格記錄長度為零,無法修覆"), "WThe record length is 0; the table cannot be repaired"));
        return -3;
    }
    int repairs = 0;
    if (!knownType(h.type)) {
        if (!f.write(0, QByteArray(1, char(0x30)))) return -2;
        ++repairs;
    }
    const quint32 count = xbase::wholeRecords(size, h);
    if (count != h.recordCount) {
        if (show)
            msgbox(zhEn(QStringLiteral("D 2、檢查表記錄數目     錯誤！！已修復！"),
                        QStringLiteral("D 2、Check the number of table records     error！！fiexed！")));
        if (!f.write(4, countBytes(count)) || !f.flush()) return -2;
        ++repairs;
    } else if (show) {
        msgbox(zhEn(QStringLiteral("D 2、檢查表記錄數目     正常"),
                    QStringLiteral("D 2、Check the number of table records     normal")));
    }
    if (show) {
        if (repairs == 0)
            msgbox(zhEn(QStringLiteral("S檢查無誤,或無法修覆"), QStringLiteral("SCheck, or repair can not be covered")));
        else
            msgbox(zhEn(QStringLiteral("S共修覆"), QStringLiteral("STotal fiexed")) + QString::number(repairs).rightJustified(5) +
                   zhEn(QStringLiteral("個錯誤,修覆完成"), QStringLiteral("errors,revised cover is complete")));
    }
    return repairs;
}

// Lowest byte first: 34h 12h gives 1234h, which is 4660. Missing bytes count as zero and bytes
// after the second are ignored.
int Word2Dec(const QByteArray& bytes) {
    QByteArray b = bytes.left(2);
    b.append(QByteArray(2 - b.size(), '\0'));
    return xbase::le16(b, 0);
}

// Keeps the low 16 bits only, so 65537 gives the same bytes as 1.
QByteArray Dec2Word(int value) {
    QByteArray b(2, '\0');
    xbase::putLe16(b, 0, quint16(value));
    return b;
}

// Highest byte first: 01h 02h gives 258. Beyond eight bytes the leading ones are shifted out.
quint64 UnMSBLSB(const QByteArray& bytes) {
    quint64 v = 0;
    // The cast keeps bytes of 80h and up from being widened as negative numbers, which would set
    // all the higher bits.
    for (char c : bytes) v = v << 8 | quint8(c);
    return v;
}

// Fills from the last byte backwards: 258 in 3 bytes gives 00h 01h 02h. High bytes that do not fit
// are dropped, and a count of 0 or less gives an empty result.
QByteArray ToMSBLSB(quint64 value, int count) {
    QByteArray b(std::max(count, 0), '\0');
    for (int i = b.size() - 1; i >= 0; --i, value >>= 8) b[i] = char(value & 0xff);
    return b;
}

void errHandler(int number, const QString& message, const QString& lineText, const QString& program, int lineNumber) {
    msgbox("D" + QStringList{"Error number: " + QString::number(number), "Error message: " + message,
                             "Line of code with error: " + lineText, "Line number of error: " + QString::number(lineNumber),
                             "Program with error: " + program}
                     .join('\n'));
}

}  // namespace zv
