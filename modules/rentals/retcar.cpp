#include "retcar.h"

#include "payment.h"
#include "returns.h"

#include "modules/reservations/docfields.h"

#include "framework/document/docviews.h"
#include "framework/windows/guard.h"
#include "framework/registry/pickers.h"
#include "framework/windows/pickparts.h"
#include "framework/registry/windowregistry.h"

#include "schema/rc/rc.h"
#include "schema/st/rows.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::rentals {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

const QString kHeader = QStringLiteral("retcar_v");
const QString kLines = QStringLiteral("rcitem_v");

// The header's values every line carries (tradeno comes as the lines' key).
const QStringList kCopiedIntoLines = {"ctmno", "curtype", "exrate", "tradedate"};
// What the take-over copies from the rental, by field name.
const QStringList kFromRental = {"ctmno", "sex",   "email",   "ctmname", "tel1",   "mobtel",
                                 "addressc", "remark", "carno", "deptno", "salesno"};

const reservations::DocumentFields kBoxes{kHeader};

FieldSpec keyBox(const QString& name, const QString& caption, const QString& field, const QString& picker,
                 const QString& table, const QString& key, int row, int column) {
    return kBoxes.key(name, caption, field, picker, table, key, row, column, field == "otradeno" ? 15 : 10);
}

const fw::CodeList kStaff{"sales_cv", {"salesno", "salesname"}};
using reservations::gridColumn;

}  // namespace

const fw::EntrySpec& returnSpec() {
    static const fw::EntrySpec spec{
        .name = "retcar",
        .caption = QStringLiteral("車輛還車管理系統"),
        .header = kHeader,
        .details = {kLines},
        .key = "tradeno",
        .keyCaption = QStringLiteral("還車單號"),
        .fields = {
            keyBox("Fgetkey2", QStringLiteral("租車單號"), "otradeno", "seekroutp", "routp", "tradeno", 0, 0),
            {.name = "Fgetkey3", .caption = QStringLiteral("客戶代號"), .source = kHeader + ".ctmno", .kind = FieldKind::Key, .row = 1,
             .width = 10, .props = {{"pshowform", "seekctm"}, {"pshowselect", "ctm"}, {"pshowkey", "ctmno"}},
             .button = {.name = "Ctmbtn", .caption = "...", .tip = QStringLiteral("客戶資料查詢"), .inputOnly = true}},
            {.name = "Text2", .caption = QStringLiteral("客戶名稱"), .source = kHeader + ".ctmname", .row = 1, .column = 1, .span = 2},
            {.name = "Text3", .caption = QStringLiteral("電        話"), .source = kHeader + ".tel1", .row = 2},
            {.name = "Text4", .caption = QStringLiteral("行動電話"), .source = kHeader + ".mobtel", .row = 2, .column = 1},
            {.name = "Text5", .caption = "E - MAIL", .source = kHeader + ".email", .row = 2, .column = 2, .width = 24},
            {.name = "Text6", .caption = QStringLiteral("客戶地址"), .source = kHeader + ".addressc", .row = 3, .span = 2,
             .button = {.name = "Addrbtn1", .caption = "...", .tip = QStringLiteral("按此鈕將出現地址輸入法"), .picker = "getaddr",
                        .inputOnly = true}},
            {.name = "Opkey1", .caption = QStringLiteral("性　　別"), .source = kHeader + ".sex", .kind = FieldKind::Option, .row = 3,
             .column = 2, .options = {QStringLiteral("男"), QStringLiteral("女")}},
            keyBox("Fgetkey4", QStringLiteral("還車車號"), "carno", "seekctmr", "ctmr", "carno", 4, 0),
            {.name = "Text16", .caption = QStringLiteral("發票號碼"), .source = kHeader + ".recpno", .row = 4, .column = 1},
            {.name = "Text7", .caption = QStringLiteral("還車日期"), .source = kHeader + ".tradedate", .kind = FieldKind::Date, .row = 5,
             .width = 10},
            kBoxes.clock("Text8", QStringLiteral("還車時間"), "ttime", "Timebtn1", 5, 1),
            {.name = "Text9", .caption = QStringLiteral("預還日期"), .source = kHeader + ".retdate", .kind = FieldKind::Date, .row = 6,
             .width = 10},
            kBoxes.clock("Text10", QStringLiteral("預還時間"), "rettime", "Timebtn2", 6, 1),
            {.name = "Text11", .caption = QStringLiteral("超時時間"), .source = kHeader + ".overhour", .row = 7, .width = 8,
             .unit = QStringLiteral("小時")},
            keyBox("Fgetkey5", QStringLiteral("部門代號"), "deptno", "seekdept", "dept", "deptno", 8, 0),
            kBoxes.name("Text13", QStringLiteral("部門名稱"), "deptno", {"dept_v", {"deptno", "deptname"}}, 8, 1),
            keyBox("Fgetkey6", QStringLiteral("經辦人員"), "psalesno", "seeksales", "sales", "salesno", 9, 0),
            kBoxes.name("Text14", QStringLiteral("經辦名稱"), "psalesno", kStaff, 9, 1),
            keyBox("Fgetkey7", QStringLiteral("業務代號"), "salesno", "seeksales", "sales", "salesno", 10, 0),
            kBoxes.name("Text15", QStringLiteral("業務名稱"), "salesno", kStaff, 10, 1),
            {.name = "Text12", .caption = QStringLiteral("備        註"), .source = kHeader + ".remark", .kind = FieldKind::Input, .row = 11,
             .props = {{"penablephrase", true}}, .span = 3},
            kBoxes.money("Text20", QStringLiteral("金額小計"), "amount", 4, 2, true),
            {.name = "Opkey2", .caption = QStringLiteral("加  值  稅"), .source = kHeader + ".taxmark", .kind = FieldKind::Option, .row = 5,
             .column = 2, .options = {QStringLiteral("三聯"), QStringLiteral("二聯"), QStringLiteral("零稅")}},
            kBoxes.money("Text21", QStringLiteral("稅　　金"), "tax", 6, 2, false),
            kBoxes.money("Text22", QStringLiteral("加收合計"), "tamount", 7, 2, true),
        },
        .keyPicker = "seekretcar",
        .grids = {{.source = kLines,
                   .columns = {gridColumn("line_no", QStringLiteral("項次"), 4),
                               {"itemno", QStringLiteral("加收費用科目代號"), 10,
                                {{"pshowform", "seekcosti"}, {"pshowselect", "costi"}, {"pshowkey", "itemno"}}},
                               {"itemname", QStringLiteral("科目名稱"), 16, {}, 0, &reservations::chargeItemName},
                               gridColumn("unit", QStringLiteral("單位"), 4), gridColumn("tradeqty", QStringLiteral("數量"), 8, 250),
                               gridColumn("saleprice", QStringLiteral("單價"), 10, 251),
                               gridColumn("gamount", QStringLiteral("總價"), 12, 251),
                               // Narrow enough that the whole line fits a laptop's screen.
                               gridColumn("addnote", QStringLiteral("加收原因"), 20), gridColumn("pkno", QStringLiteral("序"), 4),
                               gridColumn("rem", QStringLiteral("備註"), 14)},
                   .pbrowmark = "1101110101",
                   .numberRows = true,
                   .lineKeys = kHeader,
                   .copyKey = fw::CopyKey::Next,
                   .copyGoesLast = true}},
        .views = {"costi_sv"},
        .query = "retcarsfmt",
        .browse = "lookretcarbrs",
        .tools = {{.name = "Loadbtn", .caption = QStringLiteral("代入"), .tip = QStringLiteral("代入租車單資料"), .inputOnly = true},
                  {.name = "Unretbtn", .caption = QStringLiteral("未還查詢"), .tip = QStringLiteral("未還車輛出租單查詢")},
                  {.name = "Paybtn", .caption = QStringLiteral("收款單"), .tip = QStringLiteral("還車收款處理")},
                  {.name = "Remarkbtn", .caption = QStringLiteral("詳細備註"), .tip = QStringLiteral("詳細備註")}},
    };
    return spec;
}

ReturnForm::ReturnForm(QWidget* parent) : EntryForm(returnSpec(), parent) {
    settings_ = reservations::chargeSettings();
    if (auto* tax = qobject_cast<QLineEdit*>(control("Text21"))) tax->setProperty("pshowonly", !settings_.taxTyped);
    if (settings_.amountTyped) lineGrid()->pbrowmark = "1101111101";
    // Returns are not printed from here.
    bar()->button(fw::CmdMenu::Print)->hide();

    // The amounts of the rental returned, beside the totals.
    const QStringList captions = {QStringLiteral("租車合計"), QStringLiteral("租車已收"), QStringLiteral("租車未收")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* box = new QLineEdit(form1());
        box->setObjectName(QString("Text%1").arg(30 + i));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignRight);
        box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 16);
        fieldGrid()->addWidget(new fw::SLabel(form1(), QString("L%1").arg(30 + i), captions[i]), 9 + i, 4);
        fieldGrid()->addWidget(box, 9 + i, 5);
        rentalAmounts_ << box;
    }

    bar()->lineKeys.insert(kLines, {.counter = "imaxno", .renumber = "line_no"});
    bar()->setHandler(fw::CmdMenu::New, [this] { newReturn(); });
    bar()->setHandler(fw::CmdMenu::Save, [this] { save(); });
    bar()->setHandler(fw::CmdMenu::Delete, [this] { remove(); });
    bar()->setHandler(fw::CmdMenu::Undo, [this] {
        bar()->runDefault(fw::CmdMenu::Undo);
        if (QWidget* key = control("Fgetkey1")) key->setEnabled(true);
    });
    reservations::wireLookups(*this, {.query = "retcarsfmt", .queryVariable = "cTradeno", .queryBlanks = 15,
                                      .browse = "lookretcarbrs", .key = "tradeno"});

    whenTyped("Text7", [this] { peekDateNumber(); });
    whenTyped("Fgetkey3.Text1", [this] { copyCustomer(); });
    reservations::totalWhenTaxTyped(*this, "Text21", settings_.amountDecimals);
    auto onClick = [this](const QString& button, const QString& action, std::function<void()> f) {
        if (QAbstractButton* b = declaredButton(button))
            connect(b, &QAbstractButton::clicked, this, [this, action, f] { fw::guarded(this, action, f); });
    };
    onClick("Loadbtn", QStringLiteral("代入"), [this] { takeOverRental(); });
    onClick("Unretbtn", QStringLiteral("未還查詢"), [this] { listUnreturned(); });
    onClick("Paybtn", QStringLiteral("收款單"), [this] { takePayment(); });
    onClick("Remarkbtn", QStringLiteral("詳細備註"), [this] { editRemarks(); });
    onClick("Timebtn1", QStringLiteral("還車時間"), [this] { pickTime("ttime"); });
    onClick("Timebtn2", QStringLiteral("預還時間"), [this] { pickTime("rettime"); });
    onClick("Ctmbtn", QStringLiteral("客戶資料查詢"), [this] { queryCustomer(); });
    if (auto* kinds = control("Opkey2") ? control("Opkey2")->findChild<QButtonGroup*>() : nullptr)
        fw::onAction(kinds, &QButtonGroup::idClicked, this, [this] {
            if (!inputAllowed()) return;
            writeTotals();
            refresh();
        });
    connect(lineGrid()->grid1(), &fw::CursorGrid::valueStored, this, &ReturnForm::lineEntered);
    reservations::fillWhenEnteredEmpty(*this, {"Text7", "Text9"}, {"Text8", "Text10"});
    // Dates and times typed, picked from the calendar or the time dialog, or taken
    // over: the overtime follows them; the rental's amounts follow the rental.
    connect(this, &StdForm::refreshed, this, [this] {
        recomputeOvertime();
        showRentalAmounts();
    });
    connect(this, &StdForm::modeChanged, this, [this] { overtimeFrom_ = overtimeKey(); });
}

db::Cursor& ReturnForm::lines() const { return *const_cast<ReturnForm*>(this)->session().cursor(kLines); }

fw::XBrowse* ReturnForm::lineGrid() const { return form1()->findChild<fw::XBrowse*>("Xbrowse1"); }

// ---------------------------------------------------------------- opening

QString ReturnForm::openingKey(const QVariantList& args) {
    const QString rental = args.size() >= 3 && args[2].metaType().id() == QMetaType::QString ? args[2].toString().trimmed() : QString();
    if (!rental.isEmpty())
        QMetaObject::invokeMethod(this, [this, rental] { fw::guarded(this, windowTitle(), [this, rental] { openedWithRental(rental); }); },
                                  Qt::QueuedConnection);
    return {};
}

void ReturnForm::openedWithRental(const QString& rental) {
    // The automatic New needs the New right, as the bar's button does.
    if (!hasRight(2)) return;
    bar()->click(fw::CmdMenu::New);
    if (!inputAllowed()) return;
    storeValue(kHeader + ".otradeno", rental);
    takeOverRental();
}

// ---------------------------------------------------------------- New and the return date

void ReturnForm::newReturn() {
    bar()->runDefault(fw::CmdMenu::New);
    db::Cursor& h = returnRow();
    const NumberingMode mode = numberingMode(DocumentKind::Return);
    const QDate today = env().date("_xtoday");
    h.setValue("tradedate", today);
    h.setValue("ttime", Clock::now().time().toString("HH:mm"));
    if (mode == NumberingMode::Serial || mode == NumberingMode::MachineSerial)
        h.setValue("tradeno", documentNumber(DocumentKind::Return, kPeek, today));
    h.setValue("taxmark", reservations::defaultTaxKind(settings_));
    h.setValue("curtype", reservations::defaultCurrency(settings_.currency));
    h.setValue("exrate", 1);
    if (QWidget* key = control("Fgetkey1")) key->setEnabled(mode == NumberingMode::Manual);
    if (numberedByDate(mode)) peekDateNumber();
    overtimeFrom_ = overtimeKey();
    refresh();
    QWidget* focus = mode == NumberingMode::Manual ? control("Fgetkey1") : control("Text7");
    if (focus) focus->setFocus(Qt::OtherFocusReason);
}

void ReturnForm::peekDateNumber() {
    if (condflag() != fw::kAdding || !numberedByDate(numberingMode(DocumentKind::Return))) return;
    const QDate d = returnRow().date("tradedate");
    // No number is derived from an empty date: the save refuses it.
    if (!d.isValid()) {
        if (msgbox(QStringLiteral("X還車日期未輸入")) == kOk)
            if (QWidget* box = control("Text7")) box->setFocus(Qt::OtherFocusReason);
        return;
    }
    storeValue(kHeader + ".tradeno", documentNumber(DocumentKind::Return, kPeek, d));
    refresh();
}

// ---------------------------------------------------------------- pick-ups and the take-over

void ReturnForm::copyCustomer() {
    reservations::copyCustomer(database(), returnRow(), reservations::kCustomerSnapshot, false);
    refresh();
}

void ReturnForm::queryCustomer() {
    if (!inputAllowed()) return;
    if (const QString picked = reservations::queryCustomerCode(*this); !picked.isEmpty()) {
        storeValue(kHeader + ".ctmno", picked);
        copyCustomer();
    }
    if (QWidget* box = control("Fgetkey3.Text1")) box->setFocus(Qt::OtherFocusReason);
}

void ReturnForm::takeOverRental() {
    if (!inputAllowed()) return;
    db::Cursor& h = returnRow();
    const QString rental = h.text("otradeno").trimmed();
    if (rental.isEmpty()) {
        msgbox(QStringLiteral("S 租車單號不可為空白"));
        return;
    }
    // A rental already closed by another return is not returned twice.
    if (const QString other = otherReturnOf(database(), rental, h.text("tradeno")); !other.isEmpty()) {
        msgbox(QStringLiteral("S 此租車單已還車(還車單號 %1),請確認").arg(other));
        return;
    }
    const db::TableDef& routp = schema::rcTable("routp");
    const auto row = schema::firstRow(database(), routp, {"tradeno"}, {rental});
    if (!row) return;
    const QVariantList v = schema::readFields(database(), routp, *row, kFromRental + QStringList{"retdate", "rettime"});
    for (int i = 0; i < kFromRental.size(); ++i) h.setValue(kFromRental[i], v[i]);
    h.setValue("retdate", v[kFromRental.size()]);
    h.setValue("rettime", v[kFromRental.size() + 1]);
    overtimeFrom_.clear();  // the overtime is computed afresh
    refresh();
    showRentalAmounts(true);
}

void ReturnForm::listUnreturned() {
    if (!inputAllowed()) {
        msgbox(QStringLiteral("S 新增或修改狀態下才能使用"));
        return;
    }
    const QString answer = reservations::pickFromRows(
        *this, {.table = "routp", .where = {{fw::Match::Equals, "rdate", QDate()}}, .order = {"tradeno"}}, "lookroutp", kHeader);
    if (answer.isEmpty()) return;
    storeValue(kHeader + ".otradeno", answer);
    takeOverRental();
}

void ReturnForm::pickTime(const QString& field) {
    if (!inputAllowed()) return;
    if (const QString time = reservations::pickedTime(*this); !time.isEmpty()) storeValue(kHeader + "." + field, time);
    refresh();
}

// ---------------------------------------------------------------- overtime, lines and totals

QString ReturnForm::overtimeKey() const {
    const db::Cursor& h = returnRow();
    if (h.eof()) return {};
    return QStringList{h.date("tradedate").toString(Qt::ISODate), h.text("ttime"), h.date("retdate").toString(Qt::ISODate),
                       h.text("rettime")}
        .join('|');
}

void ReturnForm::recomputeOvertime() {
    if (!inputAllowed()) return;
    const QString key = overtimeKey();
    if (key == overtimeFrom_) return;
    overtimeFrom_ = key;
    db::Cursor& h = returnRow();
    if (const auto hours = overtimeHours(h.date("tradedate"), h.text("ttime"), h.date("retdate"), h.text("rettime"))) {
        h.setValue("overhour", QVariant::fromValue(*hours));
        refresh();
    }
}

void ReturnForm::showRentalAmounts(bool again) {
    const db::Cursor& h = returnRow();
    const QString rental = h.eof() ? QString() : h.text("otradeno").trimmed();
    // Read when another rental is named, or when asked to: not on every refresh.
    if (!again && rental == shownRental_) return;
    shownRental_ = rental;
    const db::TableDef& routp = schema::rcTable("routp");
    const auto row = rental.isEmpty() ? std::nullopt : schema::firstRow(database(), routp, {"tradeno"}, {rental});
    Decimal total, paid;
    if (row) {
        const QVariantList v = schema::readFields(database(), routp, *row, {"tamount", "moneypay", "discount"});
        total = v[0].value<Decimal>();
        paid = v[1].value<Decimal>() + v[2].value<Decimal>();
    }
    const Decimal amounts[] = {total, paid, total - paid};
    for (int i = 0; i < rentalAmounts_.size(); ++i)
        rentalAmounts_[i]->setText(row ? fw::shownNumber(QVariant::fromValue(amounts[i]), 252) : QString());
}

void ReturnForm::lineEntered(int, int column) {
    if (!inputAllowed()) return;
    db::Cursor& l = lines();
    if (l.eof()) return;
    const QString field = lineGrid()->grid1()->columnSpecs().value(column - 1).field;
    if (field == "itemno") {
        // The item's unit and price fill only what the line leaves empty.
        const db::TableDef& costi = schema::rcTable("costi");
        if (const auto row = schema::firstRow(database(), costi, {"itemno"}, {l.text("itemno").trimmed()})) {
            const QVariantList v = schema::readFields(database(), costi, *row, {"unit", "amount"});
            if (l.text("unit").trimmed().isEmpty()) l.setValue("unit", v[0]);
            if (l.decimal("saleprice").isZero()) l.setValue("saleprice", v[1]);
        }
    } else if (field == "tradeqty" || field == "saleprice") {
        l.setValue("gamount", QVariant::fromValue(reservations::lineAmount(l.decimal("tradeqty"), l.decimal("saleprice"),
                                                                            settings_.amountDecimals)));
    } else if (field != "gamount") {
        return;
    }
    writeTotals();
    refresh();
}

void ReturnForm::writeTotals() {
    db::Cursor& h = returnRow();
    const Decimal amount = linesTotal(lines());
    // The tax is computed, or a typed one kept while the settings let taxes be typed.
    const reservations::Totals t = reservations::documentTotals(amount, int(h.integer("taxmark")), h.decimal("tax"), settings_);
    h.setValue("amount", QVariant::fromValue(t.amount));
    h.setValue("tax", QVariant::fromValue(t.tax));
    h.setValue("tamount", QVariant::fromValue(t.tamount.round(settings_.amountDecimals)));
}

// ---------------------------------------------------------------- save and delete

void ReturnForm::save() {
    if (!fw::commitFocusedInput(this)) return;
    db::Cursor& h = returnRow();
    db::Cursor& l = lines();
    const NumberingMode mode = numberingMode(DocumentKind::Return);
    if (mode == NumberingMode::Manual && h.text("tradeno").trimmed().isEmpty()) {
        msgbox(QStringLiteral("S 還車單號不可為空白"));
        return;
    }
    if (condflag() == fw::kAdding && numberedByDate(mode) && !h.date("tradedate").isValid()) {
        msgbox(QStringLiteral("S 還車日期未輸入"));
        return;
    }
    // Lines without an item are dropped; the rest carry the header's values.
    for (l.goTop(); !l.eof();) {
        if (l.text("itemno").trimmed().isEmpty()) {
            l.deleteRow();
            continue;
        }
        for (const QString& f : kCopiedIntoLines) l.setValue(f, h.value(f));
        l.skip();
    }
    l.goTop();
    writeTotals();
    h.setValue("taxrate", QVariant::fromValue(reservations::taxRateFor(int(h.integer("taxmark")), settings_)));

    QString storedRental;
    db::SaveHooks hooks;
    hooks.number = [&](db::SaveContext&) {
        if (mode == NumberingMode::Manual) return h.text("tradeno");
        return documentNumber(DocumentKind::Return, kTake, h.date("tradedate"));
    };
    hooks.beforeWrite = [&](db::SaveContext& c) {
        h.setValue("itemlist", itemList(c.db, l));
        const auto stored = c.storedHeader();
        storedRental = stored && !stored->eof() ? stored->text("otradeno") : QString();
        // Under the lock: a rental another return closed meanwhile is not taken.
        if (const QString other = otherReturnOf(c.db, h.text("otradeno"), h.text("tradeno")); !other.isEmpty())
            c.refuse(QStringLiteral("S 此租車單已還車(還車單號 %1),請確認").arg(other));
    };
    hooks.postings = [&](db::SaveContext& c) {
        relinkRental(c.db, storedRental,
                     {h.text("tradeno"), h.text("otradeno"), h.date("tradedate"), h.text("ttime"), h.decimal("tamount")});
    };
    db::DocumentSave saver(database(), h, hooks);
    saver.key = "tradeno";
    saver.addLines(l, bar()->lineKeys.value(kLines));
    const db::SaveOutcome r = saver.save();
    if (!r.ok) {
        // The return stays on screen as typed, still being added or edited.
        msgbox(r.refused && !r.message.isEmpty() ? r.message : QStringLiteral("S 存檔不成功,請重存!"));
        refresh();
        return;
    }
    if (QWidget* key = control("Fgetkey1")) key->setEnabled(true);
    fw::requeryDetails(session(), {kLines});
    showRentalAmounts(true);
    const int was = condflag();
    if (msgbox(QStringLiteral("Y存檔完成,是否繼續")) == kYes) {
        backToIdle();
        bar()->click(was == fw::kAdding ? fw::CmdMenu::New : fw::CmdMenu::Edit);
        return;
    }
    backToIdle();
}

void ReturnForm::remove() {
    db::Cursor& h = returnRow();
    if (h.eof()) return;
    if (msgbox(QStringLiteral("Y確定刪除本筆資料")) != kYes) return;
    const QString number = h.text("tradeno");
    // A return its receipts settle keeps its amounts: the receipts go first.
    if (returnHasReceipts(database(), number)) {
        msgbox(QStringLiteral("S 此還車單已有收款資料,請先刪除收款單"));
        return;
    }
    db::SaveHooks hooks;
    hooks.beforeWrite = [&](db::SaveContext& c) {
        const auto stored = c.storedHeader();
        if (stored && !stored->eof()) unlinkRental(c.db, stored->text("otradeno"), number);
    };
    db::DocumentSave saver(database(), h, hooks);
    saver.addLines(lines());
    const db::SaveOutcome r = saver.remove();
    if (!r.ok) {
        msgbox(QStringLiteral("S 刪除不成功,請重新動作!"));
        fw::requeryDetails(session(), {kLines});
        backToIdle();
        return;
    }
    navigator()->afterDelete(number);
    backToIdle();
}

void ReturnForm::backToIdle() {
    pNewflag = false;
    bar()->onoffcmd({"ALL"});
    // The navigator and its browse button on again, then settled on the record shown.
    bar()->onoffpor({"ALL"});
    setCondflag(fw::kIdle);
    bar()->button(fw::CmdMenu::Print)->hide();
    lines().goTop();
    refresh();
}

// ---------------------------------------------------------------- payment and remarks

void ReturnForm::takePayment() {
    if (inputAllowed()) {
        msgbox(QStringLiteral("S 新增或修改狀態下不可使用此功能"));
        return;
    }
    rentals::takePayment(*this, "retcarpay");
    refresh();
}

void ReturnForm::editRemarks() {
    fw::runPick("retcarremark2", {condflag()}, this);
    session().select(kHeader);
    refresh();
}

std::unique_ptr<fw::PickWindow> makeRetcarremark2(const QVariantList& args, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("retcarremark2", QStringLiteral("詳細備註"), false, parent);
    const int mode = args.value(0, fw::kIdle).toInt();
    auto* layout = new QVBoxLayout(w->form1());
    auto* memo = new fw::TextGet(w->form1(), "Textget1");
    memo->penablephrase = true;
    memo->setControlSource(kHeader + ".remark2");
    memo->setCaption(QStringLiteral("詳細備註"));
    memo->setMinimumSize(480, 240);
    layout->addWidget(memo);
    auto* close = new QPushButton(QStringLiteral("離開"), w->form1());
    close->setObjectName("closebtn");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    layout->addLayout(row);
    fw::PickWindow* dialog = w.get();
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog, memo] {
        // What was typed goes into the return's buffer, saved with the return.
        if (dialog->form()->inputAllowed() && !memo->commit()) return;
        dialog->finish();
    });
    // Typed into only while the return is added or edited.
    w->form()->setCondflag(mode == fw::kAdding || mode == fw::kEditing ? mode : fw::kIdle);
    w->form()->refresh();
    return w;
}

QWidget* openReturnForm(const QVariantList& args) {
    // Opened with a rental number (the rental's button, the counter): modal.
    const bool withRental = args.size() >= 3 && !args[2].toString().trimmed().isEmpty();
    const bool modal = withRental || (args.size() >= 4 && args[3].toInt() == 1);
    return fw::openWindowSet(new ReturnForm, args, modal);
}

}  // namespace zv::rentals
