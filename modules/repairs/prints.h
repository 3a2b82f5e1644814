#pragma once
// The prints of the repair orders: the checkout print of one stored order, and the
// two period reports, of the orders and of their part and labour lines.
#include "services/db/cursor.h"

#include <QDate>
#include <QString>

#include <memory>

namespace zv::repairs {

// The criteria of the period reports; a blank code sets no bound, a blank plate or
// department no condition.
struct RepairCriteria {
    QDate from, to;
    QString ctmnoFrom, ctmnoTo;
    QString carno;  // exactly this plate
    QString goodnoFrom, goodnoTo;
    QString deptno;  // exactly this repair department (the lines' rvdeptname)
};

// Every field of the orders dated in the period, in date order.
std::unique_ptr<db::Cursor> periodOrders(const QString& alias, const RepairCriteria& c);
// Every field of the lines dated in the period, by order number, with the goods name
// `goodname` and unit `unit2` of each line's goods, and `unit` the goods unit (blank
// for a code not on file).
std::unique_ptr<db::Cursor> periodLines(const QString& alias, const RepairCriteria& c);

// The checkout print poutpay with its adjust window, and the period reports
// pdayrvo and pdayrvp with theirs.
void registerPrints();

}  // namespace zv::repairs
