/*
 * Builds and runs the key queries and the document writes directly on the server. Key queries join
 * checked names into their text and share one runner over the current connection; saves and
 * deletes share one transaction wrapper over the connection numbered by `_xconnectionid`. Values
 * are bound by position, so a condition with a question mark must add its value in the same order
 * as it enters the text.
 */
#include "framework/document/serverdata.h"

#include "services/db/schema.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/settings.h"
#include "services/sqlconn.h"
#include "services/sqlserver.h"

#include <QSqlDriver>
#include <QSqlQuery>

#include <stdexcept>

namespace zv::fw::serverdata {
namespace {

// A table or field name cannot be a bound parameter and is joined into the SQL, so a name that is
// not plain throws before its statement is sent.
QString checked(const QString& name) {
    if (!db::isPlainIdentifier(name)) throw std::logic_error(("server data: not a plain name: " + name).toStdString());
    return name;
}

void channelFailed() {
    msgbox(zhEn(QStringLiteral("W通道無法建立,請重新進入"), QStringLiteral("WThe connection can not be established, please re-enter")));
}

int connectionHandle() { return static_cast<int>(env().number("_xconnectionid").toInt64()); }

// The conditions every key query carries: the window's, the data group's and the company's.
QString conditions(const QSqlDatabase& server, const QString& where, QStringList extra, QVariantList& params) {
    // The brackets keep an OR inside the window's condition from loosening the conditions joined
    // to it by AND. No value is bound for this text, so putting it in front leaves the order of
    // `params` right.
    if (!where.trimmed().isEmpty()) extra.prepend("(" + where.trimmed() + ")");
    if (env().number("_xdtgmark").toInt64() == 1) {
        const bool mssql = server.driver() && server.driver()->dbmsType() == QSqlDriver::MSSqlServer;
        // The row's group is looked for inside the bound list; the two functions take these
        // arguments in opposite order.
        extra << (mssql ? "CHARINDEX(RTRIM(dtgno), ?) > 0" : "strpos(?, rtrim(dtgno)) > 0");
        params << env().text("_xdtglist");
    }
    if (env().number("_xcpymk").toInt64() == 1) {
        extra << "titleno = ?";
        params << env().text("_xstitleno");
    }
    return extra.isEmpty() ? QString() : " WHERE " + extra.join(" AND ");
}

// A missing connection, a failed prepare and a failed run end alike: the message is shown and
// `reached` stays false. A query that ran but found nothing has `reached` true and no key.
KeyAnswer ask(const QString& sql, const QVariantList& params) {
    const auto server = currentConnection();
    QSqlQuery q(server ? *server : QSqlDatabase());
    q.setForwardOnly(true);
    bool ok = server && q.prepare(sql);
    for (const QVariant& p : params) q.addBindValue(p);
    if (!ok || !q.exec()) {
        channelFailed();
        return {};
    }
    KeyAnswer a{true, {}};
    // min and max over no rows still return one row, holding null, so the null test is what tells
    // an empty result.
    if (q.next() && !q.value(0).isNull() && !q.value(0).toString().trimmed().isEmpty()) a.key = q.value(0).toString();
    return a;
}

}  // namespace

KeyAnswer moveKey(KeyMove move, const QString& table, const QString& keyField, const QString& where,
                  const QString& current) {
    const QString k = checked(keyField);
    const auto server = currentConnection();
    QVariantList params;
    QStringList extra;
    if (move == KeyMove::Previous) extra << k + " < ?";
    if (move == KeyMove::Next) extra << k + " > ?";
    // Bound before `conditions` adds its own values, because the key comparison stands ahead of
    // the group and company tests.
    if (move == KeyMove::Previous || move == KeyMove::Next) params << current;
    const QString cond = conditions(server ? *server : QSqlDatabase(), where, extra, params);
    // With keys 10, 20 and 30 and `current` 20, Previous takes the max below 20, which is 10, and
    // Next the min above it, 30.
    const bool smallest = move == KeyMove::First || move == KeyMove::Next;
    // The condition is added after `arg`, so a percent sign in it is not read as a place marker.
    return ask(QString("SELECT %1(%2) AS exp FROM %3").arg(smallest ? "min" : "max", k, checked(table)) + cond, params);
}

KeyAnswer greatestKey(const QString& table, const QString& keyField, const QString& where) {
    // The condition is a text of the window's design, as the opening query sends it.
    return ask(QString("SELECT max(%1) AS exp FROM %2").arg(checked(keyField), checked(table)) +
                   (where.trimmed().isEmpty() ? QString() : " " + where.trimmed()),
               {});
}

bool saveInTransaction(const std::function<bool(QSqlDatabase&)>& writes) {
    const int handle = connectionHandle();
    if (sqlsettrans(handle, 2) != 1) return false;
    auto server = connectionOf(handle);
    auto giveUp = [&] {
        if (server) {
            server->rollback();
            // Back to automatic, with nothing left to commit.
            server->transaction();
        }
        sqlsettrans(handle, 1);
    };
    bool ok = false;
    try {
        ok = server && writes(*server);
    } catch (...) {
        giveUp();
        throw;
    }
    if (!ok) {
        giveUp();
        return false;
    }
    // The commit alone decides the answer; the result of the switch back to automatic is not
    // looked at.
    ok = sqlsetcomi(handle) == 1;
    sqlsettrans(handle, 1);
    return ok;
}

bool deleteDocument(const QString& headerTable, const QStringList& lineTables, const QString& keyField,
                    const QString& key, bool killMark) {
    const QString k = checked(keyField);
    const bool soft = killMark && getmark(76, 1) == "1";
    return saveInTransaction([&](QSqlDatabase& db) {
        auto run = [&](const QString& sql, const QVariantList& params) {
            QSqlQuery q(db);
            if (!q.prepare(sql)) return false;
            for (const QVariant& p : params) q.addBindValue(p);
            return q.exec();
        };
        if (soft)
            return run("UPDATE " + checked(headerTable) + " SET delmark = 1, deldate = ? WHERE " + k + " = ?",
                       {env().date("_xtoday"), key});
        // Lines go before the header, and the first refusal returns false, which makes
        // `saveInTransaction` roll back the lines already deleted.
        for (const QString& t : lineTables)
            if (!run("DELETE FROM " + checked(t) + " WHERE " + k + " = ?", {key})) return false;
        return run("DELETE FROM " + checked(headerTable) + " WHERE " + k + " = ?", {key});
    });
}

}  // namespace zv::fw::serverdata
