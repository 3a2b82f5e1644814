#include "structureupdate.h"

#include "services/backup7.h"
#include "services/clock.h"
#include "services/db/schema.h"
#include "services/db/swap.h"
#include "services/db/writejob.h"
#include "services/progress.h"
#include "services/settings.h"
#include "services/xbase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <memory>

namespace zv::settings {

namespace {

constexpr char kStaging[] = "rebuild.tmp";

QString tr2(const QString& zh, const QString& en) { return zhEn(zh, en); }

// A file of the folder by name, in any letter case (table files often come in capitals).
QString findFile(const QString& folder, const QString& name) {
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    return {};
}

QString sourceSchema(const QString& database) { return "src_" + database; }

// ---------------------------------------------------------------- the copy first

QString uniqueFolder(const QString& base) {
    QString f = base;
    for (int i = 2; QFileInfo::exists(f); ++i) f = base + "-" + QString::number(i);
    return f;
}

bool copyDatabases(const QStringList& files, const QStringList& names, const QString& folder, LongWork& work, QString* error) {
    if (!QDir().mkpath(folder)) {
        *error = tr2(QStringLiteral("無法建立資料夾 "), "Cannot create the folder ") + folder;
        return false;
    }
    QStringList copies;
    for (const QString& n : names) copies << QDir(folder).filePath(n + ".db");
    const DatabaseCopy r = copyDatabaseSet(files, copies, &work);
    if (!r.ok()) *error = copyCauseText(r.cause) + (r.detail.isEmpty() ? QString() : ": " + r.detail);
    return r.ok();
}

bool moveFiles(const QString& from, const QString& to, QStringList* moved) {
    for (const QString& f : QDir(from).entryList(QDir::Files)) {
        if (!QFile::rename(QDir(from).filePath(f), QDir(to).filePath(f))) return false;
        moved->append(f);
    }
    return true;
}

// Moves the named files back; the names of those that would not go.
QStringList moveBack(const QString& from, const QString& to, const QStringList& files) {
    QStringList stuck;
    for (const QString& f : files)
        if (!QFile::rename(QDir(from).filePath(f), QDir(to).filePath(f))) stuck << QDir(from).filePath(f);
    return stuck;
}

// Puts the files of `fresh` in place of the files of `bak`; the old files are kept
// aside until the new ones are all in, and stay there when they cannot go back.
bool replaceBackup(const QString& fresh, const QString& bak, QString* error) {
    const QString aside = bak + ".old";
    QDir(aside).removeRecursively();
    QStringList setAside, putIn;
    bool ok = QDir().mkpath(bak) && QDir().mkpath(aside) && moveFiles(bak, aside, &setAside) && moveFiles(fresh, bak, &putIn);
    if (!ok) {
        const QStringList stuck = moveBack(bak, fresh, putIn) + moveBack(aside, bak, setAside);
        *error = tr2(QStringLiteral("無法更新備份資料夾 "), "Cannot replace the backup folder ") + bak;
        if (!stuck.isEmpty()) {
            *error += tr2(QStringLiteral(";無法移回,原檔保留於 "), "; could not be moved back, the old files are kept in ") +
                      aside + ": " + stuck.join(", ");
            return false;
        }
    }
    QDir(aside).removeRecursively();
    QDir(fresh).removeRecursively();
    return ok;
}

// ---------------------------------------------------------------- the reload

// A value of a table file as the field of the new table takes it.
QVariant tableFileValue(const xbase::XbaseField& from, const QString& raw, const db::FieldDef& to) {
    static const QString kTextTypes = "CNFIDLM";
    if (!kTextTypes.contains(QChar(from.type)))
        throw db::FieldError(
            tr2(QStringLiteral("欄位 %1 的型態無法轉入"), "Field %1 is of a type that cannot be loaded").arg(to.name));
    if (to.type == db::FieldType::Date) {
        if (raw.isEmpty()) return QDate();
        static const QRegularExpression digits("^\\d{8}$");
        if (digits.match(raw).hasMatch()) return QDate::fromString(raw, "yyyyMMdd");
    }
    if (to.type == db::FieldType::Logical) return QStringList{"T", "Y", ".T.", "1"}.contains(raw.trimmed().toUpper());
    return raw;
}

class Reloader {
public:
    Reloader(db::Database& staged, const ReloadSource& source) : db_(staged), source_(source) {}

    // Attaches the source database files there are (before the reload's transaction).
    void attach(const fw::MaintenancePlan& plan) {
        for (const auto& d : plan.databases) {
            const QString file = findFile(source_.folder, source_.prefix + d.name + ".db");
            if (file.isEmpty()) continue;
            db_.exec("ATTACH DATABASE ? AS " + sourceSchema(d.name), {file});
            attached_.insert(d.name);
        }
    }

    // Reloads one table; false when its source has no such table (it stays empty).
    bool reload(const db::TableDef& t) { return fromDatabase(t) || fromTableFile(t); }

private:
    void insertRows(const db::TableDef& t, const QVector<db::FieldDef>& fields, const std::function<bool(QVariantList&)>& next) {
        if (fields.isEmpty()) return;
        QStringList names, marks;
        for (const auto& f : fields) {
            names << f.name;
            marks << "?";
        }
        db::Statement ins =
            db_.prepare(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(t.qualifiedName(), names.join(", "), marks.join(", ")));
        QVariantList values;
        while (next(values)) {
            ins.reset();
            ins.bindAll(values);
            ins.step();
        }
    }

    bool fromDatabase(const db::TableDef& t) {
        if (!attached_.contains(t.database)) return false;
        const QString schema = sourceSchema(t.database);
        QSet<QString> columns;
        db::Statement info = db_.prepare("SELECT name FROM pragma_table_info(?1, ?2)");
        info.bindAll({t.name, schema});
        while (info.step()) columns.insert(info.columnText(0).toLower());
        if (columns.isEmpty()) return false;
        // By field name: a field the new table no longer has is dropped, a new one stays empty.
        QVector<db::FieldDef> common;
        QStringList names;
        for (const auto& f : t.fields)
            if (columns.contains(f.name)) {
                common << f;
                names << f.name;
            }
        if (common.isEmpty()) return true;
        const QString order = columns.contains(db::kRecnoColumn) ? db::kRecnoColumn : "rowid";
        db::Statement read =
            db_.prepare(QString("SELECT %1 FROM %2.%3 ORDER BY %4").arg(names.join(", "), schema, t.name, order));
        insertRows(t, common, [&](QVariantList& values) {
            if (!read.step()) return false;
            values.clear();
            for (int i = 0; i < common.size(); ++i)
                values << common[i].toStorage(common[i].normalize(read.columnAs(i, common[i])));
            return true;
        });
        return true;
    }

    bool fromTableFile(const db::TableDef& t) {
        const QString file = findFile(source_.folder, source_.prefix + t.name + ".dbf");
        if (file.isEmpty()) return false;
        QString why;
        const auto table = xbase::readXbase(file, &why);
        if (!table) throw db::FieldError(file + ": " + why);
        QVector<db::FieldDef> common;
        QVector<int> at;
        for (const auto& f : t.fields)
            if (const int i = table->fieldIndex(f.name); i >= 0) {
                common << f;
                at << i;
            }
        int row = 0;
        insertRows(t, common, [&](QVariantList& values) {
            if (row >= table->rows.size()) return false;
            const QStringList& r = table->rows[row++];
            values.clear();
            for (int i = 0; i < common.size(); ++i)
                values << common[i].toStorage(common[i].normalize(tableFileValue(table->fields[at[i]], r[at[i]], common[i])));
            return true;
        });
        return true;
    }

    db::Database& db_;
    const ReloadSource& source_;
    QSet<QString> attached_;
};

// ---------------------------------------------------------------- the swap

void attachLive(db::Database& live, const QString& name) {
    live.exec("ATTACH DATABASE ? AS " + name, {live.fileOf(name)});
    // As every database of the connection: rollback journals, full syncs.
    live.exec(QString("PRAGMA %1.journal_mode=DELETE").arg(name));
    live.exec(QString("PRAGMA %1.synchronous=FULL").arg(name));
}

// Puts the new database files in place of the live ones; all of them or none.
QString swapIn(db::Database& live, const QStringList& names, const QString& newData) {
    if (live.inTransaction()) return tr2(QStringLiteral("交易進行中"), "A transaction is open");
    // A statement left part-way would keep its database from being detached.
    for (sqlite3_stmt* s = sqlite3_next_stmt(live.handle(), nullptr); s; s = sqlite3_next_stmt(live.handle(), s))
        sqlite3_reset(s);
    QStringList detached;
    QString error;
    try {
        for (const QString& n : names) {
            live.exec("DETACH DATABASE " + n);
            detached << n;
        }
    } catch (const db::DbError& e) {
        error = e.message;
    }
    if (error.isEmpty()) {
        error = db::swapDatabaseFiles(live.dataDir(), names, newData);
        if (!error.isEmpty()) error = tr2(QStringLiteral("無法更換資料庫檔案 "), "Cannot replace the database files ") + error;
    }
    try {
        for (const QString& n : detached) attachLive(live, n);
    } catch (const db::DbError& e) {
        error += (error.isEmpty() ? "" : "; ") + e.message;
    }
    return error;
}

}  // namespace

QString swapInDatabases(db::Database& live, const QStringList& names, const QString& stagedDir) {
    return swapIn(live, names, stagedDir);
}

ReloadSource reloadSource(const QString& programDir, const QString& keyword, bool backupAnyCase) {
    const QString bak = QStringLiteral("BAK\\");
    if (keyword == bak || (backupAnyCase && keyword.compare(bak, Qt::CaseInsensitive) == 0))
        return {ReloadSource::Kind::Backup, QDir(programDir).filePath("bak"), {}, keyword};
    if (keyword == "NEW") return {ReloadSource::Kind::None, {}, {}, keyword};
    if (keyword == "SMP\\") return {ReloadSource::Kind::Folder, QDir(programDir).filePath("SMP"), {}, keyword};
    // Put in front of the table names, relative to the data folder.
    QString p = keyword;
    p.replace('\\', '/');
    const QString full = QDir(QDir(programDir).filePath("data")).filePath(p);
    if (p.endsWith('/')) return {ReloadSource::Kind::Folder, QDir::cleanPath(full), {}, keyword};
    const QFileInfo fi(full);
    return {ReloadSource::Kind::Folder, QDir::cleanPath(fi.path()), fi.fileName(), keyword};
}

namespace {
// Steps 1 to 3 of the update, off the UI thread: the copy, the new files built and
// reloaded and checked. False with `out` saying why.
bool stageRebuild(const fw::MaintenancePlan& plan, const QStringList& names, const QStringList& liveFiles,
                  const QString& programDir, const QString& dataDir, const ReloadSource& source, LongWork& work,
                  const std::function<void(const QString&)>& show, const fw::Progress& progress, RebuildOutcome& out);
}  // namespace

RebuildOutcome rebuildDatabases(db::Database& live, const fw::MaintenancePlan& plan, const QString& keyword,
                                const fw::Progress& progress, const std::function<void(const QString&)>& notice) {
    RebuildOutcome out;
    QStringList names;
    for (const auto& d : plan.databases) {
        if (!db::Database::kDatabases.contains(d.name)) {
            out.error = tr2(QStringLiteral("資料庫未定義: "), "No such database: ") + d.name;
            return out;
        }
        names << d.name;
    }
    if (keyword.isEmpty()) {
        out.error = tr2(QStringLiteral("未指定資料來源"), "No source of the rows is named");
        return out;
    }
    const QString programDir = live.programDir();
    const QString dataDir = live.dataDir();
    const QStringList liveFiles = [&] {
        QStringList files;
        for (const QString& n : names) files << live.fileOf(n);
        return files;
    }();
    const ReloadSource source = reloadSource(programDir, keyword, plan.backupKeywordAnyCase);
    bool staged = false;
    // The copy, the build and the reload run off the UI thread on connections of
    // their own; the program's connection is touched only by the swap after them.
    // The passing texts and the console's progress go to the UI thread.
    const std::function<void(const QString&)> noticeCopy = notice;
    const fw::Progress progressCopy = progress;
    auto show = [noticeCopy](const QString& s) {
        if (noticeCopy) onUiThread([noticeCopy, s] { noticeCopy(s); });
    };
    const WorkEnd end =
        runInBackground(tr2(QStringLiteral("資料結構更新"), QStringLiteral("Structure update")), [&](LongWork& work) {
            staged = stageRebuild(plan, names, liveFiles, programDir, dataDir, source, work, show, progressCopy, out);
        });
    if (!staged) {
        if (end == WorkEnd::Canceled && out.error.isEmpty())
            out.error = tr2(QStringLiteral("已取消"), QStringLiteral("Canceled"));
        return out;
    }
    const QString staging = QDir(dataDir).filePath(kStaging);
    const bool toBackup = source.kind == ReloadSource::Kind::Backup;
    auto keepOld = [&] {
        if (!toBackup) QDir(out.copyFolder).removeRecursively();  // nothing was replaced: the copy is not needed
        return out;
    };

    // 4. The new files in place of the old, all together.
    out.error = swapIn(live, names, QDir(staging).filePath("data"));
    // A swap that could neither finish nor be undone keeps its files for the next start.
    if (db::swapPending(live.dataDir())) return out;
    QDir(staging).removeRecursively();
    if (!out.error.isEmpty()) return keepOld();
    out.ok = true;
    return out;
}

namespace {

bool stageRebuild(const fw::MaintenancePlan& plan, const QStringList& names, const QStringList& liveFiles,
                  const QString& programDir, const QString& dataDir, const ReloadSource& source, LongWork& work,
                  const std::function<void(const QString&)>& show, const fw::Progress& progress, RebuildOutcome& out) {
    // 1. A checked copy of every database, as of one moment, before anything is built anew.
    show(tr2(QStringLiteral("資料整理中,請稍後!"), QStringLiteral("Data compilation, please wait!")));
    const bool toBackup = source.kind == ReloadSource::Kind::Backup;
    const QString copy = toBackup
                             ? QDir(programDir).filePath("bak.new")
                             : uniqueFolder(QDir(programDir).filePath("bak/rebuild-" + Clock::now().toString("yyyyMMdd-HHmmss")));
    QDir(copy).removeRecursively();
    if (!copyDatabases(liveFiles, names, copy, work, &out.error) ||
        (toBackup && !replaceBackup(copy, source.folder, &out.error))) {
        QDir(copy).removeRecursively();
        return false;
    }
    out.copyFolder = toBackup ? source.folder : copy;
    auto keepOld = [&] {
        if (!toBackup) QDir(copy).removeRecursively();  // nothing was replaced: the copy is not needed
        return false;
    };

    // 2. The new databases, built in a folder of their own.
    const QString staging = QDir(dataDir).filePath(kStaging);
    QDir(staging).removeRecursively();
    try {
        std::unique_ptr<db::Database> staged = db::Database::open(staging);
        for (const auto& d : plan.databases) {
            try {
                if (d.create) d.create(*staged);
            } catch (const std::exception& e) {
                throw db::DbError(d.name + ": " + QString::fromUtf8(e.what()), SQLITE_ERROR);
            } catch (...) {
                throw db::DbError(d.name + ": " + tr2(QStringLiteral("建立失敗"), "the build failed"), SQLITE_ERROR);
            }
        }

        // 3. The rows back, table by table in the plan's order.
        if (source.kind != ReloadSource::Kind::None) {
            show(tr2(QStringLiteral("資料回覆中請稍後!"), QStringLiteral("Please wait data reply!")));
            Reloader reloader(*staged, source);
            reloader.attach(plan);
            // One exclusive write of the new files, failing as a save does; its
            // errors are the update's own texts.
            const db::SaveOutcome r = db::runWrite(
                *staged, {},
                [&] {
                    int done = 0, found = 0;
                    for (const auto& d : plan.databases) {
                        const db::DatabaseDef* def = db::Catalog::global().database(d.name);
                        for (const QString& name : d.tables) {
                            const db::TableDef* table = def ? def->table(name) : nullptr;
                            try {
                                if (!table || !staged->tableExists(d.name, table->name))
                                    throw db::FieldError(tr2(QStringLiteral("新結構中沒有此資料表"), "not in the new structure"));
                                if (reloader.reload(*table)) ++found;
                            } catch (const db::FieldError& e) {
                                out.failedTables << name + ": " + e.message;
                            } catch (const db::DbError& e) {
                                out.failedTables << name + ": " + e.message;
                            }
                            ++done;
                            work.setProgress(done, plan.tableCount());
                            if (progress) onUiThread([progress, done, total = plan.tableCount()] { progress(done, total); });
                            if (work.canceled())
                                throw db::DbError(tr2(QStringLiteral("已取消"), QStringLiteral("Canceled")), SQLITE_INTERRUPT);
                        }
                    }
                    if (found == 0 && out.failedTables.isEmpty())
                        throw db::DbError(tr2(QStringLiteral("找不到資料來源 "), "No source of the rows in ") + source.folder,
                                          SQLITE_NOTFOUND);
                    if (!out.failedTables.isEmpty())
                        throw db::DbError(tr2(QStringLiteral("資料表無法回覆"), "Tables could not be reloaded"), SQLITE_ERROR);
                    if (plan.afterReload) plan.afterReload(*staged);
                },
                true);
            if (!r.ok) throw db::DbError(r.refused ? r.message : r.errors.join("; "), SQLITE_ERROR);
        }
        for (const QString& n : names) {
            const QString check = staged->integrityCheck(n);
            if (check != "ok") throw db::DbError(n + ": " + check, SQLITE_CORRUPT);
        }
    } catch (const std::exception& e) {
        QDir(staging).removeRecursively();
        out.error = QString::fromUtf8(e.what());
        return keepOld();
    }
    return true;
}

}  // namespace

}  // namespace zv::settings
