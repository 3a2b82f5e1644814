/*
 * Registers the windows that surround a repair order and defines the two built here, the repair
 * history and the checklist. The registrations mostly hand column, sort and query descriptions to
 * the framework, which opens each window later by its name. The history works on its own cursors
 * in the form's session, a copy of the caller's orders and one order's lines, and answers through
 * the variable cTradeno. The checklist turns ticked boxes and readings into text with
 * checklistText() and stores it in the field its memo is bound to, outrv_v.rvchk. The grids'
 * computed cells run small one-code queries against the vehicle and goods records.
 */
#include "listwindows.h"

#include "prints.h"
#include "repairorder.h"

#include "framework/controls/controls.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/inputboxes.h"
#include "framework/document/docparts.h"
#include "framework/registry/windowdeclarations.h"
#include "framework/controls/windowregistry.h"
#include "framework/windows/adjustforms.h"
#include "framework/controls/adjustwindow.h"
#include "framework/windows/browsewindow.h"
#include "framework/controls/guard.h"
#include "framework/windows/keypickers.h"
#include "framework/windows/querywindow.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/interaction.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zv::repairs {

namespace {

using fw::gridColumn;

// The owner registered for the row's plate now, blank for a plate not on file.
fw::DerivedField ownerName() { return fw::lookedUpField(db::C("ctmname", 50), "carno", "ctmr", "carno", "ctmname"); }

// The first column of the first row `sql` answers for one bound code, trimmed;
// blank when there is none.
QString lookedUp(const char* sql, const QString& code) {
    // The statement is shared by later callers of the same text, so the value is copied into a
    // string before the reset, and the reset comes on both paths, row found or not. Without it the
    // statement would stay in the middle of its answer until the next use.
    db::Statement& s = Runtime::instance().database()->cached(sql);
    s.bind(1, code.trimmed());
    const QString v = s.step() ? s.column(0).toString().trimmed() : QString();
    s.reset();
    return v;
}

// Shows the owner from the vehicle record of the row's plate, whatever name the order row itself
// may carry. A plate with no record shows blank.
QString registeredOwner(const db::Cursor& row) {
    return lookedUp("SELECT ctmname FROM rv.ctmr WHERE carno = ? LIMIT 1", row.text("carno"));
}

// `sql` must have exactly one placeholder, which takes the row's goods code, and must answer the
// wanted value in its first column.
QString goodsField(const db::Cursor& row, const char* sql) { return lookedUp(sql, row.text("goodno")); }

// A button of the window's bottom row, its click inside the error boundary.
QPushButton* addButton(QBoxLayout* row, QWidget* window, QWidget* parent, const char* name, const QString& caption,
                       std::function<void()> act) {
    // `parent` owns the button through Qt; the layout only places it, so nothing here has to
    // delete it.
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Enter in a box goes on to the next box; it never presses a button.
    b->setAutoDefault(false);
    fw::onAction(b, &QPushButton::clicked, window, std::move(act));
    row->addWidget(b);
    return b;
}

// Asked anew for every cell rather than kept here, so the open balance and the subtotal are
// rounded by the same rule.
int amountDecimals() { return sysmark::amountDecimals().toInt(); }

// A column whose cell is worked out from the whole row by `shown`, for values that are looked up
// or calculated rather than read straight from one field.
fw::ColumnSpec shownColumn(const QString& name, const QString& caption, int width,
                           std::function<QVariant(const db::Cursor&)> shown, int decimalsAt = 0) {
    fw::ColumnSpec c = gridColumn(name, caption, width, decimalsAt);
    c.shown = std::move(shown);
    return c;
}

// ---------------------------------------------------------------- the browse and the pickers

void registerBrowseAndPickers() {
    // The caption ctmname is used as a column and as a sort, but its value comes from the derived
    // field, looked up by plate. Taking ownerName() out of the list would leave both without their
    // source.
    fw::registerBrowseWindow(
        {.name = "lookoutrvbrs",
         .caption = QStringLiteral("車輛進廠資料瀏覽"),
         .table = "outrv",
         .columns = {gridColumn("tradeno", QStringLiteral("進廠單號")), gridColumn("tradedate", QStringLiteral("進廠日期")),
                     gridColumn("intime", QStringLiteral("進廠時間")), gridColumn("carno", QStringLiteral("車牌號碼")),
                     gridColumn("ctmname", QStringLiteral("車主名稱"), 20),
                     gridColumn("tamount", QStringLiteral("應收金額"), 14, 252),
                     gridColumn("rvdest", QStringLiteral("保養目的"), 24), gridColumn("foutdate", QStringLiteral("出廠日期")),
                     gridColumn("rvkindno", QStringLiteral("維修類別"), 12), gridColumn("fouttime", QStringLiteral("出廠時間"))},
         .derived = {ownerName()},
         // Both dates sort in date order, whatever the date format shows first; the
         // owner's name as registered now, an unregistered plate's blank first.
         .sorts = {{QStringLiteral("進廠單號"), "tradeno"},
                   {QStringLiteral("進廠日期"), "tradedate", fw::SortChoice::DateDigits},
                   {QStringLiteral("車牌號碼"), "carno"},
                   {QStringLiteral("車主名稱"), "ctmname"},
                   {QStringLiteral("出廠日期"), "foutdate", fw::SortChoice::DateDigits}},
         .variable = "cTradeno"});

    // Reads the view outrv_sv instead of the table, yet shows the owner through the same derived
    // field as the browse, so both lists name the same owner for a plate.
    fw::registerKeyPicker(
        {{"seekoutrv",
          QStringLiteral("進廠維修單查詢視窗"),
          "outrv_sv",
          {gridColumn("tradeno", QStringLiteral("進廠單號 ")), gridColumn("tradedate", QStringLiteral("進廠日期")),
           gridColumn("intime", QStringLiteral("進廠時間")), gridColumn("carno", QStringLiteral("車牌號碼")),
           gridColumn("ctmname", QStringLiteral("車主名稱"), 20), gridColumn("tamount", QStringLiteral("應收帳款"), 14, 252),
           gridColumn("rvdest", QStringLiteral("保養目地"), 24), gridColumn("rvkindno", QStringLiteral("保養類別"), 12)}},
         "stdforms",
         true,
         {ownerName()}});
    // Needs no derived field: both columns belong to the warehouse view itself.
    fw::registerKeyPicker({{"seekstock",
                            QStringLiteral("庫別選擇視窗"),
                            "stock_sv",
                            {gridColumn("stno", QStringLiteral("庫別代號")), gridColumn("stname", QStringLiteral("庫別名稱"))}},
                           "stdforms",
                           true});

    // One criterion at a time: the code taken as typed, a business number as the
    // customer stored first with it, the other criteria's hits always offered in the
    // customer list (also none or one).
    using fw::Match;
    // FirstStored suits the business number, which is matched whole. The other three criteria
    // match part of a field and can easily hit several customers, so they go through the list.
    constexpr auto kFirst = fw::QueryCriterion::Hits::FirstStored, kList = fw::QueryCriterion::Hits::AlwaysList;
    // A phone number is matched from its start, a name or address at any place: "23" finds a phone
    // that begins with 23, but an address that merely contains it. Each list is ordered by the
    // field that was searched, and only an address search looks into further fields.
    fw::registerQueryWindow(
        {.name = "outpcsfmt",
         .caption = QStringLiteral("客戶資料查詢視窗"),
         .internalName = "outpcsfmt",
         .table = "ctm",
         .key = "ctmno",
         .variable = "cctmno",
         .keyCaption = QStringLiteral("客戶代號"),
         .keyPicker = "seekctm",
         .keyCapitals = false,
         .criteria =
             {{.caption = QStringLiteral("統一編號"), .field = "idno", .width = 8, .match = Match::Equals, .hits = kFirst},
              {.caption = QStringLiteral("電        話"),
               .field = "tel1",
               .width = 20,
               .match = Match::Prefix,
               .order = {"tel1"},
               .hits = kList},
              {.caption = QStringLiteral("客戶名稱"),
               .field = "ctmname",
               .width = 50,
               .match = Match::Contains,
               .order = {"ctmname"},
               .hits = kList},
              // The text in any of the customer's four addresses.
              {.caption = QStringLiteral("公司地址"),
               .field = "addressc",
               .width = 60,
               .match = Match::Contains,
               .order = {"addressc"},
               .orFields = {"addresss", "addresss2", "addresss3"},
               .hits = kList}},
         .lock = fw::QuerySpec::Lock::OneAtATime,
         .firstFilledOnly = true,
         .order = {"ctmno"},
         .resultList = "lookctm",
         .listQuit = QString(10, ' ')});
}

// ---------------------------------------------------------------- the repair history

// One vehicle's orders as the caller listed them, newest first; an order's lines
// when asked for. Hands an order number back in cTradeno, or "NOSHOW".
class RepairHistory : public fw::PickWindow {
public:
    // `ordersAlias` names a cursor in this form's session that already holds the orders to list.
    // When there is no such cursor, no row is copied and the window still opens.
    RepairHistory(const QString& ordersAlias, QWidget* parent)
        : PickWindow("lookoutrvhis", QStringLiteral("歷史進廠維修資料查詢"), false, parent) {
        setNumberMasks();
        fw::StdForm* f = form();
        db::DataSession& s = f->session();
        // The usual names are taken only when they are free in the session. A caller may itself
        // keep its orders in outrv_cv; the window's copy then gets a temporary name, so the
        // caller's cursor is neither replaced here nor closed by the destructor.
        ordersAlias_ = s.cursor("outrv_cv") ? tempfile("C") : QStringLiteral("outrv_cv");
        linesAlias_ = s.cursor("orvitem_cv") ? tempfile("C") : QStringLiteral("orvitem_cv");
        // Both views must be open before the grids below are bound to their aliases. The orders
        // get their rows from copyRows(), the lines theirs from showLines() when an order is asked
        // for.
        orders_ = &s.openView("outrv_cv", ordersAlias_, false);
        lines_ = &s.openView("orvitem_cv", linesAlias_, false);
        if (db::Cursor* from = s.cursor(ordersAlias)) copyRows(*from);
        // Copying leaves the cursor on the last row added. showLines() and handBack() work on the
        // current row, so the first order has to be made current.
        orders_->goTop();

        auto* layout = new QVBoxLayout(form1());
        layout->setContentsMargins(6, 6, 6, 6);
        ordersGrid_ = new fw::CursorGrid(form1(), "Grid1");
        ordersGrid_->bind(ordersAlias_, orderColumns());
        layout->addWidget(ordersGrid_, 3);
        linesGrid_ = new fw::CursorGrid(form1(), "Grid2");
        linesGrid_->bind(linesAlias_, lineColumns());
        layout->addWidget(linesGrid_, 2);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        addButton(buttons, this, form1(), "Command1", QStringLiteral("查看維修明細"), [this] { showLines(); });
        addButton(buttons, this, form1(), "Command2", QStringLiteral("取回進廠單號"), [this] { handBack(); });
        addButton(buttons, this, form1(), "Command3", QStringLiteral("結束查詢作業"), [this] { reject(); });
        layout->addLayout(buttons);

        // The order number shows the lines, the date hands the order back; the line
        // grid only shows.
        fw::onAction(
            ordersGrid_, &fw::CursorGrid::cellDoubleClicked, this,
            [this](int, int column) {
                // Columns count from 1 in the order of orderColumns(): 1 is the order number, 2
                // the date. A column put before these two changes what a double click does.
                if (column == 1) showLines();
                else if (column == 2) handBack();
            },
            windowTitle());
        // Enter answers only in the order number column. Handing an order back takes the date's
        // double click or the button, so Enter alone does not end the window.
        fw::onAction(
            ordersGrid_, &fw::CursorGrid::enterPressed, this,
            [this](int, int column) {
                if (column == 1) showLines();
            },
            windowTitle());

        // With these flags the title bar has no close button, which leaves the window's own
        // buttons and Escape as the ways out. Each of them sets cTradeno.
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        f->setCondflag(fw::kEditing);
        resize(1200, 620);
    }

    // Runs before the base class is destroyed, so form() and its session can still be used. Only
    // the two aliases opened by this window are closed; the caller's order cursor stays as it is.
    ~RepairHistory() override {
        db::DataSession& s = form()->session();
        s.close(ordersAlias_);
        s.close(linesAlias_);
    }

    // 結束查詢作業, and Escape: nothing handed back.
    void reject() override {
        // Set before the window ends, so that the caller does not find a number left in cTradeno
        // by an earlier pick and take it for this answer.
        env().set("cTradeno", fw::kNoShow);
        PickWindow::reject();
    }

    // Fills the lower grid for the current order. On an empty list the key is blank, and the lines
    // are cleared instead of queried, so no earlier order's lines remain on show.
    void showLines() {
        const QString key = orders_->eof() ? QString() : orders_->text("tradeno").trimmed();
        form()->pKeyvalue = key;
        if (key.isEmpty()) {
            lines_->clear();
        } else {
            // The view selects by its parameter, so the number must be set before the requery; the
            // other way round would fetch the previous order's lines again.
            lines_->setParameter(key);
            lines_->requery();
        }
        // The rows were changed behind the grid's back, so the cursor goes to the first line and
        // the grid is told to read it anew.
        lines_->goTop();
        linesGrid_->reload();
    }

    // Takes the number from the row the order cursor stands on, which need not be the order whose
    // lines were last shown. The variable is set first, since accept() ends the window.
    void handBack() {
        env().set("cTradeno", fw::paddedValue(*orders_, "tradeno"));
        accept();
    }

private:
    // Copies the caller's rows field by field, matched by name, because the two cursors may differ
    // in fields and their order. If carno is field 3 in the view and field 5 in the caller's
    // cursor, the pair is {3, 5}. A view field the caller lacks gets no value here.
    void copyRows(db::Cursor& from) {
        QVector<std::pair<int, int>> common;
        for (int i = 0; i < orders_->fields().size(); ++i)
            if (const int j = from.fieldIndex(orders_->fields()[i].name); j >= 0) common.push_back({i, j});
        // Walks the caller's cursor itself, which is therefore left past its last row.
        for (from.goTop(); !from.eof(); from.skip()) {
            orders_->append();
            for (const auto& [to, at] : common) orders_->setValue(to, from.value(at));
        }
    }

    // The first two positions are tied to the double click and Enter handlers in the constructor.
    // The owner and the open balance are computed from the row; the other columns show fields as
    // they were copied.
    static QVector<fw::ColumnSpec> orderColumns() {
        return {gridColumn("tradeno", QStringLiteral("進廠單號")),
                gridColumn("tradedate", QStringLiteral("進廠日期")),
                gridColumn("intime", QStringLiteral("進廠時間")),
                gridColumn("carno", QStringLiteral("車牌號碼")),
                gridColumn("inmile", QStringLiteral("里程數")),
                shownColumn("ctmname", QStringLiteral("車主名稱"), 20,
                            [](const db::Cursor& r) { return QVariant(registeredOwner(r)); }),
                gridColumn("rvkindno", QStringLiteral("維修類別"), 12),
                gridColumn("tamount", QStringLiteral("應收金額"), 14, 252),
                gridColumn("rvdest", QStringLiteral("保養目的"), 24),
                shownColumn(
                    "unpay", QStringLiteral("目前未收"), 14,
                    [](const db::Cursor& r) { return QVariant::fromValue(openBalance(r, amountDecimals())); }, 252),
                gridColumn("psamount", QStringLiteral("零件金額"), 14, 252),
                gridColumn("pwamount", QStringLiteral("工資金額"), 14, 252),
                gridColumn("pdamount", QStringLiteral("折扣金額"), 14, 252),
                gridColumn("tax", QStringLiteral("稅金金額"), 14, 252)};
    }

    // The goods name and unit are looked up by the line's code, as they stand on file now, while
    // quantities and prices are the line's own fields.
    static QVector<fw::ColumnSpec> lineColumns() {
        return {gridColumn("line_no", QStringLiteral("項次")),
                gridColumn("rvdeptname", QStringLiteral("維修部門"), 10),
                gridColumn("goodno", QStringLiteral("零件編號"), 14),
                shownColumn("goodname", QStringLiteral("零件名稱"), 30,
                            [](const db::Cursor& r) {
                                // The name and the line's remark share one cell, parted by two
                                // spaces: "Filter" with the remark "left" shows as "Filter  left".
                                // A code not on file still shows its remark, after the two spaces.
                                return QVariant(goodsField(r, "SELECT goodname FROM st.goods WHERE goodno = ? LIMIT 1") + "  " +
                                                r.text("rem").trimmed());
                            }),
                shownColumn("goodunit", QStringLiteral("單位"), 4,
                            [](const db::Cursor& r) {
                                return QVariant(goodsField(r, "SELECT unit FROM st.goods WHERE goodno = ? LIMIT 1"));
                            }),
                gridColumn("tradeqty", QStringLiteral("數量"), 10, 250),
                gridColumn("saleprice", QStringLiteral("單     價"), 12, 251),
                shownColumn(
                    "subtotal", QStringLiteral("金額小計"), 14,
                    [](const db::Cursor& r) {
                        // Quantity times unit price, before the discount and labour that have
                        // their own columns. The product is rounded, not its factors: 3 at 33.4
                        // make 100.2, shown as 100 with no decimals.
                        return QVariant::fromValue((r.decimal("tradeqty") * r.decimal("saleprice")).round(amountDecimals()));
                    },
                    252),
                gridColumn("discrate", QStringLiteral("折扣%"), 7, fw::kHeldDecimals),
                gridColumn("disprice", QStringLiteral("折扣額"), 12, 252),
                gridColumn("wkprice", QStringLiteral("工資金額"), 12, 252),
                gridColumn("gamount", QStringLiteral("金額合計"), 14, 252),
                gridColumn("stno", QStringLiteral("庫別代號")),
                gridColumn("rvsalesno", QStringLiteral("維修人員")),
                gridColumn("supno", QStringLiteral("廠商代號")),
                gridColumn("cost", QStringLiteral("單位進價成本"), 12, 251)};
    }

    // Kept because the names may be temporary ones, and the destructor closes the cursors by name.
    QString ordersAlias_, linesAlias_;
    // Both cursors belong to the session and are only borrowed here; they must not be used once
    // their aliases are closed.
    db::Cursor* orders_;
    db::Cursor* lines_;
    fw::CursorGrid* ordersGrid_;
    fw::CursorGrid* linesGrid_;
};

// ---------------------------------------------------------------- the checklist and the advice

// The mode the dialogs take from their caller: adding or editing, else idle.
int callerMode(const QVariantList& args) {
    // A missing argument counts as idle, and so does every mode other than adding or editing, so a
    // caller's other modes never open a dialog for input.
    const int mode = args.value(0, fw::kIdle).toInt();
    return mode == fw::kAdding || mode == fw::kEditing ? mode : fw::kIdle;
}

// Composes the checklist memo from ticks and readings. The text goes one way: the boxes are not
// set from the memo on opening, so an order already checked shows its text but no ticks from it.
class Checklist : public fw::PickWindow {
public:
    Checklist(int mode, QWidget* parent) : PickWindow("outrvchk", QStringLiteral("檢查項目視窗"), false, parent) {
        auto* layout = new QVBoxLayout(form1());
        layout->setContentsMargins(10, 8, 10, 8);
        auto* items = new QGridLayout;
        items->setHorizontalSpacing(14);
        const QVector<ChecklistEntry>& entries = checklistEntries();
        constexpr int kColumns = 4;
        int readings = 0;
        // Boxes are named by their place in the list and reading boxes by a count of their own,
        // both from 1. The entry at index 35, "3000rpm", becomes Check36 with Stextbox1 and stands
        // in row 8, column 3 of the four-column grid.
        for (int i = 0; i < entries.size(); ++i) {
            auto* cell = new QHBoxLayout;
            cell->setSpacing(4);
            auto* box = new fw::ChkBox(form1(), QString("Check%1").arg(i + 1));
            box->setText(QString::fromUtf8(entries[i].caption));
            ticks_ << box;
            cell->addWidget(box);
            fw::STextBox* reading = nullptr;
            if (entries[i].withReading) {
                reading = new fw::STextBox(form1(), QString("Stextbox%1").arg(++readings));
                // Begins as 20 blanks, the same as its greatest length. checklistText() trims
                // readings, so an untouched box adds nothing to the memo.
                reading->setText(QString(20, ' '));
                reading->setMaxLength(20);
                reading->setFixedWidth(reading->fontMetrics().averageCharWidth() * 10);
                cell->addWidget(reading);
                // The two engine speeds read in amperes.
                if (readings <= 2) cell->addWidget(new QLabel("A", form1()));
            }
            // An entry without a reading box adds a null, which keeps readings_ in step with
            // ticks_. compose() reads both by the same index.
            readings_ << reading;
            cell->addStretch(1);
            items->addLayout(cell, i / kColumns, i % kColumns);
        }
        layout->addLayout(items);

        layout->addWidget(new QLabel(QStringLiteral("檢查項目:"), form1()));
        memo_ = new fw::TextGet(form1(), "Textget1");
        memo_->penablephrase = true;
        memo_->pphrasefilter = QStringLiteral("檢查項目");
        // Bound to the caller's buffer, not to the stored order: what is written here is kept or
        // dropped with the repair order itself.
        memo_->setControlSource("outrv_v.rvchk");
        memo_->setCaption(QStringLiteral("檢查項目"));
        memo_->setMinimumHeight(110);
        layout->addWidget(memo_);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        addButton(buttons, this, form1(), "Command1", QStringLiteral("附加取回"), [this] { compose(true); });
        addButton(buttons, this, form1(), "Command2", QStringLiteral("清除取回"), [this] { compose(false); });
        QPushButton* adjust = addButton(buttons, this, form1(), "Command3", QStringLiteral("項目調整"), [this] { editItems(); });
        addButton(buttons, this, form1(), "Command4", QStringLiteral("結束離開"), [this] { leave(); });
        layout->addLayout(buttons);
        // Editing the items' program is the caller's adjust right: it runs at every
        // later opening on every workstation.
        if (const fw::StdForm* caller = fw::currentSessionForm(); caller && !caller->hasRight(7)) adjust->setEnabled(false);

        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        // The mode is set before the refresh. compose(), editItems() and leave() each ask
        // inputAllowed() before they change anything, so a dialog opened idle is for reading.
        form()->setCondflag(mode);
        form()->refresh();
    }

    // Starts from the text now in the memo box, including what was typed and not yet stored, then
    // writes the result to the bound field; the refresh brings it back into the box. With `append`
    // false the former text is replaced, and with nothing ticked it becomes empty.
    void compose(bool append) {
        if (!form()->inputAllowed()) return;
        QVector<ChecklistItem> items;
        // The caption is taken from the box as it reads now, not from checklistEntries(), so a
        // caption changed on the window is what goes into the memo. An entry with no reading box
        // gives an empty reading.
        for (int i = 0; i < ticks_.size(); ++i)
            items.push_back({ticks_[i]->text(), ticks_[i]->isChecked(), readings_[i] ? readings_[i]->text() : QString()});
        form()->storeValue(memo_->controlSource(), checklistText(memo_->toPlainText(), items, append));
        form()->refresh();
    }

    void editItems() {
        if (!form()->inputAllowed()) return;
        fw::editAndCompile(fw::programPath("Scr_outrvchk"), QStringLiteral("S欄位名稱調整檔("), this);
    }

    // When the memo refuses to commit, the window stays open with the typed text still in it.
    // Without input allowed there is nothing to store and it simply closes.
    void leave() {
        // What was typed into the memo goes into the caller's buffer.
        if (form()->inputAllowed() && !memo_->commit()) return;
        accept();
    }

private:
    // Both lists have one element per checklist entry, in the same order; the widgets belong to
    // the form they were created in.
    QVector<fw::ChkBox*> ticks_;
    QVector<fw::STextBox*> readings_;
    fw::TextGet* memo_;
};

}  // namespace

// Built once, on the first call, and kept for the life of the program, so the reference may be
// held. The captions point to string literals, which last as long.
const QVector<ChecklistEntry>& checklistEntries() {
    static const QVector<ChecklistEntry> entries = [] {
        QVector<ChecklistEntry> e = {
            {"前   燈", false},  {"後   燈", false},      {"方向燈", false},   {"轉向系統", false}, {"煞車燈", false},
            {"後緩衝器", false}, {"自動潤滑系統", false}, {"加油鋼索", false}, {"煞車鋼索", false}, {"前後煞車", false},
            {"前輪胎", false},   {"後輪胎", false},       {"鏈輪", false},     {"傳動系統", false}, {"傳動軸", false},
            {"煞車油", false},   {"冷卻液", false},       {"儀表燈", false},   {"喇叭", false},     {"火星塞", false},
            {"啟動系統", false}, {"空氣濾清網", false},   {"前後胎壓", false}, {"安培數", false},   {"化油器", false}};
        static const char* custom[] = {"自訂1", "自訂2", "自訂3", "自訂4", "自訂5", "自訂6", "自訂7", "自訂8", "自訂9", "自訂10"};
        for (const char* c : custom) e.push_back({c, false});
        // The order matters beyond the memo: an entry inserted earlier shifts the CheckN names of
        // all that follow, and a new reading before these shifts the StextboxN names too. The "A"
        // label goes to the first two readings, which must remain the two engine speeds.
        e += QVector<ChecklistEntry>{{"3000rpm", true}, {"6000rpm", true}, {"排廢氣檢測", false},
                                     {"CO值", true},    {"HC值", true},    {"雨刷/雨刷液", false},
                                     {"其它1", true},   {"其它2", true},   {"車內燈", false}};
        return e;
    }();
    return entries;
}

// Appending "3000rpm" with the reading "12 " to the memo " ok " gives "ok,3000rpm12". Starting
// from nothing gives ",3000rpm12", with the comma in front. A reading beside an unticked item is
// left out.
QString checklistText(const QString& memo, const QVector<ChecklistItem>& items, bool append) {
    QString text = append ? memo.trimmed() : QString();
    for (const ChecklistItem& i : items)
        if (i.ticked) text += "," + i.caption.trimmed() + i.reading.trimmed();
    return text;
}

// Has to run before any of these windows is opened by name, as the names are made known here.
void registerListWindows() {
    registerBrowseAndPickers();
    // The history lives on the stack and runs to its end inside the factory, so there is no widget
    // to return; the caller reads the outcome from cTradeno. The argument is the alias of the
    // order cursor to list.
    fw::registerWindowFactory("lookoutrvhis", [](const QVariantList& args) -> QWidget* {
        RepairHistory w(args.value(0).toString(), nullptr);
        w.form()->runOpeningStep();
        Interaction::current().exec(w, "lookoutrvhis");
        return nullptr;
    });
    // Unlike the history, the window is handed over unopened, and the caller owns it and decides
    // when to run it.
    fw::registerPicker("outrvchk", [](const QVariantList& args, QWidget* parent) -> std::unique_ptr<fw::PickWindow> {
        return std::make_unique<Checklist>(callerMode(args), parent);
    });
    // The advice needs no class of its own: it is the framework's plain memo dialog on
    // outrv_v.rvsug, under the same mode rule as the checklist.
    fw::registerPicker("outrvsug", [](const QVariantList& args, QWidget* parent) {
        return fw::makeMemoDialog("outrvsug", QStringLiteral("維修建議"), "outrv_v.rvsug", callerMode(args), parent,
                                  QStringLiteral("維修建議"));
    });
    // Adds the checkout print and the two period reports, so one call makes the whole group of
    // windows known.
    registerPrints();
}

}  // namespace zv::repairs
