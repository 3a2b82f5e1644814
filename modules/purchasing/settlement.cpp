/*
 * Keeps the paid amounts, open balances and settled marks of purchases and returns in step with
 * supplier write-offs, lists what is still open, and builds the cash-book entry of a payment. A
 * save reads the stored rows with storedWriteOff before it overwrites them, then calls
 * replaceWriteOff, which counts them out with sign -1 and the new rows in with sign 1. Each
 * counted document ends in settleState, which works from the amounts just written. The state is
 * held in the database, so the steps belong in one transaction and in this order.
 */
#include "settlement.h"

#include "schema/st/st.h"
#include "services/db/rows.h"

#include <algorithm>

namespace zv::purchasing {

using db::addToField;
using db::firstRow;
using schema::stTable;

namespace {

QVariant settlementDecimal(const Decimal& d) { return QVariant::fromValue(d); }

// Brings a typed key into the form the field is stored in. The hand-written SQL below compares
// stored values directly, so an unconverted key could miss its rows.
QVariant keyValue(const db::TableDef& t, const QString& field, const QString& v) {
    const auto& f = t.field(field);
    return f.toStorage(f.normalize(v));
}

// The open balance and the settled mark from what the document holds now.
void settleState(db::Database& db, const db::TableDef& t, qint64 row) {
    // The values follow the order of the field list, so v[3] + v[4] is what is paid and
    // discounted. With amount 1000, tax 50, total 1050, paid 1000 and discount 50, the balance is
    // 0 and the mark Y. With 1100 paid and no discount it is -50 and N, because the mark asks for
    // equality.
    const QVariantList v = db::readFields(db, t, row, {"amount", "tax", "tamount", "moneypay", "discount"});
    const Decimal paid = v[3].value<Decimal>() + v[4].value<Decimal>();
    const Decimal unpay = v[2].value<Decimal>() - paid;
    const bool settled = v[0].value<Decimal>() + v[1].value<Decimal>() == paid;
    db::writeFields(db, t, row, {"unpay", "clsmark"}, {settlementDecimal(unpay), settled ? "Y" : "N"});
}

// `tpay` includes the discount, so the two are split before they are added: 1000 settled with 20
// discount adds 980 to `moneypay` and 20 to `discount`. Sign -1 takes the same figures off again.
// settleState comes last because it reads both fields back.
void countPurchase(db::Database& db, const PurchaseAllocation& a, int sign) {
    if (a.tradeno.trimmed().isEmpty() || a.tpay.isZero()) return;
    const auto& inp = stTable("inp");
    auto row = firstRow(db, inp, {"tradeno"}, {a.tradeno});
    if (!row) return;
    addToField(db, inp, *row, "moneypay", (a.tpay - a.tdis) * Decimal(sign));
    addToField(db, inp, *row, "discount", a.tdis * Decimal(sign));
    settleState(db, inp, *row);
}

// A return is offset whole or not at all, so its own total is the amount counted. `paymark`
// becomes 2 when it is counted in and 1 when it is released, and 1 is what openReturns looks for.
void countReturn(db::Database& db, const QString& tradeno, int sign) {
    if (tradeno.trimmed().isEmpty()) return;
    const auto& inpback = stTable("inpback");
    auto row = firstRow(db, inpback, {"tradeno"}, {tradeno});
    if (!row) return;
    const Decimal tamount = db::readFields(db, inpback, *row, {"tamount"}).value(0).value<Decimal>();
    addToField(db, inpback, *row, "moneypay", tamount * Decimal(sign));
    addToField(db, inpback, *row, "tpay", tamount * Decimal(sign));
    db::writeFields(db, inpback, *row, {"paymark", "discount", "tdis"}, {sign > 0 ? 2 : 1, 0, 0});
    settleState(db, inpback, *row);
}

// Against the open balances as stored: each purchase once, with what all its rows
// settle. Another workstation's write-off of the same purchase is counted in.
QString overSettlementQuestion(db::Database& db, const WriteOffRows& rows, int decimals) {
    // Rows are merged first because each alone might fit: 600 and 500 against one purchase owing
    // 1000 are each below the balance, but together 1100 is over it. Numbers are compared trimmed,
    // so padding does not split a purchase in two.
    QVector<PurchaseAllocation> purchases;
    for (const auto& a : rows.purchases) {
        if (a.tradeno.trimmed().isEmpty() || a.tpay.isZero()) continue;
        auto same = std::find_if(purchases.begin(), purchases.end(),
                                 [&](const PurchaseAllocation& p) { return p.tradeno.trimmed() == a.tradeno.trimmed(); });
        if (same == purchases.end()) purchases.push_back(a);
        else same->tpay += a.tpay;
    }
    const auto& inp = stTable("inp");
    QStringList over;
    for (const auto& p : purchases) {
        auto row = firstRow(db, inp, {"tradeno"}, {p.tradeno});
        if (!row) continue;
        // What it owes as stored: its total less what is paid and discounted.
        const QVariantList v = db::readFields(db, inp, *row, {"tamount", "moneypay", "discount"});
        const Decimal open = v[0].value<Decimal>() - v[1].value<Decimal>() - v[2].value<Decimal>();
        // Settling exactly what is open raises no question.
        if (p.tpay <= open) continue;
        // The number is left out only when the write-off settles a single purchase; with several,
        // each balance needs its purchase beside it, even if just one is over.
        over << (purchases.size() == 1 ? open.toString(decimals) : p.tradeno.trimmed() + " " + open.toString(decimals));
    }
    if (over.isEmpty()) return {};
    return QStringLiteral("Y付款金額超過未付金額(%1),是否繼續存檔?").arg(over.join(QStringLiteral("、")));
}

void count(db::Database& db, const WriteOffRows& rows, int sign) {
    for (const auto& a : rows.purchases) countPurchase(db, a, sign);
    for (const auto& r : rows.returns) countReturn(db, r, sign);
}

// Rows of `table` for `key` in `field`, read column by column as declared.
db::Statement selectRows(db::Database& db, const db::TableDef& t, const QStringList& columns, const QString& where,
                         const QVariantList& params, const QString& order) {
    // Only `params` are bound; the other pieces go into the SQL text as they are, so typed values
    // belong in `params`. The record number as last sort key gives rows with equal `order` a fixed
    // sequence.
    db::Statement s = db.prepare(QString("SELECT %1 FROM %2 WHERE %3 ORDER BY %4, %5")
                                     .arg(columns.join(", "), t.qualifiedName(), where, order, db::kRecnoColumn));
    s.bindAll(params);
    return s;
}

// The conditions the fill shares for purchases and returns: supplier, account
// month and currency, with their bound values from ?1 on.
QString openConditions(const db::TableDef& t, const QString& supno, const OpenItemFilter& f, QVariantList& params) {
    // `params` must come in empty, since the supplier is written as ?1. Later placeholders take
    // their number from the list's size right after the append, so the currency pair is ?3 and ?4
    // with a month and ?2 and ?3 without.
    QString where = "supno = ?1";
    params << keyValue(t, "supno", supno);
    if (!f.monthsec.trimmed().isEmpty()) {
        // Over the length of the typed month: one typed short (the year alone)
        // matches every account month that begins with it.
        params << f.monthsec.trimmed();
        where += QString(" AND substr(monthsec, 1, length(?%1)) = ?%1").arg(params.size());
    }
    if (f.byCurrency) {
        // A document with a blank currency counts as local: it matches when the currency asked for
        // is the local one, and is left out for a foreign one.
        params << f.curtype.trimmed() << f.localCurrency.trimmed();
        where += QString(" AND (curtype = ?%1 OR (curtype = '' AND ?%2 = ?%1))").arg(params.size() - 1).arg(params.size());
    }
    return where;
}

}  // namespace

void keepOpenBalance(db::Database& db, const db::TableDef& t, const QString& tradeno) {
    if (const auto row = tradeno.trimmed().isEmpty() ? std::nullopt : firstRow(db, t, {"tradeno"}, {tradeno.trimmed()}))
        settleState(db, t, *row);
}

// From `cashotrb` only rows with `cashmark` 1 are taken, so an unmarked return is never counted
// out. Columns are read by position, in the order of each select list.
WriteOffRows storedWriteOff(db::Database& db, const QString& cashino) {
    WriteOffRows out;
    const auto& a = stTable("cashotra");
    const auto& b = stTable("cashotrb");
    db::Statement s =
        selectRows(db, a, {"tradeno", "tdis", "tpay"}, "cashino = ?1", {keyValue(a, "cashino", cashino)}, "tradeno");
    while (s.step())
        out.purchases.push_back(
            {s.columnText(0), s.columnAs(1, a.field("tdis")).value<Decimal>(), s.columnAs(2, a.field("tpay")).value<Decimal>()});
    db::Statement r =
        selectRows(db, b, {"tradeno"}, "cashino = ?1 AND cashmark = 1", {keyValue(b, "cashino", cashino)}, "tradeno");
    while (r.step()) out.returns << r.columnText(0);
    return out;
}

void replaceWriteOff(db::Database& db, const WriteOffRows& stored, const WriteOffRows& current,
                     const std::function<void(const QString&)>& confirm, int decimals) {
    // The old rows have to go first. A purchase of 1000 settled in full shows 0 open; saving the
    // same write-off again would be taken as over-settling if its own 1000 were not given back
    // before the check. Without `confirm` the check is skipped.
    count(db, stored, -1);
    if (confirm)
        if (const QString q = overSettlementQuestion(db, current, decimals); !q.isEmpty()) confirm(q);
    count(db, current, 1);
}

// The balance is computed in the query from the three amounts rather than read from `unpay`. Being
// an expression, it has no field definition of its own and is decoded with that of `tamount`.
QVector<OpenPurchase> openPurchases(db::Database& db, const QString& supno, const OpenItemFilter& filter) {
    const auto& inp = stTable("inp");
    QVariantList params;
    const QString where = openConditions(inp, supno, filter, params) + " AND tamount - moneypay - discount <> 0";
    db::Statement s =
        selectRows(db, inp, {"tradeno", "tradedate", "tamount", "tamount - moneypay - discount"}, where, params, "tradeno");
    QVector<OpenPurchase> out;
    const auto& amount = inp.field("tamount");
    while (s.step())
        out.push_back({s.columnText(0), s.columnAs(1, inp.field("tradedate")).toDate(), s.columnAs(2, amount).value<Decimal>(),
                       s.columnAs(3, amount).value<Decimal>()});
    return out;
}

QVector<OpenReturn> openReturns(db::Database& db, const QString& supno, const OpenItemFilter& filter) {
    const auto& inpback = stTable("inpback");
    QVariantList params;
    const QString where = openConditions(inpback, supno, filter, params) + " AND paymark = 1";
    db::Statement s = selectRows(db, inpback, {"tradeno", "tradedate", "otradeno", "pono", "tamount"}, where, params, "tradeno");
    QVector<OpenReturn> out;
    while (s.step())
        out.push_back({s.columnText(0), s.columnAs(1, inpback.field("tradedate")).toDate(), s.columnText(2), s.columnText(3),
                       s.columnAs(4, inpback.field("tamount")).value<Decimal>()});
    return out;
}

}  // namespace zv::purchasing

#include "modules/shared/currency.h"

namespace zv::purchasing {

std::optional<cashbook::CashPosting> supplierPaymentPosting(db::Database& db, const QString& cashino, const QString& account,
                                                            cashbook::PostingTrigger trigger) {
    const auto& t = stTable("cashout");
    const auto row = cashino.trimmed().isEmpty() ? std::nullopt : firstRow(db, t, {"cashino"}, {cashino.trimmed()});
    if (!row) return std::nullopt;
    // The indexes used below follow this list of fields: v[1] is the total, v[2] the rate, v[6]
    // the cheque amount and v[7] the supplier.
    const QVariantList v =
        db::readFields(db, t, *row, {"datadate", "totpay", "exrate", "checkno", "cashdate", "paybank", "checkpay", "supno"});
    const Decimal rate = conversionRate(v[2].value<Decimal>());
    // The cash book has no currency: what it books is in the local one, in cents.
    auto local = [&](const QVariant& amount) { return (amount.value<Decimal>() * rate).round(2); };
    QString supname;
    // A supplier no longer on file leaves the text empty; the entry is still made.
    if (auto s = firstRow(db, stTable("sup"), {"supno"}, {v[7].toString()}))
        supname = db::readFields(db, stTable("sup"), *s, {"supname"}).value(0).toString();
    cashbook::CashPosting p;
    p.source = cashbook::CashSource::SupplierPayment;
    p.trigger = trigger;
    p.document = cashino.trimmed();
    p.date = v[0].toDate();
    p.amount = local(v[1]);
    p.itemno = account;
    p.rem = supname;
    p.cheque = {v[3].toString(), v[4].toDate(), v[5].toString(), local(v[6])};
    return p;
}

}  // namespace zv::purchasing
