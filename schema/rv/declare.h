#pragma once
// Short forms for the declarations of databases rv and cr, so that each table reads
// like its field list and each view like one line of a view table.
#include "services/db/schema.h"

namespace zv::schema::decl {

using namespace zv::db;

// The fields prefix1 .. prefixN of one type, e.g. wdisc1 .. wdisc7; with digits 2
// the numbers are zero-padded (ck01 .. ck42).
inline QVector<FieldDef> numbered(const FieldDef& f, int count, int digits = 1) {
    QVector<FieldDef> out;
    for (int i = 1; i <= count; ++i) {
        FieldDef g = f;
        g.name = f.name + QString::number(i).rightJustified(digits, '0');
        out << g;
    }
    return out;
}

// A period sequence table of the numbering: one row per day or month holding the
// period prefix and the last serial issued in it.
inline TableDef periodTable(const QString& database, const QString& name) {
    return {database, name, {C("seqno", 10)}, {}};
}

// A regular tag on one field.
inline TagDef tag(const QString& name, const QString& field) { return {name, field, {field}, false}; }

// An edit view over a whole table, ordered and keyed by one field.
inline ViewDef editView(const QString& name, const QString& table, const QString& key) {
    return {.name = name, .family = ViewFamily::Edit, .table = table, .order = {key}, .keyFields = {key},
            .sendUpdates = true};
}

// The lines of the document current in headerView: rows whose param equals its key.
inline ViewDef lineView(const QString& name, const QString& table, const QString& param, const QString& headerView,
                        const QStringList& order, const QStringList& keys) {
    return {.name = name, .family = ViewFamily::Edit, .table = table, .rows = ViewRows::KeyEquals,
            .paramField = param, .headerView = headerView, .order = order, .keyFields = keys,
            .sendUpdates = true};
}

// A seek view: rows whose key is at or after the picker's key value, in key order.
inline ViewDef seekView(const QString& name, const QString& table, const QString& key) {
    return {.name = name, .family = ViewFamily::Seek, .table = table, .rows = ViewRows::KeyAtLeast,
            .paramField = key, .order = {key}};
}

}  // namespace zv::schema::decl
