/*
 * Lets rules read and write a document by field name, whichever cursor holds the field. The
 * accessors go through cursorOf(), which picks the header or a line view, and act on that cursor's
 * current row. Changed fields and a focus request pile up here until the caller takes them, which
 * also clears them.
 */
#include "framework/document/document.h"

#include "framework/controls/stdforms.h"

#include "services/db/schema.h"

#include <utility>

namespace zv::fw {

// Keeps plain pointers to the database and cursors, which must outlive the document.
Document::Document(db::Database& db, db::Cursor& header, QVector<db::Cursor*> lines, std::any settings, int mode)
    : db_(&db), header_(&header), lines_(std::move(lines)), settings_(std::move(settings)), mode_(mode) {}

// The index counts from 0 but the message from 1: lines(0) without any views reports line view 1.
// A null entry is refused too.
db::Cursor& Document::lines(int i) const {
    if (i < 0 || i >= lines_.size() || !lines_[i]) throw db::SchemaError(QString("the document has no line view %1").arg(i + 1));
    return *lines_[i];
}

db::Cursor& Document::lines(const QString& view) const {
    for (db::Cursor* c : lines_)
        if (c && c->alias().compare(view, Qt::CaseInsensitive) == 0) return *c;
    throw db::SchemaError(QString("the document has no line view %1").arg(view));
}

bool Document::adding() const { return mode_ == kAdding; }
bool Document::entering() const { return mode_ == kAdding || mode_ == kEditing; }

// "tradeno" goes to the header; "roitem_v.gamount" gives `name` "gamount" and the view roitem_v.
// The header's own alias works as a prefix too, and an unknown view throws from lines().
db::Cursor& Document::cursorOf(const QString& field, QString& name) const {
    const qsizetype dot = field.indexOf('.');
    if (dot < 0) {
        name = field;
        return *header_;
    }
    name = field.mid(dot + 1);
    const QString view = field.left(dot);
    if (header_->alias().compare(view, Qt::CaseInsensitive) == 0) return *header_;
    return lines(view);
}

QVariant Document::value(const QString& field) const {
    QString name;
    return cursorOf(field, name).value(name);
}

QString Document::text(const QString& field) const { return value(field).toString(); }
QDate Document::date(const QString& field) const { return value(field).toDate(); }

Decimal Document::decimal(const QString& field) const {
    QString name;
    return cursorOf(field, name).decimal(name);
}

qint64 Document::integer(const QString& field) const {
    QString name;
    return cursorOf(field, name).integer(name);
}

// A Decimal of zero counts as blank, but a plain integer 0 does not, since its text is "0".
bool Document::isBlank(const QString& field) const {
    const QVariant v = value(field);
    if (v.metaType() == QMetaType::fromType<QDate>()) return !v.toDate().isValid();
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().isZero();
    return v.toString().trimmed().isEmpty();
}

// Does not add the field to `changed_`; that list is filled by changed() alone.
void Document::set(const QString& field, const QVariant& v) {
    QString name;
    cursorOf(field, name).setValue(name, v);
}

// Repeats are dropped and the first order kept; names differing in case count as different.
void Document::changed(const QString& field) {
    if (!changed_.contains(field)) changed_ << field;
}

QStringList Document::takeChanged() { return std::exchange(changed_, {}); }

QString Document::takeFocusRequest() { return std::exchange(focus_, {}); }

}  // namespace zv::fw
