/*
 * Declares the supplier register as data and adds the behaviour that the data cannot express.
 * supplierSpec() holds one table of fields, buttons and window names; SupplierForm hands it to
 * PartyForm with the address and copy lists, then puts its own handlers on New, browse and Close.
 * openSupplierForm creates the form and makeSupcopy builds the picker that the form names as its
 * copyPicker. Other windows are reached by name only, so strings such as "supssfmt", "looksupbrs"
 * and "psup" must equal the names registered in windows.cpp.
 */
#include "sup.h"

#include "framework/windows/querywindow.h"
#include "framework/windows/browsewindow.h"

#include "services/env.h"

namespace zv::partners {

namespace {

using fw::FieldKind;

// Indexed by SupplierForm::Address, so the order is fixed: Invoice (0) is addressr, Company (1)
// addressc, Factory (2) addresss. Reordering the enum or this list alone would put an address
// under the wrong caption.
const QStringList kSupplierAddressFields = {"addressr", "addressc", "addresss"};
// Runs parallel to kSupplierAddressFields, entry for entry. supplierAddress() names its boxes from
// this list and the constructor passes the same list to PartyForm, so the two agree on which box
// shows which field.
const QStringList kSupplierAddressBoxes = {"Text12", "Text13", "Text14"};

// The fields "複製" takes over; number, postal code, creation date and user fields stay.
const QStringList kSupplierCopied = {"supname",   "addressr",  "addressc",  "addresss", "email",   "tel1",      "tel2",
                                     "fax1",      "fax2",      "paytype",   "payday",   "debtday", "rem",       "idno",
                                     "shortname", "president", "attention", "mobtel",   "credit",  "countryno", "curtype"};

const QVariantMap kPhrases{{"penablephrase", true}};

// Builds one address row from its index: n = 1 gives box Text13 over sup.addressc with button
// Addrbtn2, as the button number is n + 1. n must lie between 0 and 2, since it indexes both lists
// unchecked.
fw::FieldSpec supplierAddress(int n, const QString& caption, int row) {
    return {.name = kSupplierAddressBoxes[n],
            .caption = caption,
            .source = "sup." + kSupplierAddressFields[n],
            .kind = FieldKind::Bare,
            .row = row,
            .width = 50,
            .props = {{"penablephrase", true},
                      {"pselectcap", caption},
                      {"toolTip", QStringLiteral("F4覆製全部,F5發票地址,F6公司地止,F7工廠地址")}},
            .span = 3,
            .button = {.name = QString("Addrbtn%1").arg(n + 1),
                       .caption = "...",
                       .tip = QStringLiteral("按此鈕將出現地址輸入法"),
                       .picker = "getaddr",
                       .inputOnly = true}};
}

// A caption of "/" marks the second number of a pair, standing beside the first on the same row.
// It is no useful title for choosing a phrase, so pselectcap is then left empty: Text6 passes its
// own caption, Text7 an empty one.
fw::FieldSpec phone(const QString& name, const QString& caption, const QString& field, int row, int column) {
    return {.name = name,
            .caption = caption,
            .source = "sup." + field,
            .kind = FieldKind::Bare,
            .row = row,
            .column = column,
            .width = 20,
            .props = {{"penablephrase", true}, {"pselectcap", caption == "/" ? QString() : caption}}};
}

// One number drives the box, the caption and the column: n = 1 gives Text21, C1 and sup.udcname1,
// n = 5 gives Text25, C5 and sup.udcname5. Counting from 20 keeps the names clear of Text1 to
// Text18 in the main table.
fw::FieldSpec supplierUserField(int n, int row, int column) {
    return {.name = QString("Text%1").arg(20 + n),
            .caption = QString("自定(C%1)").arg(n),
            .source = QString("sup.udcname%1").arg(n),
            .row = row,
            .column = column,
            .width = 20,
            .userField = n,
            .userFieldBase = 301};
}

}  // namespace

// The table is built on the first call and lives until the program ends, so the form and the
// window registration work from the same object. It reads the address lists above, so the first
// call must come after this file's static objects are set up.
const fw::EntrySpec& supplierSpec() {
    // Designated initialisers must follow the order in which the members are declared, here and in
    // the field rows; a newly set member goes in its declared place, not at the end.
    static const fw::EntrySpec spec{
        .name = "sup",
        .caption = QStringLiteral("廠商基本資料管理系統"),
        .header = "sup",
        .key = "supno",
        .keyCaption = QStringLiteral("廠商代號"),
        .fields =
            {
                {.name = "Text1", .caption = QStringLiteral("廠商名稱"), .source = "sup.supname", .width = 40, .span = 2},
                {.name = "Text2", .caption = QStringLiteral("簡        稱"), .source = "sup.shortname", .column = 2, .width = 10},
                {.name = "Text3", .caption = QStringLiteral("統一編號"), .source = "sup.idno", .row = 1, .width = 10},
                {.name = "Text4",
                 .caption = QStringLiteral("負  責  人"),
                 .source = "sup.president",
                 .row = 1,
                 .column = 1,
                 .width = 20},
                {.name = "Text5",
                 .caption = QStringLiteral("聯  絡  人"),
                 .source = "sup.attention",
                 .row = 1,
                 .column = 2,
                 .width = 20},
                phone("Text6", QStringLiteral("電        話"), "tel1", 2, 0),
                phone("Text7", "/", "tel2", 2, 1),
                {.name = "Text8",
                 .caption = QStringLiteral("行        動"),
                 .source = "sup.mobtel",
                 .row = 2,
                 .column = 2,
                 .width = 16},
                phone("Text9", QStringLiteral("傳        真"), "fax1", 3, 0),
                phone("Text10", "/", "fax2", 3, 1),
                {.name = "Text11", .caption = "E_MAIL", .source = "sup.email", .row = 3, .column = 2, .width = 24},
                supplierAddress(SupplierForm::Invoice, QStringLiteral("發票地址"), 4),
                supplierAddress(SupplierForm::Company, QStringLiteral("公司地址"), 5),
                supplierAddress(SupplierForm::Factory, QStringLiteral("工廠地址"), 6),
                {.name = "Text15", .caption = QStringLiteral("郵遞區號"), .source = "sup.areano", .row = 7, .width = 10},
                {.name = "Text16",
                 .caption = QStringLiteral("國  家  別"),
                 .source = "sup.countryno",
                 .row = 7,
                 .column = 1,
                 .width = 10},
                {.name = "Text17",
                 .caption = QStringLiteral("信用額度"),
                 .source = "sup.credit",
                 .row = 7,
                 .column = 2,
                 .width = 12},
                {.name = "Opkey1",
                 .caption = QStringLiteral("付款方式"),
                 .source = "sup.paytype",
                 .kind = FieldKind::Option,
                 .row = 8,
                 .options = {QStringLiteral("貨到"), QStringLiteral("月結")}},
                {.name = "Spin1",
                 .source = "sup.payday",
                 .kind = FieldKind::Spin,
                 .row = 8,
                 .column = 1,
                 .props = {{"maximum", 999}, {"suffix", QStringLiteral(" 天期票")}}},
                {.name = "Spin2",
                 .caption = QStringLiteral("結 帳 日"),
                 .source = "sup.debtday",
                 .kind = FieldKind::Spin,
                 .row = 8,
                 .column = 2,
                 .props = {{"maximum", 31}}},
                {.name = "Text18",
                 .caption = QStringLiteral("建檔日期"),
                 .source = "sup.datadate",
                 .kind = FieldKind::Date,
                 .row = 9,
                 .width = 10,
                 .button = {.name = "Calbtn"}},
                supplierUserField(1, 10, 0),
                supplierUserField(2, 10, 1),
                supplierUserField(3, 10, 2),
                supplierUserField(4, 11, 0),
                supplierUserField(5, 11, 1),
                {.name = "Textget1",
                 .caption = QStringLiteral("備        註"),
                 .source = "sup.rem",
                 .kind = FieldKind::Memo,
                 .row = 12,
                 .props = {{"penablephrase", true}, {"pphrasefilter", QStringLiteral("備註片語")}},
                 .span = 3},
            },
        .keyPicker = "seeksup",
        .query = "supssfmt",
        .browse = "looksupbrs",
        .listPrint = "psup",
        .keyRequired = true,
        .changeDate = "datadate",
        .tools = {{.name = "copybtn", .caption = QStringLiteral("複製(&Q)")},
                  {.name = "mailbtn", .caption = QStringLiteral("傳郵件"), .window = "addmail"},
                  {.name = "smsbtn", .caption = QStringLiteral("傳簡訊"), .window = "addmsg2"},
                  {.name = "msgbtn", .caption = QStringLiteral("留言"), .window = "addmsg"}},
        .helpTopic = "CH04",
    };
    return spec;
}

// The base class is built from the table first; the handlers come afterwards because they need the
// bar and the navigator. A handler set here takes over its command, so New and Close each call
// runDefault themselves to get the standard action.
SupplierForm::SupplierForm(QWidget* parent)
    : PartyForm(supplierSpec(),
                {.who = QStringLiteral("廠商"),
                 .nameField = "supname",
                 .addressFields = kSupplierAddressFields,
                 .addressBoxes = kSupplierAddressBoxes,
                 .copied = kSupplierCopied,
                 .copyPicker = "supcopy"},
                parent) {
    // New starts the creation date with the working date.
    bar()->setHandler(fw::CmdMenu::New, [this] {
        // The standard New has to run first, because only then does condflag() tell whether a new
        // record was really begun. If it was not, the date of the record on show stays untouched.
        bar()->runDefault(fw::CmdMenu::New);
        if (condflag() == fw::kAdding) {
            // The date goes into the record field, not the box, so refresh() is needed to bring it
            // to Text18.
            storeValue("sup.datadate", env().date("_xtoday"));
            refresh();
        }
    });
    stayWhenNothingChosen(*this, true, true);
    // Assigned after stayWhenNothingChosen(), so this function is the one in place whatever that
    // call has set.
    navigator()->browse = [this] {
        const QString chosen = fw::runBrowse("looksupbrs", *this);
        // An answer of blanks only, such as ten spaces, trims to nothing and leaves the current
        // record on show. The test trims but showRecord() gets the key as it came.
        if (!chosen.trimmed().isEmpty()) showRecord(chosen);
    };
    bar()->setHandler(fw::CmdMenu::Close, [this] {
        // These shared environment values go back to 0 before the standard Close, which may end
        // the window; nothing after runDefault should touch the form. Ending the window by a way
        // that bypasses this command does not run the reset.
        for (const char* n : {"_xTelstatus", "_xCallids1", "_xCallids2", "_xCallids3", "_xCallids4"}) env().set(n, 0);
        bar()->runDefault(fw::CmdMenu::Close);
    });
}

// The arguments pass through unread; taking the pad, function, supplier and message numbers out of
// them is left to openWindowSet. The form is created without a parent.
QWidget* openSupplierForm(const QVariantList& args) { return fw::openWindowSet(new SupplierForm, args, false); }

// The argument list is ignored, as the literals describe the picker completely: it chooses through
// "seeksup" and reads table sup by supno. It keeps the parameter because the picker registration
// takes functions of this signature.
std::unique_ptr<fw::PickWindow> makeSupcopy(const QVariantList&, QWidget* parent) {
    return fw::makeCopyFrom({QStringLiteral("廠商資料拷貝視窗"), QStringLiteral("廠商代號"), "seeksup", "sup", "supno", "supn"},
                            parent);
}

}  // namespace zv::partners
