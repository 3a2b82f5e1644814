#include "desksave.h"

#include "deskform.h"

#include "modules/cashbook/cashposting.h"
#include "schema/rc/rc.h"
#include "schema/st/rows.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/settings.h"

#include <QGridLayout>
#include <QLineEdit>

namespace zv::counter {

DeskSettings deskSettings() {
    DeskSettings s;
    s.dept = getmark(345, 10).trimmed();
    s.totalTyped = get2mark(346, 1) == "1";
    s.manualReceipts = getmark(340, 1) == "1";
    s.postsCash = getNmark("5", 370, 1) == "1" && getNmark("5", 369, 1) == "1";
    s.manualCash = getNmark("5", 371, 1) == "1";
    s.cashAccount = getNmark("5", 359, 10);
    s.overtimeItem = getmark(355, 10);
    s.charges = reservations::chargeSettings();
    return s;
}

QString deskPaymentRefusal(db::Database& db, const DeskSettings& s, bool receiptDue, const QString& ctmno,
                           const Decimal& prepay) {
    if (!receiptDue) return {};
    if (s.manualReceipts) return QStringLiteral("S收款單號不可為自定，請確認");
    if (s.postsCash && s.manualCash) return QStringLiteral("S 欲拋轉收支單，請先設定為流水號");
    if (s.postsCash && s.cashAccount.trimmed().isEmpty()) return QStringLiteral("S沖帳轉收支科目代號未輸入，請確認");
    if (!prepay.isZero()) {
        const db::TableDef& ctm = schema::stTable("ctm");
        const auto row = ctmno.trimmed().isEmpty() ? std::nullopt : schema::firstRow(db, ctm, {"ctmno"}, {ctmno.trimmed()});
        const Decimal balance = row ? schema::readFields(db, ctm, *row, {"prepay"}).value(0).value<Decimal>() : Decimal();
        if (prepay > balance) return QStringLiteral("S預收金額大於客戶預收餘額(%1),請確認").arg(amountText(balance, 4));
    }
    return {};
}

QString postDeskReceipt(db::Database& db, receivables::Receipt r, const DeskSettings& s,
                        const QVector<receivables::Allocation>& lines) {
    r.cashino = documentNumber(DocumentKind::Receipt, kTake, r.datadate);
    if (r.cashino.trimmed().isEmpty()) throw db::SaveRefusal(QStringLiteral("S收款單號不可為空白"));
    // The daily report finds the vehicle of a receipt through its car list.
    if (!r.document.carno.trimmed().isEmpty()) r.carlist = r.document.carno.trimmed() + ",";
    receivables::appendReceipt(db, r);
    if (lines.isEmpty()) {
        receivables::postReceipt(db, r);
    } else {
        // The payment spread over several documents: its lines replace the one line.
        db.scalar("DELETE FROM rc.rcashtra WHERE cashino = ?", {r.cashino});
        const db::TableDef& t = schema::rcTable("rcashtra");
        for (const receivables::Allocation& a : lines)
            schema::appendRow(db, t, {"cashino", "tradeno", "rtradeno", "tdis", "tpay"},
                              {r.cashino, a.tradeno, a.rtradeno, QVariant::fromValue(a.tdis), QVariant::fromValue(a.tpay)});
        receivables::applyAllocations(db, lines, +1);
        receivables::settlePrepaid(db, {}, 0, r.document.ctmno, r.payment.prepay);
    }
    if (s.postsCash) {
        const cashbook::CashPosting posting{.source = cashbook::CashSource::Receipt,
                                            .trigger = cashbook::PostingTrigger::AtSave,
                                            .document = r.cashino,
                                            .date = r.datadate,
                                            .amount = r.totpay,
                                            .itemno = s.cashAccount,
                                            .ctmno = r.document.ctmno,
                                            .ctmname = r.document.ctmname};
        try {
            cashbook::postCashEntry(db, posting, {.manualNumbering = s.manualCash}, [](db::Database&, const QDate& d) {
                return documentNumber(DocumentKind::CashBook, kTake, d);
            });
        } catch (const cashbook::CashPostingError& e) {
            throw db::SaveRefusal(e.message);
        }
    }
    return r.cashino;
}

QString amountText(const Decimal& d, int decimals) {
    QString t = d.round(decimals).toString();
    if (t.contains('.')) {
        while (t.endsWith('0')) t.chop(1);
        if (t.endsWith('.')) t.chop(1);
    }
    return t;
}

namespace {

Decimal amountOf(const QLineEdit* box) { return Decimal::parse(box->text().trimmed()).value_or(Decimal()); }

}  // namespace

PaymentBoxes::PaymentBoxes(QWidget* parent) : QWidget(parent) {
    setObjectName("Payment");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto typed = [&](const QString& name, const QString& caption, int row, int column) {
        QLineEdit* box = addBox(grid, this, name, caption, row, column, true, true);
        box->setText("0");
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
    return {amountOf(cash_), amountOf(card_), amountOf(discount_), amountOf(prepay_)};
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
