/*
 * Declares and drives the window in which a customer's payment is written off against rental and
 * return documents. writeOffDocument describes fields, grid, rules and tools once; the functions
 * in writeoffrules fill the customer's data, keep both totals current and decide whether a save
 * may go on. WriteOffForm adds what needs the window: fetching open documents, spreading the
 * payment over them, the detail dialogs and the cash-book button. A save passes prepareSave, then
 * the hooks beforeWrite, postings and afterCommit, which hand the earlier receipt and the new
 * entry's number to each other through stored_ and postedCashno_.
 */
#include "rcashin.h"

#include "modules/shared/docrules.h"

#include "framework/controls/windowregistry.h"

#include "services/env.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace zv::receivables {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

// Besides naming the sources of the fields and the grid, kLines is the name under which the form
// reports changed lines, and the totals depend on it. A different spelling in either place would
// leave the totals behind.
const QString kHeader = QStringLiteral("rcashin_v");
const QString kLines = QStringLiteral("rcashtra_v");
// Shared by the fetch and allocate tools, which rewrite the lines and so need input mode. The
// cash-book tool has the opposite condition, since it posts a stored receipt.
const QString kOnlyInInput = QStringLiteral("W新增或修改狀態下,方能執行");

// The nine payment kinds: box, caption, field and the detail dialog of the kind.
struct PaymentBox {
    const char* box;
    const char* caption;
    const char* field;
    const char* dialog;  // empty: none
    const char* button;
};
// The order matters: writeOffDocument places the boxes by index, three to a row from row 4. The
// same table gives the totals the fields they depend on and the form its dialog buttons, so a new
// kind needs an entry here and a box there.
const PaymentBox kPayments[] = {
    {"Text10", "現　金", "cashpay", "", ""},
    {"Text11", "轉　帳", "tranpay", "gettranrem", "Detbtn1"},
    {"Text12", "劃　撥", "spay", "getsrem", "Detbtn2"},
    {"Text13", "匯　款", "ttpay", "getttrem", "Detbtn3"},
    {"Text14", "信用卡", "crdpay", "getcardno", "Detbtn4"},
    {"Text15", "期　票", "checkpay", "cashckin", "Detbtn5"},
    {"Text16", "其　他", "othpay", "getothrem", "Detbtn6"},
    {"Text17", "折　讓", "dispay", "getdisrem", "Detbtn7"},
    {"Text18", "預　　收", "prepay", "", ""},
};

FieldSpec keyBox(const QString& name, const QString& caption, const QString& field, const QString& picker, const QString& table,
                 const QString& key, int row, int column) {
    // The width follows from the field: 10 for customer, department and both salesno and psalesno,
    // which the suffix test catches together, and 15 for the document numbers.
    return {.name = name,
            .caption = caption,
            .source = kHeader + "." + field,
            .kind = FieldKind::Key,
            .row = row,
            .column = column,
            .width = field == "ctmno" || field.endsWith("salesno") || field == "deptno" ? 10 : 15,
            .props = {{"pshowform", picker}, {"pshowselect", table}, {"pshowkey", key}, {"pshowrow", 4}, {"pshowcol", 20}}};
}

FieldSpec money(const QString& name, const QString& caption, const QString& field, int row, int column, bool shownOnly = false) {
    FieldSpec f{.name = name,
                .caption = caption,
                .source = kHeader + "." + field,
                .row = row,
                .column = column,
                .width = 14,
                .props = {{"pdecimalsat", 252}}};
    // Used for the totals, which the code computes and the user must not type over.
    if (shownOnly) f.props.insert("pshowonly", true);
    return f;
}

FieldSpec paymentBox(const PaymentBox& p, int row, int column) {
    FieldSpec f = money(p.box, QString::fromUtf8(p.caption), p.field, row, column);
    // Kinds without a dialog, cash and prepaid, get no button; the constructor makes the same test
    // before it wires one.
    if (*p.dialog) f.button = {.name = p.button, .caption = "...", .tip = QStringLiteral("明細資料輸入")};
    return f;
}

// A column of the line's document, read each time the cell is drawn.
fw::ColumnSpec documentColumn(const QString& name, const QString& caption, int width, QVariant (*of)(const DocumentFigures&)) {
    fw::ColumnSpec c{name, caption, width, {}, name == "tradedate" ? 0 : 252};
    // The getter is a plain function pointer held by value, so it outlives this call, but the
    // lambdas passed in cannot capture anything. Every drawing of a cell looks the document up
    // again, so the column shows current figures and nothing of it is kept in the line.
    c.shown = [of](const db::Cursor& line) -> QVariant {
        try {
            const DocumentFigures f =
                documentFigures(*Runtime::instance().database(), line.text("tradeno"), line.text("rtradeno"));
            // A line whose document is not found, such as one still blank, shows an empty cell
            // instead of zeros.
            return f.found ? of(f) : QVariant(QString());
        } catch (const db::DbError&) {
            // Another workstation's write holds the tables: the cell is drawn again after it.
            return QString();
        }
    };
    return c;
}

QVariant cashInDecimal(const Decimal& d) { return QVariant::fromValue(d); }

}  // namespace

// ---------------------------------------------------------------- rules over the write-off

namespace writeoffrules {

namespace {
// The customer's name, telephones and prepaid balance; the totals follow the balance.
void fill(fw::Document& d, const CustomerFill& c) {
    d.set("ctmname", c.ctmname);
    d.set("tel1", c.tel1);
    d.set("mobtel", c.mobtel);
    d.set("prepay", cashInDecimal(c.prepay));
    // prepay is one of the kPayments fields, so reporting it runs the totals rule. The four values
    // above need no such call because no total depends on them.
    d.changed("prepay");
}
}  // namespace

void fillFromCustomer(fw::Document& d) {
    // Clearing the customer code leaves the name, telephones and balance filled in before as they
    // are.
    if (d.text("ctmno").trimmed().isEmpty()) return;
    fill(d, customerFill(d.database(), d.text("ctmno")));
}

// Serves both document boxes. If a rental and a return are both named, the rental decides:
// entering a return then changes nothing, while entering a rental fills the customer again.
void fillFromDocument(fw::Document& d, bool fromReturn) {
    const QString tradeno = d.text("tradeno").trimmed(), rtradeno = d.text("rtradeno").trimmed();
    // A return fills only while no rental is named.
    if (fromReturn ? (!tradeno.isEmpty() || rtradeno.isEmpty()) : tradeno.isEmpty()) return;
    const CustomerFill c = customerOfDocument(d.database(), fromReturn ? QString() : tradeno, rtradeno);
    // Unlike a customer typed in directly, a document also brings its salesperson and department,
    // replacing what the header had.
    d.set("ctmno", c.ctmno);
    d.set("salesno", c.salesno);
    d.set("deptno", c.deptno);
    fill(d, c);
}

// Recomputes both sums from the cursors instead of adjusting the earlier ones, so it can run after
// any change, in any order and more than once.
void totals(fw::Document& d) {
    db::Cursor& h = d.header();
    if (h.eof()) return;
    h.setValue("totpay", cashInDecimal(paymentOf(h).total()));
    // Summed without moving the grid's current line.
    db::Cursor& l = d.lines();
    const int at = l.recno();
    const Decimal allocated = allocatedTotal(allocationsOf(l), d.settings<WriteOffSettings>().amountDecimals);
    // Reading the allocations moves the line cursor, so it is put back on the record noted before.
    // If that record can no longer be reached, the first line becomes current.
    if (!l.go(at)) l.goTop();
    h.setValue("tottpay", cashInDecimal(allocated));
}

// Runs the checks of a save before anything is written; false keeps the save from going on. The
// question about unequal totals comes first, so a receipt can still be refused after the user has
// agreed to the difference.
bool prepareSave(fw::Document& d) {
    db::Cursor& h = d.header();
    // The comparison below reads the totals from the header, so they must be brought up to date
    // first.
    totals(d);
    // The message appears only when the totals differ, because the second operand is not evaluated
    // otherwise. Any answer but yes stops the save, so a difference is allowed only when the user
    // confirms it.
    if (!h.field("totpay").equal(h.value("totpay"), h.value("tottpay")) &&
        msgbox(QStringLiteral("Y 沖帳總計不等於實際沖帳總額,是否繼續存檔")) != kYes)
        return false;
    // The lines are read again here, together with the header, so the refusal is judged on what is
    // about to be saved. An empty text means there is no objection.
    if (const QString why = writeOffRefusal(d.database(), writeOffOf(h, allocationsOf(d.lines())), d.settings<WriteOffSettings>(),
                                            env().date("_xtoday"));
        !why.isEmpty()) {
        msgbox(why);
        return false;
    }
    return true;
}

}  // namespace writeoffrules

// Refers into the static document specification, so the reference stays valid for the whole run.
const fw::EntrySpec& writeOffSpec() { return writeOffDocument().entry; }

// The lambda runs on the first call only; later calls, and each window opened, share the same
// specification. Nothing that depends on one window or on a changing setting may be fixed in it,
// which is why settings and dates are read inside the lambdas below.
const fw::DocumentSpec& writeOffDocument() {
    static const fw::DocumentSpec spec = [] {
        fw::EntrySpec s{
            .name = "rcashin",
            .caption = QStringLiteral("應收沖帳管理系統"),
            .header = kHeader,
            .details = {kLines},
            .key = "cashino",
            .keyCaption = QStringLiteral("沖帳序號"),
            .fields =
                {
                    {.name = "Text1",
                     .caption = QStringLiteral("沖帳日期"),
                     .source = kHeader + ".datadate",
                     .kind = FieldKind::Date,
                     .width = 10},
                    {.name = "Fgetkey2",
                     .caption = QStringLiteral("客戶代號"),
                     .source = kHeader + ".ctmno",
                     .kind = FieldKind::Key,
                     .column = 1,
                     .width = 10,
                     .props = {{"pshowform", "seekctm"},
                               {"pshowselect", "ctm"},
                               {"pshowkey", "ctmno"},
                               {"pshowrow", 4},
                               {"pshowcol", 20}},
                     .button = {.name = "Ctmbtn",
                                .caption = QStringLiteral("....."),
                                .tip = QStringLiteral("客戶資料查詢"),
                                .inputOnly = true}},
                    {.name = "Text2",
                     .caption = QStringLiteral("客戶名稱"),
                     .source = kHeader + ".ctmname",
                     .row = 0,
                     .column = 2,
                     .width = 24},
                    {.name = "Text3", .caption = QStringLiteral("電        話"), .source = kHeader + ".tel1", .row = 1},
                    {.name = "Text4",
                     .caption = QStringLiteral("行        動"),
                     .source = kHeader + ".mobtel",
                     .row = 1,
                     .column = 1},
                    keyBox("Fgetkey3", QStringLiteral("租車單號"), "tradeno", "seekroutp", "routp", "tradeno", 2, 0),
                    keyBox("Fgetkey4", QStringLiteral("還車單號"), "rtradeno", "seekretcar", "retcar", "tradeno", 2, 1),
                    keyBox("Fgetkey5", QStringLiteral("業　務"), "salesno", "seeksales", "sales", "salesno", 3, 0),
                    keyBox("Fgetkey6", QStringLiteral("部　門"), "deptno", "seekdept", "dept", "deptno", 3, 1),
                    keyBox("Fgetkey7", QStringLiteral("經辦代號"), "psalesno", "seeksales", "sales", "salesno", 1, 2),
                    {.name = "Text5",
                     .caption = QStringLiteral("經辦名稱"),
                     .source = kHeader + ".psalesno",
                     .kind = FieldKind::Lookup,
                     .row = 2,
                     .column = 2,
                     .width = 16,
                     .list = {"sales_cv", {"salesno", "salesname"}}},
                    paymentBox(kPayments[0], 4, 0),
                    paymentBox(kPayments[1], 4, 1),
                    paymentBox(kPayments[2], 4, 2),
                    paymentBox(kPayments[3], 5, 0),
                    paymentBox(kPayments[4], 5, 1),
                    paymentBox(kPayments[5], 5, 2),
                    paymentBox(kPayments[6], 6, 0),
                    paymentBox(kPayments[7], 6, 1),
                    paymentBox(kPayments[8], 6, 2),
                    {.name = "Text20",
                     .caption = QStringLiteral("收支單號"),
                     .source = kHeader + ".cashno",
                     .row = 3,
                     .column = 2,
                     .width = 15,
                     .props = {{"pshowonly", true}}},
                    // The payment total; on the row below, in the order of the grid's
                    // columns, the documents' total, their open total (shown while a
                    // receipt is added, never stored) and the line total the payment
                    // total must equal.
                    money("Text19", QStringLiteral("沖帳總計"), "totpay", 7, 0, true),
                    money("Text22", QStringLiteral("合    計"), "totamo", 8, 0, true),
                    {.name = "Text24",
                     .caption = QStringLiteral("目前未收"),
                     .kind = FieldKind::Lookup,
                     .row = 8,
                     .column = 1,
                     .width = 14},
                    money("Text23", QStringLiteral("本次沖帳"), "tottpay", 8, 2, true),
                    {.name = "Text21",
                     .caption = QStringLiteral("備        註"),
                     .source = kHeader + ".remark",
                     .kind = FieldKind::Memo,
                     .row = 9,
                     .props = {{"penablephrase", true}},
                     .span = 3},
                },
            .keyPicker = "seekrcashin",
            .grids = {{.source = kLines,
                       .columns = {{"tradeno",
                                    QStringLiteral("租車單號"),
                                    9,
                                    {{"pshowform", "seekroutp"}, {"pshowselect", "routp"}, {"pshowkey", "tradeno"}}},
                                   {"rtradeno",
                                    QStringLiteral("還車單號"),
                                    9,
                                    {{"pshowform", "seekretcar"}, {"pshowselect", "retcar"}, {"pshowkey", "tradeno"}}},
                                   documentColumn("tradedate", QStringLiteral("單據日期"), 9,
                                                  [](const DocumentFigures& f) { return QVariant(f.tradedate); }),
                                   documentColumn("amount", QStringLiteral("金額小計"), 9,
                                                  [](const DocumentFigures& f) { return cashInDecimal(f.amount); }),
                                   documentColumn("tax", QStringLiteral("稅金"), 7,
                                                  [](const DocumentFigures& f) { return cashInDecimal(f.tax); }),
                                   documentColumn("tamount", QStringLiteral("合計應收"), 9,
                                                  [](const DocumentFigures& f) { return cashInDecimal(f.tamount); }),
                                   documentColumn("balance", QStringLiteral("目前未收"), 9,
                                                  [](const DocumentFigures& f) { return cashInDecimal(f.balance); }),
                                   {"tdis", QStringLiteral("本次折讓"), 9, {}, 252},
                                   {"tpay", QStringLiteral("本次沖帳(含折讓)"), 12, {}, 252}},
                       .pbrowmark = "110000011"}},
            .views = {"sales_cv"},
            .query = "rcashinsfmt",
            .browse = "lookrcashibrs",
            .queryVariable = "cCashino",
            .queryBlanks = 0,
            .stayWhenNoneChosen = true,
            .tools = {{.name = "Fetchbtn",
                       .caption = QStringLiteral("代入未沖"),
                       .tip = QStringLiteral("代入客戶未沖帳單據"),
                       .outsideInput = kOnlyInInput},
                      {.name = "Allocbtn",
                       .caption = QStringLiteral("自動沖帳"),
                       .tip = QStringLiteral("依折讓及沖帳總計自動沖帳"),
                       .outsideInput = kOnlyInInput},
                      {.name = "Postbtn",
                       .caption = QStringLiteral("轉收支單"),
                       .tip = QStringLiteral("本沖帳單轉入收支單"),
                       .duringInput = QStringLiteral("W僅能在查詢狀態下執行")}},
            .helpBar = true,
        };
        fw::DocumentSpec d{
            .entry = s,
            // The number is taken at the save in every mode but the manual one.
            .number = fw::NumberSpec{.kind = DocumentKind::Receipt,
                                     .keyField = "cashino",
                                     .dateField = "datadate",
                                     .blankNumber = QStringLiteral("S 沖帳單號無法為空白,故不可存檔"),
                                     .blankRefused = fw::BlankNumber::ManualNew,
                                     .peekAtNew = fw::PeekAtNew::EveryTakenMode,
                                     .dateDefaultsToday = true,
                                     .focusAtNew = "datadate"},
            .settings = [] { return std::any(writeOffSettings()); },
            .onNew =
                [](fw::Document& d) {
                    // Read when the receipt is begun, so a program left running does not keep
                    // offering the date on which the specification was built.
                    d.set("datadate", env().date("_xtoday"));
                    for (const char* f : {"ctmno", "ctmname", "tel1", "mobtel"}) d.set(f, QString());
                },
            // Both totals follow every change of what they sum, so what is shown, asked
            // about and saved is always the sum as it stands.
            .derived = {{.fields = {"totpay", "tottpay"},
                         .dependsOn = {kLines, kLines + ".*"},
                         .rule = [](fw::Document& d, const QString&) { writeoffrules::totals(d); }}},
            .rules = {{.field = "ctmno", .rule = [](fw::Document& d, const QString&) { writeoffrules::fillFromCustomer(d); }},
                      {.field = "tradeno",
                       .rule = [](fw::Document& d, const QString&) { writeoffrules::fillFromDocument(d, false); }},
                      {.field = "rtradeno",
                       .rule = [](fw::Document& d, const QString&) { writeoffrules::fillFromDocument(d, true); }}},
            .pickers = {reservations::customerQuery()},
            .prepareSave = writeoffrules::prepareSave,
            .saveTexts = {.failed = QStringLiteral("S存檔不成功,請重存!"),
                          .continueAdding = QStringLiteral("Y存檔完成,是否繼續"),
                          .deleteQuestion = QStringLiteral("Y確定刪除本筆資料"),
                          .askAfterEdit = false},
        };
        // Completes the dependencies of the totals rule with the nine payment fields. It addresses
        // the rule by position, so another derived rule placed ahead of it would receive these
        // fields, and editing a payment would no longer update the totals.
        for (const PaymentBox& p : kPayments) d.derived.first().dependsOn << p.field;
        return d;
    }();
    return spec;
}

WriteOffForm::WriteOffForm(QWidget* parent) : DocumentForm(writeOffDocument(), parent) {
    // Taken once when the window is built. The visibility below, the postings and the rounding of
    // the open total all use this copy, so they stay consistent while the window is open.
    settings_ = document().settings<WriteOffSettings>();
    // The cash-book link and its button only where the add-on is on.
    for (const char* name : {"Text20", "LText20"})
        if (auto* w = form1()->findChild<QWidget*>(name)) w->setVisible(settings_.cashBook);
    // Needs the add-on and also posting set to 2, the choice of posting by button; under any other
    // choice the tool stays hidden.
    if (QAbstractButton* post = declaredButton("Postbtn")) post->setVisible(settings_.cashBook && settings_.posting == 2);
    bar()->button(fw::CmdMenu::Print)->setVisible(false);
    setFocusPath(7, "Form1.Text1");

    openTotalBox()->setToolTip(QStringLiteral("目前未收合計"));
    // The open total has no field behind it and belongs to adding only, so it starts hidden and
    // newDocument brings it up.
    showOpenTotal(false);

    // The postings read what the receipt moved as stored, under the save's lock.
    bar()->saveHooks.beforeWrite = [this](db::SaveContext& c) {
        db::Cursor& h = receipt();
        // Must happen before the row is written, because afterwards the old amounts are gone and
        // the postings could not take them back. A new receipt has no earlier state, and resetting
        // stored_ also clears what a previous save or deletion left there.
        stored_ = c.adding ? std::nullopt : storedWriteOff(c.db, h.text("cashino"));
        // Comes before the car list, which is built from the lines that remain, so both describe
        // the same set of documents.
        dropUnsettledLines(lines());
        h.setValue("carlist", carList(c.db, allocationsOf(lines())));
        // Replaced in the header before the write, so the row stores the masked form.
        h.setValue("cardno", maskedCardNumber(h.text("cardno")));
    };
    // Works from the cursors as beforeWrite left them and from the earlier receipt in stored_, so
    // it depends on that hook having run in the same save. The number it returns is only kept
    // here.
    bar()->saveHooks.postings = [this](db::SaveContext& c) {
        postedCashno_ =
            postWriteOffSave(c, stored_, writeOffOf(receipt(), allocationsOf(lines())), settings_, env().date("_xtoday"));
    };
    bar()->saveHooks.afterCommit = [this](db::SaveContext&) {
        // The posting wrote the entry's number onto the stored receipt.
        db::Cursor& h = receipt();
        // The header takes the number only once the transaction has gone through, so a save that
        // rolls back does not leave the window showing an entry that does not exist. Padding is
        // ignored, so an unchanged number does not touch the row.
        if (h.text("cashno").trimmed() != postedCashno_.trimmed()) {
            h.setValue("cashno", postedCashno_);
            h.acceptWrite();
        }
    };
    // Read while the receipt still exists; the postings that follow need its amounts to reverse
    // them. If no stored receipt is found, they do nothing.
    bar()->deleteHooks.beforeWrite = [this](db::SaveContext& c) { stored_ = storedWriteOff(c.db, receipt().text("cashino")); };
    bar()->deleteHooks.postings = [this](db::SaveContext& c) {
        if (stored_) postWriteOffDelete(c.db, *stored_);
    };

    // A handler of its own takes the place of the standard undo, so that is run explicitly first
    // and the open total is hidden afterwards.
    bar()->setHandler(fw::CmdMenu::Undo, [this] {
        bar()->runDefault(fw::CmdMenu::Undo);
        showOpenTotal(false);
    });
    rules({{"Fetchbtn", [this] { fetchOpenDocuments(); }}, {"Allocbtn", [this] { allocate(); }}, {"Postbtn", [this] {
                                                                                                      postByButton();
                                                                                                  }}});
    for (const PaymentBox& p : kPayments)
        if (*p.dialog) {
            const QString dialog = p.dialog;
            onButton(p.button, QString::fromUtf8(p.caption).remove(QChar(0x3000)), [this, dialog] { openDetail(dialog); });
        }
    // Covers the other ways out of adding, such as a completed save, so the open total does not
    // stay beside a receipt that is only being viewed.
    connect(this, &StdForm::modeChanged, this, [this](int mode) {
        if (mode != fw::kAdding) showOpenTotal(false);
    });
}

// Box and caption are switched together. The text is set on each call, even when hiding, so a box
// shown later does not carry the figure of an earlier receipt; callers set openTotal_ first.
void WriteOffForm::showOpenTotal(bool shown) {
    openTotalBox()->setText(openTotal_.toString(settings_.amountDecimals));
    openTotalBox()->setVisible(shown);
    control("LText24")->setVisible(shown);
}

void WriteOffForm::newDocument() {
    DocumentForm::newDocument();
    // The base class may return without having started a new receipt, so the mode is tested before
    // the open total is reset and shown.
    if (condflag() != fw::kAdding) return;
    openTotal_ = 0;
    showOpenTotal(true);
}

// ---------------------------------------------------------------- fetch and allocation

void WriteOffForm::fetchOpenDocuments() {
    // A value still being typed is not in the header yet, so it is committed before the numbers
    // are read. If it is not accepted, nothing is fetched and the lines stay.
    if (!fw::commitFocusedInput(this)) return;
    db::Cursor& h = receipt();
    db::Cursor& l = lines();
    if (!l.eof() && (!l.text("tradeno").trimmed().isEmpty() || !l.text("rtradeno").trimmed().isEmpty()) &&
        msgbox(QStringLiteral("Y此沖帳單已有資料,是否刪除重新抓入")) != kYes)
        return;
    // Without a rental, a return or a customer there is nothing to search by, so the existing
    // lines are kept.
    if (h.text("tradeno").trimmed().isEmpty() && h.text("rtradeno").trimmed().isEmpty() && h.text("ctmno").trimmed().isEmpty())
        return;
    const QVector<OpenDocument> docs = openDocuments(database(), h.text("tradeno"), h.text("rtradeno"), h.text("ctmno"));
    // totamo sums the full amounts and openTotal_ what is still unpaid. Two documents of 1000 and
    // 500, with 400 and 500 open, give 1500 and 900. Only totamo goes into the header.
    Decimal totamo;
    openTotal_ = 0;
    for (const OpenDocument& d : docs) {
        totamo += d.tamount;
        openTotal_ += d.balance();
    }
    h.setValue("totamo", cashInDecimal(totamo));
    // Deleting a row brings the next one up, so the loop has no skip; adding one would pass over
    // rows.
    for (l.goTop(); !l.eof();) l.deleteRow();
    for (const OpenDocument& d : docs) {
        // Only the document numbers are written. Date, amounts and balance are looked up by the
        // grid columns, and the discount and payment of each line are left to allocate or the
        // user.
        const Allocation a = d.line();
        l.append();
        l.setValue("tradeno", a.tradeno);
        l.setValue("rtradeno", a.rtradeno);
    }
    l.goTop();
    showOpenTotal(condflag() == fw::kAdding);
    // Writing through the cursor does not run the rules, so the change is reported once after all
    // lines are in place and the totals are then recomputed.
    changed({kLines});
}

// Spreads the discount and the payment total over the lines already in the grid, replacing any
// amounts entered there before. It does not fetch documents itself.
void WriteOffForm::allocate() {
    if (!fw::commitFocusedInput(this)) return;
    db::Cursor& h = receipt();
    db::Cursor& l = lines();
    const Payment payment = paymentOf(h);
    h.setValue("totpay", cashInDecimal(payment.total()));
    for (l.goTop(); !l.eof();) {
        // Lines naming neither document have no balance to settle and go first. The cursor moves
        // on by itself after a deletion, so only a kept line needs the skip.
        if (l.text("tradeno").trimmed().isEmpty() && l.text("rtradeno").trimmed().isEmpty()) l.deleteRow();
        else l.skip();
    }
    QVector<Allocation> rows = allocationsOf(l);
    QVector<Decimal> balances;
    balances.reserve(rows.size());
    // Balances are read now and stored in the order of the rows, because autoAllocate matches the
    // two lists by position.
    for (const Allocation& a : rows) balances.push_back(openBalance(database(), a));
    autoAllocate(rows, balances, payment.dispay, payment.total());
    int i = 0;
    // Row i belongs to the i-th line only because both were read from the top of the same cursor
    // after the blank lines were removed. Nothing between the reading and this loop may add,
    // delete or reorder lines.
    for (l.goTop(); !l.eof(); l.skip(), ++i) {
        l.setValue("tdis", cashInDecimal(rows[i].tdis));
        l.setValue("tpay", cashInDecimal(rows[i].tpay));
    }
    l.goTop();
    changed({kLines});
    lineGrid()->grid1()->setFocus(Qt::OtherFocusReason);
    lineGrid()->grid1()->activate(1, 8);
}

// ---------------------------------------------------------------- dialogs and the cash book

void WriteOffForm::openDetail(const QString& dialog) {
    // The dialog is opened over the header, so that is made the selected source first, whatever
    // was selected before.
    session().select(kHeader);
    // The dialog takes the window's mode: it edits only while a receipt is added or edited.
    fw::pickOverHeader(*this, dialog, {condflag()});
    // The cheque dialog changes the cheque amount: the total follows.
    for (const PaymentBox& p : kPayments)
        if (dialog == p.dialog) changed({p.field});
}

void WriteOffForm::postByButton() {
    db::Cursor& h = receipt();
    if (h.eof()) return;
    const PostingOutcome r =
        postWriteOffByButton(database(), h.text("cashino"), h.text("ctmno"), h.text("ctmname"), settings_, env().date("_xtoday"));
    // The posting works on the stored receipt by its number, so on success the window only has to
    // take over the entry number. On failure the header stays as it was, and the message is shown
    // in both cases.
    if (r.ok) {
        h.setValue("cashno", r.cashno);
        h.acceptWrite();
    }
    msgbox(r.message);
    refresh();
}

QWidget* openWriteOffForm(const QVariantList& args) { return fw::openWindowSet(new WriteOffForm, args, false); }

}  // namespace zv::receivables
