/*
 * Declares the goods entry form as a table of fields and runs the parts the table can't express:
 * supplier names, dealer price tiers, copying, stocks and long descriptions. goodsSpec() hands the
 * table to the framework, and the GoodsForm constructor then fills in settings and ties the
 * declared buttons to their methods. Those methods open small pick windows by name with runPick;
 * the makers at the end build such windows. Data passes between them in three ways: an argument
 * list with an answer back, the session's shared `goods` record, and the session's selected
 * cursor. Changes to the record go through storeValue, followed by a refresh that shows them.
 */
#include "goods.h"

#include "party.h"

#include "framework/windows/browsewindow.h"
#include "framework/controls/icons.h"
#include "framework/controls/imagefield.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/querywindow.h"
#include "framework/controls/showgrid.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/interaction.h"
#include "framework/controls/guard.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::partners {

namespace {

using fw::FieldKind;

// What "複製" takes over; key, stock, dates, standard cost, discount, dealer prices,
// user fields, the discontinued mark, picture, long texts and extra fields stay.
const QStringList kGoodsCopied = {"goodname", "spec",   "unit",      "punit1",   "punit2", "gw",   "gwunit",
                                  "pquan1",   "pquan2", "listprice", "safeqty",  "stocks", "cost", "desc2",
                                  "supno",    "model",  "size1",     "gbarcode", "sgoodno"};

// Both boxes have goods.supno as their source. The first takes the code, while the second is
// overwritten with the supplier's name by showSupplierName.
const char* kSupplierBox = "Text14";
const char* kSupplierName = "Text15";

// Adds the table prefix, so callers pass a bare column name: "unit" becomes the source
// "goods.unit". The kind is not set here and stays at the default of FieldSpec.
fw::FieldSpec text(const QString& name, const QString& caption, const QString& field, int row, int column, int width = 0,
                   const QVariantMap& props = {}) {
    return {.name = name,
            .caption = caption,
            .source = "goods." + field,
            .row = row,
            .column = column,
            .width = width,
            .props = props};
}

// A box of kind Input with phrases enabled. `span` widens it over several columns; the name and
// specification rows use 2.
fw::FieldSpec phrase(const QString& name, const QString& caption, const QString& field, int row, int column, int width,
                     int span = 1) {
    return {.name = name,
            .caption = caption,
            .source = "goods." + field,
            .kind = FieldKind::Input,
            .row = row,
            .column = column,
            .width = width,
            .props = {{"penablephrase", true}},
            .span = span};
}

// Numbers the boxes from 31: n = 1 gives Text31, bound to goods.udcname1, and n = 5 gives Text35.
// These numbers must stay at 40 or below, because the constructor hides boxes numbered above 40
// when dealer prices are off.
fw::FieldSpec goodsUserField(int n, int row, int column) {
    return {.name = QString("Text%1").arg(30 + n),
            .caption = QString("自定(C%1)").arg(n),
            .source = QString("goods.udcname%1").arg(n),
            .row = row,
            .column = column,
            .width = 20,
            .userField = n,
            .userFieldBase = 180};
}

// Columns 0 to 2 hold the record itself, columns 3 and 4 the dealer prices. The names are more
// than labels: the constructor finds boxes by them and reads the number behind "Text", so renaming
// one here means checking the code there.
QVector<fw::FieldSpec> fields() {
    const QString conversion = "99999.9999";
    QVector<fw::FieldSpec> f = {
        phrase("Getkey1", QStringLiteral("貨品名稱"), "goodname", 0, 0, 40, 2),
        phrase("Getkey2", QStringLiteral("貨品規格"), "spec", 1, 0, 40, 2),
        text("Text1", QStringLiteral("計量單位"), "unit", 2, 0, 4),
        text("Text2", QStringLiteral("單位重量"), "gw", 2, 1, 10),
        text("Text3", QString(), "gwunit", 2, 2, 4, {{"toolTip", QStringLiteral("重量單位,如KG")}}),
        text("Text4", QStringLiteral("大  單  位"), "punit1", 3, 0, 4),
        text("Text5", QStringLiteral("換  算  值"), "pquan1", 3, 1, 10, {{"toolTip", conversion}}),
        text("Text6", QStringLiteral("中  單  位"), "punit2", 4, 0, 4),
        text("Text7", QStringLiteral("換  算  值"), "pquan2", 4, 1, 10, {{"toolTip", conversion}}),
        text("Text8", QStringLiteral("目前庫存"), "quantity", 5, 0, 13, {{"pshowonly", true}}),
        text("Text9", QStringLiteral("安全庫存"), "safeqty", 5, 1, 13),
        text("Text10", QStringLiteral("存放位置"), "stocks", 5, 2, 15),
        text("Text11", QStringLiteral("最近入庫"), "lastin", 6, 0, 10),
        text("Text12", QStringLiteral("最近出庫"), "lastout", 6, 1, 10),
        text("Text16", QStringLiteral("平均成本"), "cost", 7, 0, 14),
        text("Text17", QStringLiteral("標準成本"), "scost", 7, 1, 14),
        text("Text18", QStringLiteral("標準售價"), "listprice", 7, 2, 14),
        {.name = "Text13",
         .caption = QStringLiteral("折        數"),
         .source = "goods.discrate",
         .row = 8,
         .width = 10,
         .unit = QStringLiteral("％")},
        {.name = kSupplierBox,
         .caption = QStringLiteral("主供應商"),
         .source = "goods.supno",
         .kind = FieldKind::Bare,
         .row = 8,
         .column = 1,
         .width = 10,
         .props = {{"pshowform", "seeksup"}}},
        // The supplier's name, shown from the supplier table.
        {.name = kSupplierName,
         .caption = QStringLiteral("廠商名稱"),
         .source = "goods.supno",
         .kind = FieldKind::Lookup,
         .row = 8,
         .column = 2,
         .width = 24},
        phrase("Getkey3", QStringLiteral("廠牌"), "model", 9, 0, 10),
        phrase("Getkey4", QStringLiteral("型別"), "size1", 9, 1, 10),
        {.name = "Check1",
         .caption = QStringLiteral("停產"),
         .source = "goods.stopmark",
         .kind = FieldKind::Check,
         .row = 9,
         .column = 2},
        phrase("Getkey5", QStringLiteral("條碼編號"), "gbarcode", 10, 0, 25),
        phrase("Getkey6", QStringLiteral("原廠貨號"), "sgoodno", 10, 1, 25),
        {.name = "Text19",
         .caption = QStringLiteral("異動日期"),
         .source = "goods.datadate",
         .kind = FieldKind::Date,
         .row = 10,
         .column = 2,
         .width = 10,
         .button = {.name = "Calbtn"}},
        goodsUserField(1, 11, 0),
        goodsUserField(2, 11, 1),
        goodsUserField(3, 11, 2),
        goodsUserField(4, 12, 0),
        goodsUserField(5, 12, 1),
        {.name = "Textget1",
         .caption = QStringLiteral("產品描述"),
         .source = "goods.desc2",
         .kind = FieldKind::Memo,
         .row = 13,
         .props = {{"penablephrase", true}},
         .span = 2},
        {.name = "Getimage1",
         .source = "goods.photopath",
         .kind = FieldKind::Image,
         .row = 13,
         .column = 2,
         .props = {{"pphotoform", "showphoto"}}},
        {.name = "Label21", .caption = QStringLiteral("盤商價"), .kind = FieldKind::Label, .row = 0, .column = 3},
    };
    // The dealer prices: the tier's number, its name and its price.
    for (int n = 1; n <= 5; ++n) {
        // This box has no source in the table; the constructor writes the tier name into it. For n
        // = 2 it is Text42, standing beside price box Text47.
        f.push_back({.name = QString("Text%1").arg(40 + n),
                     .caption = QString::number(n),
                     .kind = FieldKind::Lookup,
                     .row = n,
                     .column = 3,
                     .width = 4});
        // For n = 2 this is Text47, bound to goods.listprice2, in the same row as its tier name.
        f.push_back(text(QString("Text%1").arg(45 + n), QString(), QString("listprice%1").arg(n), n, 4, 14));
    }
    return f;
}

}  // namespace

// A blank code answers an empty text without a query. An empty answer therefore has three possible
// causes: no code, no such supplier, or a supplier whose name is empty. checkSupplier has to tell
// the last two apart.
QString supplierName(const QString& supno) {
    if (supno.trimmed().isEmpty()) return {};
    db::Statement& s = Runtime::instance().database()->cached("SELECT supname FROM st.sup WHERE supno = ? LIMIT 1");
    s.bind(1, text::rtrim(supno));
    // The name is copied out before the reset. The statement is a cached one that later calls use
    // again, so it must not be left standing on a row.
    const QString name = s.step() ? s.column(0).toString() : QString();
    s.reset();
    return name;
}

// Built once, on the first call, and kept for the life of the program, so the reference handed out
// stays valid. The tool names must match those the constructor passes to onButton and
// declaredButton.
const fw::EntrySpec& goodsSpec() {
    static const fw::EntrySpec spec{
        .name = "goods",
        .caption = QStringLiteral("貨品基本資料管理系統"),
        .header = "goods",
        .key = "goodno",
        .keyCaption = QStringLiteral("貨品代號"),
        .fields = fields(),
        .keyPicker = "seekgood",
        .query = "goodsfmt",
        .browse = "lookgoodbrs",
        .listPrint = "pgoods",
        .keyRequired = true,
        .changeDate = "datadate",
        .tools = {{.name = "copybtn",
                   .caption = QStringLiteral("複製(&Q)"),
                   .tip = QStringLiteral("按此鈕可拷貝已存在資料"),
                   .inputOnly = true},
                  {.name = "morebtn", .caption = QStringLiteral("更多欄位"), .tip = QStringLiteral("其他貨品資料")},
                  {.name = "descbtn", .caption = QStringLiteral("詳細規格")},
                  {.name = "qtybtn", .tip = QStringLiteral("查詢各個分倉庫存")}},
        .helpTopic = "CH05",
    };
    return spec;
}

// Builds the fields from the specification first; what follows looks up finished controls by name.
// Lookups go through qobject_cast and skip a control that is missing or of another class.
GoodsForm::GoodsForm(QWidget* parent) : EntryForm(goodsSpec(), parent) {
    // The number masks of the windows this one opens.
    setNumberMasks();
    // The dealer price block, with the tier names of the settings.
    const bool dealers = sysmark::dealerPrices() == "1";
    // The first argument of getmark runs 296, 298, 300, 302, 304 for tiers 1 to 5, two apart to
    // match the length of 2. Each name goes both into its box and into the environment as cName1
    // to cName5, where other windows can read it until this form is released.
    for (int n = 1; n <= 5; ++n) {
        const QString name = getmark(296 + 2 * (n - 1), 2);
        env().set(QString("cName%1").arg(n), name);
        if (auto* box = qobject_cast<QLineEdit*>(control(QString("Text%1").arg(40 + n)))) box->setText(name);
    }
    // Shows or hides the whole dealer block. Dropping four characters turns "Text46" into 46,
    // which is above 40, but "Text35" into 35, which is not. "Label21" leaves "l21", which
    // converts to 0, so it has to be named separately. Each name is also tried with an "L" in
    // front, and names without a control are skipped.
    for (const fw::FieldSpec& f : spec().fields)
        if (f.name == "Label21" || f.name.mid(4).toInt() > 40)
            for (const QString& n : {f.name, "L" + f.name})
                if (QWidget* w = control(n)) w->setVisible(dealers);
    if (auto* image = qobject_cast<fw::GetImage*>(control("Getimage1")))
        image->setProportional(sysmark::picturesProportional() == "0");
    if (auto* qty = qobject_cast<QToolButton*>(declaredButton("qtybtn")))
        qty->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // Takes back the tier names set above, so they don't outlive the form in the shared
    // environment.
    connect(this, &StdForm::released, this, [] {
        for (int n = 1; n <= 5; ++n) env().remove(QString("cName%1").arg(n));
    });
    // The name is not stored in the goods record, so it is looked up again at each refresh to
    // follow the record on show.
    connect(this, &StdForm::refreshed, this, &GoodsForm::showSupplierName);
    whenTyped(kSupplierBox, [this] { checkSupplier(); });
    onButton("copybtn", [this] { copyFromGoods(); });
    onButton("morebtn", [this] { moreFields(); });
    onButton("descbtn", [this] { editDescription(); });
    onButton("qtybtn", [this] { showStocks(); });
    stayWhenNothingChosen(*this, true, true);
    // The browse window answers the key of the chosen record. A blank answer leaves the present
    // record on show.
    navigator()->browse = [this] {
        const QString chosen = fw::runBrowse("lookgoodbrs", *this);
        if (!chosen.trimmed().isEmpty()) showRecord(chosen);
    };
}

GoodsForm::~GoodsForm() = default;

// Answers null when the declared button is not a QPushButton, so callers must test the result; the
// constructor, for instance, treats `qtybtn` as a QToolButton.
QPushButton* GoodsForm::button(const QString& name) const { return qobject_cast<QPushButton*>(declaredButton(name)); }

// Past the end of the table there is no record to read, so the box is emptied instead of keeping
// the name of the last supplier.
void GoodsForm::showSupplierName() {
    if (auto* box = qobject_cast<QLineEdit*>(control(kSupplierName)))
        box->setText(goods().eof() ? QString() : supplierName(goods().text("supno")));
}

void GoodsForm::checkSupplier() {
    const QString code = goods().eof() ? QString() : goods().text("supno");
    if (code.trimmed().isEmpty()) return;
    // An empty name alone doesn't prove the code is unknown, since a supplier may be on file
    // without a name. Only then are the rows counted, and the message appears when the count is 0
    // as well. It is only a notice: the stored code is not touched.
    if (supplierName(code).isEmpty() && fw::countRows({.table = "sup", .where = {{fw::Match::Equals, "supno", code}}}) == 0)
        msgbox(QStringLiteral("S 廠商資料未建檔"));
    showSupplierName();
}

// The focused box is committed first, so that a goods code just typed is in the record before it
// is tested, and so that a late commit can't overwrite a copied value.
void GoodsForm::copyFromGoods() {
    if (!inputAllowed() || !fw::commitFocusedInput(this)) return;
    if (goods().text("goodno").trimmed().isEmpty()) {
        msgbox(QStringLiteral("S請先輸入貨品代號"));
        return;
    }
    // Both a blank answer and kNoShow mean that nothing was chosen.
    const QString from = fw::runPick("goodref", {}, this).toString();
    if (from.trimmed().isEmpty() || from == fw::kNoShow) return;
    // Reads just the columns to be copied, under a temporary alias, so the form's own `goods`
    // cursor doesn't move while the other record is read.
    const std::unique_ptr<db::Cursor> other = fw::selectRows(
        tempfile("G"), {.table = "goods", .fields = kGoodsCopied, .where = {{fw::Match::Equals, "goodno", from}}, .limit = 1});
    if (other->eof()) return;
    // Every listed field is stored, blanks included, so a field that is empty in the other record
    // also clears what was typed here. To copy a further field, add it to kGoodsCopied; the query
    // and this loop both follow that list.
    for (const QString& f : kGoodsCopied) storeValue("goods." + f, other->value(f));
    refresh();
}

// Hands the rows to the stock window through the session rather than as arguments: makeLooksqty
// shows whichever cursor is selected when it is built.
void GoodsForm::showStocks() {
    const QString code = goods().eof() ? QString() : goods().text("goodno");
    const QString alias = tempfile("Q");
    std::unique_ptr<db::Cursor> rows = fw::selectRows(
        alias,
        {.table = "dgoods", .fields = {"stno", "quantity"}, .where = {{fw::Match::Equals, "goodno", code}}, .order = {"stno"}});
    // Tested while the rows still belong to this method, so leaving here needs no cleaning up in
    // the session.
    if (rows->eof()) {
        msgbox(QStringLiteral("S 無分倉庫存"));
        return;
    }
    // Must come before the new selection, since it puts the earlier one back when the method ends,
    // after the temporary cursor is closed.
    db::DataSession::SelectGuard back(session());
    // The session owns the cursor from here on and `rows` is empty, which is why the alias is kept
    // in a variable of its own for selecting and closing.
    session().add(std::move(rows));
    session().select(alias);
    fw::runPick("looksqty", {}, this);
    session().close(alias);
}

// Passes mode, text and goods code, in the order makeEditdesc reads them. Past the end of the
// table, text and code go as empty texts.
void GoodsForm::editDescription() {
    const QVariant text = fw::runPick(
        "editdesc",
        {condflag(), goods().eof() ? QString() : goods().text("desc12"), goods().eof() ? QString() : goods().text("goodno")},
        this);
    // The window can also be opened just to read, so its answer is stored only when the form is
    // taking input.
    if (inputAllowed() && text.isValid() && text.toString() != fw::kNoShow) {
        storeValue("goods.desc12", text.toString());
        refresh();
    }
}

// The window writes straight into the shared goods record and its answer is not used; the refresh
// brings those changes into this form's boxes.
void GoodsForm::moreFields() {
    fw::runPick("goodsn", {condflag()}, this);
    refresh();
}

// The form is made without a parent, so no parent widget will delete it.
QWidget* openGoodsForm(const QVariantList& args) {
    auto* w = new GoodsForm;
    w->open(args);
    return w;
}

// ---------------------------------------------------------------- the small windows

std::unique_ptr<fw::PickWindow> makeGoodref(const QVariantList&, QWidget* parent) {
    // The window's answer is the goods code that copyFromGoods then looks up.
    return fw::makeCopyFrom(
        {QStringLiteral("貨品基本拷貝資料輸入"), QStringLiteral("貨品代號"), "seekgood", "goods", "goodno", "goodn", 20}, parent);
}

namespace {

// The extra fields window: boxes bound to the caller's goods record, in its mode.
class ExtraFields : public fw::PickWindow {
public:
    // Builds the boxes from a table, two to a row. They are bound to `goods` sources, so typing
    // here changes the caller's record and not a copy.
    ExtraFields(int mode, QWidget* parent) : PickWindow("goodsn", QStringLiteral("貨品基本資料"), false, parent) {
        // The three flags after the field name are, in order: several lines, phrases enabled, show
        // only. The source field "dts" sets just the third, so it can be read but not changed.
        struct Box {
            const char* caption;
            const char* field;
            bool memo = false, phrase = false, shown = false;
            const char* unit = nullptr;
        };
        const Box boxes[] = {
            {"包裝方式", "packing", false, true},
            {"包裝數量", "pquan"},
            {"材積Meas", "meas"},
            {"淨重(NW)", "nw"},
            {"毛重(GW)", "gw"},
            {"單位材積", "measunit", false, false, false, "CBM"},
            {"商標", "mark1", false, true},
            {"關稅率%", "grate"},
            {"建檔日期", "datadate"},
            {"來源", "dts", false, false, true},
            {"標準售價", "listprice"},
            {"廠商進價", "cost"},
            {"產品類別", "kindno", false, true},
            {"英文單位", "unitf"},
            {"備    註", "rem", true, true},
            {"英文描述", "desc1", true},
        };
        auto* grid = new QGridLayout(form1());
        // Fourteen single boxes fill rows 0 to 6, the two memos take rows 7 and 8, and the buttons
        // land in row 9.
        int row = 0, column = 0;
        for (const Box& b : boxes) {
            const QString caption = QString::fromUtf8(b.caption);
            QWidget* box = nullptr;
            if (b.memo) {
                auto* m = new fw::TextGet(form1(), QString("Textget_") + b.field);
                m->penablephrase = b.phrase;
                m->setControlSource(QString("goods.") + b.field);
                m->setFixedHeight(m->fontMetrics().lineSpacing() * 3 + 12);
                box = m;
                // A memo needs a row to itself, so a half-filled row is ended first. With the
                // present table the column is already 0 here.
                if (column) ++row;
                column = 0;
            } else {
                auto* t = new fw::STextBox(form1(), QString("Text_") + b.field);
                t->penablephrase = b.phrase;
                t->pselectcap = caption;
                t->pshowonly = b.shown;
                t->setControlSource(QString("goods.") + b.field);
                box = t;
                if (QString(b.field) == "datadate") date_ = t;
            }
            // Each box takes three grid columns for caption, box and unit: the left one uses 0 to
            // 2, the right one 3 to 5. A memo spans 4 columns, from 1 to 4.
            grid->addWidget(new QLabel(caption, form1()), row, column * 3);
            grid->addWidget(box, row, column * 3 + 1, 1, b.memo ? 4 : 1);
            if (b.unit) grid->addWidget(new QLabel(b.unit, form1()), row, column * 3 + 2);
            if (b.memo || ++column == 2) {
                column = 0;
                ++row;
            }
        }
        // date_ is set only when the loop meets the "datadate" entry, so that entry must stay in
        // the table as a single-line box.
        date_->installEventFilter(this);
        auto* buttons = new QHBoxLayout;
        auto* calendar = new QToolButton(form1());
        calendar->setObjectName("Calbtn");
        calendar->setToolTip(QStringLiteral("萬年曆"));
        calendar->setIcon(fw::calendarIcon());
        auto* desc = new QPushButton(QStringLiteral("詳細規格"), form1());
        desc->setObjectName("descbtn");
        auto* close = new QPushButton(QStringLiteral("離開"), form1());
        close->setObjectName("closebtn");
        buttons->addWidget(calendar);
        buttons->addWidget(desc);
        buttons->addStretch();
        buttons->addWidget(close);
        grid->addLayout(buttons, row, 0, 1, 6);
        fw::onAction(calendar, &QToolButton::clicked, this, [this] { pickDate(); });
        fw::onAction(desc, &QPushButton::clicked, this, [this] { editDescription(); });
        connect(close, &QPushButton::clicked, this, [this] {
            // What was typed into any box goes to the record before the window closes.
            if (form()->inputAllowed())
                for (auto* box : form1()->findChildren<fw::BoundLineEdit*>())
                    if (box->isModified() && !box->commit()) return;
            // Commits the box that still has the focus, and the window stays open if its value is
            // refused.
            if (fw::commitFocusedInput(form())) finish();
        });
        // The mode is set before the refresh, and both come last so that all boxes exist when the
        // record is shown.
        form()->setCondflag(mode);
        form()->refresh();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // An empty creation date takes the working date as it is entered.
        if (o == date_ && e->type() == QEvent::FocusIn && form()->inputAllowed() && date_->isEmpty()) {
            // Stored in the record and then shown by the refresh, so the date stays even if the
            // user types nothing. A date already there is left alone.
            form()->storeValue("goods.datadate", env().date("_xtoday"));
            form()->refresh();
        }
        // The event is passed on in either case, so the box still receives its focus normally.
        return PickWindow::eventFilter(o, e);
    }

private:
    // The caller's own record, found by its alias in the session; the window needs a cursor named
    // "goods" to be open there.
    db::Cursor& goods() const { return form()->session().at("goods"); }
    // The calendar opens on the date now in the record. An answer that is not a valid date, as
    // when none was chosen, leaves the stored date as it was.
    void pickDate() {
        if (!form()->inputAllowed()) return;
        std::unique_ptr<fw::PickWindow> w = fw::makeCalendar({goods().date("datadate")}, this);
        w->setWindowTitle(QStringLiteral("萬年曆"));
        Interaction::current().exec(*w, "zvcalendar");
        const QDate d = w->answer().toDate();
        if (d.isValid()) form()->storeValue("goods.datadate", d);
        form()->refresh();
    }
    // Works like the form's method of the same name, but on `desc11`, whereas the register's own
    // button edits `desc12`.
    void editDescription() {
        const QVariant text = fw::runPick("editdesc", {form()->condflag(), goods().text("desc11"), goods().text("goodno")}, this);
        if (form()->inputAllowed() && text.isValid() && text.toString() != fw::kNoShow) {
            form()->storeValue("goods.desc11", text.toString());
            form()->refresh();
        }
    }

    fw::STextBox* date_ = nullptr;
};

}  // namespace

// The first argument is the caller's mode; without it the window opens idle.
std::unique_ptr<fw::PickWindow> makeGoodsn(const QVariantList& args, QWidget* parent) {
    return std::make_unique<ExtraFields>(args.value(0, fw::kIdle).toInt(), parent);
}

// Arguments: the mode, the text to edit and the goods code, which is used only in the title.
std::unique_ptr<fw::PickWindow> makeEditdesc(const QVariantList& args, QWidget* parent) {
    const int mode = args.value(0).toInt();
    auto w = std::make_unique<fw::PickWindow>("editdesc", args.value(2).toString().trimmed() + QStringLiteral(" 貨品規格說明"),
                                              false, parent);
    auto* layout = new QVBoxLayout(w->form1());
    auto* box = new QPlainTextEdit(args.value(1).toString(), w->form1());
    box->setObjectName("Edit1");
    // Typing is possible only while adding or editing; in other modes the text can be read and
    // selected.
    box->setReadOnly(mode != fw::kAdding && mode != fw::kEditing);
    box->setMinimumSize(480, 240);
    layout->addWidget(box);
    auto* ok = fw::confirmButton(w->form1());
    layout->addWidget(ok, 0, Qt::AlignRight);
    fw::PickWindow* dialog = w.get();
    // The answer has to be set before finish() ends the window. The raw pointer is captured
    // because `w` is moved out to the caller, while the window itself stays at the same address.
    QObject::connect(ok, &QToolButton::clicked, dialog, [dialog, box] {
        dialog->form()->pKeyvalue = box->toPlainText();
        dialog->finish();
    });
    // Starts as the text handed in, so pKeyvalue holds the unchanged text until the confirm button
    // replaces it.
    w->form()->pKeyvalue = args.value(1).toString();
    return w;
}

// Expects its caller to have selected the stock cursor, as showStocks does, and to keep it open
// while the window is up.
std::unique_ptr<fw::PickWindow> makeLooksqty(const QVariantList&, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("stdforms", QStringLiteral("分倉庫存查詢"), false, parent);
    auto* layout = new QVBoxLayout(w->form1());
    auto* grid = new fw::ShowGrid(w->form1());
    db::Cursor* rows = w->form()->session().selected();
    // With no cursor selected the grid gets an empty alias instead of reading through a null
    // pointer.
    grid->setSource(rows ? rows->alias() : QString(),
                    {{"stno", QStringLiteral("庫別代號")}, {"quantity", QStringLiteral("分倉庫存"), 12, {}, 250}});
    layout->addWidget(grid);
    return w;
}

}  // namespace zv::partners
