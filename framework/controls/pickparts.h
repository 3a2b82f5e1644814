#pragma once
// What the finding and picking windows share: work cursors read from a declared
// table by a bound selection, fields made from other fields of the same row, keys
// padded to their field's width, and the confirm and quit picture buttons.
#include "framework/controls/pickers.h"
#include "framework/controls/windowregistry.h"

#include "services/db/cursor.h"
#include "services/interaction.h"

#include <QHash>
#include <QStringList>
#include <QStyle>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class QHBoxLayout;

namespace zv::fw {
class CursorGrid;
class StdForm;
}  // namespace zv::fw
class QToolButton;
class QWidget;

namespace zv::fw {

// A field of a work cursor made from fields of the row it is read from (a payment
// terms text, a goods name joined with its 規格, a supplier's name).
struct DerivedField {
    db::FieldDef def;
    QStringList from;  // the table fields it is made of
    std::function<QVariant(const QVariantList& from)> make;
    // How a list sorts by it: an SQL expression over the table's fields, from the
    // code (never input); empty: by its first `from` field.
    QString sortSql;
};

// A derived field that is the answer of `sql` (one bound code, the first row's first
// column) for the row's field `code`: a name looked up by its code, empty when none.
DerivedField lookedUpField(const db::FieldDef& def, const QString& code, const QString& sql);
// The same, sorting by the name it looks up (blank first where none is): `sql`'s
// column `column` of the row of `table` whose field `key` is the row's `code`.
DerivedField lookedUpField(const db::FieldDef& def, const QString& code, const QString& table, const QString& key,
                           const QString& column);

// A condition on one field of the table with its value, always bound.
struct Match {
    enum Kind {
        Contains,        // the value occurs in the field (case-sensitive)
        ContainsPadded,  // the value as typed occurs in the field filled with blanks to its width
        Prefix,          // the field begins with the value
        Equals,          // the field is the value (trailing blanks aside)
        AtLeast,         // the field sorts at or after the value
        AtLeastShorter,  // as AtLeast, the two compared only as far as the shorter reaches
                         // (a field that begins the value counts as equal; a blank value takes all)
        AtMost,          // the field sorts at or before the value
        SortsFrom,       // the query's first sort key, read as it sorts (see dateText), is at or after the value
    };
    Kind kind;
    QString field;
    QVariant value;
    // Contains: the value may occur in any of these fields instead.
    QStringList orFields = {};
};

struct RowQuery {
    QString table;       // a declared table
    QStringList fields;  // empty: every field of the table
    QVector<DerivedField> derived;
    QVector<Match> where;  // all must hold
    QStringList order;     // empty: stored order; ties keep stored order
    int limit = 0;         // 0: every row
    int offset = 0;
    // The first order field as a date read as the text of a format of yyyy, MM and dd
    // ("yyyyMMdd", "MM/dd/yyyy"): it sorts and is sought as that text; empty: as stored.
    QString dateText;
    // Keyset paging: only the rows after the row whose sort values (each order key's,
    // then its record number) these are, as `appendRows` hands them back.
    QVariantList after;
    // A fixed condition of a declaration (a view's own), never outside input.
    QString condition;
    // An SQL expression of a declaration (DerivedField::sortSql) the rows sort by
    // before `order`; a SortsFrom match then seeks by it, whatever its field.
    QString orderExpression;
};

// The rows of a declared view without a parameter, as a query: its table, fields,
// order and fixed condition; throws db::SchemaError for a view not declared.
RowQuery viewQuery(const QString& view);

// The fields the query's cursor holds: the table's named fields, then the derived ones.
QVector<db::FieldDef> rowFields(const RowQuery& q);
// The rows as a work cursor of that alias (never written back), on its first row.
// Field names come from the table's declaration; throws db::SchemaError for a name
// that is not declared.
std::unique_ptr<db::Cursor> selectRows(const QString& alias, const RowQuery& q);
// The same rows read a batch of `batch` at a time in the query's order (keyset), for
// a run that reads them forward, as a report does: the cursor holds one batch, so
// its memory does not grow with the rows (db::Cursor::streamRows).
std::unique_ptr<db::Cursor> streamRows(const QString& alias, const RowQuery& q, int batch = 2000);
// Appends the query's rows to a cursor that has its fields; returns how many. With
// `last`, the sort values of the last row read go there (the query's next `after`);
// under a limit, only when the limit is reached (fewer rows are the last of them).
int appendRows(db::Cursor& c, const RowQuery& q, QVariantList* last = nullptr);
// The number of rows the query selects (limit and offset aside).
int countRows(const RowQuery& q);
// The statement `appendRows` runs for the query, its values in `params`; with
// `sortValues`, each row's sort values follow its fields (as a paged read asks).
QString rowsStatement(const RowQuery& q, QVariantList& params, bool sortValues = false);

// A work cursor filled a page at a time in its query's order, each page read after
// the last row of the one before (keyset), so that a page deep in a million rows
// reads as fast as the first and the cursor holds only the pages looked at.
class PagedRows : public QObject {
public:
    static constexpr int kPage = 200;
    PagedRows(QObject* parent, db::Cursor& cursor, RowQuery query);
    ~PagedRows() override;
    // The paging of a cursor while it lives, or nullptr: a grid opened over the
    // cursor elsewhere (a result list over a query's hits) reads on through it.
    static PagedRows* of(const db::Cursor& cursor);
    // Empties the cursor and reads the first page of the query; on the first row.
    // Returns how many rows it read.
    int restart(RowQuery query);
    // Reads the next page; the current row stays where it was.
    void more();
    bool done() const { return done_; }
    const RowQuery& query() const { return q_; }
    // Reads the next page into the grid as it comes near the last row read.
    void readOnScroll(CursorGrid* grid);

private:
    db::Cursor& c_;
    RowQuery q_;
    bool done_ = false;
};

// A text filled with blanks (or cut at a character) to a field's width in Big5 bytes.
QString padToField(const QString& s, const db::FieldDef& f);
// The value of a field of the cursor's current row as a text at the field's full
// width; blanks of that width past the last row.
QString paddedValue(const db::Cursor& c, const QString& field);

// Places a pick window with its top at text row `row` and its left edge at text
// column `column` of its font (the row and column arguments of a placed picker).
void placeAtCell(QWidget* w, int row, int column);

// The confirm and quit picture buttons of the pick and criteria windows.
QToolButton* confirmButton(QWidget* parent, const QString& name = "Command1");
QToolButton* quitButton(QWidget* parent, const QString& name = "Command2");
// Both at the right of a row, pressing `confirm` and `quit` for `receiver`.
QHBoxLayout* confirmAndQuit(QWidget* parent, QObject* receiver, std::function<void()> confirm, std::function<void()> quit);

// A close button (quit picture) at the right of a row, pressing `close` for `receiver`.
QHBoxLayout* closeRow(QWidget* parent, QObject* receiver, std::function<void()> close, const QString& name = "Cmdclose");

// The copy-from dialog of a register: one key box (its picker, table, key and tag)
// whose number must be on file or blank; answers it at `width` positions, or an
// empty text when cancelled. It works in the caller's session, editable.
struct CopyFromSpec {
    QString caption, keyCaption, picker, table, key, tag;
    int width = 10;
};
std::unique_ptr<PickWindow> makeCopyFrom(const CopyFromSpec& spec, QWidget* parent);

// Enter in a column after the first moves on to the next cell, as in any grid (in
// the first column it picks).
void enterMovesOn(CursorGrid* grid);

// The members of a family of pick windows by name (without regard to case), each
// made from its declaration as a modal pick window of that name.
template <class Spec, class Window>
class Members {
public:
    static void add(const Spec& spec) {
        table().insert(key(spec.name), spec);
        registerPicker(spec.name, [name = key(spec.name)](const QVariantList&, QWidget* parent) -> std::unique_ptr<PickWindow> {
            return std::make_unique<Window>(table().value(name), parent);
        });
    }
    static const Spec* find(const QString& name) {
        const auto it = table().constFind(key(name));
        return it == table().constEnd() ? nullptr : &*it;
    }

private:
    static QHash<QString, Spec>& table() {
        static QHash<QString, Spec> t;
        return t;
    }
    static QString key(const QString& name) { return name.trimmed().toLower(); }
};

// A modal window opened by name from its declaration and the first opening argument.
template <class Window, class Spec>
void registerModalWindow(const Spec& spec) {
    registerWindowFactory(spec.name, [spec](const QVariantList& args) -> QWidget* {
        Window w(spec, args.value(0).toString(), nullptr);
        Interaction::current().exec(w, spec.name.toLower());
        return nullptr;
    });
}

}  // namespace zv::fw
