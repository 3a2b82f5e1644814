/*
 * Draws the day grid used by the vehicle schedule, the driver schedule and the picker of free
 * vehicles, and prints the schedules. A DayGrid turns its criteria boxes into keys, has
 * fillSchedule mark the rows of a work view in the form's session, and shows them under date
 * headings. A double-click opens the document behind a mark or, in the picker, hands a free day on
 * to the rent period window. The windows share values through env(): a query leaves its start date
 * there and the span option is kept there for the print, while the picker's answer travels as
 * ldRetdate.
 */
#include "schedulewindows.h"

#include "modules/reservations/availability.h"
#include "modules/vehicles/formparts.h"

#include "framework/windows/adjustforms.h"
#include "framework/windows/criteria.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/guard.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/pickparts.h"
#include "framework/report/prtseter.h"
#include "framework/windows/querywindow.h"
#include "framework/report/reportwindow.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/windowregistry.h"

#include "services/clock.h"
#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "ui/report/dispatch.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zv::reservations {

namespace {

// The work view has a cell for each of 31 days whatever span is chosen; a shorter span only hides
// columns.
constexpr int kDays = 31;
// Indexed by the span option less one, so option 1 is 7 days, 2 is 15 and 3 is 31. The grid, the
// print headings and the adjust windows read the same table.
const int kSpans[] = {7, 15, 31};

QToolButton* textButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(caption) + 24);
    return b;
}

// Takes back the minimum width textButton gave, so that the button stays small beside its box.
QToolButton* dotsButton(QWidget* parent, const QString& name, const QString& tip) {
    QToolButton* b = textButton(parent, name, "...");
    b->setMinimumWidth(0);
    b->setToolTip(tip);
    return b;
}

// `width` limits the characters that can be typed, while the visible box stops growing at 14
// characters: a field of 25 accepts 25 but is drawn as wide as one of 14.
fw::GetKey* textBox(QWidget* parent, const QString& name, const QString& caption, int width, bool phrases) {
    auto* box = new fw::GetKey(parent, name, caption);
    box->text1()->setMaxLength(width);
    box->penablephrase = phrases;
    box->text1()->setFixedWidth(box->fontMetrics().averageCharWidth() * std::min(width, 14) + 12);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

// A code range over a register: begin blank, end the highest code on file.
fw::PChoiceW* codeRange(QWidget* parent, const QString& name, const QString& caption, const QString& picker, const QString& table,
                        const QString& key) {
    auto* range = new fw::PChoiceW(parent, name);
    range->slabel1()->setText(caption + QStringLiteral(" 從"));
    range->slabel2()->setText(QStringLiteral("至"));
    // Both boxes look up the same register with the same picker; only the end box is filled
    // beforehand.
    for (fw::BGetKey* b : {range->xbeginno(), range->xendno()}) {
        b->pshowform = picker;
        b->pshowselect = table;
        b->pshowkey = key;
        b->pdispvalue = 0;
        b->setFixedWidth(b->fontMetrics().averageCharWidth() * 12 + 12);
    }
    range->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    range->xendno()->setText(fw::extremeValue(table, key, true).toString().trimmed());
    return range;
}

// The bounds go out trimmed. A box left blank gives a blank bound, which CodeRange treats as no
// limit on that side.
CodeRange rangeOf(const fw::PChoiceW* r) { return {r->xbeginno()->text().trimmed(), r->xendno()->text().trimmed()}; }

// The month and day of a date without leading zeros.
QString monthDay(const QDate& d, const QString& separator) {
    return QString::number(d.month()) + separator + QString::number(d.day());
}

// Login on: the document's window opens only with the right to open it.
bool mayOpen(int pad, int function) {
    // Without login nobody is held back. With it, a blank right counts as granted; otherwise the
    // first character of the cell must be "1".
    if (sysmark::loginRequired() != "1") return true;
    const QString cell = env().right(pad, function);
    return cell.isEmpty() || cell.left(1) == "1";
}

}  // namespace

// ---------------------------------------------------------------- DayGrid

DayGrid::DayGrid(fw::StdForm& form, GridRole role) : QObject(&form), form_(form), role_(role) {
    // The role fixes the view and its key field together. fillSchedule is later given the kind
    // that matches them, so a new role has to be settled in both places.
    view_ = role == GridRole::Drivers ? "drvsch_tv" : "vehisch_tv";
    keyField_ = role == GridRole::Drivers ? "driverno" : "carno";
    // The picker works in its caller's session, where the rows of its last opening
    // may still be: they go, so the grid is laid out over no rows.
    if (db::Cursor* before = form_.session().cursor(view_)) before->clear();
    else form_.session().openView(view_, {}, false);
    build();
}

// The cursor is looked up by name on each call rather than kept, so no reference to it is held
// between events.
db::Cursor& DayGrid::rows() const { return form_.session().at(view_); }

// Builds the controls from top to bottom. The order matters at the end: setHeadings reads the
// start date and the span and binds the grid, so those three must exist before it runs.
void DayGrid::build() {
    QWidget* f1 = form_.form1();
    auto* layout = new QVBoxLayout(f1);
    layout->setContentsMargins(8, 6, 8, 6);
    // The criteria in rows of their own width, left-aligned.
    auto addRow = [layout](std::initializer_list<QWidget*> widgets) {
        // The stretch is the last item of the row. Code that adds widgets later inserts them at
        // count() - 1, just before it, to keep the row left-aligned.
        auto* row = new QHBoxLayout;
        for (QWidget* w : widgets) row->addWidget(w);
        row->addStretch(1);
        layout->addLayout(row);
        return row;
    };
    if (role_ == GridRole::Drivers)
        keys_ = codeRange(f1, "Pchoice_w1", QStringLiteral("司機代號"), "seekdriver", "driver", "driverno");
    else keys_ = codeRange(f1, "Pchoice_w1", QStringLiteral("車牌號碼"), "seekctmr", "ctmr", "carno");
    // A "..." button behind each of the two boxes.
    auto* rangeLayout = static_cast<QHBoxLayout*>(keys_->layout());
    // The box's index is asked for anew in each round, so the button put in behind the begin box
    // does not shift the place of the second one.
    for (bool end : {false, true}) {
        QToolButton* dots =
            dotsButton(f1, end ? "Command12" : "Command11",
                       role_ == GridRole::Drivers ? QStringLiteral("司機資料查詢") : QStringLiteral("客戶資料查詢"));
        connect(dots, &QToolButton::clicked, this,
                [this, end] { fw::guarded(&form_, form_.windowTitle(), [this, end] { queryKey(keys_, end); }); });
        rangeLayout->insertWidget(rangeLayout->indexOf(end ? keys_->xendno() : keys_->xbeginno()) + 1, dots);
    }
    addRow({keys_});
    // The picker has no department boxes, since a vehicle booked by another department is just as
    // unavailable. Code shared by the roles must test departments_ before using it.
    if (role_ != GridRole::Availability) {
        departments_ = codeRange(f1, "Pchoice_w2", QStringLiteral("部門代號"), "seekdept", "dept", "deptno");
        addRow({departments_});
    }
    if (role_ == GridRole::Drivers) {
        texts_ = {textBox(f1, "Getkey1", QStringLiteral("司機名稱"), 20, false),
                  textBox(f1, "Getkey2", QStringLiteral("電　　話"), 20, false),
                  textBox(f1, "Getkey3", QStringLiteral("行　　動"), 20, false)};
        addRow({texts_[0], texts_[1], texts_[2]});
    } else {
        auto* heading = new QLabel(QStringLiteral("車輛類別 (參考車籍資料)"), f1);
        heading->setObjectName("Label1");
        addRow({heading});
        texts_ = {textBox(f1, "Getkey1", QStringLiteral("類　別"), 20, true),
                  textBox(f1, "Getkey2", QStringLiteral("車　型"), 20, true),
                  textBox(f1, "Getkey3", QStringLiteral("廠　牌"), 25, true),
                  textBox(f1, "Getkey4", QStringLiteral("排氣量"), 20, true)};
        const QString tips[] = {QStringLiteral("查詢車輛種類"), QStringLiteral("查詢車型"), QStringLiteral("查詢車輛廠牌")};
        QHBoxLayout* row = addRow({});
        for (int i = 0; i < 4; ++i) {
            row->insertWidget(row->count() - 1, texts_[i]);
            // The engine size has no list to pick from: `tips` here and `kinds` in pickAttribute
            // hold three entries, so index 3 must not reach either of them.
            if (i == 3) continue;
            QToolButton* pick = dotsButton(f1, QString("Command%1").arg(21 + i), tips[i]);
            connect(pick, &QToolButton::clicked, this,
                    [this, i] { fw::guarded(&form_, form_.windowTitle(), [this, i] { pickAttribute(i); }); });
            row->insertWidget(row->count() - 1, pick);
            row->insertSpacing(row->count() - 1, 12);
        }
    }
    start_ = new fw::GetKey(f1, "Getkey9", QStringLiteral("今天日期"));
    start_->penablecalendar = true;
    // The working date of the environment goes before the clock's date; the clock serves only when
    // no valid working date is set.
    start_->text1()->showValue(env().date("_xtoday").isValid() ? env().date("_xtoday") : Clock::today());
    start_->text1()->setFixedWidth(start_->fontMetrics().averageCharWidth() * 12 + 12);
    start_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(start_->text1(), &QLineEdit::editingFinished, this,
            [this] { fw::guarded(&form_, form_.windowTitle(), [this] { startDateLeft(); }); });
    span_ = new fw::OpKey(f1, "Opkey1");
    span_->setTitle(QStringLiteral("查詢天數"));
    span_->setOptions({QStringLiteral("7天"), QStringLiteral("15天"), QStringLiteral("31天")});
    // Option 3, the 31 days, is set before the buttons are connected, so that showSpan is not
    // called while there is no grid yet.
    span_->setValue(3);
    for (QRadioButton* button : span_->findChildren<QRadioButton*>())
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            // A change of option toggles two buttons, one off and one on; only the one switched on
            // needs to act.
            if (on) showSpan();
        });
    addRow({start_, span_});

    grid_ = new fw::CursorGrid(f1, "Grid1");
    grid_->setMinimumHeight(grid_->verticalHeader()->defaultSectionSize() * 12);
    grid_->horizontalHeader()->setStyleSheet("QHeaderView::section { padding: 0px 1px; }");
    layout->addWidget(grid_, 1);
    connect(grid_, &QTableView::doubleClicked, this, [this](const QModelIndex& at) {
        // firstDay counts columns from 1, the view's index from 0. For drivers column index 2
        // gives 2 + 2 - 3 = day 1; for vehicles index 1 gives 1 + 2 - 2 = day 1. The code and name
        // columns give a day below 1 and are ignored.
        const int firstDay = role_ == GridRole::Drivers ? 3 : 2;
        const int day = at.column() + 2 - firstDay;
        if (day < 1 || day > kDays) return;
        // The view counts rows from 0 and the cursor counts records from 1, hence the added one.
        fw::guarded(&form_, form_.windowTitle(), [this, row = at.row() + 1, day] { dayClicked(row, day); });
    });
    auto* bottom = new QHBoxLayout;
    auto* legend = new QLabel(
        role_ == GridRole::Availability ? QStringLiteral("☆=已預約★=已出租") : QStringLiteral("☆=已預約  ★=已出租"), f1);
    legend->setObjectName("Label9");
    bottom->addWidget(legend);
    bottom->addStretch();
    query_ = textButton(f1, "Command1", QStringLiteral("查詢預約"));
    bottom->addWidget(query_);
    connect(query_, &QToolButton::clicked, this, [this] { fw::guarded(&form_, form_.windowTitle(), [this] { runQuery(); }); });
    if (role_ != GridRole::Availability) {
        print_ = textButton(f1, "Command2", QStringLiteral("列印預約"));
        bottom->addWidget(print_);
    }
    close_ = textButton(f1, "Command3", QStringLiteral("結束作業"));
    bottom->addWidget(close_);
    layout->addLayout(bottom);
    setHeadings();
}

QDate DayGrid::startDate() const { return start_->text1()->value().toDate(); }

// The option is clamped to 1 to 3 before it is used as an index, so a group with nothing chosen
// (0) counts as 7 days instead of reading outside the table.
int DayGrid::span() const { return kSpans[std::clamp(span_->value(), 1, 3) - 1]; }

QString DayGrid::heading(int day) const {
    // The vehicle schedule joins with "/" always; the picker with "." when dates
    // are written with dots (setting 1/31 "0"), the driver schedule too once its
    // start date box was left.
    const bool dots =
        sysmark::dateOrder() == "0" && (role_ == GridRole::Availability || (role_ == GridRole::Drivers && startLeft_));
    // Month and day stand without leading zeros: the fifth of March is "3/5", or "3.5" with dots.
    return monthDay(dayDate(day), dots ? "." : "/");
}

// Fixes the start date the grid stands for, then rebuilds the columns if their headings differ. A
// blank or invalid start box is taken as today, and runQuery reads that result from shownStart_.
void DayGrid::setHeadings() {
    const QDate typed = startDate();
    shownStart_ = typed.isValid() ? typed : Clock::today();
    // The grid is bound again only when a heading changes.
    const QString headings = heading(1) + " " + heading(kDays);
    // The first and last headings stand for all 31. A leap year shows in the last one: from 2/1 it
    // reads 3/2 in a leap year and 3/3 otherwise. The joined text holds at least a space, so it
    // never equals an empty boundHeadings_.
    if (headings == boundHeadings_) return;
    boundHeadings_ = headings;
    QVector<fw::ColumnSpec> columns;
    columns << fw::ColumnSpec{keyField_, role_ == GridRole::Drivers ? QStringLiteral("司機代號") : QStringLiteral("車牌號碼"),
                              10};
    if (role_ == GridRole::Drivers) {
        fw::ColumnSpec name{"drname", QStringLiteral("名稱"), 10};
        // The name is looked up in the driver register when the cell is shown, not read from the
        // row. The statement is a kept one, so the text is copied out before the reset ends its
        // read. An unknown driver shows a blank.
        name.shown = [](const db::Cursor& r) -> QVariant {
            db::Statement& s = Runtime::instance().database()->cached("SELECT drname FROM st.driver WHERE driverno = ? LIMIT 1");
            s.bind(1, r.text("driverno"));
            const QString found = s.step() ? s.column(0).toString() : QString();
            s.reset();
            return found;
        };
        columns << name;
    }
    for (int n = 1; n <= kDays; ++n) columns << fw::ColumnSpec{"sec" + QString::number(n), heading(n), 4};
    grid_->bind(view_, columns);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every day column as wide as its widest heading, so that 31 days fit beside
    // the codes on a laptop's screen.
    const int cell = grid_->fontMetrics().horizontalAdvance("12/31") + 4;
    grid_->horizontalHeader()->setMinimumSectionSize(cell);
    grid_->horizontalHeader()->setStretchLastSection(false);
    grid_->setColumnWidth(0, grid_->fontMetrics().horizontalAdvance("WWW-00000") + 8);
    if (role_ == GridRole::Drivers)
        grid_->setColumnWidth(1, grid_->fontMetrics().horizontalAdvance(QStringLiteral("名稱名稱名")) + 8);
    // The day columns are the last 31, counted from the end so that one formula serves both
    // layouts: day 1 is index 32 - 31 = 1 for vehicles and 33 - 31 = 2 for drivers.
    for (int n = 1; n <= kDays; ++n) grid_->setColumnWidth(columns.size() - kDays + n - 1, cell);
    // The window opens wide enough to show every day column.
    // (The row header is measured before it has rows: room for a mark and a
    // scroll bar is added.)
    int full = 2 * grid_->fontMetrics().averageCharWidth() + 2 * grid_->verticalScrollBar()->sizeHint().width() +
               2 * grid_->frameWidth();
    for (int i = 0; i < grid_->columns(); ++i) full += grid_->columnWidth(i);
    // The width asked for stops at 1330 pixels; a wider grid has to scroll.
    grid_->setMinimumWidth(std::min(full, 1330));
    // This comes after the widths are added up, because Qt reports a hidden column as 0 wide.
    showSpan();
}

// Hides the day columns past the span without touching the rows. With 7 days the drivers' grid
// keeps columns 2 to 8 and hides 9 to 32.
void DayGrid::showSpan() {
    const int first = role_ == GridRole::Drivers ? 2 : 1;
    for (int n = 1; n <= kDays; ++n) grid_->setColumnHidden(first + n - 1, n > span());
}

// Runs when the start box is left, whether or not the date changed. The grid stays empty until the
// next query.
void DayGrid::startDateLeft() {
    startLeft_ = true;
    // Marks of an earlier start date never stand under the new headings (the
    // picker too, so that a blank cell is a free day of its heading).
    rows().clear();
    setHeadings();
    env().set("lnOpkey1", span_->value());
    grid_->reload();
}

// Reads the criteria, finds the keys in the register, then has the rows made and marked. Vehicles
// or drivers without any document still get a row, since the keys do not come from the documents.
void DayGrid::runQuery() {
    // The box being typed in has to hand over its value before the criteria are read. If it
    // cannot, the query stops here and the old rows stay.
    if (!fw::commitFocusedInput(&form_)) return;
    rows().clear();
    setHeadings();
    // Taken after setHeadings, which has replaced a blank date by today. Marks and headings
    // therefore count from the same day.
    const QDate start = shownStart_;
    QStringList keys;
    auto text = [this](int i) { return texts_[i]->text1()->text().trimmed(); };
    if (role_ == GridRole::Drivers) {
        keys = scheduleDrivers(form_.database(), {rangeOf(keys_), text(0), text(1), text(2)});
    } else {
        keys = scheduleVehicles(form_.database(), {rangeOf(keys_), text(0), text(1), text(2), text(3)});
        if (role_ == GridRole::Vehicles)
            for (const auto& [name, i] : {std::pair{"lcCkdname", 0}, {"lcCarsize", 1}, {"lcCarbrand", 2}, {"lcCarcap", 3}})
                env().set(name, text(i));
    }
    ScheduleQuery q{.start = start, .span = span()};
    // An unset range makes fillSchedule count every department, which is what the picker needs.
    if (departments_) q.departments = rangeOf(departments_);
    // A vehicle not yet back is held for the whole grid. With a working date and start of 6/10, a
    // rental from 6/1 due on 6/8 and still out marks days 1 to 31, so dayClicked offers none of
    // them.
    if (role_ == GridRole::Availability)
        q.holdUnreturned = env().date("_xtoday").isValid() ? env().date("_xtoday") : Clock::today();
    // The schedules leave their criteria for the print, which takes its first heading from
    // ldBdate. ldEdate is start plus span, the same end that fillSchedule uses. The picker has no
    // print and must not reach this block, as departments_ is not built for it.
    if (role_ != GridRole::Availability) {
        const bool drivers = role_ == GridRole::Drivers;
        env().set(drivers ? "lcBdriverno" : "lcBcarno", rangeOf(keys_).from);
        env().set(drivers ? "lcEdriverno" : "lcEcarno", rangeOf(keys_).to);
        env().set("lcBdeptno", rangeOf(departments_).from);
        env().set("lcEdeptno", rangeOf(departments_).to);
        env().set("ldBdate", start);
        env().set("ldEdate", start.addDays(span()));
    }
    fillSchedule(form_.database(), rows(), role_ == GridRole::Drivers ? ScheduleKind::Drivers : ScheduleKind::Vehicles, keys, q);
    // The rows were changed behind the view, so it is told to read them again.
    grid_->reload();
}

// The roles treat a cell in opposite ways: the picker reacts only to a blank one, the schedules
// only to a marked one. `row` and `day` both count from 1.
void DayGrid::dayClicked(int row, int day) {
    db::Cursor& r = rows();
    // The grid may have been emptied by a new start date, so the row is checked against the cursor
    // before moving to it.
    if (row < 1 || row > r.count()) return;
    r.go(row);
    const QString cell = r.text("sec" + QString::number(day)).trimmed();
    const QDate date = dayDate(day);
    const QString key = r.text(keyField_).trimmed();
    if (role_ == GridRole::Availability) {
        if (cell.isEmpty()) emit freeDayPicked(key, date);
        return;
    }
    if (cell.isEmpty()) return;
    env().set("lcSecno", cell);
    env().set("lnNowRecno", row);
    env().set("lcMd", heading(day));
    // Rentals are marked after reservations and overwrite their cells, so a day covered by both
    // shows the rental's mark and leads to the rental.
    if (cell == kReservedMark) openDocuments(false, key, date);
    else if (cell == kRentedMark) openDocuments(true, key, date);
}

// Finds the documents of the key that cover the day and opens one. A single match opens directly,
// several go through a result list, and none opens nothing.
void DayGrid::openDocuments(bool rentals, const QString& key, const QDate& day) {
    const int pad = rentals ? 2 : 1;
    if (!mayOpen(pad, 1)) {
        msgbox(QStringLiteral("S 使用權限不足,不可使用此功能"));
        return;
    }
    const QString table = rentals ? "routp" : "rsalc";
    const QString number = rentals ? "tradeno" : "rsalcno";
    // Both ends count: a document from 6/3 to 6/5 is found from a click on 6/3, 6/4 or 6/5.
    fw::RowQuery q{.table = table,
                   .where = {{fw::Match::Equals, keyField_, key},
                             {fw::Match::AtMost, "rentdate", day},
                             {fw::Match::AtLeast, "retdate", day}},
                   .order = {"rentdate"}};
    db::DataSession& s = form_.session();
    db::DataSession::SelectGuard back(s);
    const QString alias = tempfile("C");
    db::Cursor& found = s.add(fw::selectRows(alias, q));
    QString chosen;
    if (found.count() == 1) {
        chosen = found.text(number).trimmed();
    } else if (found.count() > 1) {
        // The result list is not told which cursor to show, so the found rows are made the
        // selected one first.
        s.select(alias);
        found.goTop();
        chosen = fw::runResultList(rentals ? "lookroutp" : "lookrsalc", &form_).trimmed();
    }
    // The number has been copied into `chosen`, so the temporary rows can go before the document's
    // window opens.
    s.close(alias);
    if (chosen.isEmpty() || chosen == fw::kNoShow) return;
    fw::openWindow(table, {pad, 1, chosen});
}

void DayGrid::pickAttribute(int which) {
    // In the order of the boxes, so `which` indexes both this table and texts_.
    const vehicles::Criterion kinds[] = {vehicles::Criterion::Kind, vehicles::Criterion::Model, vehicles::Criterion::Brand};
    // The model list offers the models of the brand box's brand on.
    const QString typed = texts_[which == 0 ? 0 : 2]->text1()->text();
    fw::GetKey* target = texts_[which];
    vehicles::pickFromList(form_, vehicles::criterionList(kinds[which]), typed,
                           [target](const QString& answer, db::Cursor&) { target->text1()->setText(answer.trimmed()); });
}

// The query window answers through an environment variable, not a return value. `end` tells which
// of the two boxes takes the answer.
void DayGrid::queryKey(fw::PChoiceW* range, bool end) {
    const QString variable = role_ == GridRole::Drivers ? "cDriverno" : "cCarno";
    // Blanked first, so that an answer left from an earlier query is not taken for a new one. When
    // it stays blank, the box keeps its text.
    env().set(variable, QString(10, ' '));
    fw::runQuery(role_ == GridRole::Drivers ? "driversfmt" : "ctmrsfmt", &form_);
    const QString answer = env().text(variable).trimmed();
    if (!answer.isEmpty()) (end ? range->xendno() : range->xbeginno())->setText(answer);
}

// ---------------------------------------------------------------- schedules

ScheduleForm::ScheduleForm(GridRole role)
    : StdForm("stdforms", role == GridRole::Drivers ? QStringLiteral("司機排程查詢系統") : QStringLiteral("車輛排程查詢系統"),
              true),
      role_(role),
      grid_(new DayGrid(*this, role)) {
    setObjectName(role == GridRole::Drivers ? "drvsch" : "vehisch");
    // Gives the print a span option even if no query or start date has stored one yet.
    env().set("lnOpkey1", grid_->spanGroup()->value());
    connect(grid_->printButton(), &QToolButton::clicked, this, [this] { fw::guarded(this, windowTitle(), [this] { print(); }); });
    connect(grid_->closeButton(), &QToolButton::clicked, this, [this] { release(); });
    setCondflag(fw::kEditing);
    resize(sizeHint().width(), 620);
}

// Stores the span option again, because switching the span buttons only hides columns and does not
// write it. The print window also gets the rights of this schedule.
void ScheduleForm::print() {
    env().set("lnOpkey1", grid_->spanGroup()->value());
    // The print works on this window's rows.
    const fw::SessionScope back;
    Runtime::instance().setCurrentSession(&session());
    SchedulePrint w(role_, pUserright, this);
    Interaction::current().exec(w, role_ == GridRole::Drivers ? "pdrvsch" : "pvehisch");
}

namespace {
// The span option the print window reads (numbers come back as decimals).
int spanOption() { return int(std::clamp<std::int64_t>(env().number("lnOpkey1").toInt64(), 1, 3)); }
}  // namespace

// One report layout per span: for vehicles option 1 gives rpvehisch, 2 gives rpvehisch1 and 3
// gives rpvehisch2. Options outside 1 to 3 fall to the nearest one.
QString scheduleLayout(GridRole role, int spanOption) {
    const QString base = role == GridRole::Drivers ? "rpdrvsch" : "rpvehisch";
    return spanOption <= 1 ? base : base + QString::number(std::min(spanOption, 3) - 1);
}

int headingCount(int spanOption) { return kSpans[std::clamp(spanOption, 1, 3) - 1]; }

SchedulePrint::SchedulePrint(GridRole role, const QString& rights, QWidget* parent)
    : PickWindow(role == GridRole::Drivers ? "pdrvsch" : "pvehisch",
                 role == GridRole::Drivers ? QStringLiteral("司機排程列印") : QStringLiteral("車量排程列印"), false, parent),
      role_(role) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    fw::StdForm* f = form();
    // The schedule's own rights: the bar hides what they deny, its adjust and
    // export buttons too.
    f->pUserright = rights.trimmed().isEmpty() ? QStringLiteral("1111111111") : rights;
    auto* layout = new QVBoxLayout(form1());
    layout->setContentsMargins(14, 10, 14, 10);
    auto* bar = new fw::Prtseter(form1());
    // The bar is given the layout of the span option in force when the window is built; run reads
    // the option again for the printing itself.
    bar->reportLayout = scheduleLayout(role, spanOption());
    bar->setRunHandler([this](int mode, int first, int last, const QString& program) { run(mode, first, last, program); });
    layout->addWidget(bar);
    connect(f, &fw::StdForm::released, this, [this] { finish(); });
    f->setCondflag(fw::kEditing);
    // Has to follow the setting of pUserright above, since the bar hides its buttons by those
    // rights.
    bar->applyRights();
    adjustSize();
}

// Puts the day headings into the environment, copies the schedule rows into a temporary cursor and
// prints that copy, so the report does not work on the grid's own rows.
void SchedulePrint::run(int mode, int firstPage, int lastPage, const QString& exportProgram) {
    const int option = spanOption();
    // Before the first query: the headings from today over no rows.
    if (!env().date("ldBdate").isValid())
        env().set("ldBdate", env().date("_xtoday").isValid() ? env().date("_xtoday") : Clock::today());
    const QDate start = env().date("ldBdate");
    // One heading per day of the span, always with "/" whatever the grid shows: from 6/29,
    // ldHdate1 is "6/29" and ldHdate3 is "7/1".
    for (int n = 1; n <= headingCount(option); ++n)
        env().set("ldHdate" + QString::number(n), monthDay(start.addDays(n - 1), "/"));
    db::DataSession& s = form()->session();
    db::Cursor* rows = s.cursor(role_ == GridRole::Drivers ? "drvsch_tv" : "vehisch_tv");
    db::DataSession::SelectGuard guard(s);
    const QString alias = tempfile("F");
    // Without a schedule view in the session the copy has neither fields nor rows, and the print
    // still runs.
    auto copy = std::make_unique<db::Cursor>(alias, rows ? rows->fields() : QVector<db::FieldDef>{});
    if (rows) {
        // Copying moves the current record, so its number is kept and gone back to afterwards.
        // Zero stands for a cursor already past its end, where the loop leaves it anyway.
        const int at = rows->eof() ? 0 : rows->recno();
        for (rows->goTop(); !rows->eof(); rows->skip()) {
            copy->append();
            for (const db::FieldDef& fd : rows->fields()) copy->setValue(fd.name, rows->value(fd.name));
        }
        if (at > 0) rows->go(at);
    }
    // The session owns the copy from here on and `copy` is empty, so the rows are reached by their
    // alias.
    s.add(std::move(copy));
    fw::printCursor(s, alias, mode, scheduleLayout(role_, option), firstPage, lastPage, exportProgram);
    s.close(alias);
}

// ---------------------------------------------------------------- availability

AvailabilityPicker::AvailabilityPicker(QWidget* parent)
    : PickWindow("rentcar", QStringLiteral("可租車輛查詢系統"), false, parent),
      grid_(new DayGrid(*form(), GridRole::Availability)) {
    // An invalid ldRetdate means that nothing was picked. It is cleared before anything else, so a
    // date left from an earlier picking cannot pass as this window's answer.
    env().set("ldRetdate", QDate());
    connect(grid_, &DayGrid::freeDayPicked, this, &AvailabilityPicker::picked);
    connect(grid_->closeButton(), &QToolButton::clicked, this, [this] {
        env().set("ldRetdate", QDate());
        finish();
    });
    form()->setCondflag(fw::kEditing);
    resize(sizeHint().width(), 600);
    // The picker shows its rows at once, with the default criteria: vehicles up to the highest
    // plate, 31 days from the working date.
    grid_->runQuery();
}

QVariant AvailabilityPicker::answer() const { return env().date("ldRetdate"); }

// Passes vehicle and rent date to the period window through the environment and closes the picker
// whatever comes back. As lcCarno and ldRentdate are written before the user confirms, only a
// valid ldRetdate shows that they count. An answer that is no date becomes an invalid one.
void AvailabilityPicker::picked(const QString& carno, const QDate& day) {
    env().set("ldRentdate", day);
    env().set("lcCarno", carno);
    const QVariant back = fw::runPick("rentrange", {}, this);
    env().set("ldRetdate", back.toDate());
    finish();
}

// Builds the window that asks for the return date. Vehicle and rent date come from the
// environment, where AvailabilityPicker::picked has just put them, and are shown read-only; the
// arguments are not used.
std::unique_ptr<fw::PickWindow> makeRentRange(const QVariantList&, QWidget* parent) {
    auto w = std::make_unique<fw::PickWindow>("rentrange", QStringLiteral("租車期間"), false, parent);
    fw::StdForm* f = w->form();
    auto* grid = new QGridLayout(w->form1());
    const QString carno = env().text("lcCarno").trimmed();
    const QDate rentdate = env().date("ldRentdate");
    auto* car = new fw::GetKey(w->form1(), "Getkey1", QStringLiteral("車牌號碼"));
    car->text1()->setText(carno);
    car->text1()->pshowonly = true;
    grid->addWidget(car, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("出租期間"), w->form1()), 1, 0);
    auto* from = new fw::STextBox(w->form1(), "Stextbox1");
    from->showValue(rentdate);
    from->pshowonly = true;
    auto* to = new fw::STextBox(w->form1(), "Stextbox2");
    to->penablecalendar = true;
    // The return date starts as the rent date, which proposes a rental of one day.
    to->showValue(rentdate);
    auto* period = new QHBoxLayout;
    period->addWidget(from);
    period->addWidget(new QLabel(QStringLiteral("～"), w->form1()));
    period->addWidget(to);
    grid->addLayout(period, 1, 1, 1, 2);
    // The handlers keep a plain pointer, since the window owns the buttons that call them and goes
    // to the caller as a unique_ptr.
    fw::PickWindow* dialog = w.get();
    auto answer = std::make_shared<QDate>();
    grid->addLayout(fw::confirmAndQuit(
                        w->form1(), dialog,
                        [f, dialog, to, carno, rentdate] {
                            const QDate back = to->value().toDate();
                            if (back.isValid() && back >= rentdate) {
                                const QDate today = env().date("_xtoday").isValid() ? env().date("_xtoday") : Clock::today();
                                const QStringList taken = reservations::periodTaken(f->database(), carno, rentdate, back, today);
                                // On a clash the window names the documents and stays open, so
                                // that another return date can be entered.
                                if (!taken.isEmpty()) {
                                    msgbox(QStringLiteral("S 此期間車輛已被預約或出租: ") + taken.join(","));
                                    return;
                                }
                            }
                            // The date is handed back as ISO text, which QVariant turns into a
                            // date again in picked; a blank box gives blank text and so an invalid
                            // date.
                            f->pKeyvalue = back.isValid() ? back.toString(Qt::ISODate) : QString();
                            dialog->finish();
                        },
                        [f, dialog] {
                            f->pKeyvalue.clear();
                            dialog->finish();
                        }),
                    2, 0, 1, 3);
    // Blank until confirmed, so closing the window in another way leaves no date behind.
    f->pKeyvalue.clear();
    f->setCondflag(fw::kEditing);
    return w;
}

// Makes the windows known by name. This has to run before anything asks for "vehisch", "drvsch" or
// "rentcar", and "rentcar" itself needs "rentrange" for its second step.
void registerScheduleWindows() {
    // The adjust windows of the two prints: a choice of the three span layouts.
    const QStringList options{QStringLiteral("報表格式調整(Report)"), QStringLiteral("欄位名稱調整(Screen)"),
                              QStringLiteral("匯出程式調整(Export)")};
    for (GridRole role : {GridRole::Vehicles, GridRole::Drivers}) {
        QVector<fw::AdjustLayout> layouts;
        for (int option = 1; option <= 3; ++option)
            layouts.push_back({QString::number(headingCount(option)) + QStringLiteral("天"), scheduleLayout(role, option)});
        fw::registerAdjustWindow(
            {role == GridRole::Drivers ? "scr_pdrvsch" : "scr_pvehisch", QStringLiteral("調整處理視窗"), options, true, layouts});
    }
    // The handler copies the role, because it is called long after the loop variable is gone.
    for (GridRole role : {GridRole::Vehicles, GridRole::Drivers})
        fw::registerWindowFactory(role == GridRole::Drivers ? "drvsch" : "vehisch", [role](const QVariantList& args) -> QWidget* {
            // A third argument of 1 opens the schedule as a modal window; a missing one or any
            // other value opens it normally.
            const bool modal = args.size() >= 3 && args[2].canConvert<int>() && args[2].toInt() == 1;
            return fw::openWindowSet(new ScheduleForm(role), args, modal);
        });
    fw::registerPicker("rentcar", [](const QVariantList&, QWidget* parent) -> std::unique_ptr<fw::PickWindow> {
        return std::make_unique<AvailabilityPicker>(parent);
    });
    fw::registerPicker("rentrange", [](const QVariantList& args, QWidget* parent) -> std::unique_ptr<fw::PickWindow> {
        return makeRentRange(args, parent);
    });
}

}  // namespace zv::reservations
