#include "framework/controls/pickparts.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/guard.h"
#include "framework/controls/icons.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/pickers.h"
#include "framework/controls/stdforms.h"

#include "services/messages.h"
#include "services/runtime.h"
#include "services/text.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zv::fw {

DerivedField lookedUpField(const db::FieldDef& def, const QString& code, const QString& sql) {
    return {def, {code}, [sql](const QVariantList& v) {
                db::Statement& s = Runtime::instance().database()->cached(sql);
                s.bind(1, v[0].toString().trimmed());
                const QString found = s.step() ? s.column(0).toString() : QString();
                s.reset();
                return QVariant(found);
            }};
}

DerivedField lookedUpField(const db::FieldDef& def, const QString& code, const QString& table, const QString& key,
                           const QString& column) {
    const db::TableDef* t = db::Catalog::global().table(table);
    if (!t) throw db::SchemaError("no table " + table);
    const QString name = t->qualifiedName(), k = t->field(key).name, c = t->field(column).name;
    DerivedField d = lookedUpField(def, code, QString("SELECT %1 FROM %2 WHERE %3 = ? LIMIT 1").arg(c, name, k));
    // The row's own field, named by its table when the list's rows are read.
    d.sortSql = QString("coalesce((SELECT %1 FROM %2 WHERE %3 = %4 LIMIT 1), '')").arg(c, name, k, "%1." + code);
    return d;
}

namespace {

const db::TableDef& tableOf(const RowQuery& q) {
    const db::TableDef* t = db::Catalog::global().table(q.table);
    if (!t) throw db::SchemaError("no table " + q.table);
    return *t;
}

QStringList selectedFields(const db::TableDef& t, const RowQuery& q) {
    QStringList names = q.fields.isEmpty() ? t.fieldNames() : q.fields;
    for (const DerivedField& d : q.derived)
        for (const QString& f : d.from)
            if (!names.contains(f, Qt::CaseInsensitive)) names << f;
    for (QString& n : names) n = t.field(n).name;  // throws for a name not declared
    return names;
}

// The value as the field's column holds it; a text too wide for the field still
// compares by its text.
QVariant stored(const db::FieldDef& f, const QVariant& v) {
    if (f.type == db::FieldType::Char || f.type == db::FieldType::Memo) return text::rtrim(v.toString());
    try {
        return f.toStorage(f.normalize(v));
    } catch (const db::FieldError&) {
        return v;
    }
}

// A stored date (ISO text, empty for none) as the text of a format of yyyy, MM and
// dd; the format comes from the code, never from input.
QString dateTextSql(const QString& field, const QString& format) {
    QStringList pieces;
    for (int i = 0; i < format.size();) {
        if (format.mid(i, 4) == "yyyy") {
            pieces << QString("substr(%1, 1, 4)").arg(field);
            i += 4;
        } else if (format.mid(i, 2) == "MM") {
            pieces << QString("substr(%1, 6, 2)").arg(field);
            i += 2;
        } else if (format.mid(i, 2) == "dd") {
            pieces << QString("substr(%1, 9, 2)").arg(field);
            i += 2;
        } else if (format[i] == '\'' || format[i].isLetter()) throw db::SchemaError("date format " + format);
        else pieces << QString("'%1'").arg(format[i++]);
    }
    return QString("CASE WHEN %1 = '' THEN '' ELSE %2 END").arg(field, pieces.join(" || "));
}

bool yearFirst(const QString& format) { return format.indexOf("yyyy") == 0 && format.indexOf("MM") < format.indexOf("dd"); }

// The query's sort keys as SQL: the order fields (the first as its date text when
// that does not sort as the date does), then the record number.
QStringList sortTerms(const db::TableDef& t, const RowQuery& q) {
    QStringList terms;
    if (!q.orderExpression.isEmpty()) terms << q.orderExpression;
    for (int i = 0; i < q.order.size(); ++i) {
        const QString f = t.field(q.order[i]).name;
        terms << (i == 0 && !q.dateText.isEmpty() && !yearFirst(q.dateText) ? dateTextSql(f, q.dateText) : f);
    }
    terms << db::kRecnoColumn;
    return terms;
}

db::Database& database() {
    db::Database* db = Runtime::instance().database();
    if (!db) throw db::SchemaError("the databases are not open");
    return *db;
}

// Whether the search index finds a contains-query's text in one row in a hundred
// or more (by the highest record number), or in a page's worth of a small table: a
// page of such a text lies within the first hundred pages' rows in order, which
// reads sooner than every candidate sorted.
bool manyCandidates(const db::TableDef& t, const QVariant& candidates) {
    const qint64 rows =
        database().scalar(QString("SELECT max(%1) FROM %2").arg(db::kRecnoColumn, t.qualifiedName())).toLongLong();
    const int many = int(std::clamp<qint64>(rows / 100, PagedRows::kPage, 1000000));
    return database().scalar(db::searchCountSql(t, many), {candidates}).toInt() >= many;
}

// The WHERE clause and its values.
QString whereOf(const db::TableDef& t, const RowQuery& q, QVariantList& params) {
    QStringList parts;
    if (!q.after.isEmpty()) {
        const QStringList terms = sortTerms(t, q);
        if (q.after.size() != terms.size()) throw db::SchemaError("a page after a row of another order");
        QStringList marks;
        for (int i = 0; i < terms.size(); ++i) marks << "?";
        // The first key's own bound lets its index find where the page begins.
        if (terms.size() > 1 && t.fieldIndex(terms[0]) >= 0) {
            parts << terms[0] + " >= ?";
            params << q.after[0];
        }
        parts << QString("(%1) > (%2)").arg(terms.join(", "), marks.join(", "));
        params << q.after;
    }
    if (!q.condition.isEmpty()) parts << "(" + q.condition + ")";
    for (const Match& m : q.where) {
        if (m.kind == Match::SortsFrom && !q.orderExpression.isEmpty()) {
            parts << "(" + q.orderExpression + ") >= ?";
            params << m.value.toString();
            continue;
        }
        const db::FieldDef& f = t.field(m.field);
        if (m.kind == Match::Contains && !m.orFields.isEmpty()) {
            QStringList any{QString("instr(%1, ?) > 0").arg(f.name)};
            params << m.value.toString();
            for (const QString& other : m.orFields) {
                any << QString("instr(%1, ?) > 0").arg(t.field(other).name);
                params << m.value.toString();
            }
            parts << "(" + any.join(" OR ") + ")";
            continue;
        }
        // A contains-query of a searchable field reads the candidates its trigram
        // index finds (any case); the match below decides on each of them.
        QVariant candidates;
        if (m.kind == Match::Contains || m.kind == Match::ContainsPadded) {
            const QString narrowed = db::searchCondition(t, f.name, m.value.toString(), &candidates);
            // A page of a text that many rows hold is found sooner by reading the
            // rows in order than by sorting every candidate.
            if (!narrowed.isEmpty() && !(q.limit > 0 && manyCandidates(t, candidates))) {
                parts << narrowed;
                params << candidates;
            }
        }
        switch (m.kind) {
        case Match::Contains:
            parts << QString("instr(%1, ?) > 0").arg(f.name);
            params << m.value.toString();
            break;
        case Match::ContainsPadded:
            // The stored text keeps no trailing blanks; the typed text may end in
            // some, which the field's own padding then holds.
            parts << QString("instr(%1 || ?, ?) > 0").arg(f.name);
            params << QString(f.width, ' ') << m.value.toString();
            break;
        case Match::Prefix:
            parts << QString("substr(%1, 1, length(?)) = ?").arg(f.name);
            params << m.value.toString() << m.value.toString();
            break;
        case Match::Equals:
            parts << f.name + " = ?";
            params << stored(f, m.value);
            break;
        case Match::AtLeast:
            parts << f.name + " >= ?";
            params << stored(f, m.value);
            break;
        case Match::AtLeastShorter:
            // Over the longer field this is plain `>=`; a shorter field compares
            // equal when the value begins with it.
            parts << QString("(%1 >= ? OR %1 = substr(?, 1, length(%1)))").arg(f.name);
            params << stored(f, m.value) << stored(f, m.value);
            break;
        case Match::AtMost:
            parts << f.name + " <= ?";
            params << stored(f, m.value);
            break;
        case Match::SortsFrom:
            if (q.order.isEmpty() || t.field(q.order[0]).name != f.name)
                throw db::SchemaError("a seek on " + f.name + " out of its order");
            if (q.dateText.isEmpty()) {
                parts << f.name + " >= ?";
                params << stored(f, m.value);
            } else {
                parts << dateTextSql(f.name, q.dateText) + " >= ?";
                params << m.value.toString();
                // A year-first text begins with the stored date's year, so the rows it
                // takes begin at the sought year's in the field's own order and index.
                if (yearFirst(q.dateText)) {
                    parts << f.name + " >= ?";
                    params << m.value.toString().left(4);
                }
            }
            break;
        }
    }
    return parts.isEmpty() ? QString() : " WHERE " + parts.join(" AND ");
}

// With `keys`, the sort terms follow the fields in each row.
QString selectSql(const db::TableDef& t, const RowQuery& q, const QStringList& fields, QVariantList& params, bool keys) {
    const QStringList order = sortTerms(t, q);
    const QStringList columns = keys ? fields + order : fields;
    QString sql = QString("SELECT %1 FROM %2").arg(columns.join(", "), t.qualifiedName()) + whereOf(t, q, params);
    sql += " ORDER BY " + order.join(", ");
    if (q.limit > 0 || q.offset > 0) {
        sql += " LIMIT ? OFFSET ?";
        params << (q.limit > 0 ? q.limit : -1) << q.offset;
    }
    return sql;
}

}  // namespace

RowQuery viewQuery(const QString& view) {
    const db::ViewDef* v = db::Catalog::global().view(view);
    if (!v || v->rows != db::ViewRows::All) throw db::SchemaError("no view without a parameter " + view);
    RowQuery q;
    q.table = v->table;
    q.fields = v->fields;
    q.order = v->order;
    q.condition = v->where;
    return q;
}

QVector<db::FieldDef> rowFields(const RowQuery& q) {
    const db::TableDef& t = tableOf(q);
    QVector<db::FieldDef> out;
    const QStringList shown = q.fields.isEmpty() ? t.fieldNames() : q.fields;
    for (const QString& n : shown) out << t.field(n);
    for (const DerivedField& d : q.derived) out << d.def;
    return out;
}

int appendRows(db::Cursor& c, const RowQuery& q, QVariantList* last) {
    const db::TableDef& t = tableOf(q);
    const QStringList fields = selectedFields(t, q);
    QVariantList params;
    // Kept prepared: a list read a batch at a time runs the same statement for every
    // batch after its first. Rewound however the read ends, so it holds no read open.
    db::Statement& s = database().cached(selectSql(t, q, fields, params, last != nullptr));
    const struct Rewind {
        db::Statement& s;
        ~Rewind() { s.rewind(); }
    } rewind{s};
    s.bindAll(params);
    QVector<db::FieldDef> defs;
    for (const QString& f : fields) defs << t.field(f);
    // Where each selected column and each derived field lands in the cursor.
    QVector<int> target;
    for (const QString& f : fields) target << c.fieldIndex(f);
    QVector<int> derivedTarget;
    QVector<QVector<int>> derivedFrom;
    for (const DerivedField& d : q.derived) {
        derivedTarget << c.fieldIndex(d.def.name);
        QVector<int> from;
        for (const QString& f : d.from) from << int(fields.indexOf(t.field(f).name));
        derivedFrom << from;
    }
    // A cursor field of another type than its column takes the value through its checks.
    QVector<bool> converted;
    for (int i = 0; i < fields.size(); ++i)
        converted << (target[i] >= 0 &&
                      (c.fields()[target[i]].type != defs[i].type || c.fields()[target[i]].width < defs[i].width ||
                       c.fields()[target[i]].decimals != defs[i].decimals));
    int n = 0;
    // The columns as read, kept only where a derived field is made from them.
    const bool derived = !q.derived.isEmpty();
    QVector<QVariant> row(derived ? fields.size() : 0);
    const int width = int(c.fields().size());
    while (s.step()) {
        // Values read from their own columns need none of the checks of typed input.
        QVector<QVariant> values(width);
        for (int i = 0; i < fields.size(); ++i) {
            QVariant v = s.columnAs(i, defs[i]);
            if (derived) row[i] = v;
            if (target[i] >= 0) values[target[i]] = converted[i] ? c.fields()[target[i]].normalize(v) : std::move(v);
        }
        for (int k = 0; k < q.derived.size(); ++k) {
            if (derivedTarget[k] < 0) continue;
            QVariantList from;
            for (int i : derivedFrom[k]) from << row[i];
            values[derivedTarget[k]] = c.fields()[derivedTarget[k]].normalize(q.derived[k].make(from));
        }
        c.appendRead(std::move(values));
        ++n;
        // A limited read's next `after` is its last row's, the row the limit stops at.
        if (last && (q.limit <= 0 || n == q.limit)) {
            // The sort values as the columns hold them, to be bound again as they are.
            last->clear();
            for (int i = fields.size(); i < s.columnCount(); ++i) *last << s.column(i);
        }
    }
    return n;
}

std::unique_ptr<db::Cursor> selectRows(const QString& alias, const RowQuery& q) {
    auto c = std::make_unique<db::Cursor>(alias, rowFields(q));
    appendRows(*c, q);
    c->goTop();
    return c;
}

std::unique_ptr<db::Cursor> streamRows(const QString& alias, const RowQuery& q, int batch) {
    auto c = std::make_unique<db::Cursor>(alias, rowFields(q));
    RowQuery paged = q;
    paged.limit = batch;
    paged.offset = 0;
    c->streamRows(
        [paged, ended = false](db::Cursor& c, bool fromStart) mutable {
            if (fromStart) paged.after.clear(), ended = false;
            if (ended) return 0;
            QVariantList last;
            const int n = appendRows(c, paged, &last);
            // A batch short of its size is the last: no rows come after it.
            ended = n < paged.limit;
            paged.after = last;
            return n;
        },
        countRows(q));
    return c;
}

QString rowsStatement(const RowQuery& q, QVariantList& params, bool sortValues) {
    const db::TableDef& t = tableOf(q);
    return selectSql(t, q, selectedFields(t, q), params, sortValues);
}

int countRows(const RowQuery& q) {
    const db::TableDef& t = tableOf(q);
    QVariantList params;
    const QString sql = QString("SELECT count(*) FROM %1").arg(t.qualifiedName()) + whereOf(t, q, params);
    return int(database().scalar(sql, params).toLongLong());
}

namespace {
QHash<const db::Cursor*, PagedRows*>& pagings() {
    static QHash<const db::Cursor*, PagedRows*> p;
    return p;
}
}  // namespace

PagedRows::PagedRows(QObject* parent, db::Cursor& cursor, RowQuery query) : QObject(parent), c_(cursor), q_(std::move(query)) {
    pagings().insert(&cursor, this);
}

PagedRows::~PagedRows() {
    if (pagings().value(&c_) == this) pagings().remove(&c_);
}

PagedRows* PagedRows::of(const db::Cursor& cursor) { return pagings().value(&cursor); }

int PagedRows::restart(RowQuery query) {
    q_ = std::move(query);
    q_.after.clear();
    q_.limit = kPage;
    q_.offset = 0;
    done_ = false;
    c_.clear();
    const int before = c_.count();
    more();
    c_.goTop();
    return c_.count() - before;
}

void PagedRows::more() {
    if (done_) return;
    // Past the last row held (a seek after every key) stays past the last row.
    const bool pastEnd = c_.count() > 0 && c_.eof();
    const int current = c_.eof() ? 0 : c_.recno();
    q_.limit = kPage;
    q_.offset = 0;
    QVariantList last;
    const int n = appendRows(c_, q_, &last);
    done_ = n < kPage;
    if (!done_) q_.after = last;
    if (pastEnd) {
        c_.goBottom();
        c_.skip(1);
    } else if (current == 0 || !c_.go(current)) {
        c_.goTop();
    }
}

void PagedRows::readOnScroll(CursorGrid* g) {
    // Near the end of what was read, the next page is read once the grid is done
    // with the move that got there.
    auto fetch = [this, g] {
        if (done() || g->property("fetching").toBool()) return;
        g->setProperty("fetching", true);
        later(this, actionCaption(g), [this, g] {
            g->setProperty("fetching", false);
            more();
            g->reload();
        });
    };
    QObject::connect(g->verticalScrollBar(), &QScrollBar::valueChanged, this, [g, fetch](int v) {
        if (v >= g->verticalScrollBar()->maximum() - 2) fetch();
    });
    QObject::connect(g, &CursorGrid::cellMoved, this, [g, fetch](int row, int) {
        if (row >= g->cursorModel()->rowCount()) fetch();
    });
}

QString padToField(const QString& s, const db::FieldDef& f) {
    if (f.type != db::FieldType::Char) return s;
    return text::big5Pad(s, f.width);
}

QString paddedValue(const db::Cursor& c, const QString& field) {
    const db::FieldDef& f = c.field(field);
    if (c.eof()) return padToField(QString(), f);
    return padToField(c.text(field), f);
}

void placeAtCell(QWidget* w, int row, int column) {
    const QFontMetrics fm(w->font());
    w->move(column * fm.averageCharWidth(), row * fm.height());
}

QToolButton* confirmButton(QWidget* parent, const QString& name) {
    return pictureButton(parent, name, "zvok.bmp", QStyle::SP_DialogOkButton);
}

QToolButton* quitButton(QWidget* parent, const QString& name) {
    return pictureButton(parent, name, "zvquit.bmp", QStyle::SP_DialogCancelButton);
}

void enterMovesOn(CursorGrid* grid) {
    QObject::connect(grid, &CursorGrid::enterPressed, grid, [grid](int row, int column) {
        if (column <= 1) return;
        if (column < grid->columns()) grid->activate(row, column + 1);
        else grid->activate(row + 1, 1);
    });
}

QHBoxLayout* confirmAndQuit(QWidget* parent, QObject* receiver, std::function<void()> confirm, std::function<void()> quit) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    QToolButton* ok = confirmButton(parent);
    QToolButton* cancel = quitButton(parent);
    row->addWidget(ok);
    row->addWidget(cancel);
    auto connect = [receiver](QToolButton* b, std::function<void()> action) {
        QObject::connect(b, &QToolButton::clicked, receiver,
                         [b, action = std::move(action)] { guarded(b, actionCaption(b), action); });
    };
    connect(ok, std::move(confirm));
    connect(cancel, std::move(quit));
    return row;
}

QHBoxLayout* closeRow(QWidget* parent, QObject* receiver, std::function<void()> close, const QString& name) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    QToolButton* button = quitButton(parent, name);
    row->addWidget(button);
    onAction(button, &QToolButton::clicked, receiver, std::move(close));
    return row;
}

std::unique_ptr<PickWindow> makeCopyFrom(const CopyFromSpec& spec, QWidget* parent) {
    auto w = std::make_unique<PickWindow>("stdforms", spec.caption, false, parent);
    StdForm* f = w->form();
    auto* layout = new QVBoxLayout(w->form1());
    auto* key = new FGetKey(w->form1(), "Fgetkey1", spec.keyCaption);
    key->pshowform = spec.picker;
    key->pshowselect = spec.table;
    key->pshowkey = spec.key;
    key->pshoworder = spec.tag;
    key->text1()->setMaxLength(spec.width);
    key->text1()->setMinimumWidth(key->fontMetrics().averageCharWidth() * (spec.width + 4));
    layout->addWidget(key);
    PickWindow* dialog = w.get();
    const int width = spec.width;
    layout->addLayout(confirmAndQuit(
        w->form1(), dialog,
        [f, key, dialog, width] {
            if (!commitFocusedInput(f) || !key->text1()->check()) return;
            f->pKeyvalue = text::big5Pad(key->text1()->text(), width);
            dialog->finish();
        },
        [f, dialog] {
            f->pKeyvalue.clear();
            dialog->finish();
        }));
    f->pKeyvalue.clear();
    f->setCondflag(kEditing);
    return w;
}

}  // namespace zv::fw
