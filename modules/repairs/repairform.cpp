/*
 * Declares the repair order window and keeps an order's figures consistent while it is typed. The
 * entry declaration lays out boxes, line grid and tools; the document declaration adds numbering,
 * derived totals, entry rules, pickers and clicks; the window class is built on both and then adds
 * its save and delete hooks and the change log. A typed or picked value lands in the current
 * header or line row, and announcing that change leads to orderTotals, which works out the line
 * and then the order. Windows opened by name exchange values through program variables, which have
 * to be set or blanked before the opening and read after it.
 */
#include "repairform.h"

#include "conversion.h"
#include "repaircontext.h"
#include "repairlines.h"

#include "modules/goodslines/linerules.h"
#include "modules/goodslines/linecommands.h"
#include "modules/vehicles/ctmrform.h"
#include "modules/shared/docfields.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "framework/document/docparts.h"
#include "framework/controls/pickers.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/querywindow.h"

#include "services/changelog.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/numerals.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace zv::repairs {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

// Hands a Decimal to the document and the cursors as it is, so an amount is not altered by a
// detour through a double.
QVariant formDecimal(const Decimal& d) { return QVariant::fromValue(d); }

const fw::DocumentFields kBoxes{kOrderView};
// This text is a tool's duringInput, for a command that needs a stored order at rest; the next one
// is an outsideInput, for commands that change the lines in the buffer.
const QString kOnlyIdle = QStringLiteral("S 此功能僅能在查詢狀態下使用");
const QString kOnlyInInput = QStringLiteral("S 此功能只可在新增或修改狀態下使用");

// A text of a record by its code, through a statement kept by the connection: the
// grid asks for it on every repaint.
QString formLookedUp(const char* sql, const QString& code) {
    // A blank code is answered without a query, which spares the database a call for each empty
    // cell painted.
    if (code.trimmed().isEmpty()) return {};
    db::Statement& s = Runtime::instance().database()->cached(sql);
    s.bind(1, code.trimmed());
    // The text is copied out before the reset. The statement is shared by later calls with the
    // same SQL, so it has to be left ready for their next bind, whether or not a row was found.
    const QString found = s.step() ? s.column(0).toString().trimmed() : QString();
    s.reset();
    return found;
}

FieldSpec phrase(const QString& name, const QString& caption, const QString& field, int row, int column, int width,
                 int span = 1) {
    FieldSpec f = kBoxes.text(name, caption, field, row, column, width);
    f.kind = FieldKind::Input;
    f.props = {{"penablephrase", true}};
    f.span = span;
    return f;
}

FieldSpec check(const QString& name, const QString& caption, const QString& field, int row, int column) {
    return {.name = name,
            .caption = caption,
            .source = QString(kOrderView) + "." + field,
            .kind = FieldKind::Check,
            .row = row,
            .column = column};
}

// What a tool of the order window does is set in the constructor's rules under the button's name,
// so a button renamed here must be renamed there too.
fw::ButtonSpec tool(const QString& name, const QString& caption, const QString& window = {}) {
    return {.name = name, .caption = caption, .window = window};
}

fw::ColumnSpec column(const QString& field, const QString& caption, int width, int decimalsAt = 0) {
    return fw::gridColumn(field, caption, width, decimalsAt);
}

// The cell's value is worked out from the line by the given function. The name still counts: the
// clicks of the document declaration address such columns by it, as with goodname and costcode.
fw::ColumnSpec formShownColumn(const QString& name, const QString& caption, int width,
                               std::function<QVariant(const db::Cursor&)> shown) {
    fw::ColumnSpec c = column(name, caption, width);
    c.shown = std::move(shown);
    return c;
}

fw::ColumnSpec keyColumn(const QString& field, const QString& caption, int width, const QString& picker, const QString& table,
                         const QString& tableKey) {
    fw::ColumnSpec c = column(field, caption, width);
    c.keyCell = {{"pshowform", picker}, {"pshowselect", table}, {"pshowkey", tableKey}};
    return c;
}

// A window of the repair lists, by its name while it is registered: until then the
// window declares no use of it (a button for it stays disabled).
QString whenThere(const QString& name) { return fw::hasPicker(name) || fw::hasWindowFactory(name) ? name : QString(); }

// Gives null when the cell does not stand in a repair order window; the goods check then takes the
// typed code as it is.
RepairOrderForm* repairFormOf(QWidget& cell) { return qobject_cast<RepairOrderForm*>(fw::formOf(&cell)); }

// The 18 columns of the line grid and their edit mask; the cost column as the cost
// view allows.
std::pair<QVector<fw::ColumnSpec>, QString> lineColumns(CostView cost) {
    fw::ColumnSpec department = keyColumn("rvdeptname", QStringLiteral("維修部門"), 6, "seekdept", "dept", "deptno");
    department.keyCell.insert("pexitcond", ".t.");  // any department text is taken
    fw::ColumnSpec goods = keyColumn("goodno", QStringLiteral("零件編號"), 10, "seekgood", "goods", "goodno");
    goods.rightClick = true;
    goods.codeCheck = [](QWidget& cell, const QString& typed) -> std::optional<QString> {
        RepairOrderForm* form = repairFormOf(cell);
        return form ? form->checkGoods(typed) : std::optional<QString>(typed);
    };
    // The goods name is looked up and the line's own remark follows after two blanks, so the
    // remark entered by right click shows in this cell.
    fw::ColumnSpec name = formShownColumn("goodname", QStringLiteral("零件名稱"), 16, [](const db::Cursor& l) -> QVariant {
        return formLookedUp("SELECT goodname FROM st.goods WHERE goodno = ? LIMIT 1", l.text("goodno")) + "  " +
               l.text("rem").trimmed();
    });
    name.rightClick = true;
    name.tip = QStringLiteral("按右鍵輸入貨品備註");
    fw::ColumnSpec quantity = column("tradeqty", QStringLiteral("數量"), 6, 250);
    quantity.rightClick = true;
    quantity.tip = QStringLiteral("按右鍵可計算數量");
    fw::ColumnSpec price = column("saleprice", QStringLiteral("單     價"), 8, 251);
    price.rightClick = true;
    price.tip = QStringLiteral("點左鍵兩下可選擇客戶歷進廠價格");
    fw::ColumnSpec rate = column("discrate", QStringLiteral("折扣%"), 5, fw::kHeldDecimals);
    rate.rightClick = true;
    // The order of the columns is tied to the mask below, one digit for each column. A column
    // added, dropped or moved needs the same change in the mask.
    QVector<fw::ColumnSpec> c{
        column("line_no", QStringLiteral("項次"), 3),
        department,
        goods,
        name,
        formShownColumn("gunit", QStringLiteral("單位"), 4,
                        [](const db::Cursor& l) -> QVariant {
                            return formLookedUp("SELECT unit FROM st.goods WHERE goodno = ? LIMIT 1", l.text("goodno"));
                        }),
        quantity,
        price,
        [] {
            // Quantity by price, rounded as orderTotals rounds it, so the subtotal shown is the
            // one the discount is taken from: 3 at 33.35 is 100.05, shown as 100 with no amount
            // decimals.
            fw::ColumnSpec parts =
                formShownColumn("partsamount", QStringLiteral("金額小計"), 8, [](const db::Cursor& l) -> QVariant {
                    return QVariant::fromValue(
                        (l.decimal("tradeqty") * l.decimal("saleprice")).round(sysmark::amountDecimals().toInt()));
                });
            parts.decimalsAt = 252;
            return parts;
        }(),
        rate,
        column("disprice", QStringLiteral("折扣額"), 7, 252),
        column("wkprice", QStringLiteral("工資金額"), 7, 252),
        column("gamount", QStringLiteral("金額合計"), 8, 252),
        whenThere(kStockPicker).isEmpty() ? column("stno", QStringLiteral("庫別代號"), 6)
                                          : keyColumn("stno", QStringLiteral("庫別代號"), 6, kStockPicker, "stock", "stno"),
        keyColumn("rvsalesno", QStringLiteral("維修人員"), 6, "seeksales", "sales", "salesno"),
        [] {
            fw::ColumnSpec mechanic =
                formShownColumn("rvsalesname", QStringLiteral("人員姓名"), 6, [](const db::Cursor& l) -> QVariant {
                    return formLookedUp("SELECT salesname FROM st.sales WHERE salesno = ? LIMIT 1", l.text("rvsalesno"));
                });
            // Without the cost column a line ends at the mechanic.
            mechanic.endsRow = sysmark::repairCostShown() == "0";
            return mechanic;
        }(),
        keyColumn("supno", QStringLiteral("廠商代號"), 6, "seeksup", "sup", "supno"),
        formShownColumn("supname", QStringLiteral("廠商名稱"), 8,
                        [](const db::Cursor& l) -> QVariant {
                            return formLookedUp("SELECT supname FROM st.sup WHERE supno = ? LIMIT 1", l.text("supno"));
                        }),
    };
    // A 1 lets the column be typed, a 0 does not. The zeros at places 4, 5, 8, 15 and 17 are the
    // looked up or computed columns: goods name, unit, subtotal, mechanic's name and supplier's
    // name. The last digit belongs to the cost column and goes or changes with it.
    QString mask = "111001101111110101";
    if (cost == CostView::Hidden) {
        mask.chop(1);
    } else if (cost == CostView::Masked) {
        // The column carries the coded text and not the cost field, so the mask's last digit
        // becomes 0: typing into it would have no figure to go to. The right click stays, as
        // costWindow can show the code.
        fw::ColumnSpec masked =
            formShownColumn("costcode", QStringLiteral("單位進價成本"), 10, [](const db::Cursor& l) -> QVariant {
                return ntop(l.decimal("cost"), sysmark::costCode(), sysmark::priceDecimals());
            });
        masked.rightClick = true;
        c.push_back(masked);
        mask.back() = '0';
    } else {
        fw::ColumnSpec plain = column("cost", QStringLiteral("單位進價成本"), 10, 251);
        plain.rightClick = true;
        c.push_back(plain);
    }
    return {c, mask};
}

}  // namespace

bool userSeesCost() {
    // Without login there is no user to look up, and costs are open to everyone.
    if (sysmark::loginRequired() != "1") return true;
    db::Database& db = *Runtime::instance().database();
    const QVariant right =
        db.scalar("SELECT costmark FROM rc.usermark WHERE logno = ? LIMIT 1", {env().text("_xnowuser").trimmed()});
    // Under login a user the rights table does not name has no cost right.
    return right.isValid() && !right.isNull() && right.toLongLong() == 1;
}

CostView costViewOf() {
    // Hiding is decided first: a user without the right, or the setting "0", hides the cost
    // whatever the masking setting says. Masking only matters for a cost that may be shown at all.
    if (!userSeesCost() || sysmark::repairCostShown() == "0") return CostView::Hidden;
    return sysmark::repairCostMasked() == "1" ? CostView::Masked : CostView::Shown;
}

// The reference leads to one static declaration that each call fills anew. A reference kept over a
// later call shows the later content, so take a copy where it has to last.
const fw::EntrySpec& repairOrderSpec() {
    // The cost column depends on the user and the settings: the declaration is made
    // for each window.
    static fw::EntrySpec spec;
    // Columns and mask come from one call with one cost view, which keeps their lengths equal.
    const auto [columns, mask] = lineColumns(costViewOf());
    // The button's name ties the plate box to the picker of the same name in repairOrderDocument;
    // the owner's button below works the same way.
    FieldSpec plate = reservations::vehicleKey(kBoxes, "Fgetkey2", QStringLiteral("車牌號碼"), 1, 0);
    plate.button = {.name = "Carbtn", .caption = "...", .tip = QStringLiteral("按右鍵可查詢客戶資料"), .inputOnly = true};
    FieldSpec owner = kBoxes.key("Fgetkey3", QStringLiteral("車主代號"), "ctmno", "seekctm", "ctm", "ctmno", 2, 0);
    owner.button = {.name = "Ctmbtn", .caption = "...", .tip = QStringLiteral("按右鍵可查詢客戶資料"), .inputOnly = true};
    FieldSpec tax = kBoxes.money("Text20", QStringLiteral("營業稅"), "tax", 9, 1, false);
    tax.props.insert("toolTip", QStringLiteral("按右鍵可自行輸入稅率"));
    // The boxes for owner name, telephone and wayunit look up the vehicle record by the plate, not
    // the customer by ctmno, so changing the owner code alone leaves them as they are. The windows
    // wrapped in whenThere are checked at this moment: they must be registered before the order
    // window is declared, or they are left out of it.
    spec =
        fw::EntrySpec{
            .name = kOrderWindow,
            .caption = QStringLiteral("車輛維修管理系統"),
            .ownSession = false,
            .header = kOrderView,
            .details = {kLinesView, kItemsView},
            .key = "tradeno",
            .keyCaption = QStringLiteral("進廠單號"),
            .fields =
                {
                    kBoxes.date("Getkey1", QStringLiteral("入廠日期"), "tradedate", 0, 0),
                    phrase("Getkey2", QStringLiteral("入廠時間"), "intime", 0, 1, 10),
                    phrase("Getkey3", QStringLiteral("發票號碼"), "recpno", 0, 2, 10),
                    plate,
                    kBoxes.name("Text1", QStringLiteral("車主名稱"), "carno", {"ctmr", {"carno", "ctmname"}}, 1, 1, 20),
                    kBoxes.name("Text2", QStringLiteral("電       話"), "carno", {"ctmr", {"carno", "tel1"}}, 1, 2, 14),
                    owner,
                    kBoxes.name("Text3", QString(), "carno", {"ctmr", {"carno", "wayunit"}}, 2, 1, 10),
                    kBoxes.text("Getkey4", QStringLiteral("帳款月份"), "monthsec", 2, 2, 10),
                    kBoxes.date("Getkey5", QStringLiteral("預計出廠"), "poutdate", 3, 0),
                    phrase("Getkey6", QStringLiteral("預出時間"), "pouttime", 3, 1, 10),
                    kBoxes.text("Getkey7", QStringLiteral("進廠里程"), "inmile", 3, 2, 10),
                    kBoxes.date("Getkey8", QStringLiteral("出廠日期"), "foutdate", 4, 0),
                    kBoxes.text("Getkey9", QStringLiteral("出廠時間"), "fouttime", 4, 1, 10),
                    kBoxes.date("Getkey10", QStringLiteral("結帳日期"), "fdbdate", 4, 2),
                    phrase("Getkey11", QStringLiteral("進廠原因"), "rvdest", 5, 0, 40, 2),
                    phrase("Getkey12", QStringLiteral("維修類別"), "rvkindno", 5, 2, 14),
                    reservations::departmentKey(kBoxes, "Fgetkey4", 6, 0),
                    kBoxes.key("Fgetkey5", QStringLiteral("維修廠商"), "supno", "seeksup", "sup", "supno", 6, 1),
                    kBoxes.name("Text4", QStringLiteral("廠商名稱"), "supno", {"sup", {"supno", "supname"}}, 6, 2, 20),
                    {.name = "Combo1",
                     .caption = QStringLiteral("業務人員"),
                     .source = QString(kOrderView) + ".salesno",
                     .kind = FieldKind::Combo,
                     .row = 7,
                     .column = 0,
                     .list = {"sales_cv", {"salesno", "salesname"}}},
                    kBoxes.name("Text5", QStringLiteral("業務名稱"), "salesno", {"sales_cv", {"salesno", "salesname"}}, 7, 1, 12),
                    check("Check1", QStringLiteral("保養"), "chk5k", 7, 2),
                    kBoxes.money("Text10", QStringLiteral("合計零件"), "psamount", 8, 0, true),
                    kBoxes.money("Text11", QStringLiteral("工資"), "pwamount", 8, 1, true),
                    kBoxes.money("Text12", QStringLiteral("折扣"), "pdamount", 8, 2, true),
                    kBoxes.money("Text13", QStringLiteral("應收小計"), "amount", 9, 0, true),
                    tax,
                    check("Check2", QStringLiteral("外加稅"), "taxmark", 9, 2),
                    kBoxes.money("Text21", QStringLiteral("應收總計"), "tamount", 10, 0, true),
                    kBoxes.money("Text22", QStringLiteral("已收金額"), "moneypay", 10, 1, false),
                    kBoxes.money("Text23", QStringLiteral("收款折讓"), "discount", 10, 2, false),
                    kBoxes.figure("Text24", QStringLiteral("目前未收"), 11, 0),
                },
            .keyPicker = whenThere(kOrderPicker).isEmpty() ? fw::kNoPicker : QString(kOrderPicker),
            .grids = {{.source = kLinesView,
                       .columns = columns,
                       .pbrowmark = mask,
                       .numberRows = true,
                       .lineKeys = kOrderView,
                       .copyKey = fw::CopyKey::Next}},
            .views = {"sales_cv"},
            .query = "outrvsfmt",
            .browse = whenThere(kBrowse),
            .listPrint = whenThere(kCheckoutPrint),
            .queryVariable = kChosenOrder,
            .queryBlanks = 10,
            .stayWhenNoneChosen = true,
            .linesTopAfterQuery = true,
            .printVariable = kPrintedOrder,
            .tools = {tool("Histbtn", QStringLiteral("維修歷史"), kHistory),
                      tool("Carinfobtn", QStringLiteral("車籍資料")),
                      tool("Ctminfobtn", QStringLiteral("車主資料")),
                      tool("Chkbtn", QStringLiteral("檢查項目"), kChecklist),
                      tool("Sugbtn", QStringLiteral("維修建議"), kAdvice),
                      {.name = "Inpbtn", .caption = QStringLiteral("轉進貨單"), .outsideInput = {}, .duringInput = kOnlyIdle},
                      {.name = "Discbtn",
                       .caption = QStringLiteral("整批折數"),
                       .tip = QStringLiteral("整批單價折數"),
                       .outsideInput = kOnlyInInput},
                      {.name = "Addbtn",
                       .caption = QStringLiteral("整批代入"),
                       .tip = QStringLiteral("整批代入資料做代入"),
                       .outsideInput = kOnlyInInput}},
            .helpBar = true,
        };
    return spec;
}

// ---------------------------------------------------------------- the rules

namespace {

// The type asked for has to be the one that the document's settings function returns,
// RepairSettings from readSettings.
const RepairSettings& settingsOf(fw::Document& d) { return d.settings<RepairSettings>(); }
// Gives the full name by which changes and clicks are matched, such as "orvitem_v.tradeqty". With
// an empty field it gives the prefix "orvitem_v.", which orderTotals uses to tell line fields from
// others.
QString lineField(const QString& field) { return QString(kLinesView) + "." + field; }

// A rate dialog's value into the line's `field`, its rate into discrate.
void rateIntoLine(fw::DocumentForm& form, fw::Document& d, const QString& dialog, const QString& field) {
    // A answer that holds no rate ends here, with neither the field nor discrate touched.
    const auto r = readRateAnswer(fw::pickOverHeader(form, dialog).toString());
    if (!r) return;
    d.set(lineField(field), formDecimal(r->value));
    d.set(lineField("discrate"), formDecimal(r->rate));
    // Only the price or cost is announced, after both values are in the line. Announcing discrate
    // would make orderTotals fill a zero disprice from the rate, and the discount would be taken
    // from a price that already has the rate in it.
    d.changed(lineField(field));
}

void goodsSearch(fw::DocumentForm& form, fw::Document& d) {
    // Blanked first, so that leaving the search without a choice is not taken for the code chosen
    // the time before.
    env().set("cSelgoodno", QString(20, ' '));
    fw::pickOverHeader(form, "getgoods", {d.text(lineField("rvdeptname"))});
    const QString code = env().text("cSelgoodno").trimmed();
    if (code.isEmpty()) return;
    d.set(lineField("goodno"), code);
    // Cost and price are filled in before the change is announced, so the totals that follow are
    // worked out with them.
    repairrules::goodsEntered(d);
    d.changed(lineField("goodno"));
}

void quantityDialog(fw::DocumentForm& form, fw::Document& d) {
    if (purchasing::quantityFromDialog(form, d.lines(), "getoqty", "cQgoodno", settingsOf(d).quantityDecimals))
        d.changed(lineField("tradeqty"));
}

void costDialog(fw::DocumentForm& form, fw::Document& d) {
    // The cost dialog shows the goods' cost: only to those who see costs here.
    if (settingsOf(d).costView != CostView::Shown) return;
    // The dialog looks up the goods' cost while it is being built, so the code must be in place
    // before the opening. It is cut or padded to exactly twenty characters, and the dialog trims
    // it again.
    env().set("lcGoodno", d.text(lineField("goodno")).left(20).leftJustified(20));
    rateIntoLine(form, d, "getcost", "cost");
}

void costWindow(fw::DocumentForm& form, fw::Document& d) {
    // This click also works outside input, so the mode is passed on and the window decides from it
    // whether the cost may be typed. A masked cost always goes with the idle mode.
    const CostView view = settingsOf(d).costView;
    if (view == CostView::Hidden) return;
    // A masked cost is shown masked there too, and not typed.
    fw::pickOverHeader(form, "getrvcost",
                       {view == CostView::Masked ? int(fw::kIdle) : form.condflag(), view == CostView::Masked});
    // The whole view is named as the cause, not the cost field: orderTotals then redoes the
    // order's totals and leaves the line's own total alone.
    d.changed(kLinesView);
}

void historyPrice(fw::DocumentForm& form, fw::Document& d) {
    db::Cursor& l = d.lines();
    if (l.text("goodno").trimmed().isEmpty()) return;
    // Set to zero before the list opens, so a price left from an earlier choice cannot be taken
    // for this one.
    env().set("nSaleprice", formDecimal(Decimal(0)));
    const Decimal price = purchasing::pickHistoryPrice(form, priceHistory(l.text("goodno"), d.text("ctmno")), "lookprice");
    // A chosen price only fills an empty one. A line at 0 takes a picked 95, while a line at 120
    // keeps its 120.
    if (l.decimal("saleprice").isZero() && !price.isZero()) {
        d.set(lineField("saleprice"), formDecimal(price));
        d.changed(lineField("saleprice"));
    }
}

// Works only where the settings let the tax be typed. The total is set along with the tax: an
// amount of 1000 with a tax of 50 gives 1050.
void taxRate(fw::DocumentForm& form, fw::Document& d) {
    if (!settingsOf(d).options.taxTyped) return;
    const auto rate = purchasing::readTaxRateAnswer(fw::pickOverHeader(form, "getotax").toString());
    if (!rate) return;
    const Decimal tax = taxAtRate(d.decimal("amount"), *rate);
    d.set("tax", formDecimal(tax));
    d.set("tamount", formDecimal(d.decimal("amount") + tax));
}

// The comparisons decide what a missing or odd setting means. The tax is typed only at exactly
// "1", while barcodeFirst and dealerPrice hold unless the setting is exactly "0".
RepairSettings readSettings() {
    return {.options = {sysmark::amountDecimals().toInt(), sysmark::taxTyped() == "1"},
            .priceDecimals = sysmark::priceDecimals().toInt(),
            .quantityDecimals = sysmark::quantityDecimals().toInt(),
            .costView = costViewOf(),
            .barcodeFirst = sysmark::linesByBarcode() != "0",
            .dealerPrice = sysmark::repairDealerPrice() != "0"};
}

}  // namespace

namespace repairrules {

// The order date is the program's working date, which can differ from the machine's, whereas the
// arrival time is read from the clock.
void defaults(fw::Document& d) {
    d.set("tradedate", env().date("_xtoday"));
    d.set("intime", Clock::now().toString("HH:mm:ss"));
}

void plateEntered(fw::Document& d, const QString&) {
    if (d.header().eof()) return;
    // A plate not on file, or none, leaves the order without an owner.
    if (d.isBlank("carno")) d.set("ctmno", QString());
    // The account month is proposed only while it is blank, so one typed by hand survives a change
    // of plate.
    if (d.text("monthsec").left(10).trimmed().isEmpty()) {
        // The closing day belongs to the owner, so ctmno must already be in the header here; the
        // copyIn entry for carno supplies it. An owner not on file counts as day 0.
        const QVariantList owner = fw::recordFields(d.database(), "ctm", {"ctmno"}, {d.text("ctmno")}, {"debtday"});
        const int debtday = owner.isEmpty() ? 0 : int(owner[0].value<Decimal>().toInt64());
        // An order whose date has been cleared is placed by the working date, so getdebtm always
        // gets a date to start from.
        const QDate date = d.date("tradedate").isValid() ? d.date("tradedate") : env().date("_xtoday");
        d.set("monthsec", purchasing::getdebtm(debtday, date, purchasing::accountMonthSettings()));
    }
}

// Cost and price are filled only where they are zero and a value was found, so figures already in
// the line stay when the code is entered again or changed. The values go straight into the cursor
// without an announcement; goodsSearch therefore announces the change itself.
void goodsEntered(fw::Document& d, const QString&) {
    db::Cursor& l = d.lines();
    if (l.eof() || l.text("goodno").trimmed().isEmpty()) return;
    const LinePrices p = linePrices(d.database(), l.text("goodno"), d.text("ctmno"), settingsOf(d).priceDecimals);
    if (l.decimal("cost").isZero() && p.cost) l.setValue("cost", formDecimal(*p.cost));
    if (l.decimal("saleprice").isZero() && p.price) l.setValue("saleprice", formDecimal(*p.price));
}

// Runs for each change named in the causes of repairOrderDocument. First it brings the current
// line up to date, if one of its fields was the cause, then it totals the order.
void orderTotals(fw::Document& d, const QString& cause) {
    db::Cursor& h = d.header();
    db::Cursor& l = d.lines();
    if (h.eof()) return;
    const RepairOptions& options = settingsOf(d).options;
    const int a = options.amountDecimals;
    // "orvitem_v.tradeqty" gives "tradeqty". The bare view name, chk5k and taxmark have no such
    // prefix and give an empty field, which skips the line part and goes on to the totals.
    const QString field = cause.startsWith(lineField("")) ? cause.section('.', 1) : QString();
    if (!l.eof() && !field.isEmpty()) {
        const Decimal parts = (l.decimal("tradeqty") * l.decimal("saleprice")).round(a);
        // The rate fills the discount only while that is zero. Two pieces at 500 make 1000, and a
        // rate of 10 gives 1000 x 10 x 0.01 = 100. A discount already in the line is kept when the
        // rate is changed.
        if (field == "discrate" && l.decimal("disprice").isZero())
            l.setValue("disprice", formDecimal((parts * l.decimal("discrate") * Decimal::fromUnits(1, 2)).round(a)));
        // A typed line total stays until a part of the line is typed again.
        if (field != "gamount" || l.decimal("gamount").isZero())
            l.setValue("gamount", formDecimal(lineTotal(l.decimal("tradeqty"), l.decimal("saleprice"), l.decimal("disprice"),
                                                        l.decimal("wkprice"), a)));
    }
    // The order's totals as the save computes them, so the total shown is the one stored.
    const int at = l.recno();
    // The record number was taken beforehand so that the line being typed is current again
    // afterwards. When that record cannot be reached, the first line becomes current.
    computeTotals(h, l, options);
    if (!l.go(at)) l.goTop();
}

// The open balance is worked out from the header whenever the figure is asked for, with the same
// amount decimals as the totals.
QString openBalanceShown(fw::Document& d) {
    const int a = settingsOf(d).options.amountDecimals;
    return openBalance(d.header(), a).toString(a);
}

}  // namespace repairrules

fw::DocumentSpec repairOrderDocument() {
    using namespace repairrules;
    // A change to one of these line fields reruns orderTotals. A new line field that enters a
    // total has to be added here, or the totals stay as they were until another change.
    const QStringList totalled{"goodno", "tradeqty", "saleprice", "discrate", "disprice", "wkprice", "gamount", "cost"};
    // The bare view name stands for changes to many lines at once, as announced by the batch
    // commands and by the cost window.
    QStringList causes{kLinesView, "chk5k", "taxmark"};
    for (const QString& f : totalled) causes << lineField(f);
    const auto shown = [](fw::Document&, const QString&) {};  // what is still owed shows with the refresh after it
    // The totals are one derived rule, and the total after a typed tax is another. Both queries
    // start from a variable of ten blanks, so a cancelled one brings back no old code. A price
    // cell has two clicks: the plain one opens the rate dialog, the double one the price history.
    // The cost clicks are allowed outside input because costWindow passes the mode along.
    return {
        .entry = repairOrderSpec(),
        .number = fw::NumberSpec{.kind = DocumentKind::RepairOrder,
                                 .blankNumber = QStringLiteral("S 銷貨單號無法為空白,故不可存檔"),
                                 .blankRefused = fw::BlankNumber::NotTaken,
                                 .missingDate = QStringLiteral("W日期未輸入"),
                                 .peekMissingDate = QStringLiteral("W日期未輸入"),
                                 .peekAtNew = fw::PeekAtNew::Serial},
        .settings = [] { return std::any(readSettings()); },
        .onNew = defaults,
        .copyIn = {{.key = "carno", .table = "ctmr", .tableKey = "carno", .fields = {"ctmno"}, .blankWhenMissing = true}},
        .derived = {{.fields = {"gamount", "disprice", "psamount", "pwamount", "pdamount", "amtcost", "amount", "tax", "tamount"},
                     .dependsOn = causes,
                     .rule = orderTotals},
                    {.fields = {"tamount"},
                     .dependsOn = {"tax"},
                     .rule =
                         [](fw::Document& d, const QString&) {
                             // A typed tax only renews the total: an amount of 1000 and a tax of
                             // 48 give 1048. The tax is not among the causes of orderTotals, so
                             // typing it does not by itself rerun that rule.
                             const int a = settingsOf(d).options.amountDecimals;
                             d.set("tamount", formDecimal((d.decimal("amount") + d.decimal("tax")).round(a)));
                         }}},
        .rules = {{"carno", plateEntered}, {lineField("goodno"), goodsEntered}, {"moneypay", shown}, {"discount", shown}},
        .pickers = {{.button = "Carbtn",
                     .kind = fw::PickKind::Query,
                     .window = "ctmrsfmt",
                     .passed = {{.variable = "cCarno", .value = QString(10, ' ')}},
                     .answers = {{.variable = "cCarno", .field = "carno"}},
                     .focus = "carno"},
                    {.button = "Ctmbtn",
                     .kind = fw::PickKind::Query,
                     .window = kCustomerQuery,
                     .passed = {{.variable = kChosenCustomer, .value = QString(10, ' ')}},
                     .answers = {{.variable = kChosenCustomer, .field = "ctmno"}},
                     .focus = "ctmno"}},
        .clicks = {{.field = lineField("goodno"), .rule = goodsSearch},
                   {.field = lineField("goodname"),
                    .rule = [](fw::DocumentForm& f, fw::Document&) { fw::pickOverHeader(f, "outrvrem", {f.condflag()}); }},
                   {.field = lineField("tradeqty"), .rule = quantityDialog},
                   {.field = lineField("saleprice"),
                    .rule = [](fw::DocumentForm& f, fw::Document& d) { rateIntoLine(f, d, "getprice", "saleprice"); }},
                   {.field = lineField("discrate"), .rule = costDialog},
                   {.field = lineField("cost"), .inputOnly = false, .rule = costWindow},
                   {.field = lineField("costcode"), .inputOnly = false, .rule = costWindow},
                   {.field = lineField("saleprice"), .click = fw::Click::Double, .rule = historyPrice},
                   {.field = "tax", .rule = taxRate}},
        .figures = {{"Text24", openBalanceShown}},
        .calendarEnters = false,
        .todayWhenEmpty = {"tradedate", "poutdate"},
        .clockWhenEmpty = {"pouttime", "fouttime"},
        .clockFormat = QStringLiteral("HH:mm:ss"),
        .saveTexts = {.failed = QStringLiteral("S存檔不成功,請重存!"),
                      .continueAdding = QStringLiteral("Y存檔完成,是否繼續"),
                      .deleteQuestion = QStringLiteral("Y確定刪除本筆資料"),
                      .askAfterEdit = false},
    };
}

// ---------------------------------------------------------------- the window

RepairOrderForm::RepairOrderForm(QWidget* parent) : DocumentForm(repairOrderDocument(), parent) {
    // Puts the user's cost right into a program variable. This is the right alone: the settings
    // that hide or mask the cost column are not part of it.
    env().set("lnCostmark", userSeesCost() ? 1 : 0);
    // Cleared so that a customer left from an earlier batch insert is not used; batchAdd sets it
    // again for each insert.
    env().set("cCtmtemp", QString());
    setNumberMasks();
    // Where the tax may not be typed the box only shows it, in keeping with taxRate, which then
    // refuses the right click.
    if (auto* taxBox = lineEdit("Text20")) taxBox->setProperty("pshowonly", !options().taxTyped);

    db::SaveHooks hooks = repairSaveHooks(order(), lines(), items(), options());
    // The assignment below replaces the whole set of save hooks, so the numbering hook the bar
    // already has is carried over first. Without it a new order would lose the hook that numbers
    // it.
    hooks.number = bar()->saveHooks.number;
    bar()->saveHooks = hooks;
    bar()->deleteHooks = repairDeleteHooks();
    // Has to follow both hook assignments: it wraps the hooks in place, and hooks assigned later
    // would drop the log entries for commit and revert.
    logBarButtons();
    // F5 (from the line number) and F8 go to the account month, F9 to 外加稅.
    setFocusPath(5, "Form1.Getkey4");
    setFocusPath(8, "Form1.Getkey4");
    setFocusPath(9, "Form1.Check2");

    // The commands also run with no order in the view. The vehicle and owner windows then get an
    // empty code, and the conversion refuses with a message.
    rules({{"Histbtn", [this] { history(); }},
           {"Carinfobtn",
            [this] {
                logAction(QStringLiteral("車籍資料"), shownNumber());
                fw::openWindow("ctmr", {7, 1, order().eof() ? QString() : order().text("carno")});
            }},
           {"Ctminfobtn",
            [this] {
                logAction(QStringLiteral("車主資料"), shownNumber());
                fw::openWindow("ctm", {7, 2, order().eof() ? QString() : order().text("ctmno")});
            }},
           {"Chkbtn", [this] { fw::pickOverHeader(*this, kChecklist, {condflag()}); }},
           {"Sugbtn", [this] { fw::pickOverHeader(*this, kAdvice, {condflag()}); }},
           {"Inpbtn", [this] { convertToPurchase(); }},
           {"Discbtn", [this] { batchDiscount(); }},
           {"Addbtn", [this] { batchAdd(); }}});
    // A cancelled query leaves the window on its order; a list left without a pick
    // (a blank number) shows the first order.
    bar()->seekprg = [this] {
        // Blanked so that an earlier choice does not count as this one. The cases differ from
        // showChosen: there a blank number changes nothing, here it goes on to showRecord.
        env().set(kChosenOrder, QString(10, ' '));
        fw::runQuery(spec().query, this);
        const QString chosen = env().text(kChosenOrder);
        if (chosen.startsWith(fw::kNoShow)) return;
        showRecord(chosen.trimmed());
        lines().goTop();
        refresh();
    };
}

// ---------------------------------------------------------------- the change log

QString RepairOrderForm::shownNumber() const { return order().eof() ? QString() : order().text("tradeno"); }

// Takes the command before the number, while insertlog wants the title and the number first. The
// mark tells the stages of a save or delete apart; other actions leave it out.
void RepairOrderForm::logAction(const QString& command, const QString& number, const QString& mark, const QString& note) {
    insertlog(windowTitle(), number, command, mark, note, {});
}

// Wraps the bar's handlers and hooks instead of replacing them: each new one holds the earlier one
// and calls it. Calling this twice would therefore log each action twice.
void RepairOrderForm::logBarButtons() {
    using Button = fw::CmdMenu::Button;
    fw::CmdMenu* b = bar();
    // A handler set on a button takes the place of the bar's own action. When there was none
    // before, the default has to be started explicitly, or the button would do nothing but log.
    auto runBefore = [b](Button button, const std::function<void()>& before) {
        if (before) before();
        else b->runDefault(button);
    };
    // New is logged with the number it shows; the others before they act.
    b->setHandler(Button::New, [this, runBefore, before = b->handler(Button::New)] {
        runBefore(Button::New, before);
        logAction("newbtn", shownNumber());
    });
    const std::pair<Button, const char*> loggedFirst[] = {
        {Button::Query, "seabtn"}, {Button::Edit, "editbtn"}, {Button::Print, "prnbtn"}, {Button::Adjust, "showbtn"}};
    for (const auto& [button, command] : loggedFirst)
        b->setHandler(button, [this, runBefore, button, command = QString(command), before = b->handler(button)] {
            logAction(command, shownNumber());
            runBefore(button, before);
        });

    // The save and the delete: START before the work; COMMIT from the commit's own
    // hook, so only what was stored has one; REVERT when the transaction was tried
    // and undone; ABORT when the delete was declined. A save refused before its
    // transaction (no number) leaves its START alone.
    const QString saveNote = sysmark::repairHead() + "#" + sysmark::repairNumbering();
    // The pointer leads to the bar's own hooks, so one loop can wrap those of the save and of the
    // delete in place.
    struct Logged {
        Button button;
        const char* command;
        db::SaveHooks* hooks;
        QString note;
    };
    for (const Logged& l :
         {Logged{Button::Save, "savebtn", &b->saveHooks, saveNote}, Logged{Button::Delete, "delbtn", &b->deleteHooks, {}}}) {
        // Copied by value, since the handlers live on long after the loop and its list of entries
        // are gone.
        const QString command = l.command, note = l.note;
        const bool saving = l.button == Button::Save;
        // Marks the attempt before the earlier check runs. A save or delete which that check turns
        // down therefore ends as tried and gets a REVERT entry.
        l.hooks->validate = [this, before = l.hooks->validate](db::SaveContext& c) {
            written_ = Written::Tried;
            return before ? before(c) : QString();
        };
        l.hooks->afterCommit = [this, command, note, saving, before = l.hooks->afterCommit](db::SaveContext& c) {
            // Set before anything else in the hook, so the button handler does not log a REVERT
            // for work that has been stored.
            written_ = Written::Committed;
            // A new order's number is the one the save took.
            if (saving && !c.header.eof()) loggedNumber_ = c.header.text("tradeno");
            // The delete logs the number remembered at the click, as the header need not hold the
            // deleted order any more.
            logAction(command, loggedNumber_, "COMMIT", note);
            if (before) before(c);
        };
        const Button button = l.button;
        b->setHandler(button, [this, runBefore, button, command, note, saving, before = b->handler(button)] {
            // Reset at each click, so the outcome of an earlier save or delete cannot decide this
            // one's entry. The number is remembered next, for the entries written after the work
            // has changed the screen.
            written_ = Written::Not;
            loggedNumber_ = shownNumber();
            logAction(command, loggedNumber_, "START", note);
            runBefore(button, before);
            // The state is read as soon as the action returns, so the whole save or delete has to
            // run inside that call. Still Tried means begun but not stored; still Not means it
            // never began, which is logged only for a delete.
            if (written_ == Written::Tried) logAction(command, loggedNumber_, "REVERT", note);
            else if (written_ == Written::Not && !saving) logAction(command, loggedNumber_, "ABORT");
        });
    }
}

// ---------------------------------------------------------------- the header's windows

void RepairOrderForm::showChosen() {
    // Both a blank number and the "no choice" answer leave the window on its order. The caller
    // must blank the variable before it opens the list.
    const QString chosen = env().text(kChosenOrder);
    if (chosen.trimmed().isEmpty() || chosen.startsWith(fw::kNoShow)) return;
    showRecord(chosen.trimmed());
    lines().goTop();
    refresh();
}

void RepairOrderForm::history() {
    // Without the blanks, a history closed before it sets an answer would bring back the order
    // chosen the last time.
    env().set(kChosenOrder, QString(10, ' '));
    vehicles::openRepairHistory(*this, order().eof() ? QString() : order().text("carno"));
    showChosen();
}

// ---------------------------------------------------------------- lines

std::optional<QString> RepairOrderForm::checkGoods(const QString& typed) {
    // A blank code, or a cell visited outside input, passes unchanged, so merely moving through
    // the grid starts no goods check.
    if (!inputAllowed() || typed.trimmed().isEmpty()) return typed;
    return purchasing::checkLineGoods(*this, typed, settings().barcodeFirst, settings().dealerPrice);
}

void RepairOrderForm::batchDiscount() {
    // The discount dialog's answer has the form of the tax rate's, so the same reader serves both;
    // without a rate the lines stay as they are.
    const auto rate = purchasing::readTaxRateAnswer(fw::pickOverHeader(*this, "getdiscrate").toString());
    if (!rate) return;
    applyDiscountRate(lines(), *rate, options().amountDecimals);
    lines().goTop();
    // With the view as the cause orderTotals redoes only the order's totals. The figures of each
    // line must already be right when applyDiscountRate returns.
    changed({kLinesView});
}

void RepairOrderForm::batchAdd() {
    db::DataSession& s = session();
    // The work cursor is selected below; the guard puts the session's earlier selection back on
    // every way out, the early return included.
    db::DataSession::SelectGuard guard(s);
    // The insert window reads this customer when it looks for goods from earlier repairs, so it
    // must be set before the opening.
    env().set("cCtmtemp", order().text("ctmno").left(10).leftJustified(10));
    const QString alias = tempfile("C");
    env().set("cOldaliasy", alias);
    // The session owns the work cursor from here on, which is why both ways out close it by its
    // alias.
    s.add(std::make_unique<db::Cursor>(alias, purchasing::goodsTakeOverFields()));
    s.select(alias);
    fw::pickOverHeader(*this, "orvgoodadd", {alias, alias});
    db::Cursor& chosen = s.at(alias);
    // Counted into a value before the close, as the reference to the cursor is of no use once the
    // session has dropped it.
    const bool empty = chosen.count() == 0;
    if (empty) {
        s.close(alias);
        msgbox(QStringLiteral("S 無資料代入"));
        return;
    }
    // The chosen goods are copied into the order's lines before the work cursor is closed. The
    // customer goes along for the prices, and the lines are only in the buffer until the order is
    // saved.
    appendChosenGoods(database(), chosen, lines(), order().text("ctmno"), settings().priceDecimals, options().amountDecimals);
    s.close(alias);
    lines().goTop();
    changed({kLinesView});
}

void RepairOrderForm::convertToPurchase() {
    if (order().eof()) {
        msgbox(QStringLiteral("S查無資料"));
        return;
    }
    // The qualified name is needed: inside the class the plain name would find this method and not
    // the function of the namespace. That function asks its questions through the callback, where
    // only a yes counts as consent, and returns the text to show, or none.
    const QString said =
        repairs::convertToPurchase(database(), order(), lines(), [](const QString& q) { return msgbox(q) == kYes; });
    if (!said.isEmpty()) msgbox(said);
}

// The window is created without a parent and handed on at once; nothing here keeps a pointer to
// it.
QWidget* openRepairOrderForm(const QVariantList& args) { return fw::openWindowSet(new RepairOrderForm, args, false); }

}  // namespace zv::repairs
