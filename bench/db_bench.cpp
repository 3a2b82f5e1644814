// The cursor layer against the raw SQLite C API doing the same work, each pair run
// in turn repetition by repetition (medians of five unless told otherwise) at
// 10,000, 100,000 and 1,000,000 rows: filling a cursor from a view against a
// hand-written loop reading the same rows into a vector of typed rows, and a save
// of 10,000 changed rows of that table against the same UPDATE statements bound raw
// in one transaction. Prints each figure beside its anchor's as a ratio at the end.
// `--rows=10000,100000` picks other table sizes.
#include "benchrun.h"
#include "interleaved.h"

#include "services/db/cursor.h"
#include "services/runtime.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <vector>

using namespace zv::db;
using zv::Decimal;

namespace {

constexpr int kSaveRows = 10000;

TableDef itemTable(int rows) {
    const QString name = QString("bitem%1").arg(rows);
    return {"st",
            name,
            {C("code", 10), C("name", 30), N("amount", 14, 4), D("ddate"), I("qty"), N("price", 10, 2)},
            {{name + "n", "code", {"code"}, true}}};
}

ViewDef itemView(const TableDef& t) {
    return {t.name + "_v", ViewFamily::Edit, t.name, {}, ViewRows::All, {}, {}, {}, {"code"}, true, {}};
}

// One program folder for the whole run, with a table of each size.
struct Data {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::map<int, TableDef> tables;

    Data() { db = Database::open(dir.path()); }

    const TableDef& table(int rows) {
        auto it = tables.find(rows);
        if (it != tables.end()) return it->second;
        const TableDef t = itemTable(rows);
        db->ensureTables({t.database, {t}, {}});
        Transaction tx(*db);
        Statement s = db->prepare(
            QString("INSERT INTO %1 (code, name, amount, ddate, qty, price) VALUES (?, ?, ?, ?, ?, ?)").arg(t.qualifiedName()));
        const QDate base(2020, 1, 1);
        for (int i = 0; i < rows; ++i) {
            s.bindAll({QString("K%1").arg(i, 7, 10, QChar('0')), QString("客戶名稱 %1 號").arg(i % 9973),
                       qint64(i) * 7919 % 1000000000, base.addDays(i % 3000).toString(Qt::ISODate), i % 500,
                       qint64(i) * 31 % 10000000});
            s.step();
            s.reset();
        }
        tx.commit();
        return tables.emplace(rows, t).first->second;
    }

    static Data& get() {
        static Data d;
        return d;
    }
};

// What a hand-written reader keeps of one row.
struct RawRow {
    qint64 recno;
    QString code;
    QString name;
    Decimal amount;
    QDate ddate;
    qint64 qty;
    Decimal price;
};

QString textAt(sqlite3_stmt* s, int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

void FillCursor(benchmark::State& state) {
    const int n = int(state.range(0));
    const TableDef& t = Data::get().table(n);
    Cursor c("bitem_v", *Data::get().db, itemView(t), t);
    c.requery();  // timed: the requery of a cursor that holds the rows
    for (auto _ : state) {
        c.requery();
        benchmark::DoNotOptimize(c.count());
    }
    if (c.count() != n) state.SkipWithError("the cursor does not hold every row");
    state.SetItemsProcessed(state.iterations() * n);
}

// The rows read into one vector, emptied before each read (its storage kept).
void FillRaw(benchmark::State& state) {
    const int n = int(state.range(0));
    const TableDef& t = Data::get().table(n);
    Statement st = Data::get().db->prepare(
        QString("SELECT _recno, code, name, amount, ddate, qty, price FROM %1 ORDER BY _recno").arg(t.qualifiedName()));
    sqlite3_stmt* s = st.handle();
    std::vector<RawRow> rows;
    const auto read = [&] {
        rows.clear();
        while (sqlite3_step(s) == SQLITE_ROW) {
            rows.push_back({sqlite3_column_int64(s, 0), textAt(s, 1), textAt(s, 2),
                            Decimal::fromUnits(sqlite3_column_int64(s, 3), 4),
                            sqlite3_column_bytes(s, 4) ? QDate::fromString(textAt(s, 4), Qt::ISODate) : QDate(),
                            sqlite3_column_int64(s, 5), Decimal::fromUnits(sqlite3_column_int64(s, 6), 2)});
        }
        sqlite3_reset(s);
    };
    read();  // as the cursor's side, the rows are read again
    for (auto _ : state) {
        read();
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Every row's amount moves by a step that differs each round, so every row changes.
Decimal changedAmount(Decimal old, qint64 round) { return old + Decimal::fromUnits(round % 2 ? 1 : -1, 4); }

// The rows changed of a table of `n`: 10,000 spread evenly (1-based positions).
int changedRow(int k, int n) { return 1 + int(qint64(k) * n / kSaveRows); }

void SaveCursor(benchmark::State& state) {
    const int n = int(state.range(0));
    const TableDef& t = Data::get().table(n);
    Database& db = *Data::get().db;
    Cursor c("bitem_v", db, itemView(t), t);
    c.requery();
    const int amount = c.fieldIndex("amount");
    qint64 round = 0;
    for (auto _ : state) {
        // Setting the values is part of what a save costs the clerk.
        ++round;
        for (int k = 0; k < kSaveRows; ++k) {
            c.go(changedRow(k, n));
            c.setValue(amount, QVariant::fromValue(changedAmount(c.value(amount).value<Decimal>(), round)));
        }
        SaveResult r = saveCursors(db, {{&c, false}});
        if (!r.ok) state.SkipWithError(r.errors.join("; ").toUtf8().constData());
    }
    state.SetItemsProcessed(state.iterations() * kSaveRows);
}

// The statement the cursor writes for a row whose amount changed, bound raw: the
// row by its record number, its key and its old amount.
void SaveRaw(benchmark::State& state) {
    const int n = int(state.range(0));
    const TableDef& t = Data::get().table(n);
    Database& db = *Data::get().db;
    struct Change {
        qint64 recno;
        QString code;
        qint64 oldUnits;
        qint64 newUnits;
    };
    std::vector<Change> changes;
    {
        Statement s = db.prepare(QString("SELECT _recno, code, amount FROM %1 ORDER BY _recno").arg(t.qualifiedName()));
        for (int row = 1, k = 0; s.step() && k < kSaveRows; ++row)
            if (row == changedRow(k, n)) {
                changes.push_back({s.columnInt(0), s.columnText(1), s.columnInt(2), s.columnInt(2)});
                ++k;
            }
    }
    Statement st =
        db.prepare(QString("UPDATE %1 SET amount = ? WHERE _recno = ? AND code = ? AND amount = ?").arg(t.qualifiedName()));
    sqlite3_stmt* s = st.handle();
    sqlite3* h = db.handle();
    qint64 round = 0;
    for (auto _ : state) {
        ++round;
        for (auto& ch : changes) {
            ch.oldUnits = ch.newUnits;
            ch.newUnits = changedAmount(Decimal::fromUnits(ch.oldUnits, 4), round).unitsAt(4);
        }
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        bool ok = true;
        for (const auto& ch : changes) {
            const QByteArray code = ch.code.toUtf8();
            sqlite3_bind_int64(s, 1, ch.newUnits);
            sqlite3_bind_int64(s, 2, ch.recno);
            sqlite3_bind_text(s, 3, code.constData(), static_cast<int>(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 4, ch.oldUnits);
            ok = sqlite3_step(s) == SQLITE_DONE && sqlite3_changes(h) == 1 && ok;
            sqlite3_reset(s);
        }
        if (sqlite3_exec(h, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK || !ok)
            state.SkipWithError("raw update failed");
    }
    state.SetItemsProcessed(state.iterations() * kSaveRows);
}

// Opening checks every file whole: the time that takes on a large database, here
// of ZV_BENCH_CHECK_MB megabytes (256 unless set) in database rv. (Measured on a
// file of 1.2 GB kept in the system's file cache: 1.6 to 1.9 seconds.)
void OpenChecksALargeDatabase(benchmark::State& state) {
    static QTemporaryDir dir;
    static const bool made = [] {
        const qint64 megabytes =
            qEnvironmentVariableIsSet("ZV_BENCH_CHECK_MB") ? qEnvironmentVariableIntValue("ZV_BENCH_CHECK_MB") : 256;
        auto db = Database::open(dir.path());
        for (const QString& name : Database::kDatabases) db->exec(QString("CREATE TABLE %1.kept (a TEXT)").arg(name));
        db->exec("CREATE TABLE rv.big (a TEXT NOT NULL, b TEXT NOT NULL)");
        db->exec("CREATE INDEX rv.big_a ON big (a)");
        // A row and its index entry take some 340 bytes.
        db->exec(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
            "INSERT INTO rv.big SELECT hex(randomblob(20)), hex(randomblob(100)) FROM c",
            {megabytes * 1024 * 1024 / 340});
        return true;
    }();
    for (auto _ : state) {
        auto db = Database::open(dir.path());
        benchmark::DoNotOptimize(db.get());
    }
    state.counters["MB"] = double(QFileInfo(QDir(dir.path()).filePath("data/rv.db")).size()) / (1024 * 1024);
    (void)made;
}

// The table sizes of `--rows=` (taken off the command line); 10,000 to 1,000,000 without it.
std::vector<int> sizesFrom(int& argc, char** argv) {
    std::vector<int> sizes{10000, 100000, 1000000};
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (!a.startsWith("--rows=")) continue;
        sizes.clear();
        for (const QString& s : a.mid(7).split(',', Qt::SkipEmptyParts)) sizes.push_back(s.toInt());
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        break;
    }
    return sizes;
}

}  // namespace

int main(int argc, char** argv) {
    zv::Runtime::instance();  // the program's heap settings
    for (const int n : sizesFrom(argc, argv)) {
        Data::get().table(n);  // made before any case is timed
        benchmark::RegisterBenchmark("FillCursor", FillCursor)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("FillRaw", FillRaw)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("SaveCursor", SaveCursor)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("SaveRaw", SaveRaw)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("OpenChecksALargeDatabase", OpenChecksALargeDatabase)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    std::vector<char*> args;
    zv::bench::repeatByDefault(argc, argv, args);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    zv::bench::ratio("FillCursor", "FillRaw");  // a fill from a view
    zv::bench::ratio("SaveCursor", "SaveRaw");  // a save of 10,000 changed rows
    zv::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
