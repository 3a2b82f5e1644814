#pragma once
// The counter's queries: reservations "預約查詢", rentals "出租查詢", returns "還車查詢"
// (with their rental and extra-charge lines) and the rental history "租還查詢" (each
// rental with its return, claims and tickets and what is still open on it). Each
// starts from the counter's customer, vehicle and date, queries at once into a list
// of its own and only reads.
#include "framework/controls/stdforms.h"

#include <QDate>
#include <QVector>

namespace zv::fw {
class CursorGrid;
}

namespace zv::counter {

// The criteria of a counter query, trimmed.
struct QueryCriteria {
    QDate from, to;
    QString ctmno, ctmname, carno, carbrand, carsize;
};

// The members of the family.
enum class CounterQueryKind { Reservations, Rentals, Returns, History };

// Fills `result` (emptied first) with the rows the criteria select, in the query's
// order; returns their number.
int runCounterQuery(db::Database& db, CounterQueryKind kind, const QueryCriteria& c, db::Cursor& result);
// The fields of a query's result list.
QVector<db::FieldDef> counterQueryFields(CounterQueryKind kind);

class CounterQueryForm : public fw::StdForm {
    Q_OBJECT
public:
    explicit CounterQueryForm(CounterQueryKind kind, QWidget* parent = nullptr);
    void query();
    db::Cursor& result();
    fw::CursorGrid* resultGrid() const { return grid_; }
    QueryCriteria criteria();

private:
    void drillDown(int row, int column);
    CounterQueryKind kind_;
    fw::CursorGrid* grid_ = nullptr;
    QString alias_;
};

QWidget* openCounterQuery(CounterQueryKind kind);

}  // namespace zv::counter
