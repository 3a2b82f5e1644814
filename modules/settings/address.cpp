/*
 * Builds, reads and changes the address tree kept in the addr table. addrtran2 turns a flat road
 * list into an import file by way of buildAddressTree, touching no database; addrtran checks such
 * a file and puts its rows in place of the whole table. addressChildren reads one node's children,
 * for the maintenance window and for saveAddressNodes, which changes nodes or adds them. The two
 * functions that write the table work inside db::runWrite and turn its result into a message
 * through outcomeOf. Serials of six digits, led by the level, make text order agree with number
 * order.
 */
#include "address.h"

#include "schema/st/st.h"
#include "services/db/rows.h"
#include "services/db/writejob.h"
#include "services/messages.h"
#include "services/text.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace zv::settings {

namespace {

const QString kNotFound = QStringLiteral("W找不到檔案");
const QString kFailed = QStringLiteral("錯誤");
const QString kSaveFailed = QStringLiteral("S存檔不成功,請重存!");
const QStringList kAddrColumns = {"serno", "fatherno", "name", "areano", "type", "scoop"};
constexpr int kPerLevel = 100000;

// A write's outcome for the window: `done` when it succeeded, a refusal's own text,
// else `failed` and the cause in the clerk's words (the errors logged under `action`).
AddressOutcome outcomeOf(const db::SaveOutcome& r, const QString& action, const QString& done, const QString& failed) {
    if (r.ok) return {true, done};
    return {false, r.refused ? r.message : failed + loggedCause(action, r)};
}

// sernoOf(2, 15) is 200015. The running number has to stay below 100000, or it carries into the
// next level: sernoOf(1, 100000) would be 200000.
QString sernoOf(int level, int n) { return QString::number(level * kPerLevel + n); }

// The fields of the import file: those of addr, then the city.
QVector<XbaseField> outputFields() {
    // Character fields throughout, since addrtran refuses a needed column of another type.
    QVector<XbaseField> out;
    for (const auto& f : schema::stTable("addr").fields) out.push_back({f.name, 'C', f.width, 0});
    out.push_back({"city", 'C', 6, 0});
    return out;
}

}  // namespace

std::optional<QVector<AddressNode>> buildAddressTree(const XbaseTable& source) {
    const int city = source.fieldIndex("city"), area = source.fieldIndex("area"), road = source.fieldIndex("road"),
              zipcode = source.fieldIndex("zipcode"), zip3a = source.fieldIndex("zip3a"), scoop = source.fieldIndex("scoop");
    if (std::min({city, area, road, zipcode, zip3a, scoop}) < 0) return std::nullopt;

    // The first row of each city and of each city and area, in list order.
    QVector<int> cityRows, areaRows;
    QHash<QString, int> seenCity;
    QHash<QPair<QString, QString>, int> seenArea;
    for (int r = 0; r < source.rows.size(); ++r) {
        const QStringList& row = source.rows[r];
        if (!seenCity.contains(row[city])) {
            seenCity.insert(row[city], 0);
            cityRows << r;
        }
        // City and area together, because two cities can have a district of the same name, such as
        // 中正區 in 臺北市 and 基隆市.
        const auto key = qMakePair(row[city], row[area]);
        if (!seenArea.contains(key)) {
            seenArea.insert(key, 0);
            areaRows << r;
        }
    }
    if (std::max({cityRows.size(), areaRows.size(), source.rows.size()}) >= kPerLevel) return std::nullopt;
    auto byBig5 = [&](int a, int b, int col) { return text::compareBig5(source.rows[a][col], source.rows[b][col]); };
    // Row indexes are sorted, not rows; the stable sort keeps cities of equal zipcode in list
    // order.
    std::stable_sort(cityRows.begin(), cityRows.end(), [&](int a, int b) { return byBig5(a, b, zipcode) < 0; });
    std::stable_sort(areaRows.begin(), areaRows.end(), [&](int a, int b) {
        const int c = byBig5(a, b, city);
        return c != 0 ? c < 0 : byBig5(a, b, area) < 0;
    });

    QVector<AddressNode> nodes;
    QHash<QString, QString> citySerno;
    QHash<QPair<QString, QString>, QString> areaSerno;
    for (int i = 0; i < cityRows.size(); ++i) {
        const QStringList& row = source.rows[cityRows[i]];
        const QString serno = sernoOf(1, i + 1);
        citySerno.insert(row[city], serno);
        // Type is 0 for the two upper levels and 1 for roads. The area number is the zip3a of the
        // city's first row.
        nodes.push_back({serno, "", row[city], row[zip3a], "0", "", row[city]});
    }
    for (int i = 0; i < areaRows.size(); ++i) {
        const QStringList& row = source.rows[areaRows[i]];
        const QString father = citySerno.value(row[city]);
        if (father.isEmpty()) return std::nullopt;
        const QString serno = sernoOf(2, i + 1);
        areaSerno.insert(qMakePair(row[city], row[area]), serno);
        nodes.push_back({serno, father, row[area], row[zip3a], "0", "", row[city]});
    }
    for (int r = 0; r < source.rows.size(); ++r) {
        const QStringList& row = source.rows[r];
        const QString father = areaSerno.value(qMakePair(row[city], row[area]));
        if (father.isEmpty()) return std::nullopt;
        QString remark = row[scoop];
        remark.remove(QChar(0x3000));  // full-width spaces
        // The number follows the row, so a road listed twice becomes two nodes.
        nodes.push_back({sernoOf(3, r + 1), father, row[road], row[zipcode], "1", remark.trimmed(), row[city]});
    }
    return nodes;
}

AddressOutcome addrtran2(const QString& sourcePath, const QString& outputPath) {
    if (!QFileInfo(sourcePath).isFile()) return {false, kNotFound};
    const auto source = readXbase(sourcePath);
    if (!source) return {false, kFailed};
    const auto nodes = buildAddressTree(*source);
    if (!nodes) return {false, kFailed};
    // Nothing is written until the whole tree stands, so a bad list leaves an existing output file
    // as it was.
    XbaseTable out;
    out.fields = outputFields();
    for (const auto& n : *nodes) out.rows << QStringList{n.serno, n.fatherno, n.name, n.areano, n.type, n.scoop, n.city};
    QString error;
    if (!writeXbase(outputPath, out, &error)) return {false, "W" + error};
    return {true, QStringLiteral("S 地址轉檔處理完成。")};
}

QVector<AddressNode> addressChildren(db::Database& db, const QString& parent) {
    const auto& addr = schema::stTable("addr");
    // A blank parent finds the nodes with an empty fatherno, which is what buildAddressTree gives
    // the counties. The record number settles the order of equal serials.
    db::Statement q = db.prepare("SELECT serno, fatherno, name, areano, type, scoop FROM " + addr.qualifiedName() +
                                 " WHERE fatherno = ? ORDER BY serno, " + db::kRecnoColumn);
    q.bind(1, parent.trimmed());
    QVector<AddressNode> out;
    while (q.step())
        out.push_back({q.columnText(0), q.columnText(1), q.columnText(2), q.columnText(3), q.columnText(4), q.columnText(5), {}});
    return out;
}

namespace {

// The level a serial stands for (its first digit), 0 for none.
int levelOf(const QString& serno) {
    const QString s = serno.trimmed();
    bool ok = false;
    const int n = s.toInt(&ok);
    return ok && s.size() == 6 ? n / kPerLevel : 0;
}

}  // namespace

AddressOutcome saveAddressNodes(db::Database& db, const QString& parent, const QVector<AddressEdit>& rows) {
    const auto& addr = schema::stTable("addr");
    const QString father = parent.trimmed();
    // A blank parent gives level 1, parent 100003 gives level 2 and parent 200015 gives level 3.
    const int level = father.isEmpty() ? 1 : levelOf(father) + 1;
    const db::SaveOutcome r = db::runWrite(db, "addr", [&] {
        const QVector<AddressNode> children = addressChildren(db, father);
        QString kind = children.isEmpty() ? QString() : children.back().type;
        if (children.isEmpty()) kind = level >= 3 ? "1" : "0";
        // The highest running number of the level, read under the write lock.
        const QString from = sernoOf(level, 0), to = sernoOf(level + 1, 0);
        // Serials are compared as text, so the length test keeps out a short one like 35, which
        // would sort between 300000 and 400000. With 300412 as the highest of level 3, next starts
        // at 412 and the first new node is 300413.
        const QString highest =
            db.scalar("SELECT max(serno) FROM " + addr.qualifiedName() + " WHERE length(serno) = 6 AND serno >= ? AND serno < ?",
                      {from, to})
                .toString();
        int next = highest.isEmpty() ? 0 : highest.toInt() % kPerLevel;
        for (const AddressEdit& r : rows) {
            const QString serno = r.serno.trimmed();
            // A serial not found in the table is treated like a blank one: the row becomes a new
            // node with a fresh number.
            const auto found = serno.isEmpty() ? std::nullopt : db::firstRow(db, addr, {"serno"}, {serno});
            if (found) {
                db::writeFields(db, addr, *found, {"name", "areano", "scoop"}, {r.name, r.areano, r.scoop});
                continue;
            }
            // next grows once for each new row, so new nodes get consecutive numbers. The throw
            // gives up the whole save, including rows already handled.
            if (level < 1 || level > 9 || ++next >= kPerLevel)
                throw db::SaveRefusal(QStringLiteral("W此層地址序號已用完,無法新增"));
            db::appendRow(db, addr, kAddrColumns, {sernoOf(level, next), father, r.name, r.areano, kind, r.scoop});
        }
    });
    return outcomeOf(r, QStringLiteral("全省地址維護處理"), {}, kSaveFailed + "\n");
}

AddressOutcome addrtran(db::Database& db, const QString& path) {
    if (!QFileInfo(path).isFile()) return {false, kNotFound};
    const auto file = readXbase(path);
    QVector<int> columns;
    for (const auto& name : kAddrColumns) {
        const int i = file ? file->fieldIndex(name) : -1;
        // An unreadable file gives -1 at the first column and ends here, so file holds a table
        // from then on. Columns are found by name: their order in the file is free, and extra ones
        // such as city are ignored.
        if (i < 0 || file->fields[i].type != 'C') return {false, QStringLiteral("W所選擇的匯入檔格式不正確，請確認")};
        columns << i;
    }
    const auto& addr = schema::stTable("addr");
    const db::SaveOutcome r = db::runWrite(
        db, "addr",
        [&] {
            // The column check has passed before anything is deleted. A file without rows leaves
            // the table empty.
            db.exec("DELETE FROM " + addr.qualifiedName());
            for (const auto& row : file->rows) {
                QVariantList values;
                for (int c : columns) values << row[c];
                db::appendRow(db, addr, kAddrColumns, values);
            }
        },
        true);
    return outcomeOf(r, QStringLiteral("全省地址匯入系統"), QStringLiteral("S 匯入資料成功。"), "W");
}

}  // namespace zv::settings
