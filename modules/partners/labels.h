#pragma once
// The label prints: customer mailing labels `plabelc` with their pick list
// `plabbroc`, goods labels `plabelg` with `plabbrog`, and the barcode labels
// `plabelg2`, which hand their work to the user program prg/plabelset.js.
#include "services/db/cursor.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace zv::partners {

// Whether a code lies within the bounds, each compared over its own length only
// ("100" as the upper bound admits "1005"); a blank bound leaves its side open.
bool withinBounds(const QString& value, const QString& from, const QString& to);

// One label row per count: every row of `selection` whose key is not blank gives as
// many rows of `labels` as its count field says (0 or less none), with `fields`
// copied and every other field empty.
void expandLabels(db::Cursor& selection, db::Cursor& labels, const QString& key, const QString& count, const QStringList& fields);

// A copy of the rows sorted by one field (texts in the machine order).
std::unique_ptr<db::Cursor> sortedCopy(db::Cursor& from, const QString& alias, const QString& field);

// The customer mailing labels' paper formats, 1 to 5, and their layouts.
QString customerLabelLayout(int format);

void registerLabelWindows();

}  // namespace zv::partners
