/*
 * Registers the windows that find, browse and print supplier purchases (`inp`) and purchase
 * returns (`inpback`). Small helpers build what both kinds share, such as columns, sort choices,
 * the query form and the print specification, from the captions, tables and layouts passed in. One
 * registration function for each kind puts these parts together, and registerPurchaseLists runs
 * both. The windows refer to each other by name: a query form names its key picker and its result
 * list, so those strings have to match the names registered for them. The specifications carry SQL
 * text and lambdas, not results.
 */
#include "purchaselists.h"

#include "stockdocform.h"

#include "framework/document/docprint.h"
#include "framework/controls/windowregistry.h"
#include "framework/windows/adjustforms.h"
#include "framework/windows/browsewindow.h"
#include "framework/windows/keypickers.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"

#include "services/interaction.h"
#include "services/numerals.h"
#include "services/runtime.h"
#include "services/settings.h"

namespace zv::purchasing {

namespace {

using fw::Match;
using fw::SortChoice;

fw::ColumnSpec listColumn(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return {field, caption, width, {}, decimalsAt};
}

// Ten blanks, the quit answer of the two document lists and of the purchase query form. The return
// query form gives a different one of the same length.
const QString k10(10, ' ');

// Fills `salesname` from the row's `salesno`. The browse columns name the field, so a window using
// them has to be given this derivation too.
fw::DerivedField staffName() {
    return fw::lookedUpField(db::C("salesname", 30), "salesno", "SELECT salesname FROM st.sales WHERE salesno = ? LIMIT 1");
}

// Turns the numeric `taxmark` of a row into its caption: 1 and 2 have their own text, and anything
// else, 0 or an unreadable value included, falls to the zero-tax caption. The lambda's v[0] is
// `taxmark` because that is the one field listed as its source.
fw::DerivedField taxKindText() {
    return {db::C("taxkind", 4), {"taxmark"}, [](const QVariantList& v) {
                const int k = v[0].toInt();
                return QVariant(k == 1 ? QStringLiteral("三聯") : k == 2 ? QStringLiteral("二聯") : QStringLiteral("零稅"));
            }};
}

// A purchase or return in a pick list: number, date, supplier, amount, invoice.
QVector<fw::ColumnSpec> documentColumns(const QString& number, const QString& date, const QString& amount) {
    return {listColumn("tradeno", number),
            listColumn("tradedate", date),
            listColumn("supno", QStringLiteral("廠商代號")),
            listColumn("supname", QStringLiteral("廠商名稱"), 24),
            listColumn("tamount", amount, 14, 252),
            listColumn("recpno", QStringLiteral("發票號碼 "))};
}

// Shared by both query forms, so that purchases and returns ask for the supplier in the same way:
// an exact match on `supno`, with the picker `seeksup` over `sup`.
fw::QueryCriterion supplierCriterion() {
    return {QStringLiteral("廠商代號"), "supno", 10, Match::Equals, "seeksup", "sup", "supno"};
}

// The query form of purchases or returns: a number typed is answered as it is, else
// the documents of the date range (and supplier) in a list.
fw::QuerySpec documentQuery(const QString& name, const QString& caption, const QString& table, const QString& numberCaption,
                            const QString& picker, const QString& rangeHeading, const QString& list,
                            std::optional<QString> quit) {
    // What differs between purchases and returns comes in as parameters; the rest is fixed here so
    // that the two forms behave alike. `picker` and `list` are names of windows registered
    // separately, and `quit` is passed on as the form's own quit answer.
    return {.name = name,
            .caption = caption,
            .table = table,
            .key = "tradeno",
            .variable = "cTradeno",
            .keyCaption = numberCaption,
            .keyPicker = picker,
            .keyCapitals = false,
            .criteria = {supplierCriterion()},
            .lock = fw::QuerySpec::Lock::KeyLocksCriteria,
            .keyFillsCriteria = true,
            .rangeField = "tradedate",
            .rangeHeading = rangeHeading,
            .rangeFrom = QStringLiteral("從:"),
            .rangeTo = QStringLiteral("至:"),
            .rangeFromToday = true,
            .order = {"tradedate"},
            .resultList = list,
            .alwaysList = true,
            .windowQuit = quit};
}

// `supname`, `salesname` and `taxkind` are not read as plain fields: a browse window with these
// columns also needs supplierName, staffName and taxKindText among its derived fields, as both
// registrations below pass them.
QVector<fw::ColumnSpec> browseColumns(const QString& number, const QString& date, const QString& total) {
    return {listColumn("tradeno", number),
            listColumn("tradedate", date),
            listColumn("supno", QStringLiteral("廠商代號")),
            listColumn("supname", QStringLiteral("廠商名稱"), 24),
            listColumn("monthsec", QStringLiteral("帳款月份")),
            listColumn("recpno", QStringLiteral("發票號碼")),
            listColumn("stno", QStringLiteral("出貨庫別")),
            listColumn("taxkind", QStringLiteral("加值稅"), 4),
            listColumn("curtype", QStringLiteral("幣別"), 4),
            listColumn("exrate", QStringLiteral("匯率"), 8),
            listColumn("amount", QStringLiteral("金額小計"), 14, 252),
            listColumn("tax", QStringLiteral("營業稅"), 10, 252),
            listColumn("tamount", total, 14, 252),
            listColumn("salesno", QStringLiteral("業務代號")),
            listColumn("salesname", QStringLiteral("業務人員"), 12)};
}

QVector<SortChoice> browseSorts(const QString& number, const QString& date) {
    // The supplier's name is looked up per row, so no index can order by it: it is not offered.
    return {{number, "tradeno"},
            {date, "tradedate", SortChoice::DateText},
            {QStringLiteral("廠商代號"), "supno"},
            {QStringLiteral("帳款月份"), "monthsec"},
            {QStringLiteral("發票號碼"), "recpno"}};
}

// The print of one purchase or return: its header as the layout's variables, its
// lines in line order filled up to whole pages of ten.
fw::DocumentPrintSpec documentPrint(const QString& caption, const QString& numberCaption, const QString& header,
                                    const QString& table, const QString& lines, int layoutSetting, const QStringList& layouts,
                                    bool withReturnFields) {
    // The number typed or passed in goes by `key`, `tradeno`, both to the header view and to the
    // table. layouts[0] is the layout named at the start; chooseLayout below may pick another one.
    fw::DocumentPrintSpec p{.name = "pprepo",
                            .caption = caption,
                            .numberCaption = numberCaption,
                            .numberVariable = "cTradeno",
                            .layout = layouts[0],
                            .headerView = header,
                            .table = table,
                            .key = "tradeno",
                            .linesTable = lines};
    // Each pair is the variable the layout reads, then the header field it comes from. A layout
    // depends on the first name, so renaming one here means changing the layouts as well.
    p.variables = {{"cTradeno", "tradeno"}, {"dTradedate", "tradedate"}, {"cSupno", "supno"},
                   {"cPayment", "payment"}, {"cRecpno", "recpno"},       {"cAddresss", "addresss"},
                   {"cStno", "stno"},       {"cCurtype", "curtype"},     {"nAmount", "amount"},
                   {"nTax", "tax"},         {"cMonthsec", "monthsec"},   {"cSendtype", "sendtype"},
                   {"cRemark", "remark"}};
    // A return has no payment variable, and carries the number of its purchase and `pono` instead.
    // The comparison is on the variable name, the first half of the pair, so it has to stay the
    // same as in the list above.
    if (withReturnFields) {
        p.variables.removeIf([](const auto& v) { return QString(v.first) == "cPayment"; });
        p.variables << std::pair{"cOtradeno", "otradeno"} << std::pair{"cPono", "pono"};
    }
    // Name, telephone and fax are read from `sup` by the document's `supno`, so a print shows them
    // as the supplier record holds them when it is run, not as they were when the document was
    // entered.
    p.lookups = {{"cSupname", "SELECT supname FROM st.sup WHERE supno = ? LIMIT 1", "supno"},
                 {"cTel", "SELECT tel1 FROM st.sup WHERE supno = ? LIMIT 1", "supno"},
                 {"cFax", "SELECT fax1 FROM st.sup WHERE supno = ? LIMIT 1", "supno"}};
    // The amount handed to capprice is `amount` plus `tax`, added from the header row itself: 1000
    // and 50 give 1050.
    p.computed = {{"cCapprice", [](const db::Cursor& h) { return QVariant(capprice(h.decimal("amount") + h.decimal("tax"))); }},
                  {"cIIsod", [](const db::Cursor&) { return QVariant(QString()); }},
                  {"cIIsos", [](const db::Cursor&) { return QVariant(QString()); }}};
    p.linesOrder = {"line_no"};
    p.lineDerived = {
        fw::lookedUpField(db::C("goodname", 40), "goodno", "SELECT goodname FROM st.goods WHERE goodno = ? LIMIT 1")};
    // With 13 lines the print is filled up with 7 more to reach 20; the text marking the blank
    // part goes into `goodno`, the same field the goods name is looked up by.
    p.padTo = 10;
    p.padField = "goodno";
    p.padText = QStringLiteral("***以下空白***");
    // Mark "0" picks the first layout and "1" the second; any other mark, a missing one included,
    // picks the third, so `layouts` must hold three names. The setting is read when the lambda
    // runs, not at registration, so a changed setting needs no new registration. Both values are
    // captured by copy because the lambda outlives this call.
    p.chooseLayout = [layoutSetting, layouts] {
        const QString v = get2mark(layoutSetting, 1);
        return v == "0" ? layouts[0] : v == "1" ? layouts[1] : layouts[2];
    };
    return p;
}

// The factory runs the print window itself and hands back no widget. The window is a local object,
// which works because exec comes back before the lambda ends; a call that returned at once would
// leave it destroyed while in use. The first argument is the document number to start with, and is
// an empty string when none is passed.
void registerDocumentPrint(const QString& name, const fw::DocumentPrintSpec& spec) {
    fw::registerWindowFactory(name, [name, spec](const QVariantList& args) -> QWidget* {
        fw::DocumentPrint w(spec, args.value(0).toString(), nullptr);
        Interaction::current().exec(w, name);
        return nullptr;
    });
}

// The position carries the meaning: chooseLayout picks by index, and the adjust window for
// purchases pairs its captions with the same indexes. Reordering a list changes which form is
// printed.
const QStringList kPurchaseLayouts{"rpinpfmt2", "rpinpfmta5", "rpinpfmt300"};
const QStringList kReturnLayouts{"rpibpfmt", "rpibpfmta5", "rpibpfmt300"};

void registerPurchaseWindows() {
    const QString number = QStringLiteral("進貨單號"), date = QStringLiteral("進貨日期");
    // The query form below refers to this picker as "seekinp". The supplier's name in its columns
    // comes from supplierName, the last entry.
    fw::registerKeyPicker({{"seekinp", QStringLiteral("廠商進貨單查詢視窗"), "inp_sv",
                            documentColumns(QStringLiteral("進貨單號 "), date, QStringLiteral("進貨金額"))},
                           "seekinp",
                           true,
                           {supplierName()}});
    fw::registerResultList({.name = "lookinp",
                            .caption = QStringLiteral("進貨單據瀏覽"),
                            .columns = documentColumns(QStringLiteral("進貨單號 "), date, QStringLiteral("進貨金額")),
                            .quitAnswer = k10,
                            .derived = {supplierName()}});
    fw::registerQueryWindow(documentQuery("inpsfmt", QStringLiteral("廠商進貨查詢處理"), "inp", number, "seekinp",
                                          QStringLiteral("查詢進貨日期範圍"), "lookinp", k10));
    // The derived fields stand beside the columns because three of the columns exist only through
    // them. The sort choices offer stored fields only.
    fw::registerBrowseWindow({"lookinpbrs",
                              "stdforms",
                              QStringLiteral("廠商進貨資料瀏覽"),
                              "inp",
                              browseColumns(number, date, QStringLiteral("進貨總計")),
                              {supplierName(), staffName(), taxKindText()},
                              browseSorts(number, date),
                              QStringLiteral("速        查"),
                              "cTradeno"});
    // 164 is the setting number chooseLayout reads for purchases; returns use 165, so the two
    // kinds can be set to different layouts.
    registerDocumentPrint(
        "pinput", documentPrint(QStringLiteral("進貨單列印"), number, "inp_v", "inp", "ipitem", 164, kPurchaseLayouts, false));
    fw::registerAdjustWindow({"scr_input",
                              QStringLiteral("進貨單管理調整劃面"),
                              {QStringLiteral("進貨單格式調整(Report)"), QStringLiteral("欄位名稱調整(Screen)")},
                              false,
                              {{QStringLiteral("標準"), kPurchaseLayouts[0]},
                               {QStringLiteral("A5(橫式)"), kPurchaseLayouts[1]},
                               {QStringLiteral("300型"), kPurchaseLayouts[2]}}});
}

// Follows the purchase windows step by step, with the return's tables and captions. It differs in
// the extra purchase number, the quit answer of the query form and an additional list of
// purchases.
void registerReturnWindows() {
    const QString number = QStringLiteral("退貨單號"), date = QStringLiteral("退貨日期");
    fw::registerKeyPicker({{"seekibp", QStringLiteral("廠商退貨單查詢視窗"), "inpback_sv",
                            documentColumns(QStringLiteral("退貨單號 "), date, QStringLiteral("退貨金額"))},
                           "stdforms",
                           true,
                           {supplierName()}});
    fw::registerResultList({.name = "lookibp",
                            .caption = QStringLiteral("退貨單據瀏覽"),
                            .columns = documentColumns(QStringLiteral("退貨單號 "), date, QStringLiteral("退貨金額")),
                            .quitAnswer = k10,
                            .derived = {supplierName()}});
    // Lists purchases, not returns, hence the purchase captions. Unlike the two lists above it has
    // no derived supplier name, so the rows shown in it have to bring `supname` with them.
    fw::registerResultList(
        {.name = "lookinp1",
         .caption = QStringLiteral("進貨單據瀏覽"),
         .columns = documentColumns(QStringLiteral("進貨單號 "), QStringLiteral("進貨日期"), QStringLiteral("進貨金額")),
         .quitAnswer = QString()});
    // The quit answer is NOSHOW followed by four blanks, ten characters like k10, so a caller can
    // tell leaving this form from the blank answer of the list.
    fw::registerQueryWindow(documentQuery("ibpsfmt", QStringLiteral("廠商退貨查詢處理"), "inpback", number, "seekibp",
                                          QStringLiteral("查詢進退日期範圍"), "lookibp", QStringLiteral("NOSHOW    ")));
    // The shared columns are extended by the number of the purchase the goods came from. It is
    // also a sort choice, which it can be because `otradeno` is a stored field of `inpback`.
    QVector<fw::ColumnSpec> columns = browseColumns(number, date, QStringLiteral("進退總計"));
    columns << listColumn("otradeno", QStringLiteral("進貨單號"));
    QVector<SortChoice> sorts = browseSorts(number, date);
    sorts << SortChoice{QStringLiteral("進貨單號"), "otradeno"};
    fw::registerBrowseWindow({"lookinpbbrs",
                              "stdforms",
                              QStringLiteral("廠商進貨退回資料瀏覽"),
                              "inpback",
                              columns,
                              {supplierName(), staffName(), taxKindText()},
                              sorts,
                              QStringLiteral("速        查"),
                              "cTradeno"});
    // The last argument swaps the payment variable for the return's `otradeno` and `pono`.
    registerDocumentPrint("pinpback", documentPrint(QStringLiteral("應付退貨單列印"), QStringLiteral("進退單號"), "inpback_v",
                                                    "inpback", "ibitem", 165, kReturnLayouts, true));
    // Only field captions can be adjusted here; no layouts are listed, unlike in the purchase
    // window.
    fw::registerAdjustWindow({"scr_inpback", QStringLiteral("調整視窗"), {QStringLiteral("欄位名稱調整(Screen)")}});
}

}  // namespace

void registerPurchaseLists() {
    registerPurchaseWindows();
    registerReturnWindows();
}

}  // namespace zv::purchasing
