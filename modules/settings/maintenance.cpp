/*
 * Gathers the tables and creation programs of the databases into one maintenance plan, offers it
 * to the console of the maintenance window, and runs the structure update that rebuilds the
 * databases from the same plan. An update passes through the in-use check, the question, the
 * exclusive claim, the closing of the tables and the rebuild, in that order. The success flag is
 * set and the window closed after a rebuild that reports ok. The registration at the end ties the
 * windows to the names they are opened by.
 */
#include "maintenance.h"
#include "addredit.h"
#include "backup.h"
#include "settingswindows.h"

#include "modules/settings/phrases.h"
#include "structureupdate.h"

#include "framework/controls/windowregistry.h"
#include "schema/cr/cr.h"
#include "schema/ga/ga.h"
#include "schema/rc/rc.h"
#include "schema/rv/rv.h"
#include "schema/st/st.h"
#include "services/backup7.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "ui/zvtool.h"

namespace zv::maintenance {

namespace {

// The members stand in the order name, create, tables, while autondxPlan fills the framework's
// entry as name, tables, create; a change to either has to respect both orders.
struct PlannedDatabase {
    const char* name;
    void (*create)(db::Database&);
    QStringList tables;
};

// Every table of the five databases, in the order the maintenance works through them.
const PlannedDatabase kDatabases[] = {
    {"st", schema::_indexst, {"addr",   "cashotra", "cashotrb", "cashout",  "ctm",   "ctmkind", "currency", "dgoods",
                              "driver", "goods",    "ibitem",   "ibseqno",  "inp",   "inpback", "ipitem",   "iseqno",
                              "phmst",  "phrase",   "preout",   "preseqno", "sales", "stock",   "stseqno",  "sup"}},
    {"ga", schema::_indexga, {"dept"}},
    {"rc", schema::_indexrc, {"cash",    "cashi",  "cashseqno", "costi",    "drvsch",   "idtype", "rcashin", "rcashtra", "rcdebt",
                              "rcditem", "rcdseq", "rcitem",    "rcseqno",  "renttype", "retcar", "retseq",  "retseqno", "ricseq",
                              "roitem",  "roseq",  "roseqno",   "routp",    "rpunish",  "rpuseq", "rsalc",   "rscseq",   "rsitem",
                              "rsitemp", "unrent", "unret",     "useritem", "usermark", "vehisch"}},
    {"rv",
     schema::_indexrv,
     {"carcharge", "carchargei", "carkind", "carmitem", "carmodel", "caroil", "colortype", "ctmr", "orvitem", "orvitems", "outrv",
      "rseqno", "rvseqno"}},
    {"cr", schema::_indexcr, {"crseqno", "crwkseqno", "sveseqno", "svevent", "wkmsg"}},
};

QString tr2(const QString& zh, const QString& en) { return zhEn(zh, en); }

}  // namespace

fw::MaintenancePlan autondxPlan() {
    fw::MaintenancePlan plan;
    for (const PlannedDatabase& d : kDatabases) plan.databases.push_back({d.name, d.tables, d.create});
    // fixPhraseGroups demands an open transaction, so this hook has to be run inside the one that
    // reloads the tables.
    plan.afterReload = [](db::Database& db) { settings::fixPhraseGroups(db); };
    plan.backupKeywordAnyCase = true;
    return plan;
}

AutoNdx::AutoNdx(const QVariantList&, QWidget* parent)
    : fw::MaintenanceWindow("autondx", QStringLiteral("系統資料索引管理系統"), 0, parent), plan_(autondxPlan()) {
    // The console asks for the plan through this call instead of keeping a copy from construction,
    // so a plan given by setPlan afterwards takes effect at the next request.
    console()->plan = [this] { return plan_; };
    console()->onUpdate = [this] { structureUpdate(); };
}

void AutoNdx::structureUpdate() {
    fw::GenDbc* c = console();
    const QString keyword = c->commandLine();
    db::DataSession& session = Runtime::instance().currentSession();
    db::Database* db = Runtime::instance().database();
    if (c->pcheckdbf() == "1") {
        msgbox(fw::inUseMessage());
        session.closeAll();
        return;
    }
    if (!db) return;
    // This is asked before anything is closed or claimed: an answer other than yes leaves the
    // window and its tables as they were.
    if (keyword == "NEW" && msgbox(tr2(QStringLiteral("Y結構更新後所有資料表將為空白,是否繼續"),
                                       QStringLiteral("YAfter the update every table will be empty; continue?"))) != kYes)
        return;
    settings::RebuildOutcome r;
    {
        // The claim lives until the closing brace, so it covers the whole rebuild but is gone
        // before the result message waits for the user. The outcome is declared outside the block
        // to outlive it. A refused claim returns with the session's tables still open.
        fw::ExclusiveUse claim;
        if (!claim) return;
        session.closeAll();
        r = settings::rebuildDatabases(
            *db, plan_, keyword, [c](int done, int total) { c->setProgress(done, total, false); },
            [](const QString& text) { msgbox("C" + text); });
    }
    // A failed update returns without accept() and without touching lStructureUpdated, so the
    // window stays open for another try.
    if (!r.ok) {
        QString m =
            tr2(QStringLiteral("W資料結構更新失敗,原有資料未變更:"),
                QStringLiteral("WThe structure update failed; the databases are unchanged: ")) +
            // A failure of the databases in words; the update's own reasons as they stand.
            (db::failureOfText(r.error) != db::Failure::Other ? loggedCause(QStringLiteral("結構更新"), r.error) : r.error);
        if (!r.failedTables.isEmpty()) m += "\n" + r.failedTables.join("\n");
        msgbox(m);
        return;
    }
    c->showFinished();
    env().set("lStructureUpdated", true);
    msgbox(tr2(QStringLiteral("S資料結構更新完成"), QStringLiteral("SData structure update is complete")));
    session.closeAll();
    accept();
}

void registerWindows() {
    // The window lives on the stack and exec returns when it is closed, so there is no widget left
    // to hand back, hence the null pointer.
    fw::registerWindowFactory("autondx", [](const QVariantList& args) -> QWidget* {
        AutoNdx w(args);
        Interaction::current().exec(w, "autondx");
        return nullptr;
    });
    // The console alone, over the database and tables its arguments name.
    fw::registerWindowFactory("gendbc", [](const QVariantList& args) -> QWidget* {
        // The first argument is the database and the rest are tables: {"st", "addr", "ctm"} gives
        // a table count of 2, with cDbcname "st", cTable1 "addr" and cTable2 "ctm". Without
        // arguments the count would be -1, which the max raises to 0.
        fw::MaintenanceWindow w("gendbc", tr2(QStringLiteral("資料維護"), "Data maintenance"),
                                int(std::max<qsizetype>(0, args.size() - 1)));
        for (int i = 0; i < args.size(); ++i)
            env().set(i == 0 ? QString("cDbcname") : QString("cTable%1").arg(i), args[i].toString());
        Interaction::current().exec(w, "gendbc");
        return nullptr;
    });
    fw::registerWindowFactory("backup7", [](const QVariantList&) -> QWidget* {
        backup7();
        return nullptr;
    });
    Runtime::instance().parameterConsole = zvtool;
    settings::registerSettingsWindows();
    settings::registerBackupWindows();
    settings::registerPhraseWindow();
    settings::registerAddressWindows();
}

}  // namespace zv::maintenance
