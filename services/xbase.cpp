/*
 * Reads table files with their memo texts into rows of strings, and writes tables of character
 * fields. Reading loads the whole file, takes the sizes from the header, collects the field
 * descriptors and checks them against the file before cutting records into fields. Writing builds
 * the complete image in memory and then replaces the target in one step. The byte-order functions
 * do not check positions, so their callers must make sure that the bytes exist.
 */
#include "xbase.h"

#include "clock.h"
#include "text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zv::xbase {

namespace {

constexpr int kFieldSize = 32;
constexpr char kFieldEnd = 0x0d;
constexpr char kFileEnd = 0x1a;
constexpr unsigned char kXbaseVersion3 = 0x03;
constexpr unsigned char kBig5Driver = 0x78;  // the language-driver mark of code page 950
constexpr int kMemoHeaderSize = 8;

// Returns false so that a caller can report and leave in one statement; a null `error` drops the
// reason.
bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

// The memo file beside a table: same name, extension .fpt in any case.
QByteArray readMemoFile(const QString& tablePath) {
    const QFileInfo fi(tablePath);
    const QDir dir = fi.dir();
    // The directory is searched because a file system may tell upper from lower case. A match that
    // cannot be opened is passed over, and an empty result makes fieldText show the memo field's
    // raw content.
    for (const QString& name : dir.entryList(QDir::Files)) {
        const QFileInfo m(dir.filePath(name));
        if (m.completeBaseName().compare(fi.completeBaseName(), Qt::CaseInsensitive) == 0 &&
            m.suffix().compare("fpt", Qt::CaseInsensitive) == 0) {
            QFile f(m.filePath());
            if (f.open(QIODevice::ReadOnly)) return f.readAll();
        }
    }
    return {};
}

QString memoText(const QByteArray& memo, const QByteArray& pointer) {
    // Tables of version byte 30h and up keep the block number as four binary bytes, older ones as digits.
    const qint64 block = pointer.size() == 4 ? qint64(le32(pointer, 0)) : pointer.trimmed().toLongLong();
    const int blockSize = memo.size() >= kMemoHeaderSize ? be16(memo, 6) : 0;
    // Block numbers count from the start of the file: block 9 with blocks of 64 bytes begins at
    // 576, its length stands at 580 and its text at 584. A blank pointer gives block 0, which
    // means no memo.
    const qint64 at = block * blockSize;
    if (block <= 0 || blockSize <= 0 || at + 8 > memo.size()) return {};
    const qint64 length = be32(memo, int(at + 4));
    // A stored length that runs past the end of the file is limited to the bytes that are there.
    return text::fromCp950(memo.mid(at + 8, std::min<qint64>(length, memo.size() - at - 8)));
}

QString fieldText(const XbaseField& f, const QByteArray& raw, const QByteArray& memo) {
    switch (f.type) {
    // The cast brings back the sign: bytes FF FF FF FF read as -1.
    case 'I': return QString::number(qint32(le32(raw, 0)));  // a 32-bit integer, little-endian
    case 'M':
        if (!memo.isEmpty()) return memoText(memo, raw);
        [[fallthrough]];
    case 'C':
    case 'G': return text::rtrim(text::fromCp950(raw));
    // Numbers may be padded on the left, so both ends are trimmed here; character fields above
    // keep their leading blanks.
    default: return text::fromCp950(raw).trimmed();
    }
}

}  // namespace

// The quint8 casts keep bytes of 0x80 and more from turning negative before they are combined.
quint16 le16(const QByteArray& b, int at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }

quint32 le32(const QByteArray& b, int at) {
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}

void putLe16(QByteArray& b, int at, quint16 v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

void putLe32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}

quint16 be16(const QByteArray& b, int at) { return quint16(quint8(b[at]) << 8 | quint8(b[at + 1])); }

quint32 be32(const QByteArray& b, int at) {
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8 |
           quint32(quint8(b[at + 3]));
}

void putBe32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * (3 - i))) & 0xff);
}

Header readHeader(const QByteArray& first) {
    QByteArray b = first.left(kHeaderSize);
    b.append(QByteArray(kHeaderSize - b.size(), '\0'));
    return {quint8(b[0]), le32(b, 4), le16(b, 8), le16(b, 10)};
}

quint32 wholeRecords(qint64 fileSize, const Header& h) {
    // Signed 64-bit arithmetic, so a header longer than the file gives a negative area and no
    // records. A file of 398 bytes with a header of 97 and records of 30 leaves 301 bytes: 10
    // records, the odd byte ignored.
    const qint64 area = fileSize - h.headerLength;
    if (h.recordLength == 0 || area <= 0) return 0;
    return quint32(area / h.recordLength);
}

int XbaseTable::fieldIndex(const QString& name) const {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

std::optional<XbaseTable> readXbase(const QString& path, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    const QByteArray b = file.readAll();
    if (b.size() < kHeaderSize + 1) {
        fail(error, "not a table file");
        return std::nullopt;
    }
    const Header h = readHeader(b);
    XbaseTable t;
    int used = 1;  // the deletion mark
    bool hasMemo = false;
    // Descriptors follow the fixed part, 32 bytes each, until the end mark or until no whole one
    // fits in the header. A header length of 97 has room for two and the mark.
    for (int at = kHeaderSize; at + kFieldSize <= h.headerLength && b[at] != kFieldEnd; at += kFieldSize) {
        XbaseField f;
        const QByteArray name = b.mid(at, 11);
        f.name = QString::fromLatin1(name.left(name.indexOf('\0') < 0 ? 11 : name.indexOf('\0'))).trimmed().toLower();
        f.type = char(b[at + 11]);
        f.length = quint8(b[at + 16]);
        f.decimals = quint8(b[at + 17]);
        // The decimals byte serves as the high byte of the length: 44 with 1 gives 300.
        if (f.type == 'C') f.length |= f.decimals << 8;  // wide character fields keep their high byte there
        if (f.type == 'C') f.decimals = 0;
        hasMemo = hasMemo || f.type == 'M';
        used += f.length;
        t.fields << f;
    }
    // The fields may fill less of a record than its length, but not more, and all counted records
    // must lie inside the file. The record loop below relies on this when it cuts out fields.
    if (t.fields.isEmpty() || used > h.recordLength || h.headerLength < kHeaderSize ||
        qint64(h.headerLength) + qint64(h.recordCount) * h.recordLength > b.size()) {
        fail(error, "not a table file");
        return std::nullopt;
    }
    const QByteArray memo = hasMemo ? readMemoFile(path) : QByteArray();
    for (quint32 r = 0; r < h.recordCount; ++r) {
        const int at = h.headerLength + int(r) * h.recordLength;
        if (b[at] == '*') continue;
        QStringList row;
        int pos = at + 1;
        for (const auto& f : t.fields) {
            row << fieldText(f, b.mid(pos, f.length), memo);
            pos += f.length;
        }
        t.rows << row;
    }
    return t;
}

bool writeXbase(const QString& path, const XbaseTable& table, QString* error) {
    int recordLength = 1;
    for (const auto& f : table.fields) {
        // Ten characters leave a zero byte in the 11-byte name, and a length up to 254 fits the
        // descriptor's single byte.
        if (f.type != 'C' || f.length <= 0 || f.length > 254 || f.name.isEmpty() || f.name.size() > 10)
            return fail(error, "unsupported field " + f.name);
        recordLength += f.length;
    }
    const int headerLength = kHeaderSize + kFieldSize * table.fields.size() + 1;
    // Zero-filled, so the ends of the names, the decimals and the bytes not set below are already
    // in place.
    QByteArray out(headerLength, '\0');
    out[0] = char(kXbaseVersion3);
    const QDate today = Clock::today();
    out[1] = char(today.year() - 1900);
    out[2] = char(today.month());
    out[3] = char(today.day());
    putLe32(out, 4, quint32(table.rows.size()));
    putLe16(out, 8, quint16(headerLength));
    putLe16(out, 10, quint16(recordLength));
    out[29] = char(kBig5Driver);
    for (int i = 0; i < table.fields.size(); ++i) {
        const auto& f = table.fields[i];
        const int at = kHeaderSize + i * kFieldSize;
        const QByteArray name = f.name.toUpper().toLatin1();
        for (int k = 0; k < name.size(); ++k) out[at + k] = name[k];
        out[at + 11] = 'C';
        out[at + 16] = char(f.length);
    }
    out[headerLength - 1] = kFieldEnd;
    for (const auto& row : table.rows) {
        out += ' ';
        for (int i = 0; i < table.fields.size(); ++i) {
            const int width = table.fields[i].length;
            // A character CP950 lacks was counted as two bytes but is written as one '?', so the
            // value can come out short. The blanks added next keep each record at recordLength;
            // otherwise the later ones would shift. A row with too few values gets blank fields.
            QByteArray v = text::toCp950(text::big5Pad(row.value(i), width)).left(width);
            out += v + QByteArray(width - v.size(), ' ');
        }
    }
    out += kFileEnd;
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves an existing table as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return fail(error, file.errorString());
    return true;
}

}  // namespace zv::xbase
