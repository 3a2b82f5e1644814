#pragma once
// What the save anchors share: a document number taken as the program's serial
// numbering takes one, by bare statements inside the caller's transaction (the
// counter read, the next number looked up among the documents until a free one is
// found, the counter written back).
#include "services/db/database.h"

#include <QString>

namespace zv::bench {

// The number after `number`: its trailing digits counted on, their width kept.
inline QString nextSerial(const QString& number) {
    int digits = 0;
    while (digits < number.size() && number[number.size() - 1 - digits].isDigit()) ++digits;
    const qint64 serial = number.right(digits).toLongLong() + 1;
    return number.left(number.size() - digits) + QString::number(serial).rightJustified(std::max(digits, 1), QChar('0'));
}

// Takes the next free number of `documents`.`key` from the counter `counter`.`field`
// (a counter row is made starting at `head` when there is none).
inline QString takeSerial(db::Database& db, const QString& counter, const QString& field, const QString& documents,
                          const QString& key, const QString& head) {
    db::Statement& read = db.cached(QString("SELECT _recno, %1 FROM %2 ORDER BY _recno LIMIT 1").arg(field, counter));
    qint64 row = 0;
    QString number = head + "0000000";
    if (read.step()) {
        row = read.columnInt(0);
        number = read.columnText(1).trimmed();
    }
    read.reset();
    db::Statement& taken = db.cached(QString("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(documents, key));
    for (;;) {
        number = nextSerial(number);
        taken.bindAll({number});
        const bool used = taken.step();
        taken.reset();
        if (!used) break;
    }
    db::Statement& write = row == 0 ? db.cached(QString("INSERT INTO %1 (%2) VALUES (?)").arg(counter, field))
                                    : db.cached(QString("UPDATE %1 SET %2 = ? WHERE _recno = ?").arg(counter, field));
    write.bindAll(row == 0 ? QVariantList{number} : QVariantList{number, row});
    write.step();
    write.reset();
    return number;
}

}  // namespace zv::bench
