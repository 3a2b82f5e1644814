#pragma once
// The two languages the central server may speak: PostgreSQL's and SQL Server's
// T-SQL. Every statement the program sends to a server takes its paging, locking
// and string pieces from here, so that one statement text serves either server.
// Statements are prepared through prepareServer(), which also hands the text to a
// recorder when one is set (the tests record every statement in both dialects).
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>

namespace zv::sql {

class Dialect {
public:
    enum Kind { PostgreSQL, TSql };
    explicit constexpr Dialect(Kind kind) : kind_(kind) {}
    // The dialect of a connection: T-SQL for SQL Server, else PostgreSQL's.
    static Dialect of(const QSqlDatabase& db);
    static Dialect of(const QSqlDriver* driver);
    Kind kind() const { return kind_; }
    bool tsql() const { return kind_ == TSql; }

    // The tail of a select after its conditions: the order (names, may be empty),
    // then at most `limit` rows after the first `offset`; the counts are appended to
    // `params`. T-SQL pages only an ordered select: without an order the rows come as
    // the server gives them, as the other dialect's do.
    QString page(const QStringList& order, int limit, int offset, QVariantList& params) const;

    // How a transaction holds a table against other writers until it ends, for a
    // numbering read from the table itself: a statement sent first (empty: none) and
    // a hint that follows the table's name in the first select (empty: none).
    struct TableLock {
        QString statement;
        QString hint;
    };
    TableLock holdTable(const QString& table) const;

    // A condition true when the trimmed text of `expr` is not blank and occurs within
    // the text `list`, which is appended to `params` as a varchar of its own length.
    QString occursIn(const QString& expr, const QString& list, QVariantList& params) const;

    // A failure the server gives a transaction it chose to abort for another's sake
    // (a deadlock victim, a serialization failure): the same work may be tried again.
    static bool mayRetry(const QSqlError& e);

    // SQL Server's limits of one statement: the parameters it binds, and the rows of
    // one VALUES list.
    static constexpr int kMaxParameters = 2100;
    static constexpr int kMaxValuesRows = 1000;
    // The insert of `rows` rows into `table` naming its columns, as a list of rows of
    // values, every value a parameter.
    static QString insertValues(const QString& table, const QStringList& columns, int rows = 1);
    // The rows of `columns` columns one insertValues() statement takes within both
    // limits (at least one).
    static int rowsPerInsert(qsizetype columns);

    // An insert of many rows into `table` by one statement whose one parameter holds
    // them all (rowsText()), which the server takes apart into rows of the table's own
    // column types: PostgreSQL's set-returning JSON path. Empty where the dialect has
    // none: there the rows go as a list of rows of values, each one a parameter.
    QString insertRows(const QString& table, const QStringList& columns) const;
    // The one value insertRows() binds: `count` rows, `value(row, column)` giving each
    // bound value (a null one stays null, a date goes as yyyy-mm-dd, any other as its text).
    static QString rowsText(const QStringList& columns, qsizetype count,
                            const std::function<QVariant(qsizetype row, int column)>& value);

    // The rows of `table` whose `keyField` is one of `count` keys, `columns` of each,
    // and the delete of those rows. Where the server takes many rows as one value, the
    // keys go as one (rowsText() of the key column) and each is looked up through the
    // key's index, whatever the server knows of the table's contents (a table that
    // grew since the server last counted it would otherwise be read whole for every
    // batch); else as `count` parameters.
    QString rowsWithKeys(const QString& table, const QString& keyField, const QStringList& columns, int count) const;
    QString deleteWithKeys(const QString& table, const QString& keyField, int count) const;
    // The parameters of either: the keys as they are bound.
    QVariantList keyParams(const QString& keyField, const QStringList& keys) const;

private:
    // The rows of `table` of the keys of the one parameter, looked up key by key:
    // `inner` of each row found, `outer` of those (as h).
    QString keyLookup(const QString& table, const QString& keyField, const QString& outer, const QString& inner) const;
    Kind kind_;
};

// Builds a statement for a dialect, its values appended to `params` in order.
using StatementBuilder = std::function<QString(const Dialect&, QVariantList& params)>;

// Prepares the statement `build` makes for the query's connection and binds its
// values. False when the server refused to prepare it.
bool prepareServer(QSqlQuery& q, const StatementBuilder& build);
// The same for a statement text that is one in both dialects.
bool prepareServer(QSqlQuery& q, const QString& sql, const QVariantList& params = {});

// Receives the text of every statement prepareServer() prepares, in each dialect.
using StatementRecorder = std::function<void(Dialect::Kind, const QString& sql)>;
// Sets the recorder (an empty one stops the recording); answers the one it replaced.
StatementRecorder setStatementRecorder(StatementRecorder recorder);

}  // namespace zv::sql
