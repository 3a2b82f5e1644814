/*
 * Builds the rental price window and its special prices window, which work on shared cursors: the
 * entry in carcharge_v and its dated lines in carchargei_v. A declarative spec lays out the boxes,
 * and the form adds list picks, percent pricing, numbering and copying. A percent box prices its
 * row once the focus has left it and the typed text has reached the cursor. Edits stay in the
 * cursors until the save, where beforeSave first gives every special line its key and then
 * prepares entry and lines together.
 */
#include "carchargeform.h"

#include "formparts.h"
#include "lines.h"
#include "pricelist.h"

#include "framework/document/docparts.h"
#include "framework/controls/guard.h"
#include "framework/controls/cmdmenu.h"
#include "framework/controls/xbrowse.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zv::vehicles {

namespace {

using fw::FieldKind;

// Counted from 0 while the weekday boxes count from 1, so box n reads kDays[n - 1]: Wdisc1 is
// captioned with kDays[0], Monday.
const char* const kDays[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
constexpr int kBlockRow = 4;  // the heading row of the weekday and tier blocks

// Amounts show the decimals of setting 1/252, percents those of 1/254.
constexpr int kAmountDecimals = 252;
constexpr int kPercentDecimals = 254;

// decimalsAt is the number of a setting, not a count of decimals. Passing 0 leaves the property
// off altogether, as the day-count boxes Damount1 to Damount7 do.
fw::FieldSpec box(const QString& name, const QString& caption, const QString& field, int row, int column, int width,
                  const QString& unit = {}, int decimalsAt = kAmountDecimals) {
    return {.name = name,
            .caption = caption,
            .source = "carcharge_v." + field,
            .row = row,
            .column = column,
            .width = width,
            .props = decimalsAt ? QVariantMap{{"pdecimalsat", decimalsAt}} : QVariantMap{},
            .unit = unit};
}

fw::FieldSpec label(const QString& name, const QString& caption, int row, int column) {
    return {.name = name, .caption = caption, .kind = FieldKind::Label, .row = row, .column = column};
}

// The caption is the same for each check box, so what is being switched on has to be told by the
// label or button placed beside it.
fw::FieldSpec check(const QString& name, const QString& field, int row, int column) {
    return {.name = name,
            .caption = QStringLiteral("啟用"),
            .source = "carcharge_v." + field,
            .kind = FieldKind::Check,
            .row = row,
            .column = column};
}

// The percent box of weekday n (1 Monday .. 7 Sunday) or tier n.
QString weekdayPercent(int n) { return QString("Wdisc%1").arg(n); }
QString tierPercent(int n) { return QString("Ddisc%1").arg(n); }

// All rows below the heading are worked out from kBlockRow. With 4 the column headings stand in
// row 5, the numbered boxes in rows 6 to 12, the special prices check in row 13 and the memo in
// row 14. Moving the block means changing that constant only; adding an eighth line means moving
// the last two rows as well.
QVector<fw::FieldSpec> fields() {
    // The boxes above the weekday block are no wider than its columns, so all seven
    // columns fit a laptop's screen (the boxes scroll longer texts).
    QVector<fw::FieldSpec> f{
        {.name = "Text1",
         .caption = QStringLiteral("異動日期"),
         .source = "carcharge_v.datadate",
         .kind = FieldKind::Date,
         .column = 1,
         .width = 10},
        {.name = "Getkey1",
         .caption = QStringLiteral("車輛廠牌"),
         .source = "carcharge_v.carbrand",
         .kind = FieldKind::Input,
         .row = 1,
         .width = 12,
         .props = {{"penablephrase", true}},
         .button = {.name = "Brandbtn", .tip = QStringLiteral("查詢車輛廠牌"), .inputOnly = true}},
        {.name = "Getkey2",
         .caption = QStringLiteral("車        型"),
         .source = "carcharge_v.carsize",
         .kind = FieldKind::Input,
         .row = 1,
         .column = 1,
         .width = 12,
         .props = {{"penablephrase", true}},
         .button = {.name = "Modelbtn", .tip = QStringLiteral("查詢車型"), .inputOnly = true}},
        {.name = "Getkey3",
         .caption = QStringLiteral("排  氣  量"),
         .source = "carcharge_v.carcap",
         .kind = FieldKind::Input,
         .row = 1,
         .column = 2,
         .width = 9,
         .props = {{"penablephrase", true}}},
        box("Text2", QStringLiteral("日租費用"), "dayprice", 2, 0, 10),
        box("Text3", QStringLiteral("包租費用"), "rentprice", 2, 1, 10, QStringLiteral("(代駕駛)")),
        box("Text4", QStringLiteral("超出公里"), "ekmcharge", 3, 0, 10, QStringLiteral("(1公里)")),
        box("Text5", QStringLiteral("超時費用"), "eticharge", 3, 1, 10, QStringLiteral("(1小時)")),
        label("Label1", QStringLiteral("單日優惠"), kBlockRow, 0),
        check("Check1", "dmk", kBlockRow, 1),
        label("Label2", QStringLiteral("多日優惠"), kBlockRow, 3),
        check("Check2", "muldmk", kBlockRow, 4),
    };
    const QStringList headings{QStringLiteral("折數%"),   QStringLiteral("日租費用"), QStringLiteral("包租費用"),
                               QStringLiteral("天數"),    QStringLiteral("折數%"),    QStringLiteral("日租費用"),
                               QStringLiteral("包租費用")};
    // Label1 and Label2 are taken by the block titles above, so these run from Label3 (column 0)
    // to Label9 (column 6).
    for (int c = 0; c < headings.size(); ++c) f << label(QString("Label%1").arg(3 + c), headings[c], kBlockRow + 1, c);
    // Each pass lays one screen row made of two unrelated halves: columns 0 to 2 hold weekday n,
    // columns 3 to 6 hold tier n. For n = 3 that is row 8 with Wednesday's wdisc3, wdcharge3 and
    // wrcharge3 beside the third tier's damount3, ddisc3, ddcharge3 and drcharge3. The box names
    // end in the same n, which is how the percent boxes are found again.
    for (int n = 1; n <= 7; ++n) {
        const int row = kBlockRow + 1 + n;
        const QString i = QString::number(n);
        f << box(weekdayPercent(n), QString::fromUtf8(kDays[n - 1]), "wdisc" + i, row, 0, 8, {}, kPercentDecimals)
          << box("Wdcharge" + i, {}, "wdcharge" + i, row, 1, 9) << box("Wrcharge" + i, {}, "wrcharge" + i, row, 2, 9)
          << box("Damount" + i, {}, "damount" + i, row, 3, 5, {}, 0)
          << box(tierPercent(n), {}, "ddisc" + i, row, 4, 8, {}, kPercentDecimals)
          << box("Ddcharge" + i, {}, "ddcharge" + i, row, 5, 9) << box("Drcharge" + i, {}, "drcharge" + i, row, 6, 9);
    }
    fw::FieldSpec specials = check("Check3", "holidaymk", kBlockRow + 9, 0);
    specials.button = {.name = "Specialbtn", .caption = QStringLiteral("特別價目")};
    f << specials;
    f << fw::FieldSpec{.name = "Textget1",
                       .caption = QStringLiteral("備註"),
                       .source = "carcharge_v.rem",
                       .kind = FieldKind::Memo,
                       .row = kBlockRow + 10,
                       .props = {{"penablephrase", true}, {"pphrasefilter", QStringLiteral("車況說明")}},
                       .span = 4};
    return f;
}

// Both lists match on carbrand, so the model list too is opened with the entry's brand and not
// with its model text. AtLeast keeps the rows whose brand is not less than that text, which means
// a list can run on past the brand it was opened with.
const AttributeList kBrands{"lookcarmodel", "carmodel", "carbrand", fw::Match::AtLeast, {"carbrand"}, true};
const AttributeList kModels{"lookcarmitem", "carmitem", "carbrand", fw::Match::AtLeast, {"carbrand", "cartype", "carsize"}, true};

}  // namespace

// Built once, at the first call, and then shared by every window of this kind, so nothing may be
// changed in it for a single form. The cursor names given here are the ones specials(), the
// storeValue calls and the special prices window look up by text; renaming one means changing
// those too.
const fw::EntrySpec& priceListSpec() {
    static const fw::EntrySpec spec{
        .name = "carcharge",
        .caption = QStringLiteral("租車價目建立系統"),
        .header = "carcharge_v",
        .details = {"carchargei_v"},
        .key = "chargeno",
        .keyCaption = QStringLiteral("價目編號"),
        .fields = fields(),
        .keyPicker = "seekcarcharge",
        .query = "carchargesfmt",
        .browse = "lookcarchargebrs",
        .tools = {{.name = "Discbtn", .caption = QStringLiteral("折數計算")},
                  {.name = "Copybtn", .caption = QStringLiteral("複製")}},
        .helpBar = true,
    };
    return spec;
}

CarChargeForm::CarChargeForm(QWidget* parent) : EntryForm(priceListSpec(), parent) {
    setNumberMasks();
    moveOnlyWhenChosen(*this);
    bar()->button(fw::CmdMenu::Print)->hide();
    // The day and charter column headings beside the weekday names.
    fieldGrid()->addWidget(new QLabel(QStringLiteral("星期別"), form1()), kBlockRow + 1 + 1, 0);
    // Watches all fourteen percent boxes. The object watched must be the one control() returns for
    // the name, because leavePercent recognises the box by comparing that same pointer.
    for (int n = 1; n <= 7; ++n)
        for (const QString& name : {weekdayPercent(n), tierPercent(n)}) control(name)->installEventFilter(this);
    for (const char* b : {"Brandbtn", "Modelbtn"})
        declaredButton(b)->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    onButton("Brandbtn", [this] { pickBrand(); });
    onButton("Modelbtn", [this] { pickModel(); });
    onButton("Specialbtn", [this] { editSpecials(); });
    onButton("Discbtn", [this] { recompute(); });
    onButton("Copybtn", [this] { copyFromEntry(); });
    // An entry another workstation changed since it was read is not overwritten:
    // the save fails and keeps what was typed.
    bar()->overwriteHeader = false;
    // A new entry takes its number inside the save, so a failed save gives it back;
    // the save refuses a number already on file.
    bar()->saveHooks.number = [](db::SaveContext& c) {
        // In manual mode the number the clerk typed stands. In any other mode the previewed number
        // is not used: a number is taken afresh for today's date, so it can differ from the one
        // shown while typing.
        return numberingMode(DocumentKind::PriceList) == NumberingMode::Manual
                   ? c.header.text("chargeno")
                   : documentNumber(DocumentKind::PriceList, kTake, env().date("_xtoday"));
    };
    // This handler replaces the menu's own action, so the default has to be run here, and first:
    // startNew fills in the entry that the default action opens.
    bar()->setHandler(fw::CmdMenu::New, [this] {
        bar()->runDefault(fw::CmdMenu::New);
        startNew();
    });
    // A number box closed by the numbering is open again for the next entry.
    connect(this, &StdForm::modeChanged, this, [this](int mode) {
        if (mode != fw::kAdding) control("Fgetkey1")->setEnabled(true);
    });
}

// The cast is there only because session() cannot be called on a const form. The cursor returned
// is writable, so a const reference to the form does not protect its lines.
db::Cursor& CarChargeForm::specials() const { return const_cast<CarChargeForm*>(this)->session().at("carchargei_v"); }

// Decides by the numbering mode where typing begins: in the number box when numbers are typed,
// otherwise in the date box with the number box closed. When no number can be previewed it gives
// up before the entry receives its starting values.
void CarChargeForm::startNew() {
    const NumberingMode mode = numberingMode(DocumentKind::PriceList);
    QWidget* keyBox = control("Fgetkey1");
    if (mode == NumberingMode::Manual) {
        keyBox->setEnabled(true);
        control("Fgetkey1.Text1")->setFocus(Qt::OtherFocusReason);
    } else {
        // Only a preview: the number is taken at the save.
        if (!fw::peekNumberOrGiveUp(*this, {DocumentKind::PriceList, "chargeno", {}}, env().date("_xtoday"))) return;
        keyBox->setEnabled(false);
        control("Text1")->setFocus(Qt::OtherFocusReason);
    }
    startEntry(entry(), env().date("_xtoday"));
    refresh();
}

// Returning false stops the save. The blank check does not ask for the numbering mode, so an
// automatically numbered entry must carry its previewed number by now as well.
bool CarChargeForm::beforeSave() {
    db::Cursor& e = entry();
    if (e.eof() || e.text("chargeno").trimmed().isEmpty()) {
        msgbox(QStringLiteral("S 價目編號不可為空白"));
        return false;
    }
    // Every special price has its key, also one never visited in the grid, before the
    // undated ones are dropped (a dropped line keeps its key used up).
    issueMissingLineKeys(e, "imaxno", specials());
    EntrySaveOptions options;
    // Only the exact text "1" turns the date stamp on; an empty setting or any other value leaves
    // the entry's date alone.
    options.stampToday = sysmark::stampChangeDate() == "1";
    options.today = env().date("_xtoday");
    options.generalCustomer = sysmark::generalCustomer();
    return prepareEntrySave(e, specials(), options);
}

// The percent and copy tools go through this check because they are not declared inputOnly. The
// brand and model buttons are, and their handlers do without it.
bool CarChargeForm::inputOrSay() {
    if (inputAllowed()) return true;
    msgbox(QStringLiteral("S 新增或修改狀態才能使用此功能"));
    return false;
}

void CarChargeForm::recompute() {
    // The order matters: the box still being typed in has to be stored before the amounts are
    // worked out, or its old percent would be used. A value the box refuses ends the action with
    // nothing recalculated.
    if (!inputOrSay() || !fw::commitFocusedInput(this) || entry().eof()) return;
    recomputeAmounts(entry(), specials(), amountDecimals());
    specials().goTop();
    refresh();
}

// The event is only observed. It is passed on to the base class in every case, since the box
// itself must still handle losing the focus.
bool CarChargeForm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusOut && inputAllowed()) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Switching to another program's window or opening a popup menu also takes the focus away,
        // but the clerk has not left the box, so no pricing follows.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            // After the box stored what was typed.
            fw::later(this, windowTitle(), [this, o] { leavePercent(o); });
    }
    return EntryForm::eventFilter(o, e);
}

// Runs some time after the focus event, when the window may already have left the input mode or
// lost its entry, so both are tested again. The first box that matches settles it: leaving Ddisc3
// prices tier 3 only and no other row.
void CarChargeForm::leavePercent(QObject* box) {
    if (!inputAllowed() || entry().eof()) return;
    for (int n = 1; n <= 7; ++n) {
        if (box == control(weekdayPercent(n))) applyWeekdayPercent(entry(), n, amountDecimals());
        else if (box == control(tierPercent(n))) applyTierPercent(entry(), n, amountDecimals());
        else continue;
        refresh();
        return;
    }
}

// Replaces the brand alone; model and engine size keep what they hold until a model is picked or
// typed.
void CarChargeForm::pickBrand() {
    pickFromList(*this, kBrands, entry().text("carbrand"), [this](const QString& brand, db::Cursor&) {
        storeValue("carcharge_v.carbrand", brand);
        refresh();
    });
}

void CarChargeForm::pickModel() {
    // The brand is held by value, so the list and the later engine size look-up use the same text
    // whatever happens to the entry in between.
    const QString brand = entry().text("carbrand");
    pickFromList(*this, kModels, brand, [this, brand](const QString& model, db::Cursor&) {
        // The engine size of this brand's line of that model; the brand stays.
        const std::unique_ptr<db::Cursor> line =
            fw::selectRows(tempfile("C"), {"carmitem",
                                           {"carcap"},
                                           {},
                                           {{fw::Match::Equals, "carbrand", brand}, {fw::Match::Equals, "carsize", model}},
                                           {},
                                           1,
                                           0});
        storeValue("carcharge_v.carsize", model);
        // When the brand has no line for that model the engine size is blanked, so the size
        // belonging to the earlier model does not stay behind.
        storeValue("carcharge_v.carcap", line->eof() ? QString() : line->text("carcap"));
        refresh();
    });
}

void CarChargeForm::editSpecials() {
    // The special prices are worked out from the entry's own amounts, so a price still being typed
    // must be stored before the window opens. No input mode is demanded: the mode is handed over,
    // and the window can be opened just to look.
    if (!fw::commitFocusedInput(this)) return;
    fw::runPick("carchargei", {condflag()}, this);
    // The special prices window selects carchargei_v for itself, so the entry has to be selected
    // again afterwards.
    session().select("carcharge_v");
    refresh();
}

// Everything that can end the copy without effect comes first: wrong mode, refused input, no
// number chosen, number not on file. Only after that is the present entry overwritten.
void CarChargeForm::copyFromEntry() {
    if (!inputOrSay() || !fw::commitFocusedInput(this)) return;
    const QString from = fw::runPick("carchargecopy", {}, this).toString();
    if (from.trimmed().isEmpty()) return;
    const std::unique_ptr<db::Cursor> source =
        fw::selectRows(tempfile("C"), {"carcharge", {}, {}, {{fw::Match::Equals, "chargeno", from}}, {}, 1, 0});
    if (source->eof()) return;
    // The source's own field list drives the copy, so a field added to the table is carried over
    // without a change here. The copied lines keep their keys, so the key counter must come from
    // the source too, or later keys could repeat.
    for (const db::FieldDef& f : source->fields())
        if (f.name != "chargeno") storeValue("carcharge_v." + f.name, source->value(f.name));
    // The special prices are replaced by the source's, keys and all; the save
    // gives them this entry's number.
    db::Cursor& lines = specials();
    // There is no skip in the loop: it relies on deleteRow moving on to the next remaining row,
    // and ends when none is left.
    for (lines.goTop(); !lines.eof();) lines.deleteRow();
    // Read in line_no order, so that appending one by one keeps the sequence of the source entry.
    const std::unique_ptr<db::Cursor> copied =
        fw::selectRows(tempfile("C"), {"carchargei", {}, {}, {{fw::Match::Equals, "chargeno", from}}, {"line_no"}, 0, 0});
    for (copied->goTop(); !copied->eof(); copied->skip()) {
        lines.append();
        for (const db::FieldDef& f : copied->fields()) lines.setValue(f.name, copied->value(f.name));
    }
    lines.goTop();
    refresh();
}

QWidget* openCarChargeForm(const QVariantList& args) {
    // Modal only with exactly three arguments of which the last is the number 1: (7, 2, 1) is
    // modal, while (7, 2) and (7, 2, 0) are not.
    const bool modal = args.size() == 3 && args[2].canConvert<int>() && args[2].toInt() == 1;
    return fw::openWindowSet(new CarChargeForm, args, modal);
}

// ---------------------------------------------------------------- special prices

namespace {

// A grid over the special price lines that edits the price list's cursor in place. Pricing hangs
// on leaving the percent cell, and the grid reports only where it has arrived, so the window
// remembers the last column and row itself.
class SpecialPrices : public fw::PickWindow {
public:
    SpecialPrices(const QVariantList& args, QWidget* parent)
        : PickWindow("carchargei", QStringLiteral("特別價目建立視窗"), false, parent) {
        fw::StdForm* f = form();
        // value(0) of an empty list is an invalid variant, so a call without arguments, or with
        // one that is no number, opens the window in the idle mode.
        f->setCondflag(args.value(0).canConvert<int>() && !args.isEmpty() ? args[0].toInt() : fw::kIdle);
        auto* layout = new QVBoxLayout(form1());
        grid_ = new fw::XBrowse(form1());
        const QVariantMap customerCell{{"pshowform", "seekctm"},
                                       {"pshowselect", "ctm"},
                                       {"pshowkey", "ctmno"},
                                       {"pshoworder", "ctmn"},
                                       {"pexitcond", ".t."}};
        fw::ColumnSpec name{"ctmno", QStringLiteral("客戶名稱"), 24};
        // Both customer columns read ctmno; this one only displays the name looked up for it, and
        // no name is stored in the line.
        name.shown = [](const db::Cursor& row) { return QVariant(customerName(row.text("ctmno"))); };
        // The marks in pbrowmark go by column position, ten for ten columns, with zeros at the
        // looked-up name and pkno. A column added or moved needs its mark changed along with it,
        // and kPercentColumn too if it stands before the percent.
        grid_->setup({.source = "carchargei_v",
                      .columns = {{"line_no", QStringLiteral("項次"), 5},
                                  {"begindate", QStringLiteral("啟始日期"), 12},
                                  {"enddate", QStringLiteral("終止日期"), 12},
                                  {"disc", QStringLiteral("折數%"), 8, {}, 254},
                                  {"dcharge", QStringLiteral("日租費用"), 12, {}, 252},
                                  {"rcharge", QStringLiteral("包租費用"), 12, {}, 252},
                                  {"ctmno", QStringLiteral("客戶代號"), 10, customerCell},
                                  name,
                                  {"pkno", QStringLiteral("序"), 5},
                                  {"rem", QStringLiteral("備註"), 40}},
                      .pbrowmark = "1111111001",
                      .numberRows = true,
                      .lineKeys = "carcharge_v",
                      .copyKey = fw::CopyKey::Next});
        layout->addWidget(grid_, 1);
        layout->addLayout(fw::closeRow(form1(), this, [this] {
            // A cell that refuses its text keeps the window open. Closing causes no cell move, so
            // the percent cell the clerk is standing in has to be priced here before the window
            // finishes.
            if (!grid_->grid1()->commitEditor()) return;
            leftCell(grid_->grid1()->currentColumnNumber());
            finish();
        }));
        fw::onAction(grid_, &fw::XBrowse::cellMoved, this, [this](int, int column) { moved(column); });
        f->session().select("carchargei_v");
        if (db::Cursor* c = lines()) c->goTop();
        resize(980, 420);
    }
    // Nothing to hand back: the changes are already in the cursor shared with the price list.
    QVariant answer() const override { return {}; }

private:
    // A blank code is answered without a query. The statement is cached and used again for other
    // rows, so it is reset once the name has been copied out of it.
    static QString customerName(const QString& code) {
        if (code.trimmed().isEmpty()) return {};
        db::Statement& s = Runtime::instance().database()->cached("SELECT ctmname FROM st.ctm WHERE ctmno = ? LIMIT 1");
        s.bind(1, text::rtrim(code));
        const QString name = s.step() ? s.column(0).toString() : QString();
        s.reset();
        return name;
    }
    // May be null when the session holds no such cursor, so each user tests it before going on.
    db::Cursor* lines() const { return form()->session().cursor("carchargei_v"); }
    db::Cursor* entry() const { return form()->session().cursor("carcharge_v"); }

    // A line gets its key as soon as the grid moves onto it; leaving the percent
    // cell prices the line it was on.
    void moved(int column) {
        db::Cursor* l = lines();
        db::Cursor* e = entry();
        if (!form()->inputAllowed() || !l || !e || e->eof()) return;
        // The cursor already stands on the new row here, so the row just left is visited through
        // lastRecno_ and the cursor brought back. Going from row 2, column 4 to row 3, column 1
        // prices row 2 and returns to row 3.
        const int now = l->recno();
        if (lastColumn_ == kPercentColumn && lastRecno_ > 0 && l->go(lastRecno_)) {
            applySpecialPercent(*e, *l, amountDecimals());
            l->go(now);
        }
        if (!l->eof()) issueLineKey(*e, "imaxno", *l);
        lastColumn_ = column;
        // Zero stands for no row, which keeps the next move from pricing anything after the grid
        // stood past the last line.
        lastRecno_ = l->eof() ? 0 : now;
        grid_->grid1()->viewport()->update();
    }
    // Prices the current row without any change of row, for the moment of closing when moved() is
    // not called.
    void leftCell(int column) {
        db::Cursor* l = lines();
        db::Cursor* e = entry();
        if (form()->inputAllowed() && column == kPercentColumn && l && e && !l->eof() && !e->eof())
            applySpecialPercent(*e, *l, amountDecimals());
    }

    // Columns count from 1 in the order of the setup: line_no, begindate, enddate, disc.
    static constexpr int kPercentColumn = 4;
    fw::XBrowse* grid_;
    int lastColumn_ = 0;
    int lastRecno_ = 0;
};

}  // namespace

std::unique_ptr<fw::PickWindow> makeCarchargei(const QVariantList& args, QWidget* parent) {
    return std::make_unique<SpecialPrices>(args, parent);
}

// The dialog's answer is the number of the chosen entry, which copyFromEntry takes as its source;
// a blank answer means no copy.
std::unique_ptr<fw::PickWindow> makeCarchargecopy(const QVariantList&, QWidget* parent) {
    return fw::makeCopyFrom({QStringLiteral("租車價目資料拷貝視窗"), QStringLiteral("價目編號"), "seekcarcharge", "carcharge",
                             "chargeno", "carchargen"},
                            parent);
}

}  // namespace zv::vehicles
