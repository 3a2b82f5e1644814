#pragma once
// Rules shared by the documents with lines (car models, price-list entries, repair
// orders): stable line keys, dropping empty lines, stamping and renumbering.
//
// A header counts the keys it has given out (imaxno, smaxno) and each new line
// takes the next one, so a key is never reused within the document, even after
// lines are deleted.
#include "services/db/cursor.h"
#include "services/db/docsave.h"

#include <QPair>

#include <functional>

namespace zv::vehicles {

// The current line's key, as the document save gives it (db::issueLineKey).
using db::issueLineKey;

// Gives every line without a key one, in cursor order.
void issueMissingLineKeys(db::Cursor& header, const QString& counter, db::Cursor& lines, const QString& key = "pkno");

// Marks deleted every line for which `drop` is true.
void dropLines(db::Cursor& lines, const std::function<bool(const db::Cursor&)>& drop);

// Writes each (field, value) into every line.
void stampLines(db::Cursor& lines, const QVector<QPair<QString, QVariant>>& values);

// Renumbers the lines 1, 2, 3 ... in cursor order.
void renumberLines(db::Cursor& lines, const QString& field = "line_no");

}  // namespace zv::vehicles
