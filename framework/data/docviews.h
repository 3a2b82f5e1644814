#pragma once
// The header and detail cursors of an entry window, as the command bar and the
// record navigator both handle them.
#include "services/db/cursor.h"

#include <QStringList>
#include <QVariant>

namespace zv::fw {

// Requeries a detail view with the key of its header's current row (the header is
// the session's cursor named by the view's header view) and puts it on its first row.
void requeryDetail(db::DataSession& s, db::Cursor& detail);
void requeryDetails(db::DataSession& s, const QStringList& aliases);
// Compares a field's value with another of the same field: <0, 0, >0, texts in
// Big5 machine order.
int compareFieldValues(const db::FieldDef& f, const QVariant& a, const QVariant& b);
// Moves to the first row whose key is at or after `key` (eof when none).
void seekAtOrAfter(db::Cursor& c, const QString& keyField, const QVariant& key);

}  // namespace zv::fw
