#pragma once
// The cash book's reports: the result tables its report windows hand their layouts
// (account totals, account details, the income statement, the period ledgers, the
// monthly analysis, the receipts and the entry print), each built from the lines
// `cashi`, and the report windows themselves.
#include "services/db/cursor.h"
#include "services/decimal.h"

#include <QDate>
#include <QString>

#include <memory>

namespace zv::cashbook {

// What the account reports select: lines dated in the period whose account lies in
// the range (both ends included, codes compared as whole texts, so a blank upper
// end admits only blank codes) and, when one is given, of that customer.
struct LineSelection {
    QDate from, to;
    QString itemFrom, itemTo;
    QString ctmno;  // blank: every customer
};

// One row per account with lines, ascending: itemno, itemname (empty when the
// account is not on file), and the sums of income tpricea and expense tpriceb.
std::unique_ptr<db::Cursor> accountTotals(const QString& alias, const LineSelection& s);
// Every selected line with all its fields and its account's name, by line date,
// entry and line number.
std::unique_ptr<db::Cursor> accountDetails(const QString& alias, const LineSelection& s);
// One row per account with lines, ascending: the fields of one of its lines, its
// sums in tpricea and tpriceb, its name, and in presum the net result of this row
// and every row before it.
std::unique_ptr<db::Cursor> incomeStatement(const QString& alias, const LineSelection& s);

// The balance of every line dated before `from`: income less expense.
Decimal balanceBefore(const QDate& from);
// The ledger of a period: a row carrying the balance forward ("上期結餘", dated the
// day before), then one row per line (or per day, `daily`) with the balance after
// it in presum, rounded to whole units. The per-line ledger carries forward only a
// balance that is not 0; the daily one always; neither when the period has no line.
std::unique_ptr<db::Cursor> periodLedger(const QString& alias, const QDate& from, const QDate& to, bool daily);

// A year of income (or expense) per account in twelve month columns JAN..DEC with
// itemno and itemname; the expense analysis keeps only accounts whose year is not 0.
// `year` is the calendar year.
std::unique_ptr<db::Cursor> monthlyAnalysis(const QString& alias, int year, const QString& itemFrom, const QString& itemTo,
                                            const QString& ctmno, bool expense);

// The lines of one entry (of one customer, when given) in line order, every field.
std::unique_ptr<db::Cursor> receiptLines(const QString& alias, const QString& tradeno, const QString& ctmno);
// The values a receipt's layout prints of the cursor's current line (lcCtmname,
// lcTpr, lcCamo, the date parts ...), set as program-wide variables.
void setReceiptValues(const db::Cursor& line);

// The entry print's rows: the lines with their account names, a closing row and
// blank rows up to a multiple of ten; sets nTpricea, nTpriceb and nTotalpage.
std::unique_ptr<db::Cursor> entryPrintRows(db::Cursor& lines, const QString& alias);

void registerCashReports();

}  // namespace zv::cashbook
