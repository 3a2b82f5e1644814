#include "backup.h"

#include "structureupdate.h"

#include "framework/windows/guard.h"
#include "framework/registry/windowregistry.h"

#include "services/backup7.h"
#include "services/clock.h"
#include "services/db/schema.h"
#include "services/filesave.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <sqlite3.h>
#include <unistd.h>

namespace zv::settings {

namespace {

const QString kBusy = QStringLiteral("資料被暫用，請確定其他人都退出系統");

QStringList databaseNames() { return db::Catalog::global().databases(); }

QString dbFile(const QString& folder, const QString& name) { return QDir(folder).filePath(name + ".db"); }

// The declared tables a database file lacks.
QStringList missingTables(const QString& file, const QString& name) {
    QStringList missing;
    const db::DatabaseDef* def = db::Catalog::global().database(name);
    if (!def) return missing;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return {name};
    }
    for (const db::TableDef& t : def->tables) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(h, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", -1, &s, nullptr);
        const QByteArray n = t.name.toUtf8();
        sqlite3_bind_text(s, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_ROW) missing << name + "." + t.name;
        sqlite3_finalize(s);
    }
    sqlite3_close(h);
    return missing;
}

// Copies every database of `from` into a fresh `staging` folder, each checked.
QString stageCopies(const QString& from, const QString& staging, bool checkTables) {
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging)) return staging;
    for (const QString& name : databaseNames()) {
        QString error;
        if (!copyDatabase(dbFile(from, name), dbFile(staging, name), &error)) return error;
        if (checkTables)
            if (const QStringList missing = missingTables(dbFile(staging, name), name); !missing.isEmpty())
                return QStringLiteral("缺少資料表 ") + missing.join(", ");
    }
    return {};
}

// Keeps the databases of `data` that a restore replaces in the new folder `kept`:
// each file gets a second name there (a hard link, the very file at no cost), so
// the swap's renames leave it that name alone and the data folder is never without
// its files. Where no link can be made (another file system) or a journal still
// belongs to the file, a checked copy instead.
QString keepReplaced(const QString& data, const QString& kept) {
    if (!QDir().mkpath(kept)) return kept;
    for (const QString& name : databaseNames()) {
        const QString from = dbFile(data, name), to = dbFile(kept, name);
        if (!QFileInfo::exists(from + "-journal") && replacedFileLink()(from, to)) continue;
        QString error;
        if (!copyDatabase(from, to, &error)) return error;
    }
    return {};
}

// Copies a file whole through the checked writer; a missing source is no error.
QString copyWhole(const QString& from, const QString& to) {
    QFile f(from);
    if (!f.exists()) return {};
    if (!f.open(QIODevice::ReadOnly)) return from + ": " + f.errorString();
    const FileSaveResult r = saveFile(to, f.readAll(), to.endsWith(".key"));
    return r.ok ? QString() : r.error;
}

QString normalFolder(const QString& typed) { return QDir::cleanPath(QFileInfo(typed.trimmed().replace('\\', '/')).absoluteFilePath()); }

bool sameOrNested(const QString& a, const QString& b) {
    return a == b || a.startsWith(b + "/") || b.startsWith(a + "/");
}

bool holdsDatabases(const QString& folder) {
    for (const QString& name : databaseNames())
        if (!QFileInfo::exists(dbFile(folder, name))) return false;
    return !databaseNames().isEmpty();
}

}  // namespace

CopyOutcome backupData(const QString& dataDir, const QString& backupDir) {
    const QString data = normalFolder(dataDir), target = normalFolder(backupDir);
    if (sameOrNested(data, target)) return {false, QStringLiteral("W 資料庫來源與存放目錄不可相同或互相包含")};
    const QString staging = QDir(target).filePath(".zv-backup-new");
    if (const QString e = stageCopies(data, staging, false); !e.isEmpty()) {
        QDir(staging).removeRecursively();
        return {false, "S " + dataDir.trimmed() + kBusy + "\n" + e};
    }
    const Runtime& rt = Runtime::instance();
    for (const QString& f : {QStringLiteral("sysinit.ovl"), QStringLiteral("sysinit.key")})
        if (const QString e = copyWhole(rt.path(f), QDir(staging).filePath(f)); !e.isEmpty()) {
            QDir(staging).removeRecursively();
            return {false, "S " + dataDir.trimmed() + kBusy + "\n" + e};
        }
    // The new backup is whole: the old files make way for it, one rename each.
    QDir t(target);
    for (const QString& old : t.entryList(QDir::Files | QDir::Hidden)) t.remove(old);
    for (const QString& f : QDir(staging).entryList(QDir::Files))
        if (!QFile::rename(QDir(staging).filePath(f), t.filePath(f))) return {false, "S " + dataDir.trimmed() + kBusy};
    QDir(staging).removeRecursively();
    return {true, QStringLiteral("S 資料庫備份完成，請重新進入系統")};
}

CopyOutcome restoreData(const QString& backupDir, const QString& dataDir) {
    const QString source = normalFolder(backupDir), data = normalFolder(dataDir);
    if (sameOrNested(source, data)) return {false, QStringLiteral("W 資料庫存放與還原目錄不可相同或互相包含")};
    if (!holdsDatabases(source)) return {false, QStringLiteral("W 資料庫存放目錄中沒有完整的資料庫備份，不可還原")};
    Runtime& rt = Runtime::instance();
    db::Database* live = rt.database();
    if (!live || normalFolder(live->dataDir()) != data)
        return {false, QStringLiteral("W 資料庫還原目錄須為本系統使用中的資料目錄")};
    QStringList others;
    if (!rt.takeExclusiveUse(&others))
        return {false, QStringLiteral("W本系統目前有使用使用中,請使用者離線後,再執行\n") + others.join("\n")};
    struct Shared {
        Runtime& rt;
        ~Shared() { rt.endExclusiveUse(); }
    } shared{rt};
    const QString fail = "W " + backupDir.trimmed() + kBusy + "\n";
    const QString staging = QDir(data).filePath(".zv-restore-new");
    if (const QString e = stageCopies(source, staging, true); !e.isEmpty()) {
        QDir(staging).removeRecursively();
        return {false, fail + e};
    }
    // What is replaced stays in bak/ of the program folder.
    // A folder of its own, so a second restore within the same second keeps the first's.
    const QString stamp = rt.path("bak/replaced-" + Clock::now().toString("yyyyMMdd-HHmmss"));
    QString kept = stamp;
    for (int n = 2; QFileInfo::exists(kept); ++n) kept = stamp + "-" + QString::number(n);
    // Removing the kept folder after a failure takes away second names only.
    if (const QString e = keepReplaced(data, kept); !e.isEmpty()) {
        QDir(staging).removeRecursively();
        QDir(kept).removeRecursively();
        return {false, fail + e};
    }
    if (const QString e = swapInDatabases(*live, databaseNames(), staging); !e.isEmpty()) {
        // The kept files stay, whatever the swap left in place.
        QDir(staging).removeRecursively();
        return {false, fail + e};
    }
    QDir(staging).removeRecursively();
    for (const QString& f : {QStringLiteral("sysinit.ovl"), QStringLiteral("sysinit.key")})
        if (const QString e = copyWhole(QDir(source).filePath(f), rt.path(f)); !e.isEmpty()) return {false, fail + e};
    return {true, QStringLiteral("W 資料庫還原成功，請重新進入系統")};
}

std::function<bool(const QString&, const QString&)>& replacedFileLink() {
    static std::function<bool(const QString&, const QString&)> link = [](const QString& from, const QString& to) {
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    return link;
}

BackupWindow::BackupWindow(bool restore, QWidget* parent) : QDialog(parent), restore_(restore) {
    setObjectName(restore ? "preduce" : "pbackup");
    setWindowTitle(restore ? QStringLiteral("資料庫還原") : QStringLiteral("資料庫備份"));
    setModal(true);
    const Runtime& rt = Runtime::instance();
    const QString data = rt.path("data") + "/", bak = rt.path("BAK") + "/";
    first_ = new QLineEdit(restore ? bak : data, this);
    first_->setObjectName("Text1");
    second_ = new QLineEdit(restore ? data : bak, this);
    second_->setObjectName("Text2");
    auto* form = new QFormLayout;
    int n = 0;
    for (QLineEdit* box : {first_, second_}) {
        auto* row = new QHBoxLayout;
        box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 50);
        auto* pick = new QPushButton(QStringLiteral("瀏覽"), this);
        pick->setObjectName(QString("Command%1").arg(3 + n));
        connect(pick, &QPushButton::clicked, this, [this, box] { fw::guarded(this, QStringLiteral("瀏覽"), [&] { browse(box); }); });
        row->addWidget(box);
        row->addWidget(pick);
        const bool isFirst = n++ == 0;
        form->addRow(restore ? (isFirst ? QStringLiteral("資料存放目錄") : QStringLiteral("資料還原目錄"))
                             : (isFirst ? QStringLiteral("資料庫來源") : QStringLiteral("資料存放目錄")),
                     row);
    }
    auto* note = new QLabel(QStringLiteral("注意\n1.執行本功能,系統必需於專用狀況下\n2.請確認無其他使用者，以免造成資料的流失"), this);
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName("Command1");
    auto* close = new QPushButton(QStringLiteral("結束"), this);
    close->setObjectName("Command2");
    connect(ok, &QPushButton::clicked, this, [this] { fw::guarded(this, windowTitle(), [this] { run(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);
}

void BackupWindow::browse(QLineEdit* box) {
    box->setText(QFileDialog::getExistingDirectory(this, QStringLiteral("請選擇一磁碟目錄"), QDir::currentPath()));
}

void BackupWindow::run() {
    if (msgbox(QStringLiteral("Y請確定其他人員已離開系統，以免造成資料的流失")) != kYes) return;
    // A folder typed with the other system's separators ("\BAK\") means the same folder.
    const QString a = first_->text().trimmed().replace('\\', '/'), b = second_->text().trimmed().replace('\\', '/');
    if (a.isEmpty() || b.isEmpty()) {
        msgbox(QStringLiteral("W 目錄不可為空白，請輸入"));
        return;
    }
    if (!QFileInfo(a).isDir()) {
        msgbox(restore_ ? QStringLiteral("W 資料庫存放目錄不存在，請先建立") : QStringLiteral("W 資料庫來源目錄不存在，請先建立"));
        return;
    }
    if (!QFileInfo(b).isDir()) {
        msgbox(restore_ ? QStringLiteral("W 資料庫還原目錄不存在，請先建立") : QStringLiteral("W 資料庫存放目錄不存在，請先建立"));
        return;
    }
    msgbox((restore_ ? restoreData(a, b) : backupData(a, b)).message);
}

void registerBackupWindows() {
    for (const bool restore : {false, true})
        fw::registerWindowFactory(restore ? "preduce" : "pbackup", [restore](const QVariantList&) -> QWidget* {
            BackupWindow w(restore);
            Interaction::current().exec(w, w.objectName());
            return nullptr;
        });
}

}  // namespace zv::settings
