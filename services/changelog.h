#pragma once
// The change log `syszvlog`: one table of its own in the program folder (the main
// database of the connection), outside the five databases. Also the scratch tables
// that report windows describe field by field, and chart data for chart templates.
#include "db/database.h"
#include "db/schema.h"

#include <QString>

namespace zv {

const db::TableDef& zvlogTable();
// Creates the empty log table in the current layout, replacing an older one.
void Crtzvlog(db::Database& db);
// Start-up check: the table is created when missing or of an older layout (no `rem`).
void checkChangeLog(db::Database& db);

// Writes one entry unless setting 1/104 is "0": the computer's date and time, the
// workstation and its user, `_xnowuser`, the command (a command-bar button's name is
// stored as its word), and `transnote` of the working date, "/", the note and the
// run identifier. Every value is cut to its field's width. Data mode "DBF" writes
// the local table (when it exists); "SQL" inserts into the server's table
// `syszvlog_` + the suffix (or `_xLog_Head`), reporting "WLOG通道無法建立" when that
// fails. The action being logged goes on in any case.
// The workstation as the log names it: its operating-system user, and the computer
// name, "#" and that user.
QString osUser();
QString workstationId();

void insertlog(const QString& sysname, const QString& tradeno, const QString& cmdname, const QString& okmark, const QString& note,
               const QString& suffix, const QString& dataMode = QStringLiteral("DBF"), const QString& rem = {});

// A scratch table from the caller's variables: `nFldn` field clauses `cFld1`, ...
// ("tradeno C(10)", "tamount N(14,2)", "datadate D"). It opens as a work cursor of the
// current session named after the table (its file name without folder); the
// selection stays where it was. False, after a message, on a clause it cannot read.
bool createdbf(const QString& tableName);

// Chart data for the chart template `graphxy` (a cursor of the current session with
// one record per chart type and the chart's data in `olegraph`): the template's
// records are copied into a work cursor named `outputAlias` (or after
// `outputTable`), only record `chartType` kept unless it is 0, and each gets the
// tab-separated text of the data table's x field and its y fields (whole numbers).
bool Gengraph(const QString& dataTable, int seriesCount, const QString& xCaption, const QString& xField, const QString& yFields,
              const QString& outputTable, const QString& outputAlias, int chartType);

}  // namespace zv
