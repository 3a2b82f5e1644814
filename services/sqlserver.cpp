/*
 * Builds parameterised statements for the database server, runs them and turns the answers into
 * single values or session cursors. The lookups share one loop that checks names, binds the keys
 * as text and repeats failed attempts until an answer, a limit or the Tab key ends it. Statements
 * run once, and their rows can be copied into a cursor whose fields are derived from the result's
 * columns. Transaction mode and commit share a set of the handles in manual mode, so a mode change
 * and a later commit agree on whether a transaction is open. The rest builds connection strings
 * and browses for servers.
 */
#include "sqlserver.h"

#include "db/cursor.h"
#include "db/schema.h"
#include "env.h"
#include "messages.h"
#include "runtime.h"
#include "settings.h"
#include "sqlconn.h"
#include "sqldialect.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLibrary>
#include <QRegularExpression>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <functional>

namespace zv {
namespace {

// ---------------------------------------------------------------- names and values

[[noreturn]] void badName(const QString& what, const QString& name) {
    throw db::SchemaError("server statement: bad " + what + " " + name);
}

// A table name, optionally with its schema in front ("dbo.rc_ctm").
QString checkedTable(const QString& table) {
    const QString t = table.trimmed();
    // Empty parts are kept by the split, so "a..b" has three parts and is refused here, as is a
    // name with a database in front of its schema.
    const QStringList parts = t.split('.');
    if (parts.size() > 2) badName("table", table);
    for (const QString& p : parts)
        if (!db::isPlainIdentifier(p)) badName("table", table);
    return t;
}

QString checkedName(const QString& name) {
    const QString n = name.trimmed();
    if (!db::isPlainIdentifier(n)) badName("field", name);
    return n;
}

// Takes "*" or a comma list of plain names. Each part goes through checkedName, so one bad name
// throws and no statement is built.
QString checkedSelectList(const QString& list) {
    if (list.trimmed() == "*") return "*";
    QStringList names;
    for (const QString& n : list.split(',')) names << checkedName(n);
    return names.join(", ");
}

bool isNumberType(QMetaType t) {
    switch (t.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    // Decimal is a user type whose id is given out at run time, so it cannot be a case label and
    // is compared here.
    default: return t == QMetaType::fromType<Decimal>();
    }
}

// What a server lookup answers when it finds nothing: one blank for a text.
QVariant serverEmpty(QMetaType t) {
    if (isNumberType(t)) return QVariant::fromValue(Decimal(0));
    switch (t.id()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: return QStringLiteral(" ");
    case QMetaType::QDate:
    case QMetaType::QDateTime: return QDate();
    case QMetaType::Bool: return false;
    default: return QString();
    }
}

Decimal numberOf(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>();
    return Decimal::parse(v.toString().trimmed()).value_or(Decimal(0));
}

// Numbers come as text (high precision) and become exact decimals.
QVariant serverValue(const QVariant& v, QMetaType t) {
    // A null in a found row gives the same typed empty value as no row at all, so callers cannot
    // tell the two apart.
    if (v.isNull()) return serverEmpty(t);
    if (isNumberType(t)) {
        if (auto d = Decimal::parse(v.toString().trimmed())) return QVariant::fromValue(*d);
        return v;
    }
    if (t.id() == QMetaType::QDate) return v.toDate();
    if (t.id() == QMetaType::Bool) return v.toBool();
    return v;
}

// Qt reads the server's bit columns as numbers; the ODBC type tells them apart.
QMetaType columnType(const QSqlField& f) { return f.typeID() == SQL_BIT ? QMetaType::fromType<bool>() : f.metaType(); }

// Blank or non-numeric text becomes 0, and callers give 0 its own meaning: serverLookup then has
// no limit, retried takes 20.
int settingNumber(int pos) { return getmark(pos, 3).trimmed().toInt(); }

// Stops a retry loop when the user presses Tab while its wait window shows.
class TabWatch : public QObject {
public:
    TabWatch() {
        // Installed on the application object, the filter sees the key events of every window in
        // its thread, so it does not matter which one has the focus.
        if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
    }
    ~TabWatch() override {
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    }
    bool pressed() {
        // The retry loop does not return to the event loop, so waiting key presses must be
        // delivered here or the filter would not see them.
        QCoreApplication::processEvents();
        return pressed_;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
            pressed_ = true;
            // The key press is consumed, so Tab does not also move the focus in a window.
            return true;
        }
        return false;
    }

private:
    bool pressed_ = false;
};

// ---------------------------------------------------------------- server lookups

struct Key {
    QString field;
    QVariant value;
    bool numeric;  // compared as a number of 14 digits with 4 decimals
};

QString remoteWait(int n) {
    return zhEn(QStringLiteral("C遠端存取中.........#"), QStringLiteral("CRemote Access.........#")) + QString::number(n);
}

// Shared by the one, two and three key lookups; keys must hold at least one entry. Names are
// checked while the statement is built, so a bad one throws before any attempt. An answer, even
// "no row", ends the loop; a failure to prepare or run, or a result without the wanted column,
// leads to another attempt.
QVariant serverLookup(const QVector<Key>& keys, const QString& table, const QString& selectList, const QString& resultColumn) {
    // Only the first key is tested: a null in a later key does not stop the lookup.
    if (keys[0].value.isNull() || !keys[0].value.isValid()) return QStringLiteral(" ");
    QStringList where;
    for (const Key& k : keys) where << checkedName(k.field) + (k.numeric ? " = CAST(? AS DECIMAL(14,4))" : " = ?");
    const QString sql =
        QString("SELECT %1 FROM %2 WHERE %3").arg(checkedSelectList(selectList), checkedTable(table), where.join(" AND "));
    const int limit = settingNumber(101);
    const QString blank = QStringLiteral(" ");
    TabWatch tab;
    for (int failed = 0;; ++failed) {
        // With a limit of 3, attempts run with failed at 0, 1 and 2, and the fourth pass returns
        // the blank. A limit of 0 skips this test, which leaves Tab as the way out of repeated
        // failures.
        if (limit > 0 && failed >= limit) return blank;
        // The connection is asked for again on each attempt, so a retry uses whichever one is
        // current by then.
        const std::optional<QSqlDatabase> db = currentConnection();
        if (!db) {
            // Without a connection no attempt can succeed: give up at once.
            msgbox(remoteWait(3));
            return blank;
        }
        QSqlQuery q(*db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        // The number shown tells how far the attempt came: 3 when preparing or running failed, 2
        // when it ran but gave no result set, 1 when a row came without the wanted column.
        int wait = 3;
        QVariantList values;
        // The values must stand in the order of the keys, since the placeholders in the WHERE
        // clause are matched by position. Numeric keys go as decimal text, which avoids a detour
        // through binary floating point.
        for (const Key& k : keys) values << (k.numeric ? QVariant(numberOf(k.value).toString(4)) : QVariant(k.value.toString()));
        if (sql::prepareServer(q, sql, values)) {
            if (q.exec()) {
                wait = 2;
                if (q.isSelect()) {
                    const QSqlRecord rec = q.record();
                    const int col = rec.indexOf(resultColumn.trimmed());
                    const QMetaType type = col >= 0 ? columnType(rec.field(col)) : QMetaType();
                    // No row is a valid answer and is not retried. If the column is unknown as
                    // well, the type is invalid and the answer is an empty text rather than one
                    // blank.
                    if (!q.next()) return serverEmpty(type);
                    if (col >= 0) return serverValue(q.value(col), type);
                    wait = 1;
                }
            }
        }
        msgbox(remoteWait(wait));
        if (tab.pressed()) return blank;
    }
}

bool isNumberValue(const QVariant& v) { return v.isValid() && isNumberType(v.metaType()); }

// ---------------------------------------------------------------- result cursors

db::FieldDef fieldFor(const QSqlField& f, int index) {
    // Lower-cases the name and turns everything but ASCII letters, digits and underscores into an
    // underscore: "Total(%)" becomes "total___".
    QString name = f.name().toLower();
    for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '_') c = '_';
    // A name that still is no plain identifier gets its position in front, counted from 1: the
    // third column named "2nd" would become "f3_2nd".
    if (!db::isPlainIdentifier(name)) name = QString("f%1_%2").arg(index + 1).arg(name);
    const QMetaType t = columnType(f);
    const int len = f.length();
    switch (t.id()) {
    case QMetaType::Bool: return db::L(name);
    case QMetaType::QDate: return db::D(name);
    // 19 is the length of "yyyy-MM-dd HH:mm:ss", the text resultCursor writes into this field.
    case QMetaType::QDateTime: return db::C(name, 19);
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort: return db::I(name);
    default: break;
    }
    // Decimals are kept between 0 and 8, so a column with 10 gets 8; when the driver reports no
    // precision, 4 are used.
    if (isNumberType(t)) return db::N(name, 20, f.precision() >= 0 ? std::clamp(f.precision(), 0, 8) : 4);
    // A server's text column counts characters; a Chinese one takes two Big5 bytes.
    if (len > 0 && len <= 254) return db::C(name, len * 2);
    return db::M(name);
}

// Copies the whole result into a new cursor, whose fields stand in the order of the columns so
// that one index serves both. The query must already have run and not yet have been stepped, since
// reading goes forward only.
std::unique_ptr<db::Cursor> resultCursor(QSqlQuery& q, const QString& alias) {
    const QSqlRecord rec = q.record();
    QVector<db::FieldDef> fields;
    for (int i = 0; i < rec.count(); ++i) fields << fieldFor(rec.field(i), i);
    auto c = std::make_unique<db::Cursor>(alias, fields);
    while (q.next()) {
        c->append();
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = q.value(i);
            // A null is not written; the field keeps the value append gave it.
            if (v.isNull()) continue;
            if (fields[i].type == db::FieldType::Char && v.metaType().id() == QMetaType::QDateTime)
                c->setValue(i, v.toDateTime().toString("yyyy-MM-dd HH:mm:ss"));
            else c->setValue(i, serverValue(v, columnType(rec.field(i))));
        }
    }
    // Appending leaves the cursor at its last row, so it is moved back to the first for the
    // caller.
    c->goTop();
    return c;
}

// ---------------------------------------------------------------- retried calls

QSet<int>& manualTransactions() {
    static QSet<int> s;
    return s;
}

// Calls attempt until it returns 1 or the limit is reached; any other result counts as a failure.
// With a limit of 3 it runs three times, then shows the stop text and returns the third result.
int retried(const std::function<int()>& attempt, const QString& stop, const QString& wait) {
    int limit = settingNumber(81);
    if (limit <= 0) limit = 20;
    for (int n = 1;; ++n) {
        const int result = attempt();
        if (result == 1) return 1;
        if (n >= limit) {
            msgbox(stop);
            return result;
        }
        // The number shown is that of the attempt about to start: after the first failure it is 2.
        msgbox("C" + wait + QString::number(n + 1).rightJustified(5));
    }
}

}  // namespace

QVariant getsqlname(const QVariant& value, const QString& table, const QString& keyField, const QString& selectList,
                    const QString& resultColumn) {
    return serverLookup({{keyField, value, isNumberValue(value)}}, table, selectList, resultColumn);
}

QVariant get2sqlname(const QVariant& value1, const QVariant& value2, const QString& table, const QString& keyField1,
                     const QString& keyField2, const QString& selectList, const QString& resultColumn) {
    return serverLookup({{keyField1, value1, isNumberValue(value1)}, {keyField2, value2, isNumberValue(value2)}}, table,
                        selectList, resultColumn);
}

// Unlike the shorter lookups, no key is marked numeric here: all three values are bound as their
// text, without the cast to a decimal.
QVariant get3sqlname(const QVariant& value1, const QVariant& value2, const QVariant& value3, const QString& table,
                     const QString& keyField1, const QString& keyField2, const QString& keyField3, const QString& selectList,
                     const QString& resultColumn) {
    return serverLookup({{keyField1, value1, false}, {keyField2, value2, false}, {keyField3, value3, false}}, table, selectList,
                        resultColumn);
}

bool sqlrun(const QString& statement, const QString& cursorName) { return sqlrun(statement, {}, cursorName); }

// One attempt, without the retry of the lookups. A missing connection, a failed prepare and a
// failed run all end in the same message and false.
bool sqlrun(const QString& statement, const QVariantList& params, const QString& cursorName) {
    db::DataSession& session = Runtime::instance().currentSession();
    const db::DataSession::SelectGuard keep(session);
    bool ok = false;
    if (const std::optional<QSqlDatabase> db = currentConnection()) {
        QSqlQuery q(*db);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QVariantList values;
        // Decimal is not a type Qt's database drivers can bind, so it is sent as text; other
        // values keep their type.
        for (const QVariant& p : params)
            values << (p.metaType() == QMetaType::fromType<Decimal>() ? QVariant(numberOf(p).toString()) : p);
        ok = sql::prepareServer(q, statement, values) && q.exec();
        // A statement without a result set still succeeds when a cursor name is given; no cursor
        // is added then.
        if (ok && !cursorName.trimmed().isEmpty() && q.isSelect()) session.add(resultCursor(q, cursorName.trimmed()));
    }
    if (!ok)
        msgbox(zhEn(QStringLiteral("W通道無法建立,請重新進入"),
                    QStringLiteral("WConnection can not be established, please re-enter the")));
    return ok;
}

int sqlsettrans(int handle, int mode) {
    // An unknown mode is refused before the retry loop, so it costs no attempts and shows no
    // message.
    if (mode != 1 && mode != 2) return -1;
    return retried(
        [&] {
            std::optional<QSqlDatabase> db = connectionOf(handle);
            if (!db) return -1;
            QSet<int>& manual = manualTransactions();
            if (mode == 2) {
                // A handle already in manual mode begins no second transaction, so asking for mode
                // 2 twice succeeds and keeps the open one.
                if (!manual.contains(handle) && !db->transaction()) return -1;
                manual.insert(handle);
                return 1;
            }
            // Back to automatic: what the manual transaction holds is committed.
            if (manual.contains(handle) && !db->commit()) return -1;
            manual.remove(handle);
            return 1;
        },
        zhEn(QStringLiteral("W通道連結不成功(Set Trans. Error),請重存"),
             QStringLiteral("WConnection is not successful(Set Trans. Error),please re-save")),
        zhEn(QStringLiteral("通道品質不良,請檢查通道<trans error>.....#"),
             QStringLiteral("Connection quality is poor, check the connection<trans error>.....#")));
}

int sqlsetcomi(int handle) {
    return retried(
        [&] {
            std::optional<QSqlDatabase> db = connectionOf(handle);
            if (!db || !db->commit()) return -1;
            // The connection stays in manual mode after its commit.
            if (manualTransactions().contains(handle) && !db->transaction()) manualTransactions().remove(handle);
            return 1;
        },
        zhEn(QStringLiteral("W存檔通道連結不成功(Set Commit. Error),請重存"),
             QStringLiteral("WSave connection is not successful(Set Commit. Error),請重存")),
        zhEn(QStringLiteral("通道品質不良,請檢查通道<commimt error>...#"),
             QStringLiteral("Connection quality is poor, check the connection<commimt error>...#")));
}

// The last comma separates the port: "db1 , 1433" gives "db1" and "1433". A trailing comma leaves
// an empty port, which is refused rather than taken as none.
std::optional<ServerAddress> splitServerAddress(const QString& server) {
    const QString s = server.trimmed();
    const qsizetype comma = s.lastIndexOf(',');
    if (comma < 0) return ServerAddress{s, {}};
    const QString port = s.mid(comma + 1).trimmed();
    static const QRegularExpression digits("^[0-9]{1,5}$");
    // At most five digits pass the pattern, so toInt cannot overflow; the range test then refuses
    // 0 and 65536 to 99999.
    if (!digits.match(port).hasMatch() || port.toInt() < 1 || port.toInt() > 65535) return std::nullopt;
    return ServerAddress{s.left(comma).trimmed(), port};
}

QString sqlServerAttributes(const ServerAddress& a) {
    QString conn = odbcAttribute("DRIVER", sqlServerDriver()) + odbcAttribute("SERVER", a.host);
    if (!a.port.isEmpty()) conn += odbcAttribute("PORT", a.port);
    // Texts go to the driver as UTF-8 bytes whatever the workstation's locale; the
    // driver converts them to and from the server's code page.
    return conn + odbcAttribute("ClientCharset", "UTF-8");
}

int getcnt(const QString& server, const QString& database) {
    const std::optional<ServerAddress> address = splitServerAddress(server);
    if (!address) return -1;
    const QString conn = sqlServerAttributes(*address) + odbcAttribute("DATABASE", database.trimmed()) +
                         odbcAttribute("UID", env().text("_xnowuser").trimmed()) +
                         odbcAttribute("PWD", env().text("_xnowpwd").trimmed());
    return openOdbcConnection(conn);
}

// Reads the first pair of braces and leaves the list alone when there is none. With computer name
// PC1 and a list holding one empty name, "{a,A,(local)}" gives a and PC1: a takes the empty place
// and A is a duplicate.
void addBrowsedServers(const QString& answer, const QString& computerName, QStringList& names) {
    const qsizetype open = answer.indexOf('{');
    const qsizetype close = open < 0 ? -1 : answer.indexOf('}', open);
    if (close < 0) return;
    for (QString name : answer.mid(open + 1, close - open - 1).split(',')) {
        name = name.trimmed();
        if (name.isEmpty()) continue;
        // Replaced before the duplicate test, so a computer listed both as "(local)" and by its
        // name appears once.
        if (name.compare("(local)", Qt::CaseInsensitive) == 0) name = computerName;
        if (names.contains(name, Qt::CaseInsensitive)) continue;
        if (names.size() == 1 && names[0].isEmpty()) names[0] = name;
        else names << name;
    }
}

bool GetSQLServersList(QStringList& names) {
    names = QStringList{QString()};
    QString computer = qEnvironmentVariable("COMPUTERNAME");
    if (computer.isEmpty()) computer = QSysInfo::machineHostName();
    msgbox(QStringLiteral("C 尋找可用的 SQL 伺服器 ... 請稍待"));

    // The driver manager's browse functions, found at run time: without unixODBC the
    // search simply finds nothing.
    QLibrary odbc("odbc", 2);
    using AllocHandle = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE, SQLHANDLE*);
    using SetEnvAttr = SQLRETURN (*)(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER);
    using BrowseConnect = SQLRETURN (*)(SQLHDBC, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*);
    using Disconnect = SQLRETURN (*)(SQLHDBC);
    using FreeHandle = SQLRETURN (*)(SQLSMALLINT, SQLHANDLE);
    auto alloc = reinterpret_cast<AllocHandle>(odbc.resolve("SQLAllocHandle"));
    auto setEnv = reinterpret_cast<SetEnvAttr>(odbc.resolve("SQLSetEnvAttr"));
    auto browse = reinterpret_cast<BrowseConnect>(odbc.resolve("SQLBrowseConnect"));
    auto disconnect = reinterpret_cast<Disconnect>(odbc.resolve("SQLDisconnect"));
    auto freeHandle = reinterpret_cast<FreeHandle>(odbc.resolve("SQLFreeHandle"));
    if (!alloc || !setEnv || !browse || !disconnect || !freeHandle) return true;

    // Both handles start as null so that the cleanup below frees just those that were allocated.
    SQLHENV envHandle = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    // ODBC wants this order: the environment, then its version, then the connection handle, whose
    // allocation fails while no version is set.
    if (SQL_SUCCEEDED(alloc(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &envHandle)) &&
        SQL_SUCCEEDED(setEnv(envHandle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) &&
        SQL_SUCCEEDED(alloc(SQL_HANDLE_DBC, envHandle, &dbc))) {
        // On this system the SQL Server driver is the one odbcinst.ini names.
        const QByteArray request = QString("DRIVER={%1};").arg(sqlServerDriver()).toUtf8();
        QByteArray answer(2048, '\0');
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            browse(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(request.constData())), SQLSMALLINT(request.size()),
                   reinterpret_cast<SQLCHAR*>(answer.data()), SQLSMALLINT(answer.size()), &length);
        // This result means the driver wants more attributes and has listed them, with the server
        // names, in the answer. Other results carry no list to read.
        if (rc == SQL_NEED_DATA) addBrowsedServers(QString::fromUtf8(answer.constData()), computer, names);
        disconnect(dbc);
    }
    // The connection handle goes first, because an environment cannot be freed while it still has
    // one.
    if (dbc != SQL_NULL_HDBC) freeHandle(SQL_HANDLE_DBC, dbc);
    if (envHandle != SQL_NULL_HENV) freeHandle(SQL_HANDLE_ENV, envHandle);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return true;
}

}  // namespace zv
