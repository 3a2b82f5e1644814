#pragma once
// What is owed to suppliers, by account month: the detail statement psupde (the
// lines of each open purchase and of each return not yet offset), the summary
// statement psupde3 (one row a document, with the month's totals), each after a
// row "上期未付" carrying what was open from earlier months; and the period payment
// list pdaysis. All amounts are counted in the local currency, each document's
// amount converted by its own rate and rounded before it is added.
#include "services/db/cursor.h"
#include "services/decimal.h"

#include <QString>
#include <QVector>

#include <memory>

namespace zv::purchasing {

struct StatementSupplier {
    QString supno, supname, tel1, fax1, addresss;
};

struct SupplierStatement {
    Decimal predebt;              // open from earlier months, returns included
    Decimal predebtu;             // the returns' part of it (0 or less)
    Decimal predent;              // open of the month's purchases
    Decimal predent1;             // the month's returns not yet offset
    Decimal amount, tax, totpay;  // summary only: the month's amount before tax, tax, paid with discount
    std::unique_ptr<db::Cursor> rows;
};

enum class StatementKind { Detail, Summary };

// The suppliers a run prints: for the detail, those of the register in the code
// range (stored order); for the summary, the codes in the range found on purchases.
QVector<StatementSupplier> statementSuppliers(StatementKind kind, const QString& from, const QString& to);
// One supplier's statement for the account month `month`.
SupplierStatement supplierStatement(StatementKind kind, const QString& alias, const QString& supno, const QString& month,
                                    int amountDecimals);

void registerPayableReports();

}  // namespace zv::purchasing
