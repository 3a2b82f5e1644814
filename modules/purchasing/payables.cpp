/*
 * Enters, edits and deletes write-offs of supplier payables: a header of amounts paid, the
 * purchases they settle and the returns set against them. Static specs describe the fields, grids
 * and save rules, and the form built on them adds fetching open items, allocation, the cheque
 * window and cash book posting. Header and lines live in cursors of the form's session, which the
 * cheque window shares. A save first totals and prunes the lines, and its hooks then read the
 * stored rows before the write and hand old and new rows to the postings. The windows around the
 * document are registered by name at the end.
 */
#include "payables.h"

#include "modules/shared/currency.h"
#include "modules/goodslines/linerules.h"
#include "stockdocform.h"

#include "schema/st/st.h"
#include "services/db/rows.h"

#include "framework/controls/controls.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "framework/document/docparts.h"
#include "framework/controls/pickers.h"
#include "framework/registry/windowdeclarations.h"
#include "framework/controls/windowregistry.h"
#include "framework/windows/adjustforms.h"
#include "framework/windows/browsewindow.h"
#include "framework/controls/guard.h"
#include "framework/windows/keypickers.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace zv::purchasing {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

// The header cursor that the form's fields, the derived total and the cheque window are bound to.
// Both windows reach the same row through this name, so they must keep using one constant.
const QString kHeader = QStringLiteral("cashout_v");
// The amounts that add up to totpay. The list serves both as the summands in payableTotal and as
// the fields whose change triggers it, so a new part added here is summed and watched alike.
const QStringList kParts{"cashpay", "checkpay", "dispay", "prepay", "backpay"};

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }

fw::ColumnSpec col(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return {field, caption, width, {}, decimalsAt};
}

// Builds an amount field bound to the header. The shownOnly flag is for totpay, which payableTotal
// derives, so that nobody types over a value the next calculation replaces.
FieldSpec money(const QString& name, const QString& caption, const QString& field, int row, int column, bool shownOnly = false) {
    FieldSpec f{.name = name,
                .caption = caption,
                .source = kHeader + "." + field,
                .row = row,
                .column = column,
                .width = 14,
                .props = {{"pdecimalsat", 252}}};
    if (shownOnly) f.props.insert("pshowonly", true);
    return f;
}

// Builds a code field with its lookup: the picker to open, the table and the key column to check
// go in as properties. The names must match a registered picker and a table of the schema, as they
// are plain strings the compiler can't check.
FieldSpec key(const QString& name, const QString& caption, const QString& field, const char* picker, const char* table,
              const char* tableKey, int row, int column) {
    return {.name = name,
            .caption = caption,
            .source = kHeader + "." + field,
            .kind = FieldKind::Key,
            .row = row,
            .column = column,
            .width = 10,
            .props = {{"pshowform", picker}, {"pshowselect", table}, {"pshowkey", tableKey}, {"pshowrow", 4}, {"pshowcol", 20}}};
}

// A column of the line's document, read each time the cell is drawn.
fw::ColumnSpec documentColumn(const QString& name, const QString& caption, int width, const QString& table,
                              const QString& expression) {
    // Names ending in "date" or "no" get no decimals setting, the others are treated as amounts:
    // tradedate and otradeno give 0, tamount and balance give 252. A new text column with another
    // ending would be taken for an amount.
    fw::ColumnSpec c{name, caption, width, {}, name.endsWith("date") || name.endsWith("no") ? 0 : 252};
    const QString sql = QString("SELECT %1 FROM st.%2 WHERE tradeno = ? LIMIT 1").arg(expression, table);
    // The lambda runs long after this function has returned, so it captures its strings by value.
    // The SQL text is fixed per column and only the document number is bound, which lets the
    // cached statement be used again for every cell.
    c.shown = [sql, name, table](const db::Cursor& line) -> QVariant {
        if (line.text("tradeno").trimmed().isEmpty()) return QString();
        try {
            db::Statement& s = Runtime::instance().database()->cached(sql);
            s.bind(1, line.text("tradeno").trimmed());
            QVariant v;
            if (s.step()) {
                const db::TableDef& t = schema::stTable(table);
                // balance is an expression and not a column of its own, so it borrows the field
                // definition of tamount to be converted as an amount.
                const db::FieldDef& f = name == "balance" ? t.field("tamount") : t.field(name);
                v = s.columnAs(0, f);
            }
            // The statement is shared through the cache, so it is reset once its value is copied
            // out; left open, it would still hold its read when the next cell binds it.
            s.reset();
            return v;
        } catch (const db::DbError&) {
            // Another workstation's write holds the tables: the cell is drawn again after it.
            return QString();
        }
    };
    return c;
}

// Shared by the two tools that fill the lines, fetching and allocating. The posting tool has the
// opposite condition and its own text.
const QString kOnlyInInput = QStringLiteral("S 此功能只可在新增或修改狀態下使用");

}  // namespace

// Built once on the first call and then returned by reference, so the document spec and the window
// registration at the end work from the same description.
const fw::EntrySpec& payableWriteOffEntry() {
    static const fw::EntrySpec spec = [] {
        // Pieces with a button or many properties are built as locals first, then copied into the
        // field list below, where their position in the form is given by row and column.
        FieldSpec supplier = key("Fgetkey2", QStringLiteral("廠商代號"), "supno", "seeksup", "sup", "supno", 0, 1);
        supplier.button = {
            .name = "Scmdbtn1", .caption = QStringLiteral("....."), .tip = QStringLiteral("廠商資料查詢視窗"), .inputOnly = true};
        FieldSpec cheque = money("Text11", QStringLiteral("期票金額"), "checkpay", 3, 1);
        cheque.button = {.name = "Chkbtn", .caption = QStringLiteral("票據明細"), .tip = QStringLiteral("應付票據輸入視窗")};
        FieldSpec rate{.name = "Getkey10",
                       .caption = QStringLiteral("匯率NT$"),
                       .source = kHeader + ".exrate",
                       .row = 2,
                       .column = 1,
                       .width = 10,
                       .props = {{"inputMask", "99999.9999"}}};
        // Only tradeno, tdis and tpay belong to the line itself. The date, amount and balance are
        // read from the purchase when drawn, so they show its present state and aren't saved with
        // the write-off.
        fw::GridSpec purchases{
            .source = "cashotra_v",
            .columns =
                {{"tradeno",
                  QStringLiteral("進貨單號"),
                  11,
                  {{"pshowform", "seekinp"}, {"pshowselect", "inp"}, {"pshowkey", "tradeno"}, {"pshowrow", 4}, {"pshowcol", 5}}},
                 documentColumn("tradedate", QStringLiteral("進貨日期"), 10, "inp", "tradedate"),
                 documentColumn("tamount", QStringLiteral("進貨金額"), 12, "inp", "tamount"),
                 documentColumn("balance", QStringLiteral("目前未付額"), 12, "inp", "tamount - moneypay - discount"),
                 col("tdis", QStringLiteral("本筆折讓金額"), 12, 252),
                 col("tpay", QStringLiteral("沖帳總額(含折讓)"), 14, 252)},
            .pbrowmark = "100011",
            .page = 1};
        // The tick decides whether a return belongs to the write-off: unticked rows are dropped
        // before saving and are left out of the rows handed to the postings.
        fw::ColumnSpec offset = col("cashmark", QStringLiteral("是否沖帳"), 6);
        offset.check = true;
        fw::GridSpec returns{.name = "Xbrowse2",
                             .source = "cashotrb_v",
                             .columns = {{"tradeno",
                                          QStringLiteral("退貨單號"),
                                          11,
                                          {{"pshowform", "seekibp"},
                                           {"pshowselect", "inpback"},
                                           {"pshowkey", "tradeno"},
                                           {"pshowrow", 4},
                                           {"pshowcol", 5}}},
                                         documentColumn("tradedate", QStringLiteral("退貨日期"), 10, "inpback", "tradedate"),
                                         documentColumn("otradeno", QStringLiteral("進貨單號"), 11, "inpback", "otradeno"),
                                         documentColumn("pono", QStringLiteral("採購單號"), 11, "inpback", "pono"),
                                         documentColumn("tamount", QStringLiteral("退貨金額"), 12, "inpback", "tamount"),
                                         offset},
                             .pbrowmark = "100001",
                             .page = 2};
        // The order of details is binding: preparePayableSave takes lines(0) as the purchases and
        // lines(1) as the returns. The tool and button names are binding too, because the form's
        // constructor attaches its actions by them.
        return fw::EntrySpec{
            .name = "cashout",
            .caption = QStringLiteral("進貨應付沖帳管理系統"),
            .header = kHeader,
            .details = {"cashotra_v", "cashotrb_v"},
            .key = "cashino",
            .keyCaption = QStringLiteral("沖帳序號"),
            .fields =
                {
                    {.name = "Getkey1",
                     .caption = QStringLiteral("沖帳日期"),
                     .source = kHeader + ".datadate",
                     .kind = FieldKind::Date,
                     .width = 10},
                    supplier,
                    {.name = "Text3",
                     .caption = QStringLiteral("廠商名稱"),
                     .kind = FieldKind::Lookup,
                     .row = 0,
                     .column = 2,
                     .width = 24},
                    {.name = "Getkey8",
                     .caption = QStringLiteral("帳款月份"),
                     .source = kHeader + ".monthsec",
                     .row = 1,
                     .width = 10},
                    key("Fgetkey4", QStringLiteral("部門代號"), "deptno", "seekdept", "dept", "deptno", 1, 1),
                    {.name = "Combo1",
                     .caption = QStringLiteral("幣        別"),
                     .source = kHeader + ".curtype",
                     .kind = FieldKind::Combo,
                     .row = 2,
                     .list = {"cur_v", {"curtype", "exrate"}}},
                    rate,
                    money("Text10", QStringLiteral("本次付現"), "cashpay", 3, 0),
                    cheque,
                    money("Text12", QStringLiteral("折讓金額"), "dispay", 3, 2),
                    money("Text13", QStringLiteral("預付金額"), "prepay", 4, 0),
                    money("Text14", QStringLiteral("退貨金額"), "backpay", 4, 1),
                    money("Text15", QStringLiteral("沖帳總計"), "totpay", 4, 2, true),
                    {.name = "Text16",
                     .caption = QStringLiteral("備        註"),
                     .source = kHeader + ".remark",
                     .kind = FieldKind::Memo,
                     .row = 5,
                     .props = {{"penablephrase", true}},
                     .span = 3},
                },
            .keyPicker = "seekcashout",
            .grids = {purchases, returns},
            .pages = {QStringLiteral("進貨沖帳明細"), QStringLiteral("進退沖帳明細")},
            .views = {"cur_v"},
            .query = "cashoutsfmt",
            .browse = "lookcashobrs",
            .queryVariable = "cCashino",
            .queryBlanks = 0,
            .stayWhenNoneChosen = true,
            .linesTopAfterQuery = true,
            .tools = {{.name = "Fetchbtn",
                       .caption = QStringLiteral("代入帳款"),
                       .tip = QStringLiteral("按左鍵,可自動抓取未沖帳資料"),
                       .outsideInput = kOnlyInInput},
                      {.name = "Allocbtn",
                       .caption = QStringLiteral("自動沖帳"),
                       .tip = QStringLiteral("按左鍵,自動沖帳"),
                       .outsideInput = kOnlyInInput},
                      {.name = "Postbtn",
                       .caption = QStringLiteral("轉收支單"),
                       .tip = QStringLiteral("本沖帳單轉入收支單"),
                       .duringInput = QStringLiteral("S 此功能僅能在查詢狀態下使用")}},
            .helpTopic = "CH19",
        };
    }();
    return spec;
}

// Adds the parts unrounded and rounds only the sum. With 500 in cash, a cheque of 300, a discount
// of 50, no prepayment and returns of 150, totpay becomes 1000. The unnamed parameter is there to
// fit the signature of a derived-field rule.
void payableTotal(fw::Document& d, const QString&) {
    Decimal total;
    for (const QString& f : kParts) total += d.decimal(f);
    d.set("totpay", dec(total.round(d.settings<PayableSettings>().amountDecimals)));
}

// Recalculates totpay first, so the comparison doesn't depend on the last field having triggered
// its rule. A difference between it and the lines is only a question: answering yes saves anyway,
// any other answer returns false with the lines still untouched.
bool preparePayableSave(fw::Document& d) {
    payableTotal(d, {});
    const int decimals = d.settings<PayableSettings>().amountDecimals;
    db::Cursor& a = d.lines(0);
    Decimal settled;
    // Each line is rounded before it is added, so the sum is made of the amounts at the precision
    // the write-off works in. With totpay 1000 and lines of 600 and 400 no question appears; with
    // 600 and 300 it does.
    for (a.goTop(); !a.eof(); a.skip()) settled += a.decimal("tpay").round(decimals);
    if (settled != d.decimal("totpay") && msgbox(QStringLiteral("Y 沖帳總計不等於實際沖帳總額,是否繼續存檔")) != kYes)
        return false;
    // Only the purchases settled and the returns ticked are kept.
    for (a.goTop(); !a.eof();) {
        // The cursor moves on only when the row is kept. After deleteRow the next row is expected
        // to be current already, and an extra skip would let it escape the test.
        if (a.text("tradeno").trimmed().isEmpty() || a.decimal("tpay").isZero()) a.deleteRow();
        else a.skip();
    }
    a.goTop();
    db::Cursor& b = d.lines(1);
    for (b.goTop(); !b.eof();) {
        // A return carries no amount of its own here, so the tick takes the place of the tpay
        // test.
        if (b.text("tradeno").trimmed().isEmpty() || !b.flag("cashmark")) b.deleteRow();
        else b.skip();
    }
    b.goTop();
    return true;
}

// Joins the entry description with numbering, defaults, the total rule and the save texts. Like
// the entry it is a single static object, so everything in it must hold for each form opened;
// per-form state belongs in the form.
const fw::DocumentSpec& payableWriteOffSpec() {
    static const fw::DocumentSpec spec{
        .entry = payableWriteOffEntry(),
        .number = fw::NumberSpec{.kind = DocumentKind::ApWriteOff,
                                 .keyField = "cashino",
                                 .dateField = "datadate",
                                 .blankNumber = QStringLiteral("S 沖帳單號無法為空白,故不可存檔"),
                                 .blankRefused = fw::BlankNumber::NotTaken},
        .settings =
            [] {
                // Packed into std::any, so the type stored here must be exactly the one the
                // readers name in settings<PayableSettings>().
                return std::any(PayableSettings{sysmark::amountDecimals().toInt(), sysmark::postingAccount().trimmed()});
            },
        .onNew =
            [](fw::Document& d) {
                // A new write-off starts with today's date and the local currency, whose rate
                // against itself is 1.
                d.set("datadate", env().date("_xtoday"));
                d.set("curtype", localCurrency());
                d.set("exrate", dec(1));
            },
        .derived = {{.fields = {"totpay"}, .dependsOn = kParts, .rule = payableTotal}},
        // A supplier entered needs no rule of its own: its name shows with the refresh after it.
        .rules = {{"supno", [](fw::Document&, const QString&) {}}},
        .pickers = {supplierQuery()},
        .prepareSave = preparePayableSave,
        .saveTexts = {.failed = QStringLiteral("S存檔不成功,請重存!"),
                      .continueAdding = QStringLiteral("Y存檔完成,是否繼續"),
                      .deleteQuestion = QStringLiteral("Y確定刪除本筆資料"),
                      .askAfterEdit = false},
    };
    return spec;
}

// Copies the settings its hooks need, hides what the system settings switch off, then installs the
// save and delete hooks and the button actions. The hooks pass data to each other through stored_
// and entry_, which are filled before a write and used by the postings after it.
PayableWriteOffForm::PayableWriteOffForm(QWidget* parent) : DocumentForm(payableWriteOffSpec(), parent) {
    amountDecimals_ = document().settings<PayableSettings>().amountDecimals;
    account_ = document().settings<PayableSettings>().account;
    setNumberMasks();
    // The labels carry the control name with an L in front and have to be hidden along with their
    // fields, or a caption would stand beside an empty place.
    const bool currencyShown = sysmark::documentCurrency() == "1";
    for (const char* name : {"Combo1", "LCombo1", "Getkey10", "LGetkey10"})
        if (QWidget* w = control(name)) w->setVisible(currencyShown);
    // The button needs both settings: the cash book switched on and receiptPosting at "2". It
    // stays hidden if either differs.
    if (QAbstractButton* post = declaredButton("Postbtn"))
        post->setVisible(sysmark::cashBookOn() == "1" && sysmark::receiptPosting() == "2");
    bar()->button(fw::CmdMenu::Print)->setVisible(false);

    // The old state has to be read before the write replaces it, since the postings need it to
    // work out what changed. A new write-off has neither stored rows nor a cash entry, so both are
    // emptied, which also clears what an earlier save left in them.
    bar()->saveHooks.beforeWrite = [this](db::SaveContext& c) {
        const QString cashino = payment().text("cashino");
        stored_ = c.adding ? WriteOffRows{} : storedWriteOff(c.db, cashino);
        entry_ = c.adding ? QString() : cashbook::entryOf(c.db, cashbook::CashSource::SupplierPayment, cashino);
    };
    // Passes the rows as they were and as they are now. If a purchase was settled with 300 and now
    // has 200, both figures arrive and the change can be taken from them. Questions raised on the
    // way go through the save context.
    bar()->saveHooks.postings = [this](db::SaveContext& c) {
        replaceWriteOff(
            c.db, stored_, currentRows(), [&c](const QString& q) { c.confirm(q); }, amountDecimals_);
        // A posted entry follows its write-off, so the cash book never books what was changed.
        if (!entry_.isEmpty())
            if (auto p = supplierPaymentPosting(c.db, payment().text("cashino"), account_, cashbook::PostingTrigger::AtSave))
                cashbook::updateCashEntry(c.db, entry_, *p);
    };
    // Deletion needs the stored rows and the cash entry for the same reason as saving, and must
    // fetch them while the write-off can still be read.
    bar()->deleteHooks.beforeWrite = [this](db::SaveContext& c) {
        const QString cashino = payment().text("cashino");
        stored_ = storedWriteOff(c.db, cashino);
        entry_ = cashbook::entryOf(c.db, cashbook::CashSource::SupplierPayment, cashino);
    };
    // The empty second set means that nothing is settled any more, so the whole stored effect is
    // to be taken back.
    bar()->deleteHooks.postings = [this](db::SaveContext& c) {
        replaceWriteOff(c.db, stored_, {});
        // The entry goes with the write-off it booked.
        cashbook::deleteCashEntry(c.db, entry_);
    };

    // The keys are the control names given in the entry description. Renaming a button there
    // without changing it here would part it from its action.
    rules({{"Fetchbtn", [this] { fetchOpenItems(); }},
           {"Allocbtn", [this] { allocate(); }},
           {"Postbtn", [this] { postByButton(); }},
           {"Chkbtn", [this] { openCheque(); }}});
    // The activated signal comes only from a choice by the user, not from the program setting the
    // box, so showing a stored write-off doesn't rewrite its currency or rate.
    if (auto* currency = qobject_cast<QComboBox*>(control("Combo1")))
        fw::onAction(currency, &QComboBox::activated, this, [this, currency] {
            db::Cursor& h = payment();
            if (!inputAllowed() || h.eof()) return;
            // The list shows the rate beside the code, so only the first three characters are
            // kept: a text starting with "USD" stores "USD" whatever follows.
            h.setValue("curtype", currency->currentText().left(3).trimmed());
            // The rate on file is taken only while exrate is zero. Any other rate stays, and a
            // code without a row leaves the zero in place.
            if (h.decimal("exrate").isZero())
                if (auto r = currencyRate(database(), h.text("curtype"))) h.setValue("exrate", dec(*r));
            refresh();
        });
    fw::fillWhenEnteredEmpty(*this, {"Getkey1"}, {});
    // The supplier name has no source of its own, so it is filled after each refresh. Code that
    // changes supno in the header must call refresh() for the name to follow.
    connect(this, &StdForm::refreshed, this, [this] { showSupplierName(); });
}

// Without a header row or a supplier code the lookup is skipped and the box is cleared, so the
// name of the record shown before doesn't linger. A code not found gives an empty list and ends
// the same way.
void PayableWriteOffForm::showSupplierName() {
    const db::Cursor& h = payment();
    const QString supno = h.eof() ? QString() : h.text("supno");
    const QVariantList v =
        supno.trimmed().isEmpty() ? QVariantList{} : fw::recordFields(database(), "sup", {"supno"}, {supno}, {"supname"});
    if (QLineEdit* b = lineEdit("Text3")) b->setText(v.value(0).toString().trimmed());
}

// Without a header row there is nothing to total, and setting totpay would have no row to go to.
void PayableWriteOffForm::recomputeTotal() {
    if (!payment().eof()) payableTotal(document());
}

// Collects the settlement from the line cursors in the form the postings take. Although const, it
// moves both cursors and leaves them at the top, so a caller that needs its row position must
// restore it. Purchases are taken as they stand, returns only when ticked.
WriteOffRows PayableWriteOffForm::currentRows() const {
    WriteOffRows out;
    db::Cursor& a = purchaseLines();
    for (a.goTop(); !a.eof(); a.skip()) out.purchases.push_back({a.text("tradeno"), a.decimal("tdis"), a.decimal("tpay")});
    a.goTop();
    db::Cursor& b = returnLines();
    for (b.goTop(); !b.eof(); b.skip())
        if (b.flag("cashmark")) out.returns << b.text("tradeno");
    b.goTop();
    return out;
}

// ---------------------------------------------------------------- open items and allocation

void PayableWriteOffForm::fetchOpenItems() {
    // Supplier, month or currency may still sit in the box being typed in. Committing it first
    // makes the filter see what is on the screen; if that fails, nothing is fetched.
    if (!fw::commitFocusedInput(this)) return;
    db::Cursor& h = payment();
    db::Cursor& a = purchaseLines();
    db::Cursor& b = returnLines();
    a.goTop();
    // Only the first purchase line is tested. A blank starting line counts as no data and is
    // replaced without a question; otherwise anything but yes leaves the lines as they are.
    if (!a.eof() && !a.text("tradeno").trimmed().isEmpty() &&
        msgbox(QStringLiteral("Y此沖帳單已有資料,是否刪除重新抓入")) != kYes)
        return;
    // The settings decide whether the currency takes part in the selection. An empty month is
    // passed on as an empty string.
    const OpenItemFilter filter{.monthsec = h.text("monthsec").trimmed(),
                                .byCurrency = sysmark::documentCurrency() == "1",
                                .curtype = h.text("curtype").left(3),
                                .localCurrency = localCurrency()};
    // Both lists are read before any line is deleted, so a read that throws leaves the present
    // lines standing.
    const QVector<OpenPurchase> purchases = openPurchases(database(), h.text("supno"), filter);
    const QVector<OpenReturn> returns = openReturns(database(), h.text("supno"), filter);
    for (a.goTop(); !a.eof();) a.deleteRow();
    for (b.goTop(); !b.eof();) b.deleteRow();
    // Only the document numbers are copied: the grid reads dates and amounts from the documents.
    // The settled amounts are left to allocate() or to the user.
    for (const OpenPurchase& p : purchases) {
        a.append();
        a.setValue("tradeno", p.tradeno);
    }
    for (const OpenReturn& r : returns) {
        b.append();
        b.setValue("tradeno", r.tradeno);
    }
    a.goTop();
    b.goTop();
    refresh();
    // The cash amount comes next because the header amounts must be known before they can be
    // spread over the lines.
    if (QLineEdit* cash = lineEdit("Text10")) cash->setFocus(Qt::OtherFocusReason);
}

// Runs only while a write-off is being added; in any other state it returns without touching the
// lines. It works in three steps: gather each line's balance, let autoAllocate change the rows,
// write them back.
void PayableWriteOffForm::allocate() {
    if (condflag() != fw::kAdding || !fw::commitFocusedInput(this)) return;
    db::Cursor& h = payment();
    db::Cursor& a = purchaseLines();
    QVector<AllocationRow> rows;
    for (a.goTop(); !a.eof(); a.skip()) {
        const QVariantList v =
            fw::recordFields(database(), "inp", {"tradeno"}, {a.text("tradeno")}, {"tamount", "moneypay", "discount"});
        // The open balance is calculated as in the grid's balance column: a purchase of 1000 with
        // 600 paid and 50 discounted leaves 350. A line whose purchase isn't found counts as 0 but
        // still gets a row, which keeps the positions aligned.
        const Decimal balance = v.isEmpty() ? Decimal(0) : v[0].value<Decimal>() - v[1].value<Decimal>() - v[2].value<Decimal>();
        rows.push_back({balance, a.decimal("tdis"), a.decimal("tpay")});
    }
    // The rows are changed in place, with the header's discount and the grand total as the amounts
    // to spread. totpay already contains dispay, so the two must not be added together.
    autoAllocate(rows, h.decimal("dispay"), h.decimal("totpay"));
    int i = 0;
    // rows[i] fits the current line only because both passes run from the top in the same order
    // over the same number of lines. A condition that skips lines in one loop must go into the
    // other as well.
    for (a.goTop(); !a.eof(); a.skip(), ++i) {
        a.setValue("tdis", dec(rows[i].tdis));
        a.setValue("tpay", dec(rows[i].tpay));
    }
    a.goTop();
    refresh();
    lineGrid()->grid1()->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- save

// ---------------------------------------------------------------- cheque and cash book

void PayableWriteOffForm::openCheque() {
    if (payment().eof()) return;
    fw::pickOverHeader(*this, "cashckot", {condflag()});
    refresh();
}

// Posts the stored write-off to the cash book on request. The Button trigger tells
// supplierPaymentPosting apart from a call made while saving; when it yields no posting, nothing
// happens and no message appears.
void PayableWriteOffForm::postByButton() {
    db::Cursor& h = payment();
    if (h.eof()) return;
    const auto p = supplierPaymentPosting(database(), h.text("cashino"), account_, cashbook::PostingTrigger::Button);
    if (!p) return;
    const cashbook::PostingOutcome r = cashbook::postCashEntryByButton(
        database(), *p, {.manualNumbering = sysmark::cashBookNumbering() == "1"}, &cashbook::takeCashBookNumber,
        {.posted = QStringLiteral("S拋轉成功!"), .failed = QStringLiteral("S拋轉不成功,請重拋!")});
    msgbox(r.message);
    refresh();
}

QWidget* openPayableWriteOffForm(const QVariantList& args) { return fw::openWindowSet(new PayableWriteOffForm, args, false); }

// ---------------------------------------------------------------- the cheque window and the lists

namespace {

// Builds the window for the cheque details of the header row. It has no record of its own: the
// boxes are bound to the caller's header, so the values are stored when the write-off is saved.
std::unique_ptr<fw::PickWindow> makeChequeWindow(const QVariantList& args, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("cashckot", QStringLiteral("應付票據輸入視窗"), false, parent);
    fw::StdForm* f = w->form();
    const int mode = args.value(0).toInt();
    // Adding and editing both become editing, because the header row already exists and is only
    // changed here. Any other state, or a missing argument read as 0, follows the same comparison
    // and leaves the window idle unless it equals one of the two.
    f->setCondflag(mode == fw::kAdding || mode == fw::kEditing ? fw::kEditing : fw::kIdle);
    auto* grid = new QGridLayout(w->form1());
    struct Box {
        const char* caption;
        const char* field;
    };
    // The order sets both the place and the control name: checkno is Text1 in grid row 0 and
    // pcashdate is Text7 in row 6. The check box then takes row 7 and the confirm button row 8, so
    // inserting a box renames those after it.
    const Box boxes[] = {{"票據號碼", "checkno"},      {"兌現日期", "cashdate"}, {"票面金額", "checkpay"},
                         {"付款銀行", "paybank"},      {"付票日期", "paydate"},  {"預計兌現天數", "cashday"},
                         {"預估兌現日期", "pcashdate"}};
    int row = 0;
    fw::BoundLineEdit* cashday = nullptr;
    for (const Box& b : boxes) {
        auto* box = new fw::BoundLineEdit(w->form1(), QString("Text%1").arg(row + 1));
        box->setControlSource(kHeader + "." + b.field);
        // The expected date is calculated by the handler below and therefore can't be typed.
        if (QString(b.field) == "pcashdate") box->pshowonly = true;
        if (QString(b.field) == "checkpay") box->pdecimalsat = 252;
        // Kept for the handler below, which needs this box; removing cashday from the table would
        // leave the pointer null.
        if (QString(b.field) == "cashday") cashday = box;
        grid->addWidget(new QLabel(QString::fromUtf8(b.caption), w->form1()), row, 0);
        grid->addWidget(box, row++, 1);
    }
    auto* outplace = new fw::ChkBox(w->form1(), "Check1");
    outplace->setText(QStringLiteral("外        地"));
    outplace->setControlSource(kHeader + ".outplace");
    grid->addWidget(outplace, row++, 1);
    // The expected cashing date follows the cashing date and the days to it.
    fw::onAction(cashday, &QLineEdit::editingFinished, w.get(), [f] {
        db::Cursor* h = f->session().cursor(kHeader);
        if (!h || h->eof() || !f->inputAllowed() || !h->date("cashdate").isValid()) return;
        // A cashing date of 10 March with 5 days gives 15 March. Without a valid cashing date the
        // handler has returned before this, and the stored date stays as it was.
        f->storeValue(kHeader + ".pcashdate", h->date("cashdate").addDays(h->decimal("cashday").toInt64()));
        f->refresh();
    });
    // The raw pointer remains good after the unique_ptr is returned, because moving the owner
    // doesn't move the window itself.
    fw::PickWindow* dialog = w.get();
    auto* confirm = fw::confirmButton(w->form1());
    fw::onAction(confirm, &QAbstractButton::clicked, dialog, [f, dialog] {
        // The box being typed in is committed first, so its value reaches the header before the
        // window closes. If that fails, the window stays open for correction.
        if (fw::commitFocusedInput(f)) dialog->finish();
    });
    grid->addWidget(confirm, row, 1, Qt::AlignRight);
    f->refresh();
    return w;
}

}  // namespace

// Makes the windows known under the names other specs use as strings: seekcashout, cashoutsfmt and
// lookcashobrs in the entry description, lookcashout in the query window, and cashckot in
// openCheque. A name changed on one side only would no longer be found.
void registerPayableWindows() {
    using fw::Match;
    using fw::SortChoice;
    const QString number = QStringLiteral("沖帳單號");
    fw::registerPicker("cashckot", &makeChequeWindow);
    fw::registerKeyPicker({{"seekcashout",
                            QStringLiteral("付款沖帳查詢"),
                            "cashout_sv",
                            {col("cashino", QStringLiteral("沖款單號")), col("datadate", QStringLiteral("沖帳日期")),
                             col("supno", QStringLiteral("廠商代號")), col("supname", QStringLiteral("廠  商  名  稱"), 24),
                             col("totpay", QStringLiteral("沖抵帳款額"), 14, 252)}},
                           "stdforms",
                           true,
                           {supplierName()}});
    // The supplier name isn't a column of the write-off, so supplierName() supplies it as a
    // derived column, as it does for the key picker and the browse window.
    fw::registerResultList(
        {.name = "lookcashout",
         .caption = QStringLiteral("付款沖帳瀏覽視窗"),
         .columns = {col("cashino", QStringLiteral("付款單號")), col("datadate", QStringLiteral("沖帳日期")),
                     col("supno", QStringLiteral("廠商代號")), col("supname", QStringLiteral("廠  商  名  稱"), 24),
                     col("totpay", QStringLiteral("沖帳金額"), 14, 252)},
         .quitAnswer = QString(10, ' '),
         .derived = {supplierName()}});
    // The chosen number travels in cCashino, the variable the entry description names as
    // queryVariable and the browse window uses too. Leaving this window answers "NOSHOW" padded to
    // ten characters, while the result list answers ten blanks, so the two exits can be told
    // apart.
    fw::registerQueryWindow({.name = "cashoutsfmt",
                             .caption = QStringLiteral("付款沖帳查詢處理"),
                             .table = "cashout",
                             .key = "cashino",
                             .variable = "cCashino",
                             .keyCaption = number,
                             .keyPicker = "seekcashout",
                             .keyCapitals = false,
                             .criteria = {{QStringLiteral("廠商代號"), "supno", 10, Match::Equals, "seeksup", "sup", "supno"}},
                             .lock = fw::QuerySpec::Lock::KeyLocksCriteria,
                             .keyFillsCriteria = true,
                             .rangeField = "datadate",
                             .rangeHeading = QStringLiteral("查詢沖帳日期範圍"),
                             .rangeFrom = QStringLiteral("從:"),
                             .rangeTo = QStringLiteral("至:"),
                             .rangeFromToday = true,
                             .order = {"datadate"},
                             .resultList = "lookcashout",
                             .alwaysList = true,
                             .windowQuit = QStringLiteral("NOSHOW    ")});
    fw::ColumnSpec outplace = col("outplace", QStringLiteral("外地"), 4);
    outplace.check = true;
    // The supplier's name is looked up per row, so no index can order by it: it is not offered.
    fw::registerBrowseWindow({"lookcashobrs",
                              "stdforms",
                              QStringLiteral("應付沖帳資料瀏覽"),
                              "cashout",
                              {col("cashino", number),
                               col("datadate", QStringLiteral("沖帳日期")),
                               col("supno", QStringLiteral("廠商代號")),
                               col("supname", QStringLiteral("廠商名稱"), 24),
                               col("monthsec", QStringLiteral("帳款月份")),
                               col("curtype", QStringLiteral("幣別"), 4),
                               col("exrate", QStringLiteral("匯率"), 8),
                               col("cashpay", QStringLiteral("本次付現"), 12, 252),
                               col("checkpay", QStringLiteral("期票"), 12, 252),
                               col("dispay", QStringLiteral("折讓"), 12, 252),
                               col("prepay", QStringLiteral("預付"), 12, 252),
                               col("backpay", QStringLiteral("退貨"), 12, 252),
                               col("totpay", QStringLiteral("沖帳總計"), 12, 252),
                               col("checkno", QStringLiteral("支票號碼")),
                               col("paydate", QStringLiteral("付票日期")),
                               col("cashdate", QStringLiteral("兌現日期")),
                               col("paybank", QStringLiteral("付款銀行"), 20),
                               col("cashday", QStringLiteral("預估兌現天數"), 6),
                               col("pcashdate", QStringLiteral("預估兌現日")),
                               outplace},
                              {supplierName()},
                              {{number, "cashino"},
                               {QStringLiteral("沖帳日期"), "datadate", SortChoice::DateText},
                               {QStringLiteral("廠商代號"), "supno"},
                               {QStringLiteral("帳款月份"), "monthsec"},
                               {QStringLiteral("支票號碼"), "checkno"}},
                              QStringLiteral("速        查"),
                              "cCashino"});
    fw::registerAdjustWindow({"scr_cashout", QStringLiteral("應付沖帳管理調整劃面"), {QStringLiteral("欄位名稱調整(Screen)")}});
    // Registered with the same entry description the form's document is built from, so what is
    // known about the window by name and what it shows can't drift apart.
    fw::registerEntryWindow(payableWriteOffEntry(), &openPayableWriteOffForm);
}

}  // namespace zv::purchasing
