#pragma once
// Customer statements and the receipts and receivables reports. A statement lists
// for one customer what is still open of the rentals and returns of a period (their
// charge lines for pctmde, the documents for pctmde2), after one row "上期未收" that
// carries the open balance of everything dated before it; a run prints one statement
// per customer of a code range. pdayci lists the receipts of a period, pdayci2 the
// rentals and returns by whether they are settled, ptotci their totals per customer.
#include "services/db/cursor.h"
#include "services/decimal.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

namespace zv::receivables {

// The customer a statement is for, as its layout reads it.
struct StatementCustomer {
    QString ctmno, ctmname, tel1, fax1, addresss, addressc, idno;
};

// One customer's statement: the balances the layout reads and its rows.
struct CustomerStatement {
    Decimal predebt;                   // open before the period
    Decimal predebtn;                  // open of the documents dated in it
    std::unique_ptr<db::Cursor> rows;  // no rows: nothing to print for the customer
};

// The open rentals and returns of a code range read once, from which each
// customer's statement is made in turn.
class StatementRun {
public:
    enum Kind { Lines, Documents };  // pctmde, pctmde2
    // Customers from `ctmnoFrom` to `ctmnoTo`, both included (a blank start sets no
    // lower bound); each open balance rounded to `amountDecimals` before it is added.
    StatementRun(Kind kind, const QString& ctmnoFrom, const QString& ctmnoTo, const QDate& from, const QDate& to,
                 int amountDecimals);
    const QVector<StatementCustomer>& customers() const { return customers_; }
    CustomerStatement statement(const QString& alias, const StatementCustomer& customer) const;
    // The fields of a statement's rows.
    const QVector<db::FieldDef>& fields() const { return fields_; }

private:
    using Row = QVector<QVariant>;
    void readBalances(const QString& table);
    void readLines(const QString& lineTable, const QString& headerTable, const QString& gmark);
    // One row a document; with `withoutLinesOf`, only documents with no row in that
    // line table.
    void readDocuments(const QString& table, const QString& gmark, const QString& withoutLinesOf = {});

    Kind kind_;
    QString from_, to_;
    QDate bdate_, edate_;
    int decimals_;
    QVector<db::FieldDef> fields_;
    QVector<StatementCustomer> customers_;
    QHash<QString, std::pair<Decimal, Decimal>> balances_;  // ctmno: before, within
    QHash<QString, std::vector<Row>> rows_;                 // ctmno: rows of the period
};

// The criteria of the receipts and receivables reports.
struct ReceivableCriteria {
    QDate from, to;
    QString ctmnoFrom, ctmnoTo;
    QString ctmname;  // contained in the customer name
};

// pdayci: every column of the receipts of the period, by date; card numbers shown
// by their last four characters only.
std::unique_ptr<db::Cursor> periodReceipts(const QString& alias, const ReceivableCriteria& c);
// pdayci2: the rentals (gmark "0") and, with `withReturns`, returns ("1") of the
// period; `status` 1 settled (open balance 0 or less), 2 open, 3 all. Rentals first,
// each kind by date and number.
std::unique_ptr<db::Cursor> receivableDocuments(const QString& alias, const ReceivableCriteria& c, bool withReturns, int status);
// ptotci: one row per customer code (or with `byName` per customer name) with the
// sums of tamount, amount, tax, moneypay and discount of its rentals and, with
// `withReturns`, its returns of an amount other than 0; in the grouping's order.
std::unique_ptr<db::Cursor> receivableTotals(const QString& alias, const ReceivableCriteria& c, bool byName, bool withReturns);

// The report windows of the receivables, registered under their names.
void registerReceivableReports();

}  // namespace zv::receivables
