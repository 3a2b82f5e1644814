#pragma once
// Short forms for the declarations of the five databases, so that each table reads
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
inline TableDef periodTable(const QString& database, const QString& name) { return {database, name, {C("seqno", 10)}, {}}; }

// A regular tag on one field.
inline TagDef tag(const QString& name, const QString& field) { return {name, field, {field}, false}; }

// A tag of a browse sort: the sort's field, then the register's key, so that the
// rows of one value come in key order from the index and a page needs no sort.
inline TagDef sortTag(const QString& name, const QString& field, const QString& key) {
    return {name, field + " + " + key, {field, key}, false};
}

// An edit view over a whole table, ordered and keyed by one field.
inline ViewDef editView(const QString& name, const QString& table, const QString& key) {
    return {.name = name, .family = ViewFamily::Edit, .table = table, .order = {key}, .keyFields = {key}, .sendUpdates = true};
}

// An edit view over a whole table with its own order and key fields (and, when
// given, only these fields).
inline ViewDef editView(const QString& name, const QString& table, const QStringList& order, const QStringList& keys,
                        const QStringList& fields = {}) {
    return {.name = name,
            .family = ViewFamily::Edit,
            .table = table,
            .fields = fields,
            .order = order,
            .keyFields = keys,
            .sendUpdates = true};
}

// A register too large to hold in memory: the rows whose key equals the parameter,
// written back by the key; the record navigator moves from key to key.
inline ViewDef keyedView(const QString& name, const QString& table, const QString& key) {
    return {.name = name,
            .family = ViewFamily::Edit,
            .table = table,
            .rows = ViewRows::KeyEquals,
            .paramField = key,
            .order = {key},
            .keyFields = {key},
            .sendUpdates = true};
}

// The lines of the document current in headerView: rows whose param equals its key.
inline ViewDef lineView(const QString& name, const QString& table, const QString& param, const QString& headerView,
                        const QStringList& order, const QStringList& keys) {
    return {.name = name,
            .family = ViewFamily::Edit,
            .table = table,
            .rows = ViewRows::KeyEquals,
            .paramField = param,
            .headerView = headerView,
            .order = order,
            .keyFields = keys,
            .sendUpdates = true};
}

// A seek view: rows whose key is at or after the picker's key value, in key order
// unless `order` says otherwise (an empty list keeps stored order).
inline ViewDef seekView(const QString& name, const QString& table, const QString& key, const QStringList& order) {
    return {.name = name,
            .family = ViewFamily::Seek,
            .table = table,
            .rows = ViewRows::KeyAtLeast,
            .paramField = key,
            .order = order};
}
inline ViewDef seekView(const QString& name, const QString& table, const QString& key) {
    return seekView(name, table, key, {key});
}

// A read-only list of the whole table.
inline ViewDef listView(const QString& name, const QString& table, const QStringList& order) {
    return {.name = name, .family = ViewFamily::List, .table = table, .order = order};
}

// A posting view: the whole table, opened without rows; another document's window
// appends rows to it and saves them.
inline ViewDef postingView(const QString& name, const QString& table, const QStringList& order, const QStringList& keys) {
    return {.name = name,
            .family = ViewFamily::Posting,
            .table = table,
            .rows = ViewRows::None,
            .order = order,
            .keyFields = keys,
            .sendUpdates = true};
}

// A work view: a scratch list the window empties and fills itself, never written back.
inline ViewDef workView(const QString& name, const QString& table, const QStringList& order, const QStringList& fields = {}) {
    return {.name = name, .family = ViewFamily::Work, .table = table, .fields = fields, .order = order};
}

}  // namespace zv::schema::decl
