/*
 * Makes a new rental at the counter, takes its payment and stores both in one save. kEntry lays
 * out the window, and quickRentalDocument adds the rules, pickers and buttons that work on the
 * document while the clerk types. On saving, quickRentalHooks checks the vehicle again, settles
 * the totals from the lines or the typed total, and posts the receipt. The window and
 * saveQuickRental use the same hooks, so a rental is stored by the same rules with or without the
 * window. Customer and vehicle codes are also written back to the counter's environment variables,
 * and so is the finished rental's number.
 */
#include "quickrent.h"

#include "modules/reservations/availability.h"
#include "modules/rentals/numbers.h"
#include "modules/rentals/rental.h"
#include "modules/shared/docfields.h"
#include "modules/shared/docrules.h"
#include "modules/reservations/rent.h"
#include "modules/vehicles/pricing.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickers.h"
#include "framework/document/fieldblocks.h"
#include "framework/windows/querywindow.h"

#include "schema/rc/rc.h"
#include "services/db/rows.h"
#include "schema/st/st.h"
#include "schema/rv/rv.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/settings.h"

#include <QLineEdit>

namespace zv::counter {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

// The constants of this file are built from top to bottom: kBoxes takes kHeader, and kEntry
// further down takes all three, so their order matters.
const QString kHeader = QStringLiteral("routp_v");
const fw::DocumentFields kBoxes{kHeader};
const QString kLines = QStringLiteral("roitem_v");

// Amount, tax and total of the rental from its lines, or split from the typed total.
void settleTotals(db::Cursor& h, db::Cursor& lines, const DeskSettings& s) {
    const int taxmark = int(h.integer("taxmark"));
    setAmount(h, "taxrate", reservations::taxRateFor(taxmark, s.charges));
    reservations::Totals t;
    // With a typed total the amount is derived backwards from it; otherwise the lines are summed
    // and the total follows from the sum.
    if (s.totalTyped) {
        t = reservations::splitTotal(h.decimal("tamount"), taxmark, s.charges);
        // The typed total is put back over whatever the split returns, so the stored total is
        // exactly what was typed. The header's own tax is kept too, unless the tax is of the added
        // kind, where the split's tax stands.
        t.tamount = h.decimal("tamount");
        if (taxmark != reservations::kTaxAdded) t.tax = h.decimal("tax");
    } else {
        Decimal sum;
        for (lines.goTop(); !lines.eof(); lines.skip()) sum += lines.decimal("gamount");
        t = reservations::documentTotals(sum, taxmark, h.decimal("tax"), s.charges);
    }
    setAmount(h, "amount", t.amount);
    setAmount(h, "tax", t.tax);
    setAmount(h, "tamount", t.tamount);
}

}  // namespace

// An empty answer means the vehicle may go out, and a blank vehicle number is not looked up at
// all. Otherwise the message names the rental that is still open.
QString vehicleRefusal(db::Database& db, const QString& carno) {
    if (carno.trimmed().isEmpty()) return {};
    const QString out = reservations::unreturnedRentalOf(db, carno);
    if (out.isEmpty()) return {};
    return QStringLiteral("S此車輛尚未還車(出租單號 %1),不可出租").arg(out);
}

// Built once and returned by reference, so the window's document and the save hooks number from
// the same specification.
const fw::NumberSpec& rentalNumber() {
    // At the desk the New goes on to the agreed return.
    static const fw::NumberSpec n = rentals::rentalNumber("retdate");
    return n;
}

// The hooks capture the cursors, the payment and the settings by reference, so all four must
// outlive the save that runs them.
db::SaveHooks quickRentalHooks(db::Cursor& rental, db::Cursor& lines, const DeskPayment& desk, const DeskSettings& s) {
    db::SaveHooks hooks = fw::addingSaveHooks(
        rentalNumber(), [&s](db::SaveContext& c) { return receivables::paymentSettingsRefusal(c.db, s.payment); });
    hooks.beforeWrite = [&rental, &lines, &s](db::SaveContext& c) {
        // Under the write lock: what another desk stored a moment ago is seen here.
        if (const QString why = vehicleRefusal(c.db, rental.text("carno")); !why.isEmpty()) c.refuse(why);
        // The totals are settled before the postings read the header, so the receipt is made out
        // for the total that this save stores, not for the one last displayed.
        settleTotals(rental, lines, s);
        reservations::prepareSaveLines(rental, lines, {"tradedate", "ctmno", "carno"});
        for (lines.goTop(); !lines.eof(); lines.skip()) lines.setValue("deptno", s.dept);
        rentals::moveTakeOverMark(c.db, {}, rental.text("rsalcno"), rental.date("tradedate"));
    };
    hooks.postings = [&rental, &desk, &s](db::SaveContext& c) {
        const receivables::ReceiptDocument doc = receivables::documentOf(rental, false);
        // The question comes before the receipt is posted, and it uses the total just settled in
        // the header.
        confirmChange(c, desk.pay, doc.tamount, s.charges.amountDecimals);
        receivables::postPayment(c, receivables::counterReceipt(doc, desk.pay, {}, desk.ldDate, s.dept), s.payment);
    };
    hooks.ask = &receivables::askClerk;
    return hooks;
}

const db::LineKeys kRentalLineKeys{.counter = "imaxno", .renumber = "line_no"};

db::SaveOutcome saveQuickRental(db::Database& db, db::Cursor& rental, db::Cursor& lines, const receivables::CounterPayment& pay,
                                const QDate& ldDate, const DeskSettings& s) {
    // This local is what the hooks refer to. It is enough here because save() runs before the
    // function returns.
    const DeskPayment desk{pay, ldDate};
    db::DocumentSave save(db, rental, quickRentalHooks(rental, lines, desk, s));
    save.key = "tradeno";
    save.addLines(lines, kRentalLineKeys);
    return save.save();
}

namespace {

// A new rental holds no tax yet, so zero is passed as the tax held. The loop leaves the lines
// cursor at its end, so a caller that needs a row must position it again.
void showLineTotals(fw::Document& d) {
    Decimal sum;
    db::Cursor& lines = d.lines();
    for (lines.goTop(); !lines.eof(); lines.skip()) sum += lines.decimal("gamount");
    const reservations::Totals t = reservations::documentTotals(sum, int(d.integer("taxmark")), Decimal(), desk(d).charges);
    d.set("amount", QVariant::fromValue(t.amount));
    d.set("tax", QVariant::fromValue(t.tax));
    d.set("tamount", QVariant::fromValue(t.tamount));
}

// The new rental of the counter's customer and vehicle, out today for a day.
void newRental(fw::Document& d) {
    // The order counts here. The tax mark and the default lines go in before showLineTotals, which
    // reads both, and the settings give the currency before its rate is looked up.
    const DeskSettings& s = desk(d);
    const QDate day = deskDate();
    d.set("tradedate", day);
    d.set("taxmark", reservations::defaultTaxKind(s.charges));
    reservations::addDefaultLines(d.database(), d.header(), d.lines(), s.charges);
    showLineTotals(d);
    const QString currency = reservations::defaultCurrency(s.charges.currency);
    d.set("curtype", currency);
    d.set("exrate", QVariant::fromValue(reservations::currencyRateOrOne(d.database(), currency)));
    handOver(d);
    d.set("rentdate", day);
    d.set("retdate", day);
    // Written after both dates, so the one day has the last word over a count the retdate rule may
    // draw from a period that starts and ends on the same day.
    d.set("rdayqty", QVariant::fromValue(Decimal(1)));
    d.set("renttime", Clock::now().time().toString("HH:mm"));
    d.set("deptno", deskDept(s));
}

void rentalDays(fw::Document& d) {
    // With a date missing, or a return before the rent, deskDays gives none and the day count on
    // screen stays as it was.
    if (const auto days = deskDays(d)) d.set("rdayqty", QVariant::fromValue(*days));
}

void calculateRent(fw::Document& d) {
    // The desk's price-list entry has the brand, model and displacement on screen, each equal.
    reservations::RentSettings rs = reservations::rentSettings();
    // rs is a copy, so clearing the match here changes nothing for other users of the rent
    // settings.
    rs.entryMatch = {};
    const reservations::RentOutcome r =
        reservations::calculateRent(d.database(), reservations::RentDocument::Rental, d.header(), d.lines(), rs, desk(d).charges);
    // A failed calculation leaves before the days and totals are touched. Only the message equal
    // to this exact text is replaced by the fuller one that points to the price list; others are
    // shown as they come.
    if (!r.ok) {
        msgbox(r.message == QStringLiteral("S 查無資料") ? QStringLiteral("S 查無資料，請確認租車價目中是否有設定") : r.message);
        return;
    }
    // The days shown are the days priced.
    d.set("rdayqty", QVariant::fromValue(r.days));
    // Tax and total are worked out from the header's amount, so this has to follow the pricing.
    setDeskTotals(d);
}

// The shared blocks are told their rows: the department sits on row 1, the customer starts on row
// 2, the period on row 7, and the days and total share row 9. Moving or enlarging a block means
// renumbering those below it. Control names are keys as well: Rsalcbtn and Rentbtn are matched by
// the picker and button rules, and Text17 is looked up by the form's constructor.
const fw::EntrySpec kEntry{
    .name = "countrent",
    .caption = QStringLiteral("車輛出租"),
    .header = kHeader,
    .details = {kLines},
    .key = "tradeno",
    .keyCaption = QStringLiteral("租車單號"),
    .fields = fw::joined({
        {
            {.name = "Fgetkey2",
             .caption = QStringLiteral("預約單號"),
             .source = kHeader + ".rsalcno",
             .kind = FieldKind::Key,
             .width = 15,
             .props = {{"pshowform", "seekrsalc"}, {"pshowselect", "rsalc"}, {"pshowkey", "rsalcno"}},
             .button = {.name = "Rsalcbtn", .caption = "...", .tip = QStringLiteral("查詢預約單"), .inputOnly = true}},
            reservations::rentTypeList(kBoxes, 0, 1),
        },
        reservations::departmentRow(kBoxes, "Fgetkey3", "Text2", 1),
        reservations::customerRows(kBoxes, {.key = "Fgetkey4", .text = 3, .row = 2, .nameWidth = 30}),
        {
            reservations::sexOption(kBoxes, QStringLiteral("性別"), 4, 0),
            {.name = "Combo2",
             .caption = QStringLiteral("証件類別"),
             .source = kHeader + ".idname",
             .kind = FieldKind::Combo,
             .row = 4,
             .column = 1,
             .list = {"idtype_v", {"idname"}, true}},
            kBoxes.text("Text7", QStringLiteral("証件號碼"), "idcno", 4, 2),
            reservations::vehicleKey(kBoxes, "Fgetkey5", QStringLiteral("車牌號碼"), 5, 0),
            kBoxes.text("Text8", QStringLiteral("廠　　牌"), "carbrand", 5, 1),
            kBoxes.text("Text9", QStringLiteral("車　　型"), "carsize", 5, 2),
            kBoxes.text("Text10", QStringLiteral("排  氣  量"), "carcap", 6, 0),
            kBoxes.text("Text11", QStringLiteral("出車里程"), "outmile", 6, 1),
            reservations::withDriver(kBoxes, "Check1", 6, 2),
        },
        reservations::periodRows(kBoxes, {.text = 12, .row = 7}),
        {
            kBoxes.text("Text16", QStringLiteral("租用天數"), "rdayqty", 9, 0, 6),
            {.name = "Text17",
             .caption = QStringLiteral("應收總額"),
             .source = kHeader + ".tamount",
             .row = 9,
             .column = 1,
             .width = 14,
             .props = {{"pdecimalsat", 252}}},
        },
    }),
    .keyPicker = fw::kNoPicker,
    .tools = {{.name = "Rentbtn", .caption = QStringLiteral("租金計算"), .inputOnly = true}},
};

// `prepaid` takes the prepaid balance of the customer entered.
fw::QuickSpec quickRentalDocument(std::function<void(const Decimal&)> prepaid) {
    // The settings are wrapped as a DeskSettings, the type desk() asks the document for, so the
    // two must change together. The ctmno and carno rules write the codes into the same variables
    // that handOver reads. A picked rent time fills only a blank field and then recounts the days,
    // as no rule here is tied to renttime.
    return {
        .document =
            {.entry = kEntry,
             .number = rentalNumber(),
             .settings = [] { return std::any(deskSettings()); },
             .onNew = newRental,
             .copyIn = {{.key = "ctmno", .table = "ctm", .tableKey = "ctmno", .fields = reservations::kCustomerSnapshot},
                        {.key = "carno", .table = "ctmr", .tableKey = "carno", .fields = {"carbrand", "carsize", "carcap"}}},
             .rules = {{.field = "ctmno",
                        .rule =
                            [prepaid](fw::Document& d, const QString&) {
                                env().set("lcCtmno", d.text("ctmno").trimmed());
                                if (const auto p = customerPrepay(d)) prepaid(*p);
                            }},
                       {.field = "carno",
                        .rule = [](fw::Document& d, const QString&) { env().set("lcCarno", d.text("carno").trimmed()); }},
                       {.field = "retdate", .rule = [](fw::Document& d, const QString&) { rentalDays(d); }},
                       {.field = "rettime", .rule = [](fw::Document& d, const QString&) { rentalDays(d); }},
                       // The change at the desk follows a typed total (the payment is shown at the refresh).
                       {.field = "tamount", .rule = [](fw::Document&, const QString&) {}}},
             .pickers = {{.button = "Rsalcbtn",
                          .kind = fw::PickKind::Query,
                          .window = "rsalcsfmt",
                          .passed = {{.variable = "lcRsalcno", .value = QString()}},
                          .answers = {{.variable = "lcRsalcno", .field = "rsalcno"}},
                          .focus = "rsalcno"},
                         {.button = "Timebtn1",
                          .kind = fw::PickKind::Time,
                          .answers = {{.field = "renttime"}},
                          .into = fw::IntoField::OnlyBlank,
                          .then = [](fw::Document& d, const QVariantList&) { rentalDays(d); }},
                         reservations::periodTime("Timebtn2", "rettime")},
             .buttons = {{.button = "Rentbtn", .rule = calculateRent}},
             .todayWhenEmpty = {"rentdate", "retdate"},
             .clockWhenEmpty = {"renttime", "rettime"},
             .lineKeys = {{kLines, kRentalLineKeys}}},
        .enteredAtNew = {"ctmno", "carno"},
    };
}

}  // namespace

const fw::EntrySpec& quickRentalSpec() { return kEntry; }

// The callback only stores `this` while the base class is being built; payment() is read when it
// is called, so it must not be called before the payment boxes exist.
QuickRentalForm::QuickRentalForm(QWidget* parent)
    : DeskPaymentForm(quickRentalDocument([this](const Decimal& p) { payment()->setPrepay(p); }), parent) {
    // This refers to the document's own settings, not to a copy. The save hooks go on using it
    // after the constructor ends, so it has to stay valid as long as they do.
    const DeskSettings& s = document().settings<DeskSettings>();
    // The total can be typed only when settleTotals will honour it; otherwise it would be
    // overwritten by the sum of the lines.
    if (QWidget* total = control("Text17")) total->setProperty("pshowonly", !s.totalTyped);
    payAtDesk([this, &s](const DeskPayment& desk) { return quickRentalHooks(rental(), lines(), desk, s); },
              [](fw::Document& d) { return d.decimal("tamount"); });
}

// Anything handed over by the counter wins over the arguments and starts a new rental. Otherwise
// the third argument is the rental to open, and with fewer than three there is no key.
QString QuickRentalForm::openingKey(const QVariantList& args) {
    if (handedOver()) {
        newWhenOpen();
        return {};
    }
    return args.size() >= 3 ? args[2].toString().trimmed() : QString();
}

// Goes through the button, so a call from code runs the same rule as a click.
void QuickRentalForm::calculateRent() { runButton("Rentbtn"); }

// The counter may read the number of the rental just made.
void QuickRentalForm::saved() { env().set("lcTradeno", rental().text("tradeno")); }

QWidget* openQuickRental(const QVariantList& args) { return fw::openWindowSet(new QuickRentalForm, args, true); }

}  // namespace zv::counter
