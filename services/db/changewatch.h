#pragma once
// What the connection writes while a watch lives: for each table watched, the
// values that chosen fields had before and after every row this connection
// inserted, updated or deleted (a write rolled back counts too, so the values are
// a superset of what changed). A window that shows rows of those tables reads
// again only the rows of those values, where reading all of them again would cost
// more. Writes of other connections (other workstations) are not seen.
//
//   db::ChangeWatch watch(db, {{"rc", "routp", {"carno", "tradeno"}}});
//   ... the document window saves ...
//   const QSet<QString> cars = watch.values("rc", "routp", "carno");
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zv::db {

class Database;

class ChangeWatch {
public:
    struct Table {
        QString database;  // "rc"
        QString table;     // "routp"
        QStringList fields;
    };
    ChangeWatch(Database& db, QVector<Table> tables);
    ~ChangeWatch();
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

    // The values (trimmed) a field of a watched table had before or after a write;
    // blank ones left out.
    QSet<QString> values(const QString& database, const QString& table, const QString& field) const;
    // Whether the connection wrote any row of the table.
    bool touched(const QString& database, const QString& table) const;

    // Called by the connection's hook for every row written.
    void rowWritten(const char* database, const char* table, int op);

private:
    struct Watched {
        Table table;
        QVector<int> columns;  // of each field in the stored table
        QVector<QSet<QString>> values;
        bool touched = false;
    };
    Database& db_;
    QVector<Watched> watched_;
};

}  // namespace zv::db
