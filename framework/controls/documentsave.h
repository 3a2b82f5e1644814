#pragma once
// The save of a document as the command bar composes it, for the bar and for a
// document's save where no bar stands (a rule's test, a conversion).
#include "services/db/docsave.h"

#include <QString>
#include <QVector>

namespace zv::fw {

// A line cursor of a document's save, in its slot of the result code (0-9).
struct SavedLines {
    db::Cursor* cursor;
    db::LineKeys keys;
    int slot;
};

// The header with its key (where the header has that field), its lines in their
// slots, a question a posting raises under the lock put to the clerk unless the
// hooks ask someone themselves; `overwrite` as DocumentSave::overwrite.
db::DocumentSave composeDocumentSave(db::Database& db, db::Cursor& header, const QString& key, bool overwrite,
                                     const QVector<SavedLines>& lines, db::SaveHooks hooks);

}  // namespace zv::fw
