/*
 * Runs modal list windows over a work view and the quick edit of a to-do item. A BoardSpec
 * describes a board: the constructor makes one box per criterion, criteriaQuery turns the filled
 * boxes into conditions, and query restarts the paged list with them. The list's cursor lives in
 * the session under the view's name, where the grid, the board and the quick edit find it. A click
 * in the first column opens the quick edit on the current row, and the list is queried again when
 * that returns.
 */
#include "board.h"

#include "messages.h"

#include "framework/document/docparts.h"
#include "framework/controls/windowregistry.h"
#include "framework/report/reportwindow.h"
#include "framework/document/boxwindow.h"
#include "framework/controls/guard.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "services/interaction.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace zv::communication {

namespace {

// A blank code returns at once without a query. For a code not on file the field list comes back
// empty, and value(0) then yields an empty text instead of failing.
QString staffName(const QString& code) {
    if (code.trimmed().isEmpty()) return {};
    return fw::recordFields(*Runtime::instance().database(), "sales", {"salesno"}, {code}, {"salesname"}).value(0).toString();
}

fw::ColumnSpec staffColumn(const QString& field, const QString& caption) {
    // The suffix keeps the column's name apart from the stored field, which holds the code. The
    // lambda copies the field name because it is called long after this function has returned.
    fw::ColumnSpec c{field + "_name", caption, 7};
    c.shown = [field](const db::Cursor& row) { return QVariant(staffName(row.text(field))); };
    return c;
}

// The first `n` characters of a memo.
fw::ColumnSpec memoHead(const QString& field, const QString& caption, int n) {
    // For wkmemo and 100 the column is called wkmemo_head and shows at most 100 characters; a
    // shorter memo is shown whole.
    fw::ColumnSpec c{field + "_head", caption, 30};
    c.shown = [field, n](const db::Cursor& row) { return QVariant(row.text(field).left(n)); };
    return c;
}

const QString kTodoList = QStringLiteral("wkmsg_tv");

// The okmark column has to stay first, because BoardWindow opens the quick edit on a click in
// column 0. The quick edit's name here is also the one registerBoard registers the picker under.
BoardSpec todoBoard() {
    return {.name = "wkregistry",
            .caption = QStringLiteral("待辦事項查詢系統"),
            .view = kTodoList,
            .columns = {{.field = "okmark", .caption = QStringLiteral("結案"), .width = 4, .check = true},
                        {"msgtype", QStringLiteral("處理狀況"), 8},
                        {"tradedate", QStringLiteral("日    期"), 9},
                        {"tradetime", QStringLiteral("時間"), 7},
                        {"tradeno", QStringLiteral("待辦單號"), 10},
                        staffColumn("tsalesno", QStringLiteral("建檔人員")),
                        staffColumn("salesno", QStringLiteral("處理人員")),
                        {"wksub", QStringLiteral("待辦主旨"), 22},
                        memoHead("wkmemo", QStringLiteral("待辦內容"), 100)},
            .criteria = {{BoardCriterion::Staff, QStringLiteral("處理人員"), "salesno"},
                         {BoardCriterion::Contains, QStringLiteral("待辦主旨"), "wksub"},
                         {BoardCriterion::Contains, QStringLiteral("待辦類別"), "kindno"},
                         {BoardCriterion::Days, QStringLiteral("查詢天數"), "tradedate"}},
            .colour = [](const db::Cursor& row) { return urgencyColour(row.integer("impmark")); },
            .quickEdit = "newwkmsg"};
}

// The quick edit of a to-do item on the board's current row: "存檔" writes the
// item's fields back, "取消" drops the row from the list.
class TodoQuickEdit : public fw::BoxWindow {
public:
    // The boxes are bound to fields of the board's cursor by names such as "wkmsg_tv.tradeno", so
    // that cursor must be open, with the wanted row current, before this window is built.
    explicit TodoQuickEdit(QWidget* parent) : BoxWindow("newsvevent", QStringLiteral("待辦事項建立系統"), parent) {
        auto f = [](const char* field) { return kTodoList + "." + field; };
        box("Text1", QStringLiteral("待辦單號"), 20, false, false, f("tradeno"));
        box("Text2", QStringLiteral("建檔日期"), 10, false, false, f("tradedate"));
        box("Text3", QStringLiteral("建檔時間"), 15, false, false, f("tradetime"));
        box("Text4", QStringLiteral("待辦類別"), 30, true, false, f("kindno"));
        box("Text5", QStringLiteral("待辦主旨"), 60, true, false, f("wksub"));
        staffBox("Fgetkey1", QStringLiteral("建檔人員"), f("tsalesno"));
        staffBox("Fgetkey2", QStringLiteral("處理人員"), f("salesno"));
        staffBox("Fgetkey3", QStringLiteral("轉交人員"), f("chsalesno"));
        spin("Spin1", QStringLiteral("急迫度"), f("impmark"), 9);
        // Dates and times are collected in step, so that equal positions belong together: Text6
        // with Text7, Text8 with Text9, Text11 with Text12. A new date box needs its time box
        // added at the same position.
        QList<QLineEdit*> dates, times;
        dates << dateBox("Text6", QStringLiteral("預計完成"), f("pshipdate"));
        times << box("Text7", QStringLiteral("預計時間"), 15, true, false, f("pshiptime"));
        dates << dateBox("Text8", QStringLiteral("接單日期"), f("rcdate"));
        times << box("Text9", QStringLiteral("接單時間"), 15, true, false, f("rctime"));
        box("Text10", QStringLiteral("處理狀況"), 30, true, false, f("msgtype"));
        check("Check1", QStringLiteral("已結案"), f("okmark"));
        dates << dateBox("Text11", QStringLiteral("結案日期"), f("okdate"));
        times << box("Text12", QStringLiteral("結案時間"), 15, true, false, f("oktime"));
        box("Text13", QStringLiteral("處理時數(分)"), 6, true, false, f("wkhour"));
        memo("Textget1", QStringLiteral("待辦內容"), QStringLiteral("備註片語"), f("wkmemo"));
        memo("Textget2", QStringLiteral("通知人員"), QStringLiteral("備註片語"), f("ntflister"));
        memo("Textget3", QStringLiteral("處理說明"), QStringLiteral("備註片語"), f("keepmemo"));
        memo("Textget4", QStringLiteral("結案說明"), QStringLiteral("備註片語"), f("okmemo"));
        fw::fillWhenEnteredEmpty(*form(), dates, times, "HH:mm:ss");
        button("Command1", QStringLiteral("存檔"), [this] { save(); });
        button("Command2", QStringLiteral("取消"), [this] { cancel(); });
        form()->refresh();
    }

    void save() {
        // The save works from the cursor row, so what was typed has to reach the row first; if it
        // is refused, nothing is written.
        if (!takeTyping()) return;
        db::Cursor& row = form()->session().at(kTodoList);
        // After a failed save the window stays open with the row as typed, so the clerk can try
        // again.
        if (!reportSave(windowTitle(), writeBackTodo(form()->database(), row))) return;
        msgbox(QStringLiteral("S 處理完成"));
        finish();
    }
    void cancel() {
        db::Cursor& row = form()->session().at(kTodoList);
        // With no current row there is nothing to drop, and the window just closes.
        if (!row.eof()) row.deleteRow();
        finish();
    }
};

}  // namespace

// Urgencies 1 to 3 fall to white together with zero and values out of range.
QColor urgencyColour(int impmark) {
    switch (impmark) {
    case 4: return {255, 148, 40};
    case 5: return {255, 184, 113};
    case 6: return {104, 255, 180};
    case 7: return {255, 255, 151};
    case 8: return {255, 155, 205};
    case 9: return {255, 0, 0};
    default: return {255, 255, 255};
    }
}

// Urgency is tested before the text, so a missed call with urgency 2 comes out white from
// urgencyColour; its own colour appears only when the urgency is outside 1 to 9.
QColor messageColour(const db::Cursor& row) {
    const int urgency = row.integer("impmark");
    if (urgency >= 1 && urgency <= 9) return urgencyColour(urgency);
    if (row.text("askmemo").startsWith(QStringLiteral("未接來電"))) return {186, 254, 239};
    return {255, 255, 255};
}

// Builds the criteria, the grid and the buttons in that order and ends with the first query. The
// cursor must be in the session before the grid is bound, since the binding goes by the view's
// name.
BoardWindow::BoardWindow(const BoardSpec& spec, QWidget* parent)
    : PickWindow(spec.name, spec.caption, false, parent), spec_(spec) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Without a close button in the title bar, the board is left through Command3, which calls
    // finish().
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    form()->setCondflag(fw::kEditing);
    auto* outer = new QVBoxLayout(form1());
    auto* criteria = new QGridLayout;
    outer->addLayout(criteria);
    // Shows the working date for information; criteriaQuery reads _xtoday itself and not this box.
    auto* today = new QLineEdit(fw::shownText(env().date("_xtoday")), form1());
    today->setObjectName("Text1");
    today->setMaximumWidth(today->fontMetrics().averageCharWidth() * 14);
    criteria->addWidget(new QLabel(QStringLiteral("今天日期"), form1()), 0, 0);
    criteria->addWidget(today, 0, 1);
    int n = 0;
    for (const BoardCriterion& c : spec.criteria) {
        // Two criteria share a grid row, each taking a caption column and a box column: the first
        // lands at row 1, column 0, the second at row 1, column 2, the third at row 2, column 0.
        // Row 0 is taken by the date.
        const int row = 1 + n / 2, column = (n % 2) * 2;
        ++n;
        QWidget* box = nullptr;
        if (c.kind == BoardCriterion::Staff) {
            auto* combo = new QComboBox(form1());
            combo->setEditable(true);
            // The blank entry at index 0 means no staff filter, and criteriaQuery relies on it
            // being first.
            combo->addItem(QString(), QString());
            db::Statement s = form()->database().prepare("SELECT salesno, salesname FROM st.sales ORDER BY salesno");
            while (s.step()) combo->addItem(s.columnText(0) + "  " + s.columnText(1), s.columnText(0));
            combo->setCurrentIndex(0);
            box = combo;
        } else if (c.kind == BoardCriterion::Days) {
            auto* spin = new QSpinBox(form1());
            spin->setRange(0, 99999);
            box = spin;
        } else {
            box = new QLineEdit(form1());
        }
        // The counter has already moved on, so the names begin with Criterion1.
        box->setObjectName(QString("Criterion%1").arg(n));
        criteria->addWidget(new QLabel(c.caption, form1()), row, column);
        criteria->addWidget(box, row, column + 1);
        // Kept in the order of spec_.criteria: criteriaQuery pairs the two by index and casts each
        // box by its criterion's kind, so every criterion must add exactly one box of the matching
        // type.
        boxes_ << box;
    }
    grid_ = new fw::CursorGrid(form1());
    const fw::RowQuery rows = fw::viewQuery(spec.view);
    // The cursor takes its fields from the same query that later fills it, and it stays in the
    // session until the destructor closes it.
    db::Cursor& list = form()->session().add(std::make_unique<db::Cursor>(spec.view, fw::rowFields(rows)));
    pages_ = new fw::PagedRows(this, list, rows);
    grid_->bind(spec.view, spec.columns);
    pages_->readOnScroll(grid_);
    grid_->setRowColour(spec.colour);
    outer->addWidget(grid_, 1);
    // The click's index is used for the column alone; openRow works on the cursor's current row.
    fw::onAction(grid_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 0) openRow();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto add = [&](const QString& name, const QString& label, std::function<void()> f) {
        return fw::addButton(buttons, form1(), this, name, label, std::move(f));
    };
    add("Command1", QStringLiteral("查詢資料"), [this] { query(); });
    // The adjust program is hidden where setting 1/111 hides every adjust button.
    add("Command2", QStringLiteral("程式調整"), [this] {
        fw::openWindow("scr_" + spec_.name, {});
    })->setVisible(sysmark::adjustButtonsHidden() != "1");
    add("Command3", QStringLiteral("結束作業"), [this] { finish(); });
    outer->addLayout(buttons);
    resize(1100, 600);
    // The boxes are still blank and the day count is 0 here, so the board opens with the whole
    // view, unfiltered.
    query();
}

// Frees the view's name in the session, so a board opened later can add its cursor again. The form
// belongs to the base class and still exists at this point.
BoardWindow::~BoardWindow() { form()->session().close(spec_.view); }

db::Cursor& BoardWindow::list() const { return form()->session().at(spec_.view); }

// Starts from the view's own query each time and adds a condition for each box that is filled, so
// a blank box leaves the list unrestricted.
fw::RowQuery BoardWindow::criteriaQuery() const {
    fw::RowQuery q = fw::viewQuery(spec_.view);
    const QDate today = env().date("_xtoday");
    for (int i = 0; i < spec_.criteria.size(); ++i) {
        const BoardCriterion& k = spec_.criteria[i];
        QWidget* box = boxes_[i];
        if (k.kind == BoardCriterion::Staff) {
            auto* combo = static_cast<QComboBox*>(box);
            // An entry picked from the list shows code and name, so its stored code is used. If
            // the text no longer equals the entry at the current index, the clerk has typed over
            // it, and the typed text itself is taken as the code. Index 0 goes the same way and
            // gives an empty code.
            QString code = combo->currentIndex() > 0 && combo->currentText() == combo->itemText(combo->currentIndex())
                               ? combo->currentData().toString()
                               : combo->currentText();
            code = code.trimmed();
            if (!code.isEmpty()) q.where << fw::Match{fw::Match::Equals, k.field, code};
        } else if (k.kind == BoardCriterion::Days) {
            // Exactly that many days before the working date.
            const int days = static_cast<QSpinBox*>(box)->value();
            // With the working date on the 10th, 3 lists the items of the 7th alone, not those
            // since then. Zero, the starting value, sets no condition.
            if (days > 0) q.where << fw::Match{fw::Match::Equals, k.field, today.addDays(-days)};
        } else {
            const QString typed = static_cast<QLineEdit*>(box)->text().trimmed();
            if (!typed.isEmpty()) q.where << fw::Match{fw::Match::Contains, k.field, typed};
        }
    }
    return q;
}

void BoardWindow::query() {
    pages_->restart(criteriaQuery());  // the items as stored now, the first page of them
    grid_->bind(spec_.view, spec_.columns);
    grid_->reload();
}

void BoardWindow::openRow() {
    db::Cursor& c = list();
    // An empty list or a row without a number gives the quick edit nothing to work on.
    if (c.eof() || c.text("tradeno").trimmed().isEmpty()) return;
    // The result is not looked at: the list is read again after a save and after a cancel alike,
    // with the criteria as they stand in the boxes.
    fw::runPick(spec_.quickEdit, {QStringLiteral("EDI")}, this);
    form()->setCondflag(fw::kEditing);
    query();
}

void registerBoard(const BoardSpec& spec, fw::PickFactory quickEdit) {
    // The factory keeps its own copy of the spec, since it runs long after registration. The board
    // lives on the stack for the time of the modal run, so its cursor is closed before the opener
    // goes on, and the null result says there is no window left to hold.
    fw::registerWindowFactory(spec.name, [spec](const QVariantList&) -> QWidget* {
        BoardWindow w(spec, nullptr);
        Interaction::current().exec(w, spec.name);
        return nullptr;
    });
    fw::registerPicker(spec.quickEdit, std::move(quickEdit));
}

void registerBoards() {
    // The arguments openRow passes are ignored; the window takes its row from the session instead.
    registerBoard(todoBoard(), [](const QVariantList&, QWidget* parent) -> std::unique_ptr<fw::PickWindow> {
        return std::make_unique<TodoQuickEdit>(parent);
    });
}

}  // namespace zv::communication
