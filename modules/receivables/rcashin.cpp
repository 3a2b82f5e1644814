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

const QString kHeader = QStringLiteral("rcashin_v");
const QString kLines = QStringLiteral("rcashtra_v");
const QString kOnlyInInput = QStringLiteral("W新增或修改狀態下,方能執行");
const fw::DocumentNumber kNumber{DocumentKind::Receipt, "cashino", "datadate"};

// The nine payment kinds: box, caption, field and the detail dialog of the kind.
struct PaymentBox {
    const char* box;
    const char* caption;
    const char* field;
    const char* dialog;  // empty: none
    const char* button;
};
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
    if (shownOnly) f.props.insert("pshowonly", true);
    return f;
}

FieldSpec paymentBox(const PaymentBox& p, int row, int column) {
    FieldSpec f = money(p.box, QString::fromUtf8(p.caption), p.field, row, column);
    if (*p.dialog) f.button = {.name = p.button, .caption = "...", .tip = QStringLiteral("明細資料輸入")};
    return f;
}

// A column of the line's document, read each time the cell is drawn.
fw::ColumnSpec documentColumn(const QString& name, const QString& caption, int width, QVariant (*of)(const DocumentFigures&)) {
    fw::ColumnSpec c{name, caption, width, {}, name == "tradedate" ? 0 : 252};
    c.shown = [of](const db::Cursor& line) -> QVariant {
        try {
            const DocumentFigures f =
                documentFigures(*Runtime::instance().database(), line.text("tradeno"), line.text("rtradeno"));
            return f.found ? of(f) : QVariant(QString());
        } catch (const db::DbError&) {
            // Another workstation's write holds the tables: the cell is drawn again after it.
            return QString();
        }
    };
    return c;
}

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }

}  // namespace

const fw::EntrySpec& writeOffSpec() {
    static const fw::EntrySpec spec = [] {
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
                                .caption = QStringLiteral("查詢"),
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
                    // The payment total, and below the grid's columns the documents' total
                    // and the line total it must equal.
                    money("Text19", QStringLiteral("沖帳總計"), "totpay", 7, 0, true),
                    money("Text22", QStringLiteral("合    計"), "totamo", 7, 1, true),
                    money("Text23", QStringLiteral("本次沖帳"), "tottpay", 7, 2, true),
                    // The open total: shown while a receipt is added, never stored.
                    {.name = "Text24",
                     .caption = QStringLiteral("目前未收"),
                     .kind = FieldKind::Lookup,
                     .row = 7,
                     .column = 3,
                     .width = 14},
                    {.name = "Text21",
                     .caption = QStringLiteral("備        註"),
                     .source = kHeader + ".remark",
                     .kind = FieldKind::Memo,
                     .row = 8,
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
                                                  [](const DocumentFigures& f) { return dec(f.amount); }),
                                   documentColumn("tax", QStringLiteral("稅金"), 7,
                                                  [](const DocumentFigures& f) { return dec(f.tax); }),
                                   documentColumn("tamount", QStringLiteral("合計應收"), 9,
                                                  [](const DocumentFigures& f) { return dec(f.tamount); }),
                                   documentColumn("balance", QStringLiteral("目前未收"), 9,
                                                  [](const DocumentFigures& f) { return dec(f.balance); }),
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
        return s;
    }();
    return spec;
}

WriteOffForm::WriteOffForm(QWidget* parent) : EntryForm(writeOffSpec(), parent) {
    settings_ = writeOffSettings();
    // The cash-book link and its button only where the add-on is on.
    for (const char* name : {"Text20", "LText20"})
        if (auto* w = form1()->findChild<QWidget*>(name)) w->setVisible(settings_.cashBook);
    if (QAbstractButton* post = declaredButton("Postbtn")) post->setVisible(settings_.cashBook && settings_.posting == 2);
    bar()->button(fw::CmdMenu::Print)->setVisible(false);
    setFocusPath(7, "Form1.Text1");

    openTotalBox()->setToolTip(QStringLiteral("目前未收合計"));
    showOpenTotal(false);

    bar()->saveTexts = {.failed = QStringLiteral("S存檔不成功,請重存!"),
                        .continueAdding = QStringLiteral("Y存檔完成,是否繼續"),
                        .deleteQuestion = QStringLiteral("Y確定刪除本筆資料"),
                        .askAfterEdit = false};
    bar()->saveHooks.number = [](db::SaveContext& c) { return fw::takeNumber(kNumber, c.header); };
    bar()->saveHooks.beforeWrite = [this](db::SaveContext& c) {
        db::Cursor& h = receipt();
        stored_ = c.adding ? std::nullopt : storedWriteOff(c.db, h.text("cashino"));
        dropUnsettledLines(lines());
        h.setValue("carlist", carList(c.db, allocationsOf(lines())));
        h.setValue("cardno", maskedCardNumber(h.text("cardno")));
    };
    bar()->saveHooks.postings = [this](db::SaveContext& c) {
        postedCashno_ =
            postWriteOffSave(c, stored_, writeOffOf(receipt(), allocationsOf(lines())), settings_, env().date("_xtoday"));
    };
    bar()->saveHooks.afterCommit = [this](db::SaveContext&) {
        // The posting wrote the entry's number onto the stored receipt.
        db::Cursor& h = receipt();
        if (h.text("cashno").trimmed() != postedCashno_.trimmed()) {
            h.setValue("cashno", postedCashno_);
            h.acceptWrite();
        }
    };
    bar()->deleteHooks.beforeWrite = [this](db::SaveContext& c) { stored_ = storedWriteOff(c.db, receipt().text("cashino")); };
    bar()->deleteHooks.postings = [this](db::SaveContext& c) {
        if (stored_) postWriteOffDelete(c.db, *stored_);
    };

    bar()->setHandler(fw::CmdMenu::Undo, [this] {
        bar()->runDefault(fw::CmdMenu::Undo);
        showOpenTotal(false);
    });
    rules({{"Text1", [this] { peekNumber(); }},
           {"Fgetkey2.Text1", [this] { fillFromCustomer(); }},
           {"Fgetkey3.Text1", [this] { fillFromDocument(false); }},
           {"Fgetkey4.Text1", [this] { fillFromDocument(true); }},
           {"Fetchbtn", [this] { fetchOpenDocuments(); }},
           {"Allocbtn", [this] { allocate(); }},
           {"Postbtn", [this] { postByButton(); }},
           {"Ctmbtn", [this] {
                reservations::queryCustomer(
                    *this, [this] { fillFromCustomer(); }, "Fgetkey2");
            }}});
    for (const PaymentBox& p : kPayments) whenTyped(p.box, [this] { recomputeTotals(); });
    for (const PaymentBox& p : kPayments)
        if (*p.dialog) {
            const QString dialog = p.dialog;
            onButton(p.button, QString::fromUtf8(p.caption).remove(QChar(0x3000)), [this, dialog] { openDetail(dialog); });
        }
    // Rows inserted, deleted or copied change the line total at once.
    fw::afterLineCommands(*this, {fw::XBrowse::Insert, fw::XBrowse::Delete, fw::XBrowse::Copy}, [this] { recomputeTotals(); });
    whenLineEntered([this](const QString&) { recomputeTotals(); });
    connect(this, &StdForm::modeChanged, this, [this](int mode) {
        if (mode != fw::kAdding) showOpenTotal(false);
    });
}

void WriteOffForm::showOpenTotal(bool shown) {
    openTotalBox()->setText(openTotal_.toString(settings_.amountDecimals));
    openTotalBox()->setVisible(shown);
    control("LText24")->setVisible(shown);
}

// ---------------------------------------------------------------- New, number and fill-ins

void WriteOffForm::newDocument() {
    db::Cursor& h = receipt();
    h.setValue("datadate", env().date("_xtoday"));
    // Only the manual mode types the number; the others show the one that would
    // come next and take it at the save.
    fw::numberBoxByMode(*this, DocumentKind::Receipt);
    if (numberingMode(DocumentKind::Receipt) != NumberingMode::Manual &&
        !fw::peekNumberOrGiveUp(*this, {DocumentKind::Receipt, "cashino", "datadate"}, h.date("datadate")))
        return;
    for (const char* f : {"ctmno", "ctmname", "tel1", "mobtel"}) h.setValue(f, QString());
    openTotal_ = 0;
    showOpenTotal(true);
    refresh();
    if (QWidget* date = control("Text1")) date->setFocus(Qt::OtherFocusReason);
}

void WriteOffForm::peekNumber() {
    if (condflag() != fw::kAdding) return;
    db::Cursor& h = receipt();
    if (!h.date("datadate").isValid()) storeValue(kHeader + ".datadate", env().date("_xtoday"));
    if (numberingMode(DocumentKind::Receipt) == NumberingMode::Manual) return;
    storeValue(kHeader + ".cashino", documentNumber(DocumentKind::Receipt, kPeek, h.date("datadate")));
    refresh();
}

void WriteOffForm::fillFromCustomer() {
    db::Cursor& h = receipt();
    if (!inputAllowed() || h.text("ctmno").trimmed().isEmpty()) return;
    const CustomerFill c = customerFill(database(), h.text("ctmno"));
    h.setValue("ctmname", c.ctmname);
    h.setValue("tel1", c.tel1);
    h.setValue("mobtel", c.mobtel);
    h.setValue("prepay", dec(c.prepay));
    recomputeTotals();
}

void WriteOffForm::fillFromDocument(bool fromReturn) {
    db::Cursor& h = receipt();
    if (!inputAllowed()) return;
    const QString tradeno = h.text("tradeno").trimmed(), rtradeno = h.text("rtradeno").trimmed();
    // A return fills only while no rental is named.
    if (fromReturn ? (!tradeno.isEmpty() || rtradeno.isEmpty()) : tradeno.isEmpty()) return;
    const CustomerFill c = customerOfDocument(database(), fromReturn ? QString() : tradeno, rtradeno);
    h.setValue("ctmno", c.ctmno);
    h.setValue("ctmname", c.ctmname);
    h.setValue("tel1", c.tel1);
    h.setValue("mobtel", c.mobtel);
    h.setValue("salesno", c.salesno);
    h.setValue("deptno", c.deptno);
    h.setValue("prepay", dec(c.prepay));
    recomputeTotals();
}

// ---------------------------------------------------------------- totals, fetch and allocation

// Both totals follow every change of what they sum, so what is shown, asked
// about and saved is always the sum as it stands.
void WriteOffForm::recomputeTotals() {
    db::Cursor& h = receipt();
    if (h.eof()) return;
    h.setValue("totpay", dec(paymentOf(h).total()));
    // Summed without moving the grid's current line.
    db::Cursor& l = lines();
    const int at = l.recno();
    const Decimal allocated = allocatedTotal(allocationsOf(l), settings_.amountDecimals);
    if (!l.go(at)) l.goTop();
    h.setValue("tottpay", dec(allocated));
    refresh();
}

void WriteOffForm::fetchOpenDocuments() {
    if (!fw::commitFocusedInput(this)) return;
    db::Cursor& h = receipt();
    db::Cursor& l = lines();
    if (!l.eof() && (!l.text("tradeno").trimmed().isEmpty() || !l.text("rtradeno").trimmed().isEmpty()) &&
        msgbox(QStringLiteral("Y此沖帳單已有資料,是否刪除重新抓入")) != kYes)
        return;
    if (h.text("tradeno").trimmed().isEmpty() && h.text("rtradeno").trimmed().isEmpty() && h.text("ctmno").trimmed().isEmpty())
        return;
    const QVector<OpenDocument> docs = openDocuments(database(), h.text("tradeno"), h.text("rtradeno"), h.text("ctmno"));
    Decimal totamo;
    openTotal_ = 0;
    for (const OpenDocument& d : docs) {
        totamo += d.tamount;
        openTotal_ += d.balance();
    }
    h.setValue("totamo", dec(totamo));
    for (l.goTop(); !l.eof();) l.deleteRow();
    for (const OpenDocument& d : docs) {
        const Allocation a = d.line();
        l.append();
        l.setValue("tradeno", a.tradeno);
        l.setValue("rtradeno", a.rtradeno);
    }
    l.goTop();
    showOpenTotal(condflag() == fw::kAdding);
    recomputeTotals();
}

void WriteOffForm::allocate() {
    if (!fw::commitFocusedInput(this)) return;
    db::Cursor& h = receipt();
    db::Cursor& l = lines();
    const Payment payment = paymentOf(h);
    h.setValue("totpay", dec(payment.total()));
    for (l.goTop(); !l.eof();) {
        if (l.text("tradeno").trimmed().isEmpty() && l.text("rtradeno").trimmed().isEmpty()) l.deleteRow();
        else l.skip();
    }
    QVector<Allocation> rows = allocationsOf(l);
    QVector<Decimal> balances;
    balances.reserve(rows.size());
    for (const Allocation& a : rows) balances.push_back(openBalance(database(), a));
    autoAllocate(rows, balances, payment.dispay, payment.total());
    int i = 0;
    for (l.goTop(); !l.eof(); l.skip(), ++i) {
        l.setValue("tdis", dec(rows[i].tdis));
        l.setValue("tpay", dec(rows[i].tpay));
    }
    l.goTop();
    recomputeTotals();
    lineGrid()->grid1()->setFocus(Qt::OtherFocusReason);
    lineGrid()->grid1()->activate(1, 8);
}

// ---------------------------------------------------------------- dialogs and the cash book

void WriteOffForm::openDetail(const QString& dialog) {
    session().select(kHeader);
    // The dialog takes the window's mode: it edits only while a receipt is added or edited.
    fw::pickOverHeader(*this, dialog, {condflag()});
    // The cheque dialog changes the cheque amount: the total follows.
    if (inputAllowed()) recomputeTotals();
    else refresh();
}

void WriteOffForm::postByButton() {
    db::Cursor& h = receipt();
    if (h.eof()) return;
    const PostingOutcome r =
        postWriteOffByButton(database(), h.text("cashino"), h.text("ctmno"), h.text("ctmname"), settings_, env().date("_xtoday"));
    if (r.ok) {
        h.setValue("cashno", r.cashno);
        h.acceptWrite();
    }
    msgbox(r.message);
    refresh();
}

// ---------------------------------------------------------------- save

bool WriteOffForm::beforeSave() {
    db::Cursor& h = receipt();
    if (h.eof()) return false;
    if (!h.date("datadate").isValid()) storeValue(kHeader + ".datadate", env().date("_xtoday"));
    // The number is taken at the save in every mode but the manual one.
    if (condflag() == fw::kAdding && numberingMode(DocumentKind::Receipt) == NumberingMode::Manual &&
        h.text("cashino").trimmed().isEmpty()) {
        msgbox(QStringLiteral("S 沖帳單號無法為空白,故不可存檔"));
        return false;
    }
    recomputeTotals();
    if (!h.field("totpay").equal(h.value("totpay"), h.value("tottpay")) &&
        msgbox(QStringLiteral("Y 沖帳總計不等於實際沖帳總額,是否繼續存檔")) != kYes)
        return false;
    if (const QString why = writeOffRefusal(database(), writeOffOf(h, allocationsOf(lines())), settings_, env().date("_xtoday"));
        !why.isEmpty()) {
        msgbox(why);
        return false;
    }
    return true;
}

QWidget* openWriteOffForm(const QVariantList& args) { return fw::openWindowSet(new WriteOffForm, args, false); }

}  // namespace zv::receivables
