/*
 * Books a vehicle for the counter's customer without taking a payment. newReservation fills the
 * header and the default charge lines, the rent button prices them through
 * calculateReservationRent, and the save hook settles amount and tax just before writing. The
 * setting totalTyped decides which way the money flows: either the clerk types the total and
 * amount and tax are derived from it, or the totals are computed from the lines. The hook and the
 * form's constructor both follow that setting and have to agree.
 */
#include "quickrsalc.h"

#include "modules/reservations/numbers.h"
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

#include "schema/rv/rv.h"
#include "services/db/rows.h"
#include "schema/st/st.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/settings.h"

#include <QGridLayout>
#include <QLineEdit>

namespace zv::counter {

namespace {

using fw::FieldSpec;

const QString kReservationHeader = QStringLiteral("rsalc_v");
// Defined ahead of kReservationEntry, which uses it while it is being built at program start.
const fw::DocumentFields kReservationBoxes{kReservationHeader};
const QString kReservationLines = QStringLiteral("rsitem_v");
const QString kZeroDays = QStringLiteral("S租用天數為零，請確認");

}  // namespace

const fw::NumberSpec& reservationNumber() {
    static const fw::NumberSpec n = reservations::reservationNumber();
    return n;
}

// The hooks keep references to both cursors and to s, so these must live until the save is over.
// Amount and tax are worked out at that point, from the values then in the cursors.
db::SaveHooks quickReservationHooks(db::Cursor& header, db::Cursor& lines, const DeskSettings& s) {
    db::SaveHooks hooks = fw::addingSaveHooks(reservationNumber());
    hooks.beforeWrite = [&header, &lines, &s](db::SaveContext&) {
        // With a typed total only amount and tax are written, and tamount stays as the clerk
        // entered it.
        if (s.totalTyped) {
            const int taxmark = int(header.integer("taxmark"));
            reservations::Totals t = reservations::splitTotal(header.decimal("tamount"), taxmark, s.charges);
            // For tax kinds other than kTaxAdded the split is replaced: the whole total becomes
            // the amount and the tax is zero. A typed 1000.4 with no decimals gives amount 1000
            // and tax 0.
            if (taxmark != reservations::kTaxAdded)
                t = {header.decimal("tamount").round(s.charges.amountDecimals), Decimal(), header.decimal("tamount")};
            header.setValue("amount", QVariant::fromValue(t.amount));
            header.setValue("tax", QVariant::fromValue(t.tax));
        } else {
            // Cleared first, so that no tax from an earlier pricing is in the header when the
            // totals are computed from the lines.
            header.setValue("tax", 0);
            reservations::writeTotals(header, lines, s.charges);
        }
        reservations::prepareSaveLines(header, lines, {"datadate", "ctmno", "carno"});
        // The lines get the department from the desk's settings, not from the header. The loop
        // moves the cursor and leaves it at the end, and with no lines it writes nothing.
        for (lines.goTop(); !lines.eof(); lines.skip()) lines.setValue("deptno", s.dept);
    };
    return hooks;
}

// Used by saveQuickReservation and by the form's document, so both key the lines alike.
const db::LineKeys kReservationLineKeys{.counter = "imaxno"};

// The header, its charge lines and the trip lines go through one save under the key rsalcno. The
// trip lines are added without line keys.
db::SaveOutcome saveQuickReservation(db::Database& db, db::Cursor& header, db::Cursor& lines, db::Cursor& trips,
                                     const DeskSettings& s) {
    db::DocumentSave save(db, header, quickReservationHooks(header, lines, s));
    save.key = "rsalcno";
    save.addLines(lines, kReservationLineKeys);
    save.addLines(trips);
    return save.save();
}

namespace {

// The new reservation of the counter's customer and vehicle, from the counter's day.
void newReservation(fw::Document& d) {
    const DeskSettings& s = desk(d);
    const QDate day = deskDate();
    // A date mode numbers the booking by the day it is taken.
    d.set("datadate", numberedByDate(numberingMode(DocumentKind::Reservation)) ? env().date("_xtoday") : day);
    d.set("taxmark", reservations::defaultTaxKind(s.charges));
    // The rate is looked up for kTaxAdded whatever default kind was set just before.
    d.set("taxrate", QVariant::fromValue(reservations::taxRateFor(reservations::kTaxAdded, s.charges)));
    // The order matters: the tax kind and rate are in the header before the lines are added, and
    // the totals are computed once the lines exist.
    reservations::addDefaultLines(d.database(), d.header(), d.lines(), s.charges);
    reservations::writeTotals(d.header(), d.lines(), s.charges);
    const QString currency = reservations::defaultCurrency(s.charges.currency);
    d.set("curtype", currency);
    d.set("exrate", QVariant::fromValue(reservations::currencyRateOrOne(d.database(), currency)));
    // The hand-over comes before the dates, the time and the department, so the values set below
    // stand whatever it has filled in.
    handOver(d);
    d.set("rentdate", day);
    d.set("retdate", day);
    // The time is the present one even when the counter's day is not today.
    d.set("renttime", Clock::now().time().toString("HH:mm"));
    d.set("chkmark", 1);
    d.set("chkdate", day);
    d.set("deptno", deskDept(s));
}

// The period's days are said when they come to zero in hours.
void checkDays(fw::Document& d) { deskDays(d); }

void calculateReservationRent(fw::Document& d) {
    // The desk's price-list entry has the brand and model on screen, each equal (the
    // quick reservation has no displacement); a day count of zero is told as at the desk.
    reservations::RentSettings rs = reservations::rentSettings();
    rs.entryMatch = {.engineSize = false};
    rs.zeroDaysMessage = kZeroDays;
    // The rent is worked out on the open header and lines, not on stored rows, so nothing is kept
    // until the reservation is saved.
    const reservations::RentOutcome r = reservations::calculateRent(d.database(), reservations::RentDocument::Reservation,
                                                                    d.header(), d.lines(), rs, desk(d).charges);
    // The general "nothing found" answer is replaced by one that points to the price list, and
    // other messages are shown unchanged. The comparison needs the exact text, including the space
    // after the S, or the replacement no longer happens.
    if (!r.ok) msgbox(r.message == QStringLiteral("S 查無資料") ? QStringLiteral("S 查無資料，請確認租車價目") : r.message);
}

// Takes the shared time picker and sets its follow-up step to the day check, replacing any it had.
// A new return date is checked by the rule on retdate, and these pickers do the same for the two
// times.
fw::PickerSpec periodTime(const QString& button, const QString& field) {
    fw::PickerSpec p = reservations::periodTime(button, field);
    p.then = [](fw::Document& d, const QVariantList&) { checkDays(d); };
    return p;
}

// Button names tie this layout to quickReservationDocument: Scmdbtn5 opens the customer query and
// Scmdbtn6 runs the rent calculation, so a name changed here must be changed there.
const fw::EntrySpec kReservationEntry{
    .name = "countrsalc",
    .caption = QStringLiteral("預約租車"),
    .header = kReservationHeader,
    .details = {kReservationLines, "rsitemp_v"},
    .key = "rsalcno",
    .keyCaption = QStringLiteral("預約單號"),
    .fields = fw::joined({
        reservations::customerRows(kReservationBoxes, {.key = "Fgetkey2",
                                                       .text = 2,
                                                       .query = "Scmdbtn5",
                                                       .nameWidth = 30,
                                                       .phone = QStringLiteral("電話"),
                                                       .mobile = QStringLiteral("行動")}),
        {
            reservations::sexOption(kReservationBoxes, QStringLiteral("性別"), 2, 0),
            reservations::rentTypeList(kReservationBoxes, 2, 1),
            reservations::vehicleKey(kReservationBoxes, "Fgetkey5", QStringLiteral("車號"), 3, 0),
            kReservationBoxes.text("Text6", QStringLiteral("廠牌"), "carbrand", 3, 1),
            kReservationBoxes.text("Text7", QStringLiteral("車型"), "carsize", 3, 2),
            kReservationBoxes.text("Text8", QStringLiteral("乘坐人數"), "capacity", 4, 0, 4),
            reservations::withDriver(kReservationBoxes, "Check1", 4, 1),
        },
        reservations::periodRows(kReservationBoxes, {.text = 9, .row = 5, .rent = QStringLiteral("預租")}),
        {
            reservations::departmentKey(kReservationBoxes, "Fgetkey3", 7, 0),
            reservations::remarkWithPhrases(kReservationBoxes, "Text13", 8, QStringLiteral("備註")),
            {.name = "Text15",
             .caption = QStringLiteral("應收金額"),
             .source = kReservationHeader + ".tamount",
             .row = 9,
             .width = 14,
             .props = {{"pdecimalsat", 252}}},
            // The day count is shown, not stored.
            kReservationBoxes.figure("Text14", QStringLiteral("租車天數"), 9, 1, 6),
        },
    }),
    .keyPicker = fw::kNoPicker,
    .tools = {{.name = "Scmdbtn6", .caption = QStringLiteral("租金計算"), .inputOnly = true}},
};

fw::QuickSpec quickReservationDocument() {
    fw::PickerSpec customer = reservations::customerQuery();
    // The shared customer query is attached to the button that customerRows places on this form.
    customer.button = "Scmdbtn5";
    return {
        .document =
            {.entry = kReservationEntry,
             .number = reservationNumber(),
             .settings = [] { return std::any(deskSettings()); },
             .onNew = newReservation,
             .copyIn = {{.key = "ctmno", .table = "ctm", .tableKey = "ctmno", .fields = reservations::kCustomerSnapshot},
                        {.key = "carno", .table = "ctmr", .tableKey = "carno", .fields = {"carbrand", "carsize", "capacity"}}},
             .rules = {{.field = "retdate", .rule = [](fw::Document& d, const QString&) { checkDays(d); }}},
             .pickers = {customer, periodTime("Timebtn1", "renttime"), periodTime("Timebtn2", "rettime")},
             .buttons = {{.button = "Scmdbtn6", .rule = calculateReservationRent}},
             .todayWhenEmpty = {"rentdate", "retdate"},
             .clockWhenEmpty = {"renttime", "rettime"},
             .lineKeys = {{kReservationLines, kReservationLineKeys}}},
        .enteredAtNew = {"ctmno", "carno", "retdate"},
        .figures = {{.box = "Text14",
                     .text =
                         [](fw::Document& d) {
                             const auto days = agreedDays(d);
                             // Without a day count the box stays empty and does not show zero.
                             // Otherwise the count is shown with one decimal, as half days would
                             // need.
                             return days ? amountText(*days, 1) : QString();
                         }}},
        .done = QStringLiteral("S存檔完成"),
        .okButton = "Scmdbtn9",
        .closeButton = "Scmdbtn12",
    };
}

}  // namespace

const fw::EntrySpec& quickReservationSpec() { return kReservationEntry; }

QuickReservationForm::QuickReservationForm(QWidget* parent) : fw::QuickForm(quickReservationDocument(), parent) {
    const DeskSettings& s = document().settings<DeskSettings>();
    // The total can be typed only when the settings say so. Otherwise the save computes the totals
    // from the lines, and a figure typed here would not count.
    if (QWidget* total = control("Text15")) total->setProperty("pshowonly", !s.totalTyped);
    addButtons(nullptr);
    // The hooks are built once, here, and used after the constructor has ended, so s has to refer
    // to settings that live as long as the form.
    declareSave(quickReservationHooks(reservation(), lines(), s));
}

// A new reservation is begun only when the counter has handed something over; otherwise the window
// opens without one.
QString QuickReservationForm::openingKey(const QVariantList&) {
    if (handedOver()) newWhenOpen();
    return {};
}

// Goes through the button, so a call from code runs the same rule as a click.
void QuickReservationForm::calculateRent() { runButton("Scmdbtn6"); }

QWidget* openQuickReservation(const QVariantList& args) { return fw::openWindowSet(new QuickReservationForm, args, true); }

}  // namespace zv::counter
