#pragma once
// Short forms for the view families, so that a declaration reads like its table:
// which rows, in which order, written back by which key fields.
#include "services/db/schema.h"

namespace zv::schema {

// Read-only: the rows whose key is at or after the seek window's key value, in key
// order unless `order` says otherwise (an empty list keeps stored order).
inline db::ViewDef seekView(const QString& name, const QString& table, const QString& key, QStringList order) {
    return {name, db::ViewFamily::Seek, table, {}, db::ViewRows::KeyAtLeast, key, {}, std::move(order), {}, false, {}};
}
inline db::ViewDef seekView(const QString& name, const QString& table, const QString& key) {
    return seekView(name, table, key, {key});
}

// A whole table, written back by its key fields.
inline db::ViewDef editView(const QString& name, const QString& table, QStringList order, QStringList keys) {
    return {name, db::ViewFamily::Edit, table, {}, db::ViewRows::All, {}, {}, std::move(order), std::move(keys), true, {}};
}

// The lines of the header view's current row.
inline db::ViewDef lineView(const QString& name, const QString& table, const QString& param, const QString& header,
                            QStringList order, QStringList keys) {
    return {name, db::ViewFamily::Edit, table, {}, db::ViewRows::KeyEquals, param, header, std::move(order),
            std::move(keys), true, {}};
}

// A read-only list of the whole table.
inline db::ViewDef listView(const QString& name, const QString& table, QStringList order) {
    return {name, db::ViewFamily::List, table, {}, db::ViewRows::All, {}, {}, std::move(order), {}, false, {}};
}

// Opened empty and written back by its key fields: another document's window
// appends rows to it.
inline db::ViewDef postingView(const QString& name, const QString& table, QStringList order, QStringList keys) {
    return {name, db::ViewFamily::Posting, table, {}, db::ViewRows::None, {}, {}, std::move(order), std::move(keys),
            true, {}};
}

}  // namespace zv::schema
