/*
 * Runs the reservation entry window, from a blank document with its default charges to the checks
 * before saving. Most of it is one declared specification, built once, that ties fields, lookups,
 * the charge grid and the rules together; the functions in reservationrules are those rules and
 * work on the open document. A changed line or tax kind leads to new totals, the rent button
 * prices the period, and prepareSave asks about double bookings before it completes header and
 * lines. ReservationForm adds what depends on the settings or needs the window itself, such as the
 * pickers and the way it is opened.
 */
#include "rsalc.h"

#include "modules/shared/docfields.h"
#include "modules/shared/docrules.h"
#include "numbers.h"
#include "rent.h"
#include "schedule.h"

#include "framework/controls/guard.h"
#include "framework/document/fieldblocks.h"
#include "framework/controls/windowregistry.h"

#include "schema/rc/rc.h"
#include "schema/rv/rv.h"
#include "services/db/rows.h"
#include "schema/st/st.h"
#include "services/changelog.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QCheckBox>
#include <QLineEdit>

namespace zv::reservations {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

const QString kHeader = QStringLiteral("rsalc_v");
const QString kLines = QStringLiteral("rsitem_v");

// The header's values every charge line carries.
const QStringList kCopiedIntoLines = {"datadate", "salesno", "ctmno", "deptno", "carno"};
// The names serve both sides of the copy: they are read from the vehicle's record and written to
// the header fields of the same name.
const QStringList kVehicleCopy = {"carbrand", "carsize", "carcap", "capacity"};

// The three marks: the check box and the date its ticking sets.
struct Mark {
    const char* box;
    const char* mark;
    const char* date;
};
// The position is what markBox and markDate are called with, so reordering the entries changes
// which box and date stand in each row of the form.
const Mark kMarks[] = {{"Check1", "chkmark", "chkdate"}, {"Check2", "cancelmk", "cldate"}, {"Check3", "obmark", "obtdate"}};

const fw::DocumentFields kBoxes{kHeader};

// The field is passed twice, for the header and for the looked-up table's key, so this fits only
// where both bear the same name, as driverno does.
FieldSpec keyBox(const QString& name, const QString& caption, const QString& field, const QString& picker, const QString& table,
                 int row, int column) {
    return kBoxes.key(name, caption, field, picker, table, field, row, column);
}

FieldSpec lookup(const QString& name, const QString& caption, const QString& field, const fw::CodeList& list, int row, int column,
                 int width = 16) {
    return kBoxes.name(name, caption, field, list, row, column, width);
}

// The subtotal and the final total are shown only. The tax is declared as open to typing, and the
// form's constructor closes it again where the settings do not allow that.
FieldSpec money(const QString& name, const QString& caption, const QString& field, int row, int column, bool shownOnly) {
    return kBoxes.money(name, caption, field, row, column, shownOnly);
}

FieldSpec markBox(int n, const QString& caption, int row) {
    const Mark& m = kMarks[n];
    return {.name = m.box, .caption = caption, .source = kHeader + "." + m.mark, .kind = FieldKind::Check, .row = row};
}

FieldSpec markDate(int n, int row) {
    // The box name is derived from the mark's position: mark 0 gives Text30, and mark 2 gives
    // Text32.
    return {.name = QString("Text%1").arg(30 + n),
            .source = kHeader + "." + kMarks[n].date,
            .kind = FieldKind::Date,
            .row = row,
            .column = 1,
            .width = 10};
}

}  // namespace

// ---------------------------------------------------------------- rules over the reservation

namespace reservationrules {

namespace {
// The type asked for has to be the one the specification's settings function returns, a
// ChargeSettings from chargeSettings().
const ChargeSettings& charges(const fw::Document& d) { return d.settings<ChargeSettings>(); }
}  // namespace

// The order matters: the tax kind and rate are in the header before the default charge lines are
// added, and the totals are written once both are there.
void newReservation(fw::Document& d) {
    d.set("datadate", env().date("_xtoday"));
    d.set("taxmark", defaultTaxKind(charges(d)));
    // The rate is that of kTaxAdded whatever the default tax kind is, so the header holds it even
    // when another kind is preset.
    d.set("taxrate", QVariant::fromValue(taxRateFor(kTaxAdded, charges(d))));
    addDefaultLines(d.database(), d.header(), d.lines(), charges(d));
    writeTotals(d.header(), d.lines(), charges(d));
    const QString currency = defaultCurrency(charges(d).currency);
    d.set("curtype", currency);
    d.set("exrate", QVariant::fromValue(currencyRateOrOne(d.database(), currency)));
}

void itemEntered(fw::Document& d) {
    // The item's unit and price; discount and amount stay.
    db::Cursor& l = d.lines();
    // A blank code, or one without a record in costi, leaves the line's unit and prices untouched.
    const QString item = l.text("itemno").trimmed();
    if (item.isEmpty()) return;
    const db::TableDef& costi = schema::rcTable("costi");
    if (const auto row = db::firstRow(d.database(), costi, {"itemno"}, {item})) {
        const QVariantList v = db::readFields(d.database(), costi, *row, {"unit", "amount"});
        l.setValue("unit", v[0]);
        // The values come in the order of the field list above, so v[1] is the item's amount. It
        // becomes both the sale price and the list price.
        l.setValue("saleprice", v[1]);
        l.setValue("saleprice2", v[1]);
    }
}

// Runs when a line amount, the lines as a whole or the tax kind changes, as the specification's
// derived entry says. The tax field is not among those triggers, so typing a tax does not bring it
// straight back to a computed one; typedTaxTotal stands in the specification for that case.
void documentTotals(fw::Document& d, const QString&) {
    // A line or another tax kind recomputes the tax, a typed one too.
    d.set("tax", 0);
    writeTotals(d.header(), d.lines(), charges(d), false);
}

// The pricing reads the document's own cursors and writes back into them. The rent settings are
// read anew at each press, while the charge settings are those the document holds.
void calculateRent(fw::Document& d) {
    const RentOutcome r =
        reservations::calculateRent(d.database(), RentDocument::Reservation, d.header(), d.lines(), rentSettings(), charges(d));
    if (r.ok) return;
    msgbox(r.message);
    // A stop may also name the pick-up date, but here the focus moves only for the return date.
    // After any other stop it stays where it is.
    if (r.focus == "retdate") d.focus("retdate");
}

// Returning false gives up the save. The question about double bookings comes before anything is
// changed, so a clerk who declines gets the document back as it was. The reservation's own number
// goes along with the period so that its stored booking can be told from the others.
bool prepareSave(fw::Document& d) {
    db::Cursor& h = d.header();
    // The vehicle already booked for part of the period: the clerk decides.
    const QStringList taken = overlappingBookings(
        d.database(), {h.text("carno"), h.date("rentdate"), h.text("renttime"), h.date("retdate"), h.text("rettime")},
        h.text("rsalcno"));
    // The numbers found are joined into the message, and only an explicit yes goes on.
    if (!taken.isEmpty() &&
        msgbox(QStringLiteral("Y此車輛預租期間已有預約或出租(%1),是否繼續存檔?").arg(taken.join(","))) != kYes)
        return false;
    // The old tax is cleared first, so the totals that are saved do not start from a leftover
    // value.
    d.set("tax", 0);
    writeTotals(h, d.lines(), charges(d));
    // Date, staff, customer, department and vehicle are repeated in every charge line. The charge
    // line report filters rsitem by several of these columns directly, so lines saved without them
    // would be missed there.
    prepareSaveLines(h, d.lines(), kCopiedIntoLines);
    return true;
}

}  // namespace reservationrules

// Refers into the static document specification, so the reference stays valid for the rest of the
// program.
const fw::EntrySpec& reservationSpec() { return reservationDocument().entry; }

const fw::DocumentSpec& reservationDocument() {
    // Built at the first call and shared by every reservation window afterwards. Nothing read from
    // the settings should be fixed in here; that is why the charge settings are given as a
    // function and the form adjusts its own widgets.
    static const fw::DocumentSpec spec = [] {
        // The order of the fields counts. Everything from Fgetkey5 on is moved to the vehicle page
        // below, and the rows start at 0 again from there, so a new field for the upper part has
        // to stand before that key, and one for the page after it.
        fw::EntrySpec s{
            .name = "rsalc",
            .caption = QStringLiteral("預約租車管理系統"),
            .header = kHeader,
            .details = {kLines, "rsitemp_v"},
            .key = "rsalcno",
            .keyCaption = QStringLiteral("預約單號"),
            .fields = fw::joined({
                {
                    {.name = "Text1",
                     .caption = QStringLiteral("訂車日期"),
                     .source = kHeader + ".datadate",
                     .kind = FieldKind::Date,
                     .width = 10},
                    rentTypeList(kBoxes, 0, 1),
                },
                customerRows(kBoxes, {.key = "Fgetkey2", .text = 2, .row = 1, .query = "Ctmbtn"}),
                {
                    customerAddress(kBoxes, "Text6", 3),
                    sexOption(kBoxes, QStringLiteral("性　　別"), 3, 2),
                },
                staffPair(kBoxes, {.key = "Fgetkey3", .name = "Text7", .row = 4}),
                departmentRow(kBoxes, "Fgetkey4", "Text8", 5),
                {
                    remarkWithPhrases(kBoxes, "Text9", 6),
                    markBox(0, QStringLiteral("已  確  認"), 7),
                    markDate(0, 7),
                    markBox(1, QStringLiteral("已  取  消"), 8),
                    markDate(1, 8),
                    markBox(2, QStringLiteral("已  取  車"), 9),
                    markDate(2, 9),
                    money("Text20", QStringLiteral("金額小計"), "amount", 7, 2, true),
                    taxOption(kBoxes, 8, 2),
                    money("Text21", QStringLiteral("稅　　金"), "tax", 9, 2, false),
                    money("Text22", QStringLiteral("合計金額"), "tamount", 10, 2, true),
                    // 租車資料
                    vehicleKey(kBoxes, "Fgetkey5", QStringLiteral("車　　號"), 0, 0),
                    {.name = "Text10",
                     .caption = QStringLiteral("廠　　牌"),
                     .source = kHeader + ".carbrand",
                     .row = 0,
                     .column = 1,
                     .button = {.name = "Brandbtn", .caption = "...", .tip = QStringLiteral("查詢車輛廠牌"), .inputOnly = true}},
                    {.name = "Text11",
                     .caption = QStringLiteral("車　　型"),
                     .source = kHeader + ".carsize",
                     .row = 0,
                     .column = 2,
                     .button = {.name = "Modelbtn", .caption = "...", .tip = QStringLiteral("查詢車型"), .inputOnly = true}},
                    {.name = "Text16", .caption = QStringLiteral("排  氣  量"), .source = kHeader + ".carcap", .row = 1},
                    {.name = "Text17",
                     .caption = QStringLiteral("乘坐人數"),
                     .source = kHeader + ".capacity",
                     .row = 1,
                     .column = 1,
                     .width = 4},
                    withDriver(kBoxes, "Check4", 1, 2),
                },
                periodRows(kBoxes, {.text = 12, .row = 2, .rent = QStringLiteral("預租")}),
                {
                    {.name = "Text18", .caption = QStringLiteral("付款方式"), .source = kHeader + ".payway", .row = 4},
                    {.name = "Text19",
                     .caption = QStringLiteral("付  款  人"),
                     .source = kHeader + ".payman",
                     .row = 4,
                     .column = 1},
                    {.name = "Text23",
                     .caption = QStringLiteral("合約編號"),
                     .source = kHeader + ".contno",
                     .row = 4,
                     .column = 2},
                    keyBox("Fgetkey6", QStringLiteral("司機代號"), "driverno", "seekdriver", "driver", 5, 0),
                    lookup("Text24", QStringLiteral("司機名稱"), "driverno", {"driver_sv", {"driverno", "drname"}}, 5, 1),
                    lookup("Text25", QStringLiteral("司機電話"), "driverno", {"driver_sv", {"driverno", "tel"}}, 5, 2),
                    lookup("Text26", QStringLiteral("司機手機"), "driverno", {"driver_sv", {"driverno", "mobtel"}}, 6, 0),
                    kBoxes.memo("Textget1", QStringLiteral("配備說明"), "equlist", 7),
                    kBoxes.memo("Textget2", QStringLiteral("乘　客"), "caplist", 8),
                    kBoxes.memo("Textget3", QStringLiteral("行　程"), "rlist", 9),
                    kBoxes.memo("Textget4", QStringLiteral("接　送"), "picklist", 10),
                    kBoxes.memo("Textget5", QStringLiteral("備　註"), "remark2", 11),
                },
            }),
            .keyPicker = "seekrsalc",
            // 收費明細
            .grids = {{.source = kLines,
                       .columns = chargeLineColumns(),
                       .pbrowmark = "1101111100",
                       .numberRows = true,
                       .lineKeys = kHeader,
                       .copyKey = fw::CopyKey::Next,
                       .copyGoesLast = true,
                       .page = 2}},
            .pages = {QStringLiteral("租車資料"), QStringLiteral("收費明細")},
            .views = {"costi_sv"},
            .query = "rsalcsfmt",
            .browse = "lookrsalcbrs",
            .listPrint = "prsalc",
            .queryVariable = "lcRsalcno",
            .queryBlanks = 0,
            .stayWhenNoneChosen = true,
            .printVariable = "cRsalcno",
            .tools = {{.name = "Rentbtn", .caption = QStringLiteral("租金計算"), .inputOnly = true}},
            .helpTopic = "CH13",
        };
        // From the vehicle on, the fields stand on the page "租車資料".
        fw::placeOnPage(s.fields, "Fgetkey5", 1);
        // The entry is copied in here, so the fields must have been placed on their page before.
        // The two copyIn entries differ: an unknown customer blanks the copied customer fields,
        // while the vehicle entry does not ask for that. The derived entries form a chain in which
        // line amounts feed the totals.
        fw::DocumentSpec d{
            .entry = s,
            .number = reservationNumber("datadate"),
            .settings = [] { return std::any(chargeSettings()); },
            .onNew = reservationrules::newReservation,
            .copyIn =
                {{.key = "ctmno", .table = "ctm", .tableKey = "ctmno", .fields = kCustomerSnapshot, .blankWhenMissing = true},
                 {.key = "carno", .table = "ctmr", .tableKey = "carno", .fields = kVehicleCopy}},
            // Declared in this order: the typed tax's total is not made again by the line totals.
            .derived = {typedTaxTotal(),
                        chargeLineAmounts(kLines, LineRules::Reservation),
                        {.fields = {"amount", "tax", "tamount"},
                         .dependsOn = {kLines + ".gamount", kLines, "taxmark"},
                         .rule = reservationrules::documentTotals}},
            .rules = {{.field = kLines + ".itemno",
                       .rule = [](fw::Document& d, const QString&) { reservationrules::itemEntered(d); }}},
            // A time already there stays.
            .pickers = {customerQuery(), periodTime("Timebtn1", "renttime"), periodTime("Timebtn2", "rettime")},
            .buttons = {{.button = "Rentbtn", .rule = reservationrules::calculateRent}},
            .todayWhenEmpty = {"datadate", "rentdate", "retdate"},
            .clockWhenEmpty = {"renttime", "rettime"},
            .prepareSave = reservationrules::prepareSave,
            .lineKeys = {{kLines, {.counter = "imaxno"}}},
            // The bar's own texts: a failed save says its code.
            .saveTexts = {},
        };
        // A ticked mark is dated today.
        for (const Mark& m : kMarks)
            d.rules.push_back({.field = m.mark, .rule = [m](fw::Document& doc, const QString&) {
                                   // Only ticking sets the date. Unticking leaves the old date in
                                   // place, and ticking again replaces it with the current day.
                                   if (doc.integer(m.mark) == 1) doc.set(m.date, env().date("_xtoday"));
                               }});
        return d;
    }();
    return spec;
}

// The specification is shared, so what the settings change is applied to this window's widgets
// only. In pbrowmark each place stands for a grid column: the two strings differ in the ninth
// place, which opens the amount. The hidden columns 5 and 6 are given by position too, so both
// depend on the column order of chargeLineColumns().
ReservationForm::ReservationForm(QWidget* parent) : DocumentForm(reservationDocument(), parent) {
    const auto& charges = document().settings<ChargeSettings>();
    setNumberMasks();
    // The tax is typed only where the settings allow it.
    if (auto* tax = lineEdit("Text21")) tax->setProperty("pshowonly", !charges.taxTyped);
    // A typed line amount takes typing in the amount column.
    if (charges.amountTyped) lineGrid()->pbrowmark = "1101111110";
    // Without list prices shown, list price and discount are kept but hidden.
    if (sysmark::listPriceShown() == "0")
        for (int c : {5, 6}) lineGrid()->grid1()->hideColumn(c);

    // This handler takes the place of the bar's own Edit, so runDefault has to be called or
    // editing would not start. The log entry is written first, with the number of the reservation
    // shown at that moment.
    bar()->setHandler(fw::CmdMenu::Edit, [this] {
        insertlog(windowTitle(), reservation().text("rsalcno"), QStringLiteral("修改"), "1", {}, {});
        bar()->runDefault(fw::CmdMenu::Edit);
    });
    // These two buttons need the window for their pickers and are therefore wired here, while the
    // rent button needs only the document and is declared in the specification.
    rules({{"Brandbtn", [this] { pickBrand(); }}, {"Modelbtn", [this] { pickModel(); }}});
}

// The arguments come in two shapes. A fourth argument that can be read as a number means a call
// with a window type: no key is opened, and if the call starts from the counter the form is filled
// from there, reporting customer and vehicle as entered. Otherwise the third argument is the
// reservation to open, and with fewer than three the key is empty.
QString ReservationForm::openingKey(const QVariantList& args) {
    if (args.size() >= 4 && args[3].canConvert<int>()) {
        if (startsFromCounter(args))
            reservations::fillFromCounterWhenOpen(
                *this, [this] { entered("ctmno"); }, [this] { entered("carno"); });
        return {};
    }
    return args.size() >= 3 ? args[2].toString() : QString();
}

// Goes through the button, so a call from code takes the same path as a click, including the
// messages of the rule behind it.
void ReservationForm::calculateRent() { runButton("Rentbtn"); }

// The namespace has to be written out, because inside the class the plain name finds this method,
// which takes no argument.
void ReservationForm::pickBrand() { reservations::pickBrand(*this); }

void ReservationForm::pickModel() {
    const QString model = reservations::pickModel(*this);
    // An empty result means nothing was chosen, and the displacement already there is kept.
    if (model.isEmpty()) return;
    // The model's displacement with it; blank for a model not on file.
    const QVariantList v =
        fw::recordFields(database(), "carmitem", {"carbrand", "carsize"}, {reservation().text("carbrand"), model}, {"carcap"});
    // Brand and model together identify the record. Writing an empty text when there is none keeps
    // the previous model's displacement from staying beside the new model.
    storeValue(kHeader + ".carcap", v.isEmpty() ? QVariant(QString()) : v[0]);
    refresh();
}

// Only type 1 makes the window modal. Another number, such as 2, opens it modeless, although
// openingKey still treats it as a call with a window type.
QWidget* openReservationForm(const QVariantList& args) {
    // The counter's window type 1: modal.
    const bool modal = args.size() >= 4 && args[3].canConvert<int>() && args[3].toInt() == 1;
    return fw::openWindowSet(new ReservationForm, args, modal);
}

}  // namespace zv::reservations
