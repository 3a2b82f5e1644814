#pragma once
// The save of a document: its header cursor and its line cursors written in one
// write transaction, with what a window adds to it as hooks. The command bar, the
// code-list group and every document window and register save and delete through
// it; no window writes its own transaction.
//
//   db::SaveHooks hooks;
//   hooks.number = [&](db::SaveContext&) { return documentNumber(kind, kTake, header.date("tradedate")); };
//   hooks.beforeWrite = [&](db::SaveContext& c) { stored = postedBefore(c.db, c.header); };
//   hooks.postings = [&](db::SaveContext& c) { replaceStock(c.db, kind, stored.stock, current); };
//   db::DocumentSave save(db, header, hooks);
//   save.key = "tradeno";                           // the number goes here; unique
//   save.addLines(items, {.counter = "imaxno"});    // pkno from the header's imaxno
//   const db::SaveOutcome r = save.save();          // or save.remove()
//   if (!r.ok && !r.refused) msgbox("S存檔不成功!請檢查及重新輸入!(" + r.code + ")");
//   else if (!r.ok && !r.message.isEmpty()) msgbox(r.message);
//
// A window on the command bar builds none of this: it fills CmdMenu::saveHooks,
// deleteHooks and lineKeys, and the bar's save and delete run with its header,
// key (pmainfield) and detail views. The library's save rules written before this
// service (prepareRepairSave, postedBefore, replaceStock, postCashEntry ...) are
// called from the hooks.
//
// save(), step by step:
//  1. hooks.validate, before the transaction: a text refuses the save with it.
//  2. BEGIN IMMEDIATE. From here to the commit no other workstation writes, so
//     what the save reads is what is stored.
//  3. hooks.number, only when the header's current row is new and `key` is set:
//     the document's number, taken here (e.g. documentNumber(kind, kTake, date):
//     the numbering takes inside an open transaction), goes into the header's
//     `key` field. An empty number refuses without a message (the allocator has
//     shown why). A rollback gives the number back.
//  4. `key`, when the header's row is new or its key changed: a key already on file
//     refuses with "W此編號已存在檔內" (code 01111111111). Of two workstations
//     saving the same new key at once, one stores it and the other is told.
//  4b. The document's version, when the save changes it: the header's row as stored
//     carries a version that every save of the document moves on. A save that
//     changes what another workstation may have changed too (a header field other
//     than a line counter, or a stored line) is refused unless the stored version
//     is still the one this window read: of two desks editing one document, the
//     later is told "資料已被其他工作站修改或刪除,請重新讀取" (a failed header,
//     its typing kept) instead of overwriting what the first saved. A remove is
//     checked the same way, and a header gone meanwhile refuses every save. A save
//     that only adds lines is not refused: its lines take the next keys of the
//     counter as stored (step 6). One read and one comparison, under the lock.
//  5. hooks.beforeWrite: the place for reversals. context.storedHeader() and
//     context.storedLines() read the document as stored now, under the lock, not
//     as it was read when editing began.
//  6. Keys into the lines: each line's parameter field (its view's declared one,
//     e.g. tradeno) gets the header's value of that field; LineKeys give the new
//     lines the next keys of the header's counter and renumber them. The counter
//     of a stored document is read as stored, here under the lock, and moved on
//     by the lines given keys: of several workstations adding lines to one
//     document at once, each line gets a key and a line number of its own.
//  7. The header, then every line cursor, written. With `overwrite` (the default
//     when there are lines) the header's changed fields are written as they are
//     (the version of step 4b has found the document as this window read it);
//     without it the header's row also fails when another workstation changed any
//     of its fields since it was read.
//     Every cursor is tried, so the code tells each one's result.
//     Lines another workstation added since this one read the document are
//     numbered after this one's.
//  8. hooks.postings: balances and stock as relative updates (SET qty = qty + ?).
//  9. COMMIT; the cursors take what was written as read; hooks.afterCommit.
//
// A question to the clerk about what is stored (a payment above the open balance
// as stored now): a hook calls context.confirm(question) with the stored figures
// in the text. A question not yet agreed to rolls the transaction back, so no
// other workstation waits while the clerk thinks; hooks.ask puts it to the clerk,
// and a yes runs the save again from step 1 with that question agreed to. When
// the stored figures changed meanwhile, the text differs and is asked again; a
// no (or no hooks.ask) refuses the save with nothing stored and no message.
//
// When anything fails from step 2 to the commit, everything is rolled back and every cursor keeps its
// buffered changes (nothing typed is lost); the header's key gets back the value
// it had before step 3.
//
// remove() deletes the header's current row and every row of the line cursors,
// always overwriting: hooks.validate, BEGIN, hooks.beforeWrite (the header's
// current row is still the document; context.removing is true), the rows marked
// deleted and written, hooks.postings, COMMIT, hooks.afterCommit. A failed remove
// rolls back and reverts the cursors to what was read.
//
// A hook refuses with context.refuse(text) (or by throwing SaveRefusal): the save
// rolls back and the outcome is `refused` with the text. Any other exception of a
// hook inside the transaction fails the save too (code with the header's "0"); the
// exception's text is in `errors`. What afterCommit throws reaches the caller; the
// save stands. The service shows no message itself, and runs only outside a
// transaction (it is the transaction). A write that is not one document goes
// through db::runWrite (writejob.h), with the same transaction and failure mapping.
#include "cursor.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace zv::db {

// A refusal of the save by a hook, with the text to show.
class SaveRefusal : public std::runtime_error {
public:
    explicit SaveRefusal(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}
    QString message;
};

// What the hooks see: the connection (inside the save's transaction from step 2),
// the header, and the document as stored.
class SaveContext {
public:
    SaveContext(Database& db, Cursor& header, bool removing);

    Database& db;
    Cursor& header;
    const bool adding;    // the header's current row is new
    const bool removing;  // remove(): the document is being deleted
    QString number;       // the number step 3 took, else empty

    // The header's row as stored now (no row when adding or when it is gone), and
    // the lines stored under that row's key (none when adding). Read inside the
    // transaction in beforeWrite and postings; in validate, without the lock.
    std::unique_ptr<Cursor> storedHeader() const;
    std::unique_ptr<Cursor> storedLines(const Cursor& lines) const;

    [[noreturn]] void refuse(const QString& message) const { throw SaveRefusal(message); }
    // Goes on when the clerk said yes to this question in this save, else ends the
    // transaction to ask it (see above). Only inside the transaction.
    void confirm(const QString& question) const;

private:
    friend class DocumentSave;
    qint64 recno_;  // of the header's current row when the save began
    const QStringList* agreed_ = nullptr;
};

// What confirm() throws to roll the save back for a question.
class SaveQuestion : public std::runtime_error {
public:
    explicit SaveQuestion(const QString& q) : std::runtime_error(q.toStdString()), question(q) {}
    QString question;
};

struct SaveHooks {
    std::function<QString(SaveContext&)> validate;  // a text refuses
    std::function<QString(SaveContext&)> number;    // the taken number; empty refuses
    std::function<void(SaveContext&)> beforeWrite;
    std::function<void(SaveContext&)> postings;
    std::function<void(SaveContext&)> afterCommit;
    // A question of confirm(), asked with no transaction open: true is a yes.
    std::function<bool(const QString&)> ask;
};

// The key `key` of the line cursor's current row: when it is still 0, the next
// number of the header's counter field, which is moved on. Returns the row's key.
qint64 issueLineKey(Cursor& header, const QString& counter, Cursor& line, const QString& key = "pkno");

// The keys a line cursor's new lines get.
struct LineKeys {
    QString counter;  // the header's field counting the keys given out (imaxno); empty: none
    // The line's own key: of a new document's lines set where it is still 0, of a
    // stored document's new lines (and any still 0) given from the stored counter.
    QString key = "pkno";
    // A field numbered 1, 2, 3 ... in cursor order, the lines other workstations
    // added meanwhile after them. Lines keyed by a counter are numbered in
    // "line_no" when they have it and no other field is named; else empty: none.
    QString renumber;
};

struct SaveOutcome {
    bool ok = false;
    // One character per cursor: the header, then the ten line slots; "0" for a
    // cursor (or, for a hook, the header) that failed, "1" for one that did not or
    // is not there.
    QString code = QString(11, '1');
    bool refused = false;  // validate, the number, the key or a hook refused: show `message`, not the code
    QString message;       // the refusal's text, to be shown as it stands; may be empty
    QString declined;      // the question the clerk said no to (or none could be asked); refused
    QStringList errors;    // what failed, for the log
    QString clerkText;     // the failure as the program words it for the clerk, when it does (a damaged file)
};

class DocumentSave {
public:
    static constexpr int kLineSlots = 10;

    DocumentSave(Database& db, Cursor& header, SaveHooks hooks = {});

    // The header's key field: a taken number goes into it, and a new row's key
    // (or a changed key) must not be on file. Empty: neither.
    QString key;
    // Last writer wins for the header's fields; unset: when there are lines. The
    // version (step 4b) is checked either way.
    std::optional<bool> overwrite;
    // The header's current row is one document whose version is checked; false
    // for a cursor of many records saved together (a code list), whose rows are
    // written each as the cursor's write says.
    bool versioned = true;

    // A line cursor in the next slot of the code, or in `slot` (0-9: pitemtable,
    // pitemtable2 .. pitemtablea). Lines are always overwritten.
    DocumentSave& addLines(Cursor& lines, LineKeys keys = {}, int slot = -1);

    SaveOutcome save();
    SaveOutcome remove();

private:
    struct Lines {
        Cursor* cursor;
        LineKeys keys;
        int slot;
    };
    SaveOutcome askingRun(bool removing);
    SaveOutcome run(bool removing);
    void keyLines(const SaveContext& ctx);
    // Step 4b: false when the document was changed or deleted since it was read;
    // `version` gets what the header's row is read at after the save.
    bool takeVersion(const SaveContext& ctx, bool checked, std::optional<qint64>& version);
    bool changesStoredDocument() const;
    bool changesDocument() const;
    void numberOthersLines(const SaveContext& ctx, const Lines& l);
    QString numberField(const Lines& l) const;
    bool keyOnFile(const QVariant& value) const;

    Database& db_;
    Cursor& header_;
    SaveHooks hooks_;
    QVector<Lines> lines_;
    QStringList agreed_;  // the questions the clerk said yes to in this save
};

}  // namespace zv::db
