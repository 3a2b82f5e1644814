// The hook is SQLite's pre-update hook, which the system library is built with; its
// declarations are compiled in only when asked for.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "changewatch.h"

#include "database.h"

#include <sqlite3.h>

namespace zv::db {

namespace {

// The watches of each connection; the hook is set while one lives.
QHash<sqlite3*, QVector<ChangeWatch*>>& watches() {
    // One map for the whole program, keyed by connection handle; a connection has an entry from
    // its first watch until its last one is destroyed.
    static QHash<sqlite3*, QVector<ChangeWatch*>> w;
    return w;
}

void preupdate(void*, sqlite3* db, int op, const char* database, const char* table, sqlite3_int64, sqlite3_int64) {
    // value() gives an empty list for a connection without watches and, unlike operator[], adds no
    // entry for it.
    for (ChangeWatch* w : watches().value(db)) w->rowWritten(database, table, op);
}

}  // namespace

ChangeWatch::ChangeWatch(Database& db, QVector<Table> tables) : db_(db) {
    for (Table& t : tables) {
        Watched w{.table = std::move(t)};
        QHash<QString, int> columnOf;
        // Column 0 of table_info is the column's position and column 1 its name. The pre-update
        // functions ask for a value by that position. A field the table lacks gets -1 and is
        // skipped when rows are written.
        Statement info = db.prepare(QString("PRAGMA %1.table_info(%2)").arg(w.table.database, w.table.table));
        while (info.step()) columnOf.insert(info.columnText(1).toLower(), int(info.columnInt(0)));
        for (const QString& f : w.table.fields) w.columns << columnOf.value(f.toLower(), -1);
        w.values.resize(w.table.fields.size());
        watched_ << std::move(w);
    }
    QVector<ChangeWatch*>& mine = watches()[db_.handle()];
    // SQLite holds one pre-update hook for a connection, so only the first watch sets it; later
    // ones join the list that the hook goes through.
    if (mine.isEmpty()) sqlite3_preupdate_hook(db_.handle(), &preupdate, nullptr);
    mine << this;
}

ChangeWatch::~ChangeWatch() {
    auto it = watches().find(db_.handle());
    if (it == watches().end()) return;
    it->removeAll(this);
    // The hook stays while another watch of this connection lives. The handle is read from the
    // database here too, so the Database must outlive its watches.
    if (it->isEmpty()) {
        sqlite3_preupdate_hook(db_.handle(), nullptr, nullptr);
        watches().erase(it);
    }
}

void ChangeWatch::rowWritten(const char* database, const char* table, int op) {
    sqlite3* db = db_.handle();
    for (Watched& w : watched_) {
        if (w.table.database.compare(QLatin1String(database), Qt::CaseInsensitive) != 0 ||
            w.table.table.compare(QLatin1String(table), Qt::CaseInsensitive) != 0)
            continue;
        // Set before the columns are looked at, so a write counts even when no watched field was
        // found in the table.
        w.touched = true;
        for (int i = 0; i < w.columns.size(); ++i) {
            if (w.columns[i] < 0) continue;
            auto take = [&](sqlite3_value* v) {
                if (!v) return;
                const QString s =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)).trimmed();
                // NULL reads as empty text and is left out like a blank.
                if (!s.isEmpty()) w.values[i].insert(s);
            };
            sqlite3_value* v = nullptr;
            // An insert has no old row and a delete no new one. An update gives both: a field
            // going from A1 to B2 adds A1 and B2 to the set.
            if (op != SQLITE_INSERT && sqlite3_preupdate_old(db, w.columns[i], &v) == SQLITE_OK) take(v);
            v = nullptr;
            if (op != SQLITE_DELETE && sqlite3_preupdate_new(db, w.columns[i], &v) == SQLITE_OK) take(v);
        }
    }
}

QSet<QString> ChangeWatch::values(const QString& database, const QString& table, const QString& field) const {
    for (const Watched& w : watched_)
        if (w.table.database.compare(database, Qt::CaseInsensitive) == 0 &&
            w.table.table.compare(table, Qt::CaseInsensitive) == 0) {
            // The field has to be spelled as it was given to the constructor, since case counts
            // here, though not for the database and table names. A field not watched gives an
            // empty set.
            const int i = int(w.table.fields.indexOf(field));
            return i < 0 ? QSet<QString>() : w.values[i];
        }
    return {};
}

bool ChangeWatch::touched(const QString& database, const QString& table) const {
    for (const Watched& w : watched_)
        if (w.table.database.compare(database, Qt::CaseInsensitive) == 0 &&
            w.table.table.compare(table, Qt::CaseInsensitive) == 0)
            return w.touched;
    return false;
}

}  // namespace zv::db
