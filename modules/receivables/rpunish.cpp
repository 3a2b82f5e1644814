/*
 * Defines the traffic ticket window and its lookups. ticketDocument() builds one description of
 * the screen, numbering, copy rules and save step, and TicketForm hands it to the generic document
 * form. A customer's details reach the ticket from the named rental, or from the customer code
 * while the rental number is blank. Picker, query, result list and browse window are tied to the
 * form by name strings and the variable cTradeno, so a name changed in one place must be changed
 * in the others.
 */
#include "rpunish.h"

#include "casewindows.h"
#include "claims.h"

#include "modules/shared/docfields.h"
#include "modules/shared/docrules.h"

#include "framework/document/docparts.h"
#include "framework/document/fieldblocks.h"
#include "framework/registry/windowdeclarations.h"
#include "framework/controls/windowregistry.h"
#include "framework/windows/browsewindow.h"
#include "framework/controls/guard.h"
#include "framework/windows/keypickers.h"
#include "framework/windows/querywindow.h"
#include "framework/windows/resultlist.h"

#include "services/clock.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

namespace zv::receivables {

namespace {

using fw::FieldKind;
using fw::FieldSpec;

// The form edits this name, and it prefixes the field sources, as in rpunish_v.pphoto1. The query
// and browse windows below read rpunish and the key picker rpunish_sv, so a new column has to
// exist in whichever of the three shows it.
const QString kPenaltyTable = QStringLiteral("rpunish_v");
// Must stay below kPenaltyTable: objects at namespace scope in one file are initialised in the
// order of their definition.
const fw::DocumentFields kPenaltyBoxes{kPenaltyTable};
const QStringList kPenaltyCustomerFill = {"ctmname", "addressc", "tel1", "email", "mobtel", "sex"};
// Unlike the customer list, this one includes ctmno and carno, because the rental settles both who
// rented and which car. The typed rental number and the Rentbtn button share it, so both fill the
// same columns.
const QStringList kPenaltyRentalFill = {"ctmno", "ctmname", "addressc", "tel1", "email", "mobtel", "sex", "carno"};

fw::ColumnSpec penaltyColumn(const QString& field, const QString& caption, int width = 0) { return {field, caption, width}; }

// Widens an address box and adds a button for the getaddr picker. The button name reuses what
// follows the first four characters of the field name: Text5 gives Addrbtn5 and Text13 gives
// Addrbtn13, so the field name needs a four-letter prefix.
FieldSpec withAddressPad(FieldSpec f, int span) {
    f.span = span;
    f.button = {.name = "Addrbtn" + f.name.mid(4),
                .caption = "...",
                .tip = QStringLiteral("按此鈕將出現地址輸入法"),
                .picker = "getaddr",
                .inputOnly = true};
    return f;
}

// The number picks both the control and the column: photo(2, 12, 1) gives Getimage2 on
// rpunish_v.pphoto2 in row 12, column 1.
FieldSpec photo(int n, int row, int column) {
    return {.name = QString("Getimage%1").arg(n),
            .source = kPenaltyTable + QString(".pphoto%1").arg(n),
            .kind = FieldKind::Image,
            .row = row,
            .column = column,
            .props = {{"pphotoform", "showphoto"}}};
}

}  // namespace

namespace ticketrules {

// Leaves the ticket untouched when otradeno holds more than spaces, since a copy from the customer
// record would then overwrite the details taken from the rental.
void copyCustomer(fw::Document& d) {
    if (!d.text("otradeno").trimmed().isEmpty()) return;
    reservations::copyCustomer(d.database(), d.header(), kPenaltyCustomerFill);
}

// Answers false when the header has no current record, as there is nothing to save. With the
// currency setting at "1" it replaces curtype and exrate with the values from ticketCurrency;
// otherwise both columns stay as they are.
bool prepareSave(fw::Document& d) {
    if (d.header().eof()) return false;
    if (sysmark::documentCurrency() == "1") {
        const DocumentCurrency c = ticketCurrency(true);
        d.set("curtype", c.curtype);
        d.set("exrate", QVariant::fromValue(c.exrate));
    }
    return true;
}

}  // namespace ticketrules

const fw::EntrySpec& ticketSpec() { return ticketDocument().entry; }

// The lambda runs once, on the first call, and later calls return the same object. References into
// it, such as the one from ticketSpec(), therefore stay valid while the program runs.
const fw::DocumentSpec& ticketDocument() {
    static const fw::DocumentSpec spec = [] {
        FieldSpec rental =
            kPenaltyBoxes.key("Fgetkey2", QStringLiteral("租車單號"), "otradeno", "seekroutp", "routp", "tradeno", 0, 1, 15);
        rental.button = {.name = "Rentbtn", .caption = "...", .tip = QStringLiteral("按此鈕帶入租車單資料"), .inputOnly = true};
        FieldSpec customer = kPenaltyBoxes.key("Fgetkey3", QStringLiteral("客戶代號"), "ctmno", "seekctm", "ctm", "ctmno", 1, 1);
        customer.props.insert("pexitcond", ".w.");
        customer.button = {
            .name = "Ctmbtn", .caption = QStringLiteral("....."), .tip = QStringLiteral("客戶資料查詢"), .inputOnly = true};
        FieldSpec facts = kPenaltyBoxes.memo("Textget1", QStringLiteral("舉發事實"), "atvmemo", 9);
        FieldSpec closing = kPenaltyBoxes.text("Text18", QStringLiteral("結案說明"), "okrem", 11, 0, 60);
        closing.span = 3;
        fw::EntrySpec s{
            .name = "rpunish",
            .caption = QStringLiteral("罰單資料管理系統"),
            .header = kPenaltyTable,
            .key = "tradeno",
            .keyCaption = QStringLiteral("罰單單號"),
            .fields = fw::joined({
                {
                    kPenaltyBoxes.date("Text1", QStringLiteral("接單日期"), "datadate", 0, 0),
                    rental,
                    kPenaltyBoxes.text("Text2", QStringLiteral("接單時間"), "dtime", 0, 2, 5),
                    kPenaltyBoxes.text("Text3", QStringLiteral("客戶姓名"), "ctmname", 1, 0, 24),
                    customer,
                    reservations::sexOption(kPenaltyBoxes, QStringLiteral("性別"), 1, 2),
                },
                reservations::staffPair(kPenaltyBoxes, {.key = "Fgetkey4",
                                                        .name = "Text4",
                                                        .row = 2,
                                                        .codeCaption = QStringLiteral("經辦代號"),
                                                        .nameCaption = QStringLiteral("經辦名稱"),
                                                        .exitCondition = ".w."}),
                {
                    withAddressPad(kPenaltyBoxes.text("Text5", QStringLiteral("客戶地址"), "addressc", 3, 0, 44), 2),
                    kPenaltyBoxes.text("Text6", QStringLiteral("電　　話"), "tel1", 4, 0, 14),
                    kPenaltyBoxes.text("Text7", QStringLiteral("行　　動"), "mobtel", 4, 1, 14),
                    kPenaltyBoxes.text("Text8", QStringLiteral("E - M a i l"), "email", 4, 2, 24),
                    reservations::vehicleKey(kPenaltyBoxes, "Fgetkey5", QStringLiteral("車牌號碼"), 5, 0),
                    kPenaltyBoxes.text("Text9", QStringLiteral("駕  駛  人"), "drname", 5, 1, 14),
                    kPenaltyBoxes.date("Text10", QStringLiteral("違規日期"), "pundate", 6, 0),
                    kPenaltyBoxes.text("Text11", QStringLiteral("違規時間"), "puntime", 6, 1, 5),
                    kPenaltyBoxes.money("Text12", QStringLiteral("違規金額"), "punamo", 6, 2, false),
                    withAddressPad(kPenaltyBoxes.text("Text13", QStringLiteral("違規地點"), "punaddr", 7, 0, 44), 2),
                    kPenaltyBoxes.text("Text14", QStringLiteral("到案時間"), "arrtime", 7, 2, 5),
                    kPenaltyBoxes.text("Text15", QStringLiteral("舉發人員"), "atvname", 8, 0, 14),
                    kPenaltyBoxes.text("Text16", QStringLiteral("連絡電話"), "atvtel", 8, 1, 14),
                    facts,
                    {.name = "Check1",
                     .caption = QStringLiteral("已結案"),
                     .source = kPenaltyTable + ".okmark",
                     .kind = FieldKind::Check,
                     .row = 10},
                    kPenaltyBoxes.date("Text17", QStringLiteral("結案日期"), "okdate", 10, 1),
                    closing,
                    photo(1, 12, 0),
                    photo(2, 12, 1),
                },
            }),
            .keyPicker = "seekrpu",
            .query = "rpusfmt",
            .browse = "lookrpubrs",
            .storedOrder = true,
            .queryVariable = "cTradeno",
            .queryBlanks = 10,
            .keyRequired = true,
            .helpTopic = "CH03",
        };
        // How the document behaves beyond its screen. A new ticket is dated by dateNew; the
        // datadate rule goes through datedNumber, because the numbering is tied to that date; the
        // ctmno rule runs copyCustomer. The rental's columns arrive through copyIn when otradeno
        // is typed, or through Rentbtn.
        return fw::DocumentSpec{
            .entry = s,
            .number = fw::NumberSpec{.kind = DocumentKind::TrafficTicket,
                                     .dateField = "datadate",
                                     .blankNumber = QStringLiteral("S 罰單單號無法為空白,故不可存檔")},
            .onNew = [](fw::Document& d) { cases::dateNew(d, "datadate", "dtime"); },
            // The rental's number typed in takes the rental over as the button does.
            .copyIn = {{.key = "otradeno", .table = "routp", .tableKey = "tradeno", .fields = kPenaltyRentalFill}},
            .rules = {{.field = "datadate",
                       .rule = [](fw::Document& d,
                                  const QString&) { cases::datedNumber(d, DocumentKind::TrafficTicket, "tradeno", "datadate"); }},
                      {.field = "ctmno", .rule = [](fw::Document& d, const QString&) { ticketrules::copyCustomer(d); }}},
            .pickers = {cases::customerQuery()},
            .buttons = {{.button = "Rentbtn", .rule = [](fw::Document& d) { cases::takeOverRental(d, kPenaltyRentalFill); }}},
            .todayWhenEmpty = {"datadate"},
            .prepareSave = ticketrules::prepareSave,
            .saveTexts = {.continueAdding = QStringLiteral("Y存檔完畢!是否繼續"),
                          .continueEditing = QStringLiteral("Y存檔完畢!是否繼續")},
        };
    }();
    return spec;
}

// Adjusts what the shared description does not cover, on controls the base constructor has made.
// Check1, okmark and okdate must match the names in ticketDocument(): the box, the column it is
// stored in and the closing date.
TicketForm::TicketForm(QWidget* parent) : DocumentForm(ticketDocument(), parent) {
    setNumberMasks();
    // Tickets print nothing.
    bar()->button(fw::CmdMenu::Print)->hide();
    cases::datesClosing(*this, "Check1", "okmark", "okdate");
}

// The base call goes first, so that the numbering step finds the new document in place. Type and
// key column are the same as in the datadate rule and have to stay so.
void TicketForm::newDocument() {
    DocumentForm::newDocument();
    cases::numberOnceDated(*this, DocumentKind::TrafficTicket, "tradeno");
}

QWidget* openTicketForm(const QVariantList& args) { return fw::openWindowSet(new TicketForm, args, false); }

// ---------------------------------------------------------------- the ticket's finders

namespace {

fw::QuerySpec rpusfmt() {
    // The four criteria share a width of 10 and a prefix match: typing A12 finds codes that begin
    // with A12. field is the ticket's column, while table and key name the record it refers to, so
    // otradeno is paired with routp.tradeno.
    auto code = [](const QString& caption, const char* field, const char* picker, const char* table, const char* key) {
        return fw::QueryCriterion{caption, field, 10, fw::Match::Prefix, picker, table, key};
    };
    // A typed number is handed back whole (fifteen characters); several hits are
    // listed, one is taken at once, none leaves the variable as it was.
    return {.name = "rpusfmt",
            .caption = QStringLiteral("罰單資料查詢視窗"),
            .table = "rpunish",
            .key = "tradeno",
            .variable = "cTradeno",
            .keyCaption = QStringLiteral("罰單單號"),
            .keyWidth = 15,
            .answerWidth = 15,
            .keyPicker = "seekrpu",
            .criteria = {code(QStringLiteral("租車單號"), "otradeno", "seekroutp", "routp", "tradeno"),
                         code(QStringLiteral("客戶代號"), "ctmno", "seekctm", "ctm", "ctmno"),
                         code(QStringLiteral("經辦人員"), "salesno", "seeksales", "sales", "salesno"),
                         code(QStringLiteral("車牌號碼"), "carno", "seekctmr", "ctmr", "carno")},
            .rangeField = "datadate",
            .rangeHeading = QStringLiteral("接單日期"),
            .rangeFrom = QStringLiteral("從"),
            .rangeTo = QStringLiteral("至"),
            .order = {"tradeno"},
            .resultList = "lookrpu"};
}

fw::BrowseSpec lookrpubrs() {
    using fw::SortChoice;
    const fw::DerivedField handler{
        db::C("salesname", 10), {"salesno"}, [](const QVariantList& v) { return QVariant(staffName(v[0].toString())); }};
    // v[0] is okmark. Zero reads as 未結 and other numbers as 已結; a null or non-numeric value
    // converts to 0 and so counts as open.
    const fw::DerivedField state{db::C("okstate", 4), {"okmark"}, [](const QVariantList& v) {
                                     return QVariant(v[0].toInt() == 0 ? QStringLiteral("未結") : QStringLiteral("已結"));
                                 }};
    // The values go in by position, so their order must follow BrowseSpec. salesname and okstate
    // are listed like stored columns and must match the names of the two derived fields above.
    return {"lookrpubrs",
            "stdforms",
            QStringLiteral("罰單基本資料瀏覽"),
            "rpunish",
            {penaltyColumn("tradeno", QStringLiteral("罰單單號"), 15), penaltyColumn("datadate", QStringLiteral("接單日期")),
             penaltyColumn("ctmno", QStringLiteral("客戶代號")), penaltyColumn("ctmname", QStringLiteral("客戶姓名"), 30),
             penaltyColumn("otradeno", QStringLiteral("租車單號"), 15), penaltyColumn("carno", QStringLiteral("車牌號碼")),
             penaltyColumn("drname", QStringLiteral("駕駛人"), 12), penaltyColumn("pundate", QStringLiteral("違規日期")),
             penaltyColumn("punaddr", QStringLiteral("違規地點"), 30), penaltyColumn("okstate", QStringLiteral("結案"), 4),
             penaltyColumn("okdate", QStringLiteral("結案日期")), penaltyColumn("salesno", QStringLiteral("經辦代號")),
             penaltyColumn("salesname", QStringLiteral("經辦名稱"), 10)},
            {handler, state},
            {{QStringLiteral("罰單單號"), "tradeno"},
             {QStringLiteral("接單日期"), "datadate", SortChoice::DateText},
             {QStringLiteral("客戶代號"), "ctmno"},
             {QStringLiteral("租車單號"), "otradeno"},
             {QStringLiteral("車牌號碼"), "carno"}},
            QStringLiteral("速查"),
            "cTradeno"};
}

}  // namespace

// The specs refer to these windows by name: rpusfmt() uses seekrpu and lookrpu, and the entry uses
// seekrpu, rpusfmt and lookrpubrs. A window renamed here alone would no longer be found.
void registerTicketWindows() {
    fw::registerKeyPicker(
        {{"seekrpu",
          QStringLiteral("罰單查詢視窗"),
          "rpunish_sv",
          {penaltyColumn("tradeno", QStringLiteral("罰單單號"), 15), penaltyColumn("datadate", QStringLiteral("接單日期")),
           penaltyColumn("ctmname", QStringLiteral("客戶名稱"), 30), penaltyColumn("carno", QStringLiteral("車牌號碼")),
           penaltyColumn("pundate", QStringLiteral("違規日期"))}},
         "seekrpu",
         false});
    // quitAnswer is ten spaces, the same count as queryBlanks in the entry, although ticket
    // numbers are fifteen wide.
    fw::registerResultList(
        {.name = "lookrpu",
         .caption = QStringLiteral("罰單資料瀏覽視窗"),
         .columns = {penaltyColumn("tradeno", QStringLiteral("罰單單號"), 15),
                     penaltyColumn("otradeno", QStringLiteral("租車單號"), 15),
                     penaltyColumn("datadate", QStringLiteral("接單日期")), penaltyColumn("ctmno", QStringLiteral("客戶代號")),
                     penaltyColumn("ctmname", QStringLiteral("客戶名稱"), 30), penaltyColumn("carno", QStringLiteral("車牌號碼")),
                     penaltyColumn("drname", QStringLiteral("駕駛人"), 12), penaltyColumn("pundate", QStringLiteral("違規日期"))},
         .quitAnswer = QString(10, ' ')});
    fw::registerQueryWindow(rpusfmt());
    fw::registerBrowseWindow(lookrpubrs());
    fw::registerEntryWindow(ticketSpec(), &openTicketForm);
}

}  // namespace zv::receivables
