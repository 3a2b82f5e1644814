#pragma once
// The exchange kinds of the central-server upload, as data: for each kind its local
// header and line tables, the server table each one fills, and the few columns whose
// form on the server differs from what the local field's type gives.
#include "services/db/schema.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace zv::exchange {

// How a local value travels to the server. Values are always bound parameters; the
// form says which value is bound.
enum class Form {
    Text,           // trimmed text, empty as an empty text (never null)
    Key,            // the header key at its full width, trailing blanks kept
    Date,           // a date, null when empty
    Integer,        // rounded half away from zero
    QuotedInteger,  // the integer's digits as text
    Decimal,        // rounded to the field's decimals
    QuotedDate,     // YYYYMMDD as text, eight blanks when empty
    Logical,        // 1 or 0
    Department,     // the row's own code (full width) or the branch department, by the department source
    NextNumber,     // a name list's number: one more than the server table's highest (the local value is not sent)
};

// One server table filled from one local table.
struct TableSpec {
    QString server;                            // e.g. "rc_rsalc"
    QString local;                             // e.g. "rsalc" (the declared table)
    QString keyField;                          // the header key, or the line's own key field
    QStringList omitted = {};                  // local fields the server table lacks
    QVector<QPair<QString, Form>> forms = {};  // forms other than the field type's
    bool keyFirst = false;                     // a name list's name goes before the other columns
};

struct ServerColumn {
    db::FieldDef field;  // the local field, whose name the server column bears
    Form form;
};

// The server could not be reached or read while working on `what`: what the clerk
// can do about it.
inline QString serverUnreachable(const QString& what) {
    return "S 無法連上主機,請確認主機已開啟、網路已連通後再試一次(" + what + ")";
}

struct UploadKind {
    int no;              // the check box number
    QString name;        // the kind name of the texts, e.g. "預約單"
    QString rangeField;  // empty for a whole-table kind
    QString orderField;
    QVector<TableSpec> tables;  // the header table first, then the line tables in sending order
    int switchPosition = 0;     // position in settings string 5 that switches the kind off with '0'
    bool flagsInFailure = true;
    bool failureWithBlank = true;  // "S 預約單上傳..." or "S進貨單上傳..."
    // A name list: rows are matched on the server by their name (the key), only names
    // the server lacks are sent, numbered after the server's highest numbers.
    bool nameList = false;

    const TableSpec& header() const { return tables.front(); }
    int stepCount() const { return 2 * static_cast<int>(tables.size()); }
    // The columns a name list numbers from the server.
    QStringList numberedColumns() const;
    QString progressText(const QString& key) const { return name + "資料上傳中.." + key; }
    QString channelMessage() const { return serverUnreachable(name); }
    QString failureMessage(const QString& flags) const;
    // The documents left alone because the server holds another department's under their numbers.
    QString collisionMessage(const QStringList& keys) const;
};

// Every upload kind, in the order the run goes through them.
const QVector<UploadKind>& uploadKinds();
const UploadKind* uploadKind(int no);

// The columns of a server table in insert order: the local table's fields less the
// omitted ones, each with its form (the header key as a key, the header's `deptno`
// by the department source, the rest by its type unless the spec says otherwise).
QVector<ServerColumn> serverColumns(const TableSpec& spec, bool isHeader);
const db::TableDef& localTable(const TableSpec& spec);

}  // namespace zv::exchange
