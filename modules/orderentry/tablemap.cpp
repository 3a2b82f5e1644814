/*
 * Shows the dining tables of one area as buttons and turns clicks on them into orders, clearing,
 * reservations, moves, splits and bindings. tableClick hands a click to the handler of the mode in
 * pcmdtype. Ordering, moving and splitting finish within their clicks; clearing, reserving and
 * binding gather keys in pPklist until complete() stores them. Rows are read through DiningTables
 * from the local tables or their server twins, and a button remembers some fields as last painted.
 * A click stops the minute timer and the end of the operation starts it again.
 */
#include "tablemap.h"

#include "framework/controls/windowregistry.h"
#include "framework/controls/guard.h"
#include "order.h"
#include "panels.h"
#include "schema/ts/ts.h"
#include "services/clock.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/sqlserver.h"
#include "serverdata.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QSysInfo>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace zv::orderentry {

namespace {

// A field that is missing or holds no Decimal reads as a default Decimal, so the callers do not
// check for absent fields.
Decimal mapDecimal(const TableRow& r, const QString& f) { return r.value(f).value<Decimal>(); }
int mapNumber(const TableRow& r, const QString& f) { return int(mapDecimal(r, f).toInt64()); }
QString mapText(const TableRow& r, const QString& f) { return r.value(f).toString().trimmed(); }

// The state colours the host product sets, with defaults of its own.
int programColor(const char* name, int fallback) { return env().exists(name) ? int(env().number(name).toInt64()) : fallback; }
int emptyColor() { return programColor("_xEmptyColor", 0xE8E8E8); }
// Reserved, dining or awaiting, and settled win over the table's own colour. With another state,
// the empty one included, the own colour counts when it is above 0, and the empty colour
// otherwise.
int stateColor(const QString& state, int own) {
    if (state == kReserved) return programColor("_xSavecolor", 0x80E0F0);
    if (state == kDining || state == kAwaiting) return programColor("_xUseColor", 0x8080F0);
    if (state == kSettled) return programColor("_xPayColor", 0x90E090);
    return own > 0 ? own : emptyColor();
}

// Blank or non-numeric text gives 0, which paint() takes as a limit that is not set.
int twoDigits(const char* string, int pos) { return getNmark(string, pos, 2).trimmed().toInt(); }

QString hhmm(const QDateTime& t) { return t.time().toString("HH:mm"); }

// Runs a write of the order dialog: false, the clerk told why, when it was not stored.
bool stored(const std::function<void()>& write) {
    // Set only after write() has returned: a write that throws skips it, endingOnFailedRead ends
    // the step there, and the false answer keeps the order dialog open.
    bool done = false;
    endingOnFailedRead([&] {
        write();
        done = true;
    });
    return done;
}

}  // namespace

// The amount appears only when its setting is on and it is not zero. Until the table is settled
// the surcharge percentage is added for display: 1000 at 10 shows as 1000 * 110 / 100 = 1100. A
// settled table shows its amount without it, and a blank surcharge reads as 0 and adds nothing.
QString personsText(const TableRow& row) {
    const Decimal amount = mapDecimal(row, "tamount");
    Decimal shown = amount;
    const int surcharge = sysmark::tableSurcharge().trimmed().toInt();
    if (mapText(row, "nowcond") != kSettled && surcharge != 0)
        shown = (amount * Decimal(100 + surcharge)).divide(100, kAmountDecimals);
    QString out = QString::number(mapNumber(row, "inpeople")) + QStringLiteral("人");
    if (sysmark::tableAmountShown() == "1" && !amount.isZero()) out += "$" + shown.toString(kAmountDecimals);
    return out;
}

// Share of the allowed minutes used since the seat time, which is read as a time of today. Seated
// at 12:00 with usetime 90, the answer at 13:00 is 60 / 90 = 0.67; above 1 the time has run out.
// Answers -1 without a seat time, without an allowed time or when the text is not HH:mm, and the
// painting code then leaves the bar and the lights alone.
double usedPart(const TableRow& row, const QDateTime& now) {
    const QString seat = mapText(row, "intime");
    const int usetime = mapNumber(row, "usetime");
    if (seat.isEmpty() || usetime <= 0) return -1;
    const QTime t = QTime::fromString(seat, "HH:mm");
    if (!t.isValid()) return -1;
    const qint64 minutes = QDateTime(now.date(), t).secsTo(now) / 60;
    return qAbs(double(minutes) / usetime);
}

// Builds the labels, lights and time bar over the frame, with the flat execbtn across the whole
// area to take the clicks. The children belong to this widget and are deleted with it. setBorder
// styles execbtn, so it can only be called once that exists.
TableButton::TableButton(int pkno, QWidget* parent) : QWidget(parent), ppkno(pkno) {
    setObjectName("Tablebtn" + QString::number(pkno));
    tableform = new QFrame(this);
    tableform->setObjectName("tableform");
    auto label = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    tbname = label("tbname");
    tbname->setWordWrap(true);
    QFont bold = tbname->font();
    bold.setBold(true);
    tbname->setFont(bold);
    tbintime = label("tbintime");
    tbinpno = label("tbinpno");
    tbnowcond = label("tbnowcond");
    timebar = new QFrame(this);
    timebar->setObjectName("timebar");
    timebar->setStyleSheet("background: #2060c0;");
    auto light = [this](const char* name, const char* color) {
        auto* l = new QLabel(QStringLiteral("●"), this);
        l->setObjectName(name);
        l->setStyleSheet(QString("color: %1;").arg(color));
        l->hide();
        return l;
    };
    notelight = light("notelight", "#e0a000");
    notelight2 = light("notelight2", "#e00000");
    prnlight = light("prnlight", "#208020");
    prnlight->setText(QStringLiteral("▤"));
    execbtn = new QPushButton(this);
    execbtn->setObjectName("execbtn");
    execbtn->setFlat(true);
    execbtn->setCursor(Qt::PointingHandCursor);
    setBorder(Border::None);
    resize(100, 80);
}

// The border is drawn by the transparent button on top and not by tableform, so a new state colour
// from paintState does not wipe out the mark of a chosen table.
void TableButton::setBorder(Border b) {
    border_ = b;
    static const QHash<int, QString> css = {{int(Border::None), "border: none;"},
                                            {int(Border::Chosen), "border: 3px solid rgb(0,0,255);"},
                                            {int(Border::Further), "border: 3px solid rgb(0,255,0);"},
                                            {int(Border::Layout), "border: 2px solid rgb(255,0,0);"}};
    execbtn->setStyleSheet("QPushButton { background: transparent; " + css.value(int(b)) + " }");
}

// Clears what paint() leaves standing on a table without a seat time: the length of the bar and
// the lights. Call it before painting a table that may have become free.
void TableButton::resetTime() {
    used_ = 0;
    placeInside();
    notelight->hide();
    notelight2->hide();
    prnlight->hide();
}

void TableButton::resizeEvent(QResizeEvent*) { placeInside(); }

// Compact keeps only the number and the seat time, for the small cells of a split table; persons
// and state are hidden by placeInside.
void TableButton::setCompact(bool compact) {
    compact_ = compact;
    placeInside();
}

// Lays the parts out from the current size. At 100 x 80 a line is max(14, 80 / 5) = 16 high, so
// the name starts at 2, the seat time at 22, the persons at 38 and the state at 54. The bar takes
// used_ of the width: 0.5 gives 50 pixels. Above 1 it is cut off at the edge, because Qt clips
// children to their parent.
void TableButton::placeInside() {
    const int w = width(), h = height();
    tableform->setGeometry(0, 0, w, h);
    execbtn->setGeometry(0, 0, w, h);
    const int line = qMax(14, h / 5);
    if (compact_) {
        tbname->setGeometry(5, 3, w - 6, 11);
        tbintime->setGeometry(2, 14, w - 4, line);
    } else {
        tbname->setGeometry(2, 2, w - 4, line + 4);
        tbintime->setGeometry(2, line + 6, w - 4, line);
    }
    tbinpno->setGeometry(2, 2 * line + 6, w - 4, line);
    tbnowcond->setGeometry(2, 3 * line + 6, w - 4, line);
    tbinpno->setVisible(!compact_);
    tbnowcond->setVisible(!compact_);
    timebar->setGeometry(0, h - 5, int(w * used_), 5);
    notelight->move(w - 16, 2);
    notelight2->move(w - 16, 16);
    prnlight->move(4, 2);
    // Has to lie above the labels and lights, or a click on one of them would not reach the
    // button.
    execbtn->raise();
}

// Also copies the fields the click handlers look at later, such as pnowcond, pnowtableno and
// ptablebind. Handlers that use these see the table as it was last painted, not as it is stored
// now.
void TableButton::paint(const TableRow& row, const QDateTime& now) {
    pnowcond = mapText(row, "nowcond");
    pnowtableno = mapText(row, "tableno");
    pusetime = mapNumber(row, "usetime");
    ptablebind = mapNumber(row, "tablebind");
    const QString name = mapText(row, "tablename");
    tbname->setText(name.isEmpty() ? pnowtableno : pnowtableno + " " + name);
    applyFontText(tbname, row.value("tbfont").toString());
    // tbtype runs from 0 (square corners) to 99 (fully round): at 100 x 80 a value of 50 gives 80
    // / 2 * 50 / 99, a radius of 20. It depends on the size, so the geometry must be set before
    // painting. paintState picks it up from the property.
    const int radius = int(qMin(width(), height()) / 2.0 * qBound(0, mapNumber(row, "tbtype"), 99) / 99.0);
    tableform->setProperty("radius", radius);
    prnlight->setVisible(mapNumber(row, "prncond") == 1);
    const double q = usedPart(row, now);
    if (q >= 0) {
        // Both limits are percentages: 75 turns the first light on above 0.75. A first limit of 0
        // falls back to 0.8, while a second limit of 0 switches the second light off.
        const int first = twoDigits("8", 358), second = twoDigits("8", 360);
        notelight->setVisible(q > (first == 0 ? 0.8 : first / 100.0));
        notelight2->setVisible(second != 0 && q > second / 100.0);
    }
    paintState(pnowcond, mapText(row, "intime"), personsText(row), stateColor(pnowcond, mapNumber(row, "tbcolor")), q);
}

void TableButton::paintState(const QString& state, const QString& seat, const QString& persons, int color, double used) {
    tbnowcond->setText(state);
    tbintime->setText(seat);
    tbinpno->setText(persons);
    tableform->setStyleSheet(QString("QFrame#tableform { background: %1; border: 1px solid #606060; "
                                     "border-radius: %2px; }")
                                 .arg(colorOf(color).name())
                                 .arg(tableform->property("radius").toInt()));
    // A negative value means there is no usable time, and the bar keeps its last length.
    if (used >= 0) used_ = used;
    placeInside();
}

// Its lights stay hidden: the per-area layout has no warning or printed state.
AreaTableButton::AreaTableButton(int pkno, QWidget* parent) : TableButton(pkno, parent) {}

// Takes only the table number from the row and everything else from the area's state. Without a
// state the number is set and the rest stays as last painted.
void AreaTableButton::paintFromArea(const TableRow& row, const std::optional<DiningTables::AreaState>& state,
                                    const QDateTime& now) {
    pnowtableno = mapText(row, "tableno");
    tbname->setText(pnowtableno);
    if (!state) return;
    const bool english = sysmark::englishTexts() == "!";
    // moveClick compares pnowcond with both wordings, so a new wording here has to be added there.
    pnowcond = state->dining() ? (english ? QStringLiteral("Dine In") : kDining) : QString();
    pusetime = state->usetime;
    QString persons = QString::number(state->persons) + QStringLiteral("人");
    if (!state->amount.isZero()) persons += "$" + state->amount.toString(kAmountDecimals);
    const int color = state->dining() ? programColor("_xUseColor", 0x8080F0) : state->color > 0 ? state->color : emptyColor();
    // A row made of two fields lets usedPart serve here too. usetime is wrapped as a Decimal
    // because mapNumber takes the value out as one.
    const double used = usedPart({{"intime", state->seat}, {"usetime", QVariant::fromValue(Decimal(state->usetime))}}, now);
    paintState(pnowcond, state->seat, persons, color, used);
}

// The dialog has no access to the tables itself: confirming hands the number of persons and a new
// trade number to `seat`. It closes only when `seat` answers true, so after a write that was not
// stored the entry is still there to try again.
fw::DialogSpec tableOrderDialog(const QString& tableno, const QString& staff, int persons, const TableSeat& seat) {
    fw::DialogSpec d = touchDialog(
        "output4", QStringLiteral("桌號 ") + tableno + QStringLiteral(" 點餐"),
        {{.name = "tableno", .caption = QStringLiteral("桌號"), .kind = fw::DialogBox::Label, .value = tableno},
         {.name = "staff", .caption = QStringLiteral("服務人員"), .row = 1, .kind = fw::DialogBox::Label, .value = staff},
         {.name = "inpeople",
          .row = 2,
          .column = 1,
          .kind = fw::DialogBox::Spin,
          .value = QString::number(persons),
          .maximum = 99999}});
    auto step = [](const char* name, const QString& caption, int by, int column, const QString& label = {}) {
        return fw::DialogButton{.name = name,
                                .caption = caption,
                                .label = label,
                                .action = [by](fw::DeclaredDialog& w) { w.stepBy("inpeople", by); },
                                .row = 2,
                                .column = column};
    };
    d.buttons = {step("fewer", QStringLiteral("－"), -1, 0, QStringLiteral("人數")), step("more", QStringLiteral("＋"), +1, 2)};
    d.boxHeight = kTouchHeight;
    d.confirm = [tableno, seat](fw::DeclaredDialog& w) {
        // The trade number is made at the moment of confirming: date and time as 14 digits, then
        // the table number. Table A1 confirmed at 12:30:05 gets a number ending in 123005A1, and
        // another try takes the time anew.
        if (seat(w.spinValue("inpeople"), Clock::now().toString("yyyyMMddHHmmss") + tableno.trimmed())) w.accept();
    };
    return d;
}

// The first part is the main table itself, which gives addPart an entry to copy. place_ keeps the
// undivided place, while the sizes in parts_ shrink as parts are added.
SplitDialog::SplitDialog(const TableRow& main, QWidget* parent) : QDialog(parent), mainNo_(mapText(main, "tableno")) {
    setObjectName("sptable");
    setWindowTitle(QStringLiteral("拆桌 ") + mainNo_);
    DiningTables::SplitPart self;
    self.tableno = mainNo_;
    self.top = mapDecimal(main, "tbtop");
    self.left = mapDecimal(main, "tbleft");
    // A size that is not stored counts as 100 x 80, the same fallback drawTable uses, so there is
    // a place to divide.
    self.width = mapDecimal(main, "tbwidth").isZero() ? Decimal(100) : mapDecimal(main, "tbwidth");
    self.height = mapDecimal(main, "tbheight").isZero() ? Decimal(80) : mapDecimal(main, "tbheight");
    self.usetime = mapDecimal(main, "usetime");
    self.prncond = mapNumber(main, "prncond");
    parts_ << self;
    place_ = self;
    auto* box = new QVBoxLayout(this);
    list_ = new QTableWidget(0, 2, this);
    list_->setObjectName("parts");
    list_->setHorizontalHeaderLabels({QStringLiteral("桌號"), QStringLiteral("位置")});
    list_->horizontalHeader()->setStretchLastSection(true);
    box->addWidget(list_);
    auto* add = new QPushButton(QStringLiteral("加一桌"), this);
    add->setObjectName("addpart");
    add->setMinimumHeight(kTouchHeight);
    connect(add, &QPushButton::clicked, this, &SplitDialog::addPart);
    box->addWidget(add);
    auto* buttons = okCancelButtons(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // splitClick looks at this mark together with the dialog's result to recognise a split that
    // was given up.
    connect(this, &QDialog::rejected, this, [this] { lcWork_mark = "0"; });
    box->addWidget(buttons);
    // Calls SplitDialog::show, which fills the list. That method hides QWidget::show, so this call
    // does not open the window.
    show();
}

// The suffix is the number of parts so far: with only the main table A1 the new one is A1-1, the
// next A1-2. The new part takes over the usetime of the last one but starts with prncond 0.
void SplitDialog::addPart() {
    DiningTables::SplitPart p = parts_.last();
    p.tableno = mainNo_ + "-" + QString::number(parts_.size());
    p.prncond = 0;
    parts_ << p;
    // The group shares the main table's place, in rows and columns of equal cells, so
    // that no part covers a neighbouring table.
    const int n = int(parts_.size());
    // A nearly square grid with room for n cells: 3 parts give ceil(1.73) = 2 columns and (3 + 1)
    // / 2 = 2 rows, 5 parts give 3 columns and 2 rows.
    const int columns = int(std::ceil(std::sqrt(double(n)))), rows = (n + columns - 1) / columns;
    const Decimal gap(4);
    // The gaps come off before the division, which rounds to whole units: 3 parts in 100 x 80 are
    // (100 - 4) / 2 = 48 wide and (80 - 4) / 2 = 38 high. Dividing place_ and not the current size
    // of a part keeps the group from shrinking with each added part.
    const Decimal w = ((place_.width - gap * Decimal(columns - 1)).divide(columns, 0)),
                  h = ((place_.height - gap * Decimal(rows - 1)).divide(rows, 0));
    // The cells fill row by row, the main table first. With 2 columns the part at index 2 has 2 %
    // 2 = 0 and 2 / 2 = 1, so it sits at the left edge, 38 + 4 = 42 below the top.
    for (int i = 0; i < n; ++i) {
        parts_[i].left = place_.left + (w + gap) * Decimal(i % columns);
        parts_[i].top = place_.top + (h + gap) * Decimal(i / columns);
        parts_[i].width = w;
        parts_[i].height = h;
    }
    show();
}

void SplitDialog::show() {
    list_->setRowCount(int(parts_.size()));
    for (int i = 0; i < parts_.size(); ++i) {
        list_->setItem(i, 0, new QTableWidgetItem(parts_[i].tableno));
        list_->setItem(i, 1, new QTableWidgetItem(parts_[i].left.toString(0) + "," + parts_[i].top.toString(0)));
    }
}

TableMap::TableMap(QWidget* parent, bool areaButtons)
    : fw::StdForm("tstablemap", QStringLiteral("桌位圖"), false, parent), areaButtons_(areaButtons) {
    pfillscreen = true;
    QWidget* f = form1();
    auto* root = new QVBoxLayout(f);
    auto* bar = new QHBoxLayout;
    root->addLayout(bar);
    areas_ = new QComboBox(f);
    areas_->setObjectName("areano");
    areas_->setMinimumSize(110, kTouchHeight);
    bar->addWidget(new QLabel(QStringLiteral("區域"), f));
    bar->addWidget(areas_);
    // Qt emits activated only for a choice by the user, so filling the list in formInit does not
    // load an area by itself.
    fw::onAction(areas_, &QComboBox::activated, this, [this] { endingOnFailedRead([&] { showArea(areas_->currentText()); }); });
    // The position in this list is the mode number in pcmdtype that tableClick and complete()
    // branch on. Reordering the captions would give the buttons other actions.
    const QStringList modes = {"點餐", "清桌", "保留", "換桌", "拆桌", "併桌", "結帳併桌"};
    QVector<fw::RowButton> modeRow;
    for (int m = 0; m < modes.size(); ++m)
        modeRow.push_back(
            {.name = QString("cmdtype%1").arg(m), .caption = modes[m], .checkable = true, .action = [this, m](bool) {
                 setMode(m);
             }});
    // The mode in force stands out: every click on a table follows it.
    modeButtons_ = fw::addButtons(f, bar, modeRow, kTouchHeight,
                                  "QPushButton:checked { background: #2f6fd0; color: white; font-weight: bold; }");
    fw::addButtons(f, bar,
                   {{.name = "complete",
                     .caption = QStringLiteral("執行"),
                     .action = [this](bool) { endingOnFailedRead([&] { complete(); }); }},
                    {.name = "layoutmode",
                     .caption = QStringLiteral("排版"),
                     .checkable = true,
                     .onToggle = true,
                     .action =
                         [this](bool on) {
                             // Reaches only the buttons that exist now; drawTable gives later ones
                             // the same prunmode from layoutMode.
                             layoutMode = on;
                             layoutPanel_->setVisible(on);
                             for (TableButton* b : buttons_) b->prunmode = on ? 1 : 0;
                         }}},
                   kTouchHeight);
    bar->addStretch(1);

    auto* middle = new QHBoxLayout;
    root->addLayout(middle, 1);
    auto* scroll = new QScrollArea(f);
    tablectn_ = new QFrame;
    tablectn_->setObjectName("tablectn");
    tablectn_->setMinimumSize(800, 500);
    scroll->setWidget(tablectn_);
    scroll->setWidgetResizable(true);
    middle->addWidget(scroll, 1);
    layoutPanel_ = new QWidget(f);
    QVector<fw::BoxSpec> boxes;
    // The boxes are named getkey2 to getkey11 in this order. layoutClick fills them by position,
    // so its field list has to keep the same order.
    for (const char* caption : {"形狀", "寬", "高", "顏色", "字型", "桌號", "桌名", "序號", "左", "上"})
        boxes.push_back(
            {.name = QString("getkey%1").arg(boxes.size() + 2), .caption = QString::fromUtf8(caption), .editable = true});
    layoutBoxes_.build(layoutPanel_, new QGridLayout(layoutPanel_), boxes, 1);
    layoutPanel_->hide();
    middle->addWidget(layoutPanel_);

    timer1_ = new QTimer(this);
    timer1_->setObjectName("timer1");
    // Once a minute is enough, since usedPart counts whole minutes.
    timer1_->setInterval(60 * 1000);
    // A repaint the server cannot answer stops the timer: the next click starts it again.
    fw::onAction(timer1_, &QTimer::timeout, this, [this] {
        timer1_->stop();
        endingOnFailedRead([&] {
            for (TableButton* b : buttons_) repaint(b);
            timer1_->start();
        });
    });
    modeButtons_[0]->setChecked(true);
}

// The schema call comes before the first read of the tables. The first area is then opened
// directly, because filling the list does not trigger it; without areas no buttons are drawn.
void TableMap::formInit() {
    StdForm::formInit();
    schema::ensureOrderEntryTables(database());
    areas_->clear();
    endingOnFailedRead([&] {
        areas_->addItems(tables().areas());
        if (areas_->count() > 0) showArea(areas_->itemText(0));
    });
    timer1_->start();
}

// Null when the area on screen has no button for this key; callers have to test for it.
TableButton* TableMap::button(int pkno) const { return buttons_.value(pkno); }

// Built anew for each call, so that it follows the value psqlquery has at that moment.
DiningTables TableMap::tables() { return DiningTables(TableSource{database(), psqlquery}); }

// Deletes all buttons and draws new ones, so a TableButton pointer kept across this call is no
// longer valid. Anything that must outlast a change of area has to be kept as key, number and
// area, as moveClick does.
void TableMap::showArea(const QString& area) {
    // Listed tables are keys of the area they were listed in; a pending move keeps
    // its first table, which may go to a table of another area.
    if (area != pNowareano) {
        pPklist.clear();
        paddtableno.clear();
        paddtablepk = 0;
    }
    pNowareano = area;
    qDeleteAll(buttons_);
    buttons_.clear();
    for (const TableRow& r : tables().ofArea(area)) drawTable(r);
}

// A table's button at its place: while split at its split place.
void TableMap::drawTable(const TableRow& row) {
    const int k = mapNumber(row, "pkno");
    TableButton* b = buttons_.value(k);
    if (!b) {
        b = areaButtons_ ? new AreaTableButton(k, tablectn_) : new TableButton(k, tablectn_);
        buttons_.insert(k, b);
        fw::onAction(b->execbtn, &QPushButton::clicked, this, [this, b] { endingOnFailedRead([&] { tableClick(b); }); });
    }
    const bool split = mapNumber(row, "zvmark") == 1;
    // A position or size of 0 counts as not set. The fallback then spreads the tables by key: key
    // 3 goes to 10 + 220 % 770 = 230 from the left.
    auto at = [&](const char* layout, const char* act, int fallback) {
        const Decimal v = mapDecimal(row, split ? act : layout);
        return v.isZero() ? fallback : int(v.toInt64());
    };
    b->setGeometry(at("tbleft", "actleft", 10 + 110 * (k - 1) % 770), at("tbtop", "acttop", 10), at("tbwidth", "actwidth", 100),
                   at("tbheight", "actheight", 80));
    b->prunmode = layoutMode ? 1 : 0;
    b->pbtableno.clear();
    // Painting leaves the bar and lights of a table without a seat time as they are, so a button
    // that is drawn again has to be cleared first.
    b->resetTime();
    // A split table keeps its text layout whenever the map is drawn.
    b->setCompact(split && sysmark::splitCompact() == "0");
    // The cast fits because the same areaButtons_ chose the class when the button was made.
    // Painting comes after setGeometry, since the corner radius is worked out from the size.
    if (areaButtons_) static_cast<AreaTableButton*>(b)->paintFromArea(row, tables().areaState(pNowareano, k), Clock::now());
    else b->paint(row, Clock::now());
    // Qt keeps a child hidden when it is created under a parent that is already on screen, so it
    // has to be shown explicitly.
    b->show();
}

// Refreshes the content from a new read and leaves the place alone; a table whose place changed
// needs drawTable. If the row is gone, the button stays as last painted.
void TableMap::repaint(TableButton* b) {
    const auto row = tables().byKey(pNowareano, b->ppkno);
    if (!row) return;
    if (areaButtons_)
        static_cast<AreaTableButton*>(b)->paintFromArea(*row, tables().areaState(pNowareano, b->ppkno), Clock::now());
    else b->paint(*row, Clock::now());
}

// A mode starts with nothing picked. Clearing, reserving and binding share pPklist, so keys left
// over from one mode would otherwise be carried out by the next.
void TableMap::setMode(int mode) {
    pcmdtype = mode;
    showMode();
    pPklist.clear();
    paddtableno.clear();
    paddtablepk = 0;
    poldpkno = 0;
    pOldtableno.clear();
    pOldtradeno.clear();
    pOldareano.clear();
    clearBorders();
    if (mode == 0) timer1_->start();
}

void TableMap::clearBorders() {
    for (TableButton* b : buttons_) b->setBorder(TableButton::Border::None);
}

// Goes back to ordering and restarts the minute repaint. Unlike setMode it leaves the picked
// tables and the borders as they are.
void TableMap::endOperation() {
    pcmdtype = 0;
    showMode();
    timer1_->start();
}

void TableMap::showMode() {
    for (int m = 0; m < modeButtons_.size(); ++m) modeButtons_[m]->setChecked(m == pcmdtype);
}

// The name under which this station holds the ordering mark. It has to stay the same from click to
// click, because takeOrder compares it with opuser to tell its own mark from another station's. Of
// a host name the part before '#' counts: TILL1#2 gives TILL1.
QString TableMap::station() const {
    if (sysmark::stationIdByHost() == "!") return QSysInfo::machineHostName().section('#', 0, 0).trimmed();
    return env().text("_xsysrunid").trimmed();
}

// The staff taking the order: asked in the staff dialog, or the login user's staff number.
QString TableMap::staffNumber(QString* shift) {
    if (sysmark::staffByLogin() == "0") {
        const QString name = sysmark::staffDialog() == "0" ? "class2" : "class3";
        fw::DialogSpec staff = touchDialog(name, QStringLiteral("服務人員"),
                                           {{.name = "cUserno", .caption = QStringLiteral("人員")},
                                            {.name = "cSchno", .caption = QStringLiteral("班別"), .row = 1}});
        staff.boxHeight = kTouchHeight;
        fw::DeclaredDialog d(staff, this);
        // A cancelled dialog answers an empty number, which takeOrder treats as missing staff;
        // `shift` then stays as the caller passed it.
        if (Interaction::current().exec(d, name) != QDialog::Accepted) return {};
        *shift = d.text("cSchno");
        return d.text("cUserno");
    }
    return tables().staffOf(env().text("_xnowuser"));
}

void TableMap::tableClick(TableButton* b) {
    if (areaButtons_) {
        if (b->prunmode >= 1) return layoutClick(b);
        timer1_->stop();
        // The smaller buttons list, move and take orders; the other modes only stop the timer.
        if (pcmdtype == 0) return takeAreaOrder(b);
        if (pcmdtype == 1) return listForClearing(b);
        if (pcmdtype == 3) return moveClick(b);
        return;
    }
    // Goes by the text on the button, without a new read. It stands before the timer is stopped,
    // so a refused click leaves the minute repaint running.
    if (pcmdtype != 1 && b->tbnowcond->text() == kSettled) {
        msgbox(QStringLiteral("S  請先清桌後,再行點餐!"));
        return;
    }
    if (b->prunmode >= 1) return layoutClick(b);
    timer1_->stop();
    switch (pcmdtype) {
    case 0: return takeOrder(b);
    case 1:
    case 2: return listForClearing(b);
    case 3: return moveClick(b);
    case 4: return splitClick(b);
    case 5:
    case 6: return bindClick(b);
    default: return;
    }
}

void TableMap::layoutClick(TableButton* b) {
    if (pTablesize || pTablemove) return;
    // One table at a time carries the layout border: the one clicked before, remembered in
    // pprepkno, loses it first. Its button may be gone after a change of area, hence the null
    // test.
    if (TableButton* old = button(pprepkno); old && pprepkno != 0) old->setBorder(TableButton::Border::None);
    // The smaller buttons only get the border; the boxes keep what they show.
    if (const auto row = areaButtons_ ? std::nullopt : tables().byKey(pNowareano, b->ppkno)) {
        const QStringList fields = {"tbtype",  "tbwidth",   "tbheight", "tbcolor", "tbfont",
                                    "tableno", "tablename", "pkno",     "tbleft",  "tbtop"};
        for (int i = 0; i < fields.size(); ++i) {
            // A Decimal is taken out of the variant by its type and printed by its own toString;
            // other values go through the variant's text.
            const QVariant v = row->value(fields[i]);
            layoutBoxes_.show(
                {{QString("getkey%1").arg(i + 2),
                  v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toString() : v.toString().trimmed()}});
        }
    }
    b->setBorder(TableButton::Border::Layout);
    pprepkno = b->ppkno;
}

// Passes the reserved state, the staff number, another station's mark and the settle lock before
// the dialog opens. Only the reserved table returns at once; the other refusals run on to the end,
// where the button is painted from a new read and the timer starts again.
void TableMap::takeOrder(TableButton* b) {
    // Forgets the first table of a move that was broken off, which endOperation leaves set.
    poldpkno = 0;
    if (b->pnowcond == kReserved) {
        msgbox(QStringLiteral("W本桌保留中,無法執行點餐作業!"));
        timer1_->start();
        return;
    }
    QString shift;
    const QString staff = staffNumber(&shift);
    if (staff.isEmpty()) msgbox(QStringLiteral("S 請輸入正確的資訊"));
    const QString me = station();
    const QString tableno = b->pnowtableno;
    // An early answer from the stored row; a mark of this same station does not block. takeMark
    // further down decides, because another station may set its mark in between.
    bool free = true;
    if (const auto row = tables().byNumber(pNowareano, tableno);
        row && mapNumber(*row, "opmark") == 1 && mapText(*row, "opuser") != me) {
        msgbox(QStringLiteral("S 目前此桌") + mapText(*row, "opuser") + QStringLiteral("已在點餐中"));
        free = false;
    }
    // Locally there is no settle lock.
    const bool unlocked = !psqlquery || settleLockAllows(tableno);
    if (!staff.isEmpty() && free && unlocked) {
        QString holder;
        const DiningTables::Mark mark = tables().takeMark(pNowareano, tableno, me, &holder);
        if (mark == DiningTables::Mark::HeldElsewhere) {
            msgbox(QStringLiteral("S 目前此桌") + holder + QStringLiteral("已在點餐中"));
        } else {
            if (!shift.isEmpty()) env().set("_xSchno", shift);
            // Time and area are fixed before the dialog opens. Its callback refers to these
            // locals, so the dialog must not outlive this block.
            const QString time = hhmm(Clock::now()), area = pNowareano;
            const auto row = tables().byNumber(area, tableno);
            fw::DeclaredDialog d(
                tableOrderDialog(tableno, staff, row ? mapNumber(*row, "inpeople") : 0,
                                 [&](int persons, const QString& tradeno) {
                                     return stored([&] { tables().seat(area, tableno, time, persons, tradeno); });
                                 }),
                this);
            Interaction::current().exec(d, "output4");
            // Gives back only a mark that this click took. Any other answer means the mark was not
            // set by this click, and it stays.
            if (mark == DiningTables::Mark::Taken) tables().releaseMark(pNowareano, tableno, me);
            paddmode = false;
        }
    }
    // Read again because seating changes the row. A seated table with tablebind 1 also passes its
    // new state on to the buttons of the tables bound to it.
    if (const auto row = tables().byNumber(pNowareano, tableno)) {
        b->paint(*row, Clock::now());
        if (!mapText(*row, "intime").isEmpty() && mapNumber(*row, "tablebind") == 1) refreshBound(*row);
    }
    timer1_->start();
}

// Tells whether the table may take an order. With the lock request in stextbox1 it switches the
// lock and answers from the state before: a table with paylock 1 is unlocked and the answer is
// true, an open one is locked and the answer is false. The request is cleared only after the lock
// is stored, so it counts once. Without a request a locked table is refused.
bool TableMap::settleLockAllows(const QString& tableno) {
    const auto row = tables().byNumber(pNowareano, tableno);
    const bool locked = row && mapNumber(*row, "paylock") == 1;
    const QString no = tableno.trimmed();
    if (stextbox1 == QStringLiteral("鎖定處理")) {
        // A lock the server did not take ends the click with the table and the
        // request as they were.
        tables().setSettleLock(pNowareano, tableno, !locked);
        paddlock = false;
        stextbox1.clear();
        msgbox(
            "S " + no +
            (locked ? QStringLiteral("用餐結帳鎖定已解鎖,目前可再加點餐!") : QStringLiteral("用餐結帳鎖定,目前無法再加點餐!")));
        return locked;
    }
    if (!locked) return true;
    msgbox("S " + no + QStringLiteral("目前此桌用餐結帳鎖定,無法加點餐!"));
    paddlock = false;
    return false;
}

// The tables bound to a main table show its state, seat time and time bar.
// The smaller buttons take an order without the reserved check, the ordering mark or
// the staff dialog: the login user is the staff.
void TableMap::takeAreaOrder(TableButton* b) {
    poldpkno = 0;
    const QString time = hhmm(Clock::now()), area = pNowareano, tableno = b->pnowtableno;
    const int pkno = b->ppkno;
    // Only supplies the number of persons the dialog starts with, 0 when the area has no state for
    // this table. The button is repainted from a new read afterwards, whether or not the order was
    // confirmed.
    const auto state = tables().areaState(area, pkno);
    fw::DeclaredDialog d(
        tableOrderDialog(tableno, env().text("_xnowuser").trimmed(), state ? state->persons : 0,
                         [&](int persons, const QString& tradeno) {
                             return stored([&] { tables().seatInArea(area, pkno, tableno, time, persons, tradeno); });
                         }),
        this);
    Interaction::current().exec(d, "output4");
    paddmode = false;
    repaint(b);
    timer1_->start();
}

// Paints the tables bound to `main` with its state, amount, print mark, persons and times laid
// over their own rows. intime and usetime go together so that the bar matches the main table's.
// The overlay exists only in memory: the next repaint of such a button shows its stored row again.
void TableMap::refreshBound(const TableRow& main) {
    const QString no = mapText(main, "tableno");
    for (const TableRow& r : tables().ofArea(pNowareano)) {
        if (mapText(r, "btableno") != no || mapText(r, "tableno") == no) continue;
        TableRow shown = r;
        for (const char* f : {"nowcond", "tamount", "prncond", "intime", "inpeople"}) shown.insert(f, main.value(f));
        shown.insert("usetime", main.value("usetime"));
        if (TableButton* b = button(mapNumber(r, "pkno"))) b->paint(shown, Clock::now());
    }
}

// Gathers keys as text with a comma before each, so tables 3 and 7 make ",3,7". Nothing is stored
// until complete() turns the text into numbers. Reserving adds just the clicked table, while
// clearing can bring in others.
void TableMap::listForClearing(TableButton* b) {
    b->setBorder(TableButton::Border::Chosen);
    if (pcmdtype == 2) {
        pPklist += "," + QString::number(b->ppkno);
        return;
    }
    if (listed(pPklist, b->ppkno)) {
        msgbox(say(QStringLiteral("W本桌已選入,不必重覆選取"),
                   QStringLiteral("WThis table has been selected,do not have to repeat the selected")));
        return;
    }
    pPklist += "," + QString::number(b->ppkno);
    // A bound table also brings in the bound tables whose btableno is its number, so that they are
    // cleared together. The listed() test below keeps out the clicked table itself and those
    // already picked.
    if (b->ptablebind != 1) return;
    for (const TableRow& r : tables().ofArea(pNowareano)) {
        if (mapNumber(r, "tablebind") != 1) continue;
        if (mapText(r, "btableno") != b->pnowtableno && mapText(r, "tableno") != b->pnowtableno) continue;
        const int k = mapNumber(r, "pkno");
        if (listed(pPklist, k)) continue;
        pPklist += "," + QString::number(k);
        if (TableButton* other = button(k)) other->setBorder(TableButton::Border::Chosen);
    }
}

namespace {
// moveClick compares the answer of a move with this text to put the English wording in its place.
// The swap works only while DiningTables gives exactly the same text.
const QString kNotFree = QStringLiteral("W本桌不是空桌,無法執行換桌作業,請重新點選");
}  // namespace

// The smaller buttons speak English with English texts (0/97 "!"); the others Chinese only.
QString TableMap::say(const QString& chinese, const QString& english) const {
    return areaButtons_ && sysmark::englishTexts() == "!" ? english : chinese;
}

QString TableMap::notFree() const { return say(kNotFree, "WThis table not empty table,can not perform,please choice another"); }

// A move takes two clicks, told apart by poldpkno: at 0 the click picks the table to move,
// otherwise it picks the target. The source is remembered by key, number and area and not by its
// button, which showArea deletes when the clerk goes to another area for the target.
void TableMap::moveClick(TableButton* b) {
    const auto row = tables().byKey(pNowareano, b->ppkno);
    if (poldpkno == 0) {
        auto refuse = [this](const QString& message) {
            msgbox(message);
            endOperation();
        };
        // An empty state is let through here; such a table is still refused below when no order is
        // found on it.
        const QString state = b->pnowcond;
        const bool movable =
            areaButtons_ ? state == kDining || state == QStringLiteral("Dine In") : state == kDining || state == kSettled;
        if (!state.isEmpty() && !movable)
            return refuse(say(QStringLiteral("W本桌") + state + QStringLiteral(",無法執行換桌作業!"),
                              "WThe table" + state + ",can not change table!"));
        if (b->ptablebind == 1) return refuse(QStringLiteral("W本桌已併桌,無法執行換桌作業!"));
        const QStringList orders = tables().ordersOn(b->pnowtableno);
        if (orders.isEmpty())
            return refuse(say(QStringLiteral("W本桌無點餐資料,不須執行換桌作業!"),
                              "WThis table without order item,not required to perform change table!"));
        if (row && !areaButtons_)
            if (const QString why = tables().busyReason(*row, station()); !why.isEmpty()) return refuse(why);
        poldpkno = b->ppkno;
        pOldtradeno = orders.first();
        pOldtableno = b->pnowtableno;
        pOldareano = pNowareano;
        b->setBorder(TableButton::Border::Chosen);
        return;
    }
    // Checks the target by its last painted state. The move can still answer that the table is not
    // free, and that is reported after the confirmation.
    if (!b->pnowcond.isEmpty()) {
        msgbox(notFree());
        return endOperation();
    }
    if (b->ptablebind == 1) {
        msgbox(QStringLiteral("W本桌已併桌,無法執行換桌作業,請重新點選"));
        return endOperation();
    }
    if (msgbox(say(QStringLiteral("Y確定換桌至") + b->pnowtableno + "?", "YChange table to " + b->pnowtableno + "?")) == kYes) {
        // The source is read in the area it was picked in, which need not be the one on screen. If
        // either row is gone, the table was removed in the meantime and no move is tried.
        const auto from = tables().byNumber(pOldareano, pOldtableno);
        const QString why = !from || !row  ? QStringLiteral("W桌位已撤桌,無法執行換桌作業!")
                            : areaButtons_ ? tables().moveInAreas(pOldtableno, poldpkno, b->pnowtableno, b->ppkno)
                                           : tables().move(*from, *row, station());
        if (why.isEmpty()) msgbox(say(QStringLiteral("S換桌完成!"), "SIn other tables to complete!"));
        else msgbox(why == kNotFree ? notFree() : why);
        // Keys belong to an area, so after a change of area the same key would be another table's
        // button. resetTime goes before the repaint because painting a table that is now empty
        // leaves its old bar and lights.
        if (TableButton* old = pOldareano == pNowareano ? button(poldpkno) : nullptr) {
            old->setBorder(TableButton::Border::None);
            old->resetTime();
            repaint(old);
        }
        repaint(b);
    }
    // Reached after a completed move, a refused one and a declined question alike, so the next
    // move starts again with its first table.
    poldpkno = 0;
    pOldtableno.clear();
    pOldtradeno.clear();
    pOldareano.clear();
    clearBorders();
    endOperation();
}

// One mode does both directions: a table with zvmark 1 is put back together, another one is
// divided in the dialog. The checks use a row read for this click and not the painted state. Most
// refusals end the mode.
void TableMap::splitClick(TableButton* b) {
    auto refuse = [this](const QString& message) {
        msgbox(message);
        endOperation();
    };
    const auto row = tables().byKey(pNowareano, b->ppkno);
    if (!row) return refuse(QStringLiteral("W本桌已撤桌無法執行拆桌作業,請重新選擇"));
    const QString state = mapText(*row, "nowcond");
    if (mapNumber(*row, "tablebind") == 1) return refuse(QStringLiteral("W本桌已併桌,無法再執行拆桌作業,請重新選擇"));
    if (state == kReserved) return refuse(QStringLiteral("W本桌保留中,無法執行拆桌作業,請重新選擇"));
    if (const QString why = tables().busyReason(*row, station()); !why.isEmpty()) return refuse(why);
    if (mapNumber(*row, "zvmark") == 1) {
        if (state == kDining) return refuse(QStringLiteral("W本桌用餐中,無法取消拆桌作業,請重新選擇"));
        // mpkno holds the key of the group's main table, so only a click on that one can undo the
        // split.
        if (mapNumber(*row, "mpkno") != b->ppkno) {
            msgbox(QStringLiteral("W還原拆桌請點選主桌,請重新選擇"));
            return;  // the next click may choose the main table
        }
        if (msgbox(QStringLiteral("Y確定執行還原拆桌處理?")) != kYes) return endOperation();
        QVector<int> removed;
        if (const QString why = tables().undoSplit(pNowareano, b->ppkno, station(), &removed); !why.isEmpty()) return refuse(why);
        // take() removes the entry along with handing over the pointer, so that the timer's loop
        // over buttons_ does not meet a deleted button. For a key without a button it gives null,
        // which delete accepts.
        for (int k : removed) delete buttons_.take(k);
        // drawTable and not paint, because the main table goes back from its split place to its
        // normal one.
        if (const auto back = tables().byKey(pNowareano, b->ppkno)) drawTable(*back);
        msgbox(QStringLiteral("S桌位併桌已取消完成!"));
        return endOperation();
    }
    SplitDialog d(*row, this);
    Interaction::current().exec(d, "sptable");
    pcmdtype = 0;
    showMode();
    // Closing the dialog without confirming leaves the table undivided; nothing has been written
    // up to here.
    if (d.result() != QDialog::Accepted || d.lcWork_mark == "0") {
        msgbox(QStringLiteral("W放棄拆桌作業"));
        return endOperation();
    }
    tables().split(*row, d.parts());
    // This takes in the main table, whose mpkno is its own key, and moves it to its smaller cell.
    // The new parts get their buttons here.
    for (const TableRow& r : tables().ofArea(pNowareano))
        if (mapNumber(r, "mpkno") == b->ppkno && mapNumber(r, "zvmark") == 1) drawTable(r);
    msgbox("W" + mapText(*row, "tableno") + QStringLiteral("拆桌作業完成!"));
    endOperation();
}

void TableMap::bindClick(TableButton* b) {
    const auto row = tables().byKey(pNowareano, b->ppkno);
    const QString state = b->pnowcond;
    // An empty paddtableno means this click picks the main table; later clicks add tables to it.
    // In mode 5 an added table must not be dining, while mode 6 accepts one that is. The main
    // table may be dining in both.
    const bool adding = !paddtableno.isEmpty();
    if (state == kReserved || state == kSettled || (adding && pcmdtype == 5 && state == kDining)) {
        msgbox(QStringLiteral("W本桌") + state + QStringLiteral("無法執行併桌作業,請重新選擇"));
        if (!adding) timer1_->start();
        return;
    }
    if (!row) return void(msgbox(QStringLiteral("W本桌已撤桌無法執行併桌作業,請重新選擇")));
    if (mapNumber(*row, "tablebind") == 1) return void(msgbox(QStringLiteral("W本桌已併桌,無法再執行併桌作業,請重新選擇")));
    if (!adding) {
        paddtableno = row->value("tableno").toString();
        paddtablepk = mapNumber(*row, "pkno");
        b->setBorder(TableButton::Border::Chosen);
        return;
    }
    // A table is listed once, and the main table is not listed again.
    if (b->ppkno == paddtablepk || listed(pPklist, b->ppkno)) return;
    b->setBorder(TableButton::Border::Further);
    pPklist += "," + QString::number(b->ppkno);
}

// Stores what was gathered for clearing, reserving or binding. The other modes, and binding
// without a main table, do nothing. When DiningTables answers with a reason, the mode, the list
// and the borders stay, so the clerk can go on from there.
void TableMap::complete() {
    const QVector<int> keys = keysOf(pPklist);
    QString why;
    if (pcmdtype == 1) why = tables().clear(pNowareano, keys, station());
    else if (pcmdtype == 2) why = tables().reserve(pNowareano, keys, station());
    else if ((pcmdtype == 5 || pcmdtype == 6) && paddtablepk != 0) why = tables().bind(pNowareano, paddtablepk, keys, station());
    else return;
    if (!why.isEmpty()) {
        msgbox(why);
        return;
    }
    // Comes before the reload: if showArea then fails on a server read, the mode and the lists are
    // already reset and the same tables are not carried out twice.
    setMode(0);
    showArea(pNowareano);
    timer1_->start();
}

// Has to run before a window is opened under this name. The map is created without a parent, so
// the receiver of the pointer is responsible for it.
void registerTableWindows() {
    fw::registerWindowFactory("tstablemap", [](const QVariantList& args) -> QWidget* {
        auto* w = new TableMap;
        w->open(args);
        return w;
    });
}

}  // namespace zv::orderentry
