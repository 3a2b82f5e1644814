/*
 * Keeps the state of the dining tables in stored rows, in two layouts: one tstable row per table,
 * or numbered columns in an area's tsareatable row. Orders are tied to a table by its number in
 * toutp, so seating and moving write there too. Moving, clearing, reserving, binding and undoing a
 * split in tstable hold the rows, check them inside atomically and only then write, answering an
 * empty text or the reason for refusing. Those checks share busyReason, which reads the station
 * mark (opmark, opuser) set by takeMark and the lock (paylock) set by setSettleLock.
 */
#include "tables.h"

#include "schema/ts/ts.h"

namespace zv::orderentry {

namespace {

// A value that cannot be converted gives a default-constructed Decimal, not an error, so callers
// need no check for an absent column.
Decimal tableDecimal(const TableRow& r, const QString& f) { return r.value(f).value<Decimal>(); }
int tableNumber(const TableRow& r, const QString& f) { return int(tableDecimal(r, f).toInt64()); }
// Trimmed, so blanks padding a stored number or state never make two equal texts differ; the
// comparisons below rely on it.
QString tableText(const TableRow& r, const QString& f) { return r.value(f).toString().trimmed(); }

// The state a table carries, moved with its order.
const QStringList kStateFields = {"nowcond", "intime", "inpeople", "tamount", "btableno", "prncond"};

QVariant v(const Decimal& d) { return QVariant::fromValue(d); }

}  // namespace

// The commas put around both sides make only whole keys match: in "1,12" key 2 is not found,
// because ",1,12," holds no ",2,". The list must carry no blanks beside its commas, though keysOf
// would accept them.
bool listed(const QString& list, int pkno) { return ("," + list + ",").contains("," + QString::number(pkno) + ","); }

// Empty parts are skipped, so an empty list gives no keys; a part that is not a number becomes key
// 0.
QVector<int> keysOf(const QString& list) {
    QVector<int> out;
    for (const QString& k : list.split(',', Qt::SkipEmptyParts)) out << k.trimmed().toInt();
    return out;
}

// The body's text is both verdict and message. An empty text is passed to the store as true, a
// reason as false, and the caller gets the same text back. Bodies should therefore make their
// refusals before their first write.
QString DiningTables::atomically(const std::function<QString()>& body) {
    QString why;
    src_.atomically([&] {
        why = body();
        return why.isEmpty();
    });
    return why;
}

namespace {
// The per-area layout numbers its columns by table key: "tmqty" and key 7 give "tmqty7".
QString areaField(const char* name, int key) { return QString::fromLatin1(name) + QString::number(key); }
// Keys outside this range have no columns in the per-area row, so each method that builds a column
// name from a key checks here first.
bool hasAreaKey(int key) { return key >= 1 && key <= schema::kAreaTableKeys; }
}  // namespace

// No state is given both for a key without columns and for an area without a row. The use time is
// the one value shared by the whole area; the others are read from the key's own columns.
std::optional<DiningTables::AreaState> DiningTables::areaState(const QString& area, int pkno) {
    if (!hasAreaKey(pkno)) return std::nullopt;
    const auto r = src_.first("tsareatable", {{"areano", area.trimmed()}});
    if (!r) return std::nullopt;
    AreaState s;
    s.seat = tableText(*r, areaField("ttime", pkno));
    s.persons = tableNumber(*r, areaField("tmqty", pkno));
    s.amount = tableDecimal(*r, areaField("tamo", pkno));
    s.color = tableNumber(*r, areaField("tabcolor", pkno));
    s.usetime = tableNumber(*r, "usetime");
    return s;
}

// Writes the persons each time but the seat time only while the table is not yet dining, so
// changing the number of guests later does not restart the clock.
void DiningTables::seatInArea(const QString& area, int pkno, const QString& tableno, const QString& time, int persons,
                              const QString& tradeno) {
    if (!hasAreaKey(pkno)) return;
    atomically([&] {
        src_.holdRows("tsareatable", {{"areano", area.trimmed()}});
        Row set{{areaField("tmqty", pkno), persons}};
        if (const auto state = areaState(area, pkno); state && !state->dining()) set.insert(areaField("ttime", pkno), time);
        src_.update("tsareatable", set, {{"areano", area.trimmed()}});
        // An order row is added only to a table that has none, so seating again with another
        // number does not give it a second order.
        if (ordersOn(tableno).isEmpty() && !tradeno.isEmpty())
            src_.insert("toutp", {{"tradeno", tradeno}, {"deskno", tableno.trimmed()}});
        return QString();
    });
}

// The area is taken from the first character of the table number, so "A12" belongs to area "A";
// callers must pass numbers built that way. Both keys need columns in the layout, or the move is
// refused before anything is read.
QString DiningTables::moveInAreas(const QString& fromTableno, int fromKey, const QString& toTableno, int toKey) {
    if (!hasAreaKey(fromKey) || !hasAreaKey(toKey)) return QStringLiteral("W桌位已撤桌,無法執行換桌作業!");
    const QString fromArea = fromTableno.trimmed().left(1), toArea = toTableno.trimmed().left(1);
    return atomically([&] {
        for (const QString& a : {fromArea, toArea}) src_.holdRows("tsareatable", {{"areano", a}});
        // The target as it stands now, inside the write: another station may have seated it.
        if (const auto target = areaState(toArea, toKey); target && target->dining())
            return QStringLiteral("W本桌不是空桌,無法執行換桌作業,請重新點選");
        // Read before the source columns are emptied, as this copy is what the target receives.
        // Without a source state the orders still move, but no columns change.
        const auto from = areaState(fromArea, fromKey);
        src_.update("toutp", {{"deskno", toTableno.trimmed()}}, {{"deskno", fromTableno.trimmed()}});
        if (from) {
            src_.update(
                "tsareatable",
                {{areaField("ttime", fromKey), QString()}, {areaField("tmqty", fromKey), 0}, {areaField("tamo", fromKey), 0}},
                {{"areano", fromArea}});
            // A second update, since the target may lie in another area's row. Within one area
            // both updates reach the same row but different numbered columns.
            src_.update("tsareatable",
                        {{areaField("ttime", toKey), from->seat},
                         {areaField("tmqty", toKey), from->persons},
                         {areaField("tamo", toKey), v(from->amount)}},
                        {{"areano", toArea}});
        }
        return QString();
    });
}

std::optional<TableRow> DiningTables::byKey(const QString& area, int pkno) {
    return src_.first("tstable", {{"areano", area.trimmed()}, {"pkno", pkno}});
}

std::optional<TableRow> DiningTables::byNumber(const QString& area, const QString& tableno) {
    return src_.first("tstable", {{"areano", area.trimmed()}, {"tableno", tableno.trimmed()}});
}

// Sorted by line_no, with pkno deciding between equal lines, so the order stays the same from one
// read to the next.
QVector<TableRow> DiningTables::ofArea(const QString& area) {
    return src_.rows("tstable", {{"areano", area.trimmed()}}, {"line_no", "pkno"});
}

// Areas with a row of their own come first, followed by those known only from their tables. Each
// of the latter is added once, however many tables it has.
QStringList DiningTables::areas() {
    QStringList out;
    for (const Row& r : src_.rows("tsarea", {}, {"areano"})) out << tableText(r, "areano");
    for (const Row& r : src_.rows("tstable", {}, {"areano"}))
        if (!out.contains(tableText(r, "areano"))) out << tableText(r, "areano");
    return out;
}

// A table can carry several orders. Seating and undoing a split only ask whether this list is
// empty.
QStringList DiningTables::ordersOn(const QString& tableno) {
    QStringList out;
    for (const Row& r : src_.rows("toutp", {{"deskno", tableno.trimmed()}})) out << tableText(r, "tradeno");
    return out;
}

QString DiningTables::staffOf(const QString& logno) {
    const auto r = src_.first("psusermark", {{"logno", logno.trimmed()}});
    return r ? tableText(*r, "salesno") : QString();
}

// Own means this station already held the mark, Taken that it did not before, and HeldElsewhere
// that another station has it. The holder is filled in only for HeldElsewhere and may be null.
DiningTables::Mark DiningTables::takeMark(const QString& area, const QString& tableno, const QString& station, QString* holder) {
    const QVector<Match> table{{"areano", area.trimmed()}, {"tableno", tableno.trimmed()}};
    const auto before = src_.first("tstable", table);
    if (!before) return Mark::Taken;  // no row to mark
    if (tableNumber(*before, "opmark") == 1 && tableText(*before, "opuser") == station.trimmed()) return Mark::Own;
    // One conditional statement: of two stations touching a free table at once, the
    // first write takes it and the second finds it taken.
    src_.update("tstable", {{"opmark", 1}, {"opuser", station.trimmed()}}, QVector<Match>(table) << Match{"opmark", 1, true});
    // The row is read back to learn who won. If station B wrote first, A's conditional update
    // changes nothing and the row read here names B.
    const auto after = src_.first("tstable", table);
    if (after && tableNumber(*after, "opmark") == 1 && tableText(*after, "opuser") != station.trimmed()) {
        if (holder) *holder = tableText(*after, "opuser");
        return Mark::HeldElsewhere;
    }
    return Mark::Taken;
}

// The station is part of the match, so releasing a table that another station has marked leaves
// that mark in place.
void DiningTables::releaseMark(const QString& area, const QString& tableno, const QString& station) {
    src_.update("tstable", {{"opmark", 0}, {"opuser", QString()}},
                {{"areano", area.trimmed()}, {"tableno", tableno.trimmed()}, {"opuser", station.trimmed()}});
}

void DiningTables::setSettleLock(const QString& area, const QString& tableno, bool locked) {
    src_.update("tstable", {{"paylock", locked ? 1 : 0}}, {{"areano", area.trimmed()}, {"tableno", tableno.trimmed()}});
}

// A station's own mark does not stop it, but the settle lock stops every station, including the
// one that set it. The mark is tested first, so a table with both is reported as being ordered at.
// An empty text means the table is free for the operation.
QString DiningTables::busyReason(const TableRow& row, const QString& station) {
    if (tableNumber(row, "opmark") == 1 && tableText(row, "opuser") != station.trimmed())
        return QStringLiteral("W桌位") + tableText(row, "tableno") + QStringLiteral("目前") + tableText(row, "opuser") +
               QStringLiteral("點餐中,無法執行此作業!");
    if (tableNumber(row, "paylock") == 1)
        return QStringLiteral("W桌位") + tableText(row, "tableno") + QStringLiteral("用餐結帳鎖定,無法執行此作業!");
    return {};
}

// Only a table without a state becomes dining and gets a seat time. One that already has a state
// keeps both, and just its persons change.
void DiningTables::seat(const QString& area, const QString& tableno, const QString& time, int persons, const QString& tradeno) {
    atomically([&] {
        src_.holdRows("tstable", {{"areano", area.trimmed()}, {"tableno", tableno.trimmed()}});
        const auto row = byNumber(area, tableno);
        Row set{{"inpeople", persons}};
        if (row && tableText(*row, "nowcond").isEmpty()) {
            set.insert("nowcond", kDining);
            set.insert("intime", time);
        }
        src_.update("tstable", set, {{"areano", area.trimmed()}, {"tableno", tableno.trimmed()}});
        if (ordersOn(tableno).isEmpty() && !tradeno.isEmpty())
            src_.insert("toutp", {{"tradeno", tradeno}, {"deskno", tableno.trimmed()}});
        return QString();
    });
}

QString DiningTables::move(const TableRow& fromRow, const TableRow& toRow, const QString& station) {
    return atomically([&] {
        // Both rows as they stand now, inside the write: another station may have seated
        // the target or opened the table since the clicks.
        for (const TableRow& r : {fromRow, toRow})
            src_.holdRows("tstable", {{"areano", tableText(r, "areano")}, {"tableno", tableText(r, "tableno")}});
        // The rows passed in serve only to find the tables; from here on the checks and the copied
        // values use these fresh ones.
        const auto from = byNumber(tableText(fromRow, "areano"), tableText(fromRow, "tableno"));
        const auto to = byNumber(tableText(toRow, "areano"), tableText(toRow, "tableno"));
        if (!from || !to) return QStringLiteral("W桌位已撤桌,無法執行換桌作業!");
        for (const TableRow& r : {*from, *to})
            if (const QString why = busyReason(r, station); !why.isEmpty()) return why;
        // Only the target must be without a state. An order row alone does not refuse the move, as
        // toutp is not looked at here.
        if (!tableText(*to, "nowcond").isEmpty()) return QStringLiteral("W本桌不是空桌,無法執行換桌作業,請重新點選");
        const QString area = tableText(*from, "areano"), tableno = tableText(*from, "tableno");
        // Every order on the table goes with it.
        src_.update("toutp", {{"deskno", tableText(*to, "tableno")}}, {{"deskno", tableno}});
        // Taken from the row read before any update, so emptying the source afterwards cannot
        // affect what the target receives. The binding number btableno travels along, while
        // tablebind stays as it is on both tables.
        Row state;
        for (const QString& f : kStateFields) state.insert(f, from->value(f));
        state.insert("savemark", 0);
        src_.update("tstable", state, {{"areano", tableText(*to, "areano")}, {"tableno", tableText(*to, "tableno")}});
        src_.update("tstable",
                    {{"nowcond", QString()},
                     {"intime", QString()},
                     {"btableno", QString()},
                     {"inpeople", 0},
                     {"tamount", 0},
                     {"prncond", 0},
                     {"savemark", 0}},
                    {{"areano", area}, {"tableno", tableno}});
        return QString();
    });
}

// Gives back the keys of the new rows only; the main table keeps its key and is not listed.
// Nothing here refuses a busy table, so a caller that cares must ask beforehand.
QVector<int> DiningTables::split(const TableRow& main, const QVector<SplitPart>& parts) {
    const QString area = tableText(main, "areano");
    const int m = tableNumber(main, "pkno");
    QVector<int> added;
    atomically([&] {
        added.clear();
        // Two splits in one area at once would give out the same keys: the area's rows
        // are held while the keys are counted and used.
        src_.holdRows("tsarea", {{"areano", area}});
        src_.holdRows("tstable", {{"areano", area}});
        // New keys follow every key the area has given, whether or not its area row knows them.
        const auto areaRow = src_.first("tsarea", {{"areano", area}});
        // Starts from the highest key on record and is raised by any higher key found in the rows.
        // With imaxno 12 and a table of key 15, i becomes 15 and two new parts get 16 and 17.
        int i = areaRow ? tableNumber(*areaRow, "imaxno") : 0;
        Decimal lastLine;
        for (const TableRow& r : ofArea(area)) {
            i = qMax(i, tableNumber(r, "pkno"));
            lastLine = qMax(lastLine, tableDecimal(r, "line_no"));
        }
        // Counts new rows only, so the main table's entry among the parts leaves no gap in the
        // keys or line numbers.
        int n = 0;
        for (const SplitPart& p : parts) {
            // The entry bearing the main table's own number updates its row instead of adding one.
            // Only the act fields change, so the tb place survives for undoSplit. Setting mpkno to
            // its own key makes the main table a member of its group, which undoSplit relies on to
            // find it.
            if (p.tableno.trimmed() == tableText(main, "tableno")) {
                src_.update("tstable",
                            {{"sonmark", 0},
                             {"zvmark", 1},
                             {"tablebind", 2},
                             {"acttop", v(p.top)},
                             {"actleft", v(p.left)},
                             {"actheight", v(p.height)},
                             {"actwidth", v(p.width)},
                             {"mtableno", tableText(main, "tableno")},
                             {"mpkno", m}},
                            {{"areano", area}, {"pkno", m}});
                continue;
            }
            ++n;
            // A new part stores its place in both the tb and the act fields, having no earlier
            // place to return to. Look and use time come from the main table.
            src_.insert("tstable", {{"areano", area},
                                    {"pkno", i + n},
                                    {"line_no", v(lastLine + Decimal(n))},
                                    {"tableno", p.tableno.trimmed()},
                                    {"tbtype", main.value("tbtype")},
                                    {"tbcolor", main.value("tbcolor")},
                                    {"tbfont", main.value("tbfont")},
                                    {"tbpamt", v(p.tbpamt)},
                                    {"tbtop", v(p.top)},
                                    {"tbleft", v(p.left)},
                                    {"tbwidth", v(p.width)},
                                    {"tbheight", v(p.height)},
                                    {"acttop", v(p.top)},
                                    {"actleft", v(p.left)},
                                    {"actwidth", v(p.width)},
                                    {"actheight", v(p.height)},
                                    {"mpkno", m},
                                    {"mtableno", tableText(main, "tableno")},
                                    {"sonmark", 1},
                                    {"zvmark", 1},
                                    {"tablebind", 2},
                                    {"usetime", main.value("usetime")}});
            added << i + n;
        }
        // Recording the last key keeps it from being given again after undoSplit removes the rows.
        // With i at 15 and two new parts, imaxno becomes 17, and the next split starts at 18. An
        // area without a row gets one here.
        if (n > 0) {
            if (!areaRow) src_.insert("tsarea", {{"areano", area}, {"imaxno", i + n}});
            else src_.update("tsarea", {{"imaxno", i + n}}, {{"areano", area}});
        }
        return QString();
    });
    return added;
}

// A split group comes back together only when none of its tables is in use: a state,
// an order or another station's mark would be lost with the part's row.
QString DiningTables::undoRefusal(const QString& area, int mainPkno, const QString& station) {
    // The group includes the main table, whose mpkno is its own key. Reading by number and then
    // reversing means that, of several tables in use, the one with the last number is reported.
    QVector<Row> group = src_.rows("tstable", {{"areano", area.trimmed()}, {"mpkno", mainPkno}}, {"tableno"});
    std::reverse(group.begin(), group.end());
    for (const Row& r : group) {
        const QString no = tableText(r, "tableno"), state = tableText(r, "nowcond");
        if (state == kDining) return QStringLiteral("W桌位") + no + QStringLiteral("用餐中無法取消拆桌!");
        if (!state.isEmpty()) return QStringLiteral("W桌位") + no + state + QStringLiteral("無法取消拆桌!");
        if (!ordersOn(no).isEmpty()) return QStringLiteral("W桌位") + no + QStringLiteral("尚有點餐資料,無法取消拆桌!");
        if (const QString why = busyReason(r, station); !why.isEmpty()) return why;
    }
    return {};
}

// Appends the removed keys to the caller's list, which must not be null, and only on success. If
// main table 3 was split into 16 and 17, row 3 is reset, rows 16 and 17 are deleted, and the list
// gains 16 and 17.
QString DiningTables::undoSplit(const QString& area, int mainPkno, const QString& station, QVector<int>* removed) {
    QVector<int> parts;
    const QString why = atomically([&] {
        // Emptied at the start of the body, so that running it again could not list a key twice.
        parts.clear();
        src_.holdRows("tstable", {{"areano", area.trimmed()}, {"mpkno", mainPkno}});
        // Asked after the rows are held, because deleting a part that has just been seated would
        // lose its state.
        if (const QString refused = undoRefusal(area, mainPkno, station); !refused.isEmpty()) return refused;
        for (const Row& r : src_.rows("tstable", {{"areano", area.trimmed()}, {"mpkno", mainPkno}})) {
            const int k = tableNumber(r, "pkno");
            if (k == mainPkno) {
                // The main table's row stays and its act place goes back to 0; the tb place was
                // never changed by the split.
                src_.update("tstable",
                            {{"zvmark", 0},
                             {"tablebind", 0},
                             {"acttop", 0},
                             {"actleft", 0},
                             {"actheight", 0},
                             {"actwidth", 0},
                             {"nowcond", QString()},
                             {"intime", QString()},
                             {"inpeople", 0},
                             {"tamount", 0}},
                            {{"areano", area.trimmed()}, {"pkno", k}});
            } else {
                src_.remove("tstable", {{"areano", area.trimmed()}, {"pkno", k}});
                parts << k;
            }
        }
        return QString();
    });
    if (why.isEmpty()) *removed << parts;
    return why;
}

// Keys whose row no longer exists are passed over. The first busy table in the order of the list
// gives the reason.
QString DiningTables::busyAmong(const QString& area, const QVector<int>& keys, const QString& station) {
    for (int k : keys)
        if (const auto row = byKey(area, k))
            if (const QString why = busyReason(*row, station); !why.isEmpty()) return why;
    return {};
}

// All or nothing: one busy table refuses the whole list before any row is written. The area's rows
// are held first, so the check and the updates see the same state. Clearing also takes a table out
// of its binding.
QString DiningTables::clear(const QString& area, const QVector<int>& keys, const QString& station) {
    return atomically([&] {
        src_.holdRows("tstable", {{"areano", area.trimmed()}});
        if (const QString why = busyAmong(area, keys, station); !why.isEmpty()) return why;
        for (int k : keys)
            src_.update("tstable",
                        {{"nowcond", QString()},
                         {"intime", QString()},
                         {"inpeople", 0},
                         {"tamount", 0},
                         {"prncond", 0},
                         {"tablebind", 0},
                         {"btableno", QString()}},
                        {{"areano", area.trimmed()}, {"pkno", k}});
        return QString();
    });
}

QString DiningTables::reserve(const QString& area, const QVector<int>& keys, const QString& station) {
    return atomically([&] {
        src_.holdRows("tstable", {{"areano", area.trimmed()}});
        if (const QString why = busyAmong(area, keys, station); !why.isEmpty()) return why;
        // The empty nowcond in the match leaves tables that already have a state untouched. They
        // are skipped silently, so an empty answer does not mean that every listed table is now
        // reserved.
        for (int k : keys)
            src_.update("tstable", {{"nowcond", kReserved}}, {{"areano", area.trimmed()}, {"pkno", k}, {"nowcond", QString()}});
        return QString();
    });
}

// The main table is checked along with the others even when the list does not name it.
QString DiningTables::bind(const QString& area, int mainPkno, const QVector<int>& keys, const QString& station) {
    return atomically([&] {
        src_.holdRows("tstable", {{"areano", area.trimmed()}});
        const auto main = byKey(area, mainPkno);
        if (!main) return QStringLiteral("W本桌已撤桌無法執行併桌作業,請重新選擇");
        if (const QString why = busyAmong(area, QVector<int>(keys) << mainPkno, station); !why.isEmpty()) return why;
        // Both sides get tablebind 1, but only the others get btableno. Binding keys 3, 5 and 7 to
        // main key 3 writes table 3's number into 5 and 7, and skipping 3 in the loop keeps it
        // from pointing at itself.
        src_.update("tstable", {{"tablebind", 1}}, {{"areano", area.trimmed()}, {"pkno", mainPkno}});
        for (int k : keys)
            if (k != mainPkno)
                src_.update("tstable", {{"tablebind", 1}, {"btableno", tableText(*main, "tableno")}},
                            {{"areano", area.trimmed()}, {"pkno", k}});
        return QString();
    });
}

}  // namespace zv::orderentry
