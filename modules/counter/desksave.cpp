/*
 * Carries the desk payment from the boxes the clerk types in to the figures a save posts.
 * PaymentBoxes works out paid and change again at each edit, and DeskPaymentForm gives it the
 * amount due at each refresh and copies its contents into desk_ as a save starts. The hooks made
 * in payAtDesk read desk_, and confirmChange sets the change shown against the change due by then.
 * The free functions supply the settings, day counts and totals that the windows' rules need.
 */
#include "desksave.h"

#include "deskform.h"

#include "modules/reservations/rent.h"
#include "modules/vehicles/pricing.h"

#include "services/env.h"
#include "services/messages.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QGridLayout>
#include <QLineEdit>

namespace zv::counter {

DeskSettings deskSettings() {
    DeskSettings s;
    s.dept = sysmark::counterDept().trimmed();
    s.totalTyped = sysmark::userAccounts() == "1";
    s.payment = receivables::paymentSettings();
    s.overtimeItem = sysmark::overtimeItem();
    s.charges = reservations::chargeSettings();
    s.hoursMode = reservations::rentSettings().pricing.hoursMode;
    return s;
}

QString deskDept(const DeskSettings& s) { return s.dept.isEmpty() ? env().text("lcDeptno").trimmed() : s.dept; }

std::optional<Decimal> customerPrepay(const fw::Document& d) {
    const QString ctmno = d.text("ctmno").trimmed();
    if (ctmno.isEmpty()) return std::nullopt;
    const QVariantList v = fw::recordFields(d.database(), "ctm", {"ctmno"}, {ctmno}, {"prepay"});
    if (v.isEmpty()) return std::nullopt;
    return v[0].value<Decimal>();
}

namespace {

// The zero count is tested before the negative one: zero in hours is announced when `say` is set
// and still returned, while a negative count ends as none, unannounced.
std::optional<Decimal> periodDays(const fw::Document& d, bool say) {
    if (!d.date("rentdate").isValid() || !d.date("retdate").isValid()) return std::nullopt;
    const bool hours = d.settings<DeskSettings>().hoursMode;
    const Decimal days = vehicles::rentDays(d.date("rentdate"), d.text("renttime"), d.date("retdate"), d.text("rettime"), hours);
    if (say && hours && days.isZero()) msgbox(QStringLiteral("S租用天數為零，請確認"));
    if (days.isNegative()) return std::nullopt;
    return days;
}

}  // namespace

std::optional<Decimal> deskDays(const fw::Document& d) { return periodDays(d, true); }

std::optional<Decimal> agreedDays(const fw::Document& d) { return periodDays(d, false); }

void setDeskTotals(fw::Document& d) {
    const reservations::Totals t =
        reservations::documentTotals(d.decimal("amount"), int(d.integer("taxmark")), d.decimal("tax"), desk(d).charges);
    d.set("tax", QVariant::fromValue(t.tax));
    d.set("tamount", QVariant::fromValue(t.tamount));
}

void confirmChange(db::SaveContext& c, const receivables::CounterPayment& pay, const Decimal& due, int decimals) {
    // Without a due that was shown, the clerk relied on no figure, so nothing is asked.
    if (!pay.shownDue) return;
    const Decimal change = receivables::changeDue(pay, due);
    // The changes are compared, not the dues: a due that moved but leaves the same change passes
    // without a question.
    if (change == receivables::changeDue(pay, *pay.shownDue)) return;
    c.confirm(QStringLiteral("Y應收總帳已變更為%1(找零金額%2),是否繼續存檔?")
                  .arg(amountText(due, decimals), amountText(change, decimals)));
}

QString amountText(const Decimal& d, int decimals) {
    QString t = d.round(decimals).toString();
    // The test for a point protects whole numbers: 100 stays 100, while 12.50 becomes 12.5 and
    // 3.00 loses its zeros and then its point, giving 3.
    if (t.contains('.')) {
        while (t.endsWith('0')) t.chop(1);
        if (t.endsWith('.')) t.chop(1);
    }
    return t;
}

namespace {

// Blank or unreadable text counts as zero, so a half-typed box does not stop the recalculation.
Decimal amountOf(const QLineEdit* box) { return Decimal::parse(box->text().trimmed()).value_or(Decimal()); }

}  // namespace

DeskPaymentForm::DeskPaymentForm(const fw::QuickSpec& spec, QWidget* parent)
    : fw::QuickForm(spec, parent), payment_(new PaymentBoxes(form1())) {}

void DeskPaymentForm::payAtDesk(const std::function<db::SaveHooks(const DeskPayment&)>& hooks,
                                std::function<Decimal(fw::Document&)> due) {
    due_ = std::move(due);
    addButtons(payment_);
    // The hooks are built now, while desk_ is still empty, and may keep the reference they are
    // given. So desk_ has to stay the same object, assigned in place by beforeSave.
    declareSave(hooks(desk_));
}

bool DeskPaymentForm::beforeSave() {
    desk_ = {payment_->payment(), deskDate()};
    return QuickForm::beforeSave();
}

void DeskPaymentForm::shown(fw::Document& d) {
    if (due_) payment_->setDue(due_(d));
}

PaymentBoxes::PaymentBoxes(QWidget* parent) : QWidget(parent) {
    setObjectName("Payment");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto typed = [&](const QString& name, const QString& caption, int row, int column) {
        QLineEdit* box = addBox(grid, this, name, caption, row, column, true, true);
        box->setText("0");
        // textEdited fires for typing but not for setText, so setDue and setPrepay have to call
        // recompute themselves.
        connect(box, &QLineEdit::textEdited, this, &PaymentBoxes::recompute);
        return box;
    };
    cash_ = typed("Cash", QStringLiteral("現　　金"), 0, 0);
    card_ = typed("Card", QStringLiteral("刷　　卡"), 0, 1);
    discount_ = typed("Discount", QStringLiteral("折　　讓"), 1, 0);
    prepay_ = typed("Prepay", QStringLiteral("預　　收"), 1, 1);
    paid_ = addBox(grid, this, "Paid", QStringLiteral("實收金額"), 2, 0, false, true);
    change_ = addBox(grid, this, "Change", QStringLiteral("找零金額"), 2, 1, false, true);
    recompute();
}

QLineEdit* PaymentBoxes::box(const QString& name) const { return findChild<QLineEdit*>(name); }

receivables::CounterPayment PaymentBoxes::payment() const {
    // The due on display travels with the four amounts, which lets confirmChange know what the
    // clerk was shown.
    return {amountOf(cash_), amountOf(card_), amountOf(discount_), amountOf(prepay_), due_};
}

void PaymentBoxes::setDue(const Decimal& tamount) {
    due_ = tamount;
    recompute();
}

void PaymentBoxes::setPrepay(const Decimal& prepay) {
    prepay_->setText(amountText(prepay, 4));
    recompute();
}

void PaymentBoxes::recompute() {
    paid_->setText(amountText(paid(), 4));
    change_->setText(amountText(change(), 4));
}

}  // namespace zv::counter
