/*
 * Builds the dialog that finds a repair order, either by its number or through a list of orders
 * matching a period, a plate and an owner. Confirming puts the number into the environment
 * variable kChosenOrder; if it is blank, findOrders fills a temporary cursor and the result list
 * runs on it. The caller reads the answer from that variable, so each way of leaving the dialog by
 * its buttons sets it. The registration at the end ties the window and the list to their names.
 */
#include "repairquery.h"

#include "repaircontext.h"

#include "framework/controls/keyfields.h"
#include "framework/document/docparts.h"
#include "framework/controls/pickers.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/stdforms.h"

#include "services/db/schema.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/runtime.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace zv::repairs {

namespace {

// Drives both the cursor's fields and the statement's columns in findOrders. The owner name is
// inserted there at index 5, right after ctmno, so a change among the first five names moves it.
const QStringList kListed{"tradeno",  "tradedate", "intime", "carno",    "ctmno",  "recpno",  "foutdate",
                          "fouttime", "tamount",   "tax",    "monthsec", "rvdest", "rvkindno"};

// Looks the owner up through the plate and gives an empty text when the vehicle is not registered,
// which callers use as the sign for not found.
QString ownerOf(db::Database& db, const QString& carno) {
    const QVariantList v = fw::recordFields(db, "ctmr", {"carno"}, {carno}, {"ctmname"});
    return v.isEmpty() ? QString() : v[0].toString().trimmed();
}

fw::BGetKey* keyBox(QWidget* parent, const QString& name, const QString& picker, const QString& table, const QString& key) {
    auto* box = new fw::BGetKey(parent, name);
    box->pshowform = picker;
    box->pshowselect = table;
    box->pshowkey = key;
    return box;
}

// Builds the window and wires its fields. The widgets belong to the form, so the handlers can hold
// plain pointers to them for as long as the window exists.
std::unique_ptr<fw::PickWindow> makeQuery(const QVariantList&, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("stdforms", QStringLiteral("車輛進廠查詢處理"), false, parent);
    fw::StdForm* f = w->form();
    f->setCondflag(fw::kEditing);
    auto* grid = new QGridLayout(w->form1());
    auto label = [&](const QString& text, int row, int column) { grid->addWidget(new QLabel(text, w->form1()), row, column); };
    label(QStringLiteral("進廠單號"), 0, 0);
    fw::BGetKey* number = keyBox(w->form1(), "Text1", kOrderPicker, "outrv", "tradeno");
    grid->addWidget(number, 0, 1, 1, 3);
    label(QStringLiteral("車牌號碼"), 1, 0);
    fw::BGetKey* plate = keyBox(w->form1(), "Text2", "seekctmr", "ctmr", "carno");
    grid->addWidget(plate, 1, 1, 1, 3);
    label(QStringLiteral("車主名稱"), 2, 0);
    auto* owner = new QLineEdit(w->form1());
    owner->setObjectName("Text3");
    owner->setMaxLength(60);
    grid->addWidget(owner, 2, 1, 1, 3);
    label(QStringLiteral("進廠日期  從"), 3, 0);
    // Both ends of the period start at the environment's _xtoday, so a query left untouched covers
    // that single day.
    auto* from = new QLineEdit(dtoc(env().date("_xtoday")), w->form1());
    from->setObjectName("Text4");
    grid->addWidget(from, 3, 1);
    label(QStringLiteral("至"), 3, 2);
    auto* to = new QLineEdit(dtoc(env().date("_xtoday")), w->form1());
    to->setObjectName("Text5");
    grid->addWidget(to, 3, 3);
    auto* stillIn = new QCheckBox(QStringLiteral("未出廠明細"), w->form1());
    stillIn->setObjectName("Check1");
    grid->addWidget(stillIn, 4, 1);
    db::Database& db = f->database();

    // An order number fills the rest from the order and locks the plate and dates.
    fw::onAction(number, &QLineEdit::editingFinished, w.get(), [=, &db] {
        const QString no = number->text().trimmed();
        // The number decides alone once it is given, so the plate and the dates are open only
        // while it is blank. Clearing the number opens them again and leaves their texts as they
        // are.
        for (QWidget* b : {static_cast<QWidget*>(plate), static_cast<QWidget*>(from), static_cast<QWidget*>(to)})
            b->setEnabled(no.isEmpty());
        if (no.isEmpty()) return;
        const QVariantList o = fw::recordFields(db, "outrv", {"tradeno"}, {no}, {"carno", "tradedate"});
        // For a number not on file the record is empty, and value(0) then gives an empty text
        // instead of reading out of range.
        plate->setText(o.value(0).toString().trimmed());
        // Setting the plate has already run ownerFromPlate, but that keeps the old name when it
        // finds none. This assignment clears the owner in that case.
        owner->setText(o.isEmpty() ? QString() : ownerOf(db, o[0].toString()));
        from->setText(o.isEmpty() ? QString() : dtoc(o[1].toDate()));
        to->setText(from->text());
    });
    auto ownerFromPlate = [=, &db] {
        const QString name = ownerOf(db, plate->text().trimmed());
        // An unknown or half-typed plate keeps the owner text, so a name typed as a search term is
        // not wiped.
        if (!name.isEmpty()) owner->setText(name);
    };
    // Reacts to text set by code as well, such as the plate filled in from an order, which
    // editingFinished alone would miss.
    fw::onAction(plate, &QLineEdit::textChanged, w.get(), ownerFromPlate);
    fw::onAction(plate, &QLineEdit::editingFinished, w.get(), ownerFromPlate);

    fw::PickWindow* dialog = w.get();
    grid->addLayout(fw::confirmAndQuit(
                        w->form1(), dialog,
                        [=, &db] {
                            // Cut or padded to exactly ten characters, the width of the other
                            // answers: a number of five characters gets five trailing blanks.
                            const QString no = number->text().left(10).leftJustified(10);
                            // Set before the branch, so a blank number is stored too and no
                            // earlier choice remains; the result list then writes the same
                            // variable.
                            env().set(kChosenOrder, no);
                            if (!no.trimmed().isEmpty()) {
                                dialog->finish();
                                return;
                            }
                            db::DataSession& s = f->session();
                            db::DataSession::SelectGuard guard(s);
                            // A generated alias keeps this cursor from clashing with one the
                            // session already has open.
                            const QString alias = tempfile("C");
                            s.add(findOrders(db, alias,
                                             {ctod(from->text()), ctod(to->text()), plate->text().trimmed(),
                                              owner->text().trimmed(), stillIn->isChecked()}));
                            // The cursor has to be selected before the list runs, and it is closed
                            // only after the list has returned.
                            s.select(alias);
                            fw::runResultList("lookoutrv", dialog);
                            s.close(alias);
                            dialog->finish();
                        },
                        [=] {
                            // Padded like a real number, so a caller that compares it must allow
                            // for the trailing blanks.
                            env().set(kChosenOrder, QString(fw::kNoShow).leftJustified(10));
                            dialog->finish();
                        }),
                    5, 0, 1, 4);
    return w;
}

// Supplies defaults for width and decimals, so plain columns need only a field and a caption.
fw::ColumnSpec queryColumn(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return fw::gridColumn(field, caption, width, decimalsAt);
}

}  // namespace

// Builds the field list and the column list side by side. Rows are read by position, so the two
// must stay equal in length and order.
std::unique_ptr<db::Cursor> findOrders(db::Database& db, const QString& alias, const OrderCriteria& c) {
    const db::TableDef& outrv = *db::Catalog::global().table("outrv");
    QVector<db::FieldDef> fields;
    QStringList columns;
    for (const QString& f : kListed) {
        fields << outrv.field(f);
        columns << "o." + f;
    }
    fields.insert(5, db::C("ctmname", 50));
    // The left join keeps orders whose plate is not registered; their owner would be null and is
    // turned into an empty text.
    columns.insert(5, "COALESCE(v.ctmname, '')");
    // Texts typed are bound, never part of the statement.
    QString sql = QString(
                      "SELECT %1 FROM rv.outrv o LEFT JOIN rv.ctmr v ON v.carno = o.carno "
                      "WHERE o.tradedate >= ?1 AND o.tradedate <= ?2")
                      .arg(columns.join(", "));
    // The parameters are numbered, so a clause can be left out without shifting the others: a
    // search by owner alone uses ?1, ?2 and ?4. The binds below must follow the same conditions.
    if (!c.carno.isEmpty()) sql += " AND o.carno = ?3";
    // Because instr looks for a literal part, a percent sign or underscore typed by the user is no
    // wildcard.
    if (!c.ownerName.isEmpty()) sql += " AND v.carno IS NOT NULL AND instr(v.ctmname, ?4) > 0";
    if (c.stillIn) sql += " AND o.foutdate = ''";
    sql += " ORDER BY o.tradedate, o.tradeno";
    db::Statement s = db.prepare(sql);
    // Dates are compared as ISO text, where text order is also calendar order, and both ends of
    // the period are included.
    s.bind(1, c.from.isValid() ? c.from.toString(Qt::ISODate) : QString());
    s.bind(2, c.to.isValid() ? c.to.toString(Qt::ISODate) : QString());
    if (!c.carno.isEmpty()) s.bind(3, c.carno);
    if (!c.ownerName.isEmpty()) s.bind(4, c.ownerName);
    auto out = std::make_unique<db::Cursor>(alias, fields);
    while (s.step()) {
        QVector<QVariant> row;
        for (int i = 0; i < fields.size(); ++i) row << s.columnAs(i, fields[i]);
        out->appendRead(row);
    }
    out->goTop();
    return out;
}

void registerRepairQuery() {
    fw::registerPicker("outrvsfmt", &makeQuery);
    // Shows part of the cursor that findOrders fills; ctmno, recpno, tax and monthsec are fetched
    // but have no column here. A column added here must also be a field of that cursor.
    fw::registerResultList(
        {.name = "lookoutrv",
         .caption = QStringLiteral("進廠維修單據查詢視窗"),
         .columns = {queryColumn("tradeno", QStringLiteral("進廠單號")), queryColumn("tradedate", QStringLiteral("進廠日期")),
                     queryColumn("intime", QStringLiteral("進廠時間")), queryColumn("carno", QStringLiteral("車牌號碼")),
                     queryColumn("ctmname", QStringLiteral("車主名稱"), 16),
                     queryColumn("tamount", QStringLiteral("應收帳款"), 12, 252),
                     queryColumn("rvdest", QStringLiteral("保養目的"), 20), queryColumn("rvkindno", QStringLiteral("保養類別")),
                     queryColumn("foutdate", QStringLiteral("出廠日期")), queryColumn("fouttime", QStringLiteral("出廠時間"))},
         .quitAnswer = QString(10, ' '),
         .writesVariable = kChosenOrder});
}

}  // namespace zv::repairs
