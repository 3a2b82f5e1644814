/*
 * Describes the entry form of a vehicle return in one static specification (boxes, charge-line
 * grid, derived values, delete hook) and adds the window that runs it. A rental is copied into the
 * document by the take-over; overtime, line amounts and totals then follow as derived rules
 * whenever a field they depend on changes. The save takes three steps that build on each other:
 * prepareSave cleans and totals the lines, checkAndStamp refuses or stamps the header and
 * remembers the rental stored before, and the posting moves the rental link using that remembered
 * number.
 */
#include "retcar.h"

#include "numbers.h"
#include "payment.h"
#include "returns.h"

#include "modules/shared/docfields.h"
#include "modules/shared/docrules.h"

#include "framework/controls/windowregistry.h"
#include "framework/controls/guard.h"
#include "framework/document/fieldblocks.h"

#include "schema/rc/rc.h"
#include "services/db/rows.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/messages.h"

#include <QLineEdit>

namespace zv::rentals {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

// Both names also serve as prefixes: a box's source, a derived field or a storeValue target is
// written as the name, a dot and the field, such as retcar_v.otradeno. A change here must
// therefore match every place that joins them.
const QString kReturnHeader = QStringLiteral("retcar_v");
const QString kReturnLines = QStringLiteral("rcitem_v");

// The header's values every line carries (tradeno comes as the lines' key).
const QStringList kReturnCopiedIntoLines = {"ctmno", "curtype", "exrate", "tradedate"};
// What the take-over copies from the rental, by field name.
const QStringList kFromRental = {"ctmno",    "sex",    "email", "ctmname", "tel1",   "mobtel",
                                 "addressc", "remark", "carno", "deptno",  "salesno"};

// Built from kReturnHeader and so declared after it: constants of one source file are initialised
// in the order they stand.
const fw::DocumentFields kBoxes{kReturnHeader};

FieldSpec keyBox(const QString& name, const QString& caption, const QString& field, const QString& picker, const QString& table,
                 const QString& key, int row, int column) {
    // The rental number gets a width of 15, the same as its column in the return picker; the other
    // keys get 10.
    return kBoxes.key(name, caption, field, picker, table, key, row, column, field == "otradeno" ? 15 : 10);
}

using fw::gridColumn;

}  // namespace

// ---------------------------------------------------------------- rules over the return

namespace returnrules {

namespace {
// The specification's settings function wraps a ChargeSettings value, so that is the type to ask
// the document for. The rules read tax kind, currency and decimals through here and not from the
// database.
const reservations::ChargeSettings& charges(const fw::Document& d) { return d.settings<reservations::ChargeSettings>(); }
}  // namespace

void newReturn(fw::Document& d) {
    // The date comes from the environment's _xtoday and not from the clock, so a new return
    // carries the program's date even where the two differ. Only the time below is the clock's.
    d.set("tradedate", env().date("_xtoday"));
    // Cut to hours and minutes, the form overtimeHours can parse; with seconds in the text it
    // would get no time and no overtime.
    d.set("ttime", Clock::now().time().toString("HH:mm"));
    d.set("taxmark", reservations::defaultTaxKind(charges(d)));
    d.set("curtype", reservations::defaultCurrency(charges(d).currency));
    // Currency, rate and date are among the values prepareSave later copies into each line, so
    // what is set here reaches the lines as well.
    d.set("exrate", 1);
}

// Works on the document alone, without messages, so the caller must show a returned text. An empty
// answer means that nothing was refused, which includes a number not on file: the document is then
// left as it was.
QString takeOver(fw::Document& d) {
    const QString rental = d.text("otradeno").trimmed();
    if (rental.isEmpty()) return QStringLiteral("S 租車單號不可為空白");
    // A rental already closed by another return is not returned twice.
    if (const QString other = otherReturnOf(d.database(), rental, d.text("tradeno")); !other.isEmpty())
        return QStringLiteral("S 此租車單已還車(還車單號 %1),請確認").arg(other);
    const db::TableDef& routp = schema::rcTable("routp");
    const auto row = db::firstRow(d.database(), routp, {"tradeno"}, {rental});
    if (!row) return {};
    // One read fetches the copied fields with the agreed date and time appended. The list holds 11
    // names, so retdate comes at index 11 and rettime at index 12; adding a name to kFromRental
    // moves both along without a change below.
    const QVariantList v = db::readFields(d.database(), routp, *row, kFromRental + QStringList{"retdate", "rettime"});
    // The copy overwrites what the boxes hold, typed text included. The return's own handler,
    // psalesno, is not in the list and keeps its value.
    for (int i = 0; i < kFromRental.size(); ++i) d.set(kFromRental[i], v[i]);
    d.set("retdate", v[kFromRental.size()]);
    d.set("rettime", v[kFromRental.size() + 1]);
    // The overtime is computed afresh.
    d.changed("retdate");
    // Same empty text as for a number not on file; what was copied is read from the document's
    // change list by the caller.
    return {};
}

// When one of the four moments is blank or cannot be read there is no result, and overhour keeps
// its value instead of falling to 0. A vehicle back in time does give a result, namely 0, which
// replaces an older figure.
void overtime(fw::Document& d) {
    if (const auto hours = overtimeHours(d.date("tradedate"), d.text("ttime"), d.date("retdate"), d.text("rettime")))
        d.set("overhour", QVariant::fromValue(*hours));
}

// Works on the line the cursor stands on, so the caller must have placed it on the line whose
// quantity or price changed. The settings' number of decimals goes into the calculation, so the
// stored line total already has the precision the subtotal adds up.
void lineAmount(fw::Document& d) {
    db::Cursor& l = d.lines();
    l.setValue("gamount", QVariant::fromValue(reservations::lineAmount(l.decimal("tradeqty"), l.decimal("saleprice"),
                                                                       charges(d).amountDecimals)));
}

void itemEntered(fw::Document& d) {
    // The item's unit and price fill only what the line leaves empty.
    db::Cursor& l = d.lines();
    // The number is trimmed before the search, and an item not found in costi leaves the line
    // untouched.
    const db::TableDef& costi = schema::rcTable("costi");
    if (const auto row = db::firstRow(d.database(), costi, {"itemno"}, {l.text("itemno").trimmed()})) {
        const QVariantList v = db::readFields(d.database(), costi, *row, {"unit", "amount"});
        if (l.text("unit").trimmed().isEmpty()) l.setValue("unit", v[0]);
        // A zero price counts as empty. A line priced 300 keeps its 300 when another item is
        // entered, while a line at 0 takes the item's amount, even if the 0 was typed.
        if (l.decimal("saleprice").isZero()) l.setValue("saleprice", v[1]);
    }
}

// Runs as a derived rule when a line total, an item, the lines themselves or the tax kind change,
// and once more from prepareSave, so that the stored totals match the lines that are written.
void totals(fw::Document& d) {
    // linesTotal walks through the lines and puts the cursor back on its row, so a recalculation
    // does not move the clerk off the line being edited.
    const Decimal amount = linesTotal(d.lines());
    // The tax is computed, or a typed one kept while the settings let taxes be typed.
    const reservations::Totals t = reservations::documentTotals(amount, int(d.integer("taxmark")), d.decimal("tax"), charges(d));
    d.set("amount", QVariant::fromValue(t.amount));
    d.set("tax", QVariant::fromValue(t.tax));
    // The grand total is rounded here to the settings' decimals; subtotal and tax are stored as
    // documentTotals returns them. This rounded figure is also what the posting writes into the
    // rental's addcash.
    d.set("tamount", QVariant::fromValue(t.tamount.round(charges(d).amountDecimals)));
}

bool prepareSave(fw::Document& d) {
    // Lines without an item are dropped; the rest carry the header's values.
    db::Cursor& l = d.lines();
    // The loop has no step of its own. After deleteRow it relies on the cursor standing on the
    // following line, so it continues without a skip; skipping there as well would let one line
    // pass unchecked.
    for (l.goTop(); !l.eof();) {
        if (l.text("itemno").trimmed().isEmpty()) {
            l.deleteRow();
            continue;
        }
        // The field names are the same in header and lines, so one name serves for reading and
        // writing. The line number key is not among them, as the grid's lineKeys setting ties the
        // lines to the header.
        for (const QString& f : kReturnCopiedIntoLines) l.setValue(f, d.value(f));
        l.skip();
    }
    // Totals come after the deletions, so that a dropped line no longer counts: with one line of
    // 500 and one of 200 without an item, the subtotal stored is 500 and not 700.
    l.goTop();
    totals(d);
    // The rate is stored beside the tax kind it is derived from. It is set only here, so until a
    // save the document's taxrate may belong to an earlier tax kind.
    d.set("taxrate", QVariant::fromValue(reservations::taxRateFor(int(d.integer("taxmark")), charges(d))));
    // Nothing stops the save at this stage; refusals are made in checkAndStamp, inside the save's
    // transaction.
    return true;
}

}  // namespace returnrules

// Refers to a part of the static specification, so the reference stays valid as long as the
// program runs.
const fw::EntrySpec& returnSpec() { return returnDocument().entry; }

// Built on the first call and shared by all later ones, so it must hold nothing that belongs to a
// single window. What depends on the settings is adjusted per window in the ReturnForm
// constructor, and the settings themselves are given as a function, not as a value fixed at this
// moment.
const fw::DocumentSpec& returnDocument() {
    static const fw::DocumentSpec spec{
        .entry =
            {
                .name = "retcar",
                .caption = QStringLiteral("車輛還車管理系統"),
                .header = kReturnHeader,
                .details = {kReturnLines},
                .key = "tradeno",
                .keyCaption = QStringLiteral("還車單號"),
                .fields =
                    fw::joined(
                        {
                            {
                                keyBox("Fgetkey2", QStringLiteral("租車單號"), "otradeno", "seekroutp", "routp", "tradeno", 0, 0),
                            },
                            reservations::customerRows(kBoxes, {.key = "Fgetkey3",
                                                                .text = 2,
                                                                .row = 1,
                                                                .query = "Ctmbtn",
                                                                .queryCaption = "...",
                                                                .mobile = QStringLiteral("行動電話"),
                                                                .mail = "E - MAIL"}),
                            {
                                reservations::customerAddress(kBoxes, "Text6", 3),
                                // A legal person is not chosen here; it comes copied from the rental or the customer.
                                reservations::sexOption(kBoxes, QStringLiteral("性　　別"), 3, 2, false),
                                reservations::vehicleKey(kBoxes, "Fgetkey4", QStringLiteral("還車車號"), 4, 0),
                                {.name = "Text16",
                                 .caption = QStringLiteral("發票號碼"),
                                 .source = kReturnHeader + ".recpno",
                                 .row = 4,
                                 .column = 1},
                            },
                            // The return's own date and time stand where a rental shows its start.
                            reservations::periodRows(kBoxes, {.text = 7,
                                                              .row = 5,
                                                              .rent = QStringLiteral("還車"),
                                                              .dateField = "tradedate",
                                                              .timeField = "ttime"}),
                            {
                                {.name = "Text11",
                                 .caption = QStringLiteral("超時時間"),
                                 .source = kReturnHeader + ".overhour",
                                 .row = 7,
                                 .width = 8,
                                 .unit = QStringLiteral("小時")},
                            },
                            reservations::departmentRow(kBoxes, "Fgetkey5", "Text13", 8),
                            reservations::staffPair(kBoxes, {.key = "Fgetkey6",
                                                             .name = "Text14",
                                                             .row = 9,
                                                             .field = "psalesno",
                                                             .codeCaption = QStringLiteral("經辦人員"),
                                                             .nameCaption = QStringLiteral("經辦名稱")}),
                            reservations::staffPair(kBoxes, {.key = "Fgetkey7", .name = "Text15", .row = 10}),
                            {
                                reservations::remarkWithPhrases(kBoxes, "Text12", 11),
                                kBoxes.money("Text20", QStringLiteral("金額小計"), "amount", 4, 2, true),
                                reservations::taxOption(kBoxes, 5, 2),
                                kBoxes.money("Text21", QStringLiteral("稅　　金"), "tax", 6, 2, false),
                                kBoxes.money("Text22", QStringLiteral("加收合計"), "tamount", 7, 2, true),
                                // The amounts of the rental returned, beside the totals.
                                kBoxes.figure("Text30", QStringLiteral("租車合計"), 8, 2),
                                kBoxes.figure("Text31", QStringLiteral("租車已收"), 9, 2),
                                kBoxes.figure("Text32", QStringLiteral("租車未收"), 10, 2),
                            },
                        }),
                .keyPicker = "seekretcar",
                .grids = {{.source = kReturnLines,
                           .columns = {gridColumn("line_no", QStringLiteral("項次"), 4),
                                       {"itemno",
                                        QStringLiteral("加收費用科目代號"),
                                        10,
                                        {{"pshowform", "seekcosti"}, {"pshowselect", "costi"}, {"pshowkey", "itemno"}}},
                                       {"itemname", QStringLiteral("科目名稱"), 12, {}, 0, &reservations::chargeItemName},
                                       gridColumn("unit", QStringLiteral("單位"), 4),
                                       fw::enteredAsLeft(gridColumn("tradeqty", QStringLiteral("數量"), 8, 250)),
                                       gridColumn("saleprice", QStringLiteral("單價"), 10, 251),
                                       gridColumn("gamount", QStringLiteral("總價"), 12, 251),
                                       // Narrow enough that the whole line fits a laptop's screen.
                                       gridColumn("addnote", QStringLiteral("加收原因"), 10),
                                       gridColumn("pkno", QStringLiteral("序"), 4),
                                       gridColumn("rem", QStringLiteral("備註"), 10)},
                           .pbrowmark = "1101110101",
                           .numberRows = true,
                           .lineKeys = kReturnHeader,
                           .copyKey = fw::CopyKey::Next,
                           .copyGoesLast = true}},
                .views = {"costi_sv"},
                .query = "retcarsfmt",
                .browse = "lookretcarbrs",
                .queryVariable = "cTradeno",
                .queryBlanks = 15,
                .stayWhenNoneChosen = true,
                .tools = {{.name = "Loadbtn",
                           .caption = QStringLiteral("代入"),
                           .tip = QStringLiteral("代入租車單資料"),
                           .inputOnly = true},
                          {.name = "Unretbtn",
                           .caption = QStringLiteral("未還查詢"),
                           .tip = QStringLiteral("未還車輛出租單查詢"),
                           .outsideInput = QStringLiteral("S 新增或修改狀態下才能使用")},
                          {.name = "Paybtn",
                           .caption = QStringLiteral("收款單"),
                           .tip = QStringLiteral("還車收款處理"),
                           .duringInput = QStringLiteral("S 新增或修改狀態下不可使用此功能")},
                          {.name = "Remarkbtn", .caption = QStringLiteral("詳細備註"), .tip = QStringLiteral("詳細備註")}},
            },
        .number = returnNumber(),
        .settings = [] { return std::any(reservations::chargeSettings()); },
        .onNew = returnrules::newReturn,
        .copyIn = {{.key = "ctmno", .table = "ctm", .tableKey = "ctmno", .fields = reservations::kCustomerSnapshot}},
        // Declared in this order: the typed tax's total is not made again by the line totals.
        .derived = {reservations::typedTaxTotal(),
                    // A typed overtime stays until one of the four moments changes.
                    {.fields = {"overhour"},
                     .dependsOn = {"tradedate", "ttime", "retdate", "rettime"},
                     .rule = [](fw::Document& d, const QString&) { returnrules::overtime(d); }},
                    {.fields = {kReturnLines + ".gamount"},
                     .dependsOn = {kReturnLines + ".tradeqty", kReturnLines + ".saleprice"},
                     .rule = [](fw::Document& d, const QString&) { returnrules::lineAmount(d); }},
                    {.fields = {"amount", "tax", "tamount"},
                     .dependsOn = {kReturnLines + ".gamount", kReturnLines + ".itemno", kReturnLines, "taxmark"},
                     .rule = [](fw::Document& d, const QString&) { returnrules::totals(d); }}},
        .rules = {{.field = kReturnLines + ".itemno",
                   .rule = [](fw::Document& d, const QString&) { returnrules::itemEntered(d); }}},
        .pickers = {reservations::customerQuery(),
                    {.button = "Timebtn1", .kind = fw::PickKind::Time, .answers = {{.field = "ttime"}}},
                    {.button = "Timebtn2", .kind = fw::PickKind::Time, .answers = {{.field = "rettime"}}}},
        .todayWhenEmpty = {"tradedate", "retdate"},
        .clockWhenEmpty = {"ttime", "rettime"},
        .prepareSave = returnrules::prepareSave,
        // A return its receipts settle keeps its amounts: the receipts go first.
        .deleteHooks = {.beforeWrite =
                            [](db::SaveContext& c) {
                                // Receipts are looked for by the number of the return being
                                // deleted, ahead of any change to the rental.
                                if (returnHasReceipts(c.db, c.header.text("tradeno")))
                                    c.refuse(QStringLiteral("S 此還車單已有收款資料,請先刪除收款單"));
                                // The rental to release is taken from the row on file and not from
                                // the header in hand, because the last save linked the stored
                                // number. unlinkRental in turn clears that rental only while it
                                // still names this return.
                                const auto stored = c.storedHeader();
                                if (stored && !stored->eof())
                                    unlinkRental(c.db, stored->text("otradeno"), c.header.text("tradeno"));
                            }},
        .lineKeys = {{kReturnLines, {.counter = "imaxno", .renumber = "line_no"}}},
        .saveTexts = {.failed = QStringLiteral("S 存檔不成功,請重存!"),
                      .continueAdding = QStringLiteral("Y存檔完成,是否繼續"),
                      .deleteQuestion = QStringLiteral("Y確定刪除本筆資料"),
                      .continueEditing = QStringLiteral("Y存檔完成,是否繼續"),
                      .deleteFailed = QStringLiteral("S 刪除不成功,請重新動作!")},
    };
    return spec;
}
// The specification is the same for every window, so whatever the charge settings decide is
// applied here to this window's own boxes and grid.
ReturnForm::ReturnForm(QWidget* parent) : DocumentForm(returnDocument(), parent) {
    const auto& charges = document().settings<reservations::ChargeSettings>();
    // The tax box can be typed in only when the settings allow typed taxes, the same condition
    // under which totals keeps a typed tax.
    if (auto* tax = lineEdit("Text21")) tax->setProperty("pshowonly", !charges.taxTyped);
    // The marks stand one for each grid column, in order. Against the specification's 1101110101
    // only the seventh differs, which is gamount, so this setting changes the total column and no
    // other. A column added to the grid needs its mark in both strings.
    if (charges.amountTyped) lineGrid()->pbrowmark = "1101111101";
    // Returns are not printed from here.
    bar()->button(fw::CmdMenu::Print)->hide();
    // The rental the return named as stored is read under the save's lock, and linked
    // to the return after its rows were written.
    bar()->saveHooks.beforeWrite = [this](db::SaveContext& c) { checkAndStamp(c); };
    bar()->saveHooks.postings = [this](db::SaveContext& c) {
        const db::Cursor& h = c.header;
        // storedRental_ was filled by checkAndStamp earlier in the same save, so the two hooks
        // must stay a pair. When a return is changed from rental A to rental B, A is released by
        // the stored number and B is marked by the current one; tamount becomes B's addcash.
        relinkRental(c.db, storedRental_,
                     {h.text("tradeno"), h.text("otradeno"), h.date("tradedate"), h.text("ttime"), h.decimal("tamount")});
    };
    // Forced, because the save usually leaves the rental number as it was and an ordinary call
    // would then return without reading.
    bar()->saveHooks.afterCommit = [this](db::SaveContext&) { showRentalAmounts(true); };
    // Each name must equal a tool's name in the specification, as that is what ties the button to
    // its action.
    rules({{"Loadbtn", [this] { takeOverRental(); }},
           {"Unretbtn", [this] { listUnreturned(); }},
           {"Paybtn", [this] { takePayment(); }},
           {"Remarkbtn", [this] { editRemarks(); }}});
    // The rental's amounts follow the rental named.
    connect(this, &StdForm::refreshed, this, [this] { showRentalAmounts(); });
}

// ---------------------------------------------------------------- opening

QString ReturnForm::openingKey(const QVariantList& args) {
    // Only a third argument that really is a string is taken as a rental number; a missing one or
    // another type opens the form without a take-over.
    const QString rental =
        args.size() >= 3 && args[2].metaType().id() == QMetaType::QString ? args[2].toString().trimmed() : QString();
    // Queued so that New is pressed after this method has returned and the event loop runs again,
    // not in the middle of opening. The number is captured by value, since the arguments may be
    // gone by then, and naming the form as context drops the call if the form is destroyed first.
    if (!rental.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, rental] { fw::guarded(this, windowTitle(), [this, rental] { openedWithRental(rental); }); },
            Qt::QueuedConnection);
    return {};
}

void ReturnForm::openedWithRental(const QString& rental) {
    // The automatic New needs the New right, as the bar's button does.
    if (!hasRight(2)) return;
    bar()->click(fw::CmdMenu::New);
    // The click on New may leave the form without input; storing a rental number then would alter
    // a return nobody is editing.
    if (!inputAllowed()) return;
    // Stored before the take-over, which reads the rental from the document's otradeno and takes
    // no argument.
    storeValue(kReturnHeader + ".otradeno", rental);
    takeOverRental();
}

// ---------------------------------------------------------------- the take-over

void ReturnForm::takeOverRental() {
    // The Loadbtn tool is limited to input, but this method is also reached from listUnreturned
    // and from the opening, so it checks for itself.
    if (!inputAllowed()) return;
    fw::Document& d = document();
    if (const QString why = returnrules::takeOver(d); !why.isEmpty()) {
        msgbox(why);
        return;
    }
    // takeOver wrote straight into the document; the fields it changed are handed to the form
    // here, so that the window follows them.
    changed(d.takeChanged());
    // Forced, because the number may already have been shown when it was entered, and the rental's
    // amounts should be those of the moment of the take-over.
    showRentalAmounts(true);
}

void ReturnForm::listUnreturned() {
    // An invalid QDate stands for a blank rdate. relinkRental fills that field and unlinkRental
    // blanks it again, so the list offers the rentals that no return closes.
    const QString answer = fw::rowChoice(
        *this, {.table = "routp", .where = {{fw::Match::Equals, "rdate", QDate()}}, .order = {"tradeno"}}, "lookroutp");
    if (answer.isEmpty()) return;
    // From here the path is that of a typed number followed by Loadbtn, including its refusals.
    storeValue(kReturnHeader + ".otradeno", answer);
    takeOverRental();
}

void ReturnForm::showRentalAmounts(bool again) {
    // Without a header row the rental counts as blank, which empties the three boxes.
    const db::Cursor& h = returnRow();
    const QString rental = h.eof() ? QString() : h.text("otradeno").trimmed();
    // Read when another rental is named, or when asked to: not on every refresh.
    if (!again && rental == shownRental_) return;
    // The member starts as a line break, which no trimmed number can equal, so the first call gets
    // past the test above even when the rental is blank.
    shownRental_ = rental;
    const db::TableDef& routp = schema::rcTable("routp");
    const auto row = rental.isEmpty() ? std::nullopt : db::firstRow(database(), routp, {"tradeno"}, {rental});
    Decimal total, paid;
    if (row) {
        const QVariantList v = db::readFields(database(), routp, *row, {"tamount", "moneypay", "discount"});
        total = v[0].value<Decimal>();
        // The discount counts as received. A rental of 5000 with 3000 paid and 500 discount shows
        // 5000, 3500 and 1500 open.
        paid = v[1].value<Decimal>() + v[2].value<Decimal>();
    }
    // The order matches the boxes Text30, Text31 and Text32, whose names are built from the index.
    // A blank or unknown rental gives empty boxes, not zeros.
    const Decimal amounts[] = {total, paid, total - paid};
    for (int i = 0; i < 3; ++i)
        lineEdit(QString("Text%1").arg(30 + i))->setText(row ? fw::shownNumber(QVariant::fromValue(amounts[i]), 252) : QString());
}

// ---------------------------------------------------------------- save

void ReturnForm::checkAndStamp(db::SaveContext& c) {
    db::Cursor& h = c.header;
    const auto stored = c.storedHeader();
    // Set on every save before anything can be refused, and blank for a new return, so no number
    // from an earlier save can reach the posting.
    storedRental_ = stored && !stored->eof() ? stored->text("otradeno") : QString();
    // Under the lock: a rental another return closed meanwhile is not taken, and the
    // rental's dates are read as they stand now.
    if (const QString other = otherReturnOf(c.db, h.text("otradeno"), h.text("tradeno")); !other.isEmpty())
        c.refuse(QStringLiteral("S 此租車單已還車(還車單號 %1),請確認").arg(other));
    // The rent date is read from the database and not from the window. A return that names no
    // rental passes both this check and the one before.
    if (const QString why = returnDateRefusal(c.db, h.text("otradeno"), h.date("tradedate")); !why.isEmpty()) c.refuse(why);
    // Stamped before the header is written, so the names are stored with it. itemList leaves the
    // line cursor on the first line.
    h.setValue("itemlist", itemList(c.db, lines()));
}

// ---------------------------------------------------------------- payment and remarks

void ReturnForm::takePayment() { rentals::takePayment(*this, "retcarpay"); }

// The form's current mode goes along as the only argument, so the remarks open for editing or for
// reading as the form itself stands.
void ReturnForm::editRemarks() { fw::pickOverHeader(*this, "retcarremark2", {condflag()}); }

// The first argument is the mode; without one the dialog opens as in the idle state.
std::unique_ptr<fw::PickWindow> makeRetcarremark2(const QVariantList& args, QWidget* parent) {
    return fw::makeMemoDialog("retcarremark2", QStringLiteral("詳細備註"), kReturnHeader + ".remark2",
                              args.value(0, fw::kIdle).toInt(), parent);
}

QWidget* openReturnForm(const QVariantList& args) {
    // Opened with a rental number (the rental's button, the counter): modal.
    const bool withRental = args.size() >= 3 && !args[2].toString().trimmed().isEmpty();
    // A fourth argument of 1 makes the window modal without a rental, and a rental number makes it
    // modal whatever the fourth argument says.
    const bool modal = withRental || (args.size() >= 4 && args[3].toInt() == 1);
    return fw::openWindowSet(new ReturnForm, args, modal);
}

}  // namespace zv::rentals
