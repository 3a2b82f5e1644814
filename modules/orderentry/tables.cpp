#include "tables.h"

#include "menudata.h"
#include "schema/st/rows.h"
#include "schema/ts/ts.h"

namespace zv::orderentry {

namespace {

Decimal dec(const TableRow& r, const QString& f) { return r.value(f).value<Decimal>(); }
int num(const TableRow& r, const QString& f) { return int(dec(r, f).toInt64()); }
QString text(const TableRow& r, const QString& f) { return r.value(f).toString().trimmed(); }

const db::TableDef& table(const QString& name) {
    const db::TableDef* t = db::Catalog::global().table(name);
    if (!t) throw db::SchemaError("no declaration of table " + name);
    return *t;
}

// The state a table carries, moved with its order.
const QStringList kStateFields = {"nowcond", "intime", "inpeople", "tamount", "btableno", "prncond"};

}  // namespace

bool listed(const QString& list, int pkno) { return ("," + list + ",").contains("," + QString::number(pkno) + ","); }

QVector<int> keysOf(const QString& list) {
    QVector<int> out;
    for (const QString& k : list.split(',', Qt::SkipEmptyParts)) out << k.trimmed().toInt();
    return out;
}

namespace {
QString areaField(const char* name, int key) { return QString::fromLatin1(name) + QString::number(key); }
bool hasAreaKey(int key) { return key >= 1 && key <= schema::kAreaTableKeys; }
}  // namespace

std::optional<DiningTables::AreaState> DiningTables::areaState(const QString& area, int pkno) {
    if (!hasAreaKey(pkno)) return std::nullopt;
    const QVector<Row> rows = readRows(db_, "tsareatable", {{"areano", area.trimmed()}}, {}, 1, 1);
    if (rows.isEmpty()) return std::nullopt;
    const Row& r = rows[0];
    AreaState s;
    s.seat = text(r, areaField("ttime", pkno));
    s.persons = num(r, areaField("tmqty", pkno));
    s.amount = dec(r, areaField("tamo", pkno));
    s.color = num(r, areaField("tabcolor", pkno));
    s.usetime = num(r, "usetime");
    return s;
}

void DiningTables::seatInArea(const QString& area, int pkno, const QString& tableno, const QString& time,
                              int persons, const QString& tradeno) {
    if (!hasAreaKey(pkno)) return;
    db::Transaction tx(db_);
    QVariantMap set{{areaField("tmqty", pkno), persons}};
    if (const auto state = areaState(area, pkno); state && !state->dining()) set.insert(areaField("ttime", pkno), time);
    update("tsareatable", set, {{"areano", area.trimmed()}});
    if (ordersOn(tableno).isEmpty() && !tradeno.isEmpty())
        schema::appendRow(db_, table("toutp"), {"tradeno", "deskno"}, {tradeno, tableno.trimmed()});
    tx.commit();
}

QString DiningTables::moveInAreas(const QString& fromTableno, int fromKey, const QString& toTableno, int toKey) {
    if (!hasAreaKey(fromKey) || !hasAreaKey(toKey)) return QStringLiteral("W桌位已撤桌,無法執行換桌作業!");
    const QString fromArea = fromTableno.trimmed().left(1), toArea = toTableno.trimmed().left(1);
    db::Transaction tx(db_);
    // The target as it stands now, inside the write: another station may have seated it.
    if (const auto target = areaState(toArea, toKey); target && target->dining())
        return QStringLiteral("W本桌不是空桌,無法執行換桌作業,請重新點選");
    const auto from = areaState(fromArea, fromKey);
    update("toutp", {{"deskno", toTableno.trimmed()}}, {{"deskno", fromTableno.trimmed()}});
    if (from) {
        update("tsareatable", {{areaField("ttime", fromKey), QString()}, {areaField("tmqty", fromKey), 0},
                               {areaField("tamo", fromKey), 0}},
               {{"areano", fromArea}});
        update("tsareatable", {{areaField("ttime", toKey), from->seat}, {areaField("tmqty", toKey), from->persons},
                               {areaField("tamo", toKey), QVariant::fromValue(from->amount)}},
               {{"areano", toArea}});
    }
    tx.commit();
    return {};
}

int DiningTables::update(const QString& name, const QVariantMap& set, const QVariantMap& where) {
    const db::TableDef& t = table(name);
    QStringList sets, conds;
    QVariantList params;
    for (auto it = set.begin(); it != set.end(); ++it) {
        const db::FieldDef& f = t.field(it.key());
        sets << f.name + " = ?";
        params << f.toStorage(f.normalize(it.value()));
    }
    for (auto it = where.begin(); it != where.end(); ++it) {
        const db::FieldDef& f = t.field(it.key());
        conds << f.name + " = ?";
        params << f.toStorage(f.normalize(it.value()));
    }
    db_.exec("UPDATE " + t.qualifiedName() + " SET " + sets.join(", ") + " WHERE " + conds.join(" AND "), params);
    return db_.changes();
}

std::optional<TableRow> DiningTables::byKey(const QString& area, int pkno) {
    const QVector<Row> rows = readRows(db_, "tstable", {{"areano", area.trimmed()}, {"pkno", pkno}}, {}, 1, 1);
    if (rows.isEmpty()) return std::nullopt;
    return rows[0];
}

std::optional<TableRow> DiningTables::byNumber(const QString& area, const QString& tableno) {
    const QVector<Row> rows =
        readRows(db_, "tstable", {{"areano", area.trimmed()}, {"tableno", tableno.trimmed()}}, {}, 1, 1);
    if (rows.isEmpty()) return std::nullopt;
    return rows[0];
}

QVector<TableRow> DiningTables::ofArea(const QString& area) {
    return readRows(db_, "tstable", {{"areano", area.trimmed()}}, {"line_no", "pkno"});
}

QStringList DiningTables::areas() {
    QStringList out;
    for (const Row& r : readRows(db_, "tsarea", {}, {"areano"})) out << text(r, "areano");
    for (const Row& r : readRows(db_, "tstable", {}, {"areano"}))
        if (!out.contains(text(r, "areano"))) out << text(r, "areano");
    return out;
}

QStringList DiningTables::ordersOn(const QString& tableno) {
    QStringList out;
    for (const Row& r : readRows(db_, "toutp", {{"deskno", tableno.trimmed()}}, {})) out << text(r, "tradeno");
    return out;
}

DiningTables::Mark DiningTables::takeMark(const QString& area, const QString& tableno, const QString& station,
                                          QString* holder) {
    // One conditional statement: two stations touching a free table at once cannot
    // both take it.
    const db::TableDef& t = table("tstable");
    db_.exec("UPDATE " + t.qualifiedName() +
                 " SET opmark = 1, opuser = ? WHERE areano = ? AND tableno = ? AND opmark <> 1",
             {station, area.trimmed(), tableno.trimmed()});
    if (db_.changes() == 1) return Mark::Taken;
    const auto row = byNumber(area, tableno);
    if (!row) return Mark::Taken;  // no row to mark
    if (text(*row, "opuser") == station.trimmed()) return Mark::Own;
    if (holder) *holder = text(*row, "opuser");
    return Mark::HeldElsewhere;
}

void DiningTables::releaseMark(const QString& area, const QString& tableno, const QString& station) {
    update("tstable", {{"opmark", 0}, {"opuser", QString()}},
           {{"areano", area.trimmed()}, {"tableno", tableno.trimmed()}, {"opuser", station.trimmed()}});
}

QString DiningTables::busyReason(const TableRow& row, const QString& station) {
    if (num(row, "opmark") == 1 && text(row, "opuser") != station.trimmed())
        return QStringLiteral("W桌位") + text(row, "tableno") + QStringLiteral("目前") + text(row, "opuser") +
               QStringLiteral("點餐中,無法執行此作業!");
    if (num(row, "paylock") == 1)
        return QStringLiteral("W桌位") + text(row, "tableno") + QStringLiteral("用餐結帳鎖定,無法執行此作業!");
    return {};
}

void DiningTables::seat(const QString& area, const QString& tableno, const QString& time, int persons,
                        const QString& tradeno) {
    db::Transaction tx(db_);
    const auto row = byNumber(area, tableno);
    QVariantMap set{{"inpeople", persons}};
    if (row && text(*row, "nowcond").isEmpty()) {
        set.insert("nowcond", kDining);
        set.insert("intime", time);
    }
    update("tstable", set, {{"areano", area.trimmed()}, {"tableno", tableno.trimmed()}});
    if (ordersOn(tableno).isEmpty() && !tradeno.isEmpty())
        schema::appendRow(db_, table("toutp"), {"tradeno", "deskno"}, {tradeno, tableno.trimmed()});
    tx.commit();
}

QString DiningTables::move(const TableRow& fromRow, const TableRow& toRow, const QString& station) {
    db::Transaction tx(db_);
    // Both rows as they stand now, inside the write: another station may have seated
    // the target or opened the table since the clicks.
    const auto from = byNumber(text(fromRow, "areano"), text(fromRow, "tableno"));
    const auto to = byNumber(text(toRow, "areano"), text(toRow, "tableno"));
    if (!from || !to) return QStringLiteral("W桌位已撤桌,無法執行換桌作業!");
    for (const TableRow& r : {*from, *to})
        if (const QString why = busyReason(r, station); !why.isEmpty()) return why;
    if (!text(*to, "nowcond").isEmpty()) return QStringLiteral("W本桌不是空桌,無法執行換桌作業,請重新點選");
    const QString area = text(*from, "areano"), tableno = text(*from, "tableno");
    // Every order on the table goes with it.
    update("toutp", {{"deskno", text(*to, "tableno")}}, {{"deskno", tableno}});
    QVariantMap state;
    for (const QString& f : kStateFields) state.insert(f, from->value(f));
    state.insert("savemark", 0);
    update("tstable", state, {{"areano", text(*to, "areano")}, {"tableno", text(*to, "tableno")}});
    update("tstable",
           {{"nowcond", QString()}, {"intime", QString()}, {"btableno", QString()}, {"inpeople", 0},
            {"tamount", 0}, {"prncond", 0}, {"savemark", 0}},
           {{"areano", area}, {"tableno", tableno}});
    tx.commit();
    return {};
}

QVector<int> DiningTables::split(const TableRow& main, const QVector<SplitPart>& parts) {
    const QString area = text(main, "areano");
    const int m = num(main, "pkno");
    db::Transaction tx(db_);
    // New keys follow every key the area has given, whether or not its area row knows them.
    const auto areaRow = readRows(db_, "tsarea", {{"areano", area}}, {}, 1, 1);
    int i = areaRow.isEmpty() ? 0 : num(areaRow[0], "imaxno");
    Decimal lastLine;
    for (const TableRow& r : ofArea(area)) {
        i = qMax(i, num(r, "pkno"));
        lastLine = qMax(lastLine, dec(r, "line_no"));
    }
    QVector<int> added;
    int n = 0;
    for (const SplitPart& p : parts) {
        if (p.tableno.trimmed() == text(main, "tableno")) {
            update("tstable",
                   {{"sonmark", 0}, {"zvmark", 1}, {"tablebind", 2}, {"acttop", QVariant::fromValue(p.top)},
                    {"actleft", QVariant::fromValue(p.left)}, {"actheight", QVariant::fromValue(p.height)},
                    {"actwidth", QVariant::fromValue(p.width)}, {"mtableno", text(main, "tableno")}, {"mpkno", m}},
                   {{"areano", area}, {"pkno", m}});
            continue;
        }
        ++n;
        const QVariantMap row{{"areano", area},
                              {"pkno", i + n},
                              {"line_no", QVariant::fromValue(lastLine + Decimal(n))},
                              {"tableno", p.tableno.trimmed()},
                              {"tbtype", main.value("tbtype")},
                              {"tbcolor", main.value("tbcolor")},
                              {"tbfont", main.value("tbfont")},
                              {"tbpamt", QVariant::fromValue(p.tbpamt)},
                              {"tbtop", QVariant::fromValue(p.top)},
                              {"tbleft", QVariant::fromValue(p.left)},
                              {"tbwidth", QVariant::fromValue(p.width)},
                              {"tbheight", QVariant::fromValue(p.height)},
                              {"acttop", QVariant::fromValue(p.top)},
                              {"actleft", QVariant::fromValue(p.left)},
                              {"actwidth", QVariant::fromValue(p.width)},
                              {"actheight", QVariant::fromValue(p.height)},
                              {"mpkno", m},
                              {"mtableno", text(main, "tableno")},
                              {"sonmark", 1},
                              {"zvmark", 1},
                              {"tablebind", 2},
                              {"usetime", main.value("usetime")}};
        schema::appendRow(db_, table("tstable"), row.keys(), row.values());
        added << i + n;
    }
    if (n > 0) {
        if (areaRow.isEmpty()) schema::appendRow(db_, table("tsarea"), {"areano", "imaxno"}, {area, i + n});
        else update("tsarea", {{"imaxno", i + n}}, {{"areano", area}});
    }
    tx.commit();
    return added;
}

// A split group comes back together only when none of its tables is in use: a state,
// an order or another station's mark would be lost with the part's row.
QString DiningTables::undoRefusal(const QString& area, int mainPkno, const QString& station) {
    QVector<Row> group = readRows(db_, "tstable", {{"areano", area.trimmed()}, {"mpkno", mainPkno}}, {"tableno"});
    std::reverse(group.begin(), group.end());
    for (const Row& r : group) {
        const QString no = text(r, "tableno"), state = text(r, "nowcond");
        if (state == kDining) return QStringLiteral("W桌位") + no + QStringLiteral("用餐中無法取消拆桌!");
        if (!state.isEmpty()) return QStringLiteral("W桌位") + no + state + QStringLiteral("無法取消拆桌!");
        if (!ordersOn(no).isEmpty()) return QStringLiteral("W桌位") + no + QStringLiteral("尚有點餐資料,無法取消拆桌!");
        if (const QString why = busyReason(r, station); !why.isEmpty()) return why;
    }
    return {};
}

QString DiningTables::undoSplit(const QString& area, int mainPkno, const QString& station, QVector<int>* removed) {
    db::Transaction tx(db_);
    if (const QString why = undoRefusal(area, mainPkno, station); !why.isEmpty()) return why;
    for (const Row& r : readRows(db_, "tstable", {{"areano", area.trimmed()}, {"mpkno", mainPkno}}, {})) {
        const int k = num(r, "pkno");
        if (k == mainPkno) {
            update("tstable",
                   {{"zvmark", 0}, {"tablebind", 0}, {"acttop", 0}, {"actleft", 0}, {"actheight", 0},
                    {"actwidth", 0}, {"nowcond", QString()}, {"intime", QString()}, {"inpeople", 0},
                    {"tamount", 0}},
                   {{"areano", area.trimmed()}, {"pkno", k}});
        } else {
            const db::TableDef& t = table("tstable");
            db_.exec("DELETE FROM " + t.qualifiedName() + " WHERE areano = ? AND pkno = ?", {area.trimmed(), k});
            *removed << k;
        }
    }
    tx.commit();
    return {};
}

QString DiningTables::busyAmong(const QString& area, const QVector<int>& keys, const QString& station) {
    for (int k : keys)
        if (const auto row = byKey(area, k))
            if (const QString why = busyReason(*row, station); !why.isEmpty()) return why;
    return {};
}

QString DiningTables::clear(const QString& area, const QVector<int>& keys, const QString& station) {
    db::Transaction tx(db_);
    if (const QString why = busyAmong(area, keys, station); !why.isEmpty()) return why;
    for (int k : keys)
        update("tstable",
               {{"nowcond", QString()}, {"intime", QString()}, {"inpeople", 0}, {"tamount", 0}, {"prncond", 0},
                {"tablebind", 0}, {"btableno", QString()}},
               {{"areano", area.trimmed()}, {"pkno", k}});
    tx.commit();
    return {};
}

QString DiningTables::reserve(const QString& area, const QVector<int>& keys, const QString& station) {
    db::Transaction tx(db_);
    if (const QString why = busyAmong(area, keys, station); !why.isEmpty()) return why;
    for (int k : keys)
        update("tstable", {{"nowcond", kReserved}}, {{"areano", area.trimmed()}, {"pkno", k}, {"nowcond", QString()}});
    tx.commit();
    return {};
}

QString DiningTables::bind(const QString& area, int mainPkno, const QVector<int>& keys, const QString& station) {
    db::Transaction tx(db_);
    const auto main = byKey(area, mainPkno);
    if (!main) return QStringLiteral("W本桌已撤桌無法執行併桌作業,請重新選擇");
    if (const QString why = busyAmong(area, QVector<int>(keys) << mainPkno, station); !why.isEmpty()) return why;
    update("tstable", {{"tablebind", 1}}, {{"areano", area.trimmed()}, {"pkno", mainPkno}});
    for (int k : keys)
        if (k != mainPkno)
            update("tstable", {{"tablebind", 1}, {"btableno", text(*main, "tableno")}},
                   {{"areano", area.trimmed()}, {"pkno", k}});
    tx.commit();
    return {};
}

}  // namespace zv::orderentry
