/*
 * Takes a vehicle back at the desk and collects everything still owed for it in one payment.
 * newReturn fills the header from the rental chosen on the counter, and the derived rules then run
 * in a chain: the agreed return gives overtime hours, the hours give the charge, the charge gives
 * tax and total. Beside these the form shows the rental's own balance, which it reads from the
 * rental's record and not from the return. quickReturnHooks holds the checks and postings of the
 * save, and both the form and saveQuickReturn use it, so a change there affects both.
 */
#include "quickreturn.h"

#include "modules/rentals/numbers.h"
#include "modules/rentals/returns.h"
#include "modules/shared/docfields.h"
#include "modules/shared/docrules.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickers.h"
#include "framework/document/fieldblocks.h"

#include "schema/rc/rc.h"
#include "services/db/rows.h"
#include "schema/st/st.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QGridLayout>

#include <algorithm>
#include <QLineEdit>

namespace zv::counter {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

const QString kReturnHeader = QStringLiteral("retcar_v");
// kReturnHeader and kReturnBoxes have to stand above kReturnEntry: constants in one source file
// are built in the order they are defined, and kReturnEntry is put together from both at program
// start.
const fw::DocumentFields kReturnBoxes{kReturnHeader};
const QString kReturnLines = QStringLiteral("rcitem_v");

// An empty number gives nullopt without a query. The number is trimmed before the lookup, so
// padding around it does not hide the rental.
std::optional<qint64> rentalRow(db::Database& db, const QString& tradeno) {
    if (tradeno.trimmed().isEmpty()) return std::nullopt;
    return db::firstRow(db, schema::rcTable("routp"), {"tradeno"}, {tradeno.trimmed()});
}

}  // namespace

// A discount counts as paid: a total of 3000 with moneypay 2000 and discount 200 gives paid 2200
// and open 800. An unknown rental gives an empty balance, not an error, so callers that need the
// rental to exist must check rentalRow themselves. An overpaid rental has a negative open amount.
static RentalBalance rentalBalance(db::Database& db, const QString& tradeno) {
    const auto row = rentalRow(db, tradeno);
    if (!row) return {};
    const QVariantList v = db::readFields(db, schema::rcTable("routp"), *row, {"tamount", "moneypay", "discount"});
    return {v[0].value<Decimal>(), v[1].value<Decimal>() + v[2].value<Decimal>()};
}

// The spec is built on the first call and kept for the life of the program, so the returned
// reference stays valid.
const fw::NumberSpec& returnNumber() {
    static const fw::NumberSpec n = rentals::returnNumber();
    return n;
}

// The hooks keep references to ret, desk and s and read them only when the save runs. All three
// must therefore outlive the save, and values such as the return's number are those the cursor
// holds at that moment.
db::SaveHooks quickReturnHooks(db::Cursor& ret, const DeskPayment& desk, const DeskSettings& s) {
    db::SaveHooks hooks = fw::addingSaveHooks(returnNumber(), [&ret, &s](db::SaveContext& c) -> QString {
        if (!rentalRow(c.db, ret.text("otradeno"))) return QStringLiteral("S 租車單號不在檔內,請確認");
        // The payment settings are needed only when there is something to collect. A return of 0
        // on a fully paid rental can be saved without them, and so can a return of 500 on a rental
        // overpaid by 500, since the two amounts are added with their signs.
        const Decimal due = ret.decimal("tamount") + rentalBalance(c.db, ret.text("otradeno")).open();
        return due.isZero() ? QString() : receivables::paymentSettingsRefusal(c.db, s.payment);
    });
    hooks.beforeWrite = [&ret](db::SaveContext& c) {
        // Under the write lock: a return another desk stored a moment ago is seen here.
        const auto row = rentalRow(c.db, ret.text("otradeno"));
        // A return number already on the rental means that it has been closed. The trim makes a
        // blank, padded field count as still open.
        const QString closedBy =
            row ? db::readFields(c.db, schema::rcTable("routp"), *row, {"rtradeno"}).value(0).toString().trimmed() : QString();
        if (!closedBy.isEmpty()) c.refuse(QStringLiteral("S此出租單已還車(還車單號 %1)").arg(closedBy));
        if (const QString why = rentals::returnDateRefusal(c.db, ret.text("otradeno"), ret.date("tradedate")); !why.isEmpty())
            c.refuse(why);
        ret.setValue("itemlist", QString());
        // Linking comes after the check for an earlier return, because from here on the rental is
        // tied to this return's number, date, time and total.
        rentals::relinkRental(
            c.db, {},
            {ret.text("tradeno"), ret.text("otradeno"), ret.date("tradedate"), ret.text("ttime"), ret.decimal("tamount")});
    };
    hooks.postings = [&ret, &desk, &s](db::SaveContext& c) {
        // What the customer owes at the desk: the return's own total and what is
        // still open on the rental. The payment settles the rental first, then the
        // return, so that neither shows as owed once it is paid.
        const RentalBalance rental = rentalBalance(c.db, ret.text("otradeno"));
        const Decimal own = ret.decimal("tamount");
        const receivables::CounterPayment& pay = desk.pay;
        // The balance was read again inside the save and can differ from the one on screen, so the
        // total is confirmed before anything is posted. This also happens when the new total is
        // zero, and only then does the hook leave without a receipt.
        confirmChange(c, pay, own + rental.open(), s.charges.amountDecimals);
        if ((own + rental.open()).isZero()) return;
        receivables::ReceiptDocument doc = receivables::documentOf(ret, true);
        // The receipt covers both debts, not just the return: with 500 on the return and 800 open
        // on the rental it is made out for 1300.
        doc.tamount = own + rental.open();
        const receivables::Receipt r = receivables::counterReceipt(doc, pay, {}, desk.ldDate, s.dept);
        QVector<receivables::Allocation> split;
        QVector<Decimal> balances;
        // split and balances run in parallel, so each push to one needs its push to the other. A
        // rental that is settled or overpaid gets no share. The return is always pushed last, and
        // the steps below rely on that through split.back() and end() - 1.
        if (rental.open() > Decimal(0)) {
            split.push_back({ret.text("otradeno"), {}, {}, {}});
            balances.push_back(rental.open());
        }
        split.push_back({{}, ret.text("tradeno"), {}, {}});
        balances.push_back(own);
        // With 800 open on the rental, 500 on the return and 1000 paid without discount, the
        // rental gets 800 and the return 200.
        receivables::autoAllocate(split, balances, pay.discount, r.totpay);
        // A payment beyond both balances stays with the return.
        Decimal placed;
        // Whatever the shares do not account for is added to the last one. If 1500 is paid and
        // 1300 has been placed, the remaining 200 raises the return's share from 500 to 700, so
        // the shares add up to r.totpay.
        for (const auto& a : split) placed += a.tpay;
        split.back().tpay += r.totpay - placed;
        // The range stops before the last element: a rental share that received no money is
        // dropped, while the return's share stays even at zero, so the receipt still names the
        // return.
        split.erase(
            std::remove_if(split.begin(), split.end() - 1, [](const receivables::Allocation& a) { return a.tpay.isZero(); }),
            split.end() - 1);
        receivables::postPayment(c, r, s.payment, split);
    };
    hooks.ask = &receivables::askClerk;
    return hooks;
}

// Used by saveQuickReturn and by the form's declaration, so that lines are keyed alike on both
// ways to a save.
const db::LineKeys kReturnLineKeys{.counter = "imaxno", .renumber = "line_no"};

db::SaveOutcome saveQuickReturn(db::Database& db, db::Cursor& ret, db::Cursor& lines, const receivables::CounterPayment& pay,
                                const QDate& ldDate, const DeskSettings& s) {
    // The hooks refer to this local, which is why it is declared before the save and lives until
    // save() has returned.
    const DeskPayment desk{pay, ldDate};
    db::DocumentSave save(db, ret, quickReturnHooks(ret, desk, s));
    save.key = "tradeno";
    save.addLines(lines, kReturnLineKeys);
    return save.save();
}

namespace {

int amountDecimals(const fw::Document& d) { return desk(d).charges.amountDecimals; }

// Each name is a field of the rental and of the return alike. newReturn copies them by position
// and reads retdate and rettime from the two places after them, so this list may grow without
// changing those indexes.
const QStringList kFromRental = {"ctmno", "ctmname", "tel1", "mobtel", "carno"};

// The return of the rental ticked on the counter, today, agreed back when the
// rental said (else now, on the counter's day).
void newReturn(fw::Document& d) {
    const DeskSettings& s = desk(d);
    d.set("tradedate", env().date("_xtoday"));
    d.set("ttime", Clock::now().time().toString("HH:mm"));
    const QString kind = sysmark::defaultTaxKind();
    // The default kind is text and the field a number: "0" becomes 1, "1" becomes 2 and anything
    // else becomes 3.
    d.set("taxmark", kind == "0" ? 1 : kind == "1" ? 2 : 3);
    d.set("curtype", reservations::defaultCurrency(s.charges.currency));
    d.set("exrate", QVariant::fromValue(Decimal(1)));
    d.set("otradeno", env().text("lcTradeno").trimmed());
    // The desk's configured department goes first, and the counter's current one is used only when
    // none is set.
    d.set("deptno", s.dept.isEmpty() ? env().text("lcDeptno").trimmed() : s.dept);
    // If the rental is not found, the customer, vehicle and agreed return are left unfilled here,
    // and the first check of the save refuses the return.
    if (const auto row = rentalRow(d.database(), d.text("otradeno"))) {
        const QVariantList v =
            db::readFields(d.database(), schema::rcTable("routp"), *row, kFromRental + QStringList{"retdate", "rettime"});
        for (int i = 0; i < kFromRental.size(); ++i) d.set(kFromRental[i], v[i]);
        const QVariant date = v[kFromRental.size()], time = v[kFromRental.size() + 1];
        d.set("retdate", date.toDate().isValid() ? date.toDate() : deskDate());
        // An unset time may hold only its separator, as in "  :  ". Without the colon and blanks
        // nothing is left of it, so the present time is used instead.
        d.set("rettime", time.toString().remove(':').trimmed().isEmpty() ? Clock::now().time().toString("HH:mm") : time);
    }
    const QString item = s.overtimeItem.trimmed();
    // Both messages only inform the clerk and the return goes on. Without a usable overtime item
    // the charge comes out as zero.
    if (item.isEmpty()) msgbox(QStringLiteral("S請先於系統參數中設定超時科目"));
    else if (!db::firstRow(d.database(), schema::rcTable("costi"), {"itemno"}, {item}))
        msgbox(QStringLiteral("S需先於費用科目資料中建立超時科目"));
    // Starts the chain of derived fields. It comes last because overtimeHours reads the return's
    // date and time as well as the agreed ones, and all four have to be in place.
    d.changed("retdate");
}

// The overtime hours follow the agreed return.
void overtimeHours(fw::Document& d, const QString&) {
    // When no hours can be worked out, overhour keeps its value and is not set to zero.
    if (const auto hours = rentals::overtimeHours(d.date("tradedate"), d.text("ttime"), d.date("retdate"), d.text("rettime")))
        d.set("overhour", QVariant::fromValue(*hours));
}

// The overtime charge is the item's price for each hour over: the return's own amount.
void overtimeCharge(fw::Document& d, const QString&) {
    const QString item = desk(d).overtimeItem.trimmed();
    const QVariantList price =
        item.isEmpty() ? QVariantList() : fw::recordFields(d.database(), "costi", {"itemno"}, {item}, {"amount"});
    // An item priced at 300 with 2.5 hours over gives 750, rounded to the desk's decimals. With no
    // item set, or none found, the charge is zero.
    const Decimal charge = price.isEmpty() ? Decimal() : price[0].value<Decimal>() * d.decimal("overhour");
    d.set("amount", QVariant::fromValue(charge.round(amountDecimals(d))));
}

// The return's tax and total from its amount: the rental's open balance was taxed
// on the rental and is settled there.
void returnTotals(fw::Document& d, const QString&) { setDeskTotals(d); }

// Boxes made with figure() have no field behind them. Their text comes from the figures in
// QuickReturnForm::declaration, matched by box name, so a renamed box has to be renamed there too.
const fw::EntrySpec kReturnEntry{
    .name = "countret",
    .caption = QStringLiteral("車輛還車管理系統"),
    .header = kReturnHeader,
    .details = {kReturnLines},
    .key = "tradeno",
    .keyCaption = QStringLiteral("還車單號"),
    .fields = fw::joined({
        {
            // The rental is the one ticked on the counter; the return is made for it alone.
            {.name = "Text1",
             .caption = QStringLiteral("租車單號"),
             .source = kReturnHeader + ".otradeno",
             .width = 15,
             .props = {{"pshowonly", true}}},
        },
        // No mail here.
        reservations::customerRows(kReturnBoxes, {.key = "Fgetkey3",
                                                  .text = 2,
                                                  .row = 1,
                                                  .nameWidth = 30,
                                                  .phone = QStringLiteral("電　　話"),
                                                  .mobile = QStringLiteral("行動電話"),
                                                  .mail = QString()}),
        {
            reservations::vehicleKey(kReturnBoxes, "Fgetkey4", QStringLiteral("車　　號"), 3, 0),
            kReturnBoxes.date("Text5", QStringLiteral("預還日期"), "retdate", 4, 0),
            kReturnBoxes.clock("Text6", QStringLiteral("預還時間"), "rettime", "Timebtn1", 4, 1),
            kReturnBoxes.text("Text7", QStringLiteral("還車里程"), "inmile", 5, 0),
            kReturnBoxes.text("Text8", QStringLiteral("超時時間"), "overhour", 5, 1, 12),
            {.name = "Text9",
             .caption = QStringLiteral("還車金額"),
             .source = kReturnHeader + ".tamount",
             .row = 6,
             .width = 14,
             .props = {{"pdecimalsat", 252}, {"pshowonly", true}}},
        },
        reservations::departmentRow(kReturnBoxes, "Fgetkey5", "Text10", 7),
        {
            // What the rental says, for reference, the overtime charge and what is due.
            kReturnBoxes.figure("Brand", QStringLiteral("廠牌/車型"), 8, 0, 16),
            kReturnBoxes.figure("Rentdate", QStringLiteral("出租日期"), 8, 1, 10),
            kReturnBoxes.figure("Renttime", QStringLiteral("出租時間"), 8, 2, 6),
            kReturnBoxes.figure("Outmile", QStringLiteral("出車里程"), 9, 0),
            kReturnBoxes.money("Charge", QStringLiteral("超時費用"), "amount", 9, 1, false),
            kReturnBoxes.figure("Rtotal", QStringLiteral("租車合計"), 10, 0),
            kReturnBoxes.figure("Rpaid", QStringLiteral("租車已收"), 10, 1),
            kReturnBoxes.figure("Ropen", QStringLiteral("租車未收"), 10, 2),
            kReturnBoxes.figure("Due", QStringLiteral("應收總帳"), 11, 0),
        },
    }),
    .keyPicker = fw::kNoPicker,
};

}  // namespace

const fw::EntrySpec& quickReturnSpec() { return kReturnEntry; }

// This runs while the arguments of the base constructor are being built, before rental_ exists. w
// may therefore only be stored in the lambdas here, and rental_ is read when a figure is asked for
// its text.
fw::QuickSpec QuickReturnForm::declaration(QuickReturnForm* w) {
    return {
        .document = {.entry = kReturnEntry,
                     .number = returnNumber(),
                     .settings = [] { return std::any(deskSettings()); },
                     .onNew = newReturn,
                     .copyIn = {{.key = "ctmno", .table = "ctm", .tableKey = "ctmno", .fields = {"ctmname", "tel1", "mobtel"}}},
                     .derived = {{.fields = {"overhour"}, .dependsOn = {"retdate", "rettime"}, .rule = overtimeHours},
                                 {.fields = {"amount"}, .dependsOn = {"overhour"}, .rule = overtimeCharge},
                                 {.fields = {"tax", "tamount"}, .dependsOn = {"amount"}, .rule = returnTotals}},
                     .pickers = {{.button = "Timebtn1", .kind = fw::PickKind::Time, .answers = {{.field = "rettime"}}}},
                     .todayWhenEmpty = {"retdate"},
                     .clockWhenEmpty = {"rettime"},
                     .lineKeys = {{kReturnLines, kReturnLineKeys}}},
        .figures = {{"Brand", [w](fw::Document&) { return w->rental_.brand; }},
                    {"Rentdate", [w](fw::Document&) { return w->rental_.rentdate; }},
                    {"Renttime", [w](fw::Document&) { return w->rental_.renttime; }},
                    {"Outmile", [w](fw::Document&) { return w->rental_.outmile; }},
                    {"Rtotal", [w](fw::Document& d) { return amountText(w->rental_.balance.tamount, amountDecimals(d)); }},
                    {"Rpaid", [w](fw::Document& d) { return amountText(w->rental_.balance.paid, amountDecimals(d)); }},
                    {"Ropen", [w](fw::Document& d) { return amountText(w->rental_.balance.open(), amountDecimals(d)); }},
                    {"Due", [w](fw::Document& d) { return amountText(w->due(d), amountDecimals(d)); }}},
    };
}

QuickReturnForm::QuickReturnForm(QWidget* parent) : DeskPaymentForm(declaration(this), parent) {
    if (QLineEdit* due = lineEdit("Due")) due->setStyleSheet("background: #fff3c4; font-weight: bold;");
    // The payment part gets two callbacks: one builds the save's hooks around the payment entered,
    // the other tells how much is due, on the same sum that the postings work out again inside the
    // save.
    payAtDesk([this](const DeskPayment& desk) { return quickReturnHooks(ret(), desk, document().settings<DeskSettings>()); },
              [this](fw::Document& d) { return due(d); });
}

QLineEdit* QuickReturnForm::reference(const QString& name) const { return lineEdit(name); }

// The window does not open on a stored return: the arguments are ignored and a new one is begun,
// with its rental taken from the counter by newReturn.
QString QuickReturnForm::openingKey(const QVariantList&) {
    newWhenOpen();
    return {};
}

// An overpaid rental lowers what is due: 500 on the return with 200 paid too much leaves 300.
Decimal QuickReturnForm::due(fw::Document& d) const { return d.decimal("tamount") + rental_.balance.open(); }

// Reads the rental's descriptive texts once, by the number newReturn put in otradeno, and leaves
// the amounts to showStored.
void QuickReturnForm::started() {
    const auto row = rentalRow(database(), ret().text("otradeno"));
    if (row) {
        const QVariantList v = db::readFields(database(), schema::rcTable("routp"), *row,
                                              {"carbrand", "carsize", "rentdate", "renttime", "outmile"});
        rental_.brand = v[0].toString().trimmed() + "/" + v[1].toString().trimmed();
        rental_.rentdate = fw::shownText(v[2]);
        rental_.renttime = v[3].toString();
        rental_.outmile = fw::shownText(v[4]);
    }
    showStored();
}

// Reads only the balance again and redraws, so that the rental's figures and the amount due follow
// what is stored now.
void QuickReturnForm::showStored() {
    rental_.balance = rentalBalance(database(), ret().text("otradeno"));
    refresh();
}

QWidget* openQuickReturn(const QVariantList& args) { return fw::openWindowSet(new QuickReturnForm, args, true); }

}  // namespace zv::counter
