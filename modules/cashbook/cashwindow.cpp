/*
 * Runs the cash book's entry window, in which an entry's header and its income and expense lines
 * are edited and saved. cashSpec declares the fields, grid, numbering and rules, and CashForm adds
 * the save hooks and the remark picker. While the user types, a changed amount runs cashTotals and
 * a changed customer code runs lineCustomerName. On saving, keepLinesOfEntry first removes the
 * lines not worth keeping, then dates and totals the rest before anything is written. Both ways of
 * totalling go through entryTotals, so the screen and the saved header follow the same sums.
 */
#include "cashwindow.h"

#include "cashposting.h"
#include "entries.h"

#include "framework/controls/cursorgrid.h"
#include "framework/document/docparts.h"
#include "framework/controls/pickers.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/guard.h"
#include "framework/document/documentspec.h"

#include "services/env.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/text.h"

namespace zv::cashbook {

namespace {

// These names also prefix field paths, as in "cashi_v.ctmno", so the rules and dependencies in
// cashSpec follow them.
const QString kHeader = QStringLiteral("cash_v");
const QString kLines = QStringLiteral("cashi_v");
const fw::DocumentFields kFields{kHeader};
// Counted from 1 in the grid's column order: line_no, itemno, itemname, rem. A column put in
// before the remark means changing this number too, or a double click opens the phrases from the
// wrong cell.
constexpr int kRemarkColumn = 4;

QVariantMap keyCell(const QString& picker, const QString& table, const QString& key) {
    return {{"pshowform", picker}, {"pshowselect", table}, {"pshowkey", key}};
}

// The account's name of a line, read each time the cell is drawn.
fw::ColumnSpec accountNameColumn() {
    fw::ColumnSpec c = fw::gridColumn("itemname", QStringLiteral("科目名稱"), 8);
    // The name is looked up through the line's itemno, so it follows a changed code at once. A
    // database error must not escape while a cell is being painted, so the cell stays blank for
    // that drawing.
    c.shown = [](const db::Cursor& line) -> QVariant {
        try {
            return cashbook::accountName(line.text("itemno"));
        } catch (const db::DbError&) {
            // Another workstation's write holds the tables: the cell is drawn again after it.
            return QString();
        }
    };
    return c;
}

}  // namespace

// Totalling works on the same cursor the grid shows, so the current record is noted first and
// returned to afterwards. If that record can no longer be reached, the first line becomes current.
void cashTotals(fw::Document& d, const QString&) {
    db::Cursor& l = d.lines();
    const int at = l.recno();
    const EntryTotals t = entryTotals(l);
    if (!l.go(at)) l.goTop();
    d.set("tpricea", QVariant::fromValue(t.tpricea));
    d.set("tpriceb", QVariant::fromValue(t.tpriceb));
}

// Only a code that is filled in replaces the name; with a blank code the line's ctmname stays as
// it is.
void lineCustomerName(fw::Document& d, const QString&) {
    const QString code = d.text(kLines + ".ctmno").trimmed();
    if (!code.isEmpty()) d.set(kLines + ".ctmname", customerName(code));
}

namespace {

// Works straight on the cursors just before the write. The loop has no step of its own: a kept
// line moves on with skip, a removed one through the deletion.
void keepLinesOfEntry(db::Cursor& entry, db::Cursor& l) {
    const QDate date = entry.date("datadate");
    for (l.goTop(); !l.eof();) {
        if (!keepCashLine(l)) {
            // No skip follows, because the loop counts on the deletion leaving the cursor on the
            // next line. Skipping as well would pass over that line unchecked and undated.
            l.deleteRow();
            continue;
        }
        // The reports and balances select by the line's own date, so a line left with another date
        // would fall into the wrong period.
        l.setValue("datadate", date);
        l.skip();
    }
    // Summed only after the loop, so that removed lines do not count in the header's totals.
    const EntryTotals t = entryTotals(l);
    entry.setValue("tpricea", QVariant::fromValue(t.tpricea));
    entry.setValue("tpriceb", QVariant::fromValue(t.tpriceb));
}

}  // namespace

// Built once, at the first call, and shared by every window opened afterwards; the returned
// reference stays valid for the rest of the program.
const fw::DocumentSpec& cashSpec() {
    static const fw::DocumentSpec spec = [] {
        using fw::gridColumn;
        fw::ColumnSpec account = gridColumn("itemno", QStringLiteral("科目代號"), 6);
        account.keyCell = keyCell("seekcosti", "costi", "itemno");
        account.upper = true;
        fw::ColumnSpec customer = gridColumn("ctmno", QStringLiteral("客戶代號"), 6);
        customer.keyCell = keyCell("seekctm", "ctm", "ctmno");
        // The two totals share one caption: each says which it is.
        fw::FieldSpec income = kFields.money("Text4", QStringLiteral("總    計"), "tpricea", 2, 0, true);
        income.props.insert("toolTip", QStringLiteral("收入總計"));
        fw::FieldSpec expense = kFields.money("Text5", QString(), "tpriceb", 2, 1, true);
        expense.props.insert("toolTip", QStringLiteral("支出總計"));
        // The twelve marks of pbrowmark stand in column order, with 0 at the third and twelfth,
        // the account and customer names, so adding or moving a column means changing the marks as
        // well. The totals depend on the lines as a whole besides the two amounts, since adding or
        // removing a line changes them too. On deletion the back link is cleared before the write,
        // using the number the header still holds.
        return fw::DocumentSpec{
            .entry = {.name = "cash",
                      .caption = QStringLiteral("收支帳款管理系統"),
                      .header = kHeader,
                      .details = {kLines},
                      .key = "tradeno",
                      .keyCaption = QStringLiteral("收支單號"),
                      .fields = {kFields.date("Text1", QStringLiteral("傳票日期"), "datadate", 0, 0),
                                 kFields.key("Fgetkey2", QStringLiteral("部門代號"), "deptno", "seekdept", "dept", "deptno", 0,
                                             1),
                                 kFields.shown("Text2", QStringLiteral("預收單號"), "cashino", 1, 0, 10),
                                 kFields.shown("Text3", QStringLiteral("沖帳單號"), "cashino2", 1, 1, 15), income, expense},
                      .keyPicker = "seekcash",
                      .grids = {{.source = kLines,
                                 .columns = {gridColumn("line_no", QStringLiteral("項次"), 3), account, accountNameColumn(),
                                             gridColumn("rem", QStringLiteral("摘要說明"), 14),
                                             gridColumn("tpricea", QStringLiteral("收入"), 8, 252),
                                             gridColumn("tpriceb", QStringLiteral("支出"), 8, 252),
                                             gridColumn("checkno", QStringLiteral("支票號碼"), 6),
                                             gridColumn("cashdate", QStringLiteral("兌現日期"), 6),
                                             gridColumn("paybank", QStringLiteral("付款銀行"), 8),
                                             gridColumn("amount", QStringLiteral("票面金額"), 8, 252), customer,
                                             gridColumn("ctmname", QStringLiteral("客戶名稱"), 10)},
                                 .pbrowmark = "110111111110",
                                 .numberRows = true}},
                      .views = {"costi_sv"},
                      .query = "cashsfmt",
                      .browse = "lookcashbrs",
                      .listPrint = "pcashfmt",
                      .queryVariable = "lcTradeno",
                      .queryBlanks = 0,
                      .stayWhenNoneChosen = true,
                      .linesTopAfterQuery = true,
                      .printVariable = "cTradeno"},
            // An entry without a number could never be found again.
            .number = fw::NumberSpec{.kind = DocumentKind::CashBook,
                                     .dateField = "datadate",
                                     .blankNumber = QStringLiteral("S 收支單號無法為空白,故不可存檔"),
                                     .peekMissingDate = QStringLiteral("X進貨日期未輸入")},
            .onNew = [](fw::Document& d) { d.set("datadate", env().date("_xtoday")); },
            .derived = {{.fields = {"tpricea", "tpriceb"},
                         .dependsOn = {kLines + ".tpricea", kLines + ".tpriceb", kLines},
                         .rule = cashTotals}},
            .rules = {{kLines + ".ctmno", lineCustomerName}},
            .todayWhenEmpty = {"datadate"},
            .deleteHooks = {.beforeWrite = [](db::SaveContext& c) { clearBackLink(c.db, c.header.text("tradeno")); }},
        };
    }();
    return spec;
}

CashForm::CashForm(QWidget* parent) : DocumentForm(cashSpec(), parent) {
    setFocusPath(7, "Form1.Text1");
    // The lines kept carry the entry's date, and the totals are those of the lines kept.
    bar()->saveHooks.beforeWrite = [this](db::SaveContext& c) { keepLinesOfEntry(c.header, lines()); };
    // Saving walks the lines to their end, where pickRemarkPhrase would do nothing; going to the
    // top makes the first line current again.
    bar()->saveHooks.afterCommit = [this](db::SaveContext&) { lines().goTop(); };
    // The clicked row is ignored because the phrase goes into the cursor's current line. Double
    // clicks in other columns do nothing here.
    fw::onAction(
        lineGrid()->grid1(), &fw::CursorGrid::cellDoubleClicked, this,
        [this](int, int column) {
            if (column == kRemarkColumn) pickRemarkPhrase();
        },
        QStringLiteral("摘要說明"));
}

// Appends a phrase chosen from the list to the current line's remark, leaving the line untouched
// when input is not allowed or there is no current line.
void CashForm::pickRemarkPhrase() {
    db::Cursor& l = lines();
    if (!inputAllowed() || l.eof()) return;
    QVariant answer;
    {
        // Restores the session's selected table once the picker is done; the block ends before the
        // line is written.
        db::DataSession::SelectGuard guard(session());
        answer = fw::runPick("seekphra", {QString(), 5, 20}, lineGrid()->grid1());
    }
    const QString picked = answer.toString();
    // No answer, a blank one, or one starting with the picker's kNoShow mark leaves the remark
    // unchanged.
    if (!answer.isValid() || picked.trimmed().isEmpty() || picked.trimmed().startsWith(fw::kNoShow)) return;
    const int width = l.field("rem").width;
    // The phrase loses only its trailing blanks, so a leading one still separates it: "abc " and "
    // def " give "abc def". The result is cut to the field's width, so a long remark loses the end
    // of the new phrase.
    l.setValue("rem", text::big5Cut(l.text("rem").trimmed() + text::rtrim(picked), width));
    // The value went directly into the cursor, so the window has to be redrawn to show it.
    refresh();
}

QWidget* openCashForm(const QVariantList& args) { return fw::openWindowSet(new CashForm, args, false); }

}  // namespace zv::cashbook
