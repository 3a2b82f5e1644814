#include "shell.h"

#include "callerid.h"
#include "defaultfiles.h"
#include "login.h"
#include "mainwindow.h"
#include "menu.h"
#include "newoffice.h"
#include "panel.h"
#include "settitle.h"
#include "usermark.h"
#include "versview.h"

#include "framework/controls/icons.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "modules/exchange/exchangewindows.h"
#include "modules/cashbook/windows.h"
#include "modules/partners/windows.h"
#include "modules/purchasing/windows.h"
#include "modules/repairs/windows.h"
#include "modules/communication/windows.h"
#include "modules/vehicles/windows.h"
#include "modules/repairs/listwindows.h"
#include "modules/rentals/closingreports.h"
#include "modules/reservations/reports.h"
#include "modules/receivables/windows.h"
#include "modules/reservations/windows.h"
#include "modules/receivables/paydetails.h"
#include "modules/rentals/returnwindows.h"
#include "modules/counter/windows.h"
#include "modules/orderentry/orderscreen.h"
#include "modules/reservations/schedulewindows.h"
#include "modules/rentals/freevehicles.h"
#include "modules/rentals/rentalwindows.h"
#include "modules/settings/maintenance.h"
#include "modules/settings/settingswindows.h"

#include "modules/rentals/rentalreports.h"
#include "modules/receivables/statements.h"
#include "schema/schema.h"
#include "services/changelog.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/filesave.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <future>

namespace zv::app {

namespace {

const char* const kDefaultFolders = "data;prg;rpt;jpg;udf;frm;lib";

QString csvField(const QString& s) {
    if (!s.contains(',') && !s.contains('"') && !s.contains('\n') && !s.contains('\r')) return s;
    return "\"" + QString(s).replace("\"", "\"\"") + "\"";
}

void declareShellVariables() {
    Environment& e = env();
    const bool callerId = sysmark::callerIdKind() != "0";
    e.declare("_xtelidno", VarType::Text, callerId ? sysmark::extension().trimmed() : QString(), false);
    e.declare("_xTelstatus", VarType::Number, 0, false);
    for (const char* n : {"_xCallids1", "_xCallids2", "_xCallids3", "_xCallids4"}) e.declare(n, VarType::Number, 0, false);
    for (const char* n : {"cQtydec", "cPridec", "cAmodec", "cDisdec", "cQtypic", "cPripic", "cAmopic", "cDispic", "cOldaliasy",
                          "cTradeno", "cctmno", "cQgoodno", "cSelctmno", "cCtmtemp"})
        e.declare(n, VarType::Text, QString(), false);
    for (const char* n : {"lnCostmark", "nSaleprice", "_xUpconnid", "_xDownconnid"}) e.declare(n, VarType::Number, 0, false);
    e.declare("_xsysidkey", VarType::Text, tempfile("C"), false);
}

// Takes down every window still open: they have no close box of their own.
void closeAllWindows(MainWindow& w) {
    for (QMdiSubWindow* sub : w.workArea()->subWindowList())
        if (auto* f = qobject_cast<fw::StdForm*>(sub->widget())) f->release();
    QApplication::processEvents();
}

}  // namespace

QHash<QString, quint32> declarationDigests() {
    QHash<QString, quint32> out;
    for (const QString& name : db::Catalog::global().databases())
        if (const db::DatabaseDef* def = db::Catalog::global().database(name)) out.insert(name, db::declarationDigest(*def));
    return out;
}

namespace {

// The tables the registered declarations ask for made where `db` lacks them; the
// unique indexes that keys already stored twice kept from being made, by name.
QStringList ensureDeclaredTables(db::Database& db, const QHash<QString, quint32>& digests) {
    QStringList unmade;
    for (const QString& name : db::Catalog::global().databases())
        if (const db::DatabaseDef* def = db::Catalog::global().database(name))
            unmade << db.ensureTables(*def, digests.contains(name) ? std::optional(digests.value(name)) : std::nullopt);
    return unmade;
}

void tellUnmadeIndexes(const QStringList& unmade) {
    for (const QString& index : unmade)
        msgbox(QStringLiteral("W資料檔已有重複的鍵值,唯一索引%1未建立,請整理重複的資料").arg(index));
}

}  // namespace

void prepareDatabases(const QHash<QString, quint32>& digests) {
    schema::registerDatabases();
    tellUnmadeIndexes(ensureDeclaredTables(*Runtime::instance().database(), digests));
}

void applySearchPathRule() {
    if (env().text("_xsyspath").trimmed().size() <= 11) env().set("_xsyspath", kDefaultFolders);
}

QString mainCaption() {
    return QStringLiteral("公司名稱:") + env().text("_xtitle").remove(' ') + QStringLiteral("   軟體版本:V") + kVersion +
           QStringLiteral("(Vantorel實用版)");
}

bool upgradeStep() {
    if (sysmark::versionCheckAtStart() != "0" || env().text("_xoldverno") == kVersion) return true;
    if (msgbox(QStringLiteral("Y請確認已先作備份及所有使用者已離線,是否繼續")) != kYes) {
        msgbox(QStringLiteral("S請重新確認後再執行本系統!"));
        return false;
    }
    // The version is recorded only when the structure update really ran.
    env().set("lStructureUpdated", false);
    if (fw::hasWindowFactory("autondx")) fw::openWindow("autondx", {});
    if (!env().logical("lStructureUpdated")) {
        msgbox(QStringLiteral("W資料結構未更新,版本未變更"));
        return true;
    }
    env().set("_xoldverno", kVersion);
    const SettingsFileResult saved = saveSettingsFile(Runtime::instance().path("sysinit.ovl"));
    if (!saved.ok) msgbox("W" + saved.error);
    msgbox(QStringLiteral("S版本已更新為") + kVersion);
    return true;
}

namespace {

// Runs one step of start-up; its failure is reported and start-up goes on.
template <class Step>
void startStep(const QString& what, Step&& step) {
    try {
        step();
    } catch (const db::DbError& e) {
        msgbox("W" + what + dbFailureText(e));
    } catch (const std::exception& e) {
        msgbox("W" + what + QString::fromUtf8(e.what()));
    }
}

}  // namespace

QString archiveChangeLog() {
    db::Database& db = *Runtime::instance().database();
    try {
        checkChangeLog(db);
    } catch (const db::DbError& e) {
        // Without a log the program goes on; entries are not written until it exists.
        msgbox(QStringLiteral("W異動記錄檔無法建立,本次不記錄異動:") + dbFailureText(e));
        return {};
    }
    if (db.scalar("SELECT count(*) FROM main.syszvlog").toLongLong() <= 10000) return {};
    msgbox(QStringLiteral("C封存異動記錄檔中,請稍後........."));
    // The log only grows: the rows up to the last one now are copied out a slice at
    // a time, each slice its own short read, so no lock is held while the file is
    // written and the other workstations save and log on meanwhile. Only the rows
    // copied are deleted, in one statement, once the copy is safely on disk.
    const qint64 last = db.scalar("SELECT max(_recno) FROM main.syszvlog").toLongLong();
    // Minutes and seconds in the name keep a second archive of the hour from
    // replacing the first.
    const QDateTime now = Clock::now();
    const QString file = Runtime::instance().path("upd/zvlog" + env().date("_xtoday").toString("yyyyMMdd") + "_" +
                                                  now.time().toString("HHmmss") + ".csv");
    try {
        const db::TableDef& t0 = zvlogTable();
        QSaveFile out(file);
        FileSaveResult saved = openForSave(out);
        writeAll(out, t0.fieldNames().join(",").toUtf8() + "\r\n", saved);
        db::Statement slice = db.prepare("SELECT _recno, " + t0.fieldNames().join(", ") +
                                         " FROM main.syszvlog WHERE _recno > ? AND _recno <= ? ORDER BY _recno LIMIT 5000");
        qint64 written = 0, after = 0;
        for (bool more = true; more && saved.ok;) {
            slice.reset();
            slice.bindAll({after, last});
            more = false;
            QByteArray chunk;
            while (slice.step()) {
                after = slice.columnInt(0);
                QStringList row;
                for (int i = 0; i < t0.fields.size(); ++i) row << csvField(slice.columnText(i + 1));
                chunk += row.join(",").toUtf8() + "\r\n";
                ++written;
                more = true;
            }
            slice.reset();  // the read lock goes before the slice is written
            writeAll(out, chunk, saved);
        }
        const qint64 count = db.scalar("SELECT count(*) FROM main.syszvlog WHERE _recno <= ?", {last}).toLongLong();
        if (saved.ok && written != count)
            saved = {false, false, file + ": " + QString::number(written) + "/" + QString::number(count)};
        saved = finishSave(out, saved);
        if (!saved.ok) {
            msgbox(QStringLiteral("W異動記錄檔無法封存:") + saved.error);
            return {};
        }
        for (;;) {
            try {
                db.exec("DELETE FROM main.syszvlog WHERE _recno <= ?", {last});
                break;
            } catch (const db::DbError& e) {
                if (!e.busy()) throw;
            }
            // Yes: the rows stay for a later start (and come again in its archive).
            if (msgbox(QStringLiteral("Y異動記錄檔使用中無法封存,下次封存(是)或要等待(否)")) == kYes) {
                QFile::remove(file);
                return {};
            }
        }
    } catch (const db::DbError& e) {
        QFile::remove(file);
        msgbox(QStringLiteral("W異動記錄檔無法封存:") + dbFailureText(e));
        return {};
    }
    return file;
}

void registerWindows() {
    partners::registerWindows();
    vehicles::registerWindows();
    reservations::registerWindows();
    rentals::registerReturnWindows();
    receivables::registerPaymentDialogs();
    reservations::registerScheduleWindows();
    rentals::registerFreeVehicleWindows();
    reservations::registerReservationReports();
    rentals::registerClosingReports();
    receivables::registerWindows();
    counter::registerWindows();
    orderentry::registerWindows();
    rentals::registerRentalWindows();
    maintenance::registerWindows();
    rentals::registerRentalReports();
    receivables::registerReceivableReports();
    cashbook::registerWindows();
    purchasing::registerWindows();
    repairs::registerListWindows();
    repairs::registerEntryWindows();
    exchange::registerWindows();
    communication::registerWindows();
    registerUserWindows();
    fw::registerWindowFactory("funrc", [](const QVariantList&) -> QWidget* {
        QMdiArea* area = fw::StdForm::workArea();
        auto* panel = new MainPanel(area ? area->viewport() : nullptr);
        panel->openPanel();
        return panel;
    });
    fw::registerWindowFactory("settitle", [](const QVariantList&) {
        SetTitleWindow w;
        Interaction::current().exec(w, "settitle");
        return nullptr;
    });
    fw::registerWindowFactory("versview", [](const QVariantList&) {
        VersionWindow w;
        Interaction::current().exec(w, "versview");
        return nullptr;
    });
}

bool checkProgramFolder(const QString& programDir) {
    for (const QString& dir : {programDir, QDir(programDir).filePath("data")}) {
        if (!QFileInfo(dir).isDir()) continue;
        const FileSaveResult probe = probeWritable(dir);
        if (probe.ok) continue;
        // Every save would fail: say why once, before anything is typed.
        msgbox(probe.diskFull ? "W" + probe.error
                              : QStringLiteral("W程式資料夾無法寫入(唯讀或權限不足),無法存檔,請檢查資料夾權限:") + dir);
        return false;
    }
    return true;
}

namespace {

// Sees the first paint of a window through; the window's children are painted in
// the same pass, so what is queued at its start runs once the whole window is drawn.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, std::function<void()> then) : QObject(window), then_(std::move(then)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && then_) {
            QTimer::singleShot(0, qApp, std::move(then_));
            then_ = nullptr;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> then_;
};

// Runs `then` once `window` has been painted the first time.
void afterFirstPaint(QWidget& window, std::function<void()> then) {
    window.installEventFilter(new FirstPaint(&window, std::move(then)));
}

// Tells what `defaults` could not write once it is done, looking every few
// milliseconds from the event loop so that the window is never held up by it.
void tellWhenWritten(QWidget& window, std::future<DefaultFilesResult>& defaults) {
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &defaults] {
        if (defaults.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
        poll->deleteLater();
        poll->stop();
        for (const QString& failed : defaults.get().failed) msgbox("W" + failed);
    });
    poll->start(20);
}

}  // namespace

void quitAfterFirstPaint(QWidget& window) {
    afterFirstPaint(window, [] {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

void askChineseFont() {
    QFont f = QApplication::font();
    f.setFamilies({QStringLiteral("Noto Sans CJK TC")});
    QApplication::setFont(f);
}

int runProgram(QApplication& app) {
    Runtime& rt = Runtime::instance();
    askChineseFont();
    // The font database (every installed font, listed through fontconfig) is read on
    // a thread of its own while the databases open: the main panel's first text would
    // otherwise wait some ten milliseconds for it. The font database is safe to use
    // from any thread; the fonts themselves are opened where they are drawn (each
    // thread keeps its own), so this thread opens none.
    std::future<void> fonts = std::async(std::launch::async, [] { QFontDatabase::families(); });
    rt.setProgramDir(QDir::currentPath());
    if (!checkProgramFolder(rt.programDir())) return 1;
    try {
        // The files are checked whole once the main window is up (a check reads every
        // page, about two seconds a gigabyte); a damaged page read before that is
        // found by the read. A new folder's databases are made whole from their
        // declarations before they are attached (one sync each).
        schema::registerDatabases();
        // The declarations' digests, which tell whether a database holds them, are
        // worked out (the statements of every table written out) while the files open.
        std::future<QHash<QString, quint32>> digests = std::async(std::launch::async, declarationDigests);
        // The files are opened, their schemas read and their tables made sure of on a
        // thread of their own while the windows are registered, which reads none.
        QStringList unmade;
        rt.openDatabasesBeside(
            false, &db::Catalog::global(), [&](db::Database& db) { unmade = ensureDeclaredTables(db, digests.get()); },
            registerWindows);
        tellUnmadeIndexes(unmade);
    } catch (const db::DbError& e) {
        msgbox("W" + dbFailureText(e));
        return 1;
    } catch (const std::exception& e) {
        msgbox("W" + QString::fromUtf8(e.what()));
        return 1;
    }
    // The default layouts and programs are needed from the first print on, not
    // before: they are written (each synced to disk, a wait on a first start) while
    // the main window comes up, and what could not be written is told once it is up.
    // They start once the databases are open, whose making syncs too.
    std::future<DefaultFilesResult> defaults = std::async(std::launch::async, installDefaultFiles, rt.programDir());
    InitResult started = InitResult::Continue;
    startStep({}, [&] { started = init(1); });
    if (started == InitResult::EndProgram) return 0;
    if (started == InitResult::Refused) {
        rt.closeDatabases();
        return 1;
    }
    // A new folder's blank settings take what the settings windows show for them
    // before any window reads one.
    bool settled = false;
    startStep({}, [&] { settled = settings::settleShownSettings(); });
    startStep({}, [] {
        // Setting 0/97 is read: Qt's own texts speak the program's language from here on.
        applyTextLanguage();
        declareShellVariables();
        setmark("1", 106, 1, "1");
        applySearchPathRule();
        env().set("_xverno", kVersion);
    });
    bool goOn = true;
    startStep({}, [&] { goOn = upgradeStep(); });
    if (!goOn) return 0;

    int rc = 0;
    {
        MainWindow w;
        w.setWindowTitle(mainCaption());
        fw::StdForm::setWorkArea(w.workArea());
        w.showMaximized();
        afterFirstPaint(w, [&rt, settled] {
            // The windows' title bars show the program's picture, not the toolkit's.
            QApplication::setWindowIcon(fw::programIcon());
            rt.checkDatabasesInBackground();
            // A new office's settings and rent item wait for the window: its first
            // settings save hashes the login password (slow by design) and syncs.
            startStep({}, [&rt, settled] {
                if (!prepareNewOffice(*rt.database()) && !settled) return;
                const SettingsFileResult saved = saveSettingsFile(rt.path("sysinit.ovl"));
                if (!saved.ok) msgbox("W" + saved.error);
            });
        });
        tellWhenWritten(w, defaults);
        if (sysmark::changeLogOn() == "1")
            startStep(QStringLiteral("異動記錄:"), [] {
                archiveChangeLog();
                insertlog(QStringLiteral("進入系統"), env().text("_xsysidkey"), "ZV_RV", QString(), QString(), QString(), "DBF");
            });
        const bool callerIdBox = sysmark::callerIdKind() == "2";
        startStep({}, [&] {
            if (callerIdBox && !callerIdDevice()) setCallerIdDevice(makeModemDevice());
        });
        bool loggedIn = false;
        startStep({}, [&] { loggedIn = sysmark::loginRequired() != "1" || getpass(); });
        startStep({}, [] {
            if (fw::hasWindowFactory("funrc")) fw::openWindow("funrc", {});
        });
        installMenu(w);
        if (loggedIn) {
            // For smoke tests: end the event loop after this many milliseconds.
            if (qEnvironmentVariableIsSet("ZV_QUIT_AFTER_MS"))
                QTimer::singleShot(qEnvironmentVariableIntValue("ZV_QUIT_AFTER_MS"), &app, &QApplication::quit);
            // For the start-up benchmark: say so on the standard output and end once the
            // main window has been painted.
            if (qEnvironmentVariableIsSet("ZV_QUIT_AFTER_PAINT")) quitAfterFirstPaint(w);
            rc = app.exec();
        }
        if (callerIdBox && callerIdDevice()) callerIdDevice()->freeDevice();
        closeAllWindows(w);
        fw::StdForm::setWorkArea(nullptr);
        init(0);
    }
    rt.closeDatabases();
    return rc;
}

}  // namespace zv::app
