/*
 * Runs the maintenance console, from the typed line to the packed database. maintain() fetches the
 * plan, parses the line, lets handleTypedCommand() deal with "@" lines, and otherwise claims
 * exclusive use and calls runMaintenance(), whose callback moves the progress bar. Without a plan
 * function the table list travels through program-wide variables: the constructor declares them,
 * pTablelist fills them, currentPlan() reads them and quit() removes them. The run functions
 * report failure as text, with an empty string meaning success, and the panel turns that text into
 * a message.
 */
#include "framework/windows/gendbc.h"

#include "framework/controls/bindable.h"
#include "framework/controls/controls.h"
#include "framework/controls/guard.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <sqlite3.h>

namespace zv::fw {

namespace {

constexpr int kBarWidth = 400;
// In capitals because runMaintenance() compares it with the upper-cased table name.
constexpr char kHelpTable[] = "HELPZV";

QString tr2(const QString& zh, const QString& en) { return zhEn(zh, en); }

// The statement of an "@" line and of a "#" line after its "@".
QString afterAt(const QString& s) { return s.mid(s.indexOf('@') + 1); }

}  // namespace

// Blanks around the line are dropped first, then the first match decides. "@quit" is Quit,
// "#ab@DELETE FROM ab" is a TableStatement for table "ab", and "#ab" without "@" stays Plain. ZAP
// counts in capitals only, so "zap" merely packs and re-indexes.
ConsoleCommand parseConsoleCommand(const QString& line) {
    const QString t = line.trimmed();
    ConsoleCommand c;
    if (t.startsWith('@')) {
        c.statement = t.mid(1);
        c.kind =
            c.statement.compare("QUIT", Qt::CaseInsensitive) == 0 ? ConsoleCommand::Kind::Quit : ConsoleCommand::Kind::Statement;
    } else if (t == "ZAP") {
        c.kind = ConsoleCommand::Kind::Zap;
    } else if (t.startsWith('#') && t.contains('@')) {
        c.kind = ConsoleCommand::Kind::TableStatement;
        // The length leaves out the "#": in "#ab@x" the "@" is at 3, so two characters are taken
        // from position 1.
        c.table = t.mid(1, t.indexOf('@') - 1);
        c.statement = afterAt(t);
    }
    return c;
}

// Sums over the databases, so that one progress scale covers the whole plan.
int MaintenancePlan::tableCount() const {
    int n = 0;
    for (const auto& d : databases) n += d.tables.size();
    return n;
}

QString runConsoleStatement(db::Database& db, const QString& statement) {
    // Must outlive the preparation, because tail points into this buffer.
    const QByteArray sql = statement.trimmed().toUtf8();
    sqlite3_stmt* s = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &s, &tail) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db.handle()));
    // SQLite prepares blank text or a lone comment successfully but gives no statement for it.
    if (!s) return tr2(QStringLiteral("沒有指令"), QStringLiteral("No statement"));
    // Checked before the first step, so a refused line has changed nothing. "DELETE FROM a; DELETE
    // FROM b" leaves the second statement in tail and is refused, while a single closing semicolon
    // passes.
    if (!QByteArray(tail).trimmed().isEmpty()) {
        sqlite3_finalize(s);
        return tr2(QStringLiteral("一次只能執行一個指令"), QStringLiteral("One statement at a time"));
    }
    int rc;
    for (int attempt = 1;; ++attempt) {
        // Rows are stepped over and dropped; a SELECT runs to its end but shows nothing.
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {}
        // The mask cuts an extended result code down to its primary one, so the variants of
        // SQLITE_BUSY are retried too. retryBusy() decides by the attempt number whether to go on.
        if ((rc & 0xff) != SQLITE_BUSY || !db.retryBusy(attempt)) break;
        sqlite3_reset(s);
    }
    // Read before finalizing, since later calls on the connection may replace the message.
    const QString error = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db.handle()));
    sqlite3_finalize(s);
    return error;
}

// Works through one transaction per database, so when a later database stops the run, those
// committed before it keep their changes. The callback counts across databases: with 3 and 5
// tables it goes from 1 of 8 to 8 of 8.
QString runMaintenance(db::Database& db, const MaintenancePlan& plan, const ConsoleCommand& command, const Progress& progress) {
    const int total = plan.tableCount();
    int done = 0;
    for (const auto& d : plan.databases) {
        // The name is checked because it is joined into the VACUUM text below, where it cannot be
        // bound as a parameter.
        const db::DatabaseDef* def = db::Catalog::global().database(d.name);
        if (!def || !db::isPlainIdentifier(def->name))
            return tr2(QStringLiteral("資料庫未定義: "), "No such database: ") + d.name;
        try {
            // The returns inside the loop leave this scope without reaching commit().
            db::Transaction t(db, true);
            for (const QString& name : d.tables) {
                const db::TableDef* table = def->table(name);
                if (!table) return tr2(QStringLiteral("資料表未定義: "), "No such table: ") + name;
                if (command.kind == ConsoleCommand::Kind::Zap && name.toUpper() != kHelpTable)
                    db.exec("DELETE FROM " + table->qualifiedName());
                // The table name must match the plan's spelling exactly, including case; a name
                // that matches no listed table means the statement is not run and no error is
                // given.
                if (command.kind == ConsoleCommand::Kind::TableStatement && command.table == name) {
                    const QString error = runConsoleStatement(db, command.statement);
                    if (!error.isEmpty()) return command.statement + ": " + error;
                }
                // Comes after the emptying and the typed statement, so the indexes are rebuilt
                // over the rows that remain.
                db.exec("REINDEX " + table->qualifiedName());
                if (progress) progress(++done, total);
            }
            t.commit();
            // Packing gives the space of removed rows back; it cannot run in a transaction.
            db.exec("VACUUM " + def->name);
        } catch (const db::DbError& e) {
            // A typed statement's own error is the console's answer; the databases' is said in words.
            return loggedCause(QStringLiteral("資料維護"), e);
        }
    }
    return {};
}

// The first letter is a marker for the message box, not part of the sentence. Without workstations
// the sentence stands alone, as when the listed tables are open in this program's own session.
QString inUseMessage(const QStringList& workstations) {
    QString m = tr2(QStringLiteral("W本系統目前有使用使用中,請使用者離線後,再執行"),
                    QStringLiteral("WThis system users, the user is offline, and then perform"));
    if (!workstations.isEmpty()) m += "\n" + workstations.join(", ");
    return m;
}

// Shows its own message on failure, so the caller only has to test the object. An error while
// claiming leaves held_ false and returns early, which avoids a second message.
ExclusiveUse::ExclusiveUse() {
    QStringList others;
    try {
        held_ = Runtime::instance().takeExclusiveUse(&others);
    } catch (const db::DbError& e) {
        msgbox("W" + loggedCause(QStringLiteral("獨佔使用"), e));
        return;
    }
    if (!held_) msgbox(inUseMessage(others));
}

ExclusiveUse::~ExclusiveUse() {
    // A claim that failed has nothing to give back.
    if (held_) Runtime::instance().endExclusiveUse();
}

// ---------------------------------------------------------------- the panel

GenDbc::GenDbc(QWidget* parent, int tableCount, const QString& name) : QWidget(parent), ptablecount(tableCount) {
    setObjectName(name);
    const bool en = englishTexts();
    auto* shape1 = new QFrame(this);
    shape1->setObjectName("Shape1");
    shape1->setFrameShape(QFrame::Box);
    auto* warning = new QVBoxLayout(shape1);
    const char* const zh[] = {"注   意", "執行本功能,系統必需於專用狀況下,", "請確認無使用者,進入本系統,否則會",
                              "造成資料遺失,產生系統程式錯誤."};
    const char* const english[] = {"NOTE", "run the function,need for Exclusive", "please check no user enter the system",
                                   "Cause loss of data,result system errors"};
    for (int i = 0; i < 4; ++i) {
        auto* l = new SLabel(shape1, QString("Slabel%1").arg(i + 1), en ? english[i] : QString::fromUtf8(zh[i]));
        if (i == 0) l->setAlignment(Qt::AlignCenter);
        warning->addWidget(l);
    }

    auto* getkey = new QWidget(this);
    getkey->setObjectName("Getkey1");
    auto* keyRow = new QHBoxLayout(getkey);
    keyRow->setContentsMargins(0, 0, 0, 0);
    keyRow->addWidget(new SLabel(getkey, "Label1", tr2(QStringLiteral("暫存目錄"), "Temp path")));
    command_ = new QLineEdit(getkey);
    command_->setObjectName("Text1");
    // This default text parses as a plain command once commandLine() has trimmed the blanks, so
    // the run button works without any typing.
    command_->setText(QStringLiteral("BAK\\") + QString(60, ' '));
    keyRow->addWidget(command_, 1);

    auto* buttons = new QHBoxLayout;
    auto* run = new SCmdBtn(this, "Scmdbtn1", tr2(QStringLiteral("執行維護"), "Maintain"));
    auto* upd = new SCmdBtn(this, "Scmdbtn3", tr2(QStringLiteral("結構更新"), "Data update"));
    auto* exit = new SCmdBtn(this, "Scmdbtn4", tr2(QStringLiteral("離     開"), "Quit"));
    for (auto* b : {run, upd, exit}) buttons->addWidget(b);
    onAction(run, &QPushButton::clicked, this, [this] { maintain(); });
    onAction(upd, &QPushButton::clicked, this, [this] { update(); });
    onAction(exit, &QPushButton::clicked, this, [this] { quit(); });

    percent_ = new QLineEdit(this);
    percent_->setObjectName("Stextbox1");
    percent_->setEnabled(false);
    percent_->setFixedWidth(kBarWidth);
    // A child of the percentage box, so its geometry is measured from that box's corner and its
    // full width is the box's width.
    bar_ = new QFrame(percent_);
    bar_->setObjectName("Shape2");
    bar_->setAutoFillBackground(true);
    QPalette p = bar_->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 160));
    bar_->setPalette(p);
    bar_->setGeometry(0, 0, 0, percent_->sizeHint().height());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(shape1);
    layout->addWidget(getkey);
    layout->addLayout(buttons);
    layout->addWidget(percent_, 0, Qt::AlignHCenter);
    for (const char* image : {"Image1", "Image2"}) {
        auto* l = new QLabel(this);
        l->setObjectName(image);
        layout->addWidget(l);
    }

    Environment& e = env();
    e.set("cDbcname", QString());
    // Numbered from 1: a count of 3 gives cTable1 to cTable3. currentPlan() and releaseVariables()
    // loop over the same count, so changing ptablecount later changes which variables they touch.
    for (int i = 1; i <= ptablecount; ++i) e.set(QString("cTable%1").arg(i), QString());
}

QString GenDbc::commandLine() const { return command_->text().trimmed(); }
void GenDbc::setCommandLine(const QString& text) { command_->setText(text); }

// pTablelist runs first so that both the plan function and the variables see fresh names. It runs
// on each call, and maintain() gets here twice through pcheckdbf(), so its steps must bear
// repeating.
MaintenancePlan GenDbc::currentPlan() {
    if (pTablelist) pTablelist();
    if (plan) return plan();
    // The list of the program-wide variables: one database and its tables.
    MaintenancePlan p;
    MaintenancePlan::Database d{env().text("cDbcname").trimmed().toLower(), {}, {}};
    for (int i = 1; i <= ptablecount; ++i) d.tables << env().text(QString("cTable%1").arg(i)).trimmed();
    p.databases << d;
    return p;
}

QString GenDbc::pcheckdbf() const {
    const db::DataSession& s = Runtime::instance().currentSession();
    // currentPlan() is not const because it runs the window's steps, hence the cast.
    GenDbc* self = const_cast<GenDbc*>(this);
    for (const auto& d : self->currentPlan().databases)
        for (const QString& t : d.tables)
            if (s.cursor(t.toLower())) return "1";
    return "0";
}

int GenDbc::fullWidth() const { return percent_->width(); }
int GenDbc::barWidth() const { return bar_->width(); }
QString GenDbc::percentText() const { return percent_->text(); }

// A total of zero or less returns at once, which keeps the divisions below valid. With 1 of 3 done
// and a width of 400 the bar is 133 wide and the text reads 33%, both rounded down. The 64-bit
// products keep large counts from overflowing.
void GenDbc::setProgress(int done, int total, bool fullAtEnd) {
    if (total <= 0) return;
    const int w = fullWidth();
    const int width = fullAtEnd && done >= total ? w : int(qint64(w) * done / total);
    bar_->setGeometry(0, 0, width, percent_->height());
    percent_->setText(QString::number(qint64(done) * 100 / total).rightJustified(4) + "%");
    // Show the progress now, without taking the user's clicks in the middle of a run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Sets the end state directly, so a plan without tables, which never reports progress, also
// finishes at 100%.
void GenDbc::showFinished() {
    bar_->setGeometry(0, 0, fullWidth(), percent_->height());
    percent_->setText("100%");
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// False means the line was not an "@" line and maintain() goes on. Quit only shows a message; the
// window stays open.
bool GenDbc::handleTypedCommand(const ConsoleCommand& c) {
    if (c.kind == ConsoleCommand::Kind::Quit) {
        msgbox(tr2(QStringLiteral("S結束資料維護"), QStringLiteral("SComplete the data maintenance")));
        return true;
    }
    if (c.kind != ConsoleCommand::Kind::Statement) return false;
    db::Database* db = Runtime::instance().database();
    const QString error = db ? runConsoleStatement(*db, c.statement) : tr2(QStringLiteral("資料庫未開啟"), "No database is open");
    if (!error.isEmpty()) msgbox("W" + c.statement + ": " + error);
    else
        msgbox(tr2(QStringLiteral("S完成"), QStringLiteral("SComplete ")) + c.statement +
               tr2(QStringLiteral("指令,請繼續<@QUIT結束>"), QStringLiteral(" command,please continue<@QUIT>")));
    // The statement may have changed rows the form shows. Focus then returns to the command line
    // for the next one.
    if (StdForm* f = formOf(this)) f->refresh();
    command_->setFocus();
    return true;
}

void GenDbc::maintain() {
    const MaintenancePlan p = currentPlan();
    const ConsoleCommand c = parseConsoleCommand(commandLine());
    // An "@" line ends here, before the open-table check and the exclusive claim, which apply only
    // to a maintenance run.
    if (handleTypedCommand(c)) return;
    db::DataSession& session = Runtime::instance().currentSession();
    if (pcheckdbf() == "1") {
        msgbox(inUseMessage());
        // Closes the tables that caused the refusal, so that the user can simply start the run
        // again.
        session.closeAll();
        return;
    }
    if (c.kind == ConsoleCommand::Kind::Zap &&
        msgbox(tr2(QStringLiteral("Y所有資料表的資料將全部清除,是否繼續"),
                   QStringLiteral("YEvery row of every table will be removed; continue?"))) != kYes)
        return;
    db::Database* db = Runtime::instance().database();
    if (!db) return;
    {
        // The claim lasts for this block only, so other programs are let in again before the
        // closing message waits for the user.
        ExclusiveUse claim;
        if (!claim) return;
        // VACUUM refuses to run while another statement on the connection is active, so the
        // session's cursors are closed first.
        session.closeAll();
        const QString error = runMaintenance(*db, p, c, [this](int done, int total) { setProgress(done, total); });
        if (!error.isEmpty()) {
            msgbox("W" + error);
            return;
        }
    }
    showFinished();
    msgbox(tr2(QStringLiteral("S資料索引完成"), QStringLiteral("SCompletion of the data index")));
    session.closeAll();
    closeWindow();
}

void GenDbc::update() {
    if (onUpdate) {
        onUpdate();
        return;
    }
    // The console alone has no programs that build its database anew.
    msgbox(tr2(QStringLiteral("W結構定義程式未建立,無法更新結構"),
               QStringLiteral("WNo structure definition program; the structure cannot be updated")));
}

void GenDbc::releaseVariables() {
    Environment& e = env();
    e.remove("cDbcname");
    for (int i = 1; i <= ptablecount; ++i) e.remove(QString("cTable%1").arg(i));
}

// In a dialog such as MaintenanceWindow the top-level window is accepted; elsewhere the
// surrounding form is released.
void GenDbc::closeWindow() {
    if (auto* d = qobject_cast<QDialog*>(window())) d->accept();
    else if (StdForm* f = formOf(this)) f->release();
}

void GenDbc::quit() {
    releaseVariables();
    closeWindow();
}

// ---------------------------------------------------------------- the window

MaintenanceWindow::MaintenanceWindow(const QString& name, const QString& caption, int tableCount, QWidget* parent)
    : QDialog(parent), form_(new StdForm(name, caption, false, this)) {
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(form_);
    form_->setCondflag(kEditing);
    auto* layout = new QVBoxLayout(form_->form1());
    // Placed inside the form, so formOf() can find the form while window() still leads to this
    // dialog.
    console_ = new GenDbc(form_->form1(), tableCount);
    layout->addWidget(console_);
}

}  // namespace zv::fw
