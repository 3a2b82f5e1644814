#pragma once
// The maintenance console: a panel that packs and re-indexes every table of a list
// while nobody else uses the data, takes one-line maintenance commands, and starts
// a structure update. The window that places it gives it the list of tables (and,
// for the structure update, the programs that build the databases).
#include "services/db/database.h"

#include <QDialog>

#include <QStringList>
#include <QVector>
#include <QWidget>

#include <functional>

class QFrame;
class QLineEdit;

namespace zv::fw {

// What the command line asks of the maintenance run.
struct ConsoleCommand {
    enum class Kind {
        Statement,       // "@" and a statement: run it alone
        Quit,            // "@QUIT" in any case: end a series of typed statements
        Zap,             // "ZAP": every listed table emptied
        TableStatement,  // "#" table "@" statement: run on that table during the run
        Plain,           // anything else: pack and re-index
    };
    Kind kind = Kind::Plain;
    QString statement;
    QString table;  // TableStatement: compared with the listed names exactly
};
ConsoleCommand parseConsoleCommand(const QString& line);

// The databases and tables a maintenance works through, in order.
struct MaintenancePlan {
    struct Database {
        QString name;                               // st, ga, rv, rc or cr
        QStringList tables;                         // in processing order
        std::function<void(db::Database&)> create;  // builds it empty in the given connection
    };
    QVector<Database> databases;
    // Runs inside the reload's transaction of a structure update, once every table
    // has been reloaded.
    std::function<void(db::Database&)> afterReload;
    // Whether "BAK\" names the backup folder in any letter case (else in capitals only).
    bool backupKeywordAnyCase = false;
    int tableCount() const;
};

// Tables done so far, of all.
using Progress = std::function<void(int done, int total)>;

// Runs one typed statement of the database engine; "" when it ran, else why not.
// A second statement after the first is refused, so one line is one command.
QString runConsoleStatement(db::Database& db, const QString& statement);

// The maintenance run: database by database in one exclusive transaction, every
// listed table emptied when the command is "ZAP" (the help table HELPZV excepted),
// given its "#" statement when it is the named table, and re-indexed; then the
// database is packed. "" when done, else why it stopped (that database unchanged).
QString runMaintenance(db::Database& db, const MaintenancePlan& plan, const ConsoleCommand& command, const Progress& progress);

// "W本系統目前有使用使用中,請使用者離線後,再執行", with the workstations that are in.
QString inUseMessage(const QStringList& workstations = {});

// The data folder to this program alone while it lives; shows the in-use message
// when other programs are in.
class ExclusiveUse {
public:
    ExclusiveUse();
    ~ExclusiveUse();
    ExclusiveUse(const ExclusiveUse&) = delete;
    ExclusiveUse& operator=(const ExclusiveUse&) = delete;
    explicit operator bool() const { return held_; }

private:
    bool held_ = false;
};

class GenDbc : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int ptablecount MEMBER ptablecount)

public:
    // Declares `cDbcname` and `cTable1` .. `cTable<tableCount>` (empty).
    GenDbc(QWidget* parent, int tableCount = 0, const QString& name = QStringLiteral("Gendbc1"));

    int ptablecount = 0;
    // Called at the start of both runs: the window's steps that fill `cDbcname` and
    // the table names.
    std::function<void()> pTablelist;
    // The plan the runs work through; by default `cDbcname` with its listed tables.
    std::function<MaintenancePlan()> plan;
    // The structure update, which the window supplies with its database programs.
    std::function<void()> onUpdate;

    QString commandLine() const;  // the command line without surrounding blanks
    void setCommandLine(const QString& text);
    // "1" when a listed table is open in the window's data session, else "0".
    QString pcheckdbf() const;
    // The bar INT(width / total * done) wide and the percentage right-aligned in four
    // characters with "%"; with `fullAtEnd` the last table gives the full width.
    void setProgress(int done, int total, bool fullAtEnd = true);
    // The end of a run: the bar at full width and "100%".
    void showFinished();
    QString percentText() const;
    int barWidth() const;
    int fullWidth() const;

    void maintain();  // "執行維護"
    void update();    // "結構更新"
    void quit();      // "離     開": the list variables released, the window closed

    // The plan as the window currently gives it, after its pTablelist steps.
    MaintenancePlan currentPlan();

private:
    // A typed "@" line; true when the line was one (the run then stops).
    bool handleTypedCommand(const ConsoleCommand& c);
    void closeWindow();
    void releaseVariables();

    QLineEdit* command_;
    QLineEdit* percent_;
    QFrame* bar_;
};

class StdForm;

// A modal window holding a window set of mode 3 in the current data session, with
// the console as Gendbc1; a finished run or the exit button closes it accepted.
class MaintenanceWindow : public QDialog {
    Q_OBJECT
public:
    MaintenanceWindow(const QString& name, const QString& caption, int tableCount, QWidget* parent = nullptr);
    StdForm* form() const { return form_; }
    GenDbc* console() const { return console_; }

private:
    StdForm* form_;
    GenDbc* console_;
};

}  // namespace zv::fw
