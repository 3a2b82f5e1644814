#include "quickrsalc.h"

#include "modules/shared/docrules.h"
#include "modules/reservations/rent.h"
#include "modules/vehicles/pricing.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/fpointer.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickers.h"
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

using fw::FieldKind;
using fw::FieldSpec;

const QString kHeader = QStringLiteral("rsalc_v");
const fw::DocumentFields kBoxes{kHeader};
const QString kLines = QStringLiteral("rsitem_v");
const QString kZeroDays = QStringLiteral("S租用天數為零，請確認");

}  // namespace

db::SaveHooks quickReservationHooks(db::Cursor& header, db::Cursor& lines, const DeskSettings& s) {
    const bool manual = numberingMode(DocumentKind::Reservation) == NumberingMode::Manual;
    db::SaveHooks hooks;
    hooks.validate = [&header, manual](db::SaveContext& c) -> QString {
        if (!c.adding || (manual && header.text("rsalcno").trimmed().isEmpty())) return QStringLiteral("S 預約單號未輸入");
        return {};
    };
    hooks.number = [&header](db::SaveContext&) {
        return fw::takeNumber({DocumentKind::Reservation, "rsalcno", "datadate"}, header);
    };
    hooks.beforeWrite = [&header, &lines, &s](db::SaveContext&) {
        if (s.totalTyped) {
            const int taxmark = int(header.integer("taxmark"));
            reservations::Totals t = reservations::splitTotal(header.decimal("tamount"), taxmark, s.charges);
            if (taxmark != reservations::kTaxAdded)
                t = {header.decimal("tamount").round(s.charges.amountDecimals), Decimal(), header.decimal("tamount")};
            header.setValue("amount", QVariant::fromValue(t.amount));
            header.setValue("tax", QVariant::fromValue(t.tax));
        } else {
            header.setValue("tax", 0);
            reservations::writeTotals(header, lines, s.charges);
        }
        reservations::prepareSaveLines(header, lines, {"datadate", "ctmno", "carno"});
        for (lines.goTop(); !lines.eof(); lines.skip()) lines.setValue("deptno", s.dept);
    };
    return hooks;
}

const db::LineKeys kReservationLineKeys{.counter = "imaxno"};

db::SaveOutcome saveQuickReservation(db::Database& db, db::Cursor& header, db::Cursor& lines, db::Cursor& trips,
                                     const DeskSettings& s) {
    db::DocumentSave save(db, header, quickReservationHooks(header, lines, s));
    save.key = "rsalcno";
    save.addLines(lines, kReservationLineKeys);
    save.addLines(trips);
    return save.save();
}

const fw::EntrySpec& quickReservationSpec() {
    static const fw::EntrySpec spec{
        .name = "countrsalc",
        .caption = QStringLiteral("預約租車"),
        .header = kHeader,
        .details = {kLines, "rsitemp_v"},
        .key = "rsalcno",
        .keyCaption = QStringLiteral("預約單號"),
        .fields =
            {
                {.name = "Fgetkey2",
                 .caption = QStringLiteral("客戶代號"),
                 .source = kHeader + ".ctmno",
                 .kind = FieldKind::Key,
                 .width = 10,
                 .props = {{"pshowform", "seekctm"}, {"pshowselect", "ctm"}, {"pshowkey", "ctmno"}},
                 .button = {.name = "Scmdbtn5",
                            .caption = QStringLiteral("查詢"),
                            .tip = QStringLiteral("客戶資料查詢"),
                            .inputOnly = true}},
                {.name = "Text2",
                 .caption = QStringLiteral("客戶名稱"),
                 .source = kHeader + ".ctmname",
                 .column = 1,
                 .width = 30,
                 .span = 2},
                kBoxes.text("Text3", QStringLiteral("電話"), "tel1", 1, 0),
                kBoxes.text("Text4", QStringLiteral("行動"), "mobtel", 1, 1),
                kBoxes.text("Text5", "E_MAIL", "email", 1, 2, 24),
                {.name = "Opkey1",
                 .caption = QStringLiteral("性別"),
                 .source = kHeader + ".sex",
                 .kind = FieldKind::Option,
                 .row = 2,
                 .options = {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("法人")}},
                {.name = "Combo1",
                 .caption = QStringLiteral("租車類別"),
                 .source = kHeader + ".rentname",
                 .kind = FieldKind::Combo,
                 .row = 2,
                 .column = 1,
                 .list = {"renttype_v", {"rentname"}, true}},
                kBoxes.key("Fgetkey5", QStringLiteral("車號"), "carno", "seekctmr", "ctmr", "carno", 3, 0),
                kBoxes.text("Text6", QStringLiteral("廠牌"), "carbrand", 3, 1),
                kBoxes.text("Text7", QStringLiteral("車型"), "carsize", 3, 2),
                kBoxes.text("Text8", QStringLiteral("乘坐人數"), "capacity", 4, 0, 4),
                {.name = "Check1",
                 .caption = QStringLiteral("代駕駛"),
                 .source = kHeader + ".drimark",
                 .kind = FieldKind::Check,
                 .row = 4,
                 .column = 1},
                kBoxes.date("Text9", QStringLiteral("預租日期"), "rentdate", 5, 0),
                kBoxes.clock("Text10", QStringLiteral("預租時間"), "renttime", "Timebtn1", 5, 1),
                kBoxes.date("Text11", QStringLiteral("預還日期"), "retdate", 6, 0),
                kBoxes.clock("Text12", QStringLiteral("預還時間"), "rettime", "Timebtn2", 6, 1),
                kBoxes.key("Fgetkey3", QStringLiteral("部門代號"), "deptno", "seekdept", "dept", "deptno", 7, 0),
                {.name = "Text13",
                 .caption = QStringLiteral("備註"),
                 .source = kHeader + ".remark",
                 .kind = FieldKind::Input,
                 .row = 8,
                 .props = {{"penablephrase", true}},
                 .span = 3},
                {.name = "Text15",
                 .caption = QStringLiteral("應收金額"),
                 .source = kHeader + ".tamount",
                 .row = 9,
                 .width = 14,
                 .props = {{"pdecimalsat", 252}}},
            },
        .keyPicker = fw::kNoPicker,
        .tools = {{.name = "Scmdbtn6", .caption = QStringLiteral("租金計算"), .inputOnly = true}},
    };
    return spec;
}

QuickReservationForm::QuickReservationForm(QWidget* parent) : fw::QuickForm(quickReservationSpec(), parent) {
    settings_ = deskSettings();
    if (QWidget* total = control("Text15")) total->setProperty("pshowonly", !settings_.totalTyped);
    // The day count is shown, not stored.
    auto* count = new QWidget(form1());
    auto* grid = new QGridLayout(count);
    grid->setContentsMargins(0, 0, 0, 0);
    addBox(grid, count, "Text14", QStringLiteral("租車天數"), 0, 0, false, true);
    addButtons(count, "Scmdbtn9", "Scmdbtn12");
    declareSave(quickReservationHooks(reservation(), lines(), settings_), {{kLines, kReservationLineKeys}},
                QStringLiteral("S存檔完成"));

    rules({{"Fgetkey2.Text1", [this] { copyCustomer(); }},
           {"Fgetkey5.Text1", [this] { copyVehicle(); }},
           {"Text11", [this] { dayCount(); }},
           {"Scmdbtn6", [this] { calculateRent(); }},
           {"Scmdbtn5", [this] { reservations::queryCustomer(*this, [this] { copyCustomer(); }); }},
           {"Timebtn1", [this] { pickTime("renttime"); }},
           {"Timebtn2", [this] { pickTime("rettime"); }}});
    fw::fillWhenEnteredEmpty(*this, {"Text9", "Text11"}, {"Text10", "Text12"});
}

QString QuickReservationForm::openingKey(const QVariantList&) {
    if (handedOver()) afterOpening([this] { start(); });
    return {};
}

void QuickReservationForm::start() {
    bar()->runDefault(fw::CmdMenu::New);
    db::Cursor& h = reservation();
    const QDate d = deskDate();
    const NumberingMode mode = numberingMode(DocumentKind::Reservation);
    h.setValue("datadate", numberedByDate(mode) ? env().date("_xtoday") : d);
    // Every mode but the manual one shows the number peeked from the booking date.
    if (mode != NumberingMode::Manual &&
        !fw::peekNumberOrGiveUp(*this, {DocumentKind::Reservation, "rsalcno", "datadate"}, h.date("datadate")))
        return;
    fw::numberBoxByMode(*this, DocumentKind::Reservation);
    h.setValue("taxmark", reservations::defaultTaxKind(settings_.charges));
    h.setValue("taxrate", QVariant::fromValue(reservations::taxRateFor(reservations::kTaxAdded, settings_.charges)));
    reservations::addDefaultLines(database(), h, lines(), settings_.charges);
    reservations::writeTotals(h, lines(), settings_.charges);
    const QString currency = reservations::defaultCurrency(settings_.charges.currency);
    h.setValue("curtype", currency);
    h.setValue("exrate", QVariant::fromValue(reservations::currencyRateOrOne(database(), currency)));
    reservations::takeCounterHandover(
        *this, [this] { copyCustomer(); }, [this] { copyVehicle(); });
    h.setValue("rentdate", d);
    h.setValue("retdate", d);
    h.setValue("renttime", Clock::now().time().toString("HH:mm"));
    h.setValue("chkmark", 1);
    h.setValue("chkdate", d);
    h.setValue("deptno", settings_.dept.isEmpty() ? env().text("lcDeptno").trimmed() : settings_.dept);
    lines().goTop();
    dayCount();
}

void QuickReservationForm::copyCustomer() {
    if (reservations::copyCustomer(database(), reservation(), reservations::kCustomerSnapshot, false)) refresh();
}

void QuickReservationForm::copyVehicle() {
    if (reservations::copyVehicle(database(), reservation(), {"carbrand", "carsize", "capacity"})) refresh();
}

void QuickReservationForm::dayCount() {
    const fw::Document d(database(), reservation(), {&lines()}, settings_, condflag());
    if (const auto days = deskDays(d))
        if (auto* box = form1()->findChild<QLineEdit*>("Text14")) box->setText(amountText(*days, 1));
    refresh();
}

void QuickReservationForm::calculateRent() {
    if (!inputAllowed() || !fw::commitFocusedInput(this)) return;
    // The desk's price-list entry has the brand and model on screen, each equal (the
    // quick reservation has no displacement); a day count of zero is told as at the desk.
    reservations::RentSettings rs = reservations::rentSettings();
    rs.entryMatch = {.engineSize = false};
    rs.zeroDaysMessage = kZeroDays;
    const reservations::RentOutcome r = reservations::calculateRent(database(), reservations::RentDocument::Reservation,
                                                                    reservation(), lines(), rs, settings_.charges);
    if (!r.ok) {
        msgbox(r.message == QStringLiteral("S 查無資料") ? QStringLiteral("S 查無資料，請確認租車價目") : r.message);
        return;
    }
    dayCount();
}

void QuickReservationForm::pickTime(const QString& field) {
    if (!inputAllowed()) return;
    fw::pickTimeInto(*this, field, fw::IntoField::OnlyBlank);
    dayCount();
}

QWidget* openQuickReservation(const QVariantList& args) { return fw::openWindowSet(new QuickReservationForm, args, true); }

}  // namespace zv::counter
