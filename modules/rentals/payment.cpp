/*
 * Takes a payment on a rental or a return. takePayment checks the caller's document, lays out a
 * blank receipt row and runs the dialog, whose boxes write into that row. Confirming passes the
 * row to confirmPayment, which checks it and posts the receipt within a save of the document; the
 * dialog ends only when that succeeded. The parts share state through the session's views: the
 * caller's header, the receipt and its allocation lines. One dialog builder serves both windows,
 * steered by a PaymentWindowSpec.
 */
#include "payment.h"

#include "modules/receivables/receipts.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/controls.h"
#include "framework/controls/guard.h"
#include "framework/document/dialogspec.h"
#include "framework/document/documentspec.h"

#include "schema/rv/rv.h"
#include "services/db/docsave.h"
#include "services/db/rows.h"
#include "services/env.h"
#include "services/messages.h"

#include <QApplication>
#include <QStyle>

namespace zv::rentals {

namespace {

// View names in the session. The receipt view is the dialog's own header, while the caller's
// document is attached as one of its lines.
const QString kReceipt = QStringLiteral("rcashin_uv");
const QString kAllocation = QStringLiteral("rcashtra_uv");

// The two windows: what sets them apart.
struct PaymentWindowSpec {
    QString name;
    QString caption;
    QString header;  // the caller's header view
    QString numberLabel;
    QString totalLabel;  // the document's total
    bool isReturn;
};

const PaymentWindowSpec kRentalPayment{
    "routppay", QStringLiteral("車輛出租收款處理"), "routp_v", QStringLiteral("租車單號"), QStringLiteral("合計金額"), false};
const PaymentWindowSpec kReturnPayment{
    "retcarpay", QStringLiteral("車輛還車收款處理"), "retcar_v", QStringLiteral("還車單號"), QStringLiteral("加收合計"), true};

// A payment field with the detail dialog beside it.
struct PaymentField {
    // Field name in the receipt view; it also forms the control names, as in Text_cashpay.
    const char* field;
    const char* label;
    const char* detail;  // dialog name of the payment windows' set; nullptr: none
};
// The order here is the order on the window. A new kind of payment also has to be added to
// anyNegative and to the fields that Text_total is computed from.
const PaymentField kPaymentFields[] = {
    {"cashpay", "現　　金", nullptr},     {"ttpay", "匯　　款", "getttrem2"},   {"tranpay", "轉　　帳", "gettranrem2"},
    {"spay", "劃　　撥", "getsrem2"},     {"crdpay", "信用卡", "getcardno2"},   {"checkpay", "期　　票", "cashckin2"},
    {"dispay", "折　　讓", "getdisrem2"}, {"othpay", "其　　他", "getothrem2"}, {"prepay", "預　　收", nullptr},
};

// confirmPayment is given just a view name and tells the two kinds apart by it; a name other than
// the return's header counts as a rental.
bool isReturnView(const QString& headerView) { return headerView.compare(kReturnPayment.header, Qt::CaseInsensitive) == 0; }

// Brand and size shown: the rental's own, a return's from its vehicle.
std::pair<QString, QString> vehicleModel(const fw::Document& doc, const QString& header, bool isReturn) {
    // A rental's header has both fields itself. For a return they are read from the vehicle table
    // by plate, and both stay blank when the plate is not found.
    if (!isReturn) return {doc.text(header + ".carbrand"), doc.text(header + ".carsize")};
    const db::TableDef& ctmr = *schema::rvDatabase().table("ctmr");
    const auto row = db::firstRow(doc.database(), ctmr, {"carno"}, {doc.text(header + ".carno").trimmed()});
    if (!row) return {};
    const QVariantList v = db::readFields(doc.database(), ctmr, *row, {"carbrand", "carsize"});
    return {v[0].toString(), v[1].toString()};
}

// The document's paid and discount amounts as stored now, into the caller's idle row.
void showStoredPaid(db::Database& db, db::Cursor& doc) {
    // A row without a positive record number is not stored yet, so there is nothing to read back.
    const qint64 recno = doc.recordNumber();
    if (recno <= 0) return;
    const QVariantList v = db::readFields(db, *doc.table(), recno, {"moneypay", "discount"});
    doc.setValue("moneypay", v[0]);
    doc.setValue("discount", v[1]);
    // Comes after both values are set, so that the figures just read are taken as the stored state
    // of the row and not as edits.
    doc.acceptWrite();
}

// Looks at the amounts one by one, because a total can hide a negative: cash 500 and transfer -200
// add up to a plausible 300.
bool anyNegative(const receivables::Payment& p) {
    for (const Decimal& d : {p.cashpay, p.tranpay, p.spay, p.ttpay, p.crdpay, p.checkpay, p.othpay, p.dispay, p.prepay})
        if (d.isNegative()) return true;
    return false;
}

}  // namespace

// Works without a window: the outcome carries the message, and questions go through `ask`. The
// checks run from the typed figures to the settings, and the first one that fails ends the call
// with its message, before a save is begun.
PaymentOutcome confirmPayment(db::DataSession& session, const QString& headerView, const PaymentSettings& settings,
                              const std::function<bool(const QString&)>& ask) {
    db::Database& db = *session.database();
    db::Cursor& doc = session.at(headerView);
    db::Cursor& receipt = session.at(kReceipt);
    PaymentOutcome out;
    // Without a current document or receipt row the outcome is returned as constructed, with no
    // message set here.
    if (doc.eof() || receipt.eof()) return out;

    // Checks before anything is taken or changed: the window stays open.
    const receivables::Payment payment = receivables::paymentOf(receipt);
    if (anyNegative(payment)) {
        out.message = QStringLiteral("S 收款金額不可為負數,請確認");
        return out;
    }
    if (const QString why = receivables::receiptRefusal(payment); !why.isEmpty()) {
        out.message = why;
        return out;
    }
    if (const QString why = receivables::paymentSettingsRefusal(db, settings); !why.isEmpty()) {
        out.message = why;
        return out;
    }
    receivables::Receipt r = receivables::paymentReceipt(receivables::documentOf(doc, isReturnView(headerView)), payment,
                                                         QString(), env().date("_xtoday"));
    // What the detail dialogs wrote into the receipt row is carried over separately from the
    // amounts.
    r.details = receivables::detailsOf(receipt);

    // Saved with the document, as it is stored now: the payment's figures are
    // checked there, under the lock.
    receivables::PostedPayment posted;
    db::SaveHooks hooks;
    // Posting inside the document's save ties the two together: if the posting is refused or the
    // save fails, neither the receipt nor the document's new paid amount is stored.
    hooks.postings = [&](db::SaveContext& c) { posted = receivables::postPayment(c, r, settings); };
    // Lets the posting put a question to the clerk in the middle of the save; a declined one is
    // reported in `saved.declined`.
    hooks.ask = ask;
    // The caller's row shows the amounts as stored now.
    hooks.afterCommit = [&](db::SaveContext& c) { showStoredPaid(c.db, doc); };
    // The save runs on the caller's own header row, not on the receipt view, which merely holds
    // what was typed.
    const db::SaveOutcome saved = db::DocumentSave(db, doc, hooks).save();
    // A question declined was about the balance as stored: the window shows that one.
    if (!saved.declined.isEmpty()) showStoredPaid(db, doc);
    if (!saved.ok) {
        // Nothing stored; the amounts typed stay for another try.
        out.result = saved.refused ? PaymentOutcome::Refused : PaymentOutcome::Failed;
        out.message = fw::saveFailureText(saved, fw::documentSaveTexts().failed, QStringLiteral("收款"));
        return out;
    }
    // The receipt is stored: the window's row, only its typing, is done with.
    receipt.revertAll();
    out.result = PaymentOutcome::Saved;
    // The numbers are known only once the posting has run, so they are handed out on success
    // alone.
    out.cashino = posted.cashino;
    out.cashno = posted.cashno;
    out.message = QStringLiteral("S 存檔成功");
    return out;
}

namespace {

QIcon confirmPicture() { return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton); }
QIcon quitPicture() { return QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton); }
QIcon detailPicture() { return QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView); }

// Uses the same 252 as the `pdecimalsat` property of the amount boxes, so that computed figures
// and typed amounts are formatted alike; change them together.
QString shownMoney(const Decimal& d) { return fw::shownNumber(QVariant::fromValue(d), 252); }

// What is open on the document, as its row holds it.
Decimal openAmount(const fw::Document& doc, const QString& header) {
    // With a total of 5000, 2000 paid and a discount of 300, 2700 is open. Amounts being typed
    // into the receipt are not deducted; they count once the payment is saved and the row is
    // refreshed.
    return doc.decimal(header + ".tamount") - doc.decimal(header + ".moneypay") - doc.decimal(header + ".discount");
}

// A confirm: what is being typed stored, the payment saved, the window ended when it was.
void confirmTyped(fw::DeclaredDialog& d, const QString& header) {
    // The box with the focus may hold text that is not in the receipt row yet. If it can't be
    // accepted, nothing is saved and the window stays.
    if (!d.commitTyped()) return;
    const PaymentOutcome r = confirmPayment(d.session(), header, paymentSettings(), &receivables::askClerk);
    // The message is shown on success too, before the window closes. After a refusal or a failure
    // the window stays open with the typed amounts.
    if (!r.message.isEmpty()) msgbox(r.message);
    if (r.result == PaymentOutcome::Saved) d.finish();
}

// The functions stored in the spec run after this call has ended, so they capture the header name
// or the whole window spec by value. The document's fields are shown through computed figures and
// not bound to boxes, which leaves the receipt's amounts as the only ones open to typing.
fw::DialogSpec paymentDialog(const PaymentWindowSpec& w) {
    const QString h = w.header;
    fw::DialogSpec spec{
        .name = w.name,
        .caption = w.caption,
        .buttons = {{.name = "Okbtn",
                     .caption = QStringLiteral("確定"),
                     .action = [h](fw::DeclaredDialog& d) { confirmTyped(d, h); },
                     .picture = &confirmPicture},
                    {.name = "Quitbtn",
                     .caption = QStringLiteral("放棄"),
                     .action = [](fw::DeclaredDialog& d) { d.reject(); },
                     .picture = &quitPicture}},
        // Quit: the receipt and anything the detail dialogs wrote into it are gone.
        .rejected =
            [](fw::DeclaredDialog& d) {
                // Both views are reverted, because the detail dialogs write into the same session
                // and their entries would otherwise outlast the window.
                d.session().at(kReceipt).revertAll();
                d.session().at(kAllocation).revertAll();
            },
        .header = kReceipt,
        .lines = {h, kAllocation},
        // Adding for the window's whole life: every box takes typing.
        .mode = fw::kAdding,
        // A caller that did not prepare the receipt gets one all the same.
        .onOpen =
            [](fw::Document& doc) {
                // takePayment has already appended a new row, and this test keeps a second one
                // from being added on top of it.
                if (doc.header().eof() || doc.header().state() != db::RowState::New) doc.header().append();
            },
        // The document's number stands left, as numbers do: it only looks like a figure.
        .fields = {{.name = "Text1",
                    .caption = w.numberLabel,
                    .kind = fw::FieldKind::Lookup,
                    .row = 0,
                    .column = 0,
                    .width = 15,
                    .props = {{"alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter))}}},
                   {.name = "Text2",
                    .caption = QStringLiteral("客戶代號"),
                    .kind = fw::FieldKind::Lookup,
                    .row = 0,
                    .column = 1,
                    .width = 10},
                   {.name = "Text3",
                    .caption = QStringLiteral("客戶名稱"),
                    .kind = fw::FieldKind::Lookup,
                    .row = 0,
                    .column = 2,
                    .width = 24},
                   {.name = "Text4",
                    .caption = QStringLiteral("廠　　牌"),
                    .kind = fw::FieldKind::Lookup,
                    .row = 1,
                    .column = 0,
                    .width = 15},
                   {.name = "Text5",
                    .caption = QStringLiteral("車　　型"),
                    .kind = fw::FieldKind::Lookup,
                    .row = 1,
                    .column = 1,
                    .width = 10},
                   {.name = "Text6",
                    .caption = QStringLiteral("車牌號碼"),
                    .kind = fw::FieldKind::Lookup,
                    .row = 1,
                    .column = 2,
                    .width = 10},
                   {.name = "Text7",
                    .caption = QStringLiteral("金額小計"),
                    .kind = fw::FieldKind::Lookup,
                    .row = 2,
                    .column = 0,
                    .width = 14},
                   {.name = "Text8",
                    .caption = QStringLiteral("稅　　金"),
                    .kind = fw::FieldKind::Lookup,
                    .row = 2,
                    .column = 1,
                    .width = 14},
                   {.name = "Text9", .caption = w.totalLabel, .kind = fw::FieldKind::Lookup, .row = 2, .column = 2, .width = 14},
                   {.name = "Text10",
                    .caption = QStringLiteral("未收金額"),
                    .kind = fw::FieldKind::Lookup,
                    .row = 3,
                    .column = 2,
                    .width = 14},
                   {.name = "Text_total",
                    .caption = QStringLiteral("合　　計"),
                    .kind = fw::FieldKind::Lookup,
                    .row = 8,
                    .column = 1,
                    .width = 14}},
        .figures = {{"Text1", {}, [h](const fw::Document& d) { return d.text(h + ".tradeno").trimmed(); }},
                    {"Text2", {}, [h](const fw::Document& d) { return d.text(h + ".ctmno").trimmed(); }},
                    {"Text3", {}, [h](const fw::Document& d) { return d.text(h + ".ctmname").trimmed(); }},
                    {"Text4", {}, [w](const fw::Document& d) { return vehicleModel(d, w.header, w.isReturn).first.trimmed(); }},
                    {"Text5", {}, [w](const fw::Document& d) { return vehicleModel(d, w.header, w.isReturn).second.trimmed(); }},
                    {"Text6", {}, [h](const fw::Document& d) { return d.text(h + ".carno").trimmed(); }},
                    {"Text7", {}, [h](const fw::Document& d) { return shownMoney(d.decimal(h + ".amount")); }},
                    {"Text8", {}, [h](const fw::Document& d) { return shownMoney(d.decimal(h + ".tax")); }},
                    {"Text9", {}, [h](const fw::Document& d) { return shownMoney(d.decimal(h + ".tamount")); }},
                    {"Text10", {}, [h](const fw::Document& d) { return shownMoney(openAmount(d, h)); }},
                    {"Text_total",
                     {"cashpay", "ttpay", "tranpay", "spay", "crdpay", "checkpay", "dispay", "othpay", "prepay"},
                     [](const fw::Document& d) { return shownMoney(receivables::paymentOf(d.header()).total()); }}},
        .focus = "Text_cashpay",
    };
    // The nine amounts two to a row, each with its detail dialog beside it.
    int i = 0;
    // Fills rows 4 to 8, left then right: `cashpay` (i = 0) lands in row 4, column 0, `tranpay` (i
    // = 2) in row 5, column 0, and `prepay` (i = 8) in row 8, column 0. The cell beside that one
    // belongs to Text_total, so a tenth amount would need the total moved.
    for (const PaymentField& f : kPaymentFields) {
        const QString caption = QString::fromUtf8(f.label);
        fw::FieldSpec amount{.name = QString("Text_") + f.field,
                             .caption = caption,
                             .source = kReceipt + "." + f.field,
                             .row = 4 + i / 2,
                             .column = i % 2,
                             .width = 14,
                             .props = {{"pdecimalsat", 252},
                                       {"alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter))}}};
        if (f.detail)
            amount.button = {.name = QString("Btn_") + f.field,
                             .tip = QString(caption).remove(QChar(0x3000)) + QStringLiteral("資料輸入"),
                             .window = f.detail,
                             .picture = &detailPicture};
        spec.fields << amount;
        ++i;
    }
    return spec;
}

}  // namespace

// Entry point for the rental and return windows, which must have the document current in their
// header view; without a row nothing happens. The window works in the caller's session, so the
// caller's selection and display are restored afterwards, whether the payment was saved or given
// up.
void takePayment(fw::StdForm& caller, const QString& window) {
    // A name other than the rental window's selects the return window.
    const PaymentWindowSpec& spec =
        window.compare(kRentalPayment.name, Qt::CaseInsensitive) == 0 ? kRentalPayment : kReturnPayment;
    db::DataSession& s = caller.session();
    db::Cursor& doc = s.at(spec.header);
    if (doc.eof()) return;
    // A document that can take no payment is refused before the receipt views are touched, so the
    // clerk doesn't type amounts in vain.
    if (const QString why =
            receivables::paymentRefusal(receivables::documentOf(doc, spec.isReturn), paymentSettings().manualReceiptNumbers);
        !why.isEmpty()) {
        msgbox(why);
        return;
    }
    // A blank receipt over empty posting views, current while the window is up.
    for (const QString& v : {kReceipt, kAllocation}) {
        // The views are opened on first use and reused later. Pending edits are dropped before the
        // rows are cleared, so nothing from an earlier payment carries over.
        db::Cursor& c = s.cursor(v) ? s.at(v) : caller.openView(v);
        c.revertAll();
        c.clear();
    }
    s.at(kReceipt).append();
    s.select(kReceipt);
    fw::runPick(spec.name, {}, &caller);
    // Makes the document's header the current view again, as it was the receipt while the window
    // ran.
    s.select(spec.header);
    // Shows the paid amount and discount that confirmPayment put into the header row.
    caller.refresh();
}

// Gives the dialog's description without opening a window, choosing by name as takePayment does.
fw::DialogSpec paymentDialog(const QString& window) {
    return paymentDialog(window.compare(kRentalPayment.name, Qt::CaseInsensitive) == 0 ? kRentalPayment : kReturnPayment);
}

// The argument list is ignored: the window finds its data in the session's views, not in
// parameters.
std::unique_ptr<fw::PickWindow> makeRoutppay(const QVariantList&, QWidget* parent) {
    return fw::makeDialog(paymentDialog(kRentalPayment), parent);
}

// Same as makeRoutppay, but reading from the return's header view.
std::unique_ptr<fw::PickWindow> makeRetcarpay(const QVariantList&, QWidget* parent) {
    return fw::makeDialog(paymentDialog(kReturnPayment), parent);
}

}  // namespace zv::rentals
