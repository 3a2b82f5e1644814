/*
 * Does the arithmetic for damage claims and traffic tickets: it reconciles a hand-typed line total
 * with its price, sums and filters claim lines, picks a document's currency and adds up a rental's
 * cases. The line functions work on the caller's line or cursor, while casesOf queries the
 * database passed to it and staffName the runtime's own.
 */
#include "claims.h"

#include "modules/shared/charges.h"
#include "schema/rc/rc.h"
#include "services/runtime.h"

namespace zv::receivables {

void enterClaimTotal(ClaimLine& line, int priceDecimals, int amountDecimals) {
    // Leaving a matching total alone protects the price. With 0 amount and 2 price decimals, 3 at
    // 33.40 totals 100; recalculating from that 100 would turn the price into 33.33.
    if (line.gamount == reservations::lineAmount(line.tradeqty, line.saleprice, amountDecimals)) return;
    line.saleprice = reservations::priceFromAmount(line.gamount, line.tradeqty, priceDecimals);
    line.gamount = reservations::lineAmount(line.tradeqty, line.saleprice, amountDecimals);
}

Decimal claimTotal(db::Cursor& lines, int amountDecimals) {
    Decimal total;
    // Uses the caller's cursor itself and leaves it on the first row, not where it stood.
    for (lines.goTop(); !lines.eof(); lines.skip()) total += lines.decimal("gamount").round(amountDecimals);
    lines.goTop();
    return total;
}

bool keepClaimLine(db::Cursor& lines) {
    const bool named = !lines.text("goodno").trimmed().isEmpty() || !lines.text("itkno").trimmed().isEmpty();
    return named && !lines.decimal("line_no").isZero() && !lines.decimal("saleprice").isZero();
}

DocumentCurrency claimCurrency(bool currencyOnDocuments, const QString& defaultCurrencySetting) {
    if (!currencyOnDocuments) return {QString(), 0};
    // Unlike the other documents, a claim keeps a default of "000": only a blank
    // setting gives "NTD".
    const QString c = defaultCurrencySetting.trimmed();
    return {c.isEmpty() ? QString("NTD") : c, 1};
}

DocumentCurrency ticketCurrency(bool currencyOnDocuments) {
    if (!currencyOnDocuments) return {QString(), 0};
    return {"NTD", 1};
}

RentalCases casesOf(db::Database& db, const QString& tradeno) {
    RentalCases c;
    auto sumOf = [&](const QString& table, const QString& amount, const QString& openWhen) {
        db::Statement q = db.prepare(QString("SELECT coalesce(sum(%1), 0), coalesce(sum(%2), 0) FROM rc.%3 "
                                             "WHERE otradeno = ?1")
                                         .arg(amount, openWhen, table));
        q.bind(1, tradeno.trimmed());
        q.step();
        // The sum arrives as whole units, so the field's declared decimals place the point: 12345
        // with 2 decimals is 123.45.
        const int decimals = schema::rcTable(table).field(amount).decimals;
        // Nothing sets the flag back, so one open claim still counts after the tickets are read.
        if (q.columnInt(1) > 0) c.allClosed = false;
        return Decimal::fromUnits(q.columnInt(0), decimals);
    };
    c.claims = sumOf("rcdebt", "tamount", "clsmark <> 1");
    c.tickets = sumOf("rpunish", "punamo", "okmark = 0");
    return c;
}

QString staffName(const QString& salesno) {
    db::Statement& s = Runtime::instance().database()->cached("SELECT salesname FROM st.sales WHERE salesno = ? LIMIT 1");
    s.bind(1, salesno.trimmed());
    const QString name = s.step() ? s.column(0).toString() : QString();
    s.reset();
    return name;
}

}  // namespace zv::receivables
