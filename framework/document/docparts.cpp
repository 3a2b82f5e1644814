/*
 * Supplies what the entry windows of documents have in common: field declarations tied to the
 * header view, document numbers peeked at or taken, values copied from a table's record, choices
 * made in pickers, and rules that run as boxes are entered, typed into or chosen. The functions
 * work on the form, its header cursor, the session and the environment. Choices returned as text
 * come back trimmed, and empty when nothing was chosen. The rule installers look controls up in
 * the form, so these must be built first.
 */
#include "framework/document/docparts.h"

#include "framework/controls/controls.h"
#include "framework/controls/icons.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/pickers.h"
#include "framework/controls/guard.h"
#include "framework/windows/querywindow.h"

#include "services/clock.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::fw {

// ---------------------------------------------------------------- declarations

FieldSpec DocumentFields::text(const QString& name, const QString& caption, const QString& field, int row, int column,
                               int width) const {
    // The source is the header view and the field joined by a dot: header "orders" and field
    // "memo" give "orders.memo". The declarations below that have a source build it the same way.
    return {.name = name, .caption = caption, .source = header + "." + field, .row = row, .column = column, .width = width};
}

FieldSpec DocumentFields::date(const QString& name, const QString& caption, const QString& field, int row, int column) const {
    return {.name = name,
            .caption = caption,
            .source = header + "." + field,
            .kind = FieldKind::Date,
            .row = row,
            .column = column,
            .width = 10};
}

FieldSpec DocumentFields::shown(const QString& name, const QString& caption, const QString& field, int row, int column,
                                int width) const {
    FieldSpec f = text(name, caption, field, row, column, width);
    f.props.insert("pshowonly", true);
    return f;
}

FieldSpec DocumentFields::memo(const QString& name, const QString& caption, const QString& field, int row) const {
    return {.name = name,
            .caption = caption,
            .source = header + "." + field,
            .kind = FieldKind::Memo,
            .row = row,
            .props = {{"penablephrase", true}},
            .span = 3};
}

FieldSpec DocumentFields::key(const QString& name, const QString& caption, const QString& field, const QString& picker,
                              const QString& table, const QString& tableKey, int row, int column, int width) const {
    return {.name = name,
            .caption = caption,
            .source = header + "." + field,
            .kind = FieldKind::Key,
            .row = row,
            .column = column,
            .width = width,
            .props = {{"pshowform", picker}, {"pshowselect", table}, {"pshowkey", tableKey}}};
}

FieldSpec DocumentFields::name(const QString& name, const QString& caption, const QString& field, const CodeList& list, int row,
                               int column, int width) const {
    return {.name = name,
            .caption = caption,
            .source = header + "." + field,
            .kind = FieldKind::Lookup,
            .row = row,
            .column = column,
            .width = width,
            .list = list};
}

// The mask makes an untouched box read ":" and not empty, which is why the emptiness tests further
// down take the colon out first.
FieldSpec DocumentFields::clock(const QString& name, const QString& caption, const QString& field, const QString& button, int row,
                                int column) const {
    return {
        .name = name,
        .caption = caption,
        .source = header + "." + field,
        .row = row,
        .column = column,
        .width = 5,
        .props = {{"inputMask", "99:99"}},
        .button = {.name = button, .tip = QStringLiteral("點此鈕將出現時間輸入視窗"), .inputOnly = true, .picture = &clockIcon}};
}

FieldSpec DocumentFields::figure(const QString& name, const QString& caption, int row, int column, int width) const {
    return {.name = name, .caption = caption, .kind = FieldKind::Lookup, .row = row, .column = column, .width = width};
}

FieldSpec DocumentFields::money(const QString& name, const QString& caption, const QString& field, int row, int column,
                                bool shownOnly) const {
    FieldSpec f{.name = name,
                .caption = caption,
                .source = header + "." + field,
                .row = row,
                .column = column,
                .width = 14,
                .props = {{"pdecimalsat", 252}}};
    if (shownOnly) f.props.insert("pshowonly", true);
    return f;
}

ColumnSpec gridColumn(const QString& field, const QString& caption, int width, int decimalsAt) {
    return {field, caption, width, {}, decimalsAt};
}

ColumnSpec enteredAsLeft(ColumnSpec column) {
    column.enteredAsLeft = true;
    return column;
}

// Moves `first` and every field after it to the page, so calls must follow the order of the
// fields. With fields a, b, c, d, the calls (b, 1) and then (d, 2) leave b and c on page 1 and d
// on page 2; the other way round d would end on page 1.
void placeOnPage(QVector<FieldSpec>& fields, const QString& first, int page) {
    bool on = false;
    for (FieldSpec& f : fields) {
        on = on || f.name == first;
        if (on) f.page = page;
    }
}

// ---------------------------------------------------------------- the number

QString takeNumber(const DocumentNumber& n, const db::Cursor& header) {
    // A number typed by hand is returned as it stands. In the other modes one is taken for the
    // header's date; a peeked number already shown is not reused, and writing the result into the
    // header is left to the caller.
    if (numberingMode(n.kind) == NumberingMode::Manual) return header.text(n.keyField);
    return documentNumber(n.kind, kTake, header.date(n.dateField));
}

// On an empty number the bar's Undo runs at once, so a caller must stop when it gets false.
// Otherwise the number is set in the header cursor, with no refresh here.
bool peekNumberOrGiveUp(EntryForm& form, const DocumentNumber& n, const QDate& date) {
    const PeekSaysUsedUp saysUsedUp;
    const QString number = documentNumber(n.kind, kPeek, date);
    if (number.isEmpty()) {
        form.bar()->runDefault(CmdMenu::Undo);
        return false;
    }
    form.headerCursor().setValue(n.keyField, number);
    return true;
}

// `taken` marks a number still to be drawn: adding in a mode other than manual. Only then may the
// field be blank; when adding by hand, or editing in any numbering mode, mere blanks are refused.
// The date is asked for only where the number is drawn by date, and an empty missingDate switches
// that test off.
bool numberReadyToSave(const EntryForm& form, const DocumentNumber& n, const db::Cursor& header, const QString& blankNumber,
                       const QString& missingDate) {
    const NumberingMode mode = numberingMode(n.kind);
    const bool taken = form.condflag() == kAdding && mode != NumberingMode::Manual;
    if (!taken && header.text(n.keyField).trimmed().isEmpty()) {
        msgbox(blankNumber);
        return false;
    }
    if (taken && !missingDate.isEmpty() && numberedByDate(mode) && !header.date(n.dateField).isValid()) {
        msgbox(missingDate);
        return false;
    }
    return true;
}

void peekDateNumber(EntryForm& form, const DocumentNumber& n, const QString& missingDate, const QString& dateBox) {
    const NumberingMode mode = numberingMode(n.kind);
    // The machine serial asks for the date as the date modes do; it peeks no number here.
    if (form.condflag() != kAdding || !(numberedByDate(mode) || mode == NumberingMode::MachineSerial)) return;
    const QDate d = form.headerCursor().date(n.dateField);
    // No number is derived from an empty date: the save refuses it.
    if (!d.isValid()) {
        if (!missingDate.isEmpty() && msgbox(missingDate) == kOk && !dateBox.isEmpty())
            if (QLineEdit* box = form.lineEdit(dateBox)) box->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!numberedByDate(mode)) return;
    form.storeValue(form.spec().header + "." + n.keyField, documentNumber(n.kind, kPeek, d));
    form.refresh();
}

// The box takes typing only under manual numbering and is switched on again when the form returns
// to idle. The property on the form lets the handler be connected just once, so repeated calls do
// not pile up connections.
void numberBoxByMode(EntryForm& form, DocumentKind kind) {
    if (QWidget* key = form.control("Fgetkey1")) key->setEnabled(numberingMode(kind) == NumberingMode::Manual);
    if (form.property("numberBoxByMode").toBool()) return;
    form.setProperty("numberBoxByMode", true);
    QObject::connect(&form, &StdForm::modeChanged, &form, [&form](int mode) {
        if (mode != kIdle) return;
        if (QWidget* key = form.control("Fgetkey1")) key->setEnabled(true);
    });
}

// ---------------------------------------------------------------- values copied in

QVariantList recordFields(db::Database& db, const QString& table, const QStringList& keys, const QStringList& codes,
                          const QStringList& fields) {
    const db::TableDef* t = db::Catalog::global().table(table);
    if (!t) throw db::SchemaError(QString("no table %1").arg(table));
    // Identifiers from the declaration, the codes bound.
    QStringList columns, where;
    for (const QString& f : fields) columns << t->field(f).name;
    for (int i = 0; i < keys.size(); ++i) where << QString("%1 = ?%2").arg(t->field(keys[i]).name).arg(i + 1);
    // For key "code" and fields "name" and "tel" this selects name, tel where code = ?1. Should
    // several records match, the first in kRecnoColumn order is taken.
    db::Statement& s = db.cached(QString("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
                                     .arg(columns.join(", "), t->qualifiedName(), where.join(" AND "), db::kRecnoColumn));
    // A key without an entry in `codes` is bound as an empty text, not skipped, so it does not
    // widen the search.
    for (int i = 0; i < keys.size(); ++i) s.bind(i + 1, codes.value(i).trimmed(), t->field(keys[i]));
    QVariantList out;
    // No match leaves the list empty, which is how copyFromRecord tells a missing record; a match
    // gives one value for each of `fields`, in their order.
    if (s.step())
        for (int i = 0; i < fields.size(); ++i) out << s.columnAs(i, t->field(fields[i]));
    s.reset();
    return out;
}

bool copyFromRecord(db::Database& db, db::Cursor& header, const QString& table, const QString& tableKey, const QString& headerKey,
                    const QStringList& fields, bool blankWhenMissing) {
    return copyFromRecord(db, header, table, tableKey, headerKey, fields, fields, blankWhenMissing);
}

// Copies from[i] into fields[i], so `from` must name at least as many fields as `fields`. A blank
// code leaves the header alone and returns false. For a code not on file, blankWhenMissing empties
// the fields and returns true; without it the old values stay and the result is false. True
// therefore means the header was written, not that the record exists.
bool copyFromRecord(db::Database& db, db::Cursor& header, const QString& table, const QString& tableKey, const QString& headerKey,
                    const QStringList& fields, const QStringList& from, bool blankWhenMissing) {
    const QString code = header.text(headerKey).trimmed();
    if (code.isEmpty()) return false;
    const QVariantList v = recordFields(db, table, {tableKey}, {code}, from);
    if (v.isEmpty() && !blankWhenMissing) return false;
    for (int i = 0; i < fields.size(); ++i) {
        const db::FieldDef& f = header.field(fields[i]);
        header.setValue(fields[i], !v.isEmpty() ? v[i] : f.emptyValue());
    }
    return true;
}

// ---------------------------------------------------------------- pickers

QString answerText(const QVariant& answer) {
    // An answer that begins with kNoShow is a pick without a choice; it becomes empty like a blank
    // one, so callers test only for an empty text.
    const QString a = answer.toString();
    return a.startsWith(kNoShow) ? QString() : a.trimmed();
}

// The query answers through the environment variable. It is filled with blanks first, so that a
// window closed without a choice yields an empty text and not the answer of an earlier query.
QString queryChoice(StdForm& form, const QString& query, const QString& variable, int blanks) {
    env().set(variable, QString(blanks, ' '));
    runQuery(query, &form);
    return answerText(env().get(variable));
}

QString timeChoice(StdForm& form) {
    env().set("cTime", QString());
    return answerText(runPick("gettime", {}, &form));
}

QVariant pickOverHeader(StdForm& form, const QString& picker, const QVariantList& args) {
    db::DataSession::SelectGuard guard(form.session());
    return runPick(picker, args, &form);
}

QString rowChoice(StdForm& form, const RowQuery& query, const QString& list) {
    std::unique_ptr<db::Cursor> rows = selectRows(tempfile("C"), query);
    if (rows->eof()) {
        msgbox(QStringLiteral("S 查無資料"));
        return {};
    }
    db::DataSession::SelectGuard guard(form.session());
    // The alias is read before the cursor moves into the session, since `rows` is null afterwards.
    // The list gets no arguments, so its rows are selected for it; the temporary cursor is closed
    // before the guard goes out of scope.
    const QString alias = rows->alias();
    form.session().add(std::move(rows));
    form.session().select(alias);
    const QString answer = answerText(runPick(list, {}, &form));
    form.session().close(alias);
    return answer;
}

// Leaves the refresh to the caller. With OnlyBlank a time field holding ":" counts as blank and is
// filled, while "08:30" stays and the result is false.
bool storeChoice(EntryForm& form, const QString& field, const QString& answer, IntoField into) {
    if (!form.inputAllowed() || answer.isEmpty()) return false;
    if (into == IntoField::OnlyBlank && !form.headerCursor().text(field).remove(':').trimmed().isEmpty()) return false;
    form.storeValue(form.spec().header + "." + field, answer);
    return true;
}

bool pickTimeInto(EntryForm& form, const QString& field, IntoField into) {
    if (!form.inputAllowed()) return false;
    const bool stored = storeChoice(form, field, timeChoice(form), into);
    form.refresh();
    return stored;
}

// ---------------------------------------------------------------- typing rules

namespace {

// Fills its boxes as they are entered empty.
class EmptyBoxDefaults : public QObject {
public:
    // The form is the parent and so deletes this object. A box in both lists counts as a date, and
    // one that is not Bindable is passed over, as it names no field to fill.
    EmptyBoxDefaults(StdForm& form, const QList<QLineEdit*>& dates, const QList<QLineEdit*>& times, QString timeFormat)
        : QObject(&form), form_(form), timeFormat_(std::move(timeFormat)) {
        for (QLineEdit* box : dates + times) {
            auto* bound = dynamic_cast<Bindable*>(box);
            if (!bound) continue;
            boxes_.insert(box, {bound->controlSource(), dates.contains(box)});
            box->installEventFilter(this);
        }
    }

protected:
    // Returns false on every path, so the box still handles the focus itself. A box is filled only
    // when the form takes input, the box shows nothing but perhaps a colon, and its cursor has a
    // current row.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::FocusIn || !form_.inputAllowed()) return false;
        const auto it = boxes_.constFind(o);
        auto* box = qobject_cast<QLineEdit*>(o);
        if (it == boxes_.constEnd() || !box || !box->text().remove(':').trimmed().isEmpty()) return false;
        const QString source = it->first;
        db::Cursor* c = form_.session().cursor(source.section('.', 0, 0));
        if (!c || c->eof()) return false;
        const QString field = source.section('.', 1);
        // The cursor is asked as well as the box: a value it already holds is not overwritten but
        // shown by the refresh. Dates come from `_xtoday` in the environment, times from the
        // clock.
        if (it->second && !c->date(field).isValid()) form_.storeValue(source, env().date("_xtoday"));
        if (!it->second && c->text(field).remove(':').trimmed().isEmpty())
            form_.storeValue(source, Clock::now().time().toString(timeFormat_));
        // Has to come before the signal, which passes on the text the box holds by then.
        form_.refresh();
        // What the box was given counts as typed: leaving it runs its rules (the
        // days, the overtime, a date's number) as for a value the clerk typed.
        emit box->textEdited(box->text());
        return false;
    }

private:
    StdForm& form_;
    QString timeFormat_;
    QHash<QObject*, std::pair<QString, bool>> boxes_;  // the box's field, and whether it is a date
};

}  // namespace

void fillWhenEnteredEmpty(EntryForm& form, const QStringList& dateBoxes, const QStringList& timeBoxes,
                          const QString& timeFormat) {
    QList<QLineEdit*> dates, times;
    for (const QString& n : dateBoxes) dates << form.lineEdit(n);
    for (const QString& n : timeBoxes) times << form.lineEdit(n);
    fillWhenEnteredEmpty(static_cast<StdForm&>(form), dates, times, timeFormat);
}

void fillWhenEnteredEmpty(StdForm& form, const QList<QLineEdit*>& dateBoxes, const QList<QLineEdit*>& timeBoxes,
                          const QString& timeFormat) {
    new EmptyBoxDefaults(form, dateBoxes, timeBoxes, timeFormat);
}

// `box` is only the trigger, so a total that must follow several boxes needs a call for each. Only
// the sum is rounded: 0.14 and 0.14 at one decimal give 0.28 and then 0.3, where rounding each
// part first would give 0.2.
void totalWhenTyped(EntryForm& form, const QString& box, const QString& total, const QStringList& parts, int decimals) {
    form.whenTyped(box, [&form, total, parts, decimals] {
        const db::Cursor& h = form.headerCursor();
        Decimal sum;
        for (const QString& p : parts) sum += h.decimal(p);
        form.storeValue(form.spec().header + "." + total, QVariant::fromValue(sum.round(decimals)));
        form.refresh();
    });
}

// The handler takes the place of the command's default, so it runs that default itself, and first:
// the rule then works on the lines as the command left them. An unknown grid throws here and not
// at the first click.
void afterLineCommands(EntryForm& form, const QVector<XBrowse::Button>& commands, const std::function<void()>& rule,
                       const QString& grid) {
    XBrowse* lines = form.lineGrid(grid);
    if (!lines) throw db::SchemaError(QString("%1 has no line grid %2").arg(form.objectName(), grid));
    for (XBrowse::Button b : commands)
        lines->setHandler(b, [&form, lines, b, rule] {
            lines->runDefault(b);
            if (form.inputAllowed()) rule();
        });
}

void whenOptionChosen(EntryForm& form, const QString& group, const std::function<void()>& rule) {
    QWidget* options = form.control(group);
    auto* buttons = options ? options->findChild<QButtonGroup*>() : nullptr;
    if (!buttons) throw db::SchemaError(QString("%1 has no option group %2").arg(form.objectName(), group));
    QString caption = group;
    for (const FieldSpec& f : form.spec().fields)
        if (f.name == group) caption = QString(f.caption).remove(' ').remove(QChar(0x3000));
    // idClicked comes from a click and not from setChecked, so an option set by code that way does
    // not run the rule.
    QObject::connect(buttons, &QButtonGroup::idClicked, &form, [&form, caption, rule] {
        if (form.inputAllowed()) guarded(&form, caption, rule);
    });
}

// ---------------------------------------------------------------- dialogs

std::unique_ptr<PickWindow> makeMemoDialog(const QString& name, const QString& caption, const QString& source, int mode,
                                           QWidget* parent, const QString& phraseGroup) {
    auto w = std::make_unique<PickWindow>(name, caption, false, parent);
    auto* layout = new QVBoxLayout(w->form1());
    auto* memo = new TextGet(w->form1(), "Textget1");
    memo->penablephrase = true;
    if (!phraseGroup.isEmpty()) memo->pphrasefilter = phraseGroup;
    memo->setControlSource(source);
    memo->setCaption(caption);
    memo->setMinimumSize(480, 240);
    layout->addWidget(memo);
    auto* close = new QPushButton(QStringLiteral("離開"), w->form1());
    close->setObjectName("closebtn");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    PickWindow* dialog = w.get();
    // A text the memo refuses keeps the window open.
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog, memo] {
        // What was typed goes into the caller's buffer, saved with its document.
        if (dialog->form()->inputAllowed() && !memo->commit()) return;
        dialog->finish();
    });
    // Any mode but adding or editing opens the window idle, and leaving it then commits nothing.
    w->form()->setCondflag(mode == kAdding || mode == kEditing ? mode : kIdle);
    w->form()->refresh();
    return w;
}

}  // namespace zv::fw
