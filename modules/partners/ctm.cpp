/*
 * Describes the customer master window as data and adds the little that differs from the shared
 * PartyForm. customerSpec() lays out the fields and names the pickers and side windows; the
 * constructor hands it to PartyForm with the address fields, their boxes and the fields a copy
 * takes over. Opening goes through openCustomerForm(), where a call with five arguments can carry
 * the customer number in the fourth and the modal flag in the fifth. The form shares state with
 * the rest of the program through environment values, which it sets back to 0 at Close and at
 * release.
 */
#include "ctm.h"

#include "framework/controls/pickparts.h"
#include "framework/controls/windowregistry.h"

#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"
#include "services/text.h"

namespace zv::partners {

namespace {

using fw::FieldKind;

// This list and the next run in parallel: one address number picks both the field and its box, in
// address() and in the lists given to PartyForm. Reorder them only together and in step with the
// address numbers of CustomerForm. An entry too few would still compile and leave a null pointer
// at the end.
const char* const kAddressFields[CustomerForm::kAddresses] = {"addressr", "addressc", "addresss", "addresss2", "addresss3"};
const char* const kAddressBoxes[CustomerForm::kAddresses] = {"Text14", "Text15", "Text16", "Text17", "Text18"};

// The fields "覆製" takes over from another customer; number, staff member, birth
// date, personal ID, credit used, change date and user fields stay.
const QStringList kCopied = {"ctmname",   "addressr",  "addressc",  "addresss",  "addresss2", "addresss3", "email",  "tel1",
                             "tel2",      "fax1",      "fax2",      "paytype",   "payday",    "debtday",   "rem",    "idno",
                             "shortname", "outside",   "president", "attention", "mobtel",    "taccount",  "credit", "areano",
                             "placeno",   "countryno", "discrate",  "ctmkname",  "sex"};

// An address box across the row, with its function keys and its keypad button.
fw::FieldSpec address(int n, const QString& caption, int row) {
    // For n = 0 this gives box Text14 on `ctm.addressr` with the button Addrbtn1: the arrays count
    // from 0, the button names from 1. The button runs the keypad `getaddr`, which answers the
    // composed text.
    return {.name = kAddressBoxes[n],
            .caption = caption,
            .source = QString("ctm.") + kAddressFields[n],
            .row = row,
            .width = 60,
            .props = {{"toolTip", "F4全部覆製,F5覆製發票地址,F6公司地址,F7送貨1,F8送貨2,F9送貨3"}},
            .span = 3,
            .button = {.name = QString("Addrbtn%1").arg(n + 1),
                       .caption = "...",
                       .tip = "按此鈕將出現地址輸入法",
                       .picker = "getaddr",
                       .inputOnly = true}};
}

fw::FieldSpec userField(int n, int row, int column) {
    // The box numbers go on from Text28, the change date: n = 1 gives Text29 on `ctm.udcname1`,
    // and n = 5 gives Text33. A new box in the form must stay clear of these names.
    return {.name = QString("Text%1").arg(28 + n),
            .caption = QString("自定(C%1)").arg(n),
            .source = QString("ctm.udcname%1").arg(n),
            .row = row,
            .column = column,
            .width = 20,
            .userField = n};
}

// Used by both Combo2 and Text7, which are bound to the same field `ctm.salesno`, so the staff
// number chosen and the staff name beside it come from the same rows.
const fw::CodeList kStaff{"sales_cv", {"salesno", "salesname"}};

}  // namespace

// Built at the first call and kept for the whole run. It reads `kStaff`, which is itself set up at
// program start, so it must not be called from the static initialisers of another source file,
// where `kStaff` may not exist yet.
const fw::EntrySpec& customerSpec() {
    // The fields stand in a grid of three columns by `row` and `column`; the addresses and the
    // memo span all three, so nothing else may share rows 5 to 9 and 17. In row 16 the third
    // column is still free. The mask of Text25 admits one digit and its range narrows that to 0 to
    // 5. Of the tools, `copybtn` alone names no window: its picker `ctmcopy` is given to PartyForm
    // by the constructor.
    static const fw::EntrySpec spec{
        .name = "ctm",
        .caption = "客戶基本資料管理系統",
        .header = "ctm",
        .key = "ctmno",
        .keyCaption = "客戶代號",
        .fields =
            {
                {.name = "Getkey1",
                 .caption = "客戶名稱",
                 .source = "ctm.ctmname",
                 .kind = FieldKind::Input,
                 .props = {{"penablephrase", true}}},
                {.name = "Text2", .caption = "簡        稱", .source = "ctm.shortname", .column = 1, .width = 10},
                {.name = "Combo1",
                 .caption = "客戶類別",
                 .source = "ctm.ctmkname",
                 .kind = FieldKind::Combo,
                 .column = 2,
                 .list = {"ctmkind_v", {"ctmkname"}}},
                {.name = "Text3", .caption = "統一編號", .source = "ctm.idno", .row = 1, .width = 10},
                {.name = "Text4", .caption = "身份證號", .source = "ctm.pidno", .row = 1, .column = 1, .width = 12},
                {.name = "Combo2",
                 .caption = "業務代號",
                 .source = "ctm.salesno",
                 .kind = FieldKind::Combo,
                 .row = 1,
                 .column = 2,
                 .list = kStaff},
                {.name = "Text5", .caption = "負  責  人", .source = "ctm.president", .row = 2, .width = 30},
                {.name = "Text6", .caption = "聯  絡  人", .source = "ctm.attention", .row = 2, .column = 1, .width = 20},
                {.name = "Text7",
                 .caption = "業務名稱",
                 .source = "ctm.salesno",
                 .kind = FieldKind::Lookup,
                 .row = 2,
                 .column = 2,
                 .width = 12,
                 .list = kStaff},
                {.name = "Text8", .caption = "電        話", .source = "ctm.tel1", .row = 3, .width = 20},
                {.name = "Text9", .caption = "/", .source = "ctm.tel2", .row = 3, .column = 1, .width = 20},
                {.name = "Text10", .caption = "行        動", .source = "ctm.mobtel", .row = 3, .column = 2, .width = 16},
                {.name = "Text11", .caption = "傳        真", .source = "ctm.fax1", .row = 4, .width = 20},
                {.name = "Text12", .caption = "/", .source = "ctm.fax2", .row = 4, .column = 1, .width = 20},
                {.name = "Text13", .caption = "E_MAIL", .source = "ctm.email", .row = 4, .column = 2, .width = 24},
                address(CustomerForm::Invoice, "發票地址", 5),
                address(CustomerForm::Company, "公司地址", 6),
                address(CustomerForm::Delivery1, "送貨地址 1", 7),
                address(CustomerForm::Delivery2, "2", 8),
                address(CustomerForm::Delivery3, "3", 9),
                {.name = "Text19", .caption = "郵遞區號", .source = "ctm.areano", .row = 10, .width = 10},
                {.name = "Text20", .caption = "區  域  別", .source = "ctm.placeno", .row = 10, .column = 1, .width = 10},
                {.name = "Text21", .caption = "國  家  別", .source = "ctm.countryno", .row = 10, .column = 2, .width = 10},
                {.name = "Opkey1",
                 .caption = "付款方式",
                 .source = "ctm.paytype",
                 .kind = FieldKind::Option,
                 .row = 11,
                 .options = {"貨到", "月結"}},
                {.name = "Spin1",
                 .source = "ctm.payday",
                 .kind = FieldKind::Spin,
                 .row = 11,
                 .column = 1,
                 .props = {{"maximum", 999}, {"suffix", " 天期票"}}},
                {.name = "Spin2",
                 .caption = "結 帳 日",
                 .source = "ctm.debtday",
                 .kind = FieldKind::Spin,
                 .row = 11,
                 .column = 2,
                 .props = {{"maximum", 31}}},
                {.name = "Text22", .caption = "信用額度", .source = "ctm.credit", .row = 12, .width = 12},
                {.name = "Text23", .caption = "使用額度", .source = "ctm.usecredit", .row = 12, .column = 1, .width = 12},
                {.name = "Text24",
                 .caption = "折       數",
                 .source = "ctm.discrate",
                 .row = 12,
                 .column = 2,
                 .width = 10,
                 .unit = "％ "},
                {.name = "Text25",
                 .caption = "盤商等級",
                 .source = "ctm.outside",
                 .row = 13,
                 .width = 2,
                 .props = {{"inputMask", "9"}},
                 .unit = "(0～ 5)",
                 .range = fw::Bindable::Range{0, 5}},
                {.name = "Text26", .caption = "帳        號", .source = "ctm.taccount", .row = 13, .column = 1, .width = 20},
                {.name = "Opkey2",
                 .caption = "性　別",
                 .source = "ctm.sex",
                 .kind = FieldKind::Option,
                 .row = 13,
                 .column = 2,
                 .options = {"男", "女", "法人"}},
                {.name = "Text27", .caption = "出生日期", .source = "ctm.birthdate", .row = 14, .width = 10},
                {.name = "Text28",
                 .caption = "異動日期",
                 .source = "ctm.datadate",
                 .kind = FieldKind::Date,
                 .row = 14,
                 .column = 1,
                 .width = 10,
                 .button = {.name = "Calbtn"}},
                userField(1, 15, 0),
                userField(2, 15, 1),
                userField(3, 15, 2),
                userField(4, 16, 0),
                userField(5, 16, 1),
                {.name = "Textget1",
                 .caption = "備        註",
                 .source = "ctm.rem",
                 .kind = FieldKind::Memo,
                 .row = 17,
                 .props = {{"penablephrase", true}},
                 .span = 3},
            },
        .keyPicker = "seekctm",
        .query = "ctmsfmt",
        .browse = "lookctmbrs",
        .listPrint = "pctm",
        .keyRequired = true,
        .changeDate = "datadate",
        .tools = {{.name = "copybtn", .caption = "覆製(&Q)"},
                  {.name = "mailbtn", .caption = "傳郵件", .window = "addmail"},
                  {.name = "smsbtn", .caption = "傳簡訊", .window = "addmsg2"},
                  {.name = "msgbtn", .caption = "留言", .window = "addmsg"}},
        .helpTopic = "CH03",
    };
    return spec;
}

// The address fields and boxes are passed as two lists in the same order, which is how a box is
// matched to its field. The field names here and in `kCopied` have no `ctm.` in front, unlike the
// sources in customerSpec().
CustomerForm::CustomerForm(QWidget* parent)
    : PartyForm(customerSpec(),
                {.who = QStringLiteral("客戶"),
                 .nameField = "ctmname",
                 .addressFields = {std::begin(kAddressFields), std::end(kAddressFields)},
                 .addressBoxes = {std::begin(kAddressBoxes), std::end(kAddressBoxes)},
                 .copied = kCopied,
                 .copyPicker = "ctmcopy"},
                parent) {
    // This handler takes the place of the default Close, so it has to run that itself or the
    // command would no longer close the form. The value is reset first, while the form is still
    // there.
    bar()->setHandler(fw::CmdMenu::Close, [this] {
        env().set("_xTelstatus", 0);
        bar()->runDefault(fw::CmdMenu::Close);
    });
    // These four values are left alone until the form signals that it is released. The handler
    // captures nothing and reaches them through env(), so it does not depend on the state of the
    // form at that moment.
    connect(this, &StdForm::released, this, [] {
        for (const char* n : {"_xCallids1", "_xCallids2", "_xCallids3", "_xCallids4"}) env().set(n, 0);
    });
}

QString CustomerForm::openingKey(const QVariantList& args) {
    QString key = PartyForm::openingKey(args);
    // The base works out the key first, and only a call with exactly five arguments may replace
    // it. Arguments (a, b, c, "C001", 1) open customer C001; with a blank fourth argument the
    // base's key stands. The trimming is for the test alone: the key is passed on with the blanks
    // it came with.
    if (args.size() == 5 && !args[3].toString().trimmed().isEmpty()) key = args[3].toString();
    return key;
}

QWidget* openCustomerForm(const QVariantList& args) {
    // The size is tested first because args[4] does not exist in a shorter call. Only the value 1
    // makes the window modal: 0, 2 or an argument that is no number open it beside the others.
    const bool modal = args.size() == 5 && args[4].canConvert<int>() && args[4].toInt() == 1;
    return fw::openWindowSet(new CustomerForm, args, modal);
}

std::unique_ptr<fw::PickWindow> makeCtmcopy(const QVariantList&, QWidget* parent) {
    // Picker, table and key are the ones customerSpec() names (`seekctm`, `ctm`, `ctmno`), so a
    // change there has to be made here as well. The picker's arguments are not used.
    return fw::makeCopyFrom({QStringLiteral("客戶資料拷貝視窗"), QStringLiteral("客戶代號"), "seekctm", "ctm", "ctmno", "ctmn"},
                            parent);
}

}  // namespace zv::partners
