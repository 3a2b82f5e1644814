// The backup and the restore of the data folder, each timed against `cp` and `sync`
// of the same database files in the same run, over about 1 GB of data
// (`--megabytes=N` for another size); medians of five, the sides in turn. A restore copies the backup into a staging
// folder and checks it; the data it replaces goes to bak/ by a second name.
#include "modules/settings/backup.h"
#include "services/runtime.h"

#include "interleaved.h"
#include "windowbench.h"
#include "ui/screen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <utility>
#include <vector>

using namespace zv;

namespace {

bench::WindowProgram* program = nullptr;
int megabytes = 1024;

QString dataDir() { return program->db().dataDir(); }

// Rows of realistic width with an index, so the copies' checks walk real b-trees.
void fill() {
    db::Database& db = program->db();
    db.exec("CREATE TABLE IF NOT EXISTS rc.benchfill (code TEXT, name TEXT, remark TEXT, amount REAL)");
    db.exec("CREATE INDEX IF NOT EXISTS rc.benchfill_code ON benchfill (code)");
    const qint64 rows = qint64(megabytes) * 1024 * 1024 / 560;
    db.exec(
        QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO rc.benchfill SELECT printf('C%08d', i), hex(randomblob(40)), hex(randomblob(200)), i * 1.25 FROM n")
            .arg(rows));
}

// Each side writes about 1 GB of new files and its clean-up (untimed) removes them
// again, so every repetition starts from the same files and the same free memory:
// on a virtual machine the first write into memory the guest has not used for a
// while costs several times a write into memory it just freed, and a side that left
// its copy behind would hand that cost to the next one.
void removeFolder(benchmark::State& state, const QString& folder) {
    state.PauseTiming();
    QDir(folder).removeRecursively();
    state.ResumeTiming();
}

// The anchor: every database file of the data folder copied into a new folder by
// `cp`, and the copies written to the disk by `sync`, as the backup syncs its own.
void PlainCopy(benchmark::State& state) {
    const QString target = program->dir.filePath("plain");
    for (auto _ : state) {
        QDir().mkpath(target);
        QStringList files, copies;
        for (const QFileInfo& f : QDir(dataDir()).entryInfoList({"*.db"}, QDir::Files)) {
            files << f.filePath();
            copies << QDir(target).filePath(f.fileName());
        }
        if (QProcess::execute("cp", files + QStringList{target}) != 0 || QProcess::execute("sync", copies) != 0)
            state.SkipWithError("cp or sync failed");
        removeFolder(state, target);
    }
}

void Backup(benchmark::State& state) {
    const QString target = program->dir.filePath("backup");
    for (auto _ : state) {
        QDir().mkpath(target);
        const settings::CopyOutcome r = settings::backupData(dataDir(), target);
        if (!r.ok) state.SkipWithError(r.message.toStdString().c_str());
        removeFolder(state, target);
    }
}

// The restore from a backup made before the runs; the data it replaces is kept in
// bak/, which the clean-up removes.
void Restore(benchmark::State& state) {
    const QString source = program->dir.filePath("source");
    for (auto _ : state) {
        const settings::CopyOutcome r = settings::restoreData(source, dataDir());
        if (!r.ok) state.SkipWithError(r.message.toStdString().c_str());
        removeFolder(state, program->dir.filePath("bak"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zv::ui::installWindows();
    for (int i = 1; i < argc; ++i)
        if (QString a = QString::fromLocal8Bit(argv[i]); a.startsWith("--megabytes=")) {
            megabytes = a.mid(12).toInt();
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    bench::WindowProgram p;
    program = &p;
    if (!p.start()) return 1;
    fill();
    const QString source = p.dir.filePath("source");
    QDir().mkpath(source);
    if (const settings::CopyOutcome r = settings::backupData(dataDir(), source); !r.ok) return 1;
    // The three sides in turn, repetition by repetition.
    using Side = std::pair<const char*, void (*)(benchmark::State&)>;
    for (const Side& side : {Side{"PlainCopy", PlainCopy}, Side{"Backup", Backup}, Side{"Restore", Restore}})
        benchmark::RegisterBenchmark(side.first, side.second)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
    bench::ratio("Backup", "PlainCopy");
    bench::ratio("Restore", "PlainCopy");
    std::vector<char*> args;
    bench::interleaveByDefault(argc, argv, args);
    return bench::runBenchmarks(argc, argv);
}
