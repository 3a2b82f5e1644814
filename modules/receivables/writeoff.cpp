/*
 * Carries out what a write-off receipt does to the rest of the data: it looks up open documents
 * and customers for the form, then moves document balances, prepaid amounts and the cash-book
 * entry when the receipt is saved or deleted. The stored receipt has to be read before its rows
 * are overwritten, because a save first takes back what that state applied and then applies the
 * current one. writeOffOf and dropUnsettledLines use the same test for lines, so the amounts
 * applied match the rows that remain. Save and deletion run inside the caller's transaction. All
 * cash-book postings start from postingOf.
 */
#include "writeoff.h"

#include "schema/rc/rc.h"
#include "schema/st/st.h"
#include "services/db/rows.h"
#include "services/db/docsave.h"
#include "services/numbering.h"
#include "services/settingnames.h"
#include "services/settings.h"

namespace zv::receivables {

namespace {

const QStringList kOpenFields = {"tradeno", "rtradeno", "tamount", "moneypay", "discount"};

// The documents of a table that meet `where` and are still open, in stored order.
void appendOpen(db::Database& db, bool isReturn, const QString& where, const QString& value, QVector<OpenDocument>& out) {
    // `where` is put into the SQL as a column name and must come from the code, never from input;
    // only `value` is bound. The test is for a balance other than 0, so overpaid documents are
    // offered too: of 1000, 900 paid and 100 discount drops out, while 1100 paid stays with -100.
    const db::TableDef& t = schema::rcTable(isReturn ? "retcar" : "routp");
    // A return has no return number of its own to carry: it stands in for it.
    const QString sql = QString(
                            "SELECT tradeno, %1, tamount, moneypay, discount FROM %2 WHERE %3 = ?1 "
                            "AND tamount - moneypay - discount <> 0 ORDER BY %4")
                            .arg(isReturn ? "''" : "rtradeno", t.qualifiedName(), where, db::kRecnoColumn);
    // The text differs by table and column, so each combination has a cached statement of its own.
    db::Statement& q = db.cached(sql);
    q.bind(1, value.trimmed());
    // The values follow the member order of OpenDocument; the amounts are converted by their field
    // definitions to arrive as Decimal.
    while (q.step())
        out.push_back({isReturn, q.columnText(0), q.columnText(1), q.columnAs(2, t.field("tamount")).value<Decimal>(),
                       q.columnAs(3, t.field("moneypay")).value<Decimal>(), q.columnAs(4, t.field("discount")).value<Decimal>()});
    // Frees the cached statement for the next call, which may come right away with another
    // document number.
    q.reset();
}

// The record of the line's document: the rental when it names one, else the return.
struct Found {
    // Points to the table definition that recno belongs to; a record number means nothing without
    // its table.
    const db::TableDef* table = nullptr;
    qint64 recno = 0;
};
// A line naming both numbers means the rental. If that rental is not found, the return is not
// tried in its place.
std::optional<Found> findDocument(db::Database& db, const QString& tradeno, const QString& rtradeno) {
    const bool rental = !tradeno.trimmed().isEmpty();
    const QString number = (rental ? tradeno : rtradeno).trimmed();
    if (number.isEmpty()) return std::nullopt;
    // Both tables keep their own number in tradeno, so one look-up serves either.
    const db::TableDef& t = schema::rcTable(rental ? "routp" : "retcar");
    const auto recno = db::firstRow(db, t, {"tradeno"}, {number});
    if (!recno) return std::nullopt;
    return Found{&t, *recno};
}

// A blank or unknown customer counts as having nothing prepaid.
Decimal prepaidBalance(db::Database& db, const QString& ctmno) {
    if (ctmno.trimmed().isEmpty()) return 0;
    const db::TableDef& ctm = schema::stTable("ctm");
    const auto row = db::firstRow(db, ctm, {"ctmno"}, {ctmno.trimmed()});
    return row ? db::readFields(db, ctm, *row, {"prepay"})[0].value<Decimal>() : Decimal(0);
}

// Shared by the check before the save, the save itself and the button, so that what is checked is
// what gets posted. The entry is dated with the working date, not with a date of the receipt.
cashbook::CashPosting postingOf(const WriteOff& w, const WriteOffSettings& s, const QDate& workingDate,
                                cashbook::PostingTrigger trigger) {
    // The income is the whole receipt, discount and prepaid amount included.
    return {cashbook::CashSource::Receipt,
            trigger,
            w.cashino,
            workingDate,
            w.payment.total(),
            s.account,
            w.ctmno,
            w.ctmname,
            {},
            w.cheque};
}

// Codes are compared without padding, since one side comes from the table and the other from the
// form's header.
bool sameCustomer(const QString& a, const QString& b) { return a.trimmed() == b.trimmed(); }

}  // namespace

WriteOffSettings writeOffSettings() {
    WriteOffSettings s;
    // Text that is no number reads as 0; for `posting` that means no posting at save.
    s.amountDecimals = sysmark::amountDecimals().toInt();
    s.cashBook = sysmark::cashBookOn() == "1";
    s.posting = sysmark::receiptPosting().toInt();
    s.account = sysmark::postingAccount().trimmed();
    // The numbering asked for is that of cash-book entries, not of the receipts.
    s.numbering.manualNumbering = numberingMode(DocumentKind::CashBook) == NumberingMode::Manual;
    return s;
}

// Follows the rule of findDocument: a return leaves the rental number blank, as a line with both
// would be taken for the rental. Return R5 gives a blank tradeno and rtradeno R5; a rental keeps
// its return number beside its own. Discount and payment start at 0.
Allocation OpenDocument::line() const {
    return isReturn ? Allocation{QString(), tradeno, 0, 0} : Allocation{tradeno, rtradeno, 0, 0};
}

// The criteria exclude each other: once a rental number is given, the return number and the
// customer are ignored, even if nothing open is found. With all three blank the list is empty.
QVector<OpenDocument> openDocuments(db::Database& db, const QString& tradeno, const QString& rtradeno, const QString& ctmno) {
    QVector<OpenDocument> out;
    if (!tradeno.trimmed().isEmpty()) {
        appendOpen(db, false, "tradeno", tradeno, out);
        // Returns refer to their rental in otradeno; their tradeno is their own number.
        appendOpen(db, true, "otradeno", tradeno, out);
    } else if (!rtradeno.trimmed().isEmpty()) {
        appendOpen(db, true, "tradeno", rtradeno, out);
    } else if (!ctmno.trimmed().isEmpty()) {
        appendOpen(db, false, "ctmno", ctmno, out);
        appendOpen(db, true, "ctmno", ctmno, out);
    }
    return out;
}

DocumentFigures documentFigures(db::Database& db, const QString& tradeno, const QString& rtradeno) {
    const auto doc = findDocument(db, tradeno, rtradeno);
    if (!doc) return {};
    const QVariantList v =
        db::readFields(db, *doc->table, doc->recno, {"tradedate", "amount", "tax", "tamount", "moneypay", "discount"});
    const Decimal tamount = v[3].value<Decimal>();
    // The balance is what neither payment nor discount has covered: 1000 less 300 paid and 50
    // discount shows 650.
    return {true,
            v[0].toDate(),
            v[1].value<Decimal>(),
            v[2].value<Decimal>(),
            tamount,
            tamount - v[4].value<Decimal>() - v[5].value<Decimal>()};
}

CustomerFill customerOfDocument(db::Database& db, const QString& tradeno, const QString& rtradeno) {
    const auto doc = findDocument(db, tradeno, rtradeno);
    if (!doc) return {};
    const QVariantList v =
        db::readFields(db, *doc->table, doc->recno, {"ctmno", "ctmname", "tel1", "mobtel", "salesno", "deptno"});
    // The values are taken by position from the field list above. The prepaid balance is read from
    // the customer's record, as the document does not supply it.
    return {v[0].toString(),
            v[1].toString(),
            v[2].toString(),
            v[3].toString(),
            v[4].toString(),
            v[5].toString(),
            prepaidBalance(db, v[0].toString())};
}

CustomerFill customerFill(db::Database& db, const QString& ctmno) {
    const db::TableDef& ctm = schema::stTable("ctm");
    // A blank code is not looked up, so it cannot match a customer record with a blank number.
    const auto row = ctmno.trimmed().isEmpty() ? std::nullopt : db::firstRow(db, ctm, {"ctmno"}, {ctmno.trimmed()});
    if (!row) return {};
    const QVariantList v = db::readFields(db, ctm, *row, {"ctmno", "ctmname", "tel1", "mobtel", "prepay"});
    return {v[0].toString(), v[1].toString(), v[2].toString(), v[3].toString(), {}, {}, v[4].value<Decimal>()};
}

// Reads the header's current row without moving the cursor on its own account, so the caller must
// have placed it on the receipt.
WriteOff writeOffOf(db::Cursor& h, const QVector<Allocation>& lines) {
    WriteOff w;
    w.cashino = h.text("cashino").trimmed();
    w.ctmno = h.text("ctmno");
    w.ctmname = h.text("ctmname");
    w.payment = paymentOf(h);
    for (const Allocation& l : lines)
        if (keepAllocation(l)) w.lines.push_back(l);
    // Trimmed because emptiness decides later whether an entry exists: a field of blanks would
    // otherwise pass for an entry number and keep the receipt from being posted.
    w.cashno = h.text("cashno").trimmed();
    w.cheque = {h.text("checkno"), h.date("cashdate"), h.text("paybank"), h.decimal("checkpay")};
    return w;
}

// Must run before the receipt's new rows are written; afterwards it would return the new amounts,
// and taking those back would leave the old ones on the documents.
std::optional<StoredWriteOff> storedWriteOff(db::Database& db, const QString& cashino) {
    const db::TableDef& t = schema::rcTable("rcashin");
    const auto row = cashino.trimmed().isEmpty() ? std::nullopt : db::firstRow(db, t, {"cashino"}, {cashino.trimmed()});
    if (!row) return std::nullopt;
    const QVariantList v = db::readFields(db, t, *row, {"ctmno", "prepay", "cashno"});
    return StoredWriteOff{v[0].toString(), v[1].value<Decimal>(), storedAllocations(db, cashino), v[2].toString()};
}

// A receipt that already names an entry is not posted again; its entry is updated instead.
bool postsAtSave(const WriteOff& w, const WriteOffSettings& s) { return s.cashBook && s.posting == 1 && w.cashno.isEmpty(); }

QString writeOffRefusal(db::Database& db, const WriteOff& w, const WriteOffSettings& s, const QDate& workingDate) {
    if (!postsAtSave(w, s)) return {};
    // Builds the same posting, with the same trigger, as postWriteOffSave does later.
    return cashbook::cashPostingRefusal(db, postingOf(w, s, workingDate, cashbook::PostingTrigger::AtSave), s.numbering);
}

void dropUnsettledLines(db::Cursor& lines) {
    for (lines.goTop(); !lines.eof();) {
        // The members are in the order discount, then payment.
        const Allocation l{lines.text("tradeno"), lines.text("rtradeno"), lines.decimal("tdis"), lines.decimal("tpay")};
        // Only a kept line is skipped; after a deletion the loop counts on the cursor standing on
        // the following row, and a further skip would pass over a line unchecked.
        if (keepAllocation(l)) lines.skip();
        else lines.deleteRow();
    }
    lines.goTop();
}

// The order of steps matters: the refusals come before any balance moves, the stored lines are
// taken back before the overpayment check, and the cash book comes last. Each refusal leaves by
// exception, so the caller's transaction has to be rolled back.
QString postWriteOffSave(db::SaveContext& c, const std::optional<StoredWriteOff>& stored, const WriteOff& current,
                         const WriteOffSettings& s, const QDate& workingDate, const cashbook::NumberTaker& takeNumber) {
    db::Database& db = c.db;
    db::requireTransaction(db);
    for (const Allocation& l : current.lines)
        if (l.tpay.isNegative() || l.tdis.isNegative()) throw db::SaveRefusal(QStringLiteral("S 沖帳金額不可為負數,請確認"));
    // What the stored receipt took from the same customer is available again.
    const Decimal given = stored && sameCustomer(stored->ctmno, current.ctmno) ? stored->prepay : Decimal(0);
    // Asked before settlePrepaid, while the customer's balance still lacks the stored amount;
    // `given` makes up for that. With 500 stored and 700 now, 500 counts as available again. If
    // the customer was changed, `given` is 0, as the 500 goes back to the former one.
    if (const QString why = prepaidRefusal(db, current.ctmno, current.payment.prepay, given, s.amountDecimals); !why.isEmpty())
        throw db::SaveRefusal(why);
    // Without this the receipt would count against itself: on a document of 1000 that it had paid
    // in full, lowering the payment to 800 would look like 800 against an open balance of 0. Taken
    // back first, 1000 is open and 800 fits.
    if (stored) applyAllocations(db, stored->lines, -1);
    // Against the balances as stored, with what this receipt took before given back.
    if (const QString q = overpaymentQuestion(db, current.lines, s.amountDecimals); !q.isEmpty()) c.confirm(q);
    applyAllocations(db, current.lines, +1);
    // A new receipt passes a blank customer and 0, so there is nothing to give back.
    settlePrepaid(db, stored ? stored->ctmno : QString(), stored ? stored->prepay : Decimal(0), current.ctmno,
                  current.payment.prepay);

    // The entry the receipt names follows its amounts; one it lacks is posted now.
    if (!current.cashno.isEmpty()) {
        // Happens whatever the posting settings say now, so an entry made by the button or under
        // earlier settings also follows the changed amounts.
        cashbook::updateCashEntry(db, current.cashno, postingOf(current, s, workingDate, cashbook::PostingTrigger::AtSave));
        return current.cashno;
    }
    if (!postsAtSave(current, s)) return current.cashno;
    // The posting error is turned into the same refusal the other checks throw, so callers have
    // one type to handle.
    try {
        return cashbook::postCashEntry(db, postingOf(current, s, workingDate, cashbook::PostingTrigger::AtSave), s.numbering,
                                       takeNumber);
    } catch (const cashbook::CashPostingError& e) {
        throw db::SaveRefusal(e.message);
    }
}

// The save's steps in reverse, from the stored state alone; what the form shows at that moment
// plays no part.
void postWriteOffDelete(db::Database& db, const StoredWriteOff& stored) {
    db::requireTransaction(db);
    applyAllocations(db, stored.lines, -1);
    // The blank customer with 0 stands for the current side: the amount is given back and nothing
    // is taken.
    settlePrepaid(db, stored.ctmno, stored.prepay, {}, 0);
    cashbook::deleteCashEntry(db, stored.cashno);
}

PostingOutcome postWriteOffByButton(db::Database& db, const QString& cashino, const QString& ctmno, const QString& ctmname,
                                    const WriteOffSettings& s, const QDate& workingDate,
                                    const cashbook::NumberTaker& takeNumber) {
    const db::TableDef& t = schema::rcTable("rcashin");
    const auto row = cashino.trimmed().isEmpty() ? std::nullopt : db::firstRow(db, t, {"cashino"}, {cashino.trimmed()});
    // A receipt that was never saved has no row to post from, so the button answers with a message
    // to save again.
    if (!row) return {false, QStringLiteral("S存檔不成功,請重存!"), {}};
    const QVariantList v = db::readFields(db, t, *row, {"checkno", "cashdate", "paybank", "checkpay", "totpay"});
    // Only what postingOf reads is filled in. The payment stays empty, which is why the amount is
    // replaced below.
    WriteOff w;
    w.cashino = cashino.trimmed();
    w.ctmno = ctmno;
    w.ctmname = ctmname;
    w.cheque = {v[0].toString(), v[1].toDate(), v[2].toString(), v[3].value<Decimal>()};
    cashbook::CashPosting p = postingOf(w, s, workingDate, cashbook::PostingTrigger::Button);
    p.amount = v[4].value<Decimal>();  // the stored total, as saved
    return postCashEntryByButton(db, p, s.numbering, takeNumber);
}

QString maskedCardNumber(const QString& cardno) {
    QString out = cardno;
    int digits = 0;
    // Counts digits from the right and leaves the first four met: 1234-5678-9012-3456 becomes
    // ****-****-****-3456. The counter rises only on digits, so separators do not use up a place.
    // A number of four digits or fewer stays as it is, and masking a masked number changes
    // nothing.
    for (int i = out.size() - 1; i >= 0; --i)
        if (out[i].isDigit() && ++digits > 4) out[i] = '*';
    return out;
}

}  // namespace zv::receivables
