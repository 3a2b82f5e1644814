/*
 * Builds box declarations over a header view and connects a form's query, browse, print and
 * empty-box defaults to it. Queries leave their answer in an environment variable, which is reset
 * before the window opens and read after it closes; pick dialogs return theirs directly. The copy
 * functions look records up by the code in the header's current row, so that code has to be stored
 * before they are called.
 */
#include "docfields.h"

#include "framework/windows/browsewindow.h"
#include "framework/controls/cmdmenu.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/icons.h"
#include "framework/report/listprint.h"
#include "framework/registry/pickers.h"
#include "framework/windows/querywindow.h"
#include "framework/registry/windowregistry.h"

#include <QEvent>
#include <QLineEdit>

#include "schema/rv/rv.h"
#include "schema/st/rows.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"

namespace zv::reservations {

// With header "rsalc_v" and field "ctmno" the box is bound to "rsalc_v.ctmno". The picker, its
// table and its key travel as properties, as they do for a grid column.
fw::FieldSpec DocumentFields::key(const QString& name, const QString& caption, const QString& field, const QString& picker,
                                  const QString& table, const QString& tableKey, int row, int column, int width) const {
    return {.name = name, .caption = caption, .source = header + "." + field, .kind = fw::FieldKind::Key, .row = row,
            .column = column, .width = width, .props = {{"pshowform", picker}, {"pshowselect", table}, {"pshowkey", tableKey}}};
}

// Bound to the field that holds the code, not to a name field: the text comes from `list`.
fw::FieldSpec DocumentFields::name(const QString& name, const QString& caption, const QString& field, const fw::CodeList& list,
                                   int row, int column, int width) const {
    return {.name = name, .caption = caption, .source = header + "." + field, .kind = fw::FieldKind::Lookup, .row = row,
            .column = column, .width = width, .list = list};
}

// The mask keeps its colon in an empty box, whose text is then ":"; code testing for an empty time
// has to remove the colon first.
fw::FieldSpec DocumentFields::clock(const QString& name, const QString& caption, const QString& field, const QString& button,
                                    int row, int column) const {
    return {.name = name, .caption = caption, .source = header + "." + field, .row = row, .column = column, .width = 5,
            .props = {{"inputMask", "99:99"}},
            .button = {.name = button, .tip = QStringLiteral("點此鈕將出現時間輸入視窗"), .inputOnly = true,
                       .picture = &fw::clockIcon}};
}

// The property pshowonly is added only when wanted and is otherwise absent, not false.
fw::FieldSpec DocumentFields::money(const QString& name, const QString& caption, const QString& field, int row, int column,
                                    bool shownOnly) const {
    fw::FieldSpec f{.name = name, .caption = caption, .source = header + "." + field, .row = row, .column = column, .width = 14,
                    .props = {{"pdecimalsat", 252}}};
    if (shownOnly) f.props.insert("pshowonly", true);
    return f;
}

// The handlers outlive this call, so they hold `d` by value; the form is held by reference.
void wireLookups(fw::EntryForm& form, const DocumentLookups& d) {
    const QString header = form.spec().header;
    // The record chosen (the key's trailing blanks do not count), its lines from the top.
    auto show = [&form, d](const QString& picked, bool linesTop) {
        // Only the test is trimmed: the number goes to showRecord as it was chosen. With nothing
        // chosen the lines may still go to the top and the form is still refreshed.
        if (!picked.trimmed().isEmpty()) form.showRecord(picked);
        if (linesTop && !d.lines.isEmpty())
            if (db::Cursor* lines = form.session().cursor(d.lines)) lines->goTop();
        form.refresh();
    };
    form.bar()->seekprg = [&form, d, show] {
        // Overwrites an earlier choice, which would otherwise be read as the answer when the query
        // is left without choosing. The blanks trim to empty, so `show` keeps the document.
        env().set(d.queryVariable, QString(d.queryBlanks, ' '));
        fw::runQuery(d.query, &form);
        show(env().text(d.queryVariable), d.linesTopAfterQuery);
    };
    form.navigator()->browse = [&form, d, show] { show(fw::runBrowse(d.browse, form), true); };
    if (d.print.isEmpty()) return;
    form.bar()->printprg = [&form, d, header] {
        // The number has to be in the variable before the window opens on it. Afterwards the
        // header is made the current cursor again.
        env().set(d.printVariable, form.headerCursor().text(d.key));
        fw::openWindow(d.print, {fw::reportRights(form.pUserright)});
        form.session().select(header);
    };
}

// Rounds the sum once, not its parts: with 0 decimals, 1000.4 + 50.2 = 1050.6 gives 1051. The
// typed tax itself is not changed.
void totalWhenTaxTyped(fw::EntryForm& form, const QString& taxBox, int amountDecimals) {
    form.whenTyped(taxBox, [&form, amountDecimals] {
        const db::Cursor& h = form.headerCursor();
        form.storeValue(form.spec().header + ".tamount",
                        QVariant::fromValue((h.decimal("amount") + h.decimal("tax")).round(amountDecimals)));
        form.refresh();
    });
}

fw::ColumnSpec gridColumn(const QString& field, const QString& caption, int width, int decimalsAt) {
    return {field, caption, width, {}, decimalsAt};
}

// The cached statement is shared between calls, so it is reset after each one, and the name is
// taken before that, while its row is still current. A code not on file gives an empty name.
QVariant chargeItemName(const db::Cursor& line) {
    db::Statement& s = Runtime::instance().database()->cached("SELECT itemname FROM rc.costi WHERE itemno = ? LIMIT 1");
    s.bind(1, line.text("itemno").trimmed());
    const QString name = s.step() ? s.column(0).toString() : QString();
    s.reset();
    return name;
}

namespace {

// Fills its boxes as they are entered empty.
class EmptyBoxDefaults : public QObject {
public:
    // Controls are looked up once, here, so they must exist by now; a name without a bindable box
    // is skipped. A name in both lists is treated as a date.
    EmptyBoxDefaults(fw::EntryForm& form, const QStringList& dates, const QStringList& times) : QObject(&form), form_(form) {
        for (const QString& name : dates + times) {
            QWidget* w = form.control(name);
            auto* box = qobject_cast<QLineEdit*>(w);
            if (!box && w) box = w->findChild<QLineEdit*>("Text1");
            auto* bound = dynamic_cast<fw::Bindable*>(box);
            if (!bound) continue;
            boxes_.insert(box, {bound->controlSource(), dates.contains(name)});
            box->installEventFilter(this);
        }
    }

protected:
    // Returns false on every path, so the box still handles its own focus event.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::FocusIn || !form_.inputAllowed()) return false;
        const auto it = boxes_.constFind(o);
        auto* box = qobject_cast<QLineEdit*>(o);
        if (it == boxes_.constEnd() || !box || !box->text().remove(':').trimmed().isEmpty()) return false;
        const QString source = it->first;
        // "rsalc_v.rentdate" splits into the cursor rsalc_v and its field rentdate.
        db::Cursor* c = form_.session().cursor(source.section('.', 0, 0));
        if (!c || c->eof()) return false;
        const QString field = source.section('.', 1);
        // The field is tested as well as the box, so a value already in the row is not overwritten
        // when the box merely shows nothing.
        if (it->second && !c->date(field).isValid()) form_.storeValue(source, env().date("_xtoday"));
        if (!it->second && c->text(field).remove(':').trimmed().isEmpty())
            form_.storeValue(source, Clock::now().time().toString("HH:mm"));
        // Puts the stored value into the box before its text is sent on below.
        form_.refresh();
        // What the box was given counts as typed: leaving it runs its rules (the
        // days, the overtime, a date's number) as for a value the clerk typed.
        emit box->textEdited(box->text());
        return false;
    }

private:
    fw::EntryForm& form_;
    QHash<QObject*, std::pair<QString, bool>> boxes_;  // the box's field, and whether it is a date
};

}  // namespace

void fillWhenEnteredEmpty(fw::EntryForm& form, const QStringList& dateBoxes, const QStringList& timeBoxes) {
    // Owned by the form, its parent, which deletes it.
    new EmptyBoxDefaults(form, dateBoxes, timeBoxes);
}

// An empty code returns before the lookup, so it blanks nothing even with `blankWhenMissing`.
bool copyCustomer(db::Database& db, db::Cursor& header, const QStringList& fields, bool blankWhenMissing) {
    const QString ctmno = header.text("ctmno").trimmed();
    if (ctmno.isEmpty()) return false;
    const db::TableDef& ctm = schema::stTable("ctm");
    const auto row = schema::firstRow(db, ctm, {"ctmno"}, {ctmno});
    if (!row && !blankWhenMissing) return false;
    const QVariantList v = row ? schema::readFields(db, ctm, *row, fields) : QVariantList();
    // `v` is empty when there is no row, so it is indexed only when `row` is set. Blanking gives
    // sex the number 0 and the other fields an empty string.
    for (int i = 0; i < fields.size(); ++i)
        header.setValue(fields[i], row ? v[i] : (fields[i] == "sex" ? QVariant(0) : QVariant(QString())));
    return true;
}

// True means only that a code was there: one not on file also returns true, unlike in
// copyCustomer.
bool copyVehicle(db::Database& db, db::Cursor& header, const QStringList& fields) {
    const QString carno = header.text("carno").trimmed();
    if (carno.isEmpty()) return false;
    const db::TableDef& ctmr = *schema::rvDatabase().table("ctmr");
    if (const auto row = schema::firstRow(db, ctmr, {"carno"}, {carno})) {
        const QVariantList v = schema::readFields(db, ctmr, *row, fields);
        for (int i = 0; i < fields.size(); ++i) header.setValue(fields[i], v[i]);
    }
    return true;
}

QString queryCustomerCode(fw::StdForm& form) {
    env().set("cCtmno", QString(10, ' '));
    fw::runQuery("ctmsfmt", &form);
    return env().text("cCtmno").trimmed();
}

// A dialog closed without a choice answers kNoShow, which becomes empty here so that callers need
// only one test.
QString pickedTime(fw::StdForm& form) {
    env().set("cTime", QString());
    const QString time = fw::runPick("gettime", {}, &form).toString().trimmed();
    return time == fw::kNoShow ? QString() : time;
}

QString pickFromRows(fw::StdForm& form, const fw::RowQuery& query, const QString& list, const QString& header) {
    std::unique_ptr<db::Cursor> rows = fw::selectRows(tempfile("C"), query);
    if (rows->eof()) {
        msgbox(QStringLiteral("S 查無資料"));
        return {};
    }
    // The alias is kept because `rows` is null once the session has taken the cursor; it is needed
    // to select the rows for the list and to close them afterwards.
    const QString alias = rows->alias();
    form.session().add(std::move(rows));
    form.session().select(alias);
    const QString answer = fw::runPick(list, {}, &form).toString().trimmed();
    form.session().close(alias);
    form.session().select(header);
    return answer == fw::kNoShow ? QString() : answer;
}

}  // namespace zv::reservations
