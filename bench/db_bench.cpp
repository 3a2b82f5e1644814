// The cursor layer against plain prepared statements doing the same work: filling
// rows from a view, and writing changed rows back in one transaction. Prints the
// ratios cursor time / raw time at the end.
#include "interleaved.h"

#include "services/db/cursor.h"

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

constexpr int kFillRows = 100000;
constexpr int kSaveRows = 10000;

TableDef itemTable(const QString& database, const QString& name) {
    return {database, name,
            {C("code", 10), C("name", 30), N("amount", 14, 4), D("ddate"), I("qty"), N("price", 10, 2)},
            {{name + "n", "code", {"code"}, true}}};
}

ViewDef itemView(const TableDef& t) {
    return {t.name + "_v", ViewFamily::Edit, t.name, {}, ViewRows::All, {}, {}, {}, {"code"}, true, {}};
}

// One program folder for the whole run: a 100,000-row table to read and a
// 10,000-row table to write.
struct Data {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    TableDef fillTable = itemTable("st", "bitem");
    TableDef saveTable = itemTable("rc", "bpost");

    Data() {
        db = Database::open(dir.path());
        for (const TableDef* t : {&fillTable, &saveTable}) {
            db->ensureTables({t->database, {*t}, {}});
            fill(*t, t == &fillTable ? kFillRows : kSaveRows);
        }
    }

    void fill(const TableDef& t, int rows) {
        Transaction tx(*db);
        Statement s = db->prepare(QString("INSERT INTO %1 (code, name, amount, ddate, qty, price) VALUES (?, ?, ?, ?, ?, ?)")
                                      .arg(t.qualifiedName()));
        const QDate base(2020, 1, 1);
        for (int i = 0; i < rows; ++i) {
            s.bindAll({QString("K%1").arg(i, 7, 10, QChar('0')), QString("客戶名稱 %1 號").arg(i % 9973),
                       qint64(i) * 7919 % 1000000000, base.addDays(i % 3000).toString(Qt::ISODate), i % 500,
                       qint64(i) * 31 % 10000000});
            s.step();
            s.reset();
        }
        tx.commit();
    }

    static Data& get() {
        static Data d;
        return d;
    }
};

// What a hand-written reader would keep of one row.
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

void BM_FillCursor(benchmark::State& state) {
    Data& d = Data::get();
    Cursor c("bitem_v", *d.db, itemView(d.fillTable), d.fillTable);
    for (auto _ : state) {
        c.requery();
        benchmark::DoNotOptimize(c.count());
    }
    state.SetItemsProcessed(state.iterations() * kFillRows);
}

void BM_FillRaw(benchmark::State& state) {
    Data& d = Data::get();
    Statement st = d.db->prepare("SELECT _recno, code, name, amount, ddate, qty, price FROM st.bitem ORDER BY _recno");
    sqlite3_stmt* s = st.handle();
    std::vector<RawRow> rows;
    for (auto _ : state) {
        rows.clear();
        while (sqlite3_step(s) == SQLITE_ROW) {
            rows.push_back({sqlite3_column_int64(s, 0), textAt(s, 1), textAt(s, 2),
                            Decimal::fromUnits(sqlite3_column_int64(s, 3), 4),
                            sqlite3_column_bytes(s, 4) ? QDate::fromString(textAt(s, 4), Qt::ISODate) : QDate(),
                            sqlite3_column_int64(s, 5), Decimal::fromUnits(sqlite3_column_int64(s, 6), 2)});
        }
        sqlite3_reset(s);
        benchmark::DoNotOptimize(rows.size());
    }
    state.SetItemsProcessed(state.iterations() * kFillRows);
}

// Every row's amount moves by a step that differs each round, so every row changes.
Decimal changedAmount(Decimal old, qint64 round) { return old + Decimal::fromUnits(round % 2 ? 1 : -1, 4); }

void BM_SaveCursor(benchmark::State& state) {
    Data& d = Data::get();
    Cursor c("bpost_v", *d.db, itemView(d.saveTable), d.saveTable);
    c.requery();
    const int amount = c.fieldIndex("amount");
    qint64 round = 0;
    for (auto _ : state) {
        // Setting the values is part of what a save costs the user.
        ++round;
        for (c.goTop(); !c.eof(); c.skip())
            c.setValue(amount, QVariant::fromValue(changedAmount(c.value(amount).value<Decimal>(), round)));
        SaveResult r = saveCursors(*d.db, {{&c, false}});
        if (!r.ok) state.SkipWithError(r.errors.join("; ").toUtf8().constData());
    }
    state.SetItemsProcessed(state.iterations() * kSaveRows);
}

// The same statement the cursor writes for a changed row: by key and old value.
void BM_SaveRaw(benchmark::State& state) {
    Data& d = Data::get();
    struct Change {
        QString code;
        qint64 oldUnits;
        qint64 newUnits;
    };
    std::vector<Change> changes;
    {
        Statement s = d.db->prepare("SELECT code, amount FROM rc.bpost ORDER BY _recno");
        while (s.step()) changes.push_back({s.columnText(0), s.columnInt(1), s.columnInt(1)});
    }
    Statement st = d.db->prepare("UPDATE rc.bpost SET amount = ? WHERE code = ? AND amount = ?");
    sqlite3_stmt* s = st.handle();
    sqlite3* h = d.db->handle();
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
            sqlite3_bind_text(s, 2, code.constData(), static_cast<int>(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 3, ch.oldUnits);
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
void BM_OpenChecksALargeDatabase(benchmark::State& state) {
    static QTemporaryDir dir;
    static const bool made = [] {
        const qint64 megabytes = qEnvironmentVariableIsSet("ZV_BENCH_CHECK_MB") ? qEnvironmentVariableIntValue("ZV_BENCH_CHECK_MB") : 256;
        auto db = Database::open(dir.path());
        for (const QString& name : Database::kDatabases) db->exec(QString("CREATE TABLE %1.kept (a TEXT)").arg(name));
        db->exec("CREATE TABLE rv.big (a TEXT NOT NULL, b TEXT NOT NULL)");
        db->exec("CREATE INDEX rv.big_a ON big (a)");
        // A row and its index entry take some 340 bytes.
        db->exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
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

BENCHMARK(BM_FillCursor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCursor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenChecksALargeDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

// Shows the runs as usual and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions the median of the repetitions counts.
        for (const auto& r : runs)
            if (!r.error_occurred && (r.run_type == Run::RT_Iteration || r.aggregate_name == "median"))
                times_[r.run_name.function_name] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    }

    void printRatios() const {
        for (const char* what : {"Fill", "Save"}) {
            auto cursor = times_.find(std::string("BM_") + what + "Cursor");
            auto raw = times_.find(std::string("BM_") + what + "Raw");
            if (cursor == times_.end() || raw == times_.end()) continue;
            std::printf("%s: cursor / raw = %.2f (real time), %.2f (CPU time)\n", what,
                        cursor->second.first / raw->second.first, cursor->second.second / raw->second.second);
        }
    }

private:
    std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    zv::bench::interleaveByDefault(argc, argv, args);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
