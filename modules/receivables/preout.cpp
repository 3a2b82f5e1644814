/*
 * Runs the screen on which customers' prepayments are entered, with its finders, browse list,
 * print and period report. A static document spec describes the boxes, numbering and total, and
 * PrepaymentForm adds the behaviour around a save: beforeSave recalculates and asks for refusals,
 * then the save hooks read the stored state, check it, post to the balances and the cash book, and
 * copy the cash-book number back to the row. Those steps hand values on through stored_,
 * postedCashno_ and options_, so their order matters. The helper windows are found by name, so
 * registerPrepaymentWindows has to run before they are opened.
 */
#include "preout.h"

#include "casewindows.h"
#include "paydetails.h"
#include "writeoff.h"

#include "modules/shared/charges.h"
#include "modules/shared/docfields.h"
#include "modules/shared/docrules.h"

#include "framework/document/docparts.h"
#include "framework/document/docprint.h"
#include "framework/registry/windowdeclarations.h"
#include "framework/controls/windowregistry.h"
#include "framework/report/reportquery.h"
#include "framework/report/reportwindow.h"
#include "framework/windows/adjustforms.h"
#include "framework/windows/browsewindow.h"
#include "framework/windows/keypickers.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>

namespace zv::receivables {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

const QString kTable = QStringLiteral("preout_v");
// Built from kTable, so it has to stay below it: constants in one source file are initialised in
// the order they are written.
const fw::DocumentFields kBoxes{kTable};

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }

fw::ColumnSpec col(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return {field, caption, width, {}, decimalsAt};
}

// Gives a blank name for an unknown code. The statement is cached and shared between calls, so the
// name is copied out and the statement reset before returning.
QString customerName(const QString& ctmno) {
    db::Statement& s = Runtime::instance().database()->cached("SELECT ctmname FROM st.ctm WHERE ctmno = ? LIMIT 1");
    s.bind(1, ctmno.trimmed());
    const QString name = s.step() ? s.column(0).toString() : QString();
    s.reset();
    return name;
}

// The prepayment table stores only the customer code; lists that show a name add this field,
// calculated from ctmno, the one value in the list passed to the function.
const fw::DerivedField kCustomerName{
    db::C("ctmname", 50), {"ctmno"}, [](const QVariantList& v) { return QVariant(customerName(v[0].toString())); }};

// Pairs the customer code with one other customer field, so the name, contact, fax and telephone
// boxes can all be bound to ctmno and show different things.
fw::CodeList customerList(const char* field) { return {"ctm_sv", {"ctmno", field}}; }

}  // namespace

// The entry part lives inside the static document spec, so the reference stays valid for the rest
// of the run.
const fw::EntrySpec& prepaymentSpec() { return prepaymentDocument().entry; }

const fw::DocumentSpec& prepaymentDocument() {
    // Built on the first call and shared by every form after that. It must therefore hold nothing
    // that belongs to one window; settings that vary are read in the PrepaymentForm constructor.
    static const fw::DocumentSpec spec = [] {
        FieldSpec customer = kBoxes.key("Fgetkey2", QStringLiteral("客戶代號"), "ctmno", "seekctm", "ctm", "ctmno", 0, 1);
        customer.button = {
            .name = "Ctmbtn", .caption = QStringLiteral("查詢"), .tip = QStringLiteral("查詢客戶資料"), .inputOnly = true};
        FieldSpec cheque = kBoxes.money("Text4", QStringLiteral("期票金額"), "chkpay", 4, 1, false);
        // Not limited to input like the customer button, so the cheque of a finished prepayment
        // can still be opened; the dialog then accepts no typing because it receives the form's
        // mode.
        cheque.button = {.name = "Chkbtn", .caption = QStringLiteral("票"), .tip = QStringLiteral("應收票據輸入")};
        FieldSpec remark = reservations::remarkWithPhrases(kBoxes, "Text10", 6);
        fw::EntrySpec s{
            .name = "preout",
            .caption = QStringLiteral("預收款管理系統"),
            .header = kTable,
            .key = "cashino",
            .keyCaption = QStringLiteral("預收單號"),
            .fields =
                {
                    kBoxes.date("Text1", QStringLiteral("收款日期"), "datadate", 0, 0),
                    customer,
                    kBoxes.name("Text11", QStringLiteral("客戶名稱"), "ctmno", customerList("ctmname"), 0, 2, 24),
                    kBoxes.name("Text12", QStringLiteral("聯  絡  人"), "ctmno", customerList("attention"), 1, 0),
                    kBoxes.name("Text13", QStringLiteral("傳　　真"), "ctmno", customerList("fax1"), 1, 1),
                    kBoxes.name("Text14", QStringLiteral("電　　話"), "ctmno", customerList("tel1"), 1, 2),
                    kBoxes.key("Fgetkey3", QStringLiteral("收款人員"), "salesno", "seeksales", "sales", "salesno", 2, 0),
                    kBoxes.name("Text15", QStringLiteral("人員名稱"), "salesno", {"sales_cv", {"salesno", "salesname"}}, 2, 1),
                    {.name = "Label1", .caption = QStringLiteral("收款資料"), .kind = FieldKind::Label, .row = 3},
                    kBoxes.money("Text3", QStringLiteral("現金金額"), "cashpay", 4, 0, false),
                    cheque,
                    kBoxes.money("Text5", QStringLiteral("匯款金額"), "ttpay", 4, 2, false),
                    kBoxes.money("Text6", QStringLiteral("刷卡金額"), "crdpay", 5, 0, false),
                    kBoxes.text("Text7", QStringLiteral("刷卡卡號"), "crdno", 5, 1, 20),
                    kBoxes.money("Text8", QStringLiteral("贈送金額"), "subpay", 5, 2, false),
                    remark,
                    kBoxes.money("Text9", QStringLiteral("合計預收"), "preamt", 7, 0, true),
                    kBoxes.shown("Text16", QStringLiteral("收支單號"), "cashno", 7, 1, 15),
                },
            .keyPicker = "seekpreout",
            .query = "preoutsfmt",
            .browse = "lookpreoutbrs",
            .listPrint = "ppreout",
            .queryVariable = "cCashino",
            .queryBlanks = 10,
            .stayWhenNoneChosen = true,
            .printVariable = "lcCashino",
            .tools = {{.name = "Postbtn",
                       .caption = QStringLiteral("轉收支單"),
                       .tip = QStringLiteral("本預收單轉入收支單"),
                       .duringInput = QStringLiteral("W僅能在查詢狀態下執行")}},
            .helpBar = true,
        };
        // Each amount gets the same refusal rule, which is told the field it runs for. The list
        // also drives the total below, so an amount added to kAmounts is covered by both.
        QVector<fw::FieldRule> refusals;
        for (const QString& f : prepayment::kAmounts)
            refusals.push_back(
                {.field = f, .rule = [](fw::Document& d, const QString& field) { prepayment::refuseNegative(d, field); }});
        return fw::DocumentSpec{
            .entry = s,
            .number = fw::NumberSpec{.kind = DocumentKind::Prepayment,
                                     .keyField = "cashino",
                                     .dateField = "datadate",
                                     .blankNumber = QStringLiteral("S 預收單號不可為空白。"),
                                     .blankRefused = fw::BlankNumber::Manual,
                                     .missingDate = QStringLiteral("S 收款日期未輸入"),
                                     .peekMissingDate = QStringLiteral("X　收款日期未輸入"),
                                     .peekAtNew = fw::PeekAtNew::Serial},
            .onNew =
                [](fw::Document& d) {
                    // The number spec names datadate as its date field, so a new prepayment needs
                    // its date before a number can be proposed.
                    d.set("datadate", env().date("_xtoday"));
                    d.set("curtype", reservations::defaultCurrency(sysmark::localCurrency()));
                    // A new prepayment starts in the default currency at a rate of 1.
                    d.set("exrate", dec(1));
                },
            .derived = {{.fields = {"preamt"},
                         .dependsOn = prepayment::kAmounts,
                         .rule = [](fw::Document& d, const QString&) { prepayment::total(d); }}},
            .rules = refusals,
            .pickers = {cases::customerQuery()},
            .saveTexts = {.failed = QStringLiteral("S存檔不成功,請重存!"),
                          .continueAdding = QStringLiteral("Y存檔完成,是否繼續"),
                          .deleteQuestion = QStringLiteral("Y確定刪除本筆資料"),
                          .askAfterEdit = false,
                          .deleteFailed = QStringLiteral("S刪除不成功,請重新操作!")},
        };
    }();
    return spec;
}

PrepaymentForm::PrepaymentForm(QWidget* parent) : DocumentForm(prepaymentDocument(), parent) {
    setNumberMasks();
    // The settings are read once, when the window is built. A change made while it is open reaches
    // amountDecimals_ and these options only in a new window. The working date is left out here
    // and is set just before each use.
    amountDecimals_ = sysmark::amountDecimals().toInt();
    options_.cashBook = sysmark::cashBookOn() == "1";
    options_.posting = sysmark::prepaymentPosting().toInt();
    options_.account = sysmark::prepaymentAccount().trimmed();
    options_.numbering.manualNumbering = numberingMode(DocumentKind::CashBook) == NumberingMode::Manual;
    // Without a cash book there is no entry to point to, so the box for its number and the label
    // beside it are both hidden.
    for (const char* name : {"Text16", "LText16"})
        if (auto* w = form1()->findChild<QWidget*>(name)) w->setVisible(options_.cashBook);
    // The button needs both the cash book and posting mode 2; in every other combination it is
    // hidden.
    if (QAbstractButton* post = declaredButton("Postbtn")) post->setVisible(options_.cashBook && options_.posting == 2);

    // The prepayment, its customer and its cash-book entry are written as they are
    // now (the balances move by differences read under the lock); a prepayment
    // another workstation saved or deleted meanwhile is refused by its version.
    bar()->overwriteHeader = true;
    // Judges the five amounts as they stand in the row, including a face amount that came from the
    // cheque dialog and not from a box of this form.
    bar()->saveHooks.validate = [this](db::SaveContext&) { return negativePrepayRefusal(amounts()); };
    bar()->saveHooks.beforeWrite = [this](db::SaveContext& c) {
        // Masked before the row is written, so the table receives the masked card number. This box
        // has no masking rule of its own while typing.
        prepayment().setValue("crdno", maskedCardNumber(prepayment().text("crdno")));
        // Has to be read before the write, while the table still holds the old figures. If 1,000
        // is changed to 1,200, stored_ keeps the 1,000 for the posting to compare with; read
        // afterwards, old and new would look alike. A new prepayment has no earlier state, hence
        // the empty value.
        stored_ = c.adding ? std::nullopt : readPrepayment(c.db, prepayment().text("cashino"));
    };
    bar()->saveHooks.postings = [this](db::SaveContext& c) {
        Prepayment now = current();
        // The link as stored now: the cash book may have deleted the entry meanwhile.
        if (stored_) now.cashno = stored_->cashno;
        // Compares the stored and new states before anything is posted, so the check sees balances
        // that this save has not moved yet. A non-empty text is the reason for refusing.
        if (const QString why = prepayShortfall(c.db, stored_, &now, amountDecimals_); !why.isEmpty()) c.refuse(why);
        // The resulting cash-book number is only remembered here; the row receives it after the
        // commit, so a save that fails does not leave the screen showing an entry that was never
        // kept.
        postedCashno_ = postPrepaymentSave(c.db, stored_, now, amountDecimals_, options_, &takeCashBookNumber);
    };
    bar()->saveHooks.afterCommit = [this](db::SaveContext&) {
        db::Cursor& h = prepayment();
        // The posting may have created, kept or dropped the link. The row is touched only when the
        // number really differs, ignoring padding blanks.
        if (h.text("cashno").trimmed() != postedCashno_.trimmed()) {
            h.setValue("cashno", postedCashno_);
            h.acceptWrite();
        }
    };
    // Reads the stored record and not the row on screen, so what is taken back is what was
    // actually posted.
    bar()->deleteHooks.beforeWrite = [this](db::SaveContext& c) { stored_ = readPrepayment(c.db, prepayment().text("cashino")); };
    bar()->deleteHooks.postings = [this](db::SaveContext& c) {
        // With nothing stored under this number there is nothing to take back.
        if (!stored_) return;
        // There is no new state to compare with after a delete, so a null pointer is passed in its
        // place.
        if (const QString why = prepayShortfall(c.db, stored_, nullptr, amountDecimals_); !why.isEmpty()) c.refuse(why);
        postPrepaymentDelete(c.db, *stored_, amountDecimals_);
    };

    // These names must match the Chkbtn button and the Postbtn tool in the document spec, which is
    // how a click finds its action.
    rules({{"Chkbtn", [this] { openCheque(); }}, {"Postbtn", [this] { postByButton(); }}});
}

// The values are given by position: cash, cheque, remittance, card, bonus. All are of one type, so
// a swapped pair would compile and go unnoticed.
PrepayAmounts PrepaymentForm::amounts() const {
    const db::Cursor& h = prepayment();
    return {h.decimal("cashpay"), h.decimal("chkpay"), h.decimal("ttpay"), h.decimal("crdpay"), h.decimal("subpay")};
}

void PrepaymentForm::newDocument() {
    // The base call comes first because it sets up the new row; the number is looked for
    // afterwards, when the row can have its date.
    DocumentForm::newDocument();
    cases::numberOnceDated(*this, DocumentKind::Prepayment, "cashino");
}

void PrepaymentForm::recomputeTotal() {
    // Reporting one amount as changed is enough to have the total worked out again, as the total
    // is derived from the amounts. Without a row there is nothing to report.
    if (!prepayment().eof()) changed({"cashpay"});
}

// Takes a snapshot of the row for the checks and the posting. The values follow the member order
// of Prepayment, with the cheque's number, cash date, bank and amount as a nested group at the
// end. The cash-book number is the one on screen, which the postings hook replaces with the stored
// one.
Prepayment PrepaymentForm::current() const {
    const db::Cursor& h = prepayment();
    return {h.text("cashino"),   h.text("ctmno"),
            h.decimal("preamt"), h.decimal("exrate"),
            h.text("cashno"),    {h.text("checkno"), h.date("cashdate"), h.text("paybank"), h.decimal("chkpay")}};
}

void PrepaymentForm::openCheque() {
    session().select(kTable);
    // Passes the form's own mode, so the dialog can be edited exactly while this document can.
    fw::pickOverHeader(*this, "preoutckin", {condflag()});
    // The dialog writes chkpay straight into the row, past this form's boxes, so the total has to
    // be brought up to date here. When only viewing, a redraw is enough.
    if (inputAllowed()) recomputeTotal();
    else refresh();
}

void PrepaymentForm::postByButton() {
    db::Cursor& h = prepayment();
    if (h.eof()) return;
    // Set at each use, since a window can stay open while the working date moves on.
    options_.workingDate = env().date("_xtoday");
    // Hands over only the number, not the amounts on screen: the posting works from the prepayment
    // as it is stored.
    const PostingOutcome r = postPrepaymentByButton(database(), h.text("cashino"), options_, &takeCashBookNumber);
    if (r.ok) {
        h.setValue("cashno", r.cashno);
        h.acceptWrite();
    }
    // Shown for success and refusal alike, but the row takes the new number only on success.
    msgbox(r.message);
    refresh();
}

bool PrepaymentForm::beforeSave() {
    // The framework's own checks come first, and a document they reject is not examined further.
    if (prepayment().eof() || !DocumentForm::beforeSave()) return false;
    // The amounts are all reported as changed so that the checks below, and the write after them,
    // use an up-to-date total even if no box was left since the last change.
    changed(prepayment::kAmounts);
    options_.workingDate = env().date("_xtoday");
    // Asked before any number is taken or any balance moves; outside the manual mode
    // the number is only taken at the save.
    const bool numberAtSave = numberingMode(DocumentKind::Prepayment) != NumberingMode::Manual;
    // Here a refusal merely shows its message and keeps the document open with the input intact.
    // The hooks check again during the save, because another workstation may change the balance in
    // between.
    if (const PrepayRefusal r = prepaySaveRefusal(database(), current(), options_, numberAtSave); r.refused()) {
        msgbox(r.message);
        return false;
    }
    return true;
}

QWidget* openPrepaymentForm(const QVariantList& args) { return fw::openWindowSet(new PrepaymentForm, args, false); }

// ---------------------------------------------------------------- finders, print and report

namespace {

// The answer is ten characters wide, and both special answers keep that width: ten blanks when
// nothing matches, and NOSHOW with four blanks when the window is left. The entry spec expects the
// same ten blanks and the same variable, so these have to be changed together.
fw::QuerySpec preoutsfmt() {
    return {.name = "preoutsfmt",
            .caption = QStringLiteral("預收款單據查詢"),
            .table = "preout",
            .key = "cashino",
            .variable = "cCashino",
            .keyCaption = QStringLiteral("預收單號"),
            .keyWidth = 10,
            .answerWidth = 10,
            .keyPicker = "seekpreout",
            .criteria = {{QStringLiteral("客戶代號"), "ctmno", 10, fw::Match::Equals, "seekctm", "ctm", "ctmno"}},
            .lock = fw::QuerySpec::Lock::BothWays,
            .rangeField = "datadate",
            .rangeHeading = QStringLiteral("查詢收款日期範圍"),
            .rangeFrom = QStringLiteral("從:"),
            .rangeTo = QStringLiteral("至:"),
            .order = {"cashino"},
            .resultList = "lookpreout",
            .noHit = QString(10, ' '),
            .listQuit = QString(),
            .windowQuit = QStringLiteral("NOSHOW    ")};
}

// The customer name column is not stored in preout; it comes from the derived field, which is
// listed next to the columns. The date is given its own sort choice, while the other three sort
// keys use the default.
fw::BrowseSpec lookpreoutbrs() {
    using fw::SortChoice;
    return {"lookpreoutbrs",
            "stdforms",
            QStringLiteral("預收資料瀏覽"),
            "preout",
            {col("cashino", QStringLiteral("預收單號"), 10), col("datadate", QStringLiteral("收款日期")),
             col("ctmno", QStringLiteral("客戶代號")), col("ctmname", QStringLiteral("客戶名稱"), 30),
             col("preamt", QStringLiteral("合計預收"), 14, 252)},
            {kCustomerName},
            {{QStringLiteral("預收單號"), "cashino"},
             {QStringLiteral("收款日期"), "datadate", SortChoice::DateDigits},
             {QStringLiteral("客戶代號"), "ctmno"},
             {QStringLiteral("客戶名稱"), "ctmname"}},
            QStringLiteral("速        查"),
            "cCashino"};
}

// Pairs each variable of the print layout with the prepayment field that fills it. The customer's
// name, telephone and fax are missing here because they come from lookups by customer code in the
// print declaration. Renaming a variable means changing the layouts too.
const std::pair<const char*, const char*> kPrintVariables[] = {
    {"lcCashino", "cashino"}, {"ldDatadate", "datadate"}, {"lcCtmno", "ctmno"},     {"lnCashpay", "cashpay"},
    {"lnChkpay", "chkpay"},   {"lnPreamt", "preamt"},     {"lnCrdpay", "crdpay"},   {"lnTtpay", "ttpay"},
    {"lnSubpay", "subpay"},   {"lcCrdno", "crdno"},       {"lcCheckno", "checkno"}, {"ldCashdate", "cashdate"},
    {"ldPaydate", "paydate"}, {"lcPaybank", "paybank"},   {"lcRemark", "remark"},
};

void registerPrepaymentPrint() {
    fw::registerWindowFactory("ppreout", [](const QVariantList& args) -> QWidget* {
        // The stored prepayment itself is the layout's one row.
        fw::DocumentPrint w({.name = "ppreout",
                             .caption = QStringLiteral("預收單列印"),
                             .numberCaption = QStringLiteral("預收單號"),
                             .numberVariable = "lcCashino",
                             .layout = "rppreout",
                             .headerView = kTable,
                             .table = "preout",
                             .key = "cashino",
                             .linesTable = "preout",
                             .variables = {std::begin(kPrintVariables), std::end(kPrintVariables)},
                             .lookups = {{"lcCtmname", "SELECT ctmname FROM st.ctm WHERE ctmno = ? LIMIT 1", "ctmno"},
                                         {"lcTel1", "SELECT tel1 FROM st.ctm WHERE ctmno = ? LIMIT 1", "ctmno"},
                                         {"lcFax1", "SELECT fax1 FROM st.ctm WHERE ctmno = ? LIMIT 1", "ctmno"}},
                             .layoutCaption = QStringLiteral("報表格式"),
                             .layoutChoices = {{"A4", "rppreout"}, {QStringLiteral("二聯式"), "rppreout2"}}},
                            args.value(0).toString(), nullptr);
        // The print window is a local object: it runs modally and is gone when the factory
        // returns. The null result tells the caller that no window is left open.
        Interaction::current().exec(w, "ppreout");
        return nullptr;
    });
}

}  // namespace

// Collects the prepayments of a customer range and a period, with the customer's name, in order of
// customer and then record. The alias p given to the query builder must be the one used in the
// SQL, since the conditions it produces are inserted there.
std::unique_ptr<db::Cursor> periodPrepayments(const QString& alias, const QString& ctmnoFrom, const QString& ctmnoTo,
                                              const QDate& from, const QDate& to) {
    const db::TableDef& preout = fw::declaredTable("preout");
    fw::ReportQuery q(preout, "p");
    q.range("ctmno", ctmnoFrom, ctmnoTo);
    q.dateRange("datadate", from, to);
    const db::FieldDef name = fw::declaredTable("ctm").field("ctmname");
    // The cursor's fields, the selected columns and the field list passed with the values all use
    // one order: the prepayment fields, then the name. A change to one of them has to be made in
    // all three.
    auto out = std::make_unique<db::Cursor>(alias, fw::tableFieldsWith("preout", {name}));
    // If several customer records share a code, the one with the lowest record number supplies the
    // name, so a prepayment is never listed twice. If there is none, the name is blank and the
    // prepayment still appears.
    fw::appendQueried(
        *out,
        QString("SELECT %1, COALESCE((SELECT c.ctmname FROM st.ctm c WHERE c.ctmno = p.ctmno ORDER BY c.%2 LIMIT 1), '') "
                "FROM st.preout p%3 ORDER BY p.ctmno, p.%2")
            .arg(fw::columnList(preout.fields, "p"), db::kRecnoColumn, q.where()),
        q.values(), preout.fields + QVector<db::FieldDef>{name});
    // Appending moves the cursor through the rows, so it is put back on the first one for the
    // report.
    out->goTop();
    return out;
}

// The names registered here are the ones the document and query specs refer to: seekpreout as the
// key picker, lookpreout as the result list, and preoutsfmt, lookpreoutbrs and ppreout for query,
// browse and print. A name changed in one place only would no longer be found.
void registerPrepaymentWindows() {
    fw::registerKeyPicker({{"seekpreout",
                            QStringLiteral("預收資料查詢視窗"),
                            "preout_sv",
                            {col("cashino", QStringLiteral("預收單號"), 10), col("datadate", QStringLiteral("收款日期")),
                             col("ctmno", QStringLiteral("客戶代號")), col("ctmname", QStringLiteral("客戶名稱"), 30),
                             col("preamt", QStringLiteral("預收合計"), 14, 252)}},
                           "seekpreout",
                           false,
                           {kCustomerName}});
    fw::registerResultList(
        {.name = "lookpreout",
         .caption = QStringLiteral("預收款單據瀏覽"),
         .columns = {col("cashino", QStringLiteral("預收單號"), 10), col("datadate", QStringLiteral("收款日期")),
                     col("ctmno", QStringLiteral("客戶代號")), col("ctmname", QStringLiteral("客戶名稱"), 30),
                     col("preamt", QStringLiteral("合計預收"), 14, 252)},
         .quitAnswer = QString(),
         .doubleClickFields = {"cashino", "cashino", "", "", ""},
         .derived = {kCustomerName}});
    fw::registerQueryWindow(preoutsfmt());
    fw::registerBrowseWindow(lookpreoutbrs());
    // This is the dialog openCheque asks for: the shared cheque dialog, placed over the prepayment
    // row with chkpay as its face amount.
    fw::registerPicker("preoutckin", [](const QVariantList& args, QWidget* parent) {
        return makeChequeDialog("preoutckin", kTable, "chkpay", args, parent);
    });
    registerPrepaymentPrint();
    const QString screen = QStringLiteral("欄位名稱調整(Screen)");
    const QStringList print{QStringLiteral("報表格式調整(Report)"), screen, QStringLiteral("匯出程式調整(Export)")};
    fw::registerAdjustWindow({"scr_preout", QStringLiteral("調整視窗"), {screen}});
    // Offers the same two layouts as the print window, A4 and the two-part form, so a layout added
    // to one list is needed in the other as well.
    fw::registerAdjustWindow({"scr_ppreout",
                              QStringLiteral("調整處理視窗"),
                              print,
                              true,
                              {{"A4", "rppreout"}, {QStringLiteral("二聯式"), "rppreout2"}}});
    // The build function reads the criteria by the variable names declared here, so each pair of
    // names has to agree. The customer range starts out from the lowest to the highest code, which
    // covers all customers until the user narrows it.
    fw::registerReportWindow({.name = "pdpreout",
                              .caption = QStringLiteral("期間預收明細報表"),
                              .criteria = {{.kind = fw::ReportCriterion::CodeRange,
                                            .caption = QStringLiteral("客戶代號 從"),
                                            .variable = "lcBctmno",
                                            .endVariable = "lcEctmno",
                                            .picker = "seekctm",
                                            .table = "ctm",
                                            .key = "ctmno",
                                            .begin = fw::Preset::Lowest,
                                            .end = fw::Preset::Highest},
                                           {.kind = fw::ReportCriterion::DateRange,
                                            .caption = QStringLiteral("收款期間 從"),
                                            .variable = "ldBdate",
                                            .endVariable = "ldEdate"}},
                              .layouts = {{{}, "rpdpreout"}},
                              .emptyMessage = QStringLiteral("S無資料"),
                              .build = [](fw::ReportRun& run) {
                                  return periodPrepayments(run.alias, run.text("lcBctmno"), run.text("lcEctmno"),
                                                           run.date("ldBdate"), run.date("ldEdate"));
                              }});
    // Ties the entry spec to the function that opens its form. Asking for the spec also builds the
    // static document if nothing has used it yet.
    fw::registerEntryWindow(prepaymentSpec(), &openPrepaymentForm);
}

}  // namespace zv::receivables
