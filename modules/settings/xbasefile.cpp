/*
 * Reads an xBase table file into rows of text cells and writes such a table back, in both
 * directions with the whole file held in one byte array. The reader walks the 32-byte field
 * descriptors, checks the sizes they give against the file, and only then cuts each record into
 * cells by field length. The writer accepts character fields alone and lays out header,
 * descriptors and records at the offsets the reader uses. A failure comes back as nullopt or
 * false, with the reason put in the error text if the caller passed one.
 */
#include "xbasefile.h"

#include "services/clock.h"
#include "services/text.h"

#include <QFile>
#include <QSaveFile>

namespace zv::settings {

namespace {

constexpr int kHeaderSize = 32;
constexpr int kFieldSize = 32;
constexpr char kFieldEnd = 0x0d;
constexpr char kFileEnd = 0x1a;
constexpr unsigned char kDbase3 = 0x03;
constexpr unsigned char kBig5Driver = 0x78;  // the language-driver mark of code page 950

quint32 le32(const QByteArray& b, int at) {
    // The quint8 casts keep bytes above 0x7f from being sign-extended into the higher bits. Bytes
    // 10 27 00 00 (hex) give 10000.
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}
quint16 le16(const QByteArray& b, int at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }

void put32(QByteArray& b, int at, quint32 v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}
void put16(QByteArray& b, int at, quint16 v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

// The result is always false, so that writeXbase can report and return in one statement.
bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

QString fieldText(const XbaseField& f, const QByteArray& raw) {
    switch (f.type) {
    case 'I': {  // a 32-bit integer, little-endian
        const qint32 v = qint32(le32(raw, 0));
        return QString::number(v);
    }
    // Only trailing blanks are cut here, since leading ones may belong to the text. For M and G
    // the cell is just what the record itself holds; no memo file is opened.
    case 'C':
    case 'M':
    case 'G': return text::rtrim(text::fromCp950(raw));
    default: return text::fromCp950(raw).trimmed();
    }
}

}  // namespace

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
    const quint32 count = le32(b, 4);
    const int headerLength = le16(b, 8);
    const int recordLength = le16(b, 10);
    XbaseTable t;
    int used = 1;  // the deletion mark
    // Ends at the 0x0d mark, or where a whole descriptor no longer fits in the stated header
    // length.
    for (int at = kHeaderSize; at + kFieldSize <= headerLength && b[at] != kFieldEnd; at += kFieldSize) {
        XbaseField f;
        const QByteArray name = b.mid(at, 11);
        f.name = QString::fromLatin1(name.left(name.indexOf('\0') < 0 ? 11 : name.indexOf('\0'))).trimmed().toLower();
        f.type = char(b[at + 11]);
        f.length = quint8(b[at + 16]);
        f.decimals = quint8(b[at + 17]);
        // A length byte of 44 with 1 in the decimals byte makes 1 * 256 + 44 = 300.
        if (f.type == 'C') f.length |= f.decimals << 8;  // wide character fields keep their high byte there
        if (f.type == 'C') f.decimals = 0;
        used += f.length;
        t.fields << f;
    }
    // Fields of 10 and 5 bytes need records of at least 16, the mark included; a longer record
    // passes and its tail is ignored. The product is taken in 64 bits so that a large record count
    // cannot wrap round and pass.
    if (t.fields.isEmpty() || used > recordLength || headerLength < kHeaderSize ||
        qint64(headerLength) + qint64(count) * recordLength > b.size()) {
        fail(error, "not a table file");
        return std::nullopt;
    }
    for (quint32 r = 0; r < count; ++r) {
        const int at = headerLength + int(r) * recordLength;
        // Deleted records are left out, so rows can hold fewer entries than the header's count.
        if (b[at] == '*') continue;
        QStringList row;
        int pos = at + 1;
        for (const auto& f : t.fields) {
            row << fieldText(f, b.mid(pos, f.length));
            pos += f.length;
        }
        t.rows << row;
    }
    return t;
}

bool writeXbase(const QString& path, const XbaseTable& table, QString* error) {
    int recordLength = 1;
    for (const auto& f : table.fields) {
        // A name of at most 10 characters leaves a zero byte in its 11-byte slot, where the reader
        // stops; the length has to fit the single byte at offset 16.
        if (f.type != 'C' || f.length <= 0 || f.length > 254 || f.name.isEmpty() || f.name.size() > 10)
            return fail(error, "unsupported field " + f.name);
        recordLength += f.length;
    }
    // Two fields give 32 + 64 + 1 = 97, the last byte being the end mark of the descriptors.
    const int headerLength = kHeaderSize + kFieldSize * table.fields.size() + 1;
    QByteArray out(headerLength, '\0');
    out[0] = char(kDbase3);
    const QDate today = Clock::today();
    out[1] = char(today.year() - 1900);
    out[2] = char(today.month());
    out[3] = char(today.day());
    put32(out, 4, quint32(table.rows.size()));
    put16(out, 8, quint16(headerLength));
    put16(out, 10, quint16(recordLength));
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
            // Cutting and then padding in bytes gives every cell exactly its field's width, which
            // keeps the records at recordLength. A row with too few cells gets blanks for the
            // rest.
            QByteArray v = text::toCp950(text::big5Pad(row.value(i), width)).left(width);
            out += v + QByteArray(width - v.size(), ' ');
        }
    }
    out += kFileEnd;
    // QSaveFile replaces the target only on commit, so a failed write leaves an existing file as
    // it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        return fail(error, file.errorString());
    return true;
}

}  // namespace zv::settings
