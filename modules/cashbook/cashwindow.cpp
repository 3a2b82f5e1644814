#include "cashwindow.h"

#include "cashposting.h"
#include "entries.h"

#include "framework/controls/cursorgrid.h"
#include "framework/document/docparts.h"
#include "framework/controls/pickers.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/guard.h"

#include "services/env.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/text.h"

namespace zv::cashbook {

namespace {

const QString kHeader = QStringLiteral("cash_v");
const QString kLines = QStringLiteral("cashi_v");
const fw::DocumentFields kFields{kHeader};
const fw::DocumentNumber kNumber{DocumentKind::CashBook, "tradeno", "datadate"};
constexpr int kRemarkColumn = 4;

QVariantMap keyCell(const QString& picker, const QString& table, const QString& key) {
    return {{"pshowform", picker}, {"pshowselect", table}, {"pshowkey", key}};
}

// The account's name of a line, read each time the cell is drawn.
fw::ColumnSpec accountNameColumn() {
    fw::ColumnSpec c = fw::gridColumn("itemname", QStringLiteral("科目名稱"), 8);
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

const fw::EntrySpec& cashSpec() {
    static const fw::EntrySpec spec = [] {
        using fw::gridColumn;
        fw::ColumnSpec account = gridColumn("itemno", QStringLiteral("科目代號"), 6);
        account.keyCell = keyCell("seekcosti", "costi", "itemno");
        account.upper = true;
        fw::ColumnSpec customer = gridColumn("ctmno", QStringLiteral("客戶代號"), 6);
        customer.keyCell = keyCell("seekctm", "ctm", "ctmno");
        return fw::EntrySpec{
            .name = "cash",
            .caption = QStringLiteral("收支帳款管理系統"),
            .header = kHeader,
            .details = {kLines},
            .key = "tradeno",
            .keyCaption = QStringLiteral("收支單號"),
            .fields = {kFields.date("Text1", QStringLiteral("傳票日期"), "datadate", 0, 0),
                       kFields.key("Fgetkey2", QStringLiteral("部門代號"), "deptno", "seekdept", "dept", "deptno", 0, 1),
                       kFields.shown("Text2", QStringLiteral("預收單號"), "cashino", 1, 0, 10),
                       kFields.shown("Text3", QStringLiteral("沖帳單號"), "cashino2", 1, 1, 15),
                       kFields.money("Text4", QStringLiteral("總    計"), "tpricea", 2, 0, true),
                       kFields.money("Text5", QString(), "tpriceb", 2, 1, true)},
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
            .printVariable = "cTradeno",
            // An entry without a number could never be found again.
            .keyRequired = true,
        };
    }();
    return spec;
}

CashForm::CashForm(QWidget* parent) : EntryForm(cashSpec(), parent) {
    setFocusPath(7, "Form1.Text1");
    // The two totals share one caption: say which is which.
    lineEdit("Text4")->setToolTip(QStringLiteral("收入總計"));
    lineEdit("Text5")->setToolTip(QStringLiteral("支出總計"));
    bar()->saveHooks.number = [](db::SaveContext& c) { return fw::takeNumber(kNumber, c.header); };
    // The lines kept carry the entry's date, and the totals are those of the lines kept.
    bar()->saveHooks.beforeWrite = [this](db::SaveContext& c) {
        db::Cursor& l = lines();
        const QDate date = c.header.date("datadate");
        for (l.goTop(); !l.eof();) {
            if (!keepCashLine(l)) {
                l.deleteRow();
                continue;
            }
            l.setValue("datadate", date);
            l.skip();
        }
        const EntryTotals t = entryTotals(l);
        c.header.setValue("tpricea", QVariant::fromValue(t.tpricea));
        c.header.setValue("tpriceb", QVariant::fromValue(t.tpriceb));
    };
    bar()->saveHooks.afterCommit = [this](db::SaveContext&) { lines().goTop(); };
    bar()->deleteHooks.beforeWrite = [](db::SaveContext& c) { clearBackLink(c.db, c.header.text("tradeno")); };
    rules({{"Text1", [this] { peekNumber(); }}});
    whenLineEntered([this](const QString& field) { lineEntered(field); });
    fw::afterLineCommands(*this, {fw::XBrowse::Insert, fw::XBrowse::Delete, fw::XBrowse::Copy}, [this] { recomputeTotals(); });
    fw::onAction(
        lineGrid()->grid1(), &fw::CursorGrid::cellDoubleClicked, this,
        [this](int, int column) {
            if (column == kRemarkColumn) pickRemarkPhrase();
        },
        QStringLiteral("摘要說明"));
}

void CashForm::newDocument() {
    entry().setValue("datadate", env().date("_xtoday"));
    fw::numberBoxByMode(*this, DocumentKind::CashBook);
    // The serial mode shows the number that would come next; the date modes the
    // one of the entry's date. The number is taken when the entry is saved.
    if (numberingMode(DocumentKind::CashBook) != NumberingMode::Manual &&
        !fw::peekNumberOrGiveUp(*this, kNumber, env().date("_xtoday")))
        return;
    refresh();
    if (QWidget* date = control("Text1")) date->setFocus(Qt::OtherFocusReason);
}

void CashForm::peekNumber() { fw::peekDateNumber(*this, kNumber, QStringLiteral("X進貨日期未輸入"), "Text1"); }

void CashForm::recomputeTotals() {
    db::Cursor& h = entry();
    if (h.eof() || !inputAllowed()) return;
    db::Cursor& l = lines();
    const int at = l.recno();
    const EntryTotals t = entryTotals(l);
    if (!l.go(at)) l.goTop();
    h.setValue("tpricea", QVariant::fromValue(t.tpricea));
    h.setValue("tpriceb", QVariant::fromValue(t.tpriceb));
    refresh();
}

void CashForm::lineEntered(const QString& field) {
    if (field == "tpricea" || field == "tpriceb") recomputeTotals();
    if (field != "ctmno") return;
    db::Cursor& l = lines();
    const QString code = l.text("ctmno").trimmed();
    if (code.isEmpty()) return;
    l.setValue("ctmname", customerName(code));
    refresh();
}

void CashForm::pickRemarkPhrase() {
    db::Cursor& l = lines();
    if (!inputAllowed() || l.eof()) return;
    QVariant answer;
    {
        db::DataSession::SelectGuard guard(session());
        answer = fw::runPick("seekphra", {QString(), 5, 20}, lineGrid()->grid1());
    }
    const QString picked = answer.toString();
    if (!answer.isValid() || picked.trimmed().isEmpty() || picked.trimmed().startsWith(fw::kNoShow)) return;
    const int width = l.field("rem").width;
    l.setValue("rem", text::big5Cut(l.text("rem").trimmed() + text::rtrim(picked), width));
    refresh();
}

QWidget* openCashForm(const QVariantList& args) { return fw::openWindowSet(new CashForm, args, false); }

}  // namespace zv::cashbook
