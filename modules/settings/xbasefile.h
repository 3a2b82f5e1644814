#pragma once
// Reading and writing xBase table files (.dbf), the format of the address lists that
// come from outside and of the converted address file. Text is Big5 (code page
// 950). Rows marked deleted in a file are not read.
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace zv::settings {

struct XbaseField {
    QString name;   // as stored in the file, lower-cased
    char type = 'C';
    int length = 0;
    int decimals = 0;
};

struct XbaseTable {
    QVector<XbaseField> fields;
    QVector<QStringList> rows;  // one text per field: C without trailing blanks, N as written, D as YYYYMMDD

    int fieldIndex(const QString& name) const;  // -1 when absent; names ignore case
};

// Reads a table file; nothing when the file cannot be read or is not a table file
// (`error` then says why).
std::optional<XbaseTable> readXbase(const QString& path, QString* error = nullptr);

// Writes a table file of character fields (type C): each value is cut to its field's
// width without splitting a character. Returns false, with `error`, when it cannot.
bool writeXbase(const QString& path, const XbaseTable& table, QString* error = nullptr);

}  // namespace zv::settings
