/*
 * Declares the rental order window and supplies the rules it runs. rentalDocument() builds one
 * static spec that ties boxes, grid, pickers and save hooks to the functions in rentalrules, which
 * read and write the header and line cursors of the fw::Document passed to them. Functions that
 * change lines straight through the cursor report it with d.changed(kLines), so that the totals
 * declared as depending on the lines follow. At save, prepareSave finishes totals, tax rate and
 * line stamps, while the save and delete hooks keep the reservation's take-over mark in step with
 * the number the rental names. RentalForm adds what depends on settings or needs a window: column
 * and tax box adjustments, and the buttons leading to other windows.
 */
#include "routp.h"

#include "numbers.h"
#include "payment.h"
#include "rental.h"

#include "modules/receivables/writeoff.h"
#include "modules/shared/docfields.h"
#include "modules/shared/docrules.h"
#include "modules/reservations/rent.h"
#include "modules/vehicles/pricing.h"

#include "framework/document/fieldblocks.h"
#include "framework/windows/querywindow.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/stdforms.h"

#include "schema/rc/rc.h"
#include "schema/rv/rv.h"
#include "services/db/rows.h"
#include "schema/st/st.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QLineEdit>

namespace zv::rentals {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

// Also used as a prefix: with a dot and a field name appended it forms the source of a box, such
// as "routp_v.idname". It must stay above kFields, which is built from it during static
// initialisation, and that runs in order of definition within this unit.
const QString kRentalOutHeader = QStringLiteral("routp_v");
const QString kLines = QStringLiteral("roitem_v");

// The header's values every charge line carries (the number comes with the line key).
const QStringList kCopiedIntoLines = {"tradedate", "ctmno", "salesno", "deptno", "carno"};
// Taken from ctmr into the header by the carno entry of copyIn. Vehicles chosen through Availbtn
// are stored with entered = false, so that path does not bring them along.
const QStringList kVehicleCopy = {"carbrand", "carsize", "carcap"};

// Belongs to Takeoverbtn and Availbtn, whose answers change the rental and so need an add or edit
// in progress.
const QString kEnteringOnly = QStringLiteral("S 此功能只可在新增或修改狀態下使用");
// The opposite case, for Paybtn and Retbtn, which lead from this rental to another document.
const QString kBrowsingOnly = QStringLiteral("S 新增或修改狀態下不可使用此功能");

// Boxes over the header, declared as the other document forms declare them.
const fw::DocumentFields kFields{kRentalOutHeader};

FieldSpec box(const QString& name, const QString& caption, const QString& field, int row, int column, int width = 0) {
    return kFields.text(name, caption, field, row, column, width);
}

// Whether another rental than `tradeno` names the reservation.
bool namedByAnotherRental(db::Database& db, const QString& rsalcno, const QString& tradeno) {
    // The rental's own number is excluded, so the answer is the same whether its row is still
    // stored or not.
    return db.scalar("SELECT COUNT(*) FROM rc.routp WHERE rsalcno = ?1 AND tradeno <> ?2", {rsalcno.trimmed(), tradeno.trimmed()})
               .toInt() > 0;
}

}  // namespace

// ---------------------------------------------------------------- rules over the rental

namespace rentalrules {

namespace {
// The spec's settings function wraps its result in std::any, so the type asked for here has to
// match the type stored there.
const reservations::ChargeSettings& charges(const fw::Document& d) { return d.settings<reservations::ChargeSettings>(); }
}  // namespace

void newRental(fw::Document& d) {
    d.set("tradedate", env().date("_xtoday"));
    d.set("ttime", Clock::now().time().toString("HH:mm"));
    // Placed before the lines are added and reported, because the totals that follow depend on the
    // tax kind.
    d.set("taxmark", reservations::defaultTaxKind(charges(d)));
    reservations::addDefaultLines(d.database(), d.header(), d.lines(), charges(d));
    // addDefaultLines works on the cursor directly, so the document has to be told before amounts
    // and totals take the new lines into account.
    d.changed(kLines);
    const QString currency = reservations::defaultCurrency(charges(d).currency);
    d.set("curtype", currency);
    d.set("exrate", QVariant::fromValue(reservations::currencyRateOrOne(d.database(), currency)));
}

// Run by the retdate rule, by both ways of naming a reservation and after Availbtn, whose answers
// are stored without counting as entered. It writes nothing but rdayqty, and nothing at all until
// both dates are valid.
void applyRentalDays(fw::Document& d) {
    const QDate from = d.date("rentdate"), to = d.date("retdate");
    if (!from.isValid() || !to.isValid()) return;
    // Any value other than "0" means by hours, an empty setting included.
    const bool hours = sysmark::rentDaysByHours() != "0";
    // A return before the rent leaves the days as they are (by hours, a return
    // even a minute early).
    auto minutes = [](const QString& t) { return t.mid(0, 2).toInt() * 60 + t.mid(3, 2).toInt(); };
    // The period in minutes, with times read as two digits, a separator and two digits; a blank
    // time counts as 00:00. From 18:00 to 09:00 the next day is 1440 + 540 - 1080 = 900, which
    // goes on; from 10:00 to 09:59 the same day is -1, which stops here before any message
    // appears.
    if (hours && from.daysTo(to) * 1440 + minutes(d.text("rettime")) - minutes(d.text("renttime")) < 0) return;
    const Decimal days = vehicles::rentDays(from, d.text("renttime"), to, d.text("rettime"), hours);
    // A warning only: zero is not negative, so the next line still stores it.
    if (hours && days.isZero()) msgbox(QStringLiteral("S租用天數為零，請確認"));
    // By whole days the minute check above does not apply, so this test is what keeps a negative
    // count out of the rental.
    if (!days.isNegative()) d.set("rdayqty", QVariant::fromValue(days));
}

// Three outcomes of the copy: no value ends the rule with the days untouched, true means the
// customer names differ, false means they agree. A difference is only reported; the days are
// worked out in both cases.
void reservationEntered(fw::Document& d) {
    const std::optional<bool> otherName = copyReservationPeriod(d.database(), d.text("rsalcno"), d.header());
    if (!otherName) return;
    if (*otherName) msgbox(QStringLiteral("S預約單與還車單客戶名稱不相同"));
    applyRentalDays(d);
}

// Runs as the "then" step of Takeoverbtn. Its single answer, lcFrsalcno, names no header field, so
// the number arrives here as answers[0] instead of being stored by the picker. An empty answer
// list yields an empty number, since value(0) does not fail out of range.
void takeOver(fw::Document& d, const QVariantList& answers) {
    // Nothing chosen, or a number no longer on file: the rental stays as it is.
    if (!takeOverReservation(d.database(), answers.value(0).toString(), d.header(), d.lines(), charges(d))) return;
    // The days by the rental's own days rule (by hours too), as everywhere else in the window.
    applyRentalDays(d);
    // The take-over was given the line cursor itself, so amounts and totals follow only once the
    // change is reported.
    d.changed(kLines);
    d.focus("tradedate");
}

// Fills in what the line lacks from the item's row in costi. A blank or unknown item number leaves
// the line as it is, with no message.
void itemEntered(fw::Document& d) {
    db::Cursor& l = d.lines();
    const QString item = l.text("itemno").trimmed();
    if (item.isEmpty()) return;
    const db::TableDef& costi = schema::rcTable("costi");
    const auto row = db::firstRow(d.database(), costi, {"itemno"}, {item});
    // The values come back in the order of the names asked for: v[0] is the unit, v[1] the amount.
    // Keep the list and the indexes below together.
    if (!row) return;
    // What the line already holds stays; the total is not computed here.
    const QVariantList v = db::readFields(d.database(), costi, *row, {"unit", "amount"});
    // Both price fields start from the same costi amount, and each is tested separately: with
    // saleprice already 500 and saleprice2 zero, only saleprice2 is filled.
    if (l.text("unit").trimmed().isEmpty()) l.setValue("unit", v[0]);
    for (const char* price : {"saleprice", "saleprice2"})
        if (l.decimal(price).isZero()) l.setValue(price, v[1]);
    // Zero stands for "not filled in", so a rate of 0 on the line becomes 100 whenever an item is
    // entered.
    if (l.decimal("discrate").isZero()) l.setValue("discrate", 100);
}

// The cause tells what triggered the rule. A change of lines leaves the header's tax in place as
// the totals are made; only a change of taxmark clears it first.
void documentTotals(fw::Document& d, const QString& cause) {
    // Another tax kind: the tax is computed afresh.
    if (cause == "taxmark") d.set("tax", 0);
    reservations::writeLineAmountTotals(d.header(), d.lines(), charges(d));
}

// The calculation is shared with the reservation; RentDocument::Rental selects this document's
// variant, and the lines are written through the cursor.
void calculateRent(fw::Document& d) {
    const reservations::RentOutcome r = reservations::calculateRent(d.database(), reservations::RentDocument::Rental, d.header(),
                                                                    d.lines(), reservations::rentSettings(), charges(d));
    // On failure the outcome names both the message and the box to correct. The lines are not
    // reported as changed, so no totals are run from here.
    if (!r.ok) {
        msgbox(r.message);
        d.focus(r.focus);
        return;
    }
    d.changed(kLines);
}

// Has no refusal of its own: it always returns true, and only brings the document into its final
// state before writing.
bool prepareSave(fw::Document& d) {
    // Totals come first, made once more from the lines as they now stand, so the stored header
    // does not rest on which rules ran during entry.
    reservations::writeLineAmountTotals(d.header(), d.lines(), charges(d));
    // The rate is derived from the tax kind at save time, so the stored pair agrees even if the
    // kind was changed late.
    d.set("taxrate", QVariant::fromValue(reservations::taxRateFor(int(d.integer("taxmark")), charges(d))));
    // Stamping waits until save so that lines entered early also get the final header values: a
    // tradedate, customer or vehicle changed after the lines were typed still reaches them.
    reservations::stampLines(d.header(), d.lines(), kCopiedIntoLines);
    return true;
}

}  // namespace rentalrules

namespace {

using namespace rentalrules;

// The reservation named before the edit is released, the one named now taken
// over, in the save's own transaction.
void takeOverMarksAtSave(db::SaveContext& c) {
    // The old number has to come from the stored row, because c.header already holds the edited
    // one. With no stored row, as for a new rental, the previous number is empty.
    const std::unique_ptr<db::Cursor> stored = c.storedHeader();
    const QString previous = stored && !stored->eof() ? stored->text("rsalcno") : QString();
    // Changing the reservation from A to B passes A and B; a new rental naming B passes an empty
    // text and B; clearing the number passes A and an empty text.
    moveTakeOverMark(c.db, previous, c.header.text("rsalcno"), c.header.date("tradedate"));
    // The card number is kept as the receipts keep it: its last four digits only.
    c.header.setValue("crdno", receivables::maskedCardNumber(c.header.text("crdno")));
}

// A rental with receipts is not deleted from under them.
QString receiptsKeepRental(db::SaveContext& c) {
    // Counted in the database at the moment of deletion, so receipts made from another window or
    // workstation are seen too.
    const int receipts =
        c.db.scalar("SELECT COUNT(*) FROM rc.rcashtra WHERE tradeno = ?1", {c.header.text("tradeno").trimmed()}).toInt();
    // A non-empty text is the refusal shown to the user; an empty one lets the deletion go on.
    return receipts > 0 ? QStringLiteral("S 此出租單已有收款資料,不可刪除") : QString();
}

// A deleted rental's reservation is open again unless another rental still names it.
void releaseReservationAtDelete(db::SaveContext& c) {
    // If two rentals name the same reservation, deleting the first leaves the mark alone and
    // deleting the second releases it. An empty new number with a null date is the release.
    const QString rsalcno = c.header.text("rsalcno");
    if (!rsalcno.trimmed().isEmpty() && !namedByAnotherRental(c.db, rsalcno, c.header.text("tradeno")))
        moveTakeOverMark(c.db, rsalcno, QString(), {});
}

}  // namespace

// A reference into the static spec, not a copy, so it stays valid for the life of the program.
const fw::EntrySpec& rentalSpec() { return rentalDocument().entry; }

const fw::DocumentSpec& rentalDocument() {
    // Built once, on the first call, and shared by every window. Values computed here, such as
    // rentalNumber(), are fixed from then on, whereas the charge settings are given as a function.
    // Anything that varies with a setting per window is therefore applied in RentalForm's
    // constructor and not here.
    static const fw::DocumentSpec spec = [] {
        fw::EntrySpec s{
            .name = "routp",
            .caption = QStringLiteral("車輛出租管理系統"),
            .header = kRentalOutHeader,
            .details = {kLines},
            .key = "tradeno",
            .keyCaption = QStringLiteral("租車單號"),
            .fields = fw::joined({
                {
                    kFields.date("Text1", QStringLiteral("處理日期"), "tradedate", 0, 0),
                    kFields.clock("Text2", QStringLiteral("處理時間"), "ttime", "Timebtn0", 0, 1),
                    reservations::rentTypeList(kFields, 0, 2),
                },
                reservations::customerRows(kFields, {.key = "Fgetkey2", .text = 3, .row = 1, .query = "Ctmbtn"}),
                {
                    reservations::customerAddress(kFields, "Text7", 3),
                    reservations::sexOption(kFields, QStringLiteral("性　　別"), 3, 2),
                },
                reservations::staffPair(kFields, {.key = "Fgetkey3", .name = "Text8", .row = 4, .keyWidth = 12, .nameWidth = 14}),
                {
                    {.name = "Text9",
                     .caption = QStringLiteral("證件類別"),
                     .source = kRentalOutHeader + ".idname",
                     .row = 4,
                     .column = 2,
                     .button = {.name = "Idtypebtn", .caption = "...", .tip = QStringLiteral("證件類別查詢"), .inputOnly = true}},
                },
                reservations::departmentRow(kFields, "Fgetkey4", "Text10", 5, 12, 14),
                {
                    // The extra documents are shown in every mode; they change only while entering.
                    {.name = "Text11",
                     .caption = QStringLiteral("証件號碼"),
                     .source = kRentalOutHeader + ".idcno",
                     .row = 5,
                     .column = 2,
                     .button = {.name = "Photobtn", .caption = "...", .tip = QStringLiteral("證件資料瀏覽")}},
                    reservations::remarkWithPhrases(kFields, "Text12", 6),
                    kFields.money("Text20", QStringLiteral("金額小計"), "amount", 7, 0, true),
                    reservations::taxOption(kFields, 7, 1),
                    kFields.money("Text21", QStringLiteral("稅　　金"), "tax", 8, 0, false),
                    kFields.money("Text22", QStringLiteral("合計金額"), "tamount", 8, 1, true),
                },
                // 租車資料
                reservations::periodRows(kFields,
                                         {.text = 13, .beside = box("Text15", QStringLiteral("租用天數"), "rdayqty", 0, 2, 6)}),
                {
                    reservations::vehicleKey(kFields, "Fgetkey5", QStringLiteral("車牌號碼"), 2, 0, 12),
                    {.name = "Text18",
                     .caption = QStringLiteral("廠　　牌"),
                     .source = kRentalOutHeader + ".carbrand",
                     .row = 2,
                     .column = 1,
                     .button = {.name = "Brandbtn", .caption = "...", .tip = QStringLiteral("查詢車輛廠牌"), .inputOnly = true}},
                    {.name = "Text19",
                     .caption = QStringLiteral("車　　型"),
                     .source = kRentalOutHeader + ".carsize",
                     .row = 2,
                     .column = 2,
                     .button = {.name = "Modelbtn", .caption = "...", .tip = QStringLiteral("查詢車型"), .inputOnly = true}},
                    box("Text23", QStringLiteral("排  氣  量"), "carcap", 3, 0),
                    reservations::withDriver(kFields, "Check1", 3, 1),
                    box("Text24", QStringLiteral("出車里程"), "outmile", 3, 2, 10),
                    box("Text25", QStringLiteral("付款方式"), "payway", 4, 0),
                    box("Text26", QStringLiteral("信用卡號"), "crdno", 4, 1),
                    kFields.key("Fgetkey6", QStringLiteral("司機代號"), "driverno", "seekdriver", "driver", "driverno", 5, 0, 12),
                    kFields.name("Text27", QStringLiteral("司機名稱"), "driverno", {"driver_sv", {"driverno", "drname"}}, 5, 1,
                                 14),
                    kFields.name("Text28", QStringLiteral("司機電話"), "driverno", {"driver_sv", {"driverno", "tel"}}, 5, 2, 14),
                    kFields.name("Text29", QStringLiteral("司機手機"), "driverno", {"driver_sv", {"driverno", "mobtel"}}, 6, 0,
                                 14),
                    {.name = "Fgetkey7",
                     .caption = QStringLiteral("預約單號"),
                     .source = kRentalOutHeader + ".rsalcno",
                     .kind = FieldKind::Key,
                     .row = 7,
                     .width = 15,
                     .props = {{"pshowform", "seekrsalc"}, {"pshowselect", "rsalc"}, {"pshowkey", "rsalcno"}},
                     .button = {.name = "Rsalcbtn", .caption = "...", .tip = QStringLiteral("預約單查詢"), .inputOnly = true}},
                    kFields.key("Fgetkey8", QStringLiteral("還車單號"), "rtradeno", "seekretcar", "retcar", "tradeno", 7, 1, 12),
                    kFields.shown("Text30", QStringLiteral("還車日期"), "rdate", 8, 0, 10),
                    kFields.shown("Text31", QStringLiteral("還車時間"), "rtime", 8, 1, 5),
                    kFields.money("Text32", QStringLiteral("追加金額"), "addcash", 8, 2, true),
                    kFields.memo("Textget1", QStringLiteral("乘　客"), "caplist", 9),
                    kFields.memo("Textget2", QStringLiteral("行　程"), "rlist", 10),
                    kFields.memo("Textget3", QStringLiteral("接　送"), "picklist", 11),
                },
            }),
            .keyPicker = "seekroutp",
            // 收費明細
            .grids = {{.source = kLines,
                       .columns =
                           [] {
                               // The remark column goes after the shared ones so that these keep
                               // their positions; the form hides columns 5 and 6 by number.
                               QVector<fw::ColumnSpec> c = reservations::chargeLineColumns();
                               c.push_back(fw::gridColumn("rem", QStringLiteral("摘要"), 14));
                               return c;
                           }(),
                       .pbrowmark = "11011111001",
                       .numberRows = true,
                       .lineKeys = kRentalOutHeader,
                       .copyKey = fw::CopyKey::Next,
                       .copyGoesLast = true,
                       .page = 2}},
            .pages = {QStringLiteral("租車資料"), QStringLiteral("收費明細")},
            .views = {"costi_sv", "idtype_tv", "rsalc_tv", "vehisch_tv", "rcashin_uv", "rcashtra_uv"},
            .query = "routpsfmt",
            .browse = "lookroutpbrs",
            .listPrint = "proutp",
            .queryVariable = "cTradeno",
            .queryBlanks = 15,
            .stayWhenNoneChosen = true,
            .linesTopAfterQuery = true,
            .printVariable = "lcTradeno",
            .tools =
                {{.name = "Takeoverbtn", .caption = QStringLiteral("代預約單"), .outsideInput = kEnteringOnly},
                 {.name = "Rentbtn", .caption = QStringLiteral("租金計算"), .inputOnly = true},
                 {.name = "Availbtn", .caption = QStringLiteral("可租查詢"), .window = "rentcar", .outsideInput = kEnteringOnly},
                 {.name = "Paybtn", .caption = QStringLiteral("收款單"), .duringInput = kBrowsingOnly},
                 {.name = "Retbtn", .caption = QStringLiteral("還車"), .duringInput = kBrowsingOnly}},
            .helpTopic = "CH13",
        };
        // From the rent date on, the fields stand on the page "租車資料".
        fw::placeOnPage(s.fields, "Text13", 1);
        // The entry part is copied from s at this point, so placeOnPage has to come before it; a
        // later change to s would not reach the spec.
        return fw::DocumentSpec{
            .entry = s,
            .number = rentalNumber(),
            .settings = [] { return std::any(reservations::chargeSettings()); },
            .onNew = newRental,
            .copyIn = {{.key = "ctmno", .table = "ctm", .tableKey = "ctmno", .fields = reservations::kCustomerSnapshot},
                       {.key = "carno", .table = "ctmr", .tableKey = "carno", .fields = kVehicleCopy}},
            // Declared in this order: the typed tax's total is not made again by the line totals.
            .derived = {reservations::typedTaxTotal(),
                        reservations::chargeLineAmounts(kLines, reservations::LineRules::Rental),
                        {.fields = {"amount", "tax", "tamount"},
                         .dependsOn = {kLines + ".gamount", kLines, "taxmark"},
                         .rule = documentTotals}},
            .rules = {{.field = "retdate", .rule = [](fw::Document& d, const QString&) { applyRentalDays(d); }},
                      {.field = "rsalcno", .rule = [](fw::Document& d, const QString&) { reservationEntered(d); }},
                      {.field = kLines + ".itemno", .rule = [](fw::Document& d, const QString&) { itemEntered(d); }}},
            .pickers =
                {// The document's own time takes every answer; the period's only into a blank box.
                 {.button = "Timebtn0", .kind = fw::PickKind::Time, .answers = {{.field = "ttime"}}},
                 reservations::periodTime("Timebtn1", "renttime"),
                 reservations::periodTime("Timebtn2", "rettime"),
                 reservations::customerQuery(),
                 {.button = "Rsalcbtn",
                  .kind = fw::PickKind::Query,
                  .window = "rsalcsfmt",
                  .passed = {{.variable = "lcRsalcno", .value = QString(15, ' ')}},
                  .answers = {{.variable = "lcRsalcno", .field = "rsalcno"}}},
                 {.button = "Takeoverbtn",
                  .window = "lookrsalc2",
                  .passed = {{.variable = "lcFrsalcno", .value = QString(15, ' ')},
                             {.variable = "lnFcancel", .value = 0},
                             {.variable = "lcFctmno", .field = "ctmno"},
                             {.variable = "lcFctmname", .field = "ctmname", .trimmed = true},
                             {.variable = "lcFtel1", .field = "tel1", .trimmed = true},
                             {.variable = "lcFmobtel", .field = "mobtel", .trimmed = true},
                             {.variable = "lcFcarbrand", .field = "carbrand"},
                             {.variable = "lcFcarsize", .field = "carsize"}},
                  .answers = {{.variable = "lcFrsalcno"}},
                  .cancelled = "lnFcancel",
                  .then = takeOver},
                 // The period and vehicle chosen, nothing else: the vehicle's brand and model are not copied.
                 {.button = "Availbtn",
                  .window = "rentcar",
                  .passed = {{.variable = "ldRentdate", .value = QDate()},
                             {.variable = "ldRetdate", .value = QDate()},
                             {.variable = "lcCarno", .value = QString()}},
                  .answers = {{.variable = "ldRentdate", .field = "rentdate", .entered = false},
                              {.variable = "ldRetdate", .field = "retdate", .entered = false},
                              {.variable = "lcCarno", .field = "carno", .entered = false}},
                  .chosenWhen = "ldRetdate",
                  .then = [](fw::Document& d, const QVariantList&) { applyRentalDays(d); }}},
            .buttons = {{.button = "Rentbtn", .rule = calculateRent}},
            .todayWhenEmpty = {"tradedate", "rentdate", "retdate"},
            .clockWhenEmpty = {"ttime", "renttime", "rettime"},
            .prepareSave = prepareSave,
            .saveHooks = {.beforeWrite = takeOverMarksAtSave},
            .deleteHooks = {.validate = receiptsKeepRental, .beforeWrite = releaseReservationAtDelete},
            .lineKeys = {{kLines, {.counter = "imaxno", .renumber = "line_no"}}},
            .saveTexts = {.failed = QStringLiteral("S存檔不成功,請重存!"),
                          .continueAdding = QStringLiteral("Y存檔完成,是否繼續"),
                          .askAfterEdit = false},
        };
    }();
    return spec;
}

// Adjusts this window's own controls to the settings and leaves the shared spec untouched.
RentalForm::RentalForm(QWidget* parent) : DocumentForm(rentalDocument(), parent) {
    const auto& charges = document().settings<reservations::ChargeSettings>();
    if (auto* tax = lineEdit("Text21")) {
        // The tax can be typed only when the settings say so; otherwise the box just shows the
        // computed amount.
        tax->setProperty("pshowonly", !charges.taxTyped);
        tax->setToolTip(QStringLiteral("按右鍵可自行輸入稅率"));
    }
    // Differs from the spec's mark in the ninth character alone, 1 instead of 0.
    if (charges.amountTyped) lineGrid()->pbrowmark = "11011111101";
    if (sysmark::listPriceShown() == "0")
        for (int c : {5, 6}) lineGrid()->grid1()->hideColumn(c);
    // These buttons need the window itself. Rentbtn, Takeoverbtn and Availbtn work on the document
    // alone and are bound in the spec.
    rules({{"Paybtn", [this] { pay(); }},
           {"Retbtn", [this] { returnVehicle(); }},
           {"Idtypebtn", [this] { pickIdTypes(); }},
           {"Photobtn", [this] { showIdDocuments(); }},
           {"Brandbtn", [this] { reservations::pickBrand(*this); }},
           {"Modelbtn", [this] { reservations::pickModel(*this); }}});
}

QString RentalForm::openingKey(const QVariantList& args) {
    // Without the counter's values the rental of the third argument shows.
    if (reservations::startsFromCounter(args)) {
        // The two callbacks report customer and vehicle as entered, so the copies declared for
        // ctmno and carno run as they would after typing.
        reservations::fillFromCounterWhenOpen(
            *this, [this] { entered("ctmno"); }, [this] { entered("carno"); });
        // An empty key: the values filled in from the counter take the place of a stored rental.
        return {};
    }
    // Arguments {2, 2, "A001 "} give "A001"; a shorter list gives an empty key.
    return args.size() >= 3 ? args[2].toString().trimmed() : QString();
}

// Goes through the button and not straight to rentalrules::calculateRent, so the call takes the
// same path as a click.
void RentalForm::calculateRent() { runButton("Rentbtn"); }

void RentalForm::pay() {
    // The payment's own opening: its refusals, and a receipt started afresh, so that
    // a second payment from this window does not carry the first one's lines.
    rentals::takePayment(*this, "routppay");
}

void RentalForm::returnVehicle() {
    // A new return is a new document of the return window: its New right applies.
    if (sysmark::loginRequired() == "1") {
        // The second character decides: "10" is refused, while "11" passes. An empty text does not
        // refuse, and without required login the rights are not read at all.
        const QString rights = env().right(2, 2);
        if (!rights.isEmpty() && rights.mid(1, 1) == "0") {
            msgbox(QStringLiteral("S 使用權限不足,不可使用此功能"));
            return;
        }
    }
    // Held until the function ends, so it covers the opening of the return window.
    db::DataSession::SelectGuard guard(session());
    // The number in the key box is preferred, with the header's own as the fallback when the form
    // has no such box. It travels as the third argument, the position openingKey reads in this
    // window.
    fw::openWindow("retcar", {2, 2, lineEdit("Fgetkey1") ? lineEdit("Fgetkey1")->text().trimmed() : rental().text("tradeno")});
}

void RentalForm::pickIdTypes() {
    // The choice is written into the header, so nothing is opened while input is not allowed.
    if (!inputAllowed()) return;
    // The list is refilled before each opening, so the picker works on current rows.
    fillIdTypes(database(), *session().cursor("idtype_tv"));
    // The picker answers through this variable. Clearing it first means a window closed without a
    // choice leaves it blank, and an earlier choice is not mistaken for a new one.
    env().set("lcIdname", QString());
    fw::pickOverHeader(*this, "lookidtype");
    // Blank means nothing was chosen, and the header keeps its present text. Otherwise the names
    // are cut to the field's width counted in Big5, where a Chinese character takes two bytes: a
    // width of 20 would hold ten of them.
    const QString names = env().text("lcIdname");
    if (!names.trimmed().isEmpty())
        storeValue(kRentalOutHeader + ".idname", text::big5Cut(names.trimmed(), rental().field("idname").width));
}

// Unlike pickIdTypes this has no input check, since the documents may be looked at in every mode;
// condflag() is handed over with the call.
void RentalForm::showIdDocuments() {
    env().set("lcIdno", QString());
    fw::pickOverHeader(*this, "routpphoto", {condflag()});
    // The extra numbers stay in their own fields: the first document's number in
    // 証件號碼 is not replaced by them.
}

QWidget* openRentalForm(const QVariantList& args) {
    // The counter's window type 1: modal.
    const bool modal = args.size() >= 4 && args[3].canConvert<int>() && args[3].toInt() == 1;
    return fw::openWindowSet(new RentalForm, args, modal);
}

}  // namespace zv::rentals
