#pragma once
// The structure update of the databases: a checked copy of every database first,
// then the databases built anew from their definitions into new files, every table
// reloaded by field name in stored order from the source that the keyword names,
// and the new files put in place of the old ones only when every step succeeded.
#include "framework/windows/gendbc.h"

#include "services/db/database.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zv::settings {

// Where the rows come back from. "BAK\" (in capitals, or in any case when the plan
// says so): the fresh copy in folder bak; "NEW": nowhere, every table stays empty;
// "SMP\": the sample folder SMP; any other text is put in front of each table's
// name, relative to the data folder. A source is a database file <db>.db of the
// folder holding the table, or a table file <table>.dbf.
struct ReloadSource {
    enum class Kind { Backup, None, Folder };
    Kind kind = Kind::Folder;
    QString folder;  // the folder looked in
    QString prefix;  // put in front of the file names
    QString shown;   // the source as the keyword names it, for messages
};
ReloadSource reloadSource(const QString& programDir, const QString& keyword, bool backupAnyCase);

// Puts the checked files stagedDir/<name>.db in place of the live databases of the
// program's connection, all of them or none; an empty text on success, else why.
QString swapInDatabases(db::Database& live, const QStringList& names, const QString& stagedDir);

struct RebuildOutcome {
    bool ok = false;
    QString error;             // why the old databases were kept
    QStringList failedTables;  // "table: reason" for every table that could not be reloaded
    QString copyFolder;        // where the copy made before the rebuild lies
};

// Runs the structure update of the plan's databases on the program's connection,
// which stays open (the databases are detached and attached again around the swap).
// The copy (as of one moment), the build and the reload run off the UI thread under
// the progress window, on connections of their own; 取消 keeps the old databases.
// The caller holds the data folder exclusively. `notice` shows the passing texts.
RebuildOutcome rebuildDatabases(db::Database& live, const fw::MaintenancePlan& plan, const QString& keyword,
                                const fw::Progress& progress, const std::function<void(const QString&)>& notice);

}  // namespace zv::settings
