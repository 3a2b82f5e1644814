#include "backup.h"

#include "structureupdate.h"

#include "framework/controls/controls.h"
#include "framework/controls/guard.h"
#include "framework/controls/windowregistry.h"

#include "services/backup7.h"
#include "services/clock.h"
#include "services/db/schema.h"
#include "services/filesave.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/progress.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <unistd.h>

namespace zv::settings {

namespace {

// The settings files a backup carries beside the databases.
const QStringList kSettingsFiles = {QStringLiteral("sysinit.ovl"), QStringLiteral("sysinit.key")};

QStringList databaseNames() { return db::Catalog::global().databases(); }

QString dbFile(const QString& folder, const QString& name) { return QDir(folder).filePath(name + ".db"); }

QStringList dbFiles(const QString& folder) {
    QStringList files;
    for (const QString& name : databaseNames()) files << dbFile(folder, name);
    return files;
}

// Copies every database of `from` into a fresh `staging` folder as of one moment,
// checked as a set.
DatabaseCopy stageCopies(const QString& from, const QString& staging, bool checkTables, LongWork& work) {
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return {probeWritable(QFileInfo(staging).path()).diskFull ? CopyCause::DiskFull : CopyCause::ReadOnly, staging};
    return copyDatabaseSet(dbFiles(from), dbFiles(staging), &work, checkTables);
}

// The message of a failed backup or restore: the folder, the cause in words, the file.
QString failureMessage(const QString& kind, const QString& folder, const DatabaseCopy& r) {
    return kind + " " + folder + QStringLiteral(" ") + copyCauseText(r.cause) +
           (r.detail.isEmpty() ? QString() : "\n" + r.detail);
}

// Keeps the databases of `data` that a restore replaces in the new folder `kept`:
// each file gets a second name there (a hard link, the very file at no cost), so
// the swap's renames leave it that name alone and the data folder is never without
// its files. Where no link can be made (another file system) or a journal still
// belongs to the file, a checked copy instead.
DatabaseCopy keepReplaced(const QString& data, const QString& kept, LongWork& work) {
    if (!QDir().mkpath(kept)) return {CopyCause::ReadOnly, kept};
    QStringList copyFrom, copyTo;
    for (const QString& name : databaseNames()) {
        const QString from = dbFile(data, name), to = dbFile(kept, name);
        if (QFileInfo::exists(from + "-journal") || !replacedFileLink()(from, to)) {
            copyFrom << from;
            copyTo << to;
        }
    }
    return copyFrom.isEmpty() ? DatabaseCopy{} : copyDatabaseSet(copyFrom, copyTo, &work);
}

// Copies a file whole through the checked writer; a missing source is no error.
DatabaseCopy copyWhole(const QString& from, const QString& to) {
    QFile f(from);
    if (!f.exists()) return {};
    if (!f.open(QIODevice::ReadOnly)) return {CopyCause::Failed, from + ": " + f.errorString()};
    const FileSaveResult r = saveFile(to, f.readAll(), to.endsWith(".key"));
    if (r.ok) return {};
    const FileSaveResult probe = probeWritable(QFileInfo(to).path());
    return {r.diskFull || probe.diskFull ? CopyCause::DiskFull : probe.ok ? CopyCause::Failed : CopyCause::ReadOnly, r.error};
}

QString normalFolder(const QString& typed) {
    return QDir::cleanPath(QFileInfo(typed.trimmed().replace('\\', '/')).absoluteFilePath());
}

bool sameOrNested(const QString& a, const QString& b) { return a == b || a.startsWith(b + "/") || b.startsWith(a + "/"); }

bool holdsDatabases(const QString& folder) {
    for (const QString& name : databaseNames())
        if (!QFileInfo::exists(dbFile(folder, name))) return false;
    return !databaseNames().isEmpty();
}

}  // namespace

CopyOutcome backupData(const QString& dataDir, const QString& backupDir) {
    const QString data = normalFolder(dataDir), target = normalFolder(backupDir);
    if (sameOrNested(data, target)) return {false, QStringLiteral("W 資料庫來源與存放目錄不可相同或互相包含")};
    // A folder that takes no new file says so before anything is copied.
    if (const FileSaveResult probe = probeWritable(target); !probe.ok)
        return {false,
                failureMessage("S", backupDir.trimmed(), {probe.diskFull ? CopyCause::DiskFull : CopyCause::ReadOnly, target})};
    const QString staging = QDir(target).filePath(".zv-backup-new");
    const Runtime& rt = Runtime::instance();
    QStringList settingsFiles;
    for (const QString& f : kSettingsFiles) settingsFiles << rt.path(f);
    DatabaseCopy r;
    QByteArray manifest;
    runInBackground(QStringLiteral("資料庫備份"), [&](LongWork& work) {
        r = stageCopies(data, staging, false, work);
        for (const QString& f : settingsFiles)
            if (r.ok()) r = copyWhole(f, QDir(staging).filePath(QFileInfo(f).fileName()));
        QStringList staged;
        for (const QString& f : QDir(staging).entryList(QDir::Files)) staged << QDir(staging).filePath(f);
        if (r.ok()) r = backupManifest(staged, &manifest, &work);
    });
    if (!r.ok()) {
        QDir(staging).removeRecursively();
        return {false, failureMessage("S", backupDir.trimmed(), r)};
    }
    // The new backup is whole: the old files make way for it, one rename each.
    QDir t(target);
    for (const QString& old : t.entryList(QDir::Files | QDir::Hidden)) t.remove(old);
    for (const QString& f : QDir(staging).entryList(QDir::Files))
        if (!QFile::rename(QDir(staging).filePath(f), t.filePath(f)))
            return {false, failureMessage("S", backupDir.trimmed(), {CopyCause::Failed, t.filePath(f)})};
    QDir(staging).removeRecursively();
    // The list of the backup's files comes last: a backup that has it is whole.
    if (const FileSaveResult saved = saveFile(t.filePath(kBackupManifest), manifest); !saved.ok)
        return {false, failureMessage("S", backupDir.trimmed(),
                                      {saved.diskFull ? CopyCause::DiskFull : CopyCause::Failed, saved.error})};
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
    if (const FileSaveResult probe = probeWritable(data); !probe.ok)
        return {false,
                failureMessage("W", dataDir.trimmed(), {probe.diskFull ? CopyCause::DiskFull : CopyCause::ReadOnly, data})};
    QStringList others;
    if (!rt.takeExclusiveUse(&others))
        return {false, QStringLiteral("W本系統目前有使用使用中,請使用者離線後,再執行\n") + others.join("\n")};
    struct Shared {
        Runtime& rt;
        ~Shared() { rt.endExclusiveUse(); }
    } shared{rt};
    const QString staging = QDir(data).filePath(".zv-restore-new");
    // What is replaced stays in bak/ of the program folder.
    // A folder of its own, so a second restore within the same second keeps the first's.
    const QString stamp = rt.path("bak/replaced-" + Clock::now().toString("yyyyMMdd-HHmmss"));
    QString kept = stamp;
    for (int n = 2; QFileInfo::exists(kept); ++n) kept = stamp + "-" + QString::number(n);
    // The backup is copied and checked as a set before anything is replaced; what it
    // replaces is kept first. Removing the kept folder after a failure takes away
    // second names only.
    DatabaseCopy r;
    bool staged = false;
    runInBackground(QStringLiteral("資料庫還原"), [&](LongWork& work) {
        r = stageCopies(source, staging, true, work);
        // The copies, and the settings files as they lie in the backup, are the
        // files its list names, or nothing is replaced.
        QList<std::pair<QString, QString>> set;
        for (const QString& name : databaseNames()) set.append({name + ".db", dbFile(staging, name)});
        for (const QString& f : kSettingsFiles) set.append({f, QDir(source).filePath(f)});
        if (r.ok()) r = checkBackupManifest(source, set, &work);
        staged = r.ok();
        if (r.ok()) r = keepReplaced(data, kept, work);
    });
    if (!r.ok()) {
        QDir(staging).removeRecursively();
        if (staged) QDir(kept).removeRecursively();
        // What cannot be written is the data folder's; what cannot be read, the backup's.
        const bool writing = staged || r.cause == CopyCause::DiskFull || r.cause == CopyCause::ReadOnly;
        return {false, failureMessage("W", (writing ? dataDir : backupDir).trimmed(), r)};
    }
    if (const QString e = swapInDatabases(*live, databaseNames(), staging); !e.isEmpty()) {
        // The kept files stay, whatever the swap left in place.
        QDir(staging).removeRecursively();
        return {false, failureMessage("W", dataDir.trimmed(), {CopyCause::Failed, e})};
    }
    QDir(staging).removeRecursively();
    for (const QString& f : kSettingsFiles)
        if (const DatabaseCopy c = copyWhole(QDir(source).filePath(f), rt.path(f)); !c.ok())
            return {false, failureMessage("W", dataDir.trimmed(), c)};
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
    // The folder the program makes at start-up, so the first backup finds it.
    const QString data = rt.path("data") + "/", bak = rt.path("bak") + "/";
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
        connect(pick, &QPushButton::clicked, this,
                [this, box] { fw::guarded(this, QStringLiteral("瀏覽"), [&] { browse(box); }); });
        row->addWidget(box);
        row->addWidget(pick);
        const bool isFirst = n++ == 0;
        form->addRow(restore ? (isFirst ? QStringLiteral("資料存放目錄") : QStringLiteral("資料還原目錄"))
                             : (isFirst ? QStringLiteral("資料庫來源") : QStringLiteral("資料存放目錄")),
                     row);
    }
    auto* note =
        new QLabel(QStringLiteral("注意\n1.執行本功能,系統必需於專用狀況下\n2.請確認無其他使用者，以免造成資料的流失"), this);
    auto* ok = new QPushButton(QStringLiteral("確定"), this);
    ok->setObjectName("Command1");
    auto* close = new QPushButton(QStringLiteral("結束"), this);
    close->setObjectName("Command2");
    // Enter in a box goes on, to the second box and then to 確定; only a button
    // that has the focus takes Enter as its click.
    first_->installEventFilter(this);
    second_->installEventFilter(this);
    ok_ = ok;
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

bool BackupWindow::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && (o == first_ || o == second_) && fw::isEnterKey(static_cast<QKeyEvent*>(e))) {
        (o == first_ ? static_cast<QWidget*>(second_) : ok_)->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void BackupWindow::browse(QLineEdit* box) {
    QFileDialog d(this, QStringLiteral("請選擇一磁碟目錄"), QDir::currentPath());
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly);
    if (Interaction::current().exec(d, "getdir") == QDialog::Accepted && !d.selectedFiles().isEmpty())
        box->setText(d.selectedFiles().first());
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
        msgbox(restore_ ? QStringLiteral("W 資料庫存放目錄不存在，請先建立")
                        : QStringLiteral("W 資料庫來源目錄不存在，請先建立"));
        return;
    }
    if (!QFileInfo(b).isDir()) {
        msgbox(restore_ ? QStringLiteral("W 資料庫還原目錄不存在，請先建立")
                        : QStringLiteral("W 資料庫存放目錄不存在，請先建立"));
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
