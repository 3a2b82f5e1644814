#include "prepay.h"

#include "modules/partners/partners.h"
#include "schema/st/rows.h"

namespace zv::receivables {

Decimal preamt(const PrepayAmounts& a) { return a.cashpay + a.chkpay + a.ttpay + a.crdpay + a.subpay; }

QDate pcashdate(const QDate& cashdate, int cashday) { return cashdate.isValid() ? cashdate.addDays(cashday) : QDate(); }

std::optional<Prepayment> readPrepayment(db::Database& db, const QString& cashino) {
    const auto& t = schema::stTable("preout");
    auto row = schema::firstRow(db, t, {"cashino"}, {cashino});
    if (!row) return std::nullopt;
    const QVariantList v = schema::readFields(db, t, *row, {"cashino", "ctmno", "preamt", "exrate", "cashno"});
    return Prepayment{v[0].toString(), v[1].toString(), v[2].value<Decimal>(), v[3].value<Decimal>(), v[4].toString()};
}

Decimal prepayContribution(const Prepayment& p, int amountDecimals) { return (p.preamt * p.exrate).round(amountDecimals); }

void postPrepaymentSave(db::Database& db, const std::optional<Prepayment>& stored, const Prepayment& current,
                        int amountDecimals) {
    partners::Contribution before;
    if (stored) before = {stored->ctmno, prepayContribution(*stored, amountDecimals)};
    partners::replacePrepay(db, before, {current.ctmno, prepayContribution(current, amountDecimals)});
}

void postPrepaymentDelete(db::Database& db, const Prepayment& stored, int amountDecimals) {
    partners::replacePrepay(db, {stored.ctmno, prepayContribution(stored, amountDecimals)}, {});
}

}  // namespace zv::receivables
