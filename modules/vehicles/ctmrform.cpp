/*
 * Runs the vehicle register: one record of ctmr per plate number, laid out by a shared spec, with
 * picks from attribute lists, owner fill-in, photos, copying and a view of the repair history.
 * Buttons and typed boxes lead to small handlers that store into the record's cursor and then
 * refresh the boxes. The environment also carries data between windows: cctmno brings back a
 * chosen owner, and _xTelstatus is set while the register is open and cleared on closing. The
 * repair history is a free function, so other forms can show it for a plate number too.
 */
#include "ctmrform.h"

#include "formparts.h"

#include "vehicle.h"

#include "framework/controls/guard.h"
#include "framework/controls/cmdmenu.h"
#include "framework/controls/imagefield.h"
#include "framework/controls/inputboxes.h"
#include "framework/windows/querywindow.h"
#include "framework/controls/windowregistry.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace zv::vehicles {

namespace {

using fw::FieldKind;

// A box with the phrase pick of its caption's group.
fw::FieldSpec phrase(const QString& name, const QString& caption, const QString& field, int row, int column, int width = 0,
                     int span = 1) {
    return {.name = name,
            .caption = caption,
            .source = "ctmr." + field,
            .kind = FieldKind::Input,
            .row = row,
            .column = column,
            .width = width,
            .props = {{"penablephrase", true}},
            .span = span};
}

fw::FieldSpec date(const QString& name, const QString& caption, const QString& field, int row, int column) {
    return {.name = name,
            .caption = caption,
            .source = "ctmr." + field,
            .kind = FieldKind::Date,
            .row = row,
            .column = column,
            .width = 10};
}

// Unlike phrase(), this sets neither a kind nor the phrase pick, so the box keeps the default kind
// and is for plain typing.
fw::FieldSpec text(const QString& name, const QString& caption, const QString& field, int row, int column, int width = 0) {
    return {.name = name, .caption = caption, .source = "ctmr." + field, .row = row, .column = column, .width = width};
}

// A phrase box with a list button beside it.
fw::FieldSpec listed(fw::FieldSpec f, const QString& button, const QString& tip) {
    // The spec comes in by value, so the button is added to a copy; any button it had before is
    // replaced.
    f.button = {.name = button, .tip = tip, .inputOnly = true};
    return f;
}

// An owner address box with the address keypad.
fw::FieldSpec address(fw::FieldSpec f, int n) {
    // The number keeps the button names apart: Addrbtn1 to Addrbtn3 belong to the owner's address,
    // the company and the company's address. The spec names the picker itself, so the form
    // connects no handler.
    f.button = {.name = QString("Addrbtn%1").arg(n),
                .caption = "...",
                .tip = QStringLiteral("按此鈕將出現地址輸入法"),
                .picker = "getaddr",
                .inputOnly = true};
    return f;
}

fw::FieldSpec memo(const QString& name, const QString& caption, const QString& field, int row, int column) {
    return {.name = name,
            .caption = caption,
            .source = "ctmr." + field,
            .kind = FieldKind::Memo,
            .row = row,
            .column = column,
            .props = {{"penablephrase", true}, {"pphrasefilter", QStringLiteral("車況說明")}}};
}

// One number gives both the control and the field: photo 2 is Getimage2 on ctmr.photo2. The
// constructor and eventFilter count to 2 as well, so a third photo needs all three places changed.
fw::FieldSpec photo(int n, int column) {
    return {.name = QString("Getimage%1").arg(n),
            .source = QString("ctmr.photo%1").arg(n),
            .kind = FieldKind::Image,
            .row = 17,
            .column = column};
}

// The attribute lists of the register: rows whose field is not less than the box's
// text, in stored order; models begin with the brand's text.
const AttributeList kKinds{"lookcarkind", "carkind", "ckdname"};
const AttributeList kColours{"lookcarcolor", "colortype", "colorname"};
const AttributeList kOils{"lookcaroil", "caroil", "oilname"};
const AttributeList kBrandList{"lookcarmodel", "carmodel", "carbrand"};
// The order of this list matters beyond display: pickModel takes the engine size from the first
// offered line that carries the chosen model.
const AttributeList kModelList{"lookcarmitem", "carmitem", "carbrand", fw::Match::Prefix, {"carbrand", "cartype", "carsize"}};

}  // namespace

// Built once and shared by all register windows. Box names such as Fgetkey2, Getkey20 and
// Getimage1 are looked up by text in the form, so renaming one here breaks its handler there.
// There are no detail cursors; everything belongs to the one record.
const fw::EntrySpec& vehicleSpec() {
    static const fw::EntrySpec spec{
        .name = "ctmr",
        .caption = QStringLiteral("車輛資料建立系統"),
        .header = "ctmr",
        .key = "carno",
        .keyCaption = QStringLiteral("車牌編號"),
        .fields =
            {
                listed(phrase("Getkey1", QStringLiteral("車輛種類"), "ckdname", 0, 0, 20), "Kindbtn",
                       QStringLiteral("查詢車輛種類")),
                date("Text1", QStringLiteral("建檔日期"), "datadate", 0, 1),
                {.name = "Check1",
                 .caption = QStringLiteral("停租中"),
                 .source = "ctmr.stopmk",
                 .kind = FieldKind::Check,
                 .row = 0,
                 .column = 2},
                {.name = "Fgetkey2",
                 .caption = QStringLiteral("車主編號"),
                 .source = "ctmr.ctmno",
                 .kind = FieldKind::Key,
                 .row = 1,
                 .props = {{"pshowform", "seekctm"}, {"pshowselect", "ctm"}, {"pshowkey", "ctmno"}, {"pshoworder", "ctmn"}},
                 .button = {.name = "Ctmquerybtn", .tip = QStringLiteral("按右鍵可查詢客戶資料"), .inputOnly = true}},
                phrase("Getkey2", QStringLiteral("車主名稱"), "ctmname", 1, 1, 30),
                phrase("Getkey3", QStringLiteral("車主簡稱"), "shortname", 1, 2, 10),
                phrase("Getkey4", QStringLiteral("身分證號"), "pidno", 2, 0, 10),
                phrase("Getkey5", QStringLiteral("電        話"), "tel1", 2, 1, 20),
                phrase("Getkey6", QStringLiteral("行動電話"), "mobtel", 2, 2, 20),
                date("Text2", QStringLiteral("出生日期"), "birthdate", 3, 0),
                phrase("Getkey7", QStringLiteral("駕  駛  人"), "cardrv", 3, 1, 20),
                {.name = "Check2",
                 .caption = QStringLiteral("外調車輛"),
                 .source = "ctmr.sendmk",
                 .kind = FieldKind::Check,
                 .row = 3,
                 .column = 2},
                address(phrase("Getkey8", QStringLiteral("車主地址"), "addresss", 4, 0, 60, 3), 1),
                address(phrase("Getkey9", QStringLiteral("公        司"), "ctmname2", 5, 0, 40, 2), 2),
                phrase("Getkey10", QStringLiteral("統一編號"), "idno", 5, 2, 8),
                address(phrase("Getkey11", QStringLiteral("公司地址"), "addressc", 6, 0, 40, 2), 3),
                phrase("Getkey12", QStringLiteral("公司電話"), "telc", 6, 2, 20),
                listed(phrase("Getkey13", QStringLiteral("車輛廠牌"), "carbrand", 7, 0, 25), "Brandbtn",
                       QStringLiteral("查詢車輛廠牌")),
                listed(phrase("Getkey14", QStringLiteral("車        型"), "carsize", 7, 1, 20), "Modelbtn",
                       QStringLiteral("查詢車型")),
                text("Text3", QStringLiteral("排  氣  量"), "carcap", 7, 2, 20),
                text("Text4", QStringLiteral("乘坐人數"), "capacity", 8, 0, 4),
                listed(phrase("Getkey15", QStringLiteral("顏        色"), "colorname", 8, 1, 20), "Colorbtn",
                       QStringLiteral("查詢顏色檔")),
                listed(phrase("Getkey16", QStringLiteral("使用機油"), "oilname", 8, 2, 20), "Oilbtn",
                       QStringLiteral("查詢機油檔")),
                phrase("Getkey17", QStringLiteral("年　　份"), "yearno", 9, 0, 10),
                date("Text5", QStringLiteral("領  牌  日"), "startdate", 9, 1),
                date("Text6", QStringLiteral("換 照  日 期"), "exdate", 9, 2),
                phrase("Getkey18", QStringLiteral("引擎代號"), "engno", 10, 0, 20),
                phrase("Getkey19", QStringLiteral("車  身  碼"), "carid", 10, 1, 25),
                text("Text7", QStringLiteral("等      級"), "gradeno", 10, 2, 10),
                [] {
                    // phrase() has no parameter for a tip, so the finished spec is extended inside
                    // a lambda that is called on the spot. The tip tells the clerk the two digits
                    // that mileageUnit() turns into units.
                    fw::FieldSpec f = phrase("Getkey20", QStringLiteral("里程單位"), "wayunit", 11, 0, 10);
                    f.props.insert("toolTip", "1.km,2mi");
                    return f;
                }(),
                {.name = "Text8",
                 .caption = QStringLiteral("保養週期"),
                 .source = "ctmr.svmonth",
                 .row = 11,
                 .column = 1,
                 .width = 6,
                 .unit = QStringLiteral("月")},
                date("Text9", QStringLiteral("下次驗車日"), "rchkdate", 11, 2),
                date("Text10", QStringLiteral("最近進廠日"), "lastin", 12, 0),
                date("Text11", QStringLiteral("最近保養日"), "rvlastin", 12, 1),
                text("Text12", QStringLiteral("日租車價"), "dayprice", 12, 2, 14),
                date("Text13", QStringLiteral("強  制  險"), "enbdate", 13, 0),
                date("Text14", QStringLiteral("至"), "enedate", 13, 1),
                text("Text15", QStringLiteral("包租車價"), "rentprice", 13, 2, 14),
                date("Text16", QStringLiteral("任  意  險"), "randbdate", 14, 0),
                date("Text17", QStringLiteral("至"), "randedate", 14, 1),
                // The insurers pair with the insurance periods above them by position.
                phrase("Getkey21", QStringLiteral("保險公司"), "rsupname", 15, 0, 30),
                text("Text18", QStringLiteral("保險金額"), "ramount", 15, 1, 14),
                phrase("Getkey22", QStringLiteral("保險公司"), "rsupname2", 16, 0, 30),
                text("Text19", QStringLiteral("保險金額"), "ramount2", 16, 1, 14),
                memo("Textget1", QStringLiteral("保險註記"), "rrem", 18, 0),
                memo("Textget2", QStringLiteral("車況說明"), "rem", 18, 1),
                memo("Textget3", QStringLiteral("備註"), "rem2", 18, 2),
                photo(1, 0),
                photo(2, 1),
            },
        .keyPicker = "seekctmr",
        .query = "ctmrsfmt",
        .browse = "lookctmrbrs",
        .listPrint = "pctmr",
        .changeDate = "datadate",
        .tools = {{.name = "Ownerbtn", .caption = QStringLiteral("車主資料")},
                  {.name = "Historybtn", .caption = QStringLiteral("維修歷史"), .window = "lookoutrvhis"},
                  {.name = "Copybtn", .caption = QStringLiteral("複製")}},
        .helpBar = true,
    };
    return spec;
}

CtmrForm::CtmrForm(QWidget* parent) : EntryForm(vehicleSpec(), parent) {
    setNumberMasks();
    moveOnlyWhenChosen(*this);
    // Pairs each list button with its handler, so that one loop gives them all the same icon and
    // connection. Each name must be a button the spec declares.
    const struct {
        const char* button;
        void (CtmrForm::*act)();
    } lists[] = {{"Kindbtn", &CtmrForm::pickKind},    {"Brandbtn", &CtmrForm::pickBrand}, {"Modelbtn", &CtmrForm::pickModel},
                 {"Colorbtn", &CtmrForm::pickColour}, {"Oilbtn", &CtmrForm::pickOil},     {"Ctmquerybtn", &CtmrForm::queryOwner}};
    for (const auto& l : lists) {
        QAbstractButton* b = declaredButton(l.button);
        b->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        // act is copied into the handler because the table is local to the constructor and is gone
        // by the time a button is clicked.
        fw::onAction(b, &QAbstractButton::clicked, this, [this, act = l.act] { (this->*act)(); });
    }
    onButton("Ownerbtn", [this] { showOwners(); });
    onButton("Historybtn", [this] { repairHistory(); });
    onButton("Copybtn", [this] { copyFromVehicle(); });
    // The repair history belongs to the repair add-on.
    button("Historybtn")->setVisible(sysmark::repairOn() != "0");
    // The photos have no button, so their double click is caught by the event filter.
    for (int n = 1; n <= 2; ++n) control(QString("Getimage%1").arg(n))->installEventFilter(this);
    // Choosing an owner through queryOwner comes this way as well: it puts the code into the same
    // box and marks it as typed.
    whenTyped("Fgetkey2", [this] { fillOwner(); });
    whenTyped("Getkey20", [this] { mileageUnit(); });
    // The default action comes first because it opens the new record; the date is stored into that
    // record.
    bar()->setHandler(fw::CmdMenu::New, [this] {
        bar()->runDefault(fw::CmdMenu::New);
        storeValue("ctmr.datadate", env().date("_xtoday"));
        refresh();
    });
    // Incoming calls pop up again once the register is closed.
    bar()->setHandler(fw::CmdMenu::Close, [this] {
        // Cleared before the default close, since the form may not outlive it. openingKey sets the
        // flag, so the two have to stay a pair.
        env().set("_xTelstatus", 0);
        bar()->runDefault(fw::CmdMenu::Close);
    });
}

// Null when the declared button is not a QPushButton, so this suits only buttons known to be of
// that type.
QPushButton* CtmrForm::button(const QString& name) const { return qobject_cast<QPushButton*>(declaredButton(name)); }

// Finds the plate number to open with, and marks the register as open on the way. Five arguments
// carry it in the fourth place, three or four carry it in the third, and fewer mean no number,
// which gives an empty key.
QString CtmrForm::openingKey(const QVariantList& args) {
    env().set("_xTelstatus", 1);
    if (args.size() == 5) return args[3].toString();
    return args.size() >= 3 ? args[2].toString() : QString();
}

// A record without a plate number has no key, so the save is stopped and the clerk told. Blanks
// alone count as empty.
bool CtmrForm::beforeSave() {
    if (vehicle().eof() || vehicle().text("carno").trimmed().isEmpty()) {
        msgbox(QStringLiteral("S 車牌編號不可為空白"));
        return false;
    }
    return true;
}

// A double click on a photo opens the viewer in any mode and is used up here. Every other event,
// single clicks included, goes on to the base class.
bool CtmrForm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick)
        for (int n = 1; n <= 2; ++n)
            if (o == control(QString("Getimage%1").arg(n))) {
                viewPhoto(n);
                return true;
            }
    return EntryForm::eventFilter(o, e);
}

void CtmrForm::fillOwner() {
    if (!inputAllowed() || vehicle().eof()) return;
    // The qualified name is needed: inside the class a plain fillOwner would mean this method and
    // not the function that reads the owner. The boxes are refreshed only when that function
    // reports success.
    if (vehicles::fillOwner(database(), vehicle())) refresh();
}

void CtmrForm::mileageUnit() {
    if (!inputAllowed() || vehicle().eof()) return;
    const QString typed = vehicle().text("wayunit").trimmed();
    // "1" becomes km and "2" becomes mi. Anything else is left as typed, so a box already holding
    // km is not touched when it is left again.
    const QString unit = typed == "1" ? QStringLiteral("km") : typed == "2" ? QStringLiteral("mi") : QString();
    if (unit.isEmpty()) return;
    storeValue("ctmr.wayunit", unit);
    refresh();
    // The box keeps the focus so the clerk sees the replacement.
    if (QWidget* box = control("Getkey20.Text1")) box->setFocus(Qt::OtherFocusReason);
}

// Stores one field and shows it at once. The refresh redraws the form from the cursor, so other
// values stored just before become visible with it.
void CtmrForm::replaceField(const QString& field, const QString& value) {
    storeValue("ctmr." + field, value);
    refresh();
}

// The list opens at the text already in the box, and the name picked replaces it.
void CtmrForm::pickKind() {
    pickFromList(*this, kKinds, vehicle().text("ckdname"), [this](const QString& a, db::Cursor&) { replaceField("ckdname", a); });
}

void CtmrForm::pickBrand() {
    pickFromList(*this, kBrandList, vehicle().text("carbrand"),
                 [this](const QString& a, db::Cursor&) { replaceField("carbrand", a); });
}

// The list is opened with the brand, as the models are matched on it. The brand itself is not
// changed by the pick, only model and engine size.
void CtmrForm::pickModel() {
    pickFromList(*this, kModelList, vehicle().text("carbrand"), [this](const QString& model, db::Cursor& offered) {
        // The engine size of the first line offered with that model.
        QString carcap;
        // The stored model is stripped of trailing blanks before the comparison, since padding
        // would otherwise hide a match. If no line is found the engine size becomes blank and that
        // of the earlier model does not remain.
        if (offered.locate([&](const db::Cursor& r) { return text::compareBig5(text::rtrim(r.text("carsize")), model) == 0; }))
            carcap = offered.text("carcap");
        // Stored without a refresh of its own, because replaceField below refreshes the form for
        // both fields.
        storeValue("ctmr.carsize", model);
        replaceField("carcap", carcap);
    });
}

void CtmrForm::pickColour() {
    pickFromList(*this, kColours, vehicle().text("colorname"),
                 [this](const QString& a, db::Cursor&) { replaceField("colorname", a); });
}

void CtmrForm::pickOil() {
    pickFromList(*this, kOils, vehicle().text("oilname"), [this](const QString& a, db::Cursor&) { replaceField("oilname", a); });
}

void CtmrForm::queryOwner() {
    if (!inputAllowed()) return;
    // The query window returns its choice in this variable. It is set to ten blanks beforehand so
    // that leaving the window without choosing is not taken for the owner picked the last time.
    env().set("cctmno", QString(10, ' '));
    fw::runQuery("ctmsfmt", this);
    auto* box = qobject_cast<QLineEdit*>(control("Fgetkey2.Text1"));
    if (!box) return;
    const QString code = env().text("cctmno");
    if (!code.trimmed().isEmpty()) {
        box->setText(text::rtrim(code));
        // setText clears the line edit's modified mark. Without setting it again the new code
        // would not count as typed, and the owner's data would not be filled in on leaving the
        // box.
        box->setModified(true);
    }
    // Leaving the box runs the owner fill-in.
    box->setFocus(Qt::OtherFocusReason);
}

// Each way out before the loop leaves the record as it was: wrong mode, refused input, or no plate
// number chosen. The focused box is stored first, so that its pending text cannot land on top of
// the copied values later.
void CtmrForm::copyFromVehicle() {
    if (!inputAllowed()) {
        msgbox(QStringLiteral("S 新增或修改狀態才能使用此功能"));
        return;
    }
    if (!fw::commitFocusedInput(this)) return;
    const QString from = fw::runPick("ctmrcopy", {}, this).toString();
    if (from.trimmed().isEmpty()) return;
    const std::unique_ptr<db::Cursor> other =
        fw::selectRows(tempfile("C"), {"ctmr", {}, {}, {{fw::Match::Equals, "carno", from}}, {}, 0, 0});
    // Every field but the plate number, the customer-style block included.
    for (other->goTop(); !other->eof(); other->skip())
        for (const db::FieldDef& f : vehicle().table()->fields)
            if (f.name != "carno") storeValue("ctmr." + f.name, other->value(f.name));
    refresh();
}

void CtmrForm::showOwners() { fw::openWindow("ctm", {7, 2}); }

// With no vehicle on screen an empty plate is passed, which opens the history window with no
// orders.
void CtmrForm::repairHistory() { openRepairHistory(*this, vehicle().eof() ? QString() : vehicle().text("carno").trimmed()); }

// Collects the vehicle's orders into a temporary cursor in the form's session, newest first, and
// shows the history window on it. The cursor lives only for this call and is closed at the end, so
// nothing else may keep its alias.
void openRepairHistory(fw::StdForm& form, const QString& plate) {
    const QString carno = plate.trimmed();
    // The orders of this vehicle only (a plate number that begins another's does
    // not bring that vehicle's orders), each with the owner's name.
    const fw::DerivedField owner{
        db::C("ctmname", 50), {"carno"}, [](const QVariantList& v) {
            // Worked out for each order from its plate number alone. The cached statement is reset
            // before returning, so it can be bound again for the next row. A plate not in the
            // register gives an empty name.
            db::Statement& s = Runtime::instance().database()->cached("SELECT ctmname FROM rv.ctmr WHERE carno = ? LIMIT 1");
            s.bind(1, v[0].toString());
            const QString name = s.step() ? s.column(0).toString() : QString();
            s.reset();
            return QVariant(name);
        }};
    fw::RowQuery q{"outrv", {}, {owner}, {}, {"tradedate"}, 0, 0};
    // An exact match, which is what keeps the orders of AB-12 apart from those of AB-123.
    q.where << fw::Match{fw::Match::Equals, "carno", carno};
    db::DataSession& s = form.session();
    db::DataSession::SelectGuard guard(s);
    const std::unique_ptr<db::Cursor> oldestFirst = fw::selectRows(tempfile("C"), q);
    // A fresh temporary name, handed to the history window as its argument, so the window needs no
    // fixed cursor name.
    const QString alias = tempfile("C");
    // Made from the field list of the query's result, so both cursors have the same fields in the
    // same order. The copy by position below depends on that.
    db::Cursor& orders = s.add(std::make_unique<db::Cursor>(alias, oldestFirst->fields()));
    // Newest repair date first; a blank plate names no vehicle, so it has no history.
    for (int i = carno.isEmpty() ? 0 : oldestFirst->count(); i >= 1; --i) {
        // Rows count from 1, so three orders are visited as 3, 2, 1. For a blank plate the count
        // starts at 0 and the body never runs, leaving an empty cursor with the right fields.
        oldestFirst->go(i);
        orders.append();
        for (int f = 0; f < int(orders.fields().size()); ++f) orders.setValue(f, oldestFirst->value(f));
    }
    orders.goTop();
    // The history window reads the orders in this window's session.
    Runtime& rt = Runtime::instance();
    // Remembered so that the caller's session can be put back. The sequence counts on the history
    // window being done with the rows when openWindow returns, because the session is switched
    // back and the cursor closed straight after.
    db::DataSession* previous = &rt.currentSession();
    rt.setCurrentSession(&s);
    fw::openWindow("lookoutrvhis", {alias});
    rt.setCurrentSession(previous);
    s.close(alias);
}

void CtmrForm::viewPhoto(int n) {
    // The viewer gets this form's mode and the name of the field, not the picture. The refresh
    // afterwards shows whatever the field holds once the viewer is closed.
    fw::runPick("showphoto", {condflag(), QString("ctmr.photo%1").arg(n)}, this);
    refresh();
}

QWidget* openCtmrForm(const QVariantList& args) {
    // Modal only with exactly five arguments and the number 1 as the last. In such a call
    // openingKey takes the plate number from the fourth, so the two readings of the list must be
    // kept in step.
    const bool modal = args.size() == 5 && args[4].canConvert<int>() && args[4].toInt() == 1;
    return fw::openWindowSet(new CtmrForm, args, modal);
}

// The answer of this dialog is a plate number, which copyFromVehicle uses to read the other
// vehicle; the arguments are not needed.
std::unique_ptr<fw::PickWindow> makeCtmrcopy(const QVariantList&, QWidget* parent) {
    return fw::makeCopyFrom(
        {QStringLiteral("車輛資料拷貝視窗"), QStringLiteral("車牌編號"), "seekctmr", "ctmr", "carno", "ctmrn"}, parent);
}

}  // namespace zv::vehicles
