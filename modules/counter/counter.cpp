#include "counter.h"

#include "modules/reservations/availability.h"

#include "framework/controls/cursorgrid.h"
#include "framework/windows/guard.h"
#include "framework/controls/keyfields.h"
#include "framework/registry/pickers.h"
#include "framework/windows/pickparts.h"
#include "framework/windows/querywindow.h"
#include "framework/registry/windowregistry.h"

#include "schema/rv/rv.h"
#include "schema/st/rows.h"
#include "schema/st/st.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zv::counter {

namespace {

const QString kHead = QStringLiteral("counterh");

// Bits of handover::kAll.
enum : int {
    kCtmno = 1 << 0, kCtmname = 1 << 1, kTel1 = 1 << 2, kMobtel = 1 << 3, kAddressc = 1 << 4, kCarno = 1 << 5,
    kCarbrand = 1 << 6, kCarsize = 1 << 7, kDriverno = 1 << 8, kDate = 1 << 9, kTradeno = 1 << 10, kDeptno = 1 << 11,
};
constexpr int kEverything = (1 << 12) - 1;
constexpr int kQueryValues = kCtmno | kCtmname | kTel1 | kMobtel | kCarno | kCarbrand | kCarsize | kDriverno | kDate;

// Where each hand-over value comes from in the header block.
const QStringList kHeaderFields = {"ctmno", "ctmname", "tel1", "mobtel", "addressc", "carno", "carbrand",
                                   "carsize", "driverno", "today", "tradeno", "deptno"};

// The unreturned list's orders, as the drop-down names them.
const QStringList kOrders = {QStringLiteral("租車日期"), QStringLiteral("車牌號碼"), QStringLiteral("客戶名稱"),
                             QStringLiteral("電　　話"), QStringLiteral("行　　動"), QStringLiteral("預還日期")};

db::FieldDef charField(const QString& name, int width) { return {name, db::FieldType::Char, width, 0}; }
db::FieldDef dateField(const QString& name) { return {name, db::FieldType::Date, 8, 0}; }

}  // namespace

namespace handover {

void declare() {
    for (const QString& n : kAll)
        if (!env().exists(n)) env().declare(n, n == "ldDate" ? VarType::Date : VarType::Text, n == "ldDate" ? QVariant(QDate()) : QVariant(QString()), false);
}

void blank() {
    declare();
    for (const QString& n : kAll) env().set(n, n == "ldDate" ? QVariant(QDate()) : QVariant(QString()));
}

}  // namespace handover

const QVector<CounterForm::Action>& CounterForm::actions() {
    static const QVector<Action> a = {
        {"Scmdbtn1", "出租單", 2, 1, Action::Document, kEverything},
        {"Scmdbtn2", "還車單", 2, 2, Action::Document, kEverything},
        {"Scmdbtn3", "預約單", 1, 1, Action::Document, kEverything & ~kTradeno},
        {"Scmdbtn4", "索賠單", 5, 1, Action::Document, kEverything},
        {"Scmdbtn5", "預約查詢", 1, 1, Action::Query, kCtmno | kCtmname | kCarno | kCarbrand | kCarsize | kDate},
        {"Scmdbtn6", "出租查詢", 2, 1, Action::Query, kQueryValues},
        {"Scmdbtn7", "還車查詢", 2, 2, Action::Query, kQueryValues},
        {"Scmdbtn8", "租還明細", 2, 1, Action::Query, kQueryValues},
        {"Scmdbtn9", "營業日報", 2, 4, Action::Other, 0},
        {"Scmdbtn10", "車輛排程", 1, 2, Action::Other, 0},
        {"Scmdbtn11", "駕駛排程", 1, 3, Action::Other, 0},
        {"Scmdbtn12", "租車價目", 7, 3, Action::Other, 0},
        {"Scmdbtn13", "客戶檔", 7, 2, Action::Register, kCtmno},
        {"Scmdbtn14", "司機檔", 7, 5, Action::Register, kDriverno},
        {"Scmdbtn15", "車輛檔", 7, 1, Action::Register, kCarno},
    };
    return a;
}

CounterForm::CounterForm(QWidget* parent) : StdForm("counter", QStringLiteral("櫃檯作業"), true, parent) {
    handover::declare();
    QVector<db::FieldDef> fields = {dateField("today"),       dateField("qdate"),         charField("ctmno", 10),
                                    charField("ctmname", 50), charField("tel1", 20),      charField("mobtel", 20),
                                    charField("addressc", 60), charField("carno", 10),    charField("carbrand", 25),
                                    charField("carsize", 20), charField("driverno", 10),  charField("drname", 30),
                                    charField("deptno", 10),  charField("tradeno", 15)};
    session().add(std::make_unique<db::Cursor>(kHead, fields));
    header().append();
    const QDate today = env().date("_xtoday");
    header().setValue("today", today);
    header().setValue("qdate", today);
    for (const char* v : {"unrent_tv", "unrent2_tv", "unrent3_tv", "unret_tv"}) session().openView(v, {}, false);

    auto* layout = new QVBoxLayout(form1());
    layout->setContentsMargins(8, 8, 8, 8);
    auto* top = new QHBoxLayout;
    top->addWidget(buildHeader(), 3);
    top->addWidget(buildButtons(), 2);
    layout->addLayout(top);
    layout->addWidget(buildLists(), 1);

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { fw::guarded(this, QStringLiteral("現在時間"), [this] { tick(); }); });
    timer_->start();
    tick();
    // The counter is always taking input into its header block; it never saves.
    setCondflag(fw::kEditing);
    resize(1280, 740);
}

db::Cursor& CounterForm::header() { return *session().cursor(kHead); }
db::Cursor& CounterForm::groups() { return *session().cursor("unrent2_tv"); }
db::Cursor& CounterForm::picked() { return *session().cursor("unrent3_tv"); }
db::Cursor& CounterForm::unreturned() { return *session().cursor("unret_tv"); }
fw::CursorGrid* CounterForm::grid(const QString& name) const { return form1()->findChild<fw::CursorGrid*>(name); }

void CounterForm::formInit() {
    StdForm::formInit();
    rebuildFree();
    rebuildUnreturned();
}

QWidget* CounterForm::buildHeader() {
    auto* box = new QGroupBox(form1());
    auto* g = new QGridLayout(box);
    g->setHorizontalSpacing(6);
    int row = 0, col = 0;
    auto place = [&](const QString& caption, QWidget* w, int span = 1) {
        g->addWidget(new QLabel(caption, box), row, col * 2, Qt::AlignRight);
        g->addWidget(w, row, col * 2 + 1, 1, span * 2 - 1);
        col += span;
        if (col >= 3) {
            col = 0;
            ++row;
        }
    };
    auto text = [&](const QString& name, const QString& caption, const QString& field, int span = 1, bool shown = false) {
        auto* t = new fw::BoundLineEdit(box, name);
        t->setControlSource(kHead + "." + field);
        t->setCaption(caption);
        t->pshowonly = shown;
        if (shown) {
            t->setFocusPolicy(Qt::NoFocus);
            t->setStyleSheet("background: #f0f0f0;");
        }
        place(caption, t, span);
        return t;
    };
    auto key = [&](const QString& name, const QString& caption, const QString& field, const QString& picker,
                   const QString& table, const QString& order) {
        auto* k = new fw::FGetKey(box, name, caption);
        k->label1()->hide();
        k->pshowform = picker;
        k->pshowselect = table;
        k->pshoworder = order;
        k->pshowkey = field;
        k->text1()->setControlSource(kHead + "." + field);
        k->text1()->setCaption(caption);
        place(caption, k);
        return k;
    };
    text("Text1", QStringLiteral("今天日期"), "today", 1, true);
    clock_ = new QLabel(box);
    clock_->setObjectName("Clock");
    place(QStringLiteral("現在時間"), clock_);
    text("Text2", QStringLiteral("查詢日期"), "qdate");
    fw::FGetKey* ctm = key("Fgetkey1", QStringLiteral("客戶代號"), "ctmno", "seekctm", "ctm", "ctmn");
    text("Text3", QStringLiteral("客戶名稱"), "ctmname", 2);
    text("Text4", QStringLiteral("電　　話"), "tel1");
    text("Text5", QStringLiteral("行動電話"), "mobtel");
    text("Text6", QStringLiteral("客戶地址"), "addressc");
    fw::FGetKey* car = key("Fgetkey2", QStringLiteral("車牌號碼"), "carno", "seekctmr", "ctmr", "ctmrn");
    text("Text7", QStringLiteral("車輛廠牌"), "carbrand");
    text("Text8", QStringLiteral("車　　型"), "carsize");
    fw::FGetKey* drv = key("Fgetkey3", QStringLiteral("司機代號"), "driverno", "seekdriver", "driver", "drivern");
    text("Text9", QStringLiteral("司機名稱"), "drname", 1, true);
    key("Fgetkey4", QStringLiteral("部門代號"), "deptno", "seekdept", "dept", "deptn");
    // The buttons beside the fields, in a row of their own so no box is crowded.
    auto* tools = new QHBoxLayout;
    auto tool = [&](const QString& name, const QString& caption, const QString& tip, std::function<void()> f) {
        auto* b = new QPushButton(caption, box);
        b->setObjectName(name);
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, [this, tip, f] { fw::guarded(this, tip, f); });
        tools->addWidget(b);
    };
    tool("Ctmbtn", QStringLiteral("客戶查詢"), QStringLiteral("客戶資料查詢"), [this] { queryInto("ctmsfmt", "cctmno", "ctmno"); });
    tool("Brandbtn", QStringLiteral("廠牌"), QStringLiteral("查詢車輛廠牌"), [this] { pickBrand(); });
    tool("Modelbtn", QStringLiteral("車型"), QStringLiteral("查詢車型"), [this] { pickModel(); });
    tool("Drvbtn", QStringLiteral("司機查詢"), QStringLiteral("司機資料查詢"), [this] { queryInto("driversfmt", "cDriverno", "driverno"); });
    tool("Carbtn", QStringLiteral("車輛查詢"), QStringLiteral("車輛資料查詢"), [this] { queryInto("ctmrsfmt", "cCarno", "carno"); });
    tool("Clearbtn", QStringLiteral("清除資料"), QStringLiteral("清除資料"), [this] { clearHeader(); });
    tools->addStretch();
    g->addLayout(tools, row + 1, 0, 1, 6);
    connect(ctm->text1(), &QLineEdit::editingFinished, this, [this] { QTimer::singleShot(0, this, [this] { customerLeft(); }); });
    connect(car->text1(), &QLineEdit::editingFinished, this, [this] { QTimer::singleShot(0, this, [this] { vehicleLeft(); }); });
    connect(drv->text1(), &QLineEdit::editingFinished, this, [this] { QTimer::singleShot(0, this, [this] { driverLeft(); }); });
    return box;
}

QWidget* CounterForm::buildButtons() {
    auto* box = new QGroupBox(form1());
    auto* g = new QGridLayout(box);
    int i = 0;
    for (const Action& a : actions()) {
        auto* b = new QPushButton(QString::fromUtf8(a.caption), box);
        b->setObjectName(a.name);
        b->setMinimumHeight(34);
        // A button whose windows the program does not have is disabled and says so.
        const QString n = QString::fromUtf8(a.name);
        QStringList windows;
        if (n == "Scmdbtn1") windows = {"countrent", "routp"};
        else if (n == "Scmdbtn2") windows = {"countret", "retcar"};
        else if (n == "Scmdbtn3") windows = {"countrsalc", "rsalc"};
        else {
            QVariantList args;
            windows = {choose(a, &args)};
        }
        const bool available = std::any_of(windows.begin(), windows.end(), [](const QString& w) { return fw::hasWindowFactory(w); });
        b->setEnabled(available);
        if (!available) b->setToolTip(QStringLiteral("此功能尚未提供"));
        connect(b, &QPushButton::clicked, this, [this, n = QString::fromUtf8(a.name)] {
            fw::guarded(this, n, [this, n] { press(n); });
        });
        g->addWidget(b, i / 5, i % 5);
        ++i;
    }
    auto* exit = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("結束"), box);
    exit->setObjectName("Exitbtn");
    exit->setToolTip(QStringLiteral("結束作業"));
    connect(exit, &QPushButton::clicked, this, [this] { release(); });
    g->addWidget(exit, 3, 4);
    return box;
}

QWidget* CounterForm::buildLists() {
    auto* w = new QWidget(form1());
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    auto title = [&](const QString& t, int r, int c) {
        auto* l = new QLabel("<b>" + t + "</b>", w);
        g->addWidget(l, r, c);
        return l;
    };
    auto* freeTitle = new QHBoxLayout;
    freeTitle->addWidget(new QLabel(QStringLiteral("<b>可租明細</b>"), w));
    auto* rebuildFreeButton = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(), w);
    rebuildFreeButton->setObjectName("Freebtn");
    rebuildFreeButton->setToolTip(QStringLiteral("重新查詢可租車輛"));
    connect(rebuildFreeButton, &QPushButton::clicked, this, [this] { fw::guarded(this, QStringLiteral("可租明細"), [this] { rebuildFree(); }); });
    freeTitle->addWidget(rebuildFreeButton);
    freeTitle->addStretch();
    g->addLayout(freeTitle, 0, 0);
    title(QStringLiteral("可租車輛"), 0, 1);

    auto* g1 = new fw::CursorGrid(w, "Grid1");
    g1->bind("unrent2_tv", {{"ckdname", QStringLiteral("類別"), 10}, {"carbrand", QStringLiteral("廠牌"), 12},
                            {"carsize", QStringLiteral("車型"), 12}, {"carcap", QStringLiteral("排氣量"), 8},
                            {"rentcount", QStringLiteral("待租數量"), 6}});
    g->addWidget(g1, 1, 0);
    connect(g1, &QAbstractItemView::clicked, this, [this] { fw::guarded(this, QStringLiteral("可租明細"), [this] { groupClicked(); }); });

    auto* g2 = new fw::CursorGrid(w, "Grid2");
    g2->bind("unrent3_tv", {{.field = "rentmark", .caption = QStringLiteral("選"), .width = 3, .check = true},
                            {"carno", QStringLiteral("車牌編號"), 10}, {"colorname", QStringLiteral("顏色"), 8},
                            {"rentdate", QStringLiteral("最近預約日"), 10}});
    g2->setEditable([](int column) { return column == 1; });
    g->addWidget(g2, 1, 1);
    connect(g2, &fw::CursorGrid::valueStored, this, [this](int, int column) {
        if (column == 1) fw::guarded(this, QStringLiteral("選"), [this] { pickedTicked(); });
    });

    auto* retTitle = new QHBoxLayout;
    retTitle->addWidget(new QLabel(QStringLiteral("<b>未還明細</b>"), w));
    auto* rebuildRetButton = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QString(), w);
    rebuildRetButton->setObjectName("Unretbtn");
    rebuildRetButton->setToolTip(QStringLiteral("重新查詢未還車輛"));
    connect(rebuildRetButton, &QPushButton::clicked, this, [this] { fw::guarded(this, QStringLiteral("未還明細"), [this] { rebuildUnreturned(); }); });
    retTitle->addWidget(rebuildRetButton);
    retTitle->addSpacing(20);
    retTitle->addWidget(new QLabel(QStringLiteral("排序方式"), w));
    sort_ = new QComboBox(w);
    sort_->setObjectName("Combo1");
    sort_->addItems(kOrders);
    sort_->setEditable(false);
    retTitle->addWidget(sort_);
    retTitle->addStretch();
    g->addLayout(retTitle, 2, 0, 1, 2);

    auto* g3 = new fw::CursorGrid(w, "Grid3");
    g3->bind("unret_tv",
             {{.field = "retmark", .caption = QStringLiteral("選"), .width = 3, .check = true},
              {"rentdate", QStringLiteral("租車日期"), 10},
              {"carno", QStringLiteral("車牌號碼"), 10},
              {"ctmname", QStringLiteral("客戶名稱"), 16},
              {.field = "phones", .caption = QStringLiteral("電話/行動"), .width = 22,
               .shown = [](const db::Cursor& r) { return r.text("tel1").trimmed() + "/" + r.text("mobtel").trimmed(); }},
              {"retdate", QStringLiteral("預還日期"), 10},
              {"rettime", QStringLiteral("預還時間"), 6},
              // A rental past its agreed return keeps its vehicle out and says so.
              {.field = "late", .caption = QStringLiteral("狀態"), .width = 6,
               .shown = [](const db::Cursor& r) {
                   return reservations::overdue(r.date("retdate"), env().date("_xtoday")) ? QStringLiteral("逾期") : QString();
               }},
              {"tradeno", QStringLiteral("租車單號"), 15}});
    g3->hideColumn(8);
    g3->setEditable([](int column) { return column == 1; });
    g->addWidget(g3, 3, 0, 1, 2);
    connect(g3, &fw::CursorGrid::valueStored, this, [this](int, int column) {
        if (column == 1) fw::guarded(this, QStringLiteral("選"), [this] { unreturnedTicked(); });
    });
    g->setRowStretch(1, 1);
    g->setRowStretch(3, 1);
    g->setColumnStretch(0, 3);
    g->setColumnStretch(1, 2);
    return w;
}

void CounterForm::tick() { clock_->setText(Clock::now().time().toString("HH:mm:ss")); }

void CounterForm::rebuildFree() {
    reservations::fillFreeVehicles(database(), *session().cursor("unrent_tv"), groups(), picked(), header().date("qdate"));
    for (const char* g : {"Grid1", "Grid2"}) grid(g)->reload();
}

void CounterForm::groupClicked() {
    reservations::pickFreeGroup(database(), *session().cursor("unrent_tv"), groups(), picked(), header().date("qdate"));
    grid("Grid2")->reload();
}

void CounterForm::rebuildUnreturned() {
    const int order = sort_ ? int(kOrders.indexOf(sort_->currentText())) : 0;
    reservations::fillUnreturned(database(), unreturned(), static_cast<reservations::UnreturnedOrder>(std::max(0, order)));
    grid("Grid3")->reload();
}

void CounterForm::pickedTicked() {
    db::Cursor& p = picked();
    if (p.eof() || p.integer("rentmark") != 1) return;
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
    header().setValue("tradeno", u.text("tradeno"));
    grid("Grid3")->reload();
}

void CounterForm::clearHeader() {
    for (const char* f : {"ctmno", "ctmname", "carno", "driverno", "tel1", "mobtel", "carbrand", "carsize", "tradeno", "addressc", "deptno"})
        header().setValue(f, QString());
    refresh();
}

namespace {

// The fields of the record whose whole code is `code`, or nothing.
std::optional<QVariantList> record(db::Database& db, const db::TableDef& t, const QString& key, const QString& code,
                                   const QStringList& fields) {
    if (code.isEmpty()) return std::nullopt;
    const auto row = schema::firstRow(db, t, {key}, {code});
    if (!row) return std::nullopt;
    return schema::readFields(db, t, *row, fields);
}

}  // namespace

void CounterForm::customerLeft() {
    const QString code = header().text("ctmno").trimmed();
    const QStringList fields = {"ctmname", "tel1", "mobtel", "addressc"};
    if (const auto v = record(database(), schema::stTable("ctm"), "ctmno", code, fields)) {
        for (int i = 0; i < fields.size(); ++i) header().setValue(fields[i], (*v)[i]);
        refresh();
    }
}

void CounterForm::vehicleLeft() {
    const QString code = header().text("carno").trimmed();
    const QStringList fields = {"carbrand", "carsize"};
    if (const auto v = record(database(), *schema::rvDatabase().table("ctmr"), "carno", code, fields)) {
        for (int i = 0; i < fields.size(); ++i) header().setValue(fields[i], (*v)[i]);
        refresh();
    }
}

void CounterForm::driverLeft() {
    const QString code = header().text("driverno").trimmed();
    if (const auto v = record(database(), schema::stTable("driver"), "driverno", code, {"drname"})) {
        header().setValue("drname", (*v)[0]);
        refresh();
    }
}

void CounterForm::queryInto(const QString& window, const QString& variable, const QString& field) {
    const QString blank(10, ' ');
    env().set(variable, blank);
    fw::runQuery(window, this);
    const QString picked = env().text(variable).trimmed();
    if (picked.isEmpty()) return;
    header().setValue(field, picked);
    refresh();
    if (field == "ctmno") customerLeft();
    if (field == "carno") vehicleLeft();
    if (field == "driverno") driverLeft();
}

// The rows of a search listed in its pick list; the list's answer, or empty.
QString CounterForm::pickFrom(const fw::RowQuery& query, const QString& list) {
    std::unique_ptr<db::Cursor> rows = fw::selectRows(tempfile("C"), query);
    if (rows->eof()) {
        msgbox(QStringLiteral("S 查無資料"));
        return {};
    }
    const QString alias = rows->alias();
    session().add(std::move(rows));
    session().select(alias);
    const QString answer = fw::runPick(list, {}, this).toString();
    session().close(alias);
    return answer == fw::kNoShow ? QString() : answer.trimmed();
}

void CounterForm::pickBrand() {
    const QString brand = header().text("carbrand").trimmed();
    const QString answer = pickFrom({"carmodel", {}, {}, {{fw::Match::AtLeast, "ecarbrand", brand}}, {"ecarbrand"}}, "lookcarmodel");
    if (!answer.isEmpty()) header().setValue("carbrand", answer);
    refresh();
}

void CounterForm::pickModel() {
    const QString brand = header().text("carbrand").trimmed();
    const QString answer = pickFrom(
        {"carmitem", {}, {}, {{fw::Match::AtLeast, "carbrand", brand}}, {"carbrand", "cartype", "carsize"}}, "lookcarmitem");
    if (!answer.isEmpty()) header().setValue("carsize", answer);
    refresh();
}

// A right of the logged-in user's rights cell: character 1 opens the function,
// character 2 adds a document (the quick windows do nothing else).
bool CounterForm::allowed(int pad, int bar, bool quick) {
    if (pad == 0 || getmark(40, 1) != "1") return true;
    const QString cell = env().right(pad, bar);
    if (cell.isEmpty() || (cell.startsWith('1') && (!quick || cell.mid(1, 1) == "1"))) return true;
    msgbox(QStringLiteral("S 使用權限不足,不可使用此功能"));
    return false;
}

void CounterForm::handOver(int copies) {
    handover::declare();
    for (int i = 0; i < handover::kAll.size(); ++i) {
        if (!(copies & (1 << i))) continue;
        const QString& name = handover::kAll[i];
        if (name == "ldDate") env().set(name, header().date("today"));
        else if (name == "lcTradeno") env().set(name, header().text("tradeno").trimmed());
        else env().set(name, header().text(kHeaderFields[i]));
    }
}

QString CounterForm::choose(const Action& a, QVariantList* args) const {
    const bool quick = getmark(344, 1) == "1";
    const QString tradeno = env().text("lcTradeno").trimmed();
    const QString name = QString::fromUtf8(a.name);
    auto set = [&](const QString& window, QVariantList v) {
        *args = std::move(v);
        return window;
    };
    if (name == "Scmdbtn1") return quick ? set("countrent", {2, 1, tradeno}) : set("routp", {2, 1, tradeno, 1});
    if (name == "Scmdbtn2") return quick && !tradeno.isEmpty() ? set("countret", {}) : set("retcar", {2, 2, tradeno, 1});
    if (name == "Scmdbtn3") return quick ? set("countrsalc", {}) : set("rsalc", {1, 1, QString(), 1});
    if (name == "Scmdbtn4") return set("rcdebt", {5, 1, tradeno, 1, QStringLiteral("櫃台")});
    if (name == "Scmdbtn5") return set("chkrsalc", {});
    if (name == "Scmdbtn6") return set("chkroutp", {});
    if (name == "Scmdbtn7") return set("chkretcar", {});
    if (name == "Scmdbtn8") return set("chkrenret", {});
    if (name == "Scmdbtn9") return set("pdaypay", {2, 4, 1});
    if (name == "Scmdbtn10") return set("vehisch", {1, 2, 1});
    if (name == "Scmdbtn11") return set("drvsch", {1, 3, 1});
    if (name == "Scmdbtn12") return set("carcharge", {7, 3, 1});
    if (name == "Scmdbtn13") return set("ctm", {7, 2, QString(), env().text("lcCtmno").trimmed(), 1});
    if (name == "Scmdbtn14") return set("driver", {7, 5, env().text("lcDriverno").trimmed(), 1});
    return set("ctmr", {7, 1, env().text("lcCarno").trimmed(), 1});
}

void CounterForm::press(const QString& name) {
    const auto it = std::find_if(actions().begin(), actions().end(), [&](const Action& a) { return name == a.name; });
    if (it == actions().end()) return;
    const Action& a = *it;
    if (!fw::commitFocusedInput(this)) return;
    if (a.kind == Action::Document) {
        openDocument(a);
        return;
    }
    handOver(a.copies);
    // The queries read documents of their cell's function: that right opens them.
    if (!allowed(a.pad, a.bar, false)) return;
    QVariantList args;
    const QString window = choose(a, &args);
    fw::openWindow(window, args);
}

void CounterForm::openDocument(const Action& a) {
    handOver(a.copies);
    QVariantList args;
    const QString window = choose(a, &args);
    const bool quick = window.startsWith("count");
    if (allowed(a.pad, a.bar, quick)) {
        if (window == "countrent" && getmark(291, 1) == "1") msgbox(QStringLiteral("S單號產生方式需設為流水號"));
        if (window == "countret" && getmark(289, 1) == "1") msgbox(QStringLiteral("S單號產生方式需設為流水號"));
        if (window == "countrsalc" && getmark(267, 1) == "1") msgbox(QStringLiteral("S預約單號產生方式需設為流水號"));
        if (QWidget* w = fw::openWindow(window, args)) {
            document_ = w;
            connect(w, &QObject::destroyed, this, [this] { fw::guarded(this, windowTitle(), [this] { afterDocument(); }); });
            return;
        }
    }
    afterDocument();
}

void CounterForm::afterDocument() {
    rebuildFree();
    clearHeader();
    rebuildUnreturned();
    handover::blank();
    update();
}

QWidget* openCounter(const QVariantList& args) {
    auto* w = new CounterForm;
    w->open(args);
    return w;
}

}  // namespace zv::counter
