/*
 * Runs the counter screen: a one-row header block in memory, three lists of free and unreturned
 * vehicles, and buttons that open other windows. Typing, ticks and queries fill the header; a
 * button copies the header fields its action asks for into shared variables and opens the window.
 * When a document window has gone, the header is cleared, the lists are brought up to date from
 * what was written meanwhile, and the variables are blanked. The date, order and commit marks kept
 * at each full read decide whether a list is patched or read again.
 */
#include "counter.h"

#include "modules/reservations/availability.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/guard.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/pickers.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/querywindow.h"
#include "framework/controls/windowregistry.h"

#include "schema/rv/rv.h"
#include "services/db/changewatch.h"
#include "services/db/rows.h"
#include "schema/st/st.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zv::counter {

namespace {

const QString kHead = QStringLiteral("counterh");

// Bits of handover::kAll.
enum : int {
    // Bit i stands for entry i of both handover::kAll and kHeaderFields, as from() walks all of
    // them with one index: kCarno is bit 5 and "carno" is entry 5, counted from 0. The three must
    // keep the same order.
    kCtmno = 1 << 0,
    kCtmname = 1 << 1,
    kTel1 = 1 << 2,
    kMobtel = 1 << 3,
    kAddressc = 1 << 4,
    kCarno = 1 << 5,
    kCarbrand = 1 << 6,
    kCarsize = 1 << 7,
    kDriverno = 1 << 8,
    kDate = 1 << 9,
    kTradeno = 1 << 10,
    kDeptno = 1 << 11,
};
// Twelve bits, 0 to 11, which makes 4095; a thirteenth hand-over value needs a larger shift here.
constexpr int kEverything = (1 << 12) - 1;
// All values but the address, the rental number and the department.
constexpr int kQueryValues = kCtmno | kCtmname | kTel1 | kMobtel | kCarno | kCarbrand | kCarsize | kDriverno | kDate;

// Where each hand-over value comes from in the header block.
const QStringList kHeaderFields = {"ctmno",    "ctmname", "tel1",     "mobtel", "addressc", "carno",
                                   "carbrand", "carsize", "driverno", "today",  "tradeno",  "deptno"};

// The unreturned list's orders, as the drop-down names them.
const QStringList kOrders = {QStringLiteral("租車日期"), QStringLiteral("車牌號碼"), QStringLiteral("客戶名稱"),
                             QStringLiteral("電　　話"), QStringLiteral("行　　動"), QStringLiteral("預還日期")};

db::FieldDef charField(const QString& name, int width) { return {name, db::FieldType::Char, width, 0}; }
db::FieldDef dateField(const QString& name) { return {name, db::FieldType::Date, 8, 0}; }

// The header block's cursor: the boxes' fields and the hidden rental number.
const QVector<db::FieldDef> kHeadFields = {dateField("today"),        dateField("qdate"),        charField("ctmno", 10),
                                           charField("ctmname", 50),  charField("tel1", 20),     charField("mobtel", 20),
                                           charField("addressc", 60), charField("carno", 10),    charField("carbrand", 25),
                                           charField("carsize", 20),  charField("driverno", 10), charField("drname", 30),
                                           charField("deptno", 10),   charField("tradeno", 15)};

// What 清除資料 blanks.
const QStringList kCleared = {"ctmno",    "ctmname", "carno",   "driverno", "tel1",  "mobtel",
                              "carbrand", "carsize", "tradeno", "addressc", "deptno"};

// Reads the handed-over variable and not the header, so it is right only after handover::from has
// run with kTradeno in its mask.
QString tradeno() { return env().text("lcTradeno").trimmed(); }

}  // namespace

namespace handover {

// Can be called again at no cost: a variable that exists keeps its value, and only missing ones
// are created, ldDate as a date and the others as text.
void declare() {
    for (const QString& n : kAll)
        if (!env().exists(n))
            env().declare(n, n == "ldDate" ? VarType::Date : VarType::Text,
                          n == "ldDate" ? QVariant(QDate()) : QVariant(QString()), false);
}

// Declares first, so that each variable exists before it is set; the date becomes a null date, the
// others empty texts.
void blank() {
    declare();
    for (const QString& n : kAll) env().set(n, n == "ldDate" ? QVariant(QDate()) : QVariant(QString()));
}

// Only the values whose bit is set are written, the others keep what they held. With kCtmno |
// kDate, which is 1 + 512 = 513, the loop acts on i = 0 and i = 9 alone. The date handed over is
// the header's "today", not the query date. Apart from the rental number, texts go over untrimmed,
// which is why the register buttons trim them.
void from(const db::Cursor& header, int copies) {
    declare();
    for (int i = 0; i < kAll.size(); ++i) {
        if (!(copies & (1 << i))) continue;
        const QString& name = kAll[i];
        if (name == "ldDate") env().set(name, header.date("today"));
        else if (name == "lcTradeno") env().set(name, header.text("tradeno").trimmed());
        else env().set(name, header.text(kHeaderFields[i]));
    }
}

}  // namespace handover

// One row for each button. The two numbers after the caption are pad and bar of the rights cell,
// and wherever a window gets arguments they begin with the same two. `copies` says which header
// values are handed over before `opens` is called, so `opens` may read them from the variables.
// The list of windows names whatever `opens` can answer and has to be kept in step with it.
const QVector<CounterForm::Action>& CounterForm::actions() {
    using O = Opening;
    static const QVector<Action> a = {
        {"Scmdbtn1",
         "出租單",
         2,
         1,
         Action::Document,
         kEverything,
         {"countrent", "routp"},
         [](bool quick) {
             return quick ? O{"countrent", {2, 1, tradeno()}} : O{"routp", {2, 1, tradeno(), 1}};
         }},
        {"Scmdbtn2",
         "還車單",
         2,
         2,
         Action::Document,
         kEverything,
         {"countret", "retcar"},
         [](bool quick) {
             // The quick return needs a rental to return: without a number the full return window
             // opens even when quick forms are set. countret gets no arguments, the number being
             // in lcTradeno by then.
             return quick && !tradeno().isEmpty() ? O{"countret", {}} : O{"retcar", {2, 2, tradeno(), 1}};
         }},
        {"Scmdbtn3",
         "預約單",
         1,
         1,
         Action::Document,
         kEverything & ~kTradeno,
         {"countrsalc", "rsalc"},
         [](bool quick) {
             // A reservation does not start from a rental, so the mask leaves the rental number
             // out and rsalc gets an empty text in the place where routp and retcar get it.
             return quick ? O{"countrsalc", {}} : O{"rsalc", {1, 1, QString(), 1}};
         }},
        {"Scmdbtn4",
         "索賠單",
         5,
         1,
         Action::Document,
         kEverything,
         {"rcdebt"},
         [](bool) {
             return O{"rcdebt", {5, 1, tradeno(), 1, QStringLiteral("櫃台")}};
         }},
        {"Scmdbtn5",
         "預約查詢",
         1,
         1,
         Action::Query,
         kCtmno | kCtmname | kCarno | kCarbrand | kCarsize | kDate,
         {"chkrsalc"},
         [](bool) {
             return O{"chkrsalc", {}};
         }},
        {"Scmdbtn6",
         "出租查詢",
         2,
         1,
         Action::Query,
         kQueryValues,
         {"chkroutp"},
         [](bool) {
             return O{"chkroutp", {}};
         }},
        {"Scmdbtn7",
         "還車查詢",
         2,
         2,
         Action::Query,
         kQueryValues,
         {"chkretcar"},
         [](bool) {
             return O{"chkretcar", {}};
         }},
        {"Scmdbtn8",
         "租還明細",
         2,
         1,
         Action::Query,
         kQueryValues,
         {"chkrenret"},
         [](bool) {
             return O{"chkrenret", {}};
         }},
        {"Scmdbtn9",
         "營業日報",
         2,
         4,
         Action::Other,
         0,
         {"pdaypay"},
         [](bool) {
             return O{"pdaypay", {2, 4, 1}};
         }},
        {"Scmdbtn10",
         "車輛排程",
         1,
         2,
         Action::Other,
         0,
         {"vehisch"},
         [](bool) {
             return O{"vehisch", {1, 2, 1}};
         }},
        {"Scmdbtn11",
         "駕駛排程",
         1,
         3,
         Action::Other,
         0,
         {"drvsch"},
         [](bool) {
             return O{"drvsch", {1, 3, 1}};
         }},
        {"Scmdbtn12",
         "租車價目",
         7,
         3,
         Action::Other,
         0,
         {"carcharge"},
         [](bool) {
             return O{"carcharge", {7, 3, 1}};
         }},
        {"Scmdbtn13",
         "客戶檔",
         7,
         2,
         Action::Register,
         kCtmno,
         {"ctm"},
         [](bool) {
             // The customer window takes its code one place later than the driver and vehicle
             // windows do, after an empty text.
             return O{"ctm", {7, 2, QString(), env().text("lcCtmno").trimmed(), 1}};
         }},
        {"Scmdbtn14",
         "司機檔",
         7,
         5,
         Action::Register,
         kDriverno,
         {"driver"},
         [](bool) {
             return O{"driver", {7, 5, env().text("lcDriverno").trimmed(), 1}};
         }},
        {"Scmdbtn15",
         "車輛檔",
         7,
         1,
         Action::Register,
         kCarno,
         {"ctmr"},
         [](bool) {
             return O{"ctmr", {7, 1, env().text("lcCarno").trimmed(), 1}};
         }},
    };
    return a;
}

namespace {

// Shown only: never focused, greyed.
const QVariantMap kShown = {{"pshowonly", true}, {"focusPolicy", int(Qt::NoFocus)}, {"styleSheet", "background: #f0f0f0;"}};
// A code box checked against its register, which it offers.
QVariantMap codeBox(const QString& picker, const QString& table, const QString& key) {
    // The order's name is made from the table's: for "ctm" it is "ctmn".
    return {{"pshowform", picker}, {"pshowselect", table}, {"pshoworder", table + "n"}, {"pshowkey", key}};
}

// The header block, three to a row.
const QVector<fw::FieldSpec> kHeaderBoxes = {
    {.name = "Text1", .caption = QStringLiteral("今天日期"), .source = kHead + ".today", .row = 0, .column = 0, .props = kShown},
    {.name = "Clock", .caption = QStringLiteral("現在時間"), .kind = fw::FieldKind::Label, .row = 0, .column = 1},
    {.name = "Text2", .caption = QStringLiteral("查詢日期"), .source = kHead + ".qdate", .row = 0, .column = 2},
    {.name = "Fgetkey1",
     .caption = QStringLiteral("客戶代號"),
     .source = kHead + ".ctmno",
     .kind = fw::FieldKind::Key,
     .row = 1,
     .column = 0,
     .props = codeBox("seekctm", "ctm", "ctmno")},
    {.name = "Text3",
     .caption = QStringLiteral("客戶名稱"),
     .source = kHead + ".ctmname",
     .row = 1,
     .column = 1,
     .width = 24,
     .span = 2},
    {.name = "Text4", .caption = QStringLiteral("電　　話"), .source = kHead + ".tel1", .row = 2, .column = 0, .width = 12},
    {.name = "Text5", .caption = QStringLiteral("行動電話"), .source = kHead + ".mobtel", .row = 2, .column = 1, .width = 12},
    {.name = "Text6", .caption = QStringLiteral("客戶地址"), .source = kHead + ".addressc", .row = 2, .column = 2, .width = 12},
    {.name = "Fgetkey2",
     .caption = QStringLiteral("車牌號碼"),
     .source = kHead + ".carno",
     .kind = fw::FieldKind::Key,
     .row = 3,
     .column = 0,
     .props = codeBox("seekctmr", "ctmr", "carno")},
    {.name = "Text7", .caption = QStringLiteral("車輛廠牌"), .source = kHead + ".carbrand", .row = 3, .column = 1, .width = 12},
    {.name = "Text8", .caption = QStringLiteral("車　　型"), .source = kHead + ".carsize", .row = 3, .column = 2, .width = 12},
    {.name = "Fgetkey3",
     .caption = QStringLiteral("司機代號"),
     .source = kHead + ".driverno",
     .kind = fw::FieldKind::Key,
     .row = 4,
     .column = 0,
     .props = codeBox("seekdriver", "driver", "driverno")},
    {.name = "Text9",
     .caption = QStringLiteral("司機名稱"),
     .source = kHead + ".drname",
     .row = 4,
     .column = 1,
     .width = 12,
     .props = kShown},
    {.name = "Fgetkey4",
     .caption = QStringLiteral("部門代號"),
     .source = kHead + ".deptno",
     .kind = fw::FieldKind::Key,
     .row = 4,
     .column = 2,
     .props = codeBox("seekdept", "dept", "deptno")},
};

// A code that names a record copies it into the boxes of the same fields; one that
// names nothing changes nothing.
const QVector<fw::CopySpec> kCopies = {
    {.key = "ctmno", .table = "ctm", .tableKey = "ctmno", .fields = {"ctmname", "tel1", "mobtel", "addressc"}},
    {.key = "carno", .table = "ctmr", .tableKey = "carno", .fields = {"carbrand", "carsize"}},
    {.key = "driverno", .table = "driver", .tableKey = "driverno", .fields = {"drname"}},
};

// Handed to the button as a function, so the style is asked for the icon only when the function is
// called and not while constants are set up, before the application exists.
QIcon exitPicture() { return QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton); }

}  // namespace

// A list of the screen: its title and refresh button, its grid over a work view,
// the tick column's rule (none: read-only), its place in the lists' grid and the
// columns it keeps hidden.
struct CounterForm::ScreenList {
    const char* title;
    const char* button;  // the refresh button; nullptr: none
    const char* tip;
    // Runs behind the refresh button, so it is null just where `button` is.
    void (CounterForm::*rebuild)();
    const char* grid;
    const char* view;
    QVector<fw::ColumnSpec> columns;
    // Called after a value was stored in the tick column; a list that has it must put its tick
    // column first.
    void (CounterForm::*ticked)();
    // `column` is 0 or 1; the row is not stored but worked out in buildLists from the order of the
    // lists.
    int column, span = 1;
    QVector<int> hidden = {};
};

// The order counts: the header cursor and the four views must be in the session before layOut,
// which binds the boxes and grids to them by name, and the first tick() needs the clock label that
// layOut creates. The rows of the lists are filled later, in formInit.
CounterForm::CounterForm(QWidget* parent) : StdForm("counter", QStringLiteral("櫃檯作業"), true, parent) {
    handover::declare();
    session().add(headerBlock());
    for (const char* v : {"unrent_tv", "unrent2_tv", "unrent3_tv", "unret_tv"}) session().openView(v, {}, false);
    layOut();
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { fw::guarded(this, QStringLiteral("現在時間"), [this] { tick(); }); });
    timer_->start();
    tick();
    // The counter is always taking input into its header block; it never saves.
    setCondflag(fw::kEditing);
}

// Gives the session a cursor that belongs to no table, with the single row the boxes work on. Both
// dates start as the working date, but they part ways: "today" is shown only and is handed to
// other windows, while "qdate" can be changed and is the day the free list is made for.
std::unique_ptr<db::Cursor> CounterForm::headerBlock() {
    auto c = std::make_unique<db::Cursor>(kHead, kHeadFields);
    c->append();
    const QDate today = env().date("_xtoday");
    c->setValue("today", today);
    c->setValue("qdate", today);
    return c;
}

const QVector<fw::CopySpec>& CounterForm::headerCopies() { return kCopies; }

// These four dereference what the session returns without a test, so they may be used only once
// the constructor has added the header and opened the views.
db::Cursor& CounterForm::header() { return *session().cursor(kHead); }
db::Cursor& CounterForm::groups() { return *session().cursor("unrent2_tv"); }
db::Cursor& CounterForm::picked() { return *session().cursor("unrent3_tv"); }
db::Cursor& CounterForm::unreturned() { return *session().cursor("unret_tv"); }
// Finds the grid by its object name; before buildLists has run, or for a name that is not in
// lists(), the result is null.
fw::CursorGrid* CounterForm::grid(const QString& name) const { return form1()->findChild<fw::CursorGrid*>(name); }

// The full reads also set the marks that updateAfter compares with later, so they have to come
// before the first document.
void CounterForm::formInit() {
    StdForm::formInit();
    rebuildFree();
    rebuildUnreturned();
}

// ---------------------------------------------------------------- layout

void CounterForm::layOut() {
    auto* layout = new QVBoxLayout(form1());
    layout->setContentsMargins(8, 8, 8, 8);
    auto* top = new QHBoxLayout;
    top->addWidget(buildHeader(), 3);
    top->addWidget(buildButtons(), 2);
    layout->addLayout(top);
    layout->addWidget(buildLists(), 1);
    resize(1280, 740);
}

// The window takes the room of the work area it opens in, no more.
void CounterForm::showEvent(QShowEvent* e) {
    StdForm::showEvent(e);
    // Show events come again whenever the window was hidden and returns; only the first one fits
    // it, so a size the clerk gave it afterwards is kept.
    if (fitted_) return;
    fitted_ = true;
    // Inside a work area the form's parent is its sub-window, and that is what must be resized.
    // Shown in any other way the cast gives null and the size set in layOut stays.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (sub && sub->mdiArea()) sub->setGeometry(sub->mdiArea()->viewport()->rect());
}

QWidget* CounterForm::buildHeader() {
    auto* box = new QGroupBox(form1());
    auto* g = new QGridLayout(box);
    g->setHorizontalSpacing(6);
    // The copy rules go in together with the boxes, so that header_ can fill the fields belonging
    // to a code entered through it.
    header_.build(*this, box, g, kHeaderBoxes, kCopies);
    // The buttons beside the fields, in a row of their own so no box is crowded.
    const QVector<fw::RowButton> tools = {
        {.name = "Ctmbtn",
         .caption = QStringLiteral("客戶查詢"),
         .action = [this](bool) { queryInto("ctmsfmt", "cctmno", "ctmno"); },
         .tip = QStringLiteral("客戶資料查詢")},
        {.name = "Brandbtn",
         .caption = QStringLiteral("廠牌"),
         .action = [this](bool) { pickBrand(); },
         .tip = QStringLiteral("查詢車輛廠牌")},
        {.name = "Modelbtn",
         .caption = QStringLiteral("車型"),
         .action = [this](bool) { pickModel(); },
         .tip = QStringLiteral("查詢車型")},
        {.name = "Drvbtn",
         .caption = QStringLiteral("司機查詢"),
         .action = [this](bool) { queryInto("driversfmt", "cDriverno", "driverno"); },
         .tip = QStringLiteral("司機資料查詢")},
        {.name = "Carbtn",
         .caption = QStringLiteral("車輛查詢"),
         .action = [this](bool) { queryInto("ctmrsfmt", "cCarno", "carno"); },
         .tip = QStringLiteral("車輛資料查詢")},
        {.name = "Clearbtn",
         .caption = QStringLiteral("清除資料"),
         .action = [this](bool) { clearHeader(); },
         .tip = QStringLiteral("清除資料")},
    };
    auto* row = new QHBoxLayout;
    fw::addButtons(box, row, tools);
    row->addStretch();
    // The header boxes use rows 0 to 4, and three pairs of caption and box make six columns. A
    // further row of boxes would have to move this one down.
    g->addLayout(row, 5, 0, 1, 6);
    return box;
}

QWidget* CounterForm::buildButtons() {
    auto* box = new QGroupBox(form1());
    QVector<fw::RowButton> buttons;
    // The button keeps a copy of the action's name, and press() finds the action by it.
    for (const Action& a : actions())
        buttons.push_back({.name = a.name,
                           .caption = QString::fromUtf8(a.caption),
                           .action = [this, n = QString::fromUtf8(a.name)](bool) { press(n); },
                           .windows = a.windows});
    buttons.push_back({.name = "Exitbtn",
                       .caption = QStringLiteral("結束"),
                       .action = [this](bool) { release(); },
                       .tip = QStringLiteral("結束作業"),
                       .picture = &exitPicture,
                       .column = 4});
    fw::addButtonGrid(box, new QGridLayout(box), buttons, 5, 34);
    return box;
}

const QVector<CounterForm::ScreenList>& CounterForm::lists() {
    // Makes the tick column on a field of the view, where 1 means ticked.
    auto tick = [](const char* field) {
        return fw::ColumnSpec{.field = field, .caption = QStringLiteral("選"), .width = 3, .check = true};
    };
    static const QVector<ScreenList> l = {
        {"可租明細",
         "Freebtn",
         "重新查詢可租車輛",
         &CounterForm::rebuildFree,
         "Grid1",
         "unrent2_tv",
         {{"ckdname", QStringLiteral("類別"), 10},
          {"carbrand", QStringLiteral("廠牌"), 12},
          {"carsize", QStringLiteral("車型"), 12},
          {"carcap", QStringLiteral("排氣量"), 8},
          {"rentcount", QStringLiteral("待租數量"), 6}},
         nullptr,
         0},
        {"可租車輛",
         nullptr,
         nullptr,
         nullptr,
         "Grid2",
         "unrent3_tv",
         {tick("rentmark"),
          {"carno", QStringLiteral("車牌編號"), 10},
          {"colorname", QStringLiteral("顏色"), 8},
          {"rentdate", QStringLiteral("最近預約日"), 10}},
         &CounterForm::pickedTicked,
         1},
        {"未還明細",
         "Unretbtn",
         "重新查詢未還車輛",
         &CounterForm::rebuildUnreturned,
         "Grid3",
         "unret_tv",
         {tick("retmark"),
          {"rentdate", QStringLiteral("租車日期"), 10},
          {"carno", QStringLiteral("車牌號碼"), 10},
          {"ctmname", QStringLiteral("客戶名稱"), 16},
          {.field = "phones",
           .caption = QStringLiteral("電話/行動"),
           .width = 22,
           .shown = [](const db::Cursor& r) { return r.text("tel1").trimmed() + "/" + r.text("mobtel").trimmed(); }},
          {"retdate", QStringLiteral("預還日期"), 10},
          {"rettime", QStringLiteral("預還時間"), 6},
          // A rental past its agreed return keeps its vehicle out and says so.
          {.field = "late",
           .caption = QStringLiteral("狀態"),
           .width = 6,
           .shown =
               [](const db::Cursor& r) {
                   // Worked out from the agreed return and the working date each time the cell is
                   // shown, so no field of the view has to hold it; a rental that is not overdue
                   // has an empty cell.
                   return reservations::overdue(r.date("retdate"), env().date("_xtoday")) ? QStringLiteral("逾期") : QString();
               }},
          {"tradeno", QStringLiteral("租車單號"), 15}},
         &CounterForm::unreturnedTicked,
         0,
         2,
         {8}},
    };
    return l;
}

// The lists two across, each under its title row; a list as wide as both starts a
// new pair of rows.
QWidget* CounterForm::buildLists() {
    auto* w = new QWidget(form1());
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    for (const ScreenList& l : lists()) {
        // Each list takes two rows, title and grid. The first list finds the layout empty and
        // stays at row 0, the second has column 1 and shares that row, and the third is back at
        // column 0 and moves to row 2, with its grid in row 3 across both columns.
        if (l.column == 0 && g->count() > 0) row += 2;
        auto* title = new QHBoxLayout;
        // The name lets the title row be found again below, as "Grid1Title" or "Grid3Title", to
        // append to it.
        title->setObjectName(QString::fromUtf8(l.grid) + "Title");
        title->addWidget(new QLabel("<b>" + QString::fromUtf8(l.title) + "</b>", w));
        if (l.button) {
            auto* b = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(), w);
            b->setObjectName(l.button);
            b->setToolTip(QString::fromUtf8(l.tip));
            // Holding `l` by reference in the handlers works because lists() returns a static
            // vector whose entries outlive the form.
            connect(b, &QPushButton::clicked, this,
                    [this, &l] { fw::guarded(this, QString::fromUtf8(l.title), [this, &l] { (this->*l.rebuild)(); }); });
            title->addWidget(b);
        }
        g->addLayout(title, row, l.column, 1, l.span);
        auto* grid = new fw::CursorGrid(w, l.grid);
        grid->bind(l.view, l.columns);
        for (int c : l.hidden) grid->hideColumn(c);
        if (l.ticked) {
            // Only the tick column takes input.
            grid->setEditable([](int column) { return column == 1; });
            // Storing a value in the tick column starts the list's own handler, for ticking and
            // unticking alike; the handler has to look at the value.
            connect(grid, &fw::CursorGrid::valueStored, this, [this, &l](int, int column) {
                if (column == 1) fw::guarded(this, QStringLiteral("選"), [this, &l] { (this->*l.ticked)(); });
            });
        }
        g->addWidget(grid, row + 1, l.column, 1, l.span);
        g->setRowStretch(row + 1, 1);
    }
    g->setColumnStretch(0, 3);
    g->setColumnStretch(1, 2);
    // A click on a group lists its vehicles; the unreturned list has its order beside its title.
    // The lists an action changes keep their rows by these keys.
    grid("Grid1")->setRowKey([](const db::Cursor& r) {
        return r.text("carbrand") + '\x1f' + r.text("carsize") + '\x1f' + r.text("ckdname") + '\x1f' + r.text("carcap");
    });
    // The rental number identifies a row here whatever order the list is in.
    grid("Grid3")->setRowKey([](const db::Cursor& r) { return r.text("tradeno").trimmed(); });
    connect(grid("Grid1"), &QAbstractItemView::clicked, this,
            [this] { fw::guarded(this, QStringLiteral("可租明細"), [this] { groupClicked(); }); });
    QHBoxLayout* retTitle = w->findChild<QHBoxLayout*>("Grid3Title");
    retTitle->addSpacing(20);
    retTitle->addWidget(new QLabel(QStringLiteral("排序方式"), w));
    sort_ = new QComboBox(w);
    sort_->setObjectName("Combo1");
    // The position of an entry is its meaning, see unreturnedOrder; the captions must stay in the
    // order of the UnreturnedOrder values.
    sort_->addItems(kOrders);
    sort_->setEditable(false);
    retTitle->addWidget(sort_);
    for (const char* t : {"Grid1Title", "Grid3Title"}) w->findChild<QHBoxLayout*>(t)->addStretch();
    return w;
}

// ---------------------------------------------------------------- the lists and the header

void CounterForm::tick() { header_.show({{"Clock", Clock::now().time().toString("HH:mm:ss")}}); }

void CounterForm::rebuildFree() {
    // The mark is taken before the rows are read. A commit of another connection that falls in
    // between then shows as a difference later and costs one more full read; with the mark taken
    // afterwards it would be missed.
    freeSeen_ = othersCommits();
    // Remembered because the clerk can change the query date without the list being read again;
    // updateAfter notices it by this value.
    freeDate_ = header().date("qdate");
    reservations::fillFreeVehicles(database(), *session().cursor("unrent_tv"), groups(), picked(), freeDate_);
    for (const char* g : {"Grid1", "Grid2"}) grid(g)->reload();
}

void CounterForm::groupClicked() {
    // Works from the unrent_tv rows that the last fill or update left and changes what the second
    // grid shows, so only that one is reloaded.
    reservations::pickFreeGroup(database(), *session().cursor("unrent_tv"), groups(), picked(), header().date("qdate"));
    grid("Grid2")->reload();
}

// The position of the chosen caption, cast to UnreturnedOrder by the callers. A caption not found
// gives -1, which becomes 0, the order by rental date, as does a call before the drop-down exists.
// A new choice shows when the list is next read: at its refresh button, or after a document, where
// updateAfter sees the difference.
int CounterForm::unreturnedOrder() const { return sort_ ? std::max(0, int(kOrders.indexOf(sort_->currentText()))) : 0; }

void CounterForm::rebuildUnreturned() {
    // Taken before the read for the same reason as in rebuildFree.
    unreturnedSeen_ = othersCommits();
    unreturnedOrder_ = unreturnedOrder();
    reservations::fillUnreturned(database(), unreturned(), static_cast<reservations::UnreturnedOrder>(unreturnedOrder_));
    grid("Grid3")->reload();
}

namespace {

// Keeps the current row of a list on the row of the same key after its rows were
// read again (the first row when that one is gone).
class KeepCurrent {
public:
    // Takes the key of the current row before the rows change; an empty list gives an empty key,
    // which later leads to the first row. The grid must already have its row key function.
    KeepCurrent(fw::CursorGrid* grid, db::Cursor& rows)
        : rows_(rows), key_(grid->rowKey()), current_(rows.eof() ? QString() : key_(rows)) {}
    // The work is done at the end of the scope: the row with the remembered key is looked for and
    // becomes current, and if it has gone, for instance a rental just returned, the first row
    // does.
    ~KeepCurrent() {
        if (current_.isEmpty() || !rows_.locate([this](const db::Cursor& r) { return key_(r) == current_; })) rows_.goTop();
    }
    // A copy would move the cursor a second time when it is destroyed.
    KeepCurrent(const KeepCurrent&) = delete;
    KeepCurrent& operator=(const KeepCurrent&) = delete;

private:
    // The members are initialised in the order written here, and current_ is computed from the two
    // before it, so they must stay in this order. key_ only refers to the grid's function, so the
    // grid has to outlive the object.
    db::Cursor& rows_;
    const std::function<QString(const db::Cursor&)>& key_;
    QString current_;
};

}  // namespace

// SQLite's data version of a database changes with every commit of another
// connection to it, never with this connection's own.
QString CounterForm::othersCommits() {
    // Both databases count, since the lists are read from tables of both. The slash keeps the
    // numbers apart: 1 and 23 give "1/23", 12 and 3 give "12/3".
    return database().scalar("PRAGMA rc.data_version").toString() + '/' + database().scalar("PRAGMA rv.data_version").toString();
}

void CounterForm::updateAfter(const db::ChangeWatch& written) {
    // What another workstation saved meanwhile shows after the document too: then
    // the list is read again whole.
    const QString others = othersCommits();
    // Patching is only right while the list on screen was made for the same day and no one else
    // has committed since; otherwise the changed vehicles recorded here would not be all there
    // are.
    if (header().date("qdate") != freeDate_ || others != freeSeen_) {
        rebuildFree();
    } else {
        // Gathers the vehicles touched by a rental, a reservation or a change of the vehicle's own
        // record. Being a set, it holds a vehicle once even when one document wrote it to several
        // tables.
        QSet<QString> cars = written.values("rc", "routp", "carno");
        cars.unite(written.values("rc", "rsalc", "carno")).unite(written.values("rv", "ctmr", "carno"));
        {
            // The inner block ends before the reload on purpose: the destructor of `keep` must
            // have put the cursor back on its row when the grid reads it.
            KeepCurrent keep(grid("Grid1"), groups());
            reservations::updateFreeVehicles(database(), *session().cursor("unrent_tv"), groups(), picked(), freeDate_, cars);
        }
        grid("Grid1")->reloadByKey();
        grid("Grid2")->reload();
    }
    // The same choice for the second list, with the sort order in place of the date. `others` is
    // the value read at the start, so both lists are judged by the same state.
    if (unreturnedOrder() != unreturnedOrder_ || others != unreturnedSeen_) {
        rebuildUnreturned();
    } else {
        {
            KeepCurrent keep(grid("Grid3"), unreturned());
            // Only the rentals the document wrote are looked at again, by their numbers.
            reservations::updateUnreturned(database(), unreturned(), static_cast<reservations::UnreturnedOrder>(unreturnedOrder_),
                                           written.values("rc", "routp", "tradeno"));
        }
        grid("Grid3")->reloadByKey();
    }
}

void CounterForm::pickedTicked() {
    db::Cursor& p = picked();
    // An untick arrives here too and is ignored, so the header keeps the vehicle ticked before.
    if (p.eof() || p.integer("rentmark") != 1) return;
    // One vehicle at a time goes into the header, so the ticks of the other rows are removed; that
    // changes rows besides the clicked one, hence the reload of the grid.
    reservations::tickOnly(p, "rentmark");
    header().setValue("carno", p.text("carno"));
    grid("Grid2")->reload();
    refresh();
}

void CounterForm::unreturnedTicked() {
    db::Cursor& u = unreturned();
    // Unticking leaves the rental last ticked in the header until it is cleared.
    if (u.eof() || u.integer("retmark") != 1) return;
    reservations::tickOnly(u, "retmark");
    // No refresh of the form follows, unlike in pickedTicked, because the rental number has no box
    // in the header.
    header().setValue("tradeno", u.text("tradeno"));
    grid("Grid3")->reload();
}

void CounterForm::clearHeader() {
    // Neither date is in kCleared, so the free list keeps its day and clearing does not by itself
    // cause a full read in updateAfter.
    for (const QString& f : kCleared) header().setValue(f, QString());
    refresh();
}

void CounterForm::queryInto(const QString& window, const QString& variable, const QString& field) {
    const QString picked = fw::queryChoice(*this, window, variable, 10);
    // An empty answer means nothing was chosen and leaves the header alone. The code goes in
    // through header_, which knows the copy rules, and not straight into the cursor as the ticks
    // do.
    if (!picked.isEmpty()) header_.enter(field, picked);
}

// The typed brand is a starting point and not a filter: the list holds the brands from it onwards
// in sorted order. With "B" typed it leaves out A but shows B and C; with nothing typed it starts
// at the first.
void CounterForm::pickBrand() {
    const QString brand = header().text("carbrand").trimmed();
    const QString answer =
        fw::rowChoice(*this, {"carmodel", {}, {}, {{fw::Match::AtLeast, "ecarbrand", brand}}, {"ecarbrand"}}, "lookcarmodel");
    if (!answer.isEmpty()) header_.enter("carbrand", answer);
}

// Starts at the typed brand in the same way and runs on into the brands after it. Only the type is
// taken from the answer; the brand box stays as it is.
void CounterForm::pickModel() {
    const QString brand = header().text("carbrand").trimmed();
    const QString answer =
        fw::rowChoice(*this, {"carmitem", {}, {}, {{fw::Match::AtLeast, "carbrand", brand}}, {"carbrand", "cartype", "carsize"}},
                      "lookcarmitem");
    if (!answer.isEmpty()) header_.enter("carsize", answer);
}

// ---------------------------------------------------------------- the buttons

// A right of the logged-in user's rights cell: character 1 opens the function,
// character 2 adds a document (the quick windows do nothing else).
bool CounterForm::allowed(int pad, int bar, bool quick) {
    // Pad 0 marks a function without a rights cell, and without login there is no user whose
    // rights could be asked.
    if (pad == 0 || sysmark::loginRequired() != "1") return true;
    const QString cell = env().right(pad, bar);
    // A cell "10" opens the full window but refuses the quick one, "11" opens both, and one
    // beginning with "0" neither. An empty cell sets no limit. mid() on a cell of one character
    // gives an empty text, which counts as no right to add.
    if (cell.isEmpty() || (cell.startsWith('1') && (!quick || cell.mid(1, 1) == "1"))) return true;
    msgbox(QStringLiteral("S 使用權限不足,不可使用此功能"));
    return false;
}

// A name that is not in the table does nothing. The action can be held by reference, as the table
// is static.
void CounterForm::press(const QString& name) {
    const auto it = std::find_if(actions().begin(), actions().end(), [&](const Action& a) { return name == a.name; });
    if (it != actions().end()) fw::guarded(this, QString::fromUtf8(it->caption), [this, &a = *it] { run(a); });
}

void CounterForm::run(const Action& a) {
    // The box still being typed in must reach the header first, or the old value would be handed
    // over; when it is refused, no window opens.
    if (!fw::commitFocusedInput(this)) return;
    // Has to come before `opens` is called, because the openers read the rental number and the
    // register codes from these variables.
    handover::from(header(), a.copies);
    const Opening o = a.opens(sysmark::counterQuickForms() == "1");
    // Of the windows in the table only countrent, countret and countrsalc begin like this, the
    // three quick forms. A new quick form needs the same prefix to be checked for the right to
    // add.
    const bool quick = o.window.startsWith("count");
    // The queries read documents of their cell's function: that right opens them.
    if (allowed(a.pad, a.bar, quick)) {
        // Queries, registers and the other functions leave the header as it is, so the clerk can
        // go on with the same customer.
        if (a.kind != Action::Document) {
            fw::openWindow(o.window, o.args);
            return;
        }
        // A notice only: the quick window opens after it all the same.
        if (o.window == "countrent" && sysmark::rentalNumbering() == "1") msgbox(QStringLiteral("S單號產生方式需設為流水號"));
        if (o.window == "countret" && sysmark::returnNumbering() == "1") msgbox(QStringLiteral("S單號產生方式需設為流水號"));
        if (o.window == "countrsalc" && sysmark::reservationNumbering() == "1")
            msgbox(QStringLiteral("S預約單號產生方式需設為流水號"));
        // What the window writes to the tables the lists are read from, until it closes.
        auto written = std::make_shared<db::ChangeWatch>(
            database(), QVector<db::ChangeWatch::Table>{
                            {"rc", "routp", {"carno", "tradeno"}}, {"rc", "rsalc", {"carno"}}, {"rv", "ctmr", {"carno"}}});
        // A window that stays open is followed until it is destroyed. A null answer means there is
        // nothing to wait for, as with factories that run their window to its end before
        // returning, so the desk is cleared at once.
        if (QWidget* w = fw::openWindow(o.window, o.args)) {
            document_ = w;
            // With the form as the receiver, Qt drops the connection when the form goes first, and
            // the handler cannot run on a form that no longer exists. The handler makes no use of
            // the window itself, which is already being destroyed.
            connect(w, &QObject::destroyed, this, [this, written, caption = QString::fromUtf8(a.caption)] {
                fw::guarded(this, caption, [this, &written] { afterDocument(*written); });
            });
            return;
        }
        afterDocument(*written);
        return;
    }
    // A document button clears the desk also when no window opened.
    if (a.kind == Action::Document) afterDocument(db::ChangeWatch(database(), {}));
}

// The variables are blanked last so that nothing of this customer reaches the next window:
// handover::from writes only the values in an action's mask, and an old rental number would
// otherwise remain when a reservation is opened.
void CounterForm::afterDocument(const db::ChangeWatch& written) {
    clearHeader();
    updateAfter(written);
    handover::blank();
    update();
}

QWidget* openCounter(const QVariantList& args) {
    auto* w = new CounterForm;
    w->open(args);
    return w;
}

}  // namespace zv::counter
