/*
 * Defines the entry window for damage claims: a header over goods lines, plus its finders, browse
 * list and print. The rules in claimrules work on the document alone, and claimDocument ties them
 * to fields, so a typed quantity or price runs through the line amount to the header total.
 * ClaimForm adds what needs a window: opening from the counter, the customer query and the grid's
 * typing marks. The windows find one another by registered name and hand the chosen claim number
 * over in the variable cTradeno, so registerClaimWindows must have run before these names are
 * used.
 */
#include "rcdebt.h"

#include "casewindows.h"
#include "claims.h"

#include "modules/shared/charges.h"
#include "modules/shared/docfields.h"
#include "modules/shared/docrules.h"

#include "framework/document/docparts.h"
#include "framework/document/fieldblocks.h"
#include "framework/document/docprint.h"
#include "framework/registry/windowdeclarations.h"
#include "framework/controls/windowregistry.h"
#include "framework/windows/adjustforms.h"
#include "framework/windows/browsewindow.h"
#include "framework/controls/guard.h"
#include "framework/windows/keypickers.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"

#include "services/db/rows.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QCheckBox>
#include <QLineEdit>

namespace zv::receivables {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

// The two view names also serve as the prefix of field paths, as in rcdebt_v.otradeno or
// rcditem_v.gamount, so a rename has to reach the database views and the paths together.
const QString kClaimHeader = QStringLiteral("rcdebt_v");
const QString kClaimLines = QStringLiteral("rcditem_v");
// Compared with the trimmed fifth opening argument to tell that the counter opened the window; the
// text must match exactly.
const QString kCounter = QStringLiteral("櫃台");
const fw::DocumentFields kClaimBoxes{kClaimHeader};
// The header's values every line carries, besides the claim number.
const QStringList kStamped = {"ctmno", "carno", "deptno", "salesno", "datadate", "curtype", "exrate"};
// The customer's values a claim keeps, as the customer's code fills them.
const QStringList kCustomerFill = {"ctmname", "tel1", "email", "mobtel", "addressc"};
// What the claim takes over from its rental.
const QStringList kRentalFill = {"ctmno", "ctmname", "tel1", "email", "mobtel", "addressc", "sex", "deptno", "carno"};

// Wraps a Decimal for the cursor and document setters, which take a QVariant, so the amount is
// stored without a detour through a floating-point number.
QVariant claimDecimal(const Decimal& d) { return QVariant::fromValue(d); }

// A code box whose code, when not on file, is said and kept.
FieldSpec keptWhenMissing(FieldSpec f) {
    f.props.insert("pexitcond", ".w.");
    return f;
}

// The empty braces are the column's property list; a column that needs properties, like goodno in
// the claim grid, is written out in full instead.
fw::ColumnSpec claimColumn(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return {field, caption, width, {}, decimalsAt};
}

}  // namespace

// The two switches are on only when their setting is exactly "1"; a blank or other text leaves
// them off. The values go in by position, so their order must follow the members of ClaimSettings.
ClaimSettings claimSettings() {
    return {sysmark::priceDecimals().toInt(), sysmark::amountDecimals().toInt(), sysmark::lineAmountTyped() == "1",
            sysmark::documentCurrency() == "1", sysmark::localCurrency()};
}

namespace claimrules {

// Fills the line from the goods record. A blank code, or one that finds no record, leaves the
// line's name, unit and price as they were, so a line can also be described by hand.
void goods(fw::Document& d) {
    db::Cursor& l = d.lines(kClaimLines);
    const QString goodno = l.text("goodno").trimmed();
    if (goodno.isEmpty()) return;
    // The values come back in the order the fields are listed here, which is why index 2, the list
    // price, goes to saleprice.
    const QVariantList v = fw::recordFields(d.database(), "goods", {"goodno"}, {goodno}, {"goodname", "unit", "listprice"});
    if (v.isEmpty()) return;
    l.setValue("goodname", v[0]);
    l.setValue("unit", v[1]);
    l.setValue("saleprice", v[2]);
}

// The product is stored as it comes, with no rounding at this point: 3 at 120.5 gives 361.5. An
// empty quantity or price counts through the cursor's decimal value.
void lineAmount(fw::Document& d) {
    db::Cursor& l = d.lines(kClaimLines);
    l.setValue("gamount", claimDecimal(l.decimal("tradeqty") * l.decimal("saleprice")));
}

// Runs when the line amount itself was typed, the reverse direction of lineAmount. Without the
// amountTyped setting it changes nothing.
void typedAmount(fw::Document& d) {
    const ClaimSettings& s = d.settings<ClaimSettings>();
    if (!s.amountTyped) return;
    db::Cursor& l = d.lines(kClaimLines);
    // The line is copied into a plain struct, which enterClaimTotal adjusts in place using the
    // configured decimals. Price and amount are then both written back, because either may differ
    // from what the clerk typed.
    ClaimLine line{l.decimal("tradeqty"), l.decimal("saleprice"), l.decimal("gamount")};
    enterClaimTotal(line, s.priceDecimals, s.amountDecimals);
    l.setValue("saleprice", claimDecimal(line.saleprice));
    l.setValue("gamount", claimDecimal(line.gamount));
}

// Sums the lines into the header's tamount. It is run both as a derived-field rule while typing
// and directly by prepareSave.
void total(fw::Document& d) {
    db::Cursor& l = d.lines(kClaimLines);
    // The clerk's row is remembered because summing walks the same cursor the grid shows. If that
    // row can no longer be reached, the first line becomes current.
    const int at = l.recno();
    const Decimal total = claimTotal(l, d.settings<ClaimSettings>().amountDecimals);
    if (!l.go(at)) l.goTop();
    // With no header row there is nothing to hold the total, so the write is skipped.
    if (!d.header().eof()) d.set("tamount", claimDecimal(total));
}

// Sets the date and time of a new claim. With document currency switched off it stops there and
// leaves curtype and exrate untouched; prepareSave likewise gives the lines a blank currency and a
// zero rate in that case.
void start(fw::Document& d) {
    cases::dateNew(d, "datadate", "dtime");
    const ClaimSettings& s = d.settings<ClaimSettings>();
    if (!s.currency) return;
    const DocumentCurrency c = claimCurrency(true, s.defaultCurrency);
    d.set("curtype", c.curtype);
    d.set("exrate", claimDecimal(c.exrate));
}

// Prepares the lines for saving in a fixed order: drop the rows not worth keeping, stamp the
// header's values on the rest, then total. Returning false, as it does without a header row, stops
// the save.
bool prepareSave(fw::Document& d) {
    db::Cursor& h = d.header();
    if (h.eof()) return false;
    db::Cursor& l = d.lines(kClaimLines);
    // The loop has no step of its own because deleteRow is relied on to leave the cursor on the
    // following row. With lines A, B, C and B dropped, the cursor is then on C; a further skip
    // would pass C over unchecked.
    for (l.goTop(); !l.eof();) {
        if (keepClaimLine(l)) l.skip();
        else l.deleteRow();
    }
    const bool currency = d.settings<ClaimSettings>().currency;
    // Stamping comes after the dropping, so only kept lines are written. It overwrites what the
    // lines held, which keeps them in step when the customer, vehicle, department or date of the
    // header was changed after the lines were entered.
    for (l.goTop(); !l.eof(); l.skip())
        for (const QString& f : kStamped) {
            // Without document currency the header's two currency fields are not copied: curtype
            // becomes blank and exrate 0, whatever the header holds.
            if (!currency && (f == "curtype" || f == "exrate"))
                l.setValue(f, f == "exrate" ? QVariant(claimDecimal(0)) : QVariant(QString()));
            else l.setValue(f, h.value(f));
        }
    // The stamping loop ends past the last row. Going to the top first gives total a real row to
    // remember and return to, so the first line is current afterwards.
    l.goTop();
    // Summed again because the dropped rows may have changed the sum the header last received.
    total(d);
    return true;
}

}  // namespace claimrules

// The reference points into the static document below, so it stays valid for the life of the
// program.
const fw::EntrySpec& claimSpec() { return claimDocument().entry; }

// Builds the description once, on the first call, and shares it between windows. The settings are
// therefore given as a function to be called, not as values; reading them here would freeze them
// at the first use.
const fw::DocumentSpec& claimDocument() {
    static const fw::DocumentSpec spec = [] {
        FieldSpec rental =
            kClaimBoxes.key("Fgetkey2", QStringLiteral("租車單號"), "otradeno", "seekroutp", "routp", "tradeno", 1, 0, 15);
        rental.button = {.name = "Rentbtn", .caption = "...", .tip = QStringLiteral("按此鈕帶入租車單資料"), .inputOnly = true};
        FieldSpec customer =
            keptWhenMissing(kClaimBoxes.key("Fgetkey3", QStringLiteral("客戶代號"), "ctmno", "seekctm", "ctm", "ctmno", 1, 1));
        customer.button = {
            .name = "Ctmbtn", .caption = QStringLiteral("....."), .tip = QStringLiteral("客戶資料查詢"), .inputOnly = true};
        // The reason box spans three columns, so no other field may be placed on row 7 beside it.
        FieldSpec reason = kClaimBoxes.text("Text11", QStringLiteral("索賠原因"), "debtrem", 7, 0, 60);
        reason.span = 3;
        fw::EntrySpec s{
            .name = "rcdebt",
            .caption = QStringLiteral("汽車索賠管理系統"),
            .header = kClaimHeader,
            .details = {kClaimLines},
            .key = "tradeno",
            .keyCaption = QStringLiteral("索賠單號"),
            .fields = fw::joined({
                {
                    kClaimBoxes.date("Text1", QStringLiteral("建檔日期"), "datadate", 0, 0),
                    kClaimBoxes.text("Text2", QStringLiteral("建檔時間"), "dtime", 0, 1, 5),
                    rental,
                    customer,
                    kClaimBoxes.text("Text3", QStringLiteral("客戶姓名"), "ctmname", 2, 0, 24),
                    reservations::sexOption(kClaimBoxes, QStringLiteral("性　別"), 2, 1),
                    kClaimBoxes.text("Text4", QStringLiteral("電　　話"), "tel1", 3, 0, 14),
                    kClaimBoxes.text("Text5", QStringLiteral("行　動"), "mobtel", 3, 1, 14),
                    kClaimBoxes.text("Text6", QStringLiteral("E - M a i  l"), "email", 3, 2, 24),
                    reservations::customerAddress(kClaimBoxes, "Text7", 4, 44),
                    keptWhenMissing(reservations::vehicleKey(kClaimBoxes, "Fgetkey4", QStringLiteral("車牌號碼"), 5, 0)),
                    kClaimBoxes.name("Text8", QStringLiteral("車輛廠牌"), "carno", {"ctmr_sv", {"carno", "carbrand"}}, 5, 1),
                    kClaimBoxes.name("Text9", QStringLiteral("車輛型別"), "carno", {"ctmr_sv", {"carno", "carsize"}}, 5, 2),
                    reservations::departmentKey(kClaimBoxes, "Fgetkey5", 6, 0),
                },
                reservations::staffPair(kClaimBoxes, {.key = "Fgetkey6",
                                                      .name = "Text10",
                                                      .row = 6,
                                                      .column = 1,
                                                      .codeCaption = QStringLiteral("經辦人員"),
                                                      .nameCaption = QStringLiteral("經辦名稱"),
                                                      .exitCondition = ".t."}),  // not checked
                {
                    reason,
                    {.name = "Check1",
                     .caption = QStringLiteral("已結案"),
                     .source = kClaimHeader + ".clsmark",
                     .kind = FieldKind::Check,
                     .row = 8},
                    kClaimBoxes.date("Text12", QStringLiteral("結案日期"), "clsdate", 8, 1),
                    kClaimBoxes.date("Text13", QStringLiteral("收款日期"), "paydate", 8, 2),
                    kClaimBoxes.money("Text14", QStringLiteral("已收金額"), "moneypay", 9, 0, false),
                    kClaimBoxes.text("Text15", QStringLiteral("收款方式"), "payway", 9, 1, 16),
                    kClaimBoxes.money("Text16", QStringLiteral("合計金額"), "tamount", 9, 2, true),
                    kClaimBoxes.memo("Textget1", QStringLiteral("備　註"), "remark", 10),
                },
            }),
            .keyPicker = "seekrcdebt",
            .grids = {{.source = kClaimLines,
                       .columns =
                           {claimColumn("line_no", QStringLiteral("項次"), 4),
                            claimColumn("itkno", QStringLiteral("項目類別"), 12),
                            {"goodno",
                             QStringLiteral("項目編號"),
                             12,
                             {{"pshowform", "seekgood"}, {"pshowselect", "goods"}, {"pshowkey", "goodno"}, {"pexitcond", ".t."}}},
                            claimColumn("goodname", QStringLiteral("項目名稱"), 20),
                            claimColumn("unit", QStringLiteral("單位"), 5),
                            claimColumn("tradeqty", QStringLiteral("數量"), 8, 250),
                            claimColumn("saleprice", QStringLiteral("單價"), 10, 251),
                            claimColumn("gamount", QStringLiteral("總價"), 10, 252),
                            claimColumn("rem1", QStringLiteral("備註1"), 12),
                            claimColumn("rem2", QStringLiteral("備註2"), 12),
                            claimColumn("pkno", QStringLiteral("序"), 4)},
                       .pbrowmark = "11111110110",
                       .numberRows = true,
                       .lineKeys = kClaimHeader,
                       .copyKey = fw::CopyKey::Next}},
            .query = "rcdebtsfmt",
            .browse = "lookrcdebtbrs",
            .listPrint = "prcdebt",
            .queryVariable = "cTradeno",
            .queryBlanks = 15,
            .stayWhenNoneChosen = true,
            .linesTopAfterQuery = true,
            .printVariable = "cTradeno",
            .keyRequired = true,
            .helpTopic = "CH17",
        };
        // Adapts a rule that needs only the document to the two-argument form the specification
        // expects, dropping the text argument. The function pointer is captured by value, so the
        // result outlives this call.
        const auto rule = [](void (*f)(fw::Document&)) { return [f](fw::Document& d, const QString&) { f(d); }; };
        // Amounts work in two directions here. Typing quantity 2 at price 500 makes gamount 1000
        // through the derived rule, and the changed gamount makes tamount follow. Typing into
        // gamount instead goes through the typedAmount rule, which may set the price. The second
        // dependency of tamount is the line view as a whole, so that it does not hang on gamount
        // alone.
        return fw::DocumentSpec{
            .entry = s,
            .number = fw::NumberSpec{.kind = DocumentKind::DamageClaim,
                                     .dateField = "datadate",
                                     .blankNumber = QStringLiteral("S 索賠單號無法為空白,故不可存檔")},
            .settings = [] { return std::any(claimSettings()); },
            .onNew = claimrules::start,
            .copyIn = {{.key = "ctmno", .table = "ctm", .tableKey = "ctmno", .fields = kCustomerFill},
                       // The rental's number typed in takes the rental over as the button does.
                       {.key = "otradeno", .table = "routp", .tableKey = "tradeno", .fields = kRentalFill}},
            // The goods' price does not set off the amount: the line keeps what it had.
            .derived = {{.fields = {kClaimLines + ".gamount"},
                         .dependsOn = {kClaimLines + ".tradeqty", kClaimLines + ".saleprice"},
                         .rule = rule(claimrules::lineAmount)},
                        {.fields = {"tamount"},
                         .dependsOn = {kClaimLines + ".gamount", kClaimLines},
                         .rule = rule(claimrules::total)}},
            .rules = {{.field = "datadate",
                       .rule = [](fw::Document& d,
                                  const QString&) { cases::datedNumber(d, DocumentKind::DamageClaim, "tradeno", "datadate"); }},
                      {.field = kClaimLines + ".goodno", .rule = rule(claimrules::goods)},
                      {.field = kClaimLines + ".gamount", .rule = rule(claimrules::typedAmount)}},
            .buttons = {{.button = "Rentbtn", .rule = [](fw::Document& d) { cases::takeOverRental(d, kRentalFill); }}},
            .todayWhenEmpty = {"datadate"},
            .prepareSave = claimrules::prepareSave,
            .lineKeys = {{kClaimLines, {.counter = "imaxno"}}},
            .saveTexts = {.continueAdding = QStringLiteral("Y存檔完畢!是否繼續"),
                          .continueEditing = QStringLiteral("Y存檔完畢!是否繼續")},
        };
    }();
    return spec;
}

ClaimForm::ClaimForm(QWidget* parent) : DocumentForm(claimDocument(), parent) {
    setNumberMasks();
    // The line amount takes typing only where the settings say so.
    if (document().settings<ClaimSettings>().amountTyped) lineGrid()->pbrowmark = "11111111110";
    // The customer button is bound in the window because it opens a query and moves the focus; the
    // rental button needs only the document and is bound in claimDocument.
    rules({{"Ctmbtn", [this] { queryCustomer(); }}});
    cases::datesClosing(*this, "Check1", "clsmark", "clsdate");
}

// ---------------------------------------------------------------- opening

QString ClaimForm::openingKey(const QVariantList& args) {
    if (args.size() < 4 || !args[3].canConvert<int>()) return args.size() >= 3 ? args[2].toString().trimmed() : QString();
    // From the counter: a claim of its rental when the counter names a customer.
    const QString rental = args[2].toString().trimmed();
    const bool origin = args.size() >= 5 && args[4].toString().trimmed() == kCounter;
    // A new claim is started by itself only when the rental number and the counter's customer code
    // and name are all filled; if one is blank, the window merely opens.
    if (!rental.isEmpty() && !env().text("lcCtmno").trimmed().isEmpty() && !env().text("lcCtmname").trimmed().isEmpty()) {
        // Queued so that the click on New comes after the opening has returned to the event loop.
        // Since this object is the context, the call is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, rental, origin] {
                fw::guarded(this, windowTitle(), [&] {
                    bar()->click(fw::CmdMenu::New);
                    // The click on New may not lead to adding, and then the rental must not be
                    // written into whatever claim is shown.
                    if (condflag() == fw::kAdding) {
                        // The rental number goes in first, because the take-over receives only the
                        // document and the list of fields to fill.
                        storeValue(kClaimHeader + ".otradeno", rental);
                        takeOverRental();
                    }
                    // Set only after the click, so the newDocument run by that click does not yet
                    // see it and the department can come from the rental. Later claims in the same
                    // window take the counter's department.
                    fromCounter_ = origin;
                });
            },
            Qt::QueuedConnection);
    } else {
        // No claim is started here, so the origin is noted at once and already applies to the
        // first New the clerk presses.
        fromCounter_ = origin;
    }
    return {};
}

// ---------------------------------------------------------------- New and the claim date

void ClaimForm::newDocument() {
    DocumentForm::newDocument();
    cases::numberOnceDated(*this, DocumentKind::DamageClaim, "tradeno");
    if (condflag() != fw::kAdding || !fromCounter_) return;
    claim().setValue("deptno", env().text("lcDeptno").trimmed());
    refresh();
}

// ---------------------------------------------------------------- customer, rental, closing

void ClaimForm::queryCustomer() {
    if (!inputAllowed()) return;
    // A cancelled query blanks the code; the snapshot keeps its values.
    const QString chosen = fw::queryChoice(*this, "ctmsfmt", "cctmno", 10);
    // The code is stored before entered is called, since the customer's name, telephones and
    // address are filled from the code then in the header.
    storeValue(kClaimHeader + ".ctmno", chosen);
    if (!chosen.isEmpty()) entered("ctmno");
    refresh();
    // The box is looked up by name and may not be found, so the pointer is tested before the focus
    // moves back to it.
    if (QLineEdit* box = lineEdit("Fgetkey3")) box->setFocus(Qt::OtherFocusReason);
}

// Runs the same rule as a click on the button, so the counter's opening and the clerk's click fill
// the same fields.
void ClaimForm::takeOverRental() { runButton("Rentbtn"); }

// Reads the same fourth argument as openingKey: 1 opens the window modal, while another number
// still counts as a call from the counter but opens it non-modal.
QWidget* openClaimForm(const QVariantList& args) {
    // The counter's window type 1: modal.
    const bool modal = args.size() >= 4 && args[3].canConvert<int>() && args[3].toInt() == 1;
    return fw::openWindowSet(new ClaimForm, args, modal);
}

// ---------------------------------------------------------------- the claim's finders and print

namespace {

// Quitting answers with fifteen blanks, the same count as queryBlanks in claimDocument and the
// width of the claim number; the three have to be changed together.
fw::QuerySpec rcdebtsfmt() {
    const QString fifteen(15, ' ');
    return {.name = "rcdebtsfmt",
            .caption = QStringLiteral("索賠單據查詢"),
            .table = "rcdebt",
            .key = "tradeno",
            .variable = "cTradeno",
            .keyCaption = QStringLiteral("索賠單號"),
            .keyWidth = 15,
            .answerWidth = 15,
            .keyPicker = "seekrcdebt",
            .criteria = {{QStringLiteral("客戶代號"), "ctmno", 10, fw::Match::Prefix, "seekctm", "ctm", "ctmno"},
                         {QStringLiteral("租車單號"), "otradeno", 15, fw::Match::Prefix, "seekroutp", "routp", "tradeno"}},
            .lock = fw::QuerySpec::Lock::BothWays,
            .rangeField = "datadate",
            .rangeHeading = QStringLiteral("查詢索賠日期範圍"),
            .rangeFrom = QStringLiteral("從:"),
            .rangeTo = QStringLiteral("至:"),
            .rangeFromToday = true,
            .order = {"tradeno"},
            .resultList = "lookrcdebt",
            .alwaysList = true,
            .windowQuit = fifteen};
}

// Named as resultList by the query window. Quitting gives an empty answer, and the variable it
// writes is the same cTradeno that the query uses.
fw::ResultListSpec lookrcdebt() {
    return {
        .name = "lookrcdebt",
        .caption = QStringLiteral("索賠單據瀏覽"),
        .columns = {claimColumn("tradeno", QStringLiteral("索賠單號"), 15), claimColumn("datadate", QStringLiteral("建檔日期")),
                    claimColumn("otradeno", QStringLiteral("租車單號"), 15), claimColumn("ctmno", QStringLiteral("客戶代號")),
                    claimColumn("ctmname", QStringLiteral("客戶名稱"), 30), claimColumn("carno", QStringLiteral("車牌號碼"))},
        .quitAnswer = QString(),
        .writesVariable = "cTradeno"};
}

// The members are filled by position, not by name, so their order must follow fw::BrowseSpec.
fw::BrowseSpec lookrcdebtbrs() {
    using fw::SortChoice;
    // The staff name is worked out from salesno through staffName; the field name and its width of
    // 10 must agree with the salesname column below.
    const fw::DerivedField handler{
        db::C("salesname", 10), {"salesno"}, [](const QVariantList& v) { return QVariant(staffName(v[0].toString())); }};
    // Only a clsmark of 1 reads as closed. An empty mark converts to 0 and so shows as open, like
    // other values.
    const fw::DerivedField state{db::C("clsstate", 6), {"clsmark"}, [](const QVariantList& v) {
                                     return QVariant(v[0].toInt() == 1 ? QStringLiteral("結案") : QStringLiteral("未結案"));
                                 }};
    return {"lookrcdebtbrs",
            "stdforms",
            QStringLiteral("汽車索賠資料瀏覽"),
            "rcdebt",
            {claimColumn("tradeno", QStringLiteral("索賠單號"), 15), claimColumn("datadate", QStringLiteral("建檔日期")),
             claimColumn("otradeno", QStringLiteral("租車單號"), 15), claimColumn("ctmno", QStringLiteral("客戶代號")),
             claimColumn("ctmname", QStringLiteral("客戶名稱"), 30), claimColumn("carno", QStringLiteral("車牌號碼")),
             claimColumn("debtrem", QStringLiteral("索賠原因"), 30), claimColumn("deptno", QStringLiteral("部門代號")),
             claimColumn("salesno", QStringLiteral("經辦代號")), claimColumn("salesname", QStringLiteral("經辦名稱"), 10),
             claimColumn("clsstate", QStringLiteral("處理狀況"), 6), claimColumn("clsdate", QStringLiteral("結案日期")),
             claimColumn("payway", QStringLiteral("收款方式"), 14), claimColumn("moneypay", QStringLiteral("已收金額"), 14, 252),
             claimColumn("tamount", QStringLiteral("合計金額"), 14, 252)},
            {handler, state},
            {{QStringLiteral("索賠單號"), "tradeno"},
             {QStringLiteral("建檔日期"), "datadate", SortChoice::DateText},
             {QStringLiteral("租車單號"), "otradeno"},
             {QStringLiteral("客戶代號"), "ctmno"},
             {QStringLiteral("客戶名稱"), "ctmname"},
             {QStringLiteral("車牌號碼"), "carno"},
             {QStringLiteral("索賠原因"), "debtrem"}},
            QStringLiteral("速        查"),
            "cTradeno"};
}

// The layout's variables and the claim field each takes.
const std::pair<const char*, const char*> kClaimPrintVariables[] = {
    {"cTradeno", "tradeno"},   {"cOtradeno", "otradeno"}, {"cctmno", "ctmno"},     {"dDatadate", "datadate"},
    {"cDtime", "dtime"},       {"cCtmname", "ctmname"},   {"cDebtrem", "debtrem"}, {"cTel", "tel1"},
    {"cMobtel", "mobtel"},     {"cEmail", "email"},       {"cCarno", "carno"},     {"cDeptno", "deptno"},
    {"cAddressc", "addressc"}, {"nTamount", "tamount"},   {"cRemark", "remark"},   {"cSalesno", "salesno"},
    {"nClsmark", "clsmark"},   {"dClsdate", "clsdate"},   {"dPaydate", "paydate"}, {"nMoneypay", "moneypay"},
    {"cPayway", "payway"},
};

// The factory runs the print dialog itself and returns no window, so a caller gets a null pointer
// even after a successful print. A missing first argument becomes an empty claim number.
void registerClaimPrint() {
    fw::registerWindowFactory("prcdebt", [](const QVariantList& args) -> QWidget* {
        fw::DocumentPrint w({.name = "prcdebt",
                             .caption = QStringLiteral("索賠單列印"),
                             .numberCaption = QStringLiteral("索賠單號"),
                             .numberVariable = "cTradeno",
                             .layout = "rprcdebt",
                             .headerView = kClaimHeader,
                             .table = "rcdebt",
                             .key = "tradeno",
                             .linesTable = "rcditem",
                             .variables = {std::begin(kClaimPrintVariables), std::end(kClaimPrintVariables)},
                             .lookups = {{"cCarbrand", "SELECT carbrand FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
                                         {"cCarsize", "SELECT carsize FROM rv.ctmr WHERE carno = ? LIMIT 1", "carno"},
                                         {"cSalesname", "SELECT salesname FROM st.sales WHERE salesno = ? LIMIT 1", "salesno"}}},
                            args.value(0).toString(), nullptr);
        // The dialog lives on the stack and ends with this function, so exec has to be finished
        // with it before the return.
        Interaction::current().exec(w, "prcdebt");
        return nullptr;
    });
}

}  // namespace

// The names registered here are the ones claimDocument and the finders refer to as plain text:
// seekrcdebt, rcdebtsfmt, lookrcdebt, lookrcdebtbrs and prcdebt. The compiler cannot catch a
// mismatch; a renamed window has to be changed in both places.
void registerClaimWindows() {
    fw::registerKeyPicker(
        {{"seekrcdebt",
          QStringLiteral("索賠單選擇視窗"),
          "rcdebt_sv",
          {claimColumn("tradeno", QStringLiteral("索賠單號"), 15), claimColumn("datadate", QStringLiteral("建檔日期")),
           claimColumn("otradeno", QStringLiteral("租車單號"), 15), claimColumn("ctmno", QStringLiteral("客戶代號")),
           claimColumn("ctmname", QStringLiteral("客戶姓名"), 30), claimColumn("carno", QStringLiteral("車牌號碼"))}},
         "seekrcdept",
         true});
    fw::registerResultList(lookrcdebt());
    fw::registerQueryWindow(rcdebtsfmt());
    fw::registerBrowseWindow(lookrcdebtbrs());
    registerClaimPrint();
    fw::registerAdjustWindow({"scr_rcdebt", QStringLiteral("索賠單管理調整劃面"), {QStringLiteral("欄位名稱調整(Screen)")}});
    fw::registerAdjustWindow(
        {"scr_prcdebt",
         QStringLiteral("調整劃面"),
         {QStringLiteral("報表格式調整(Report)"), QStringLiteral("欄位名稱調整(Screen)"), QStringLiteral("匯出程式調整(Export)")},
         true,
         {{{}, "rprcdebt"}}});
    // Calling claimSpec here builds the shared document during registration. That does not read
    // the claim settings, which are fetched through the function stored in it.
    fw::registerEntryWindow(claimSpec(), &openClaimForm);
}

}  // namespace zv::receivables
