/*
 * Turns payments into stored receipts and keeps the amounts owed in step with them. The payment
 * windows and the counter each build a Receipt, which postPayment checks against the database as
 * stored, numbers, appends with its allocation lines, and then books onto the rentals or returns,
 * the customer's prepaid balance and, when set so, the cash book. An edit of allocations takes the
 * stored ones back with sign -1 and applies the new ones with +1. Whatever moves balances needs an
 * open transaction, because the rows written and the amounts moved hold together only when they
 * are committed as one.
 */
#include "receipts.h"

#include "modules/cashbook/cashposting.h"
#include "modules/shared/allocation.h"
#include "schema/rc/rc.h"
#include "schema/st/st.h"
#include "services/db/rows.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QPair>

#include <algorithm>

namespace zv::receivables {

namespace {

// Paired by index with kPaymentMembers: a payment kind added here needs its member at the same
// position there. The loops below are bounded by this list, so a longer list here would read past
// the end of the member array.
const QStringList kPaymentFields = {"cashpay", "tranpay", "spay", "ttpay", "crdpay", "checkpay", "othpay", "dispay", "prepay"};

// The members of Payment in the order of kPaymentFields.
constexpr Decimal Payment::*kPaymentMembers[] = {&Payment::cashpay, &Payment::tranpay, &Payment::spay,
                                                 &Payment::ttpay,   &Payment::crdpay,  &Payment::checkpay,
                                                 &Payment::othpay,  &Payment::dispay,  &Payment::prepay};

QVariant receiptDecimal(const Decimal& d) { return QVariant::fromValue(d); }

// Shared by paymentRefusal, which judges the figures a window has read, and postPayment, which
// judges the stored ones, so both give the same message.
const QString kSettled = QStringLiteral("S此單據已完成收款，請確認");

struct DocumentRow {
    // Borrowed from the schema and not owned.
    const db::TableDef* table = nullptr;
    qint64 recno = 0;
};

// The rental named by the line, else the return; nothing when neither is on file.
std::optional<DocumentRow> documentRow(db::Database& db, const Allocation& line) {
    // The rental wins when a line names both documents. Both tables are keyed by `tradeno`, so a
    // return's `rtradeno` is looked up as the `tradeno` of retcar.
    const bool rental = !line.tradeno.trimmed().isEmpty();
    const QString number = rental ? line.tradeno : line.rtradeno;
    if (number.trimmed().isEmpty()) return std::nullopt;
    const db::TableDef& t = schema::rcTable(rental ? "routp" : "retcar");
    const auto recno = db::firstRow(db, t, {"tradeno"}, {number.trimmed()});
    if (!recno) return std::nullopt;
    return DocumentRow{&t, *recno};
}

// Builds the rcashin row as name and value pairs. detailsOf also takes the names from here to know
// which fields the receipt sets itself, so a field added to this list drops out of the details.
QVector<QPair<QString, QVariant>> fieldsOf(const Receipt& r) {
    const Allocation l = r.line();
    QVector<QPair<QString, QVariant>> f = {
        {"cashino", r.cashino},
        {"datadate", r.datadate},
        {"tradeno", l.tradeno},
        {"rtradeno", l.rtradeno},
        {"deptno", r.document.deptno},
        {"salesno", r.document.salesno},
        {"psalesno", r.document.psalesno},
        {"ctmno", r.document.ctmno},
        {"ctmname", r.document.ctmname},
        {"tel1", r.document.tel1},
        {"mobtel", r.document.mobtel},
        {"totpay", receiptDecimal(r.totpay)},
        {"totamo", receiptDecimal(r.totamo)},
        {"tottpay", receiptDecimal(r.tottpay)},
        {"carlist", r.carlist},
        {"remark", r.remark},
    };
    for (int i = 0; i < kPaymentFields.size(); ++i)
        f.push_back({kPaymentFields[i], receiptDecimal(r.payment.*kPaymentMembers[i])});
    return f;
}

// One rcashtra row; `cashino` is what ties the line to its receipt, and storedAllocations finds it
// by that.
QVector<QPair<QString, QVariant>> fieldsOf(const QString& cashino, const Allocation& l) {
    return {{"cashino", cashino},
            {"tradeno", l.tradeno},
            {"rtradeno", l.rtradeno},
            {"tdis", receiptDecimal(l.tdis)},
            {"tpay", receiptDecimal(l.tpay)}};
}

void appendTo(db::Database& db, const QString& table, const QVector<QPair<QString, QVariant>>& fields) {
    QStringList names;
    QVariantList values;
    for (const auto& [name, value] : fields) {
        names << name;
        values << value;
    }
    db::appendRow(db, schema::rcTable(table), names, values);
}

}  // namespace

// Signed sum: a negative `othpay`, as the counter stores for change, lowers the total.
Decimal Payment::total() const {
    Decimal t;
    for (auto m : kPaymentMembers) t += this->*m;
    return t;
}

Payment paymentOf(db::Cursor& receipt) {
    Payment p;
    for (int i = 0; i < kPaymentFields.size(); ++i) p.*kPaymentMembers[i] = receipt.decimal(kPaymentFields[i]);
    return p;
}

// The order by record number gives the lines back as they were appended. The amounts are read
// through their field definitions so that they arrive as Decimal.
QVector<Allocation> storedAllocations(db::Database& db, const QString& cashino) {
    const db::TableDef& t = schema::rcTable("rcashtra");
    db::Statement q = db.prepare(
        QString("SELECT tradeno, rtradeno, tdis, tpay FROM rc.rcashtra WHERE cashino = ?1 ORDER BY %1").arg(db::kRecnoColumn));
    q.bind(1, cashino.trimmed());
    QVector<Allocation> out;
    while (q.step())
        out.push_back({q.columnText(0), q.columnText(1), q.columnAs(2, t.field("tdis")).value<Decimal>(),
                       q.columnAs(3, t.field("tpay")).value<Decimal>()});
    return out;
}

// Moves the cursor: whatever row was current before, the first one is current afterwards.
QVector<Allocation> allocationsOf(db::Cursor& lines) {
    QVector<Allocation> out;
    for (lines.goTop(); !lines.eof(); lines.skip())
        out.push_back({lines.text("tradeno"), lines.text("rtradeno"), lines.decimal("tdis"), lines.decimal("tpay")});
    lines.goTop();
    return out;
}

// Only `tpay` decides whether something is taken off. A line with `tdis` 50 and `tpay` 0 is
// dropped, while one with a negative `tpay` is kept.
bool keepAllocation(const Allocation& l) {
    return (!l.tradeno.trimmed().isEmpty() || !l.rtradeno.trimmed().isEmpty()) && !l.tpay.isZero();
}

// Rounding comes before adding, so the total matches the rounded lines: with 0 decimals, 10.4 and
// 10.4 give 20, where rounding the sum 20.8 would give 21.
Decimal allocatedTotal(const QVector<Allocation>& lines, int amountDecimals) {
    Decimal t;
    for (const Allocation& l : lines) t += l.tpay.round(amountDecimals);
    return t;
}

// A line with `tpay` 1000 and `tdis` 50 adds 950 to moneypay and 50 to discount, so the open
// balance falls by the full 1000; sign -1 moves both back. Two lines on one document simply add
// up.
void applyAllocations(db::Database& db, const QVector<Allocation>& lines, int sign) {
    db::requireTransaction(db);
    for (const Allocation& l : lines) {
        const auto doc = documentRow(db, l);
        if (!doc) continue;
        db::addToField(db, *doc->table, doc->recno, "moneypay", (l.tpay - l.tdis) * sign);
        db::addToField(db, *doc->table, doc->recno, "discount", l.tdis * sign);
    }
}

// Goes below 0 when the document has been overpaid. A 0 can mean settled or not on file, and the
// caller cannot tell which.
Decimal openBalance(db::Database& db, const Allocation& line) {
    const auto doc = documentRow(db, line);
    if (!doc) return 0;
    // The values come back in the order of the names asked for, which the indexes in the return
    // line rely on.
    const QVariantList v = db::readFields(db, *doc->table, doc->recno, {"tamount", "moneypay", "discount"});
    return v[0].value<Decimal>() - v[1].value<Decimal>() - v[2].value<Decimal>();
}

void settlePrepaid(db::Database& db, const QString& storedCtmno, const Decimal& storedPrepay, const QString& ctmno,
                   const Decimal& prepay) {
    db::requireTransaction(db);
    const db::TableDef& ctm = schema::stTable("ctm");
    auto move = [&](const QString& customer, const Decimal& delta) {
        if (customer.trimmed().isEmpty() || delta.isZero()) return;
        if (const auto recno = db::firstRow(db, ctm, {"ctmno"}, {customer.trimmed()}))
            db::addToField(db, ctm, *recno, "prepay", delta);
    };
    // Giving back and taking are separate updates, so a changed customer needs no special case.
    // For the same customer with 500 stored and 300 now, the balance moves +500 and then -300, a
    // net +200. A blank customer, a zero amount or a customer not on file moves nothing.
    move(storedCtmno, storedPrepay);
    move(ctmno, -prepay);
}

void autoAllocate(QVector<Allocation>& lines, const QVector<Decimal>& balances, Decimal discount, Decimal total) {
    // The same walk as the supplier write-off's.
    QVector<purchasing::AllocationRow> rows;
    // A line without a balance in `balances` counts as having 0 open.
    for (int i = 0; i < lines.size(); ++i) rows.push_back({balances.value(i), lines[i].tdis, lines[i].tpay});
    purchasing::autoAllocate(rows, discount, total);
    for (int i = 0; i < lines.size(); ++i) {
        lines[i].tdis = rows[i].tdis;
        lines[i].tpay = rows[i].tpay;
    }
}

QString carList(db::Database& db, const QVector<Allocation>& lines) {
    // The leading comma lets each number be searched for with a comma on both sides, so "AB-1" is
    // not taken as present because "AB-12" is; it is cut off again at the end.
    QString list = ",";
    for (const Allocation& l : lines) {
        const auto doc = documentRow(db, l);
        if (!doc) continue;
        const QString carno = db::readFields(db, *doc->table, doc->recno, {"carno"})[0].toString().trimmed();
        if (!carno.isEmpty() && !list.contains("," + carno + ",")) list += carno + ",";
    }
    return list.mid(1);
}

// Puts back the leading comma that carList cuts off, so that the first car is matched like the
// others and only whole numbers match.
bool carListHolds(const QString& carlist, const QString& carno) {
    return ("," + carlist.trimmed()).contains("," + carno.trimmed() + ",");
}

ReceiptDocument documentOf(db::Cursor& d, bool isReturn) {
    ReceiptDocument r;
    r.isReturn = isReturn;
    r.number = d.text("tradeno");
    r.ctmno = d.text("ctmno");
    r.ctmname = d.text("ctmname");
    r.tel1 = d.text("tel1");
    r.mobtel = d.text("mobtel");
    r.deptno = d.text("deptno");
    r.salesno = d.text("salesno");
    if (isReturn) r.psalesno = d.text("psalesno");
    r.remark = d.text("remark");
    r.carno = d.text("carno");
    r.tamount = d.decimal("tamount");
    r.moneypay = d.decimal("moneypay");
    r.discount = d.decimal("discount");
    return r;
}

// A document with a total of 0 counts as settled from the start, as 0 + 0 >= 0.
QString paymentRefusal(const ReceiptDocument& doc, bool manualReceiptNumbers) {
    if (doc.moneypay + doc.discount >= doc.tamount) return kSettled;
    if (manualReceiptNumbers) return "S 收款單號不可為自定";
    return {};
}

// The signed total decides, so amounts that cancel out, such as cash 100 and other -100, are
// refused too.
QString receiptRefusal(const Payment& payment) { return payment.total().isZero() ? QString("S 沖帳金額不可為「0」") : QString(); }

// Fills exactly one of the two document numbers, which is how documentRow later picks the table.
// `totpay` has to be set before this is called.
Allocation Receipt::line() const {
    return {document.isReturn ? QString() : document.number, document.isReturn ? document.number : QString(), payment.dispay,
            totpay};
}

Receipt paymentReceipt(const ReceiptDocument& doc, const Payment& payment, const QString& cashino, const QDate& date) {
    Receipt r{cashino, date, doc, payment};
    r.totpay = payment.total();
    r.totamo = doc.tamount;
    // Equal to `totpay` here, as no change is given; counterReceipt lets the two differ.
    r.tottpay = r.totpay;
    // A return's vehicle too, so the daily closing finds its receipts under the vehicle.
    if (!doc.carno.trimmed().isEmpty()) r.carlist = doc.carno.trimmed() + ",";
    r.remark = doc.remark;
    return r;
}

// 0 when the amount tendered falls short of the total or just meets it.
Decimal changeDue(const CounterPayment& p, const Decimal& tamount) { return std::max(Decimal(0), p.tendered() - tamount); }

// With a total of 1000, cash 700 and card 500, 1200 is tendered and the change is 200. `othpay`
// becomes -200, `totpay` 1000 and `tottpay` 1200, so the payment amounts still add up to `totpay`.
// The department is the one passed in, and the document's sales staff fields are left blank on the
// receipt.
Receipt counterReceipt(const ReceiptDocument& doc, const CounterPayment& p, const QString& cashino, const QDate& date,
                       const QString& deptno) {
    const Decimal change = changeDue(p, doc.tamount);
    Receipt r{cashino, date, doc};
    r.document.deptno = deptno;
    r.document.salesno.clear();
    r.document.psalesno.clear();
    r.payment.cashpay = p.cash;
    r.payment.crdpay = p.card;
    r.payment.dispay = p.discount;
    r.payment.prepay = p.prepay;
    r.payment.othpay = -change;
    r.totpay = p.tendered() - change;
    r.totamo = doc.tamount;
    r.tottpay = p.tendered();
    // The daily report finds the vehicle of a receipt through its car list.
    if (!doc.carno.trimmed().isEmpty()) r.carlist = doc.carno.trimmed() + ",";
    return r;
}

QVector<QPair<QString, QVariant>> detailsOf(db::Cursor& receipt) {
    QStringList own{"cashno"};  // the cash-book posting sets the back link
    // An empty receipt serves only for its field names. postPayment appends these details behind
    // the receipt's own fields, so a name in both would be in the row twice.
    for (const auto& [name, value] : fieldsOf(Receipt{})) own << name;
    QVector<QPair<QString, QVariant>> out;
    for (const db::FieldDef& f : receipt.fields())
        if (!own.contains(f.name, Qt::CaseInsensitive)) out.push_back({f.name, receipt.value(f.name)});
    return out;
}

PaymentSettings paymentSettings() {
    PaymentSettings s;
    s.manualReceiptNumbers = numberingMode(DocumentKind::Receipt) == NumberingMode::Manual;
    // Both settings have to be "1"; either one alone leaves the cash book untouched.
    s.postsCashBook = sysmark::cashBookOn() == "1" && sysmark::receiptPosting() == "1";
    s.manualCashNumbers = sysmark::cashBookNumbering() == "1";
    s.account = sysmark::postingAccount().trimmed();
    // Text that is not a number gives 0 decimals, not the default of 4.
    s.amountDecimals = sysmark::amountDecimals().toInt();
    return s;
}

QString paymentSettingsRefusal(db::Database& db, const PaymentSettings& s) {
    if (s.manualReceiptNumbers) return QStringLiteral("S收款單號不可為自定，請確認");
    // Without cash-book posting its account and numbering do not matter, so they are not checked.
    if (!s.postsCashBook) return {};
    return cashbook::cashPostingRefusal(db, {.itemno = s.account}, {.manualNumbering = s.manualCashNumbers});
}

QString prepaidRefusal(db::Database& db, const QString& ctmno, const Decimal& prepay, const Decimal& givenBack, int decimals) {
    // Taking no more than before passes without looking at the balance, which also covers a
    // receipt that uses no prepaid money.
    if (prepay <= givenBack) return {};
    const db::TableDef& ctm = schema::stTable("ctm");
    const auto row = ctmno.trimmed().isEmpty() ? std::nullopt : db::firstRow(db, ctm, {"ctmno"}, {ctmno.trimmed()});
    // With 300 on file and 200 given back, 500 is available, so taking 500 passes and 501 is
    // refused. A blank or unknown customer has only `givenBack`.
    const Decimal available = (row ? db::readFields(db, ctm, *row, {"prepay"})[0].value<Decimal>() : Decimal(0)) + givenBack;
    if (available >= prepay) return {};
    return QStringLiteral("S 預收金額大於客戶預收餘額(%1),請確認").arg(available.toString(decimals));
}

QString overpaymentQuestion(db::Database& db, const QVector<Allocation>& lines, int decimals) {
    // Each document once, with what all its lines take off it.
    QVector<Allocation> documents;
    // Lines are summed per document first, since each may fit alone and still be too much
    // together: 600 and 500 on an open 1000 make 1100, which is asked about.
    for (const Allocation& l : lines) {
        auto same = std::find_if(documents.begin(), documents.end(), [&](const Allocation& d) {
            return d.tradeno.trimmed() == l.tradeno.trimmed() && d.rtradeno.trimmed() == l.rtradeno.trimmed();
        });
        if (same == documents.end()) documents.push_back(l);
        else same->tpay += l.tpay;
    }
    QStringList over;
    for (const Allocation& d : documents) {
        const Decimal open = openBalance(db, d);
        if (d.tpay <= open) continue;
        const QString number = (d.tradeno.trimmed().isEmpty() ? d.rtradeno : d.tradeno).trimmed();
        // The document's number is added only when the payment covers several documents; with one,
        // the amount alone is clear.
        over << (documents.size() == 1 ? open.toString(decimals) : number + " " + open.toString(decimals));
    }
    if (over.isEmpty()) return {};
    return QStringLiteral("Y收款金額超過未收金額(%1),是否繼續存檔?").arg(over.join(QStringLiteral("、")));
}

// Any answer other than yes counts as a no.
bool askClerk(const QString& question) { return msgbox(question) == kYes; }

// The steps run in a fixed order: checks against the stored figures, the number, the rows, the
// balances, the cash book. Nothing returns after a refuse, so the code relies on refuse ending the
// save there. A line that takes something off a document not on file is refused as settled,
// because its open balance reads as 0.
PostedPayment postPayment(db::SaveContext& c, Receipt r, const PaymentSettings& s, QVector<Allocation> lines) {
    db::Database& db = c.db;
    db::requireTransaction(db);
    if (lines.isEmpty()) lines = {r.line()};
    // What the documents and the customer hold now, whatever the window read: of
    // several desks paying one balance at once, each sees what the others paid.
    for (const Allocation& l : lines)
        if (l.tpay > Decimal(0) && openBalance(db, l) <= Decimal(0)) c.refuse(kSettled);
    if (const QString q = overpaymentQuestion(db, lines, s.amountDecimals); !q.isEmpty()) c.confirm(q);
    if (const QString why = prepaidRefusal(db, r.document.ctmno, r.payment.prepay, 0, s.amountDecimals); !why.isEmpty())
        c.refuse(why);

    // Taken only after the checks, so a payment they stop uses up no number. A number the receipt
    // already carries is kept.
    if (r.cashino.trimmed().isEmpty()) r.cashino = documentNumber(DocumentKind::Receipt, kTake, r.datadate).trimmed();
    if (r.cashino.trimmed().isEmpty()) c.refuse(QStringLiteral("S收款單號不可為空白"));
    QVector<QPair<QString, QVariant>> fields = fieldsOf(r);
    fields += r.details;
    appendTo(db, "rcashin", fields);
    for (const Allocation& l : lines) appendTo(db, "rcashtra", fieldsOf(r.cashino, l));
    // Has to follow overpaymentQuestion: once the amounts are moved, the open balance already has
    // this payment taken off.
    applyAllocations(db, lines, +1);
    // A new receipt has nothing to give back, hence the blank stored customer and the 0.
    settlePrepaid(db, {}, 0, r.document.ctmno, r.payment.prepay);

    PostedPayment out{r.cashino, {}};
    if (!s.postsCashBook) return out;
    // Finds a detail by name whatever its case; one that is missing gives an empty value, so a
    // payment without cheque details passes an empty number and bank and a null date.
    auto detail = [&](const char* name) {
        for (const auto& [field, value] : r.details)
            if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return value;
        return QVariant();
    };
    const cashbook::CashPosting posting{
        .source = cashbook::CashSource::Receipt,
        .trigger = cashbook::PostingTrigger::AtSave,
        .document = r.cashino,
        .date = r.datadate,
        .amount = r.totpay,
        .itemno = s.account,
        .ctmno = r.document.ctmno,
        .ctmname = r.document.ctmname,
        .cheque = {detail("checkno").toString(), detail("cashdate").toDate(), detail("paybank").toString(), r.payment.checkpay}};
    // A failed cash posting becomes a refusal of the whole save, since the receipt rows and
    // balances are already written in this transaction and must not stay without their entry.
    try {
        out.cashno = cashbook::postCashEntry(
            db, posting, {.manualNumbering = s.manualCashNumbers},
            [](db::Database&, const QDate& d) { return documentNumber(DocumentKind::CashBook, kTake, d); });
    } catch (const cashbook::CashPostingError& e) {
        c.refuse(e.message);
    }
    return out;
}

}  // namespace zv::receivables
