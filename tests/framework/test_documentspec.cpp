// The document window run from its declaration: what an entered field sets off, by
// each way a value gets in, through the real widgets.
#include "formsfixture.h"

#include "framework/document/documentspec.h"
#include "framework/document/docviews.h"

#include "services/db/cursor.h"
#include "services/settings.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace zv;
using fw::CmdMenu;
using fw::XBrowse;

namespace {

// How often each rule ran, and with which cause.
struct Runs {
    int sums = 0, states = 0;
    QStringList causes;
};

// Shared by the rules, which capture nothing, and the tests. It is reset before each action that
// is to be counted.
Runs runs;

// The amount is the lines' quantities; the state line shows the amount.
fw::DocumentSpec sumSpec() {
    using fw::FieldKind;
    // Two rules in a chain: the lines give amt, and amt gives carstate. A dependency is either one
    // field, as "xline_v.qty", or a whole cursor, as "xline_v", which is the cause reported when a
    // line is deleted.
    return {.entry = {.name = "xdocsum",
                      .caption = QStringLiteral("測試合計單"),
                      .header = "xdoc_v",
                      .details = {"xline_v"},
                      .key = "docno",
                      .keyCaption = QStringLiteral("單據號碼"),
                      .fields = {{.name = "Stextbox1",
                                  .caption = QStringLiteral("金額"),
                                  .source = "xdoc_v.amt",
                                  .kind = FieldKind::Bare,
                                  .width = 12},
                                 {.name = "Getkey1",
                                  .caption = QStringLiteral("車況說明"),
                                  .source = "xdoc_v.carstate",
                                  .row = 1,
                                  .width = 30}},
                      .keyPicker = "seekxdoc",
                      .grids = {{"Xbrowse1",
                                 "xline_v",
                                 {{"line_no", QStringLiteral("項次"), 4, {}},
                                  {"goodno", QStringLiteral("商品編號"), 14, {}},
                                  {"qty", QStringLiteral("數量"), 8, {}, 250}},
                                 "011",
                                 "111"}}},
            .derived = {{.fields = {"amt"},
                         .dependsOn = {"xline_v.qty", "xline_v"},
                         .rule =
                             [](fw::Document& d, const QString& cause) {
                                 ++runs.sums;
                                 runs.causes << cause;
                                 db::Cursor& l = d.lines();
                                 // The loop below runs the cursor off its end. The row is noted
                                 // here and restored afterwards, or the grid's current line would
                                 // move with each sum.
                                 const int at = l.recno();
                                 Decimal sum;
                                 for (l.goTop(); !l.eof(); l.skip()) sum += l.decimal("qty");
                                 l.go(at);
                                 // Setting amt sets off the second rule, which is then given "amt"
                                 // as its cause.
                                 d.set("amt", QVariant::fromValue(sum));
                             }},
                        {.fields = {"carstate"}, .dependsOn = {"amt"}, .rule = [](fw::Document& d, const QString& cause) {
                             ++runs.states;
                             runs.causes << cause;
                             d.set("carstate", QStringLiteral("合計 ") + d.decimal("amt").toString());
                         }}}};
}

class SumWindow : public fw::DocumentForm {
public:
    SumWindow() : DocumentForm(sumSpec()) {}
};

class DocumentSpecTest : public test::FormsTest {
protected:
    // The header is read before its lines, and the counters are cleared last, so rules that may
    // run while the window opens are not counted.
    std::unique_ptr<SumWindow> open() {
        auto w = std::make_unique<SumWindow>();
        w->headerCursor().requery();
        w->open({1, 1});
        fw::requeryDetails(w->session(), {"xline_v"});
        w->refresh();
        w->activateWindow();
        QApplication::processEvents();
        runs = {};
        return w;
    }
    QLineEdit* box(SumWindow& w, const QString& name) { return w.lineEdit(name); }
    // The quantity of line `row` typed into its cell and the cell left.
    void typeQuantity(SumWindow& w, int row, const QString& qty) {
        fw::CursorGrid* g = w.lineGrid()->grid1();
        // The focus is put elsewhere first, so that going to the grid is a real entry into it.
        box(w, "Stextbox1")->setFocus();
        g->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        // Rows and columns count from 1 here, and quantity is the third column of the grid.
        g->activate(row, 3);
        g->edit(g->currentIndex());
        auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // ASSERT leaves just this helper, not the test that called it, so the checks after the
        // call still run.
        ASSERT_NE(cell, nullptr);
        cell->setText(qty);
        // Tab leaves the cell, and it is the leaving that stores the quantity and sets off the
        // rules.
        key(cell, Qt::Key_Tab);
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(DocumentSpecTest, EachWayAValueGetsInSetsOffWhatDependsOnItOnceInOrder) {
    documents(3);
    auto w = open();
    db::Cursor& h = w->headerCursor();
    w->bar()->button(CmdMenu::Edit)->click();
    db::Cursor& l = w->detailCursor();
    // Values put straight into the cursor set off no rule, so the count still stands at zero when
    // the cell is typed into.
    for (l.goTop(); !l.eof(); l.skip()) l.setValue("qty", 1);

    // A cell: the amount, then the state from the amount, each once.
    typeQuantity(*w, 2, "5");
    // Three lines of 1 with the second raised to 5: 1 + 5 + 1.
    EXPECT_EQ(h.decimal("amt"), 7);
    EXPECT_EQ(h.text("carstate").trimmed(), QStringLiteral("合計 7.00"));
    EXPECT_EQ(runs.sums, 1);
    EXPECT_EQ(runs.states, 1);
    EXPECT_EQ(runs.causes, QStringList({"xline_v.qty", "amt"}));
    EXPECT_EQ(box(*w, "Getkey1")->text().trimmed(), QStringLiteral("合計 7.00"));  // shown

    // A line deleted.
    runs = {};
    // The first line, with quantity 1, is the one deleted, so 7 becomes 6. The queued yes answers
    // the question that the button asks.
    w->lineGrid()->grid1()->activate(1, 3);
    ui->answer(kYes);
    w->lineGrid()->button(XBrowse::Delete)->click();
    QApplication::processEvents();
    EXPECT_EQ(h.decimal("amt"), 6);
    EXPECT_EQ(runs.causes, QStringList({"xline_v", "amt"}));

    // A box typed into and left: only what depends on it.
    runs = {};
    QLineEdit* amount = box(*w, "Stextbox1");
    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, "40");
    leave(amount, box(*w, "Getkey1"));
    QApplication::processEvents();
    EXPECT_EQ(h.decimal("amt"), 40);
    EXPECT_EQ(h.text("carstate").trimmed(), QStringLiteral("合計 40.00"));
    // The lines still add up to 6, but the sum depends on them and not on amt. It does not run
    // again, and the typed 40 stands.
    EXPECT_EQ(runs.sums, 0);
    EXPECT_EQ(runs.states, 1);

    // A box the focus only passes through sets off nothing.
    runs = {};
    amount->setFocus();
    // Focus came and went with no typing, so leaving a box is not enough: its value must have
    // changed.
    leave(amount, box(*w, "Getkey1"));
    EXPECT_EQ(runs.states, 0);

    // Outside input nothing is derived.
    w->bar()->button(CmdMenu::Undo)->click();
    QApplication::processEvents();
    runs = {};
    // Both ways of reporting a change are called directly. After the undo the form is no longer
    // editing, so neither rule may run and overwrite the stored amount or state.
    w->entered("xline_v.qty");
    w->changed({"xline_v"});
    EXPECT_EQ(runs.sums + runs.states, 0);
    w->release();
}
