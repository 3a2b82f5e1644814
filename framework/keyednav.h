#pragma once
// Registers too large to hold in memory (customers, vehicles, goods) keep in their
// header cursor only the records of the key shown: a view of the rows whose key
// equals its parameter. The record navigator then finds the first, last, next and
// previous key in the table by its key order and reads that key's records, so
// opening and moving cost the same for ten customers as for a hundred thousand.
#include "services/db/cursor.h"

#include <QObject>
#include <QString>

#include <optional>

namespace zv::fw {

class FPointer;
class StdForm;

// The view `name` over `table`: the rows whose `key` equals the parameter, in key
// order, written back by the key. Declared once in the table's database, so an
// entry form can open it by name.
void declareKeyedView(const QString& name, const QString& table, const QString& key);

class KeyedRecords : public QObject {
    Q_OBJECT
public:
    // `alias` is the form's header cursor of a keyed view; the navigator's four
    // buttons move by key from now on.
    KeyedRecords(StdForm& form, FPointer& navigator, const QString& alias);

    // Shows the records of that key; when there is none, the first key. False then.
    bool show(const QString& key);
    void first();
    void last();
    void next();
    void back();
    // After the record of `key` was deleted: the next key, else the last one.
    void afterDelete(const QString& key);
    db::Cursor& cursor() const;

private:
    // The key nearest to `from` after (or before) it; empty when there is none.
    std::optional<QString> neighbour(const QString& from, bool after) const;
    std::optional<QString> extreme(bool last) const;
    void load(const QString& key);
    void done(int state);
    void edge(bool last);
    void step(bool forward);

    StdForm& form_;
    FPointer& nav_;
    QString alias_;
    QString key_;
    QString table_;
};

}  // namespace zv::fw
