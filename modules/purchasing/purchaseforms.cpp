/*
 * Defines the purchase and the purchase return as two variants of one stock document. For each, an
 * entry spec lays out boxes, grid and tools, and a document spec joins it with a kind record, a
 * settings reader and a delete check; the form is constructed from that document spec. Buttons
 * that bring in many lines rewrite the line cursor directly, number it from 1 and then call
 * changed() once with its name. Specs are function-local statics, built at the first call and
 * shared by the windows opened after it.
 */
#include "purchaseforms.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "framework/controls/pickers.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/guard.h"
#include "framework/windows/resultlist.h"

#include "services/changelog.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>

namespace zv::purchasing {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

// Wraps a Decimal for setValue() and Document::set(), which are given QVariants here. The
// renumbering loops pass a plain int, which becomes a Decimal on the way in, so line_no is written
// in the same type as the quantities.
QVariant formDecimal(const Decimal& d) { return QVariant::fromValue(d); }

const QStringList kTaxKinds{QStringLiteral("三聯"), QStringLiteral("二聯"), QStringLiteral("零稅")};

// The header boxes both documents share, over their header view.
struct HeaderBoxes {
    // The view's name without a dot, since the builders below add it: "inp_v" with field
    // "tradedate" gives the source "inp_v.tradedate". It has to be the same view the entry spec
    // names as its header.
    QString header;
    FieldSpec box(const QString& name, const QString& caption, const QString& field, int row, int column, int width = 0,
                  FieldKind kind = FieldKind::Text) const {
        // Designated initialisers must follow the order in which FieldSpec declares its members,
        // here and in the other specs; swapping two of them does not compile.
        return {.name = name,
                .caption = caption,
                .source = header + "." + field,
                .kind = kind,
                .row = row,
                .column = column,
                .width = width};
    }
    // Builds on box() but always as an Input field with phrases enabled. A span of 2 takes two
    // columns, so the purchase's address at column 0 leaves column 2 for the delivery method on
    // the same row.
    FieldSpec phrase(const QString& name, const QString& caption, const QString& field, int row, int column, int width,
                     int span = 1) const {
        FieldSpec f = box(name, caption, field, row, column, width, FieldKind::Input);
        f.props = {{"penablephrase", true}};
        f.span = span;
        return f;
    }
    // The picker is the window that looks a code up, while table and tableKey name the register
    // and column the code belongs to. The two are independent: supplier() pairs "seeksup" with
    // table "sup", the return's purchase box "seekinp" with "inp".
    FieldSpec key(const QString& name, const QString& caption, const QString& field, const char* picker, const char* table,
                  const char* tableKey, int row, int column) const {
        return {
            .name = name,
            .caption = caption,
            .source = header + "." + field,
            .kind = FieldKind::Key,
            .row = row,
            .column = column,
            .width = 10,
            .props = {{"pshowform", picker}, {"pshowselect", table}, {"pshowkey", tableKey}, {"pshowrow", 4}, {"pshowcol", 5}}};
    }
    // Has no source, so nothing typed or shown here is stored with the document. The supplier's
    // name, contact and telephones use it, and their text has to be put in by control name.
    FieldSpec figure(const QString& name, const QString& caption, int row, int column, int width) const {
        return {.name = name, .caption = caption, .kind = FieldKind::Lookup, .row = row, .column = column, .width = width};
    }
    FieldSpec money(const QString& name, const QString& caption, const QString& field, int row, int column,
                    bool shownOnly) const {
        // The width is fixed at 14 for all amounts. Props are assigned as a whole before pshowonly
        // is inserted; the other way round the assignment would wipe the mark out.
        FieldSpec f = box(name, caption, field, row, column, 14);
        f.props = {{"pdecimalsat", 252}};
        if (shownOnly) f.props.insert("pshowonly", true);
        return f;
    }
    // The supplier box and its query button, with the button's tip.
    FieldSpec supplier(int row, const QString& tip) const {
        // Starts from key() and then overwrites its pshowcol of 5 with 20. The button is marked
        // inputOnly, so unlike the tools that carry an outsideInput message it has no text for a
        // click outside input.
        FieldSpec f = key("Fgetkey2", QStringLiteral("廠商代號"), "supno", "seeksup", "sup", "supno", row, 0);
        f.props.insert("pshowcol", 20);
        f.button = {.name = "Scmdbtn1", .caption = QStringLiteral("....."), .tip = tip, .inputOnly = true};
        return f;
    }
    FieldSpec warehouse(const QString& caption, int row, int column) const {
        // The choices come from stock_v, as those of currency() come from cur_v; both entry specs
        // therefore list the two views under views, and a new window using these boxes needs them
        // there too.
        return {.name = "Combo2",
                .caption = caption,
                .source = header + ".stno",
                .kind = FieldKind::Combo,
                .row = row,
                .column = column,
                .list = {"stock_v", {"stno", "stname"}}};
    }
    FieldSpec currency(int row, int column) const {
        return {.name = "Combo1",
                .caption = QStringLiteral("幣        別"),
                .source = header + ".curtype",
                .kind = FieldKind::Combo,
                .row = row,
                .column = column,
                .list = {"cur_v", {"curtype", "exrate"}}};
    }
    FieldSpec rate(int row, int column) const {
        FieldSpec f = box("Getkey10", QStringLiteral("匯率NT$"), "exrate", row, column, 10);
        // The mask allows five digits before the point and four after it, so 99999.9999 is the
        // highest rate that can be typed.
        f.props = {{"inputMask", "99999.9999"}};
        return f;
    }
    FieldSpec taxKinds(const QString& caption, int row, int column) const {
        return {.name = "Opkey1",
                .caption = caption,
                .source = header + ".taxmark",
                .kind = FieldKind::Option,
                .row = row,
                .column = column,
                .options = kTaxKinds};
    }
};

const QString kFormOnlyInInput = QStringLiteral("S 此功能只可在新增或修改狀態下使用");

// The line grid's columns; F5 in the line number goes to the account month, and
// with `onlyThatKey` no other function key acts there.
QVector<fw::ColumnSpec> lineColumns(QVector<fw::ColumnSpec> columns, bool onlyThatKey) {
    // Needs at least one column, and takes the first to be the line number. The list is passed by
    // value, so the changes touch only the copy that is returned.
    columns[0].functionKeys = {{Qt::Key_F5, "Form1.Getkey8"}};
    columns[0].onlyOwnFunctionKeys = onlyThatKey;
    return columns;
}

// Shared by both windows, so the name Scmdbtn4 must stay free of other uses in either spec. Rules
// are tied to tools by such names, as the forms do with Scmdbtn3 and Scmdbtn2.
fw::ButtonSpec convertButton() {
    return {.name = "Scmdbtn4",
            .caption = QStringLiteral("含稅轉未稅"),
            .tip = QStringLiteral("將單價含稅轉未稅"),
            .outsideInput = kFormOnlyInInput};
}

}  // namespace

// ---------------------------------------------------------------- the purchase

const fw::EntrySpec& purchaseSpec() {
    static const fw::EntrySpec spec = [] {
        // The header view is given twice, here for the sources of the boxes and below as the
        // spec's header; the two must agree or the boxes point at another view.
        const HeaderBoxes b{"inp_v"};
        FieldSpec address = b.phrase("Getkey4", QStringLiteral("交貨地址"), "addresss", 3, 0, 40, 2);
        address.button = {.name = "Addrbtn1",
                          .caption = "...",
                          .tip = QStringLiteral("按此鈕將出現地址輸入法"),
                          .picker = "getaddr",
                          .inputOnly = true};
        // Tax is the one amount left open to typing, which the false stands for; subtotal and
        // total are shown only. The right click its tip speaks of is tied to taxRate() in
        // purchaseDocument().
        FieldSpec tax = b.money("Stextbox1", QStringLiteral("營業稅"), "tax", 8, 1, false);
        tax.props.insert("toolTip", QStringLiteral("按右鍵可自行輸入稅率"));
        // The document number is not among the fields: key and keyCaption describe it. Rows and
        // columns count from 0, and a moved box must not land on a place that another box or its
        // span already takes.
        return fw::EntrySpec{
            .name = "input",
            .caption = QStringLiteral("廠商進貨資料管理系統"),
            .ownSession = false,
            .header = "inp_v",
            .details = {"ipitem_v"},
            .key = "tradeno",
            .keyCaption = QStringLiteral("進貨單號"),
            .fields =
                {
                    b.box("Getkey1", QStringLiteral("進貨日期"), "tradedate", 0, 0, 10, FieldKind::Date),
                    b.box("Getkey2", QStringLiteral("發票號碼"), "recpno", 0, 1, 10),
                    b.phrase("Getkey9", QStringLiteral("單據類別"), "tkindno", 0, 2, 10),
                    b.supplier(1, QStringLiteral("按右鍵可查詢廠商資料")),
                    b.figure("Text3", QStringLiteral("廠商名稱"), 1, 1, 24),
                    b.figure("Text4", QStringLiteral("聯  絡 人"), 1, 2, 12),
                    b.figure("Text5", QStringLiteral("電        話"), 2, 0, 24),
                    b.figure("Text6", QStringLiteral("行動電話"), 2, 1, 14),
                    b.box("Getkey8", QStringLiteral("帳款月份"), "monthsec", 2, 2, 10),
                    address,
                    b.phrase("Getkey7", QStringLiteral("送貨方式"), "sendtype", 3, 2, 12),
                    b.phrase("Getkey11", QStringLiteral("付款方式"), "payment", 4, 0, 40, 2),
                    b.warehouse(QStringLiteral("進貨庫別"), 4, 2),
                    b.currency(5, 0),
                    b.rate(5, 1),
                    b.key("Fgetkey4", QStringLiteral("部門代號"), "deptno", "seekdept", "dept", "deptno", 5, 2),
                    b.key("Fgetkey5", QStringLiteral("車牌號碼"), "carno", "seekctmr", "ctmr", "carno", 6, 0),
                    {.name = "Getkey12",
                     .caption = QStringLiteral("進廠單號"),
                     .source = "inp_v.stradeno",
                     .row = 6,
                     .column = 1,
                     .width = 15,
                     .props = {{"pshowonly", true}}},
                    {.name = "Check1",
                     .caption = QStringLiteral("不計存貨"),
                     .source = "inp_v.stmark",
                     .kind = FieldKind::Check,
                     .row = 6,
                     .column = 2},
                    b.phrase("Getkey5", QStringLiteral("備        註"), "remark", 7, 0, 40, 2),
                    b.taxKinds(QStringLiteral("稅        別"), 7, 2),
                    b.money("Getkey6", QStringLiteral("進貨小計"), "amount", 8, 0, true),
                    tax,
                    b.money("Stextbox2", QStringLiteral("總計金額"), "tamount", 8, 2, true),
                },
            .keyPicker = "seekinp",
            .grids = {{.source = "ipitem_v",
                       .columns = lineColumns(
                           stockLineColumns(QStringLiteral("貨品代號"), QStringLiteral("貨品名稱"), QStringLiteral("進貨數量 "),
                                            QStringLiteral("單價"), QStringLiteral("總價")),
                           true),
                       .pbrowmark = "1101010",
                       .numberRows = true}},
            .views = {"stock_v", "cur_v"},
            .query = "inpsfmt",
            .browse = "lookinpbrs",
            .listPrint = "pinput",
            .queryVariable = "cTradeno",
            .queryBlanks = 10,
            .linesTopAfterQuery = true,
            .printVariable = "cTradeno",
            .tools = {convertButton(),
                      {.name = "Scmdbtn3",
                       .caption = QStringLiteral("整批代入"),
                       .tip = QStringLiteral("整批代入資料做代入"),
                       .outsideInput = kFormOnlyInInput}},
            .helpTopic = "CH17",
        };
    }();
    return spec;
}

namespace {

// What the shared stock document code is told about a purchase. It is a namespace-level constant,
// so purchaseDocument() must not be called while other static objects are still being initialised;
// the strings here could then still be unbuilt.
const StockDocumentKind kPurchase{.stock = StockDocument::Purchase,
                                  .numbering = DocumentKind::Purchase,
                                  .header = "inp_v",
                                  .lines = "ipitem_v",
                                  .missingDate = QStringLiteral("X 訂單日期未輸入"),
                                  .blankNumber = QStringLiteral("S 進貨單號無法為空白,故不可存檔"),
                                  .quantityDialog = "getiqty",
                                  .quantityVariable = "cIgoodno",
                                  .remarkDialog = "inprem",
                                  .quantityDialogIdle = false,
                                  .renumberLines = true};

// A document a write-off has settled (as stored) is kept while the write-off stands.
std::function<QString(db::SaveContext&)> keptWhileSettled(bool (*settled)(const db::Cursor& stored), const QString& refusal) {
    // Both values are captured by copy because the returned function lives on in the static spec,
    // long after the caller's arguments are gone.
    return [settled, refusal](db::SaveContext& c) -> QString {
        // Judged on the stored header and not on the screen, so an unsaved change to the paid
        // amounts or the mark cannot lift the refusal. With no stored header, or one at its end,
        // there is nothing to protect and the empty answer means no objection.
        auto stored = c.storedHeader();
        return stored && !stored->eof() && settled(*stored) ? refusal : QString();
    };
}

// Runs on a click in the tax box. It acts only where the settings let tax be typed, asks for a
// rate through the getitax dialog, and leaves the document untouched when the answer yields none.
void taxRate(fw::DocumentForm& form, fw::Document& d) {
    if (!d.settings<StockSettings>().tax.taxTyped) return;
    const auto rate = readTaxRateAnswer(fw::pickOverHeader(form, "getitax").toString());
    if (!rate) return;
    const Decimal tax = taxAtRate(d.decimal("amount"), *rate);
    // The total is written here together with the tax so the two stay in step, as the clerk cannot
    // type the total. With an amount of 1000 and a computed tax of 50, tamount becomes 1050.
    d.set("tax", formDecimal(tax));
    d.set("tamount", formDecimal(d.decimal("amount") + tax));
}

}  // namespace

const fw::DocumentSpec& purchaseDocument() {
    static const fw::DocumentSpec spec = [] {
        // The settings are handed over as a function and not as finished values, so
        // stockDocumentSpec() decides when they are read.
        fw::DocumentSpec s = stockDocumentSpec(purchaseSpec(), kPurchase, [] {
            // Barcode entry and goods creation are on for any value but exactly "0", so a blank
            // setting counts as on. Quantity decimals that are not a number become 0, as toInt()
            // gives that on failure.
            return StockSettings{.kind = kPurchase,
                                 .tax = purchaseTaxOptions(),
                                 .quantityDecimals = sysmark::quantityDecimals().toInt(),
                                 .barcodeFirst = sysmark::linesByBarcode() != "0",
                                 .createGoods = sysmark::purchaseCreatesGoods() != "0",
                                 .priceRule = priceRuleOf(sysmark::purchasePriceRule())};
        });
        // Appended to the list, so click rules already set by stockDocumentSpec() stay. The delete
        // check below is assigned instead and takes the place of any validate hook set before it.
        s.clicks.push_back({.field = "tax", .rule = taxRate});
        // A purchase can be settled in part, so the test is on amounts and not on a mark. A
        // discount alone is enough: moneypay 0 and discount 50 add up to 50, and the delete is
        // refused.
        s.deleteHooks.validate =
            keptWhileSettled([](const db::Cursor& h) { return !(h.decimal("moneypay") + h.decimal("discount")).isZero(); },
                             QStringLiteral("S 此進貨單已沖帳,請先刪除沖帳單後再刪除"));
        return s;
    }();
    return spec;
}

PurchaseForm::PurchaseForm(QWidget* parent) : StockDocumentForm(purchaseDocument(), parent) {
    // The repair order a purchase came from, where the repairs add-on is on.
    for (const char* name : {"Getkey12", "LGetkey12"})
        if (QWidget* w = control(name)) w->setVisible(sysmark::repairOn() == "1");
    rules({{"Scmdbtn3", [this] { takeOverGoods(); }}});
    // A purchase saved without stock stays so: its mark is not taken off while editing.
    connect(this, &StdForm::modeChanged, this, [this](int mode) {
        // Set on each mode change, both ways: editing a purchase with stmark 1 disables the box,
        // while editing one with stmark 0, or any other mode, enables it again. Without the
        // enabling half, one such purchase would leave the box locked for the next document.
        if (QWidget* box = control("Check1")) box->setEnabled(!(mode == fw::kEditing && stockDocument().integer("stmark") == 1));
    });
}

// Lets the clerk tick goods in the ipgoodadd dialog and adds them as lines. The dialog works on a
// temporary cursor made here; its ticked rows are copied out, the cursor is closed, unusable lines
// are cleared, and then the new ones are appended, priced and numbered.
void PurchaseForm::takeOverGoods() {
    db::DataSession& s = session();
    db::DataSession::SelectGuard guard(s);
    const QString alias = tempfile("C");
    // The name comes from tempfile(), so nobody can know it beforehand; it is left in the
    // environment as well as passed to the dialog as arguments. The cursor must be in the session
    // before the dialog opens.
    env().set("cOldaliasy", alias);
    s.add(std::make_unique<db::Cursor>(alias, goodsTakeOverFields()));
    fw::pickOverHeader(*this, "ipgoodadd", {alias, alias});
    db::Cursor& chosen = s.at(alias);
    db::Cursor& h = stockDocument();
    // Rows are copied into plain values because chosen refers to a cursor that is closed below; it
    // must not be touched after s.close().
    QVector<GoodsTakeOver> rows;
    for (chosen.goTop(); !chosen.eof(); chosen.skip())
        if (chosen.integer("chktype") == 1)
            rows.push_back({chosen.text("goodno"), chosen.decimal("tradeqty"), chosen.text("unit"), chosen.text("punit1"),
                            chosen.text("punit2"), chosen.decimal("pquan1"), chosen.decimal("pquan2")});
    // Taken before the close, and over all rows, ticked or not. With three rows and none ticked
    // the message does not appear: no line is added, but the clearing and renumbering below still
    // run.
    const bool empty = chosen.count() == 0;
    s.close(alias);
    if (empty) {
        msgbox(QStringLiteral("S 無資料代入"));
        return;
    }
    db::Cursor& l = lines();
    // Drops lines without a goods code or with quantity zero, so the new ones follow directly on
    // the real ones. The loop counts on deleteRow() leaving the cursor at the following row, hence
    // the skip only in the other branch. Of A with 5, an empty line and B with 0, only A stays.
    for (l.goTop(); !l.eof();) {
        if (l.text("goodno").trimmed().isEmpty() || l.decimal("tradeqty").isZero()) l.deleteRow();
        else l.skip();
    }
    for (const GoodsTakeOver& r : rows) {
        l.append();
        l.setValue("goodno", r.goodno);
        l.setValue("tradeqty", formDecimal(r.tradeqty));
        l.setValue("unit", r.unit);
        l.setValue("punit1", r.punit1);
        l.setValue("punit2", r.punit2);
        l.setValue("pquan1", formDecimal(r.pquan1));
        l.setValue("pquan2", formDecimal(r.pquan2));
        // The price does not come from the dialog: it is worked out from the price rule, the
        // supplier and the exchange rate in the header. Those are read at this moment, so a
        // supplier or rate entered later is not reflected by this step.
        l.setValue("saleprice", formDecimal(defaultLinePrice(database(), settings().priceRule, r.goodno, h.text("supno"),
                                                             h.decimal("exrate"), settings().tax.priceDecimals, true)));
    }
    int n = 0;
    for (l.goTop(); !l.eof(); l.skip()) l.setValue("line_no", formDecimal(++n));
    l.goTop();
    // Called once after the whole batch and not per line, when quantities, prices and numbers are
    // all in place.
    changed({kPurchase.lines});
}

// ---------------------------------------------------------------- the purchase return

const fw::EntrySpec& purchaseReturnSpec() {
    static const fw::EntrySpec spec = [] {
        const HeaderBoxes b{"inpback_v"};
        // The number in this box is an input only while the supplier is blank. With a supplier
        // entered, bringInPurchase() has the clerk pick a purchase and writes its number here.
        FieldSpec purchase = b.key("Fgetkey3", QStringLiteral("進貨單號"), "otradeno", "seekinp", "inp", "tradeno", 2, 1);
        purchase.button = {.name = "Scmdbtn2",
                           .caption = QStringLiteral("代入"),
                           .tip = QStringLiteral("代入進貨單資料"),
                           .outsideInput = kFormOnlyInInput};
        FieldSpec tax = b.money("Stextbox1", QStringLiteral("營業稅"), "tax", 7, 1, false);
        tax.props.insert("toolTip", QStringLiteral("按右鍵可自行輸入稅率"));
        // The offset option is bound to paymark, whose value 2 is the settled state that the
        // delete check in purchaseReturnDocument() looks for; reordering its two choices would put
        // caption and check at odds. Unlike the purchase, this spec leaves ownSession at its
        // default.
        return fw::EntrySpec{
            .name = "inpback",
            .caption = QStringLiteral("應付退貨資料管理系統"),
            .header = "inpback_v",
            .details = {"ibitem_v"},
            .key = "tradeno",
            .keyCaption = QStringLiteral("退貨單號"),
            .fields =
                {
                    b.box("Getkey1", QStringLiteral("退貨日期"), "tradedate", 0, 0, 10, FieldKind::Date),
                    b.box("Getkey2", QStringLiteral("發票號碼"), "recpno", 0, 1, 10),
                    b.box("Getkey8", QStringLiteral("帳款月份"), "monthsec", 0, 2, 10),
                    b.supplier(1, QStringLiteral("廠商多重查詢")),
                    b.figure("Text3", QStringLiteral("廠商名稱"), 1, 1, 24),
                    b.warehouse(QStringLiteral("退貨庫別"), 1, 2),
                    b.phrase("Getkey4", QStringLiteral("進貨地址"), "addresss", 2, 0, 30),
                    purchase,
                    b.phrase("Getkey7", QStringLiteral("退貨方式"), "sendtype", 2, 2, 12),
                    b.currency(3, 0),
                    b.rate(3, 1),
                    b.key("Fgetkey4", QStringLiteral("部門代號"), "deptno", "seekdept", "dept", "deptno", 3, 2),
                    b.phrase("Getkey5", QStringLiteral("備        註"), "remark", 4, 0, 40, 2),
                    {.name = "Opkey2",
                     .caption = QStringLiteral("沖       帳"),
                     .source = "inpback_v.paymark",
                     .kind = FieldKind::Option,
                     .row = 4,
                     .column = 2,
                     .options = {QStringLiteral("未沖帳"), QStringLiteral("已沖帳")}},
                    b.taxKinds(QStringLiteral("稅別"), 5, 0),
                    b.money("Getkey6", QStringLiteral("退貨小計"), "amount", 7, 0, true),
                    tax,
                    b.money("Stextbox2", QStringLiteral("總計金額"), "tamount", 7, 2, true),
                },
            .keyPicker = "seekibp",
            .grids = {{.source = "ibitem_v",
                       .columns = lineColumns(stockLineColumns(QStringLiteral("貨 品 代 號"), QStringLiteral("貨   品   名   稱"),
                                                               QStringLiteral("退貨數量"), QStringLiteral("單    價"),
                                                               QStringLiteral("總       價"), QStringLiteral("按右鍵可計算數量")),
                                              false),
                       .pbrowmark = "1101010",
                       .numberRows = true}},
            .views = {"stock_v", "cur_v"},
            .query = "ibpsfmt",
            .browse = "lookinpbbrs",
            .listPrint = "pinpback",
            .queryVariable = "cTradeno",
            .queryBlanks = 10,
            .linesTopAfterQuery = true,
            .printVariable = "cTradeno",
            .tools = {convertButton()},
            .helpTopic = "CH18",
        };
    }();
    return spec;
}

namespace {

// Besides views, texts and dialogs, the return differs from kPurchase in its two flags: the
// quantity dialog is marked for idle use and renumbering is off. bringInPurchase() therefore does
// its own numbering.
const StockDocumentKind kReturn{.stock = StockDocument::PurchaseReturn,
                                .numbering = DocumentKind::PurchaseReturn,
                                .header = "inpback_v",
                                .lines = "ibitem_v",
                                .missingDate = QStringLiteral("X進貨日期未輸入"),
                                .blankNumber = QStringLiteral("S 進貨退回單號無法為空白,故不可存檔"),
                                .quantityDialog = "getibqty",
                                .quantityVariable = "cIbgoodno",
                                .remarkDialog = "inpbrem",
                                .quantityDialogIdle = true,
                                .renumberLines = false};

}  // namespace

const fw::DocumentSpec& purchaseReturnDocument() {
    static const fw::DocumentSpec spec = [] {
        // Tax options and quantity decimals are read from the same settings as for the purchase,
        // but barcode entry, goods creation and the price rule have settings of their own, so
        // changing those for purchases leaves returns alone.
        fw::DocumentSpec s = stockDocumentSpec(purchaseReturnSpec(), kReturn, [] {
            return StockSettings{.kind = kReturn,
                                 .tax = purchaseTaxOptions(),
                                 .quantityDecimals = sysmark::quantityDecimals().toInt(),
                                 .barcodeFirst = sysmark::returnLinesByBarcode() != "0",
                                 .createGoods = sysmark::returnCreatesGoods() != "0",
                                 .priceRule = priceRuleOf(sysmark::returnPriceRule())};
        });
        // A return is offset as a whole, so one mark decides where the purchase adds up amounts: a
        // stored paymark of 2 refuses the delete, 1 lets it go on.
        s.deleteHooks.validate = keptWhileSettled([](const db::Cursor& h) { return h.decimal("paymark") == Decimal(2); },
                                                  QStringLiteral("S 此退貨單已沖帳,請先刪除沖帳單後再刪除"));
        return s;
    }();
    return spec;
}

PurchaseReturnForm::PurchaseReturnForm(QWidget* parent) : StockDocumentForm(purchaseReturnDocument(), parent) {
    rules({{"Scmdbtn2", [this] { bringInPurchase(); }}});
    // The bar's buttons leave a row in the change log, as this window always has;
    // save and delete mark theirs as started.
    const std::pair<fw::CmdMenu::Button, const char*> logged[] = {
        {fw::CmdMenu::Query, "seabtn"},  {fw::CmdMenu::Print, "prnbtn"},   {fw::CmdMenu::Edit, "editbtn"},
        {fw::CmdMenu::Undo, "abortbtn"}, {fw::CmdMenu::Adjust, "showbtn"}, {fw::CmdMenu::Close, "closebtn"},
        {fw::CmdMenu::Save, "savebtn"},  {fw::CmdMenu::Delete, "delbtn"}};
    for (const auto& [button, name] : logged) {
        const QString mark = button == fw::CmdMenu::Save || button == fw::CmdMenu::Delete ? QStringLiteral("START") : QString();
        // The handler already on the button is captured before it is replaced, so this must run
        // after the base constructor has set its own. The name is copied into a QString that the
        // handler owns, as it runs long after this loop is over.
        bar()->setHandler(button, [this, button, name = QString(name), mark, before = bar()->handler(button)] {
            // Logged before the action, so the row is written even when the action is then
            // refused, and the number is still that of the document the button was pressed on. At
            // the end of the cursor the number is left empty.
            insertlog(windowTitle(), stockDocument().eof() ? QString() : stockDocument().text("tradeno"), name, mark, {}, {});
            // A button without an earlier handler must be sent to the bar's default, or it would
            // write its log row and do nothing else.
            if (before) before();
            else bar()->runDefault(button);
        });
    }
}

// Replaces the return's lines with those of one purchase. A supplier in the header decides the
// way: with one, the clerk picks from that supplier's purchases; without one, the typed number is
// used and the header is filled from that purchase. Both ways meet again where the lines are read.
void PurchaseReturnForm::bringInPurchase() {
    db::Cursor& h = stockDocument();
    db::Cursor& l = lines();
    QString purchase;
    int blankLines = 0;
    if (!h.text("supno").trimmed().isEmpty()) {
        // Picked among the supplier's purchases.
        std::unique_ptr<db::Cursor> found = fw::selectRows(tempfile("C"), {"inp",
                                                                           {"tradeno", "tradedate", "supno", "tamount", "recpno"},
                                                                           {supplierName()},
                                                                           {{fw::Match::Equals, "supno", h.text("supno")}},
                                                                           {"tradedate"}});
        if (found->eof()) {
            msgbox(QStringLiteral("S 進貨單資料中,並無此廠商資料"));
            return;
        }
        db::DataSession::SelectGuard guard(session());
        // Ownership moves to the session, so found is empty from here on and the cursor is reached
        // by alias. It is selected before the result list opens, and closed before the answer is
        // tested so that giving up leaves no cursor behind.
        const QString alias = session().add(std::move(found)).alias();
        session().select(alias);
        // Cut to ten characters to keep the document number alone. An empty answer ends the method
        // before header or lines are touched.
        purchase = fw::answerText(fw::runResultList("lookinp1", this)).left(10);
        session().close(alias);
        if (purchase.isEmpty()) return;
        h.setValue("otradeno", purchase);
    } else {
        purchase = h.text("otradeno").trimmed();
        if (purchase.isEmpty()) return;
        const QVariantList p =
            fw::recordFields(database(), "inp", {"tradeno"}, {purchase}, {"addresss", "curtype", "exrate", "supno", "deptno"});
        if (p.isEmpty()) {
            msgbox(QStringLiteral("S 無資料"));
            return;
        }
        // The names must stand in the same order as in the recordFields() request above, since
        // values are matched by position; p[3], used below for the supplier's closing day, is the
        // supno.
        for (int i = 0; i < 5; ++i) h.setValue(QStringList{"addresss", "curtype", "exrate", "supno", "deptno"}[i], p[i]);
        const QVariantList s = fw::recordFields(database(), "sup", {"supno"}, {p[3].toString()}, {"debtday"});
        // An account month already typed is kept. Otherwise it is worked out from the supplier's
        // debtday and the return's date, with today's date standing in when that is missing or
        // invalid.
        if (!s.isEmpty() && h.text("monthsec").trimmed().isEmpty()) {
            const QDate date = h.date("tradedate").isValid() ? h.date("tradedate") : env().date("_xtoday");
            h.setValue("monthsec", getdebtm(int(s[0].value<Decimal>().toInt64()), date, accountMonthSettings()));
        }
        // Anything that does not read as a positive number gives 20: blank, "abc", "0" and "-3"
        // alike, while "5" gives 5. So this way always has at least one blank line, which
        // byPicking below relies on.
        const QString count = sysmark::purchaseBlankLines().trimmed();
        blankLines = count.toInt() > 0 ? count.toInt() : 20;
    }
    // Tax kind and lines are both read by number before the question is asked, so from the
    // deletion on nothing more has to be found.
    const QVariantList kind = fw::recordFields(database(), "inp", {"tradeno"}, {purchase}, {"taxmark"});
    std::unique_ptr<db::Cursor> taken =
        fw::selectRows(tempfile("C"), {"ipitem", {}, {}, {{fw::Match::Equals, "tradeno", purchase}}, {"line_no"}});
    if (!l.eof() && !l.text("goodno").trimmed().isEmpty() && msgbox(QStringLiteral("Y 目前退貨明細中有資料,是否刪除")) != kYes)
        return;
    // Zero blank lines can only mean the purchase was picked, as the typed way never leaves the
    // count below 1. A change that allows 0 there would need a flag of its own.
    const bool byPicking = blankLines == 0;
    const PriceRule rule = settings().priceRule;
    // Has no skip because each deleteRow() is expected to move on to the next line; the loop ends
    // when none is left.
    for (l.goTop(); !l.eof();) l.deleteRow();
    for (taken->goTop(); !taken->eof(); taken->skip()) {
        l.append();
        // Copied by field name, so the two line tables need not match: a field the purchase line
        // lacks keeps what append() gave it. The number tradeno is left out because it would tie
        // the line to the purchase and not to this return.
        for (const db::FieldDef& f : l.fields())
            if (f.name != "tradeno" && taken->fieldIndex(f.name) >= 0) l.setValue(f.name, taken->value(f.name));
        // Only a picked purchase has its zero prices filled from the price rule; with a typed
        // number a zero price is taken over as it is. Prices other than zero stay as they were
        // bought.
        if (byPicking && l.decimal("saleprice").isZero())
            l.setValue("saleprice", formDecimal(defaultLinePrice(database(), rule, l.text("goodno"), h.text("supno"),
                                                                 h.decimal("exrate"), settings().tax.priceDecimals)));
    }
    // Room for further goods, added before the numbering so that blank lines are counted too: 3
    // lines taken over and 20 blank ones run from 1 to 23.
    for (int i = 0; i < blankLines; ++i) l.append();
    int n = 0;
    for (l.goTop(); !l.eof(); l.skip()) l.setValue("line_no", formDecimal(++n));
    l.goTop();
    if (!kind.isEmpty()) h.setValue("taxmark", kind[0]);
    // Comes last, after the tax kind is set, so that whatever follows from the new lines finds the
    // purchase's tax kind already in the header.
    changed({kReturn.lines});
}

// Each call creates a new form and hands it straight to openWindowSet(), so these functions keep
// no pointer to a window already open.
QWidget* openPurchaseForm(const QVariantList& args) { return fw::openWindowSet(new PurchaseForm, args, false); }
QWidget* openPurchaseReturnForm(const QVariantList& args) { return fw::openWindowSet(new PurchaseReturnForm, args, false); }

}  // namespace zv::purchasing
