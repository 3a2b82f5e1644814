/*
 * Turns a receipt, prepayment or supplier payment into one cash-book entry and keeps that entry in
 * step with its document. The document's number stored in the entry is what entryOf() searches by,
 * and finding one is what prevents a second posting. cashPostingRefusal() holds the checks, and
 * postCashEntry() repeats them inside the transaction before it takes a number and writes. The
 * button's function opens a write of its own, while the other functions that write rely on the
 * caller's transaction.
 */
#include "cashposting.h"

#include "schema/rc/rc.h"
#include "services/db/rows.h"
#include "services/db/writejob.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/text.h"

#include <QVariantList>

namespace zv::cashbook {

namespace {

// The two refusals whose wording depends on the source; the others read the same for all three.
struct SourceTexts {
    const char* noAccount;
    const char* alreadyPosted;
};

SourceTexts textsOf(CashSource s) {
    switch (s) {
    case CashSource::Receipt: return {"S沖帳轉收支科目代號未輸入，請確認", "S 此沖帳單已拋轉，請確認"};
    case CashSource::Prepayment: return {"S預收科目代號未設定，請確認", "S 此預收單已拋轉，請確認"};
    case CashSource::SupplierPayment:
        return {"S 租借轉收支單的科目未設定 , 請至系統參數設定中設定", "S 此沖帳單已拋轉過，請確認"};
    }
    return {"", ""};
}

// An account the charge items do not hold would post rows no report finds. Asked
// before a save while another workstation writes, it is not refused then: the
// posting asks again inside the save's transaction.
bool accountOnFile(db::Database& db, const QString& itemno) {
    try {
        return db.scalar("SELECT count(*) FROM rc.costi WHERE itemno = ?1", {itemno.trimmed()}).toInt() > 0;
    } catch (const db::DbError& e) {
        // Only a busy database outside a transaction is let pass. Within one the error goes on to
        // the caller, so the deciding check cannot be skipped.
        if (!e.busy() || db.inTransaction()) throw;
        return true;
    }
}

// The line's description: the document's kind and number, then whom it is from.
QString describedRem(const CashPosting& p) {
    // A given text is used as it stands. Otherwise prepayment "A12" of customer "ABC" becomes
    // "預收單A12 ABC"; without a name the joining blank is trimmed off.
    if (!p.rem.trimmed().isEmpty()) return p.rem;
    const QString kind = p.source == CashSource::Prepayment ? QStringLiteral("預收單") : QStringLiteral("沖帳單");
    return QStringList{kind + p.document.trimmed(), p.ctmname.trimmed()}.join(' ').trimmed();
}

}  // namespace

QString unknownAccountMessage(const QString& itemno) {
    return QStringLiteral("S 收支科目代號 %1 不在科目資料中,請至系統參數設定中確認").arg(itemno.trimmed());
}

namespace {

// The entry's field that names the document.
QString linkField(CashSource s) { return s == CashSource::Prepayment ? "cashino" : "cashino2"; }

// Appends a row; texts longer than their field keep what fits, as the original
// postings kept them.
void appendCut(db::Database& db, const db::TableDef& t, const QStringList& fields, QVariantList values) {
    // `fields` and `values` run in parallel, one value to each name. Only character fields are
    // trimmed and cut; numbers and dates pass unchanged.
    for (int i = 0; i < fields.size(); ++i)
        if (t.field(fields[i]).type == db::FieldType::Char)
            values[i] = text::big5Cut(values[i].toString().trimmed(), t.field(fields[i]).width);
    db::appendRow(db, t, fields, values);
}

}  // namespace

QString entryOf(db::Database& db, CashSource source, const QString& document) {
    // Each entry posted here leaves one of its two link fields blank, so a search for a blank
    // number could hit an unrelated entry.
    if (document.trimmed().isEmpty()) return {};
    return db
        .scalar(QString("SELECT tradeno FROM rc.cash WHERE %1 = ?1 ORDER BY %2 LIMIT 1").arg(linkField(source), db::kRecnoColumn),
                {document.trimmed()})
        .toString();
}

QString cashPostingRefusal(db::Database& db, const CashPosting& p, const CashBookOptions& options) {
    const SourceTexts texts = textsOf(p.source);
    // Queries only when called, and is false for a posting at save: there an existing entry is no
    // refusal, and postCashEntry() returns its number.
    const auto posted = [&] { return p.trigger == PostingTrigger::Button && !entryOf(db, p.source, p.document).isEmpty(); };
    // A supplier payment's button says first that the payment is posted already;
    // receipts and prepayments check the settings first.
    const bool postedFirst = p.source == CashSource::SupplierPayment;
    if (postedFirst && posted()) return texts.alreadyPosted;
    if (options.manualNumbering) return "S 欲拋轉收支單，請先設定為流水號";
    if (p.itemno.trimmed().isEmpty()) return texts.noAccount;
    if (!accountOnFile(db, p.itemno)) return unknownAccountMessage(p.itemno);
    if (!postedFirst && posted()) return texts.alreadyPosted;
    return {};
}

QString postCashEntry(db::Database& db, const CashPosting& p, const CashBookOptions& options, const NumberTaker& takeNumber) {
    db::requireTransaction(db);
    // Asked again although the caller may have asked already: the settings' account or the
    // document's entry can have changed before the transaction began.
    if (const QString why = cashPostingRefusal(db, p, options); !why.isEmpty()) throw CashPostingError(why);
    if (const QString posted = entryOf(db, p.source, p.document); !posted.isEmpty()) return posted;
    // Taken only after the checks, so a refused or already posted document uses up no number. A
    // missing `takeNumber` counts as no number.
    const QString tradeno = takeNumber ? takeNumber(db, p.date).trimmed() : QString();
    if (tradeno.isEmpty()) throw CashPostingError("S 欲拋轉收支單，請先設定為流水號");

    const bool expense = p.source == CashSource::SupplierPayment;
    // Both amounts are written, one of them as 0: a receipt of 500 has tpricea 500 and tpriceb 0,
    // a supplier payment of 500 the reverse.
    const QVariant income = QVariant::fromValue(expense ? Decimal(0) : p.amount);
    const QVariant spent = QVariant::fromValue(expense ? p.amount : Decimal(0));
    const QString cashino = p.source == CashSource::Prepayment ? p.document : QString();
    const QString cashino2 = p.source == CashSource::Prepayment ? QString() : p.document;

    appendCut(db, schema::rcTable("cash"), {"tradeno", "datadate", "tpricea", "tpriceb", "cashino", "cashino2"},
              {tradeno, p.date, income, spent, cashino, cashino2});
    appendCut(db, schema::rcTable("cashi"),
              {"tradeno", "line_no", "itemno", "rem", "tpricea", "tpriceb", "checkno", "cashdate", "paybank", "amount",
               "datadate", "ctmno", "cashino", "cashino2", "ctmname"},
              {tradeno, 1, p.itemno, describedRem(p), income, spent, p.cheque.checkno, p.cheque.cashdate, p.cheque.paybank,
               QVariant::fromValue(p.cheque.amount), p.date, p.ctmno, cashino, cashino2, p.ctmname});

    // A supplier payment gets no back link here; its entry is found through cashino2 alone. An
    // update that matches no document row raises no error, so the row has to exist by now.
    if (p.source == CashSource::Receipt)
        db.exec("UPDATE rc.rcashin SET cashno = ?1 WHERE cashino = ?2", {tradeno, p.document.trimmed()});
    else if (p.source == CashSource::Prepayment)
        db.exec("UPDATE st.preout SET cashno = ?1 WHERE cashino = ?2", {tradeno, p.document.trimmed()});
    return tradeno;
}

void updateCashEntry(db::Database& db, const QString& tradeno, const CashPosting& p) {
    // A document without an entry returns before the transaction is demanded.
    if (tradeno.trimmed().isEmpty()) return;
    db::requireTransaction(db);
    const db::TableDef& cash = schema::rcTable("cash");
    const db::TableDef& cashi = schema::rcTable("cashi");
    const bool expense = p.source == CashSource::SupplierPayment;
    // Rounded once to the decimals of the header's field, so header and line receive the same
    // figure.
    const Decimal amount = p.amount.round(cash.field("tpricea").decimals);
    const QVariant income = QVariant::fromValue(expense ? Decimal(0) : amount);
    const QVariant spent = QVariant::fromValue(expense ? amount : Decimal(0));
    const auto header = db::firstRow(db, cash, {"tradeno"}, {tradeno.trimmed()});
    if (!header) return;
    db::writeFields(db, cash, *header, {"tpricea", "tpriceb"}, {income, spent});
    // Account, description and dates of the entry keep what the posting gave them; only the
    // cheque's own date follows the document. The texts are trimmed and cut here as appendCut()
    // does for new rows.
    if (const auto line = db::firstRow(db, cashi, {"tradeno"}, {tradeno.trimmed()}))
        db::writeFields(
            db, cashi, *line, {"tpricea", "tpriceb", "checkno", "cashdate", "paybank", "amount", "ctmno", "ctmname"},
            {income, spent, text::big5Cut(p.cheque.checkno.trimmed(), cashi.field("checkno").width), p.cheque.cashdate,
             text::big5Cut(p.cheque.paybank.trimmed(), cashi.field("paybank").width), QVariant::fromValue(p.cheque.amount),
             p.ctmno.trimmed(), text::big5Cut(p.ctmname.trimmed(), cashi.field("ctmname").width)});
}

// Removes all lines of the number, then the header. The document's cashno is not touched; clearing
// it is the work of clearBackLink().
void deleteCashEntry(db::Database& db, const QString& tradeno) {
    if (tradeno.trimmed().isEmpty()) return;
    db::requireTransaction(db);
    db.exec("DELETE FROM rc.cashi WHERE tradeno = ?1", {tradeno.trimmed()});
    db.exec("DELETE FROM rc.cash WHERE tradeno = ?1", {tradeno.trimmed()});
}

// Reads the links from the header, so it must run before deleteCashEntry() removes that row.
void clearBackLink(db::Database& db, const QString& tradeno) {
    db::requireTransaction(db);
    const db::TableDef& cash = schema::rcTable("cash");
    const auto recno = db::firstRow(db, cash, {"tradeno"}, {tradeno.trimmed()});
    if (!recno) return;
    const QVariantList links = db::readFields(db, cash, *recno, {"cashino", "cashino2"});
    // Supplier payments use cashino2 too, so a receipt may happen to bear the same number. The
    // condition on cashno lets only a document that names this entry lose its link.
    if (!links[1].toString().isEmpty())
        db.exec("UPDATE rc.rcashin SET cashno = '' WHERE cashino = ?1 AND cashno = ?2", {links[1].toString(), tradeno.trimmed()});
    if (!links[0].toString().isEmpty())
        db.exec("UPDATE st.preout SET cashno = '' WHERE cashino = ?1 AND cashno = ?2", {links[0].toString(), tradeno.trimmed()});
}

PostingOutcome postCashEntryByButton(db::Database& db, const CashPosting& posting, const CashBookOptions& options,
                                     const NumberTaker& takeNumber, const ButtonTexts& texts) {
    // A refusal known beforehand is answered without starting a write.
    if (QString why = cashPostingRefusal(db, posting, options); !why.isEmpty()) return {false, why, {}};
    QString cashno;
    const db::SaveOutcome r = db::runWrite(db, "cashi", [&] {
        try {
            cashno = postCashEntry(db, posting, options, takeNumber);
        } catch (const CashPostingError& e) {
            // Translated so that the save service reports a refusal with its own text, not a
            // failed write with a logged cause.
            throw db::SaveRefusal(e.message);
        }
    });
    if (r.ok) return {true, texts.posted, cashno};
    // The number is left empty even if postCashEntry() had returned one, since that entry was not
    // saved.
    return {false, r.refused ? r.message : texts.failed + "\n" + loggedCause(QStringLiteral("轉收支單"), r), {}};
}

// The unused database parameter lets the function serve as a NumberTaker.
QString takeCashBookNumber(db::Database&, const QDate& date) { return documentNumber(DocumentKind::CashBook, kTake, date); }

}  // namespace zv::cashbook
