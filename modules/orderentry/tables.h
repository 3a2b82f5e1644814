#pragma once
// The dining tables' rows as the table map changes them, in the local tables or their
// server twins: the ordering mark taken and given back in one statement each, and the
// moves, splits, undone splits and the host's clearing, reserving and binding, each in
// one transaction that checks again, inside it, what the clicks saw. Every read and
// write names a table by its area and its number or key. Server reads that fail throw
// ServerReadError, writes the server did not take ServerWriteError.
#include "serverdata.h"
#include "services/db/database.h"
#include "services/decimal.h"

#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zv::orderentry {

using TableRow = QVariantMap;

// Table states.
inline const QString kReserved = QStringLiteral("保留中");
inline const QString kDining = QStringLiteral("用餐中");
inline const QString kAwaiting = QStringLiteral("待結帳");
inline const QString kSettled = QStringLiteral("已結帳");

class DiningTables {
public:
    explicit DiningTables(db::Database& db) : src_{db, false} {}
    explicit DiningTables(const TableSource& src) : src_(src) {}

    std::optional<TableRow> byKey(const QString& area, int pkno);
    std::optional<TableRow> byNumber(const QString& area, const QString& tableno);
    QVector<TableRow> ofArea(const QString& area);
    QStringList areas();
    // The order numbers on a table, in stored order.
    QStringList ordersOn(const QString& tableno);

    // The ordering mark: taken when no other station holds it. Own: the station held
    // it already (it neither takes nor gives it back).
    enum class Mark { Taken, Own, HeldElsewhere };
    Mark takeMark(const QString& area, const QString& tableno, const QString& station, QString* holder);
    void releaseMark(const QString& area, const QString& tableno, const QString& station);
    // The settle lock of a table (kept on the server's rows only).
    void setSettleLock(const QString& area, const QString& tableno, bool locked);
    // The staff number of a login id, blank when it has none.
    QString staffOf(const QString& logno);

    // A table the operations may change: no other station ordering at it, no settle lock.
    // Empty when it may, else the clerk's message.
    QString busyReason(const TableRow& row, const QString& station);

    // The order taking's record of a table: seated at a time with persons, its order.
    void seat(const QString& area, const QString& tableno, const QString& time, int persons, const QString& tradeno);

    // Moves the table's orders and its state to a free table. Empty on success, else why not.
    QString move(const TableRow& from, const TableRow& to, const QString& station);

    // The smaller buttons keep their tables' states in one row per area (`tsareatable`),
    // with fields for each table key. A table is dining while it has a seat time.
    struct AreaState {
        QString seat;
        int persons = 0;
        Decimal amount;
        int color = 0;    // its own colour, 0 or less: the empty-table colour
        int usetime = 0;  // the area's use time in minutes
        bool dining() const { return !seat.isEmpty(); }
    };
    // None when the area has no row or the key no fields.
    std::optional<AreaState> areaState(const QString& area, int pkno);
    // The order taking's record of a table in the per-area layout.
    void seatInArea(const QString& area, int pkno, const QString& tableno, const QString& time, int persons,
                    const QString& tradeno);
    // Moves the orders and the seat time, persons and amount of one table to another in
    // the per-area layout; each table's area is the first character of its number, and
    // an area without a row is passed over. Empty on success, else why not.
    QString moveInAreas(const QString& fromTableno, int fromKey, const QString& toTableno, int toKey);
    // One table resulting from a split: the main table (its own number) or a part.
    struct SplitPart {
        QString tableno;
        Decimal top, left, width, height, tbpamt, usetime;
        int prncond = 0;
    };
    // Marks the main table as split and adds the parts; returns the new parts' keys.
    QVector<int> split(const TableRow& main, const QVector<SplitPart>& parts);
    // Puts the main table back as a free table and deletes its parts, whose keys go
    // into `removed`; while a table of the group is in use, nothing changes and the
    // reason comes back.
    QString undoSplit(const QString& area, int mainPkno, const QString& station, QVector<int>* removed);

    // The host's completions of the listed tables; while one of them is in use at
    // another station nothing changes and the reason comes back.
    QString clear(const QString& area, const QVector<int>& keys, const QString& station);
    QString reserve(const QString& area, const QVector<int>& keys, const QString& station);
    QString bind(const QString& area, int mainPkno, const QVector<int>& keys, const QString& station);

private:
    QString undoRefusal(const QString& area, int mainPkno, const QString& station);
    QString busyAmong(const QString& area, const QVector<int>& keys, const QString& station);
    // Runs the checks and writes of one operation as one transaction: the reason the
    // checks refused it, or empty once it is stored.
    QString atomically(const std::function<QString()>& body);
    TableSource src_;
};

// A list of table keys as the host keeps it: ",3,7".
bool listed(const QString& list, int pkno);
QVector<int> keysOf(const QString& list);

}  // namespace zv::orderentry
