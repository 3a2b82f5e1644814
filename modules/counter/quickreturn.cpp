#include "quickreturn.h"

#include "modules/rentals/returns.h"
#include "modules/shared/docrules.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickers.h"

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

const QString kHeader = QStringLiteral("retcar_v");
const fw::DocumentFields kBoxes{kHeader};
const QString kLines = QStringLiteral("rcitem_v");

std::optional<qint64> rentalRow(db::Database& db, const QString& tradeno) {
    if (tradeno.trimmed().isEmpty()) return std::nullopt;
    return db::firstRow(db, schema::rcTable("routp"), {"tradeno"}, {tradeno.trimmed()});
}

}  // namespace

static RentalBalance rentalBalance(db::Database& db, const QString& tradeno) {
    const auto row = rentalRow(db, tradeno);
    if (!row) return {};
    const QVariantList v = db::readFields(db, schema::rcTable("routp"), *row, {"tamount", "moneypay", "discount"});
    return {v[0].value<Decimal>(), v[1].value<Decimal>() + v[2].value<Decimal>()};
}

db::SaveHooks quickReturnHooks(db::Cursor& ret, const DeskPayment& desk, const DeskSettings& s) {
    const bool manual = numberingMode(DocumentKind::Return) == NumberingMode::Manual;
    db::SaveHooks hooks;
    hooks.validate = [&ret, &s, manual](db::SaveContext& c) -> QString {
        if (!c.adding || (manual && ret.text("tradeno").trimmed().isEmpty())) return QStringLiteral("S 還車單號不可為空白");
        if (!rentalRow(c.db, ret.text("otradeno"))) return QStringLiteral("S 租車單號不在檔內,請確認");
        const Decimal due = ret.decimal("tamount") + rentalBalance(c.db, ret.text("otradeno")).open();
        return due.isZero() ? QString() : receivables::paymentSettingsRefusal(c.db, s.payment);
    };
    hooks.number = [&ret](db::SaveContext&) { return fw::takeNumber({DocumentKind::Return, "tradeno", "tradedate"}, ret); };
    hooks.beforeWrite = [&ret](db::SaveContext& c) {
        // Under the write lock: a return another desk stored a moment ago is seen here.
        const auto row = rentalRow(c.db, ret.text("otradeno"));
        const QString closedBy =
            row ? db::readFields(c.db, schema::rcTable("routp"), *row, {"rtradeno"}).value(0).toString().trimmed() : QString();
        if (!closedBy.isEmpty()) c.refuse(QStringLiteral("S此出租單已還車(還車單號 %1)").arg(closedBy));
        if (const QString why = rentals::returnDateRefusal(c.db, ret.text("otradeno"), ret.date("tradedate")); !why.isEmpty())
            c.refuse(why);
        ret.setValue("itemlist", QString());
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
        confirmChange(c, pay, own + rental.open(), s.charges.amountDecimals);
        if ((own + rental.open()).isZero()) return;
        receivables::ReceiptDocument doc = receivables::documentOf(ret, true);
        doc.tamount = own + rental.open();
        const receivables::Receipt r = receivables::counterReceipt(doc, pay, {}, desk.ldDate, s.dept);
        QVector<receivables::Allocation> split;
        QVector<Decimal> balances;
        if (rental.open() > Decimal(0)) {
            split.push_back({ret.text("otradeno"), {}, {}, {}});
            balances.push_back(rental.open());
        }
        split.push_back({{}, ret.text("tradeno"), {}, {}});
        balances.push_back(own);
        receivables::autoAllocate(split, balances, pay.discount, r.totpay);
        // A payment beyond both balances stays with the return.
        Decimal placed;
        for (const auto& a : split) placed += a.tpay;
        split.back().tpay += r.totpay - placed;
        split.erase(
            std::remove_if(split.begin(), split.end() - 1, [](const receivables::Allocation& a) { return a.tpay.isZero(); }),
            split.end() - 1);
        receivables::postPayment(c, r, s.payment, split);
    };
    hooks.ask = &receivables::askClerk;
    return hooks;
}

const db::LineKeys kReturnLineKeys{.counter = "imaxno", .renumber = "line_no"};

db::SaveOutcome saveQuickReturn(db::Database& db, db::Cursor& ret, db::Cursor& lines, const receivables::CounterPayment& pay,
                                const QDate& ldDate, const DeskSettings& s) {
    const DeskPayment desk{pay, ldDate};
    db::DocumentSave save(db, ret, quickReturnHooks(ret, desk, s));
    save.key = "tradeno";
    save.addLines(lines, kReturnLineKeys);
    return save.save();
}

const fw::EntrySpec& quickReturnSpec() {
    static const fw::EntrySpec spec{
        .name = "countret",
        .caption = QStringLiteral("車輛還車管理系統"),
        .header = kHeader,
        .details = {kLines},
        .key = "tradeno",
        .keyCaption = QStringLiteral("還車單號"),
        .fields =
            {
                // The rental is the one ticked on the counter; the return is made for it alone.
                {.name = "Text1",
                 .caption = QStringLiteral("租車單號"),
                 .source = kHeader + ".otradeno",
                 .width = 15,
                 .props = {{"pshowonly", true}}},
                kBoxes.key("Fgetkey3", QStringLiteral("客戶代號"), "ctmno", "seekctm", "ctm", "ctmno", 1, 0),
                {.name = "Text2",
                 .caption = QStringLiteral("客戶名稱"),
                 .source = kHeader + ".ctmname",
                 .row = 1,
                 .column = 1,
                 .width = 30,
                 .span = 2},
                kBoxes.text("Text3", QStringLiteral("電　　話"), "tel1", 2, 0),
                kBoxes.text("Text4", QStringLiteral("行動電話"), "mobtel", 2, 1),
                kBoxes.key("Fgetkey4", QStringLiteral("車　　號"), "carno", "seekctmr", "ctmr", "carno", 3, 0),
                kBoxes.date("Text5", QStringLiteral("預還日期"), "retdate", 4, 0),
                kBoxes.clock("Text6", QStringLiteral("預還時間"), "rettime", "Timebtn1", 4, 1),
                kBoxes.text("Text7", QStringLiteral("還車里程"), "inmile", 5, 0),
                kBoxes.text("Text8", QStringLiteral("超時時間"), "overhour", 5, 1, 12),
                {.name = "Text9",
                 .caption = QStringLiteral("還車金額"),
                 .source = kHeader + ".tamount",
                 .row = 6,
                 .width = 14,
                 .props = {{"pdecimalsat", 252}, {"pshowonly", true}}},
                kBoxes.key("Fgetkey5", QStringLiteral("部門代號"), "deptno", "seekdept", "dept", "deptno", 7, 0),
                {.name = "Text10",
                 .caption = QStringLiteral("部門名稱"),
                 .source = kHeader + ".deptno",
                 .kind = FieldKind::Lookup,
                 .row = 7,
                 .column = 1,
                 .width = 16,
                 .list = {"dept_v", {"deptno", "deptname"}}},
            },
        .keyPicker = fw::kNoPicker,
    };
    return spec;
}

QuickReturnForm::QuickReturnForm(QWidget* parent) : fw::QuickForm(quickReturnSpec(), parent) {
    settings_ = deskSettings();
    // What the rental says, for reference, the overtime charge and what is due.
    referenceBox_ = new QWidget(form1());
    auto* grid = new QGridLayout(referenceBox_);
    grid->setContentsMargins(0, 0, 0, 0);
    addBox(grid, referenceBox_, "Brand", QStringLiteral("廠牌/車型"), 0, 0, false, false);
    addBox(grid, referenceBox_, "Rentdate", QStringLiteral("出租日期"), 0, 1, false, false);
    addBox(grid, referenceBox_, "Renttime", QStringLiteral("出租時間"), 0, 2, false, false);
    addBox(grid, referenceBox_, "Outmile", QStringLiteral("出車里程"), 1, 0, false, false);
    QLineEdit* chargeBox = addBox(grid, referenceBox_, "Charge", QStringLiteral("超時費用"), 1, 1, true, true);
    addBox(grid, referenceBox_, "Rtotal", QStringLiteral("租車合計"), 2, 0, false, true);
    addBox(grid, referenceBox_, "Rpaid", QStringLiteral("租車已收"), 2, 1, false, true);
    addBox(grid, referenceBox_, "Ropen", QStringLiteral("租車未收"), 2, 2, false, true);
    addBox(grid, referenceBox_, "Due", QStringLiteral("應收總帳"), 3, 0, false, true)
        ->setStyleSheet("background: #fff3c4; font-weight: bold;");
    connect(chargeBox, &QLineEdit::editingFinished, this,
            [this] { fw::guarded(this, QStringLiteral("超時費用"), [this] { totals(); }); });
    fieldGrid()->addWidget(referenceBox_, fieldGrid()->rowCount(), 0, 1, fieldGrid()->columnCount());
    enterStops(referenceBox_);
    payment_ = new PaymentBoxes(form1());
    addButtons(payment_, "Okbtn", "Closebtn");
    declareSave(quickReturnHooks(ret(), desk_, settings_), {{kLines, kReturnLineKeys}}, QStringLiteral("S存檔完成!"));

    rules({{"Fgetkey3.Text1", [this] { copyCustomer(); }},
           {"Text5", [this] { overtime(); }},
           {"Text6", [this] { overtime(); }},
           {"Text8", [this] { this->charge(); }},
           {"Timebtn1", [this] {
                fw::pickTimeInto(*this, "rettime", fw::IntoField::Always);
                overtime();
            }}});
    fw::fillWhenEnteredEmpty(*this, {"Text5"}, {"Text6"});
}

QLineEdit* QuickReturnForm::reference(const QString& name) const { return referenceBox_->findChild<QLineEdit*>(name); }

QString QuickReturnForm::openingKey(const QVariantList&) {
    afterOpening([this] { start(); });
    return {};
}

void QuickReturnForm::start() {
    bar()->runDefault(fw::CmdMenu::New);
    db::Cursor& h = ret();
    const QDate today = env().date("_xtoday");
    h.setValue("tradedate", today);
    h.setValue("ttime", Clock::now().time().toString("HH:mm"));
    const NumberingMode mode = numberingMode(DocumentKind::Return);
    // Every mode but the manual one shows a peeked number (the date modes from the
    // return date, which is today); the save takes it.
    if (mode != NumberingMode::Manual && !fw::peekNumberOrGiveUp(*this, {DocumentKind::Return, "tradeno", "tradedate"}, today))
        return;
    fw::numberBoxByMode(*this, DocumentKind::Return);
    const QString kind = sysmark::defaultTaxKind();
    h.setValue("taxmark", kind == "0" ? 1 : kind == "1" ? 2 : 3);
    h.setValue("curtype", reservations::defaultCurrency(settings_.charges.currency));
    setAmount(h, "exrate", Decimal(1));
    h.setValue("otradeno", env().text("lcTradeno").trimmed());
    h.setValue("deptno", env().text("lcDeptno").trimmed());
    takeOver();
    if (!settings_.dept.isEmpty()) h.setValue("deptno", settings_.dept);
    const QString item = settings_.overtimeItem.trimmed();
    if (item.isEmpty()) {
        msgbox(QStringLiteral("S請先於系統參數中設定超時科目"));
    } else if (const auto row = db::firstRow(database(), schema::rcTable("costi"), {"itemno"}, {item})) {
        itemFound_ = true;
        itemPrice_ = db::readFields(database(), schema::rcTable("costi"), *row, {"amount"}).value(0).value<Decimal>();
    } else {
        msgbox(QStringLiteral("S需先於費用科目資料中建立超時科目"));
    }
    overtime();
}

void QuickReturnForm::takeOver() {
    db::Cursor& h = ret();
    balance_ = {};
    const auto row = rentalRow(database(), h.text("otradeno"));
    if (!row) return;
    const QStringList fields = {"ctmno",   "ctmname",  "tel1",     "mobtel",  "carno",   "carbrand",
                                "carsize", "rentdate", "renttime", "outmile", "retdate", "rettime"};
    const QVariantList v = db::readFields(database(), schema::rcTable("routp"), *row, fields);
    for (int i = 0; i < 5; ++i) h.setValue(fields[i], v[i]);
    reference("Brand")->setText(v[5].toString().trimmed() + "/" + v[6].toString().trimmed());
    reference("Rentdate")->setText(fw::shownText(v[7]));
    reference("Renttime")->setText(v[8].toString());
    reference("Outmile")->setText(fw::shownText(v[9]));
    h.setValue("retdate", v[10].toDate().isValid() ? v[10].toDate() : deskDate());
    h.setValue("rettime",
               v[11].toString().remove(':').trimmed().isEmpty() ? Clock::now().time().toString("HH:mm") : v[11].toString());
    showRentalBalance();
}

void QuickReturnForm::showRentalBalance() {
    balance_ = rentalBalance(database(), ret().text("otradeno"));
    const int a = settings_.charges.amountDecimals;
    reference("Rtotal")->setText(amountText(balance_.tamount, a));
    reference("Rpaid")->setText(amountText(balance_.paid, a));
    reference("Ropen")->setText(amountText(balance_.open(), a));
}

// The overtime hours, and with them the charge: both follow the agreed return.
void QuickReturnForm::overtime() {
    db::Cursor& h = ret();
    if (const auto hours = rentals::overtimeHours(h.date("tradedate"), h.text("ttime"), h.date("retdate"), h.text("rettime")))
        setAmount(h, "overhour", *hours);
    charge();
}

void QuickReturnForm::charge() {
    reference("Charge")->setText(
        amountText(itemFound_ ? (itemPrice_ * ret().decimal("overhour")).round(settings_.charges.amountDecimals) : Decimal(),
                   settings_.charges.amountDecimals));
    totals();
}

void QuickReturnForm::totals() {
    db::Cursor& h = ret();
    // The return's own amount is its overtime charge: the rental's open balance was
    // taxed on the rental and is settled there.
    const Decimal charge = Decimal::parse(reference("Charge")->text().trimmed()).value_or(Decimal());
    const reservations::Totals t =
        reservations::documentTotals(charge, int(h.integer("taxmark")), h.decimal("tax"), settings_.charges);
    setAmount(h, "amount", charge);
    setAmount(h, "tax", t.tax);
    setAmount(h, "tamount", t.tamount);
    const Decimal due = t.tamount + balance_.open();
    reference("Due")->setText(amountText(due, settings_.charges.amountDecimals));
    payment_->setDue(due);
    refresh();
}

void QuickReturnForm::showStored() {
    showRentalBalance();
    totals();
}

void QuickReturnForm::copyCustomer() {
    reservations::copyCustomer(database(), ret(), {"ctmname", "tel1", "mobtel"});
    refresh();
}

bool QuickReturnForm::beforeSave() {
    totals();
    desk_ = {payment_->payment(), deskDate()};
    return true;
}

QWidget* openQuickReturn(const QVariantList& args) { return fw::openWindowSet(new QuickReturnForm, args, true); }

}  // namespace zv::counter
