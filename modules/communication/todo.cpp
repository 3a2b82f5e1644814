#include "todo.h"

#include "framework/document/docparts.h"
#include "framework/registry/windowdeclarations.h"
#include "framework/windows/keypickers.h"

#include "services/env.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/runtime.h"

#include <QLineEdit>

namespace zv::communication {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

// Stands before kFields, which is built from it: constants of one source file are initialised in
// the order they are written.
const QString kTable = QStringLiteral("wkmsg");
// The names beside the staff codes come from this view, so it is also listed in the entry's
// `views`.
const fw::CodeList kStaff{"sales_cv", {"salesno", "salesname"}};
// The date boxes and the time boxes below are listed in the same order, pair by pair: Text1 with
// Text2, Text5 with Text6, Text7 with Text8, Text10 with Text11.
const QStringList kDateBoxes = {"Text1", "Text5", "Text7", "Text10"};
const QStringList kTimeBoxes = {"Text2", "Text6", "Text8", "Text11"};

const fw::DocumentFields kFields{kTable};

}  // namespace

// The caption becomes the start of the refusal: with 待辦單號 it reads "S 待辦單號無法為空白,故不可存檔". Passing
// caption and date message in lets other kinds of document share the same rules.
fw::NumberSpec numberedItem(DocumentKind kind, const QString& keyCaption, const QString& missingDate) {
    return {.kind = kind,
            .blankNumber = "S " + keyCaption + QStringLiteral("無法為空白,故不可存檔"),
            .blankRefused = fw::BlankNumber::Manual,
            .peekMissingDate = missingDate,
            .peekAtNew = fw::PeekAtNew::Serial};
}

void todayIntoDate(fw::Document& d) { d.set("tradedate", env().date("_xtoday")); }

const fw::DocumentSpec& todoSpec() {
    static const fw::DocumentSpec spec{
        .entry = todoEntry(),
        .number = numberedItem(DocumentKind::TodoItem, QStringLiteral("待辦單號"), QStringLiteral("X　建檔日期未輸入")),
        .onNew = todayIntoDate,
    };
    return spec;
}

// The lambda lets the field list grow in steps and be adjusted before the spec becomes constant;
// it runs once. In the kFields calls the numbers at the end are row, column and, where given,
// width: Text2 with 0, 1, 10 stands in row 0, in the second pair of caption and box, ten wide. A
// memo gets only its row, because it takes the full width.
const fw::EntrySpec& todoEntry() {
    static const fw::EntrySpec spec = [] {
        QVector<FieldSpec> f = {
            kFields.date("Text1", QStringLiteral("建檔日期"), "tradedate", 0, 0),
            kFields.text("Text2", QStringLiteral("建檔時間"), "tradetime", 0, 1, 10),
            kFields.text("Text3", QStringLiteral("待辦類別"), "kindno", 0, 2, 20),
            {.name = "Text4",
             .caption = QStringLiteral("待辦主旨"),
             .source = kTable + ".wksub",
             .row = 1,
             .width = 60,
             .span = 4},
        };
        // Each staff code with the name beside it.
        f << kFields.key("Fgetkey2", QStringLiteral("建檔人員"), "tsalesno", "seeksales", "sales", "salesno", 2, 0)
          << kFields.name("Text13", QString(), "tsalesno", kStaff, 2, 1, 10)
          << kFields.key("Fgetkey3", QStringLiteral("處理人員"), "salesno", "seeksales", "sales", "salesno", 2, 2)
          << kFields.name("Text14", QString(), "salesno", kStaff, 2, 3, 10)
          << kFields.key("Fgetkey4", QStringLiteral("轉交人員"), "chsalesno", "seeksales", "sales", "salesno", 3, 0)
          << kFields.name("Text15", QString(), "chsalesno", kStaff, 3, 1, 10);
        // The range of the spin box is written twice, as minimum and maximum and as the "(0~9)"
        // the clerk reads; change both together.
        f << FieldSpec{.name = "Spin1",
                       .caption = QStringLiteral("急迫度"),
                       .source = kTable + ".impmark",
                       .kind = FieldKind::Spin,
                       .row = 3,
                       .column = 2,
                       .width = 3,
                       .props = {{"minimum", 0}, {"maximum", 9}},
                       .unit = "(0~9)"}
          << kFields.date("Text5", QStringLiteral("預計完成"), "pshipdate", 4, 0)
          << kFields.text("Text6", QStringLiteral("預計時間"), "pshiptime", 4, 1, 10)
          << kFields.date("Text7", QStringLiteral("接單日期"), "rcdate", 5, 0)
          << kFields.text("Text8", QStringLiteral("接單時間"), "rctime", 5, 1, 10)
          << kFields.text("Text9", QStringLiteral("處理狀況"), "msgtype", 5, 2, 20)
          << FieldSpec{.name = "Check1",
                       .caption = QStringLiteral("已結案"),
                       .source = kTable + ".okmark",
                       .kind = FieldKind::Check,
                       .row = 6,
                       .column = 0}
          << kFields.date("Text10", QStringLiteral("結案日期"), "okdate", 6, 1)
          << kFields.text("Text11", QStringLiteral("結案時間"), "oktime", 6, 2, 10)
          << FieldSpec{.name = "Text12",
                       .caption = QStringLiteral("處理時數"),
                       .source = kTable + ".wkhour",
                       .row = 7,
                       .width = 6,
                       .unit = QStringLiteral("(分)")}
          << kFields.memo("Textget1", QStringLiteral("待辦內容"), "wkmemo", 8)
          << kFields.memo("Textget2", QStringLiteral("通知人員"), "ntflister", 9)
          << kFields.memo("Textget3", QStringLiteral("處理說明"), "keepmemo", 10)
          << kFields.memo("Textget4", QStringLiteral("結案說明"), "okmemo", 11);
        // The memos reach over all four pairs of caption and box.
        for (FieldSpec& field : f)
            if (field.kind == FieldKind::Memo) field.span = 4;
        // `query`, `browse` and `keyPicker` must match the names given in registerTodoWindows, and
        // `queryVariable` the variable named there by the query and browse windows, or a chosen
        // number would not come back to this window.
        return fw::EntrySpec{.name = "wkmsg",
                             .caption = QStringLiteral("待辦事項建立系統"),
                             .header = kTable,
                             .key = "tradeno",
                             .keyCaption = QStringLiteral("待辦單號"),
                             .fields = f,
                             .keyPicker = "seekwkmsg",
                             .views = {"sales_cv"},
                             .query = "wkmsgsfmt",
                             .browse = "lookwkmsgbrs",
                             .queryVariable = "cTradeno",
                             .queryBlanks = 20,
                             .helpBar = true};
    }();
    return spec;
}

TodoForm::TodoForm(QWidget* parent) : DocumentForm(todoSpec(), parent) {
    bar()->button(fw::CmdMenu::Print)->setVisible(false);
    // The times are written as eight characters, such as 09:05:30, which fit the time boxes' width
    // of ten.
    fw::fillWhenEnteredEmpty(*this, kDateBoxes, kTimeBoxes, "HH:mm:ss");
}

QWidget* openTodoForm(const QVariantList& args) { return fw::openWindowSet(new TodoForm, args, false); }

// The five registrations form a chain of names: the entry window opens wkmsgsfmt, whose findings
// are shown by lookwkmsg, while lookwkmsgbrs and seekwkmsg are reached from the entry window
// directly.
void registerTodoWindows() {
    using fw::ColumnSpec;
    using fw::Match;
    fw::registerKeyPicker({{"seekwkmsg",
                            QStringLiteral("待辦事項選擇視窗"),
                            "wkmsg_sv",
                            {{"tradeno", QStringLiteral("待辦單號"), 12},
                             {"tradedate", QStringLiteral("建檔日期")},
                             {"wksub", QStringLiteral("待辦主旨"), 40}}}});
    // The result list shows a staff name that wkmsg does not store. The function receives the
    // values of the fields listed before it, so v[0] is the tsalesno of the row, and looks up that
    // salesno in sales. Where the look-up brings no value, value(0) is an empty variant and the
    // cell stays blank.
    const fw::DerivedField creatorName{db::C("tsalesname", 10), {"tsalesno"}, [](const QVariantList& v) {
                                           return fw::recordFields(*Runtime::instance().database(), "sales", {"salesno"},
                                                                   {v[0].toString()}, {"salesname"})
                                               .value(0);
                                       }};
    fw::registerResultList({.name = "lookwkmsg",
                            .caption = QStringLiteral("待辦事項資料瀏覽視窗"),
                            .columns = {{"tradeno", QStringLiteral("待辦單號"), 12},
                                        {"tradedate", QStringLiteral("待辦日期")},
                                        {"wksub", QStringLiteral("待辦主旨"), 40},
                                        {"tsalesno", QStringLiteral("建檔人員")},
                                        {"tsalesname", QStringLiteral("人員名稱"), 10}},
                            .quitAnswer = QString(10, ' '),
                            .derived = {creatorName}});
    // The creator must match exactly and has a picker on the staff table; subject and content are
    // found by a part of their text and have none, hence their three empty places. The number
    // found goes into cTradeno.
    fw::registerQueryWindow(
        {.name = "wkmsgsfmt",
         .caption = QStringLiteral("待辦事項查詢視窗"),
         .table = "wkmsg",
         .key = "tradeno",
         .variable = "cTradeno",
         .keyCaption = QStringLiteral("待辦單號"),
         .keyPicker = "seekwkmsg",
         .criteria = {{QStringLiteral("建檔人員"), "tsalesno", 10, Match::Equals, "seeksales", "sales", "salesno"},
                      {QStringLiteral("待辦主旨"), "wksub", 40, Match::Contains, {}, {}, {}},
                      {QStringLiteral("待辦內容"), "wkmemo", 40, Match::Contains, {}, {}, {}}},
         .lock = fw::QuerySpec::Lock::BothWays,
         .firstFilledOnly = true,
         .order = {"tradeno"},
         .resultList = "lookwkmsg",
         .alwaysList = true,
         .windowQuit = QString()});
    // The same look-up as creatorName, but from salesno, the person handling the item, where the
    // result list names the one who entered it.
    const fw::DerivedField handlerName{db::C("salesname", 10), {"salesno"}, [](const QVariantList& v) {
                                           return fw::recordFields(*Runtime::instance().database(), "sales", {"salesno"},
                                                                   {v[0].toString()}, {"salesname"})
                                               .value(0);
                                       }};
    // The memo can be longer than a character column, so only its head is shown: of 250 characters
    // the first 100, of a shorter text the whole. The cut and the column width must stay equal.
    const fw::DerivedField contentHead{
        db::C("wkmemo100", 100), {"wkmemo"}, [](const QVariantList& v) { return QVariant(v[0].toString().left(100)); }};
    using fw::SortChoice;
    // The values are given by position, so their order matters. salesname and wkmemo100 exist only
    // through the two derived fields and must be spelled as there; the sort choices name only
    // columns that the table itself has. The two dates are sorted by DateDigits.
    fw::registerBrowseWindow({"lookwkmsgbrs",
                              "stdforms",
                              QStringLiteral("待辦事項記錄資料瀏覽"),
                              "wkmsg",
                              {{"tradeno", QStringLiteral("待辦單號"), 12},
                               {"tradedate", QStringLiteral("建檔日期")},
                               {"salesno", QStringLiteral("處理人員")},
                               {"salesname", QStringLiteral("人員名稱"), 10},
                               {"wksub", QStringLiteral("待辦主旨"), 30},
                               {"wkmemo100", QStringLiteral("待辦內容"), 30},
                               {"okdate", QStringLiteral("結案日期")}},
                              {handlerName, contentHead},
                              {{QStringLiteral("待辦單號"), "tradeno"},
                               {QStringLiteral("建檔日期"), "tradedate", SortChoice::DateDigits},
                               {QStringLiteral("處理人員"), "salesno"},
                               {QStringLiteral("結案日期"), "okdate", SortChoice::DateDigits}},
                              QStringLiteral("速查"),
                              "cTradeno"});
    // The window is registered under the name inside its spec, "wkmsg", with openTodoForm creating
    // the form.
    fw::registerEntryWindow(todoSpec().entry, &openTodoForm);
}

}  // namespace zv::communication
