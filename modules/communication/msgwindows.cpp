/*
 * Sets up the windows on the svevent messages: the entry form with its key picker, query, result
 * lists and browse window, and the board with its quick edit. Most of it is specification data
 * that the framework works from, tied together by window, field and variable names. The quick edit
 * works on the board's current row: picks and ticks change that row, a refresh shows them, and
 * saving writes the row back by its number. Form and quick edit share the contact field order and
 * tickMessageClosed, so both copy contact data and close a message alike.
 */
#include "msgwindows.h"

#include "board.h"
#include "messages.h"

#include "framework/registry/windowdeclarations.h"
#include "framework/controls/windowregistry.h"
#include "framework/document/boxwindow.h"
#include "framework/controls/guard.h"
#include "framework/windows/keypickers.h"
#include "framework/windows/resultlist.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/text.h"

#include <QCheckBox>
#include <QLineEdit>

namespace zv::communication {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

const QString kEventTable = QStringLiteral("svevent");
// The board's view and the quick edit's boxes both go by this name, so the two work on the same
// list; the save itself goes to svevent.
const QString kBoardList = QStringLiteral("svevent_tv");
const fw::CodeList kStaffCodes{"sales_cv", {"salesno", "salesname"}};

const fw::DocumentFields kEventFields{kEventTable};

// The first characters of a memo, for the lists.
fw::DerivedField eventMemoHead(const QString& name, const QString& field, int n) {
    // Trimmed before the cut, so leading blanks do not use up the n characters. v[0] is the memo,
    // the one source field named.
    return {db::C(name, n), {field}, [n](const QVariantList& v) { return QVariant(v[0].toString().trimmed().left(n)); }};
}

// The quick edit of a message on the board's current row.
class MessageQuickEdit : public fw::BoxWindow {
public:
    // Every box is bound to a field of the board's list, the same cursor row() returns. Code that
    // changes the row therefore has to refresh the form before the boxes show it.
    explicit MessageQuickEdit(QWidget* parent) : BoxWindow("newsvevent", QStringLiteral("客服記錄單建立系統"), parent) {
        // Builds the binding of a box: f("tel") gives svevent_tv.tel.
        auto f = [](const char* field) { return kBoardList + "." + field; };
        box("Text1", QStringLiteral("服務單號"), 10, false, false, f("tradeno"));
        dateBox("Text2", QStringLiteral("留言日期"), f("tradedate"))->setReadOnly(true);
        box("Text3", QStringLiteral("留言時間"), 20, false, false, f("tradetime"));
        fw::KeyBox* customer = codeBox("Fgetkey1", QStringLiteral("客戶代號"), "seekctm", "ctm", "ctmno", f("ctmno"));
        fw::KeyBox* supplier = codeBox("Fgetkey2", QStringLiteral("廠商代號"), "seeksup", "sup", "supno", f("supno"));
        box("Text4", QStringLiteral("客戶名稱"), 50, true, false, f("ctmname"));
        box("Text5", QStringLiteral("公司地址"), 60, true, false, f("address"));
        box("Text6", QStringLiteral("聯   絡  人"), 30, true, false, f("attention"));
        box("Text7", QStringLiteral("電         話"), 20, true, false, f("tel"));
        box("Text8", QStringLiteral("傳         真"), 20, true, false, f("fax"));
        box("Text9", QStringLiteral("E-MAIL"), 50, true, false, f("email"));
        staffBox("Fgetkey3", QStringLiteral("建檔人員"), f("tsalesno"));
        staffBox("Fgetkey4", QStringLiteral("轉交人員"), f("salesno"));
        box("Text10", QStringLiteral("預計回覆日期"), 10, true, false, f("svokdate"));
        fw::ChkBox* closed = check("Check1", QStringLiteral("已結案"), f("clsmark"));
        box("Text11", QStringLiteral("結案日期"), 10, true, false, f("clsdate"));
        box("Text12", QString(), 40, true, false, f("clsdata"));
        memo("Textget1", QStringLiteral("留        言"), QStringLiteral("備註片語"), f("askmemo"));
        memo("Textget2", QStringLiteral("回　　覆"), QStringLiteral("備註片語"), f("wksos"));
        // Both code boxes share one handler, told apart by the flag. The flag is captured through
        // an initializer because a structured binding could not be captured by plain name before
        // C++20.
        for (auto [box, isCustomer] : {std::pair{customer, true}, std::pair{supplier, false}})
            connect(box, &QLineEdit::editingFinished, this, [this, isCustomer = isCustomer] {
                // The fill reads the code from the row, not from the box, so it relies on the box
                // having passed its text on by then. Running it through fw::later keeps it out of
                // the signal handler itself.
                fw::later(this, windowTitle(), [this, isCustomer] { fillContact(isCustomer); });
            });
        // The tick may also fill the closing date on the row, and the refresh brings that date
        // into its box. The date comes from the variable _xtoday, not from the computer's clock.
        fw::onAction(closed, &QCheckBox::clicked, this, [this](bool on) {
            tickMessageClosed(row(), on, env().date("_xtoday"));
            form()->refresh();
        });
        button("Command3", ".....", [this] {
            // Blanked first, so that a code left from an earlier pick is not taken when the picker
            // is closed without a choice.
            env().set("cCtmno", QString());
            fw::runPick("ctmsfmt", {}, this);
            if (const QString c = env().text("cCtmno").trimmed(); !c.isEmpty()) {
                // The code must be stored before the fill, which reads it back from the row. The
                // fill is called by hand because setting a value from code does not make a
                // QLineEdit emit editingFinished.
                form()->storeValue(kBoardList + ".ctmno", c);
                fillContact(true);
            }
        });
        button("Command4", QStringLiteral("留言記錄"), [this] { history(); });
        button("Command1", QStringLiteral("存檔"), [this] { save(); });
        button("Command2", QStringLiteral("取消"), [this] { finish(); });
        form()->refresh();
    }

private:
    // Fetched from the session at each call, so no reference to the cursor is kept between events.
    db::Cursor& row() { return form()->session().at(kBoardList); }
    // An empty list, as a blank code gives, leaves the row untouched. Otherwise all the contact
    // fields are overwritten, so a name typed earlier is lost and a blank in the register blanks
    // the field here.
    void fillContact(bool customer) {
        const QVariantList v = contactFields(customer, row().text(customer ? "ctmno" : "supno"));
        if (v.isEmpty()) return;
        for (int i = 0; i < v.size(); ++i) row().setValue(contactFieldNames()[i], v[i]);
        form()->refresh();
    }
    void history() {
        // Every message whose name begins with the name typed, closed ones too.
        const QString name = row().text("ctmname").trimmed();
        // The two derived fields must bear the names of the looksvev1 columns that show them,
        // askmemo150 and wksos150.
        fw::RowQuery q{kEventTable,
                       {},
                       {eventMemoHead("askmemo150", "askmemo", 150), eventMemoHead("wksos150", "wksos", 150)},
                       {},
                       {"ctmname"}};
        // A blank name adds no condition, so the search then covers every message in the table.
        if (!name.isEmpty()) q.where << fw::Match{fw::Match::Prefix, "ctmname", name};
        const QString alias = tempfile("C");
        std::unique_ptr<db::Cursor> rows = fw::selectRows(alias, q);
        if (rows->count() == 0) {
            msgbox(QStringLiteral("S 無此留言記錄"));
            return;
        }
        // The rows now belong to the list window: the pointer is empty after the move and must not
        // be used again.
        fw::runResultListOver(*form(), std::move(rows), "looksvev1", this);
    }
    // takeTyping comes first because writeBackMessage reads the row, not the boxes. If it or the
    // save fails, the window stays open with the row as it stands. The save covers all the
    // write-back fields, including those that have no box here.
    void save() {
        if (!takeTyping()) return;
        if (!reportSave(windowTitle(), writeBackMessage(form()->database(), row()))) return;
        msgbox(QStringLiteral("S 處理完成"));
        finish();
    }
};

// The view has to be the list that MessageQuickEdit binds its boxes to, and quickEdit has to be
// the name that window passes to BoxWindow, newsvevent.
BoardSpec messageBoard() {
    // Makes a column that shows a name for a staff code: for salesno the column is salesno_name,
    // computed from the row's salesno rather than read from the view.
    auto staff = [](const QString& field, const QString& caption) {
        fw::ColumnSpec c{field + "_name", caption, 10};
        // The field name is captured by value because the column outlives this call. The sales
        // table is read anew whenever the column's value is asked for.
        c.shown = [field](const db::Cursor& r) {
            const QString code = r.text(field).trimmed();
            // A blank code skips the lookup. When the lookup returns an empty list, value(0) gives
            // an empty value instead of reading past its end.
            return QVariant(code.isEmpty()
                                ? QString()
                                : fw::recordFields(*Runtime::instance().database(), "sales", {"salesno"}, {code}, {"salesname"})
                                      .value(0)
                                      .toString());
        };
        return c;
    };
    fw::ColumnSpec head{"askmemo_head", QStringLiteral("留  言  內  容"), 40};
    // The cut goes through text::big5Cut, while eventMemoHead counts QString characters, so the
    // two need not stop at the same place in a memo.
    head.shown = [](const db::Cursor& r) { return QVariant(text::big5Cut(r.text("askmemo"), 100)); };
    return {.name = "registry",
            .caption = QStringLiteral("電話留言查詢系統"),
            .view = kBoardList,
            .columns = {{.field = "clsmark", .caption = QStringLiteral("結案"), .width = 4, .check = true},
                        {"datatype", QStringLiteral("處理狀況"), 10},
                        {"tradedate", QStringLiteral("日    期")},
                        {"tradetime", QStringLiteral("時間"), 8},
                        {"tradeno", QStringLiteral("留言單號"), 10},
                        staff("tsalesno", QStringLiteral("建檔人員")),
                        staff("salesno", QStringLiteral("留言業務")),
                        {"ctmname", QStringLiteral("來電客戶/廠商名稱"), 20},
                        {"tel", QStringLiteral("來電電話"), 14},
                        head},
            .criteria = {{BoardCriterion::Days, QStringLiteral("查詢天數"), "tradedate"},
                         {BoardCriterion::Contains, QStringLiteral("客戶名稱"), "ctmname"},
                         {BoardCriterion::Contains, QStringLiteral("電話號碼"), "tel"},
                         {BoardCriterion::Staff, QStringLiteral("業務人員"), "salesno"}},
            .colour = &messageColour,
            .quickEdit = "newsvevent"};
}

}  // namespace

// Paired by position with contactSource: address takes addressc, tel takes tel1, fax takes fax1. A
// change of order or length in one list must be made in the other too. The supplier's name also
// goes into ctmname, as a message has one name field for both kinds.
const QStringList& contactFieldNames() {
    static const QStringList names = {"ctmname", "address", "tel", "fax", "attention", "email"};
    return names;
}

namespace {

// The customer's or the supplier's fields the contact fields are copied from.
QStringList contactSource(bool customer) {
    return {customer ? "ctmname" : "supname", "addressc", "tel1", "fax1", "attention", "email"};
}

// The contact fields from the customer or the supplier of the code, each time its box
// is left; a blank code or one not on file changes nothing.
fw::CopySpec contactCopy(bool customer) {
    // The same name serves twice, as the message's code field and as the key of the register, so
    // the customer copy looks up ctmno in ctm and the supplier copy supno in sup.
    const QString key = customer ? "ctmno" : "supno";
    return {.key = key,
            .table = customer ? "ctm" : "sup",
            .tableKey = key,
            .fields = contactFieldNames(),
            .from = contactSource(customer),
            .everyLeave = true};
}

// Ticked closed, the message is closed today unless it has its closing date.
void closedTicked(fw::Document& d, const QString&) {
    // The mark is a number field: read as a number, not as an integer.
    tickMessageClosed(d.header(), !d.decimal("clsmark").isZero(), env().date("_xtoday"));
}

}  // namespace

// A blank code returns an empty list without a query, which fillContact takes as nothing to
// change. Otherwise the values come in the order of contactFieldNames().
QVariantList contactFields(bool customer, const QString& code) {
    if (code.trimmed().isEmpty()) return {};
    return fw::recordFields(*Runtime::instance().database(), customer ? "ctm" : "sup", {customer ? "ctmno" : "supno"}, {code},
                            contactSource(customer));
}

// Built on the first call and then kept, with the layout of messageEntry() inside it. Both contact
// copies fill the same fields, so with a customer and a supplier entered the code left last
// supplies the contact data. The clock format here has seconds, whereas recordMissedCall and
// recordMessage store hours and minutes: tradetime can hold 09:05:30 or 09:05, and code that reads
// it must accept both.
const fw::DocumentSpec& messageSpec() {
    static const fw::DocumentSpec spec{
        .entry = messageEntry(),
        .number = numberedItem(DocumentKind::CallRecord, QStringLiteral("留言單號"), QStringLiteral("X　服務日期未輸入")),
        .onNew = todayIntoDate,
        .copyIn = {contactCopy(true), contactCopy(false)},
        .rules = {{.field = "clsmark", .rule = closedTicked}},
        // The customer chosen goes into its code, which copies its contact fields;
        // the focus goes to the code's box.
        .pickers = {{.button = "Ctmbtn",
                     .kind = fw::PickKind::Query,
                     .window = "ctmsfmt",
                     .passed = {{.variable = "cCtmno", .value = QString(10, ' ')}},
                     .answers = {{.variable = "cCtmno", .field = "ctmno"}},
                     .focus = "ctmno"}},
        .todayWhenEmpty = {"tradedate"},
        .clockWhenEmpty = {"tradetime"},
        .clockFormat = QStringLiteral("HH:mm:ss"),
    };
    return spec;
}

// Also built once. The numbers after a field's names place it by row and column, then give a
// text's width: Text2 stands in row 0, column 1, 10 wide. The address is written out in full
// because it spans both columns. The staff name fields beside the two staff codes draw on
// sales_cv, which is why that view is listed below.
const fw::EntrySpec& messageEntry() {
    static const fw::EntrySpec spec = [] {
        QVector<FieldSpec> f = {
            kEventFields.date("Text1", QStringLiteral("留言日期"), "tradedate", 0, 0),
            kEventFields.text("Text2", QStringLiteral("留言時間"), "tradetime", 0, 1, 10),
            kEventFields.key("Fgetkey2", QStringLiteral("客戶代號"), "ctmno", "seekctm", "ctm", "ctmno", 1, 0),
            kEventFields.key("Fgetkey3", QStringLiteral("廠商代號"), "supno", "seeksup", "sup", "supno", 1, 1),
            kEventFields.text("Text3", QStringLiteral("名　　稱"), "ctmname", 2, 0, 40),
            kEventFields.text("Text4", QStringLiteral("聯   絡  人"), "attention", 2, 1, 20),
            {.name = "Text5",
             .caption = QStringLiteral("公司地址"),
             .source = kEventTable + ".address",
             .row = 3,
             .width = 60,
             .span = 2},
            kEventFields.text("Text6", QStringLiteral("電        話"), "tel", 4, 0, 20),
            kEventFields.text("Text7", QStringLiteral("傳        真"), "fax", 4, 1, 20),
            kEventFields.text("Text8", QStringLiteral("E-MAIL"), "email", 5, 0, 40),
            kEventFields.key("Fgetkey4", QStringLiteral("建檔人員"), "tsalesno", "seeksales", "sales", "salesno", 6, 0),
            kEventFields.name("Text12", QString(), "tsalesno", kStaffCodes, 6, 1, 10),
            kEventFields.key("Fgetkey5", QStringLiteral("轉交人員"), "salesno", "seeksales", "sales", "salesno", 7, 0),
            kEventFields.name("Text13", QString(), "salesno", kStaffCodes, 7, 1, 10),
            kEventFields.date("Text9", QStringLiteral("預計回覆日期"), "svokdate", 8, 0),
            {.name = "Check1",
             .caption = QStringLiteral("已結案"),
             .source = kEventTable + ".clsmark",
             .kind = FieldKind::Check,
             .row = 9},
            kEventFields.date("Text10", QStringLiteral("結案日期"), "clsdate", 9, 1),
            kEventFields.text("Text11", QString(), "clsdata", 10, 1, 40),
            kEventFields.memo("Textget1", QStringLiteral("留        言"), "askmemo", 11),
            kEventFields.memo("Textget2", QStringLiteral("回　　覆"), "wksos", 12),
        };
        // Found by position: index 2 is Fgetkey2, the customer's code. A field inserted before it
        // would move the button to another box. The button's name must stay the one the picker in
        // messageSpec() refers to.
        f[2].button = {
            .name = "Ctmbtn", .caption = QStringLiteral("....."), .tip = QStringLiteral("客戶資料查詢"), .inputOnly = true};
        // The key picker, query and browse names must match those registered in
        // registerMessageWindows(), and cTradeno must be the variable the query and browse windows
        // are given there.
        return fw::EntrySpec{.name = "svevent",
                             .caption = QStringLiteral("留言記錄管理系統"),
                             .header = kEventTable,
                             .key = "tradeno",
                             .keyCaption = QStringLiteral("留言單號"),
                             .fields = f,
                             .keyPicker = "seeksvevent",
                             .views = {"sales_cv"},
                             .query = "svevsfmt",
                             .browse = "looksvevbrs",
                             .listPrint = "psvevent",
                             .queryVariable = "cTradeno",
                             .queryBlanks = 10,
                             .printVariable = "lcTradeno",
                             .helpBar = true};
    }();
    return spec;
}

MessageForm::MessageForm(QWidget* parent) : DocumentForm(messageSpec(), parent) {}

// A new form is made at each call and handed straight to openWindowSet, so no pointer to it is
// kept here.
QWidget* openMessageForm(const QVariantList& args) { return fw::openWindowSet(new MessageForm, args, false); }

// The windows refer to each other by text: the entry form and the query svevsfmt both use the
// picker seeksvevent, and the query shows its finds in looksvev. The compiler does not catch a
// name that differs, so rename in all places together.
void registerMessageWindows() {
    using fw::Match;
    using fw::SortChoice;
    fw::registerKeyPicker({{"seeksvevent",
                            QStringLiteral("留言記錄選擇視窗"),
                            "svevent_sv",
                            {{"tradeno", QStringLiteral("留言單號")},
                             {"tradedate", QStringLiteral("留言日期")},
                             {"ctmname", QStringLiteral("客戶名稱"), 30}}}});
    // askmemo100 is no stored field: the derived field at the end makes it from the first 100
    // characters of askmemo, and the column finds it by that name.
    fw::registerResultList({.name = "looksvev",
                            .caption = QStringLiteral("留言記錄資料瀏覽視窗"),
                            .columns = {{"tradeno", QStringLiteral("留言單號")},
                                        {"tradedate", QStringLiteral("留言日期")},
                                        {"tradetime", QStringLiteral("留言時間"), 8},
                                        {"ctmname", QStringLiteral("客戶名稱"), 20},
                                        {"tel", QStringLiteral("電話"), 14},
                                        {"salesno", QStringLiteral("轉交人員")},
                                        {"askmemo100", QStringLiteral("問題"), 30}},
                            .quitAnswer = QString(10, ' '),
                            .derived = {eventMemoHead("askmemo100", "askmemo", 100)}});
    // Opened by the quick edit's history(), whose query builds askmemo150 and wksos150 itself;
    // keep the names and the length of 150 the same in both places.
    fw::registerResultList({.name = "looksvev1",
                            .caption = QStringLiteral("歷史客服記錄瀏覽視窗"),
                            .columns = {{"tradedate", QStringLiteral("留言日期")},
                                        {"tradetime", QStringLiteral("留言時間"), 8},
                                        {"askmemo150", QStringLiteral("留言"), 40},
                                        {"svokdate", QStringLiteral("回覆日期")},
                                        {"salesno", QStringLiteral("轉交人員")},
                                        {"wksos150", QStringLiteral("回覆"), 40}},
                            .quitAnswer = QString(),
                            .derived = {eventMemoHead("askmemo150", "askmemo", 150), eventMemoHead("wksos150", "wksos", 150)}});
    // The customer code has to match in full, while name and telephone match anywhere in the
    // field. With firstFilledOnly set the order of the criteria counts: when both a code and a
    // telephone are typed, the code is the one used.
    fw::registerQueryWindow({.name = "svevsfmt",
                             .caption = QStringLiteral("留言記錄查詢視窗"),
                             .table = "svevent",
                             .key = "tradeno",
                             .variable = "cTradeno",
                             .keyCaption = QStringLiteral("留言單號"),
                             .keyPicker = "seeksvevent",
                             .criteria = {{QStringLiteral("客戶代號"), "ctmno", 10, Match::Equals, "seekctm", "ctm", "ctmno"},
                                          {QStringLiteral("客戶名稱"), "ctmname", 40, Match::Contains, {}, {}, {}},
                                          {QStringLiteral("電　　話"), "tel", 40, Match::Contains, {}, {}, {}}},
                             .lock = fw::QuerySpec::Lock::BothWays,
                             .firstFilledOnly = true,
                             .order = {"tradeno"},
                             .resultList = "looksvev",
                             .alwaysList = true,
                             .windowQuit = QString()});
    // Supplies the salesname column of the browse window, which svevent itself does not hold, by
    // looking up each row's salesno. An empty lookup result leaves the name empty.
    const fw::DerivedField staffName{db::C("salesname", 10), {"salesno"}, [](const QVariantList& v) {
                                         return fw::recordFields(*Runtime::instance().database(), "sales", {"salesno"},
                                                                 {v[0].toString()}, {"salesname"})
                                             .value(0);
                                     }};
    fw::registerBrowseWindow({"looksvevbrs",
                              "stdforms",
                              QStringLiteral("留言記錄資料瀏覽"),
                              "svevent",
                              {{"tradeno", QStringLiteral("留言單號")},
                               {"tradedate", QStringLiteral("留言日期")},
                               {"ctmname", QStringLiteral("客戶名稱"), 24},
                               {"tel", QStringLiteral("電話"), 14},
                               {"salesno", QStringLiteral("轉交人員")},
                               {"salesname", QStringLiteral("人員名稱"), 10}},
                              {staffName},
                              {{QStringLiteral("留言單號"), "tradeno"},
                               {QStringLiteral("留言日期"), "tradedate", SortChoice::DateDigits},
                               {QStringLiteral("客戶名稱"), "ctmname"},
                               {QStringLiteral("電話"), "tel"},
                               {QStringLiteral("轉交人員"), "salesno"}},
                              QStringLiteral("速查"),
                              "cTradeno"});
    // The entry registered is the one inside messageSpec(), the same specification MessageForm is
    // built from, so the registration and the opened form cannot differ.
    fw::registerEntryWindow(messageSpec().entry, &openMessageForm);

    // The opening arguments are ignored, as the quick edit takes its message from the board's
    // current row. The window is returned in a unique_ptr, so the receiver owns it although it
    // also has a parent widget.
    registerBoard(messageBoard(), [](const QVariantList&, QWidget* parent) -> std::unique_ptr<fw::PickWindow> {
        return std::make_unique<MessageQuickEdit>(parent);
    });
}

}  // namespace zv::communication
