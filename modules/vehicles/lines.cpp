/*
 * Applies the shared line rules by walking the line cursor from its first line past its last, so
 * callers must reposition it before relying on a current line.
 */
#include "lines.h"

namespace zv::vehicles {

void issueMissingLineKeys(db::Cursor& header, const QString& counter, db::Cursor& lines, const QString& key) {
    for (lines.goTop(); !lines.eof(); lines.skip()) issueLineKey(header, counter, lines, key);
}

void dropLines(db::Cursor& lines, const std::function<bool(const db::Cursor&)>& drop) {
    lines.goTop();
    while (!lines.eof()) {
        // With A dropped from A, B, C, B is current at once; skipping here would leave it
        // untested.
        if (drop(lines)) lines.deleteRow();  // the next line becomes current
        else lines.skip();
    }
}

void stampLines(db::Cursor& lines, const QVector<QPair<QString, QVariant>>& values) {
    for (lines.goTop(); !lines.eof(); lines.skip())
        for (const auto& [field, value] : values) lines.setValue(field, value);
}

void renumberLines(db::Cursor& lines, const QString& field) {
    int n = 0;
    for (lines.goTop(); !lines.eof(); lines.skip()) lines.setValue(field, ++n);
}

}  // namespace zv::vehicles
