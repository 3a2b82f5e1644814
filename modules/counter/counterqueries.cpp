/*
 * Runs the rental desk's four search windows (reservations, rentals, returns and a combined rental
 * history) from one set of query definitions. A definition's column list supplies, in a single
 * order, the SELECT list, the fields of the result cursor and the columns of the grid. The form's
 * constructor fills a one-row criteria cursor from the values the counter hands over, binds the
 * entry boxes to it and queues a first query. Each query turns that row into criteria, refills the
 * result cursor and reloads the grid. In the history window a double-click on a claims or tickets
 * total reads that rental's documents into a second, short-lived cursor and shows them in a
 * dialog.
 */
#include "counterqueries.h"
#include "deskform.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/guard.h"
#include "framework/controls/keyfields.h"

#include "schema/rc/rc.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::counter {

namespace {

// The entry boxes name their source through this alias, as in "criteria.ctmno", so the cursor and
// the control sources must keep using the same constant.
const QString kCriteria = QStringLiteral("criteria");

// One result column, described once for the SQL, the cursor and the grid. Its position in the list
// matters: the i-th expression is read back with the i-th field definition.
struct Column {
    QString expr;      // the SQL expression over the query's tables
    db::FieldDef def;  // the result field (a source field's type, renamed)
    QString caption;   // empty: not shown
    int width = 0;
    int decimalsAt = 0;
};

// Copies the schema's field definition, so type and size follow the table. The new name keeps
// fields apart when one source field serves several columns: routp's "tamount" appears in the
// history as "tottamo", "totpay" and "totamo".
db::FieldDef fieldOf(const QString& table, const QString& field, const QString& as = {}) {
    db::FieldDef f = schema::rcTable(table).field(field);
    if (!as.isEmpty()) f.name = as;
    return f;
}

// For a plain table field, which keeps its own name in the result. Computed, renamed or
// null-guarded columns are written out as braces instead.
Column col(const QString& alias, const QString& table, const QString& field, const QString& caption, int width = 0,
           int decimalsAt = 0) {
    return {alias + "." + field, fieldOf(table, field), caption, width, decimalsAt};
}

// The main table must carry the alias "r" in every definition: the customer and plate criteria and
// the final sort key are written against it.
struct QueryDef {
    QString name, caption;
    QString from;        // FROM and joins
    QString date;        // the period's field
    // Either "r" or the alias of a joined table. The returns take brand and model from the rental
    // they refer to, so theirs is "o".
    QString brandAlias;  // whose brand and model the criteria compare
    QString order;
    QVector<Column> columns;
};

// Reservations and rentals share these fields under the same names; only the document number's
// field and two captions differ. The expressions use the alias "r", which the caller's FROM has to
// define.
QVector<Column> documentColumns(const QString& table, const QString& numberCaption, const QString& numberField,
                                const QString& dateCaption) {
    const QString a = "r";
    return {col(a, table, "rentdate", dateCaption, 10),
            col(a, table, numberField, numberCaption, 15),
            col(a, table, "ctmname", QStringLiteral("客戶名稱"), 16),
            col(a, table, "tel1", QStringLiteral("電話"), 12),
            col(a, table, "mobtel", QStringLiteral("行動電話"), 12),
            col(a, table, "retdate", QStringLiteral("預還日期"), 10),
            col(a, table, "carno", QStringLiteral("車號"), 10),
            col(a, table, "carbrand", QStringLiteral("廠牌"), 12),
            col(a, table, "carsize", QStringLiteral("車型"), 12),
            col(a, table, "amount", QStringLiteral("金額小計"), 14, 252),
            col(a, table, "tax", QStringLiteral("稅金"), 10),
            col(a, table, "tamount", QStringLiteral("總計金額"), 14, 252)};
}

// The definitions are function-local statics, all built on the first call whatever kind is asked
// for, so the returned reference stays valid and callers may hold on to it. A kind not listed in
// the switch gets the history.
const QueryDef& definition(CounterQueryKind kind) {
    static const QueryDef reservations{
        "chkrsalc",
        QStringLiteral("預約查詢"),
        "rc.rsalc r",
        "r.rentdate",
        "r",
        "r.rentdate",
        documentColumns("rsalc", QStringLiteral("預約單號"), "rsalcno", QStringLiteral("預約日期"))};
    static const QueryDef rentals{"chkroutp",
                                  QStringLiteral("出租查詢"),
                                  "rc.routp r",
                                  "r.rentdate",
                                  "r",
                                  "r.rentdate",
                                  documentColumns("routp", QStringLiteral("租車單號"), "tradeno", QStringLiteral("出租日期"))};
    // One row per return and extra-charge item: a return with three rcitem rows is listed three
    // times, and one without any still appears once, with blank item texts and a zero amount. The
    // charge's name comes from a subselect with LIMIT 1, so a repeated item number in costi cannot
    // add rows.
    static const QueryDef returns{
        "chkretcar",
        QStringLiteral("還車查詢"),
        "rc.retcar r LEFT JOIN rc.routp o ON o.tradeno = r.otradeno LEFT JOIN rc.rcitem i ON i.tradeno = r.tradeno",
        "r.tradedate",
        "o",
        "r.tradedate",
        {col("r", "retcar", "tradedate", QStringLiteral("還車日期"), 10),
         col("r", "retcar", "tradeno", QStringLiteral("還車單號"), 15),
         col("r", "retcar", "ctmname", QStringLiteral("客戶名稱"), 16),
         col("r", "retcar", "tel1", QStringLiteral("電話"), 12),
         col("r", "retcar", "mobtel", QStringLiteral("行動電話"), 12),
         col("r", "retcar", "otradeno", QStringLiteral("租車單號"), 15),
         col("r", "retcar", "carno", QStringLiteral("車號"), 10),
         {"ifnull(o.carbrand, '')", fieldOf("routp", "carbrand"), QStringLiteral("廠牌"), 12},
         {"ifnull(o.carsize, '')", fieldOf("routp", "carsize"), QStringLiteral("車型"), 12},
         {"ifnull((SELECT c.itemname FROM rc.costi c WHERE c.itemno = i.itemno LIMIT 1), '')", fieldOf("costi", "itemname"),
          QStringLiteral("加收費用"), 14},
         {"ifnull(i.gamount, 0)", fieldOf("rcitem", "gamount"), QStringLiteral("加收總價"), 14, 252},
         {"ifnull(i.addnote, '')", fieldOf("rcitem", "addnote"), QStringLiteral("加收原因"), 20},
         {"ifnull(i.itemno, '')", fieldOf("rcitem", "itemno"), {}}}};
    // Several returns, claims and tickets of one rental multiply each other in these joins: one
    // return, two claims and three tickets give 1 x 2 x 3 = 6 rows. The claim and ticket totals
    // are therefore summed in subselects over their own tables; a sum over the joined rows would
    // count amounts repeatedly. The closed/not closed texts look for an open document, so a rental
    // with no tickets or claims reads as fully closed. For the money, a total of 1000 with 600
    // paid and 100 discount shows 700 as paid and 300 as outstanding.
    static const QueryDef history{
        "chkrenret",
        QStringLiteral("租還查詢"),
        "rc.routp r LEFT JOIN rc.retcar t ON t.otradeno = r.tradeno LEFT JOIN rc.rcdebt d ON d.otradeno = r.tradeno "
        "LEFT JOIN rc.rpunish p ON p.otradeno = r.tradeno",
        "r.rentdate",
        "r",
        "r.ctmname",
        {col("r", "routp", "ctmname", QStringLiteral("客戶名稱"), 16),
         col("r", "routp", "tel1", QStringLiteral("電話"), 12),
         col("r", "routp", "carno", QStringLiteral("租借車號"), 10),
         col("r", "routp", "mobtel", QStringLiteral("行動電話"), 12),
         {"r.tamount", fieldOf("routp", "tamount", "tottamo"), QStringLiteral("出租應收金額"), 14, 252},
         {"r.moneypay + r.discount", fieldOf("routp", "tamount", "totpay"), QStringLiteral("出租已付金額"), 14, 252},
         {"r.tamount - r.moneypay - r.discount", fieldOf("routp", "tamount", "totamo"), QStringLiteral("出租未收金額"), 14, 252},
         col("r", "routp", "carbrand", QStringLiteral("廠牌"), 12),
         col("r", "routp", "carsize", QStringLiteral("車型"), 12),
         col("r", "routp", "carcap", QStringLiteral("排氣量"), 8),
         col("r", "routp", "tradeno", QStringLiteral("租車單號"), 15),
         col("r", "routp", "rentdate", QStringLiteral("租車日期"), 10),
         {"ifnull(t.tradedate, '')", fieldOf("retcar", "tradedate", "rtradedate"), QStringLiteral("還車日期"), 10},
         {"ifnull(t.tamount, 0)", fieldOf("retcar", "tamount", "rtamount"), QStringLiteral("還車應收金額"), 14, 252},
         {"ifnull((SELECT sum(x.punamo) FROM rc.rpunish x WHERE x.otradeno = r.tradeno), 0)", fieldOf("rpunish", "punamo"),
          QStringLiteral("違規總金額"), 14, 252},
         {"CASE WHEN EXISTS (SELECT 1 FROM rc.rpunish x WHERE x.otradeno = r.tradeno AND x.okmark = 0) "
          "THEN '未完全結案' ELSE '完全結案' END",
          db::FieldDef{"atvmemo", db::FieldType::Char, 150, 0}, QStringLiteral("罰單結案狀況"), 12},
         {"ifnull(d.tradeno, '')", fieldOf("rcdebt", "tradeno", "ctradeno"), QStringLiteral("索賠單號"), 15},
         {"ifnull((SELECT sum(x.tamount) FROM rc.rcdebt x WHERE x.otradeno = r.tradeno), 0)",
          fieldOf("rcdebt", "tamount", "ctamount"), QStringLiteral("索賠總金額"), 14, 252},
         {"CASE WHEN EXISTS (SELECT 1 FROM rc.rcdebt x WHERE x.otradeno = r.tradeno AND x.clsmark = 0) "
          "THEN '未完全結案' ELSE '完全結案' END",
          db::FieldDef{"debtrem", db::FieldType::Char, 100, 0}, QStringLiteral("索賠結案狀況"), 12},
         {"ifnull(t.tradeno, '')", fieldOf("retcar", "tradeno", "rtradeno"), {}},
         {"ifnull(p.tradeno, '')", fieldOf("rpunish", "tradeno", "ptradeno"), {}}}};
    switch (kind) {
    case CounterQueryKind::Reservations: return reservations;
    case CounterQueryKind::Rentals: return rentals;
    case CounterQueryKind::Returns: return returns;
    default: return history;
    }
}

QString iso(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(""); }

}  // namespace

// Keeps the definition's column order, because runCounterQuery appends its rows by position. A
// cursor for the results must be built from this list for the same kind.
QVector<db::FieldDef> counterQueryFields(CounterQueryKind kind) {
    QVector<db::FieldDef> out;
    for (const Column& c : definition(kind).columns) out << c.def;
    return out;
}

// Replaces the contents of `result`, leaves it on its first row and returns the number of rows
// read. The cursor must have the fields of counterQueryFields for the same kind. Empty text
// criteria add no condition, whereas the period always applies.
int runCounterQuery(db::Database& db, CounterQueryKind kind, const QueryCriteria& c, db::Cursor& result) {
    const QueryDef& q = definition(kind);
    QStringList exprs;
    for (const Column& col : q.columns) exprs << col.expr;
    // Texts are compared over the typed characters: a code or number also selects
    // every longer one that begins with it; a name is found anywhere in the stored one.
    QString where = QString("%1 BETWEEN ?1 AND ?2").arg(q.date);
    // These two take ?1 and ?2, so further criteria are numbered from ?3 on.
    QVariantList params = {iso(c.from), iso(c.to)};
    // Appends the value first, so the list's size is its parameter number. Every "?" in the
    // condition becomes that same number, which lets one bound value serve twice: with a customer
    // code as the first criterion, the text becomes "substr(r.ctmno, 1, length(?3)) = ?3". The
    // typed value is bound and never becomes part of the SQL text.
    auto add = [&](const QString& condition, const QString& value) {
        params << value;
        where += " AND " + QString(condition).replace("?", "?" + QString::number(params.size()));
    };
    const QString a = q.brandAlias;
    // A customer code overrides the name: when both are filled in, the name is not compared at
    // all.
    if (!c.ctmno.isEmpty()) add("substr(r.ctmno, 1, length(?)) = ?", c.ctmno);
    else if (!c.ctmname.isEmpty()) add("instr(r.ctmname, ?) > 0", c.ctmname);
    // A plate number likewise overrides brand and model, which count only while the plate is
    // empty.
    if (!c.carno.isEmpty()) {
        add("substr(r.carno, 1, length(?)) = ?", c.carno);
    } else {
        // The ifnull matters for the returns, where brand and model come from a LEFT JOIN. A
        // return without a matching rental has an empty brand there, so it drops out as soon as a
        // brand is asked for.
        if (!c.carbrand.isEmpty()) add(QString("substr(ifnull(%1.carbrand, ''), 1, length(?)) = ?").arg(a), c.carbrand);
        if (!c.carsize.isEmpty()) add(QString("substr(ifnull(%1.carsize, ''), 1, length(?)) = ?").arg(a), c.carsize);
    }
    // The record number as last sort key gives rows with the same date or customer name a fixed
    // order from one query to the next.
    db::Statement s = db.prepare(
        QString("SELECT %1 FROM %2 WHERE %3 ORDER BY %4, r.%5").arg(exprs.join(", "), q.from, where, q.order, db::kRecnoColumn));
    // SQL parameters count from 1, the list from 0.
    for (int i = 0; i < params.size(); ++i) s.bind(i + 1, params[i]);
    // Cleared only after the statement is prepared and bound, so an exception thrown up to that
    // point would leave the previous list in place.
    result.clear();
    int n = 0;
    while (s.step()) {
        QVector<QVariant> row;
        for (int i = 0; i < q.columns.size(); ++i) row << s.columnAs(i, q.columns[i].def);
        result.appendRead(row);
        ++n;
    }
    result.goTop();
    return n;
}

CounterQueryForm::CounterQueryForm(CounterQueryKind kind, QWidget* parent)
    : StdForm(definition(kind).name, definition(kind).caption, false, parent), kind_(kind) {
    const QueryDef& q = definition(kind);
    QVector<db::FieldDef> criteriaFields = {{"xbeginno", db::FieldType::Date, 8, 0}, {"xendno", db::FieldType::Date, 8, 0},
                                            {"ctmno", db::FieldType::Char, 10, 0},   {"ctmname", db::FieldType::Char, 50, 0},
                                            {"carno", db::FieldType::Char, 10, 0},   {"carbrand", db::FieldType::Char, 25, 0},
                                            {"carsize", db::FieldType::Char, 150, 0}};
    // The alias is fixed, so a cursor still open under it is closed before the new one is added.
    // The row must then be appended before any value can be set, and the boxes below are bound to
    // that row.
    session().close(kCriteria);
    session().add(std::make_unique<db::Cursor>(kCriteria, criteriaFields));
    db::Cursor& cr = *session().cursor(kCriteria);
    cr.append();
    const QDate date = deskDate();
    // The history starts without a beginning date; the other kinds begin and end on the desk's
    // date and so open on that single day.
    cr.setValue("xbeginno", kind == CounterQueryKind::History ? QDate() : date);
    cr.setValue("xendno", date);
    cr.setValue("ctmno", env().text("lcCtmno").trimmed());
    cr.setValue("ctmname", env().text("lcCtmname").trimmed());
    cr.setValue("carno", env().text("lcCarno").trimmed());
    cr.setValue("carbrand", env().text("lcCarbrand").trimmed());
    cr.setValue("carsize", env().text("lcCarsize").trimmed());
    alias_ = tempfile("C");
    session().add(std::make_unique<db::Cursor>(alias_, counterQueryFields(kind)));

    auto* layout = new QVBoxLayout(form1());
    auto* g = new QGridLayout;
    int cell = 0;
    // Lays out four caption/control pairs per row, each pair taking two grid columns. The fifth
    // pair has cell 4, which gives row 1, columns 0 and 1.
    auto place = [&](const QString& caption, QWidget* w) {
        g->addWidget(new QLabel(caption, form1()), cell / 4, (cell % 4) * 2, Qt::AlignRight);
        g->addWidget(w, cell / 4, (cell % 4) * 2 + 1);
        ++cell;
    };
    auto text = [&](const QString& name, const QString& caption, const QString& field) {
        auto* t = new fw::BoundLineEdit(form1(), name);
        t->setControlSource(kCriteria + "." + field);
        t->setCaption(caption);
        place(caption, t);
    };
    // The key box has a label of its own, hidden here because `place` adds the caption as a
    // separate label in the grid.
    auto key = [&](const QString& name, const QString& caption, const QString& field, const QString& picker, const QString& table,
                   const QString& order) {
        auto* k = new fw::FGetKey(form1(), name, caption);
        k->label1()->hide();
        k->pshowform = picker;
        k->pshowselect = table;
        k->pshoworder = order;
        k->pshowkey = field;
        k->text1()->setControlSource(kCriteria + "." + field);
        k->text1()->setCaption(caption);
        place(caption, k);
    };
    text("xbeginno", QStringLiteral("查詢期間 從"), "xbeginno");
    text("xendno", QStringLiteral("至"), "xendno");
    key("Fgetkey1", QStringLiteral("客戶代號"), "ctmno", "seekctm", "ctm", "ctmn");
    text("Getkey1", QStringLiteral("客戶名稱"), "ctmname");
    key("Fgetkey2", QStringLiteral("車牌號碼"), "carno", "seekctmr", "ctmr", "ctmrn");
    text("Getkey3", QStringLiteral("車輛廠牌"), "carbrand");
    text("Getkey2", QStringLiteral("車型"), "carsize");
    layout->addLayout(g);
    auto* buttons = new QHBoxLayout;
    auto* run = new QPushButton(QStringLiteral("查詢資料"), form1());
    run->setObjectName("Scmdbtn3");
    auto* done = new QPushButton(QStringLiteral("結束作業"), form1());
    done->setObjectName("Scmdbtn7");
    buttons->addWidget(run);
    // Takes a row out of the list only; the next query brings it back.
    auto* drop = new QPushButton(QStringLiteral("刪除一行"), form1());
    drop->setObjectName("Delbtn");
    drop->setToolTip(QStringLiteral("刪除一行"));
    buttons->addWidget(drop);
    buttons->addStretch();
    buttons->addWidget(done);
    layout->addLayout(buttons);
    grid_ = new fw::CursorGrid(form1(), "Grid1");
    QVector<fw::ColumnSpec> columns;
    QVector<int> hidden;
    for (int i = 0; i < q.columns.size(); ++i) {
        const Column& c = q.columns[i];
        // A column without a caption is still bound, under its field name, and hidden after the
        // bind. The grid's column list thus keeps the same positions as the definition's.
        columns.push_back({c.def.name, c.caption.isEmpty() ? c.def.name : c.caption, c.width, {}, c.decimalsAt});
        if (c.caption.isEmpty()) hidden << i;
    }
    grid_->bind(alias_, columns);
    for (int i : hidden) grid_->hideColumn(i);
    layout->addWidget(grid_, 1);
    connect(run, &QPushButton::clicked, this, [this] { fw::guarded(this, QStringLiteral("查詢資料"), [this] { query(); }); });
    connect(done, &QPushButton::clicked, this, [this] { release(); });
    connect(drop, &QPushButton::clicked, this, [this] {
        fw::guarded(this, QStringLiteral("刪除一行"), [this] {
            // With an empty list there is no current row to delete.
            if (result().eof()) return;
            result().deleteRow();
            grid_->reload();
        });
    });
    connect(grid_, &fw::CursorGrid::cellDoubleClicked, this,
            [this](int row, int column) { fw::guarded(this, windowTitle(), [&] { drillDown(row, column); }); });
    setCondflag(fw::kEditing);
    resize(1100, 600);
    refresh();
    // Queued, so the first query runs from the event loop after the constructor has returned; its
    // "no data" message would otherwise open while the window is still being built. With the form
    // as context object, Qt drops the call if the form is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { fw::guarded(this, windowTitle(), [this] { query(); }); }, Qt::QueuedConnection);
}

// Looks the cursor up by alias on each call; the session holds it, not the form.
db::Cursor& CounterQueryForm::result() { return *session().cursor(alias_); }

// The values are positional and must follow the order of QueryCriteria's members. Trimming makes a
// box with only spaces count as empty, and keeps a trailing space from being compared as a typed
// character: "A01 " would otherwise not find "A01".
QueryCriteria CounterQueryForm::criteria() {
    db::Cursor& c = *session().cursor(kCriteria);
    return {c.date("xbeginno"),          c.date("xendno"),          c.text("ctmno").trimmed(),
            c.text("ctmname").trimmed(), c.text("carno").trimmed(), c.text("carbrand").trimmed(),
            c.text("carsize").trimmed()};
}

void CounterQueryForm::query() {
    // The criteria are read from the cursor, not from the boxes, so input still pending in the
    // focused box has to be committed first. If that is refused, the present list stays as it is.
    if (!fw::commitFocusedInput(this)) return;
    const int n = runCounterQuery(database(), kind_, criteria(), result());
    // Comes before the message, so a search without hits shows an empty grid behind it and not the
    // previous rows.
    grid_->reload();
    if (n == 0) {
        msgbox(QStringLiteral("W無此期間資料"));
        if (QWidget* done = form1()->findChild<QWidget*>("Scmdbtn7")) done->setFocus();
    }
}

// A double-click on a rental's claims or tickets total lists them.
void CounterQueryForm::drillDown(int, int column) {
    // Works on the result cursor's current row; the row number passed by the grid is not used.
    if (kind_ != CounterQueryKind::History || result().eof()) return;
    // The grid's column numbers run one ahead of the specs, so column 1 is the first spec. For an
    // index outside the list, `value` returns a default spec, whose field matches neither total,
    // and nothing opens.
    const QString field = grid_->columnSpecs().value(column - 1).field;
    const bool claims = field == "ctamount";
    if (!claims && field != "punamo") return;
    const QString table = claims ? "rcdebt" : "rpunish";
    // Both variants keep the same five slots: number, date, amount, text, closed mark. The
    // captions and the settings chosen by index further down (amount at 2, wide text at 3, check
    // box at 4) rely on that order.
    const QStringList fields = claims ? QStringList{"tradeno", "datadate", "tamount", "debtrem", "clsmark"}
                                      : QStringList{"tradeno", "datadate", "punamo", "atvmemo", "okmark"};
    const QStringList captions =
        claims ? QStringList{QStringLiteral("索賠單號"), QStringLiteral("建檔日期"), QStringLiteral("索賠金額"),
                             QStringLiteral("索賠原因"), QStringLiteral("索賠結案")}
               : QStringList{QStringLiteral("罰單單號"), QStringLiteral("接單日期"), QStringLiteral("違規金額"),
                             QStringLiteral("舉發事實"), QStringLiteral("違規結案")};
    QVector<db::FieldDef> defs;
    for (const QString& f : fields) defs << fieldOf(table, f);
    const QString alias = tempfile("C");
    auto rows = std::make_unique<db::Cursor>(alias, defs);
    db::Statement s = database().prepare(
        QString("SELECT %1 FROM rc.%2 WHERE otradeno = ?1 ORDER BY %3").arg(fields.join(", "), table, db::kRecnoColumn));
    s.bind(1, result().text("tradeno"));
    while (s.step()) {
        QVector<QVariant> row;
        for (int i = 0; i < defs.size(); ++i) row << s.columnAs(i, defs[i]);
        rows->appendRead(row);
    }
    // A zero total has no documents behind it as a rule, so no dialog opens. The cursor has not
    // been handed to the session yet and is freed with its pointer.
    if (rows->count() == 0) return;
    rows->goTop();
    // After the move `rows` is empty, so positioning on the first row had to come before it. From
    // here on the cursor is reached through its alias.
    session().add(std::move(rows));
    QDialog dialog(this);
    dialog.setObjectName(claims ? "lookrcdebt2" : "lookrpu2");
    dialog.setWindowTitle(claims ? QStringLiteral("索賠單據瀏覽") : QStringLiteral("罰單資料瀏覽視窗"));
    auto* v = new QVBoxLayout(&dialog);
    auto* list = new fw::CursorGrid(&dialog, "Grid1");
    QVector<fw::ColumnSpec> columns;
    for (int i = 0; i < fields.size(); ++i)
        columns.push_back({.field = fields[i],
                           .caption = captions[i],
                           .width = i == 3 ? 30 : 12,
                           .decimalsAt = i == 2 ? 252 : 0,
                           .check = i == 4});
    list->bind(alias, columns);
    v->addWidget(list);
    auto* ok = new QPushButton(QStringLiteral("確定"), &dialog);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(list, &fw::CursorGrid::cellDoubleClicked, &dialog, &QDialog::accept);
    v->addWidget(ok);
    dialog.resize(700, 300);
    Interaction::current().exec(dialog, dialog.objectName());
    // The cursor serves just this dialog, so it is closed once the dialog ends; each further
    // double-click reads the documents afresh.
    session().close(alias);
}

// The arguments stay empty because the constructor itself picks up the handed-over values and
// queues the first query.
QWidget* openCounterQuery(CounterQueryKind kind) { return fw::openWindowSet(new CounterQueryForm(kind), {}, true); }

}  // namespace zv::counter
