#pragma once
// The repair order query `outrvsfmt` "車輛進廠查詢處理" and its result list
// `lookoutrv` "進廠維修單據查詢視窗": one order typed or picked, or the orders of a
// date range by plate, owner name and whether the vehicle is still in, listed for a
// pick. The chosen number is left in cTradeno ("NOSHOW" when the query is
// cancelled, blanks when the list is left without a pick).
#include "services/db/cursor.h"
#include "services/db/database.h"

#include <QDate>

#include <memory>

namespace zv::repairs {

struct OrderCriteria {
    QDate from, to;
    QString carno, ownerName;  // blank: any
    bool stillIn = false;      // only orders without an out date
};
// The orders of the criteria with the vehicle's owner name, by date and number. The
// owner name is a case-sensitive part of the name the vehicle register holds (an
// order whose plate is not registered never matches a name).
std::unique_ptr<db::Cursor> findOrders(db::Database& db, const QString& alias, const OrderCriteria& c);

void registerRepairQuery();

}  // namespace zv::repairs
