/*
 * Turns a prepayment's amounts into its total and its effect on the customer's balance, and
 * carries a save, a deletion or the button into the cash book. Entries are posted and updated from
 * what postingOf builds, so the check before the save and the posting itself describe the same
 * entry. A save first asks prepaySaveRefusal, then calls postPrepaymentSave with the prepayment as
 * it was stored and as it is now; both rely on postsAtSave to agree on whether an entry is made.
 * The save and deletion steps here open no transaction and count on the caller's.
 */
#include "prepay.h"

#include "modules/partners/partners.h"
#include "schema/st/st.h"
#include "services/db/rows.h"
#include "services/messages.h"

namespace zv::receivables {

namespace {

// The customer's name is looked up afresh by code; without a matching ctm row it stays empty and
// the posting goes on.
cashbook::CashPosting postingOf(db::Database& db, const Prepayment& p, const PrepayCashOptions& options,
                                cashbook::PostingTrigger trigger) {
    QString name;
    const auto& ctm = schema::stTable("ctm");
    if (auto row = db::firstRow(db, ctm, {"ctmno"}, {p.ctmno}))
        name = db::readFields(db, ctm, *row, {"ctmname"}).value(0).toString();
    // The total goes into the cash book as it stands, without the rate.
    return {cashbook::CashSource::Prepayment,
            trigger,
            p.cashino,
            options.workingDate,
            p.preamt,
            options.account,
            p.ctmno,
            name,
            {},
            p.cheque};
}

}  // namespace

Decimal preamt(const PrepayAmounts& a) { return a.cashpay + a.chkpay + a.ttpay + a.crdpay + a.subpay; }

// One text serves whichever amount is negative; zero amounts pass.
QString negativePrepayRefusal(const PrepayAmounts& a) {
    for (const Decimal& d : {a.cashpay, a.chkpay, a.ttpay, a.crdpay, a.subpay})
        if (d.isNegative()) return QStringLiteral("S 預收金額不可為負數,請確認");
    return {};
}

namespace prepayment {

PrepayAmounts amountsOf(const fw::Document& d) {
    return {d.decimal("cashpay"), d.decimal("chkpay"), d.decimal("ttpay"), d.decimal("crdpay"), d.decimal("subpay")};
}

void total(fw::Document& d) { d.set("preamt", QVariant::fromValue(preamt(amountsOf(d)))); }

// The field must be one of kAmounts: the text is worked out from those five, so it has to be taken
// before the field is set to zero.
void refuseNegative(fw::Document& d, const QString& field) {
    if (!d.decimal(field).isNegative()) return;
    msgbox(negativePrepayRefusal(amountsOf(d)));
    d.set(field, QVariant::fromValue(Decimal(0)));
    d.focus(field);
}

}  // namespace prepayment

// Counts calendar days: 30 January with a cashday of 3 gives 2 February. Without a valid cheque
// date the result is an invalid date.
QDate pcashdate(const QDate& cashdate, int cashday) { return cashdate.isValid() ? cashdate.addDays(cashday) : QDate(); }

std::optional<Prepayment> readPrepayment(db::Database& db, const QString& cashino) {
    const auto& t = schema::stTable("preout");
    auto row = db::firstRow(db, t, {"cashino"}, {cashino});
    if (!row) return std::nullopt;
    const QVariantList v = db::readFields(
        db, t, *row, {"cashino", "ctmno", "preamt", "exrate", "cashno", "checkno", "cashdate", "paybank", "chkpay"});
    // The indexes follow the order of the field list above, with 5 to 8 filling the cheque; change
    // both together.
    return Prepayment{v[0].toString(),       v[1].toString(),
                      v[2].value<Decimal>(), v[3].value<Decimal>(),
                      v[4].toString(),       {v[5].toString(), v[6].toDate(), v[7].toString(), v[8].value<Decimal>()}};
}

// Rounded after multiplying: 100.50 at rate 31.25 is 3140.625, which counts as 3141 with no
// decimals.
Decimal prepayContribution(const Prepayment& p, int amountDecimals) { return (p.preamt * p.exrate).round(amountDecimals); }

bool postsAtSave(const Prepayment& p, const PrepayCashOptions& options) {
    return options.cashBook && options.posting == 1 && p.cashno.trimmed().isEmpty();
}

PrepayRefusal prepaySaveRefusal(db::Database& db, const Prepayment& current, const PrepayCashOptions& options,
                                bool numberAtSave) {
    using Kind = PrepayRefusal::Kind;
    if (!numberAtSave && current.cashino.trimmed().isEmpty())
        return {Kind::BlankNumber, QStringLiteral("S 預收單號不可為空白。")};
    if (!postsAtSave(current, options)) return {};
    const QString why =
        cashbook::cashPostingRefusal(db, postingOf(db, current, options, cashbook::PostingTrigger::AtSave), options.numbering);
    if (why.isEmpty()) return {};
    return {Kind::CashBook, why};
}

QString postPrepaymentSave(db::Database& db, const std::optional<Prepayment>& stored, const Prepayment& current,
                           int amountDecimals, const PrepayCashOptions& options, const cashbook::NumberTaker& takeNumber) {
    partners::Contribution before;
    // For a new prepayment the earlier contribution stays empty, so nothing is taken off anyone.
    // If the customer was changed, the old amount leaves the former customer and the new one goes
    // to the present customer.
    if (stored) before = {stored->ctmno, prepayContribution(*stored, amountDecimals)};
    partners::replacePrepay(db, before, {current.ctmno, prepayContribution(current, amountDecimals)});
    if (!postsAtSave(current, options)) {
        // An entry it posted before follows what is saved now.
        if (options.cashBook && !current.cashno.trimmed().isEmpty())
            cashbook::updateCashEntry(db, current.cashno.trimmed(),
                                      postingOf(db, current, options, cashbook::PostingTrigger::AtSave));
        return current.cashno;
    }
    try {
        return cashbook::postCashEntry(db, postingOf(db, current, options, cashbook::PostingTrigger::AtSave), options.numbering,
                                       takeNumber);
    } catch (const cashbook::CashPostingError& e) {
        // Reported the way a save reports a failed write, so everything rolls back.
        throw db::DbError(e.message, 0);
    }
}

// Only a net decrease is tested. Lowering 1000 to 400 for the same customer takes 600, so a
// balance of 500 is refused and 600 passes. When the customer changes, or on deletion, the whole
// stored contribution counts.
QString prepayShortfall(db::Database& db, const std::optional<Prepayment>& stored, const Prepayment* current,
                        int amountDecimals) {
    if (!stored || stored->ctmno.trimmed().isEmpty()) return {};
    const QString ctmno = stored->ctmno.trimmed();
    Decimal taken = prepayContribution(*stored, amountDecimals);
    if (current && current->ctmno.trimmed() == ctmno) taken -= prepayContribution(*current, amountDecimals);
    if (taken <= Decimal(0)) return {};
    const auto& ctm = schema::stTable("ctm");
    const auto row = db::firstRow(db, ctm, {"ctmno"}, {ctmno});
    if (!row) return {};
    const Decimal balance = db::readFields(db, ctm, *row, {"prepay"})[0].value<Decimal>();
    if (balance >= taken) return {};
    return QStringLiteral("S 客戶預收餘額(%1)不足,已被沖帳使用,請確認").arg(balance.toString(amountDecimals));
}

void postPrepaymentDelete(db::Database& db, const Prepayment& stored, int amountDecimals) {
    partners::replacePrepay(db, {stored.ctmno, prepayContribution(stored, amountDecimals)}, {});
    cashbook::deleteCashEntry(db, stored.cashno);
}

PostingOutcome postPrepaymentByButton(db::Database& db, const QString& cashino, const PrepayCashOptions& options,
                                      const cashbook::NumberTaker& takeNumber) {
    // Reads the stored row, so the entry carries what was saved.
    const auto p = readPrepayment(db, cashino);
    if (!p) return {false, QStringLiteral("S存檔不成功,請重存!"), {}};
    return postCashEntryByButton(db, postingOf(db, *p, options, cashbook::PostingTrigger::Button), options.numbering, takeNumber);
}

}  // namespace zv::receivables
