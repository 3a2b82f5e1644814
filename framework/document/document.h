#pragma once
// A document as its rules see it: the header cursor, the line cursors, the database
// it is kept in and the settings read once when the window opened. Rules are
// functions over a Document keyed by field names ("retdate", "roitem_v.gamount"),
// never by the names of the controls that show them, so they run the same with a
// window around them or with none (the tests build a Document over bare cursors).
#include "services/db/cursor.h"
#include "services/db/database.h"

#include "services/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <any>
#include <functional>

namespace zv::fw {

class Document {
public:
    // `lines` are the line cursors in the order of the document's detail views.
    // `mode` is the window's mode (kAdding, kEditing, kIdle, ...).
    Document(db::Database& db, db::Cursor& header, QVector<db::Cursor*> lines = {}, std::any settings = {}, int mode = 0);

    db::Database& database() const { return *db_; }
    db::Cursor& header() const { return *header_; }
    // The `i`-th line cursor (SchemaError when there is none), or the one of that view.
    db::Cursor& lines(int i = 0) const;
    db::Cursor& lines(const QString& view) const;
    int lineViews() const { return int(lines_.size()); }

    // The settings the document's rules read, read once when it was opened.
    template <class S>
    const S& settings() const {
        return std::any_cast<const S&>(settings_);
    }
    bool hasSettings() const { return settings_.has_value(); }

    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    bool adding() const;
    bool entering() const;

    // A header field, or "view.field" of the current line of a line view.
    QVariant value(const QString& field) const;
    QString text(const QString& field) const;
    QDate date(const QString& field) const;
    Decimal decimal(const QString& field) const;
    qint64 integer(const QString& field) const;
    bool isBlank(const QString& field) const;
    // Stores into the field; the field's own refusal (a value too wide) throws.
    void set(const QString& field, const QVariant& v);

    // A field a rule changed by other means than set() (a cursor walk over the lines,
    // a helper over the bare cursor): what is derived from it follows once the rule
    // is done. "view" alone: the lines of that view changed wholesale.
    void changed(const QString& field);
    QStringList takeChanged();

    // Where the clerk's focus goes once the rule is done: the box of that field.
    void focus(const QString& field) { focus_ = field; }
    QString focusRequested() const { return focus_; }
    QString takeFocusRequest();

private:
    db::Cursor& cursorOf(const QString& field, QString& name) const;

    db::Database* db_;
    db::Cursor* header_;
    QVector<db::Cursor*> lines_;
    std::any settings_;
    int mode_ = 0;
    QString focus_;
    QStringList changed_;
};

// A rule over the document; `cause` is the field whose entry ran it (empty: none).
using DocumentRule = std::function<void(Document& doc, const QString& cause)>;

}  // namespace zv::fw
