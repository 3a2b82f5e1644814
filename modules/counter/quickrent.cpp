#include "quickrent.h"

#include "modules/reservations/availability.h"
#include "modules/rentals/rental.h"
#include "modules/shared/docrules.h"
#include "modules/reservations/rent.h"
#include "modules/vehicles/pricing.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickers.h"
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

const QString kHeader = QStringLiteral("routp_v");
const fw::DocumentFields kBoxes{kHeader};
const QString kLines = QStringLiteral("roitem_v");

// Amount, tax and total of the rental from its lines, or split from the typed total.
void settleTotals(db::Cursor& h, db::Cursor& lines, const DeskSettings& s) {
    const int taxmark = int(h.integer("taxmark"));
    setAmount(h, "taxrate", reservations::taxRateFor(taxmark, s.charges));
    reservations::Totals t;
    if (s.totalTyped) {
        t = reservations::splitTotal(h.decimal("tamount"), taxmark, s.charges);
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

QString vehicleRefusal(db::Database& db, const QString& carno) {
    if (carno.trimmed().isEmpty()) return {};
    const QString out = reservations::unreturnedRentalOf(db, carno);
    if (out.isEmpty()) return {};
    return QStringLiteral("S此車輛尚未還車(出租單號 %1),不可出租").arg(out);
}

db::SaveHooks quickRentalHooks(db::Cursor& rental, db::Cursor& lines, const DeskPayment& desk, const DeskSettings& s) {
    const bool manual = numberingMode(DocumentKind::Rental) == NumberingMode::Manual;
    db::SaveHooks hooks;
    hooks.validate = [&rental, &s, manual](db::SaveContext& c) -> QString {
        if (!c.adding) return QStringLiteral("S 租車單號不可為空白");
        if (manual && rental.text("tradeno").trimmed().isEmpty()) return QStringLiteral("S 租車單號不可為空白");
        return receivables::paymentSettingsRefusal(c.db, s.payment);
    };
    hooks.number = [&rental](db::SaveContext&) { return fw::takeNumber({DocumentKind::Rental, "tradeno", "tradedate"}, rental); };
    hooks.beforeWrite = [&rental, &lines, &s](db::SaveContext& c) {
        // Under the write lock: what another desk stored a moment ago is seen here.
        if (const QString why = vehicleRefusal(c.db, rental.text("carno")); !why.isEmpty()) c.refuse(why);
        settleTotals(rental, lines, s);
        reservations::prepareSaveLines(rental, lines, {"tradedate", "ctmno", "carno"});
        for (lines.goTop(); !lines.eof(); lines.skip()) lines.setValue("deptno", s.dept);
        rentals::moveTakeOverMark(c.db, {}, rental.text("rsalcno"), rental.date("tradedate"));
    };
    hooks.postings = [&rental, &desk, &s](db::SaveContext& c) {
        const receivables::ReceiptDocument doc = receivables::documentOf(rental, false);
        confirmChange(c, desk.pay, doc.tamount, s.charges.amountDecimals);
        receivables::postPayment(c, receivables::counterReceipt(doc, desk.pay, {}, desk.ldDate, s.dept), s.payment);
    };
    hooks.ask = &receivables::askClerk;
    return hooks;
}

const db::LineKeys kRentalLineKeys{.counter = "imaxno", .renumber = "line_no"};

db::SaveOutcome saveQuickRental(db::Database& db, db::Cursor& rental, db::Cursor& lines, const receivables::CounterPayment& pay,
                                const QDate& ldDate, const DeskSettings& s) {
    const DeskPayment desk{pay, ldDate};
    db::DocumentSave save(db, rental, quickRentalHooks(rental, lines, desk, s));
    save.key = "tradeno";
    save.addLines(lines, kRentalLineKeys);
    return save.save();
}

const fw::EntrySpec& quickRentalSpec() {
    static const fw::EntrySpec spec{
        .name = "countrent",
        .caption = QStringLiteral("車輛出租"),
        .header = kHeader,
        .details = {kLines},
        .key = "tradeno",
        .keyCaption = QStringLiteral("租車單號"),
        .fields =
            {
                {.name = "Fgetkey2",
                 .caption = QStringLiteral("預約單號"),
                 .source = kHeader + ".rsalcno",
                 .kind = FieldKind::Key,
                 .width = 15,
                 .props = {{"pshowform", "seekrsalc"}, {"pshowselect", "rsalc"}, {"pshowkey", "rsalcno"}},
                 .button = {.name = "Rsalcbtn", .caption = "...", .tip = QStringLiteral("查詢預約單"), .inputOnly = true}},
                {.name = "Combo1",
                 .caption = QStringLiteral("租車類別"),
                 .source = kHeader + ".rentname",
                 .kind = FieldKind::Combo,
                 .column = 1,
                 .list = {"renttype_v", {"rentname"}, true}},
                kBoxes.key("Fgetkey3", QStringLiteral("部門代號"), "deptno", "seekdept", "dept", "deptno", 1, 0),
                {.name = "Text2",
                 .caption = QStringLiteral("部門名稱"),
                 .source = kHeader + ".deptno",
                 .kind = FieldKind::Lookup,
                 .row = 1,
                 .column = 1,
                 .width = 16,
                 .list = {"dept_v", {"deptno", "deptname"}}},
                kBoxes.key("Fgetkey4", QStringLiteral("客戶代號"), "ctmno", "seekctm", "ctm", "ctmno", 2, 0),
                {.name = "Text3",
                 .caption = QStringLiteral("客戶名稱"),
                 .source = kHeader + ".ctmname",
                 .row = 2,
                 .column = 1,
                 .width = 30,
                 .span = 2},
                kBoxes.text("Text4", QStringLiteral("電        話"), "tel1", 3, 0),
                kBoxes.text("Text5", QStringLiteral("行        動"), "mobtel", 3, 1),
                kBoxes.text("Text6", "E_MAIL", "email", 3, 2, 24),
                {.name = "Opkey1",
                 .caption = QStringLiteral("性別"),
                 .source = kHeader + ".sex",
                 .kind = FieldKind::Option,
                 .row = 4,
                 .options = {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("法人")}},
                {.name = "Combo2",
                 .caption = QStringLiteral("証件類別"),
                 .source = kHeader + ".idname",
                 .kind = FieldKind::Combo,
                 .row = 4,
                 .column = 1,
                 .list = {"idtype_v", {"idname"}, true}},
                kBoxes.text("Text7", QStringLiteral("証件號碼"), "idcno", 4, 2),
                kBoxes.key("Fgetkey5", QStringLiteral("車牌號碼"), "carno", "seekctmr", "ctmr", "carno", 5, 0),
                kBoxes.text("Text8", QStringLiteral("廠　　牌"), "carbrand", 5, 1),
                kBoxes.text("Text9", QStringLiteral("車　　型"), "carsize", 5, 2),
                kBoxes.text("Text10", QStringLiteral("排  氣  量"), "carcap", 6, 0),
                kBoxes.text("Text11", QStringLiteral("出車里程"), "outmile", 6, 1),
                {.name = "Check1",
                 .caption = QStringLiteral("代駕駛"),
                 .source = kHeader + ".drimark",
                 .kind = FieldKind::Check,
                 .row = 6,
                 .column = 2},
                kBoxes.date("Text12", QStringLiteral("租車日期"), "rentdate", 7, 0),
                kBoxes.clock("Text13", QStringLiteral("租車時間"), "renttime", "Timebtn1", 7, 1),
                kBoxes.date("Text14", QStringLiteral("預還日期"), "retdate", 8, 0),
                kBoxes.clock("Text15", QStringLiteral("預還時間"), "rettime", "Timebtn2", 8, 1),
                kBoxes.text("Text16", QStringLiteral("租用天數"), "rdayqty", 9, 0, 6),
                {.name = "Text17",
                 .caption = QStringLiteral("應收總額"),
                 .source = kHeader + ".tamount",
                 .row = 9,
                 .column = 1,
                 .width = 14,
                 .props = {{"pdecimalsat", 252}}},
            },
        .keyPicker = fw::kNoPicker,
        .tools = {{.name = "Rentbtn", .caption = QStringLiteral("租金計算"), .inputOnly = true}},
    };
    return spec;
}

QuickRentalForm::QuickRentalForm(QWidget* parent) : fw::QuickForm(quickRentalSpec(), parent) {
    settings_ = deskSettings();
    if (QWidget* total = control("Text17")) total->setProperty("pshowonly", !settings_.totalTyped);
    payment_ = new PaymentBoxes(form1());
    addButtons(payment_, "Okbtn", "Closebtn");
    declareSave(quickRentalHooks(rental(), lines(), desk_, settings_), {{kLines, kRentalLineKeys}}, QStringLiteral("S存檔完成!"));

    rules({{"Fgetkey4.Text1", [this] { copyCustomer(); }},
           {"Fgetkey5.Text1", [this] { copyVehicle(); }},
           {"Text14", [this] { rentalDays(); }},
           {"Text15", [this] { rentalDays(); }},
           {"Text17", [this] { payment_->setDue(rental().decimal("tamount")); }},
           {"Rentbtn", [this] { calculateRent(); }},
           {"Rsalcbtn", [this] { queryReservation(); }},
           {"Timebtn1", [this] { pickTime("renttime"); }},
           {"Timebtn2", [this] { pickTime("rettime"); }}});
    fw::fillWhenEnteredEmpty(*this, {"Text12", "Text14"}, {"Text13", "Text15"});
}

QString QuickRentalForm::openingKey(const QVariantList& args) {
    if (handedOver()) {
        afterOpening([this] { fillFromCounter(); });
        return {};
    }
    return args.size() >= 3 ? args[2].toString().trimmed() : QString();
}

bool QuickRentalForm::newRental() {
    bar()->runDefault(fw::CmdMenu::New);
    db::Cursor& h = rental();
    const QDate today = env().date("_xtoday");
    h.setValue("tradedate", today);
    // The number is peeked in every mode but the manual one; the save takes it.
    const NumberingMode mode = numberingMode(DocumentKind::Rental);
    if (mode != NumberingMode::Manual && !fw::peekNumberOrGiveUp(*this, {DocumentKind::Rental, "tradeno", "tradedate"}, today))
        return false;
    fw::numberBoxByMode(*this, DocumentKind::Rental);
    h.setValue("taxmark", reservations::defaultTaxKind(settings_.charges));
    reservations::addDefaultLines(database(), h, lines(), settings_.charges);
    Decimal sum;
    for (lines().goTop(); !lines().eof(); lines().skip()) sum += lines().decimal("gamount");
    const reservations::Totals t = reservations::documentTotals(sum, int(h.integer("taxmark")), Decimal(), settings_.charges);
    setAmount(h, "amount", t.amount);
    setAmount(h, "tax", t.tax);
    setAmount(h, "tamount", t.tamount);
    const QString currency = reservations::defaultCurrency(settings_.charges.currency);
    h.setValue("curtype", currency);
    setAmount(h, "exrate", reservations::currencyRateOrOne(database(), currency));
    lines().goTop();
    return true;
}

void QuickRentalForm::fillFromCounter() {
    if (!newRental()) return;
    reservations::takeCounterHandover(
        *this, [this] { copyCustomer(); }, [this] { copyVehicle(); });
    db::Cursor& h = rental();
    const QDate d = deskDate();
    h.setValue("rentdate", d);
    h.setValue("retdate", d);
    h.setValue("tradedate", d);
    setAmount(h, "rdayqty", Decimal(1));
    h.setValue("renttime", Clock::now().time().toString("HH:mm"));
    h.setValue("deptno", settings_.dept.isEmpty() ? env().text("lcDeptno").trimmed() : settings_.dept);
    showTotals();
    if (QLineEdit* box = lineEdit("Text14")) box->setFocus(Qt::OtherFocusReason);
}

void QuickRentalForm::copyCustomer() {
    if (!inputAllowed()) return;
    db::Cursor& h = rental();
    const QString ctmno = h.text("ctmno").trimmed();
    env().set("lcCtmno", ctmno);
    if (ctmno.isEmpty()) return;
    const db::TableDef& ctm = schema::stTable("ctm");
    const auto row = db::firstRow(database(), ctm, {"ctmno"}, {ctmno});
    if (!row) return;
    const QStringList fields = {"ctmname", "tel1", "mobtel", "email", "addressc", "sex", "prepay"};
    const QVariantList v = db::readFields(database(), ctm, *row, fields);
    for (int i = 0; i < 6; ++i) h.setValue(fields[i], v[i]);
    payment_->setPrepay(v[6].value<Decimal>());
    refresh();
}

void QuickRentalForm::copyVehicle() {
    db::Cursor& h = rental();
    env().set("lcCarno", h.text("carno").trimmed());
    if (reservations::copyVehicle(database(), h, {"carbrand", "carsize", "carcap"})) refresh();
}

void QuickRentalForm::rentalDays() {
    if (!inputAllowed()) return;
    const fw::Document d(database(), rental(), {&lines()}, settings_, condflag());
    if (const auto days = deskDays(d)) setAmount(rental(), "rdayqty", *days);
    refresh();
}

void QuickRentalForm::showTotals() {
    payment_->setDue(rental().decimal("tamount"));
    refresh();
}

void QuickRentalForm::calculateRent() {
    if (!inputAllowed() || !fw::commitFocusedInput(this)) return;
    db::Cursor& h = rental();
    // The desk's price-list entry has the brand, model and displacement on screen, each equal.
    reservations::RentSettings rs = reservations::rentSettings();
    rs.entryMatch = {};
    const reservations::RentOutcome r =
        reservations::calculateRent(database(), reservations::RentDocument::Rental, h, lines(), rs, settings_.charges);
    if (!r.ok) {
        msgbox(r.message == QStringLiteral("S 查無資料") ? QStringLiteral("S 查無資料，請確認租車價目中是否有設定") : r.message);
        return;
    }
    // The days shown are the days priced.
    setAmount(h, "rdayqty", r.days);
    const reservations::Totals t =
        reservations::documentTotals(h.decimal("amount"), int(h.integer("taxmark")), h.decimal("tax"), settings_.charges);
    setAmount(h, "tax", t.tax);
    setAmount(h, "tamount", t.tamount);
    showTotals();
}

void QuickRentalForm::queryReservation() {
    if (!inputAllowed()) return;
    fw::storeChoice(*this, "rsalcno", fw::queryChoice(*this, "rsalcsfmt", "lcRsalcno", 0));
    refresh();
    if (QLineEdit* box = lineEdit("Fgetkey2")) box->setFocus(Qt::OtherFocusReason);
}

void QuickRentalForm::pickTime(const QString& field) {
    if (!inputAllowed()) return;
    fw::pickTimeInto(*this, field, fw::IntoField::OnlyBlank);
    rentalDays();
}

bool QuickRentalForm::beforeSave() {
    desk_ = {payment_->payment(), deskDate()};
    return true;
}

// The counter may read the number of the rental just made.
void QuickRentalForm::saved() { env().set("lcTradeno", rental().text("tradeno")); }

QWidget* openQuickRental(const QVariantList& args) { return fw::openWindowSet(new QuickRentalForm, args, true); }

}  // namespace zv::counter
