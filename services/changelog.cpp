/*
 * Writes change-log entries to the local table or the server, builds work cursors from field
 * clauses held in environment variables, and fills chart records with tab-separated text. The
 * layout in zvlogTable drives both the DDL in Crtzvlog and the column list in insertlog, so the
 * two stay in step. Local entries need the table to exist, which checkChangeLog ensures. createdbf
 * and Gengraph add a finished cursor to the current session and keep the caller's selection.
 * Problems are reported through msgbox.
 */
#include "changelog.h"

#include "clock.h"
#include "db/cursor.h"
#include "env.h"
#include "formats.h"
#include "messages.h"
#include "runtime.h"
#include "settingnames.h"
#include "settings.h"
#include "sqlserver.h"
#include "text.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

namespace zv {

const db::TableDef& zvlogTable() {
    using namespace db;
    // The field names must match the keys of the value map in insertlog, because a name missing
    // there would be stored without a value.
    static const TableDef t{"main",
                            "syszvlog",
                            {D("datadate"), C("sysname", 20), C("tradeno", 20), C("starttime", 15), C("cmdname", 15),
                             C("hostid", 20), C("osuser", 20), C("dbuser", 20), C("okmark", 15), M("rem"), C("transnote", 20)},
                            {}};
    return t;
}

// The drop and the creation share one transaction, committed after the last DDL statement. Entries
// of the old table are not carried over.
void Crtzvlog(db::Database& db) {
    db::Transaction t(db);
    db.exec("DROP TABLE IF EXISTS main.syszvlog");
    for (const auto& sql : db::tableDdl(zvlogTable())) db.exec(sql);
    t.commit();
}

// A table that has rem but lacks the version column is extended in place and keeps its entries.
// One without rem is rebuilt by Crtzvlog and loses them.
void checkChangeLog(db::Database& db) {
    if (db.tableExists("main", "syszvlog")) {
        bool hasRem = false, hasVersion = false;
        db::Statement s = db.prepare("PRAGMA main.table_info(syszvlog)");
        while (s.step()) {
            hasRem = hasRem || s.columnText(1).compare("rem", Qt::CaseInsensitive) == 0;
            hasVersion = hasVersion || s.columnText(1) == db::kVersionColumn;
        }
        // Ends the read before the schema of the same table is changed.
        s.reset();
        // SQLite adds a NOT NULL column only with a non-null default; existing rows then read as
        // 0.
        if (hasRem && !hasVersion)
            db.exec(QString("ALTER TABLE main.syszvlog ADD COLUMN %1 INTEGER NOT NULL DEFAULT 0").arg(db::kVersionColumn));
        if (hasRem) return;
    }
    Crtzvlog(db);
}

// ---------------------------------------------------------------- insertlog

namespace {

// The command-bar buttons and the words stored for them.
struct CommandWord {
    const char* button;
    const char* zh;
    const char* en;
};
// The button names must stay in capitals, since commandWord compares them with an upper-cased
// command.
const CommandWord kCommandWords[] = {
    {"NEWBTN", "新增", "New"},   {"SEABTN", "查詢", "Inquiry"}, {"EDITBTN", "修改", "Modify"}, {"DELBTN", "刪除", "Delete"},
    {"SAVEBTN", "存檔", "Save"}, {"ABORTBTN", "放棄", "Abort"}, {"PRNBTN", "列印", "Print"},   {"SHOWBTN", "調整", "Adjustment"},
};

// Trimming and case folding serve the comparison only: " newbtn " is stored as its word, while an
// unknown "Post " comes back unchanged, blank included.
QString commandWord(const QString& cmd) {
    const QString c = cmd.trimmed().toUpper();
    for (const CommandWord& w : kCommandWords)
        if (c == QLatin1String(w.button)) return zhEn(QString::fromUtf8(w.zh), QString::fromUtf8(w.en));
    return cmd;
}

// Reports the error without throwing again, so the action being logged can continue.
void logFailed(const db::DbError& why) {
    msgbox(zhEn(QStringLiteral("W異動記錄無法寫入:"), QStringLiteral("WThe change log cannot be written: ")) +
           loggedCause(QStringLiteral("異動記錄"), why));
}

}  // namespace

// Takes the first variable that is not blank, in this order, and returns an empty string when none
// is set.
QString osUser() {
    for (const char* var : {"USER", "USERNAME", "LOGNAME"}) {
        const QString u = qEnvironmentVariable(var).trimmed();
        if (!u.isEmpty()) return u;
    }
    return {};
}

QString workstationId() { return QSysInfo::machineHostName() + "#" + osUser(); }

// One walk over the table layout builds columns, marks and parameters together, so their positions
// always agree. The same three lists then serve the server or the local branch.
void insertlog(const QString& sysname, const QString& tradeno, const QString& cmdname, const QString& okmark, const QString& note,
               const QString& suffix, const QString& dataMode, const QString& rem) {
    if (sysmark::changeLogOn() == "0") return;
    Environment& e = env();
    // Read once, so that date and time belong to the same moment even around midnight.
    const QDateTime now = Clock::now();
    // Nothing separates the note from the run identifier: 5 March 2024 with note "A1" and
    // identifier "77" gives "20240305/A177".
    const QString transnote = e.date("_xtoday").toString("yyyyMMdd") + "/" + note + e.text("_xsysrunid").trimmed();
    const QVariantMap values = {
        {"datadate", now.date()},
        {"sysname", sysname},
        {"tradeno", tradeno},
        {"starttime", now.time().toString("HH:mm:ss")},
        {"cmdname", commandWord(cmdname)},
        {"hostid", QSysInfo::machineHostName()},
        {"osuser", osUser()},
        {"dbuser", e.text("_xnowuser")},
        {"okmark", okmark},
        {"rem", rem},
        {"transnote", transnote},
    };
    // Any other mode, a blank one included, writes to the local table.
    const bool server = dataMode.trimmed().compare("SQL", Qt::CaseInsensitive) == 0;
    QStringList columns, marks;
    QVariantList params;
    for (const db::FieldDef& f : zvlogTable().fields) {
        // The server insert leaves this column out, so text passed in rem is stored locally only.
        if (server && f.name == "rem") continue;
        QVariant v = values.value(f.name);
        // Only Char fields are cut; the memo rem is passed on at full length.
        if (f.type == db::FieldType::Char) v = text::big5Cut(v.toString(), f.width);
        columns << f.name;
        marks << "?";
        params << (f.type == db::FieldType::Date ? (server ? QVariant(v.toDate().toString("yyyyMMdd")) : f.toStorage(v)) : v);
    }

    if (server) {
        QString table = "syszvlog";
        // A given suffix wins over _xLog_Head: "2024" leads to syszvlog_2024. With both blank the
        // name stays syszvlog.
        const QString head = suffix.trimmed().isEmpty() ? e.text("_xLog_Head").trimmed() : suffix.trimmed();
        if (!head.isEmpty()) table += "_" + head;
        // A table name cannot be bound as a parameter and goes into the SQL text, so it must be a
        // plain identifier. A refused name skips the insert and shows the same message as a failed
        // one.
        const bool named = db::isPlainIdentifier(table);
        if (!named ||
            !sqlrun(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(", "), marks.join(", ")), params))
            msgbox(zhEn(QStringLiteral("WLOG通道無法建立"), QStringLiteral("WLog connection can not be established")));
        return;
    }
    db::Database* db = Runtime::instance().database();
    try {
        // Callers that are not sure of the log test for it first; without it nothing is written.
        if (!db || !db->tableExists("main", "syszvlog")) return;
        db->exec(QString("INSERT INTO main.syszvlog (%1) VALUES (%2)").arg(columns.join(", "), marks.join(", ")), params);
    } catch (const db::DbError& ex) {
        logFailed(ex);
    }
}

// ---------------------------------------------------------------- createdbf

namespace {

// A missing width or decimal count reads as 0, so "C" without a width is refused. "N(14,2)" is
// accepted, but "N(2,2)" is not, because the decimals must be fewer than the width. For I, D, L
// and M a width is ignored.
std::optional<db::FieldDef> fieldClause(const QString& clause) {
    static const QRegularExpression re(
        R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s+([A-Za-z])\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)");
    const QRegularExpressionMatch m = re.match(clause);
    if (!m.hasMatch()) return std::nullopt;
    const QString name = m.captured(1);
    const int width = m.captured(3).toInt(), decimals = m.captured(4).toInt();
    switch (m.captured(2).toUpper()[0].unicode()) {
    case 'C': return width > 0 ? std::optional(db::C(name, width)) : std::nullopt;
    case 'N':
    case 'F': return width > 0 && decimals < width ? std::optional(db::N(name, width, decimals)) : std::nullopt;
    case 'I': return db::I(name);
    case 'D': return db::D(name);
    case 'L': return db::L(name);
    case 'M': return db::M(name);
    default: return std::nullopt;
    }
}

// Folder and last extension are dropped: "work/Rep1.DBF" gives "rep1".
QString aliasOf(const QString& table) { return QFileInfo(table.trimmed()).completeBaseName().toLower(); }

}  // namespace

// The cursor is added only after every clause has been read, so a bad one leaves the session
// without a half-built table. A count of zero or less ends in the second message.
bool createdbf(const QString& tableName) {
    Environment& e = env();
    const int count = int(e.number("nFldn").toInt64());
    QVector<db::FieldDef> fields;
    for (int i = 1; i <= count; ++i) {
        const QString clause = e.text(QString("cFld%1").arg(i));
        const std::optional<db::FieldDef> f = fieldClause(clause);
        if (!f) {
            msgbox(zhEn(QStringLiteral("W欄位定義有誤:"), QStringLiteral("WBad field definition: ")) + clause);
            return false;
        }
        fields << *f;
    }
    const QString alias = aliasOf(tableName);
    if (fields.isEmpty() || !db::isPlainIdentifier(alias)) {
        msgbox(zhEn(QStringLiteral("W暫存檔無法建立:"), QStringLiteral("WThe scratch table cannot be created: ")) + tableName);
        return false;
    }
    db::DataSession& s = Runtime::instance().currentSession();
    const db::DataSession::SelectGuard keep(s);
    s.add(std::make_unique<db::Cursor>(alias, fields));
    return true;
}

// ---------------------------------------------------------------- Gengraph

namespace {

QString chartText(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().toString();
    if (v.metaType().id() == QMetaType::QDate) return dtoc(v.toDate());
    return v.toString();
}

// Decimals are rounded to no places; other values go through toLongLong, which yields 0 for text
// that is not a number.
Decimal wholeNumber(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().round(0);
    return Decimal(v.toLongLong());
}

}  // namespace

// The data table is read once into one text, and that same text goes into every template record
// kept.
bool Gengraph(const QString& dataTable, int seriesCount, const QString& xCaption, const QString& xField, const QString& yFields,
              const QString& outputTable, const QString& outputAlias, int chartType) {
    db::DataSession& s = Runtime::instance().currentSession();
    const db::DataSession::SelectGuard keep(s);
    db::Cursor* data = s.cursor(aliasOf(dataTable));
    db::Cursor* templ = s.cursor("graphxy");
    const QString alias = outputAlias.trimmed().isEmpty() ? aliasOf(outputTable) : outputAlias.trimmed().toLower();
    if (!data || !templ || templ->fieldIndex("olegraph") < 0 || !db::isPlainIdentifier(alias)) {
        msgbox(zhEn(QStringLiteral("W圖表資料無法建立"), QStringLiteral("WThe chart data cannot be made")));
        return false;
    }
    // A single series takes yFields whole, without splitting at commas. With seriesCount 2, "qty,
    // amt, tax" charts qty and amt.
    QStringList ys = seriesCount == 1 ? QStringList{yFields.trimmed()} : yFields.split(',');
    for (QString& y : ys) y = y.trimmed();
    // The lower bound of 1 matters because mid with a length of -1 would return the whole list.
    ys = ys.mid(0, std::max(seriesCount, 1));

    // The heading row has a blank first cell and then the caption; a data row looks like "Jan",
    // tab, "120", tab, "80".
    QString text = " \t" + xCaption + "\r\n";
    for (data->goTop(); !data->eof(); data->skip()) {
        text += chartText(data->value(xField));
        for (const QString& y : ys) text += "\t" + wholeNumber(data->value(y)).toString();
        text += "\r\n";
    }

    auto out = std::make_unique<db::Cursor>(alias, templ->fields());
    // Counts the template records visited, from 1, so chartType selects by position. A number
    // beyond the last record yields an empty cursor and still returns true.
    int recno = 0;
    for (templ->goTop(); !templ->eof(); templ->skip()) {
        ++recno;
        if (chartType != 0 && recno != chartType) continue;
        out->append();
        // Copying by index works because the output cursor was built from the template's own field
        // list.
        for (int i = 0; i < templ->fields().size(); ++i) out->setValue(i, templ->value(i));
    }
    msgbox(zhEn(QStringLiteral("C圖表整理中,請稍後"), QStringLiteral("CChart finishing, please wait..")));
    for (out->goTop(); !out->eof(); out->skip()) out->setValue("olegraph", text);
    // Must come before the move below, which leaves out empty.
    out->goTop();
    s.add(std::move(out));
    msgbox(zhEn(QStringLiteral("C圖表整理完成"), QStringLiteral("CChart finishing is completed")));
    return true;
}

}  // namespace zv
