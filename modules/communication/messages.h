#pragma once
// To-do items (cr.wkmsg) and the record of calls and messages (cr.svevent): what
// the boards' detail windows write back, the row a missed call leaves and the
// messages recorded on it or without it.
#include "services/db/cursor.h"
#include "services/db/writejob.h"

#include <QDateTime>
#include <QStringList>

namespace zv::communication {

// The fields the to-do detail window writes back.
const QStringList& todoWriteBackFields();
// Every field of svevent except its number and the fields no window reads or writes.
const QStringList& messageWriteBackFields();

// The detail window's save: one update of the stored rows whose number is the
// board row's, setting the write-back fields to the board row's values (the last
// writer wins). Refused with "S 此待辦事項已不在檔內,未能存檔" ("S 此留言已不在檔內,
// 未能存檔") when the item or message is no longer on file: nothing is written.
db::SaveOutcome writeBackTodo(db::Database& db, const db::Cursor& board);
db::SaveOutcome writeBackMessage(db::Database& db, const db::Cursor& board);

// The "已結案" tick of a message: sets the closed flag, and on closing fills an
// empty closing date with the working date.
void tickMessageClosed(db::Cursor& message, bool closed, const QDate& workingDate);

// A caller matched as a customer or a supplier; unlisted when the code is blank.
struct Caller {
    enum class Kind { Unlisted, Customer, Supplier };
    Kind kind = Kind::Unlisted;
    QString code;  // ctmno or supno
};

// The missed-call row a caller-ID pop-up makes: "未接來電", today, the time hh:mm and
// the number that rang, with the code and contact data of a customer or supplier.
db::SaveOutcome recordMissedCall(db::Database& db, const QString& tradeno, const Caller& caller, const QString& ringingNumber,
                                 const QDateTime& now);

struct MessageInput {
    QString askmemo;  // the message
    QString salesno;  // the staff member it is passed to
    QDate svokdate;   // reply due
    Caller caller;    // a customer or supplier: its contact data is copied
    // The name typed (a listed caller's too, in place of the register's); an
    // unlisted caller's also the address typed and the incoming number.
    QString name;
    QString address;
    QString incomingNumber;
};

// The message dialogs' refusals: "S留言單號要設定為流水號" with manual numbering,
// "S未輸入留言內容" without a message, "S未輸入轉交業務" without a staff member.
bool checkMessage(const MessageInput& input, bool manualNumbering);

// Records a message. With `pending` it fills the pop-up's row of that number (an
// unlisted caller's also takes the date and time of now); otherwise it adds a row
// under that number, dated today at hh:mm. Refused with "S 此來電記錄已不在檔內,
// 留言未存" when a pending row is no longer on file.
db::SaveOutcome recordMessage(db::Database& db, const QString& tradeno, bool pending, const MessageInput& input,
                              const QDateTime& now);

}  // namespace zv::communication
