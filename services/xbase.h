#pragma once
// xBase table files (.dbf) and their memo files (.fpt): the format of the tables
// that come from outside (address lists, telephony status, tables of older
// versions). Table headers are little-endian, memo headers most significant byte
// first. Text is Big5 (code page 950). Rows marked deleted in a file are not read.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace zv::xbase {

// Byte order of the header fields.
quint16 le16(const QByteArray& b, int at);
quint32 le32(const QByteArray& b, int at);
void putLe16(QByteArray& b, int at, quint16 v);
void putLe32(QByteArray& b, int at, quint32 v);
quint16 be16(const QByteArray& b, int at);
quint32 be32(const QByteArray& b, int at);
void putBe32(QByteArray& b, int at, quint32 v);

// The fixed part of a table file header: type byte at 0, record count at 4, header
// length at 8, record length at 10.
inline constexpr int kHeaderSize = 32;
struct Header {
    quint8 type = 0;
    quint32 recordCount = 0;
    quint16 headerLength = 0;
    quint16 recordLength = 0;
};
// Reads the header from the first 32 bytes of a file (shorter input reads as zeros).
Header readHeader(const QByteArray& first);
// The whole records a file of `fileSize` bytes holds after its header; a trailing
// end-of-file byte does not make a record. 0 when the record length is 0.
quint32 wholeRecords(qint64 fileSize, const Header& h);

struct XbaseField {
    QString name;  // as stored in the file, lower-cased
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

struct XbaseTable {
    QVector<XbaseField> fields;
    // One text per field: C without trailing blanks, N as written, D as YYYYMMDD,
    // L as its letter, M the memo's text when the memo file lies beside the table.
    QVector<QStringList> rows;

    int fieldIndex(const QString& name) const;  // -1 when absent; names ignore case
};

// Reads a table file; nothing when the file cannot be read or is not a table file
// (`error` then says why).
std::optional<XbaseTable> readXbase(const QString& path, QString* error = nullptr);

// Writes a table file of character fields (type C): each value is cut to its field's
// width without splitting a character. Returns false, with `error`, when it cannot.
bool writeXbase(const QString& path, const XbaseTable& table, QString* error = nullptr);

}  // namespace zv::xbase
