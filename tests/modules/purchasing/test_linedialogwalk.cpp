// The dialogs of a purchase's and a return's lines as the clerk takes them: the
// price history by a double-click in the price cell, the line remark by a right-click
// in the name, the batch take-over from its button; a choice taken, none taken and a
// bad value typed, then the lines and totals on screen and, after the save, as stored.
#include "purchasefixture.h"

#include "modules/purchasing/purchaseforms.h"

#include "framework/controls/controls.h"
#include "framework/controls/cursorgrid.h"
#include "tests/support/gridclicks.h"

#include <QAbstractButton>

using namespace zv;
using namespace zv::test;
using purchasing::PurchaseForm;
using purchasing::PurchaseReturnForm;

namespace {

template <class Form>
class LineDialogWalk : public PurchasingTest<Form> {
protected:
    using PurchasingTest<Form>::form;
    using PurchasingTest<Form>::ui;
    void SetUp() override {
        PurchasingTest<Form>::SetUp();
        this->setting("1", 269, "2");  // no default price: the history fills it
        Runtime::instance().database()->exec("UPDATE st.goods SET quantity = 1000");
        Runtime::instance().database()->exec("UPDATE st.dgoods SET quantity = 1000");
        // G1 bought from S1 at 88 and later at 86, from S2 at 70.
        int n = 0;
        for (const auto& [no, sup, date, price] :
             {std::tuple{"P1", "S1", QDate(2024, 4, 1), 88}, std::tuple{"P2", "S1", QDate(2024, 5, 1), 86},
              std::tuple{"P3", "S2", QDate(2024, 5, 9), 70}}) {
            addRow("st.inp", {{"tradeno", no}, {"supno", sup}, {"tradedate", date}, {"stno", "W1"}});
            addRow("st.ipitem", {{"tradeno", no},
                                 {"line_no", dec(1)},
                                 {"goodno", "G1"},
                                 {"tradeqty", dec(++n)},
                                 {"saleprice", dec(price)},
                                 {"supno", sup},
                                 {"tradedate", date}});
        }
    }
    void open() {
        if constexpr (std::is_same_v<Form, PurchaseForm>) this->openWith(&purchasing::openPurchaseForm, {4, 1});
        else this->openWith(&purchasing::openPurchaseReturnForm, {4, 2});
        form->show();
        QApplication::setActiveWindow(form);
        QApplication::processEvents();
    }
    QString remarkDialog() const { return std::is_same_v<Form, PurchaseForm> ? "inprem" : "inpbrem"; }
    QString linesTable() { return form->lines().table()->qualifiedName(); }
    QString stored(const QString& sql) { return this->text(sql); }
    // The save as the clerk answers it: yes to a return's question about the stock,
    // no to going on with another document.
    void save() {
        if constexpr (!std::is_same_v<Form, PurchaseForm>) ui->answer(kYes);
        ui->answer(kNo);
        this->click(fw::CmdMenu::Save);
    }

    // A new document of S1 into W1 with one line of 3 G1 at no price.
    void newDocument() {
        open();
        this->click(fw::CmdMenu::New);
        this->put("stno", "W1");
        this->put("supno", "S1");
        form->refresh();
        this->typeAndLeaveCell(1, 2, "G1", Qt::Key_Tab);
        this->typeAndLeaveCell(1, 4, "3", Qt::Key_Tab);
    }

    // The price history walked: cancelled, picked by Enter on the date column, and on
    // a priced line picked again, which leaves the price alone.
    void priceHistoryWalk() {
        newDocument();
        ASSERT_EQ(this->shownLines(), QStringList{"1 G1 3 0"});
        fw::CursorGrid* g = form->lineGrid()->grid1();
        QStringList listed;
        ui->onDialog("lookiprice", [&listed](QDialog& d) {
            auto* grid = d.findChild<fw::CursorGrid*>();
            for (int r = 0; grid && r < grid->model()->rowCount(); ++r)
                listed << grid->model()->index(r, 4).data().toString().trimmed();
            d.findChild<QAbstractButton*>("Command2")->click();
            return int(QDialog::Rejected);
        });
        doubleClickCell(g, 1, 6);
        EXPECT_EQ(ui->dialogsRun.join(' '), "lookiprice");
        EXPECT_EQ(listed, (QStringList{"86.00", "88.00"}));  // this supplier's, newest first
        EXPECT_EQ(this->shownLines(), QStringList{"1 G1 3 0"});
        EXPECT_EQ(this->totalsShown(), "0 0 0");
        ui->onDialog("lookiprice", [](QDialog& d) {
            d.show();
            QApplication::setActiveWindow(&d);
            auto* grid = d.findChild<fw::CursorGrid*>();
            grid->setFocus(Qt::OtherFocusReason);
            grid->setCurrentIndex(grid->model()->index(1, 0));
            QTest::keyClick(grid, Qt::Key_Return);
            return d.result();
        });
        doubleClickCell(g, 1, 6);
        EXPECT_EQ(this->shownLines(), QStringList{"1 G1 3 88"});
        EXPECT_EQ(this->totalsShown(), "264 13 277");
        ui->onDialog("lookiprice", [](QDialog& d) {
            d.findChild<QAbstractButton*>("Command1")->click();
            return int(QDialog::Accepted);
        });
        doubleClickCell(g, 1, 6);
        EXPECT_EQ(this->shownLines(), QStringList{"1 G1 3 88"});
        // In the open cell: the 0 typed is stored first, then the newest price taken.
        ui->onDialog("lookiprice", [](QDialog& d) {
            d.findChild<QAbstractButton*>("Command1")->click();
            return int(QDialog::Accepted);
        });
        QApplication::setActiveWindow(form);
        g->setFocus(Qt::MouseFocusReason);
        g->activate(1, 6);
        g->edit(g->currentIndex());  // open already after the double-click
        QApplication::processEvents();
        auto* cell = qobject_cast<QLineEdit*>(g->indexWidget(g->currentIndex()));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text().trimmed(), "88.00");  // what the rule put in
        cell->setFocus(Qt::MouseFocusReason);
        cell->selectAll();
        QTest::keyClicks(cell, "0");
        QTest::mouseDClick(cell, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(this->shownLines(), QStringList{"1 G1 3 86"});
        EXPECT_EQ(this->totalsShown(), "258 13 271");
        save();
        ASSERT_EQ(form->condflag(), fw::kIdle) << this->messages().join("; ").toStdString();
        const QString table = form->headerCursor().table()->qualifiedName();
        EXPECT_EQ(stored("SELECT goodno || ' ' || (tradeqty / 1000) || ' ' || (saleprice / 10000) FROM " + linesTable() +
                         " WHERE tradeno = '" + this->header("tradeno") + "'"),
                  "G1 3 86");
        EXPECT_EQ(stored("SELECT (amount / 10000) || ' ' || tax || ' ' || (tamount / 10000) FROM " + table +
                         " WHERE tradeno = '" + this->header("tradeno") + "'"),
                  "258 13 271");
    }

    // The remark typed in its dialog shows in the name cell and is stored with the
    // line; while browsing the dialog shows it and takes no typing.
    void remarkWalk() {
        newDocument();
        ui->onDialog(remarkDialog(), [](QDialog& d) {
            d.show();
            QApplication::setActiveWindow(&d);
            auto* box = d.findChild<QLineEdit*>("Text1");
            box->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(box, "rush");
            QTest::mouseClick(d.findChild<QAbstractButton*>("Command1"), Qt::LeftButton);
            return d.result();
        });
        this->rightClickCell(1, 3);
        EXPECT_EQ(form->lines().text("rem").trimmed(), "rush");
        const QModelIndex name = form->lineGrid()->grid1()->model()->index(0, 2);
        EXPECT_EQ(name.data().toString(), QStringLiteral("機油 rush"));
        save();
        ASSERT_EQ(form->condflag(), fw::kIdle) << this->messages().join("; ").toStdString();
        EXPECT_EQ(stored("SELECT trim(rem) FROM " + linesTable() + " WHERE tradeno = '" + this->header("tradeno") + "'"), "rush");
        QString shown;
        ui->onDialog(remarkDialog(), [&](QDialog& d) {
            d.show();
            QApplication::setActiveWindow(&d);
            auto* box = d.findChild<QLineEdit*>("Text1");
            shown = box->text().trimmed();
            box->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(box, "x");
            QTest::mouseClick(d.findChild<QAbstractButton*>("Command1"), Qt::LeftButton);
            return d.result();
        });
        this->rightClickCell(1, 3);
        EXPECT_EQ(shown, "rush");
        EXPECT_EQ(form->lines().text("rem").trimmed(), "rush");
        EXPECT_EQ(stored("SELECT trim(rem) FROM " + linesTable() + " WHERE tradeno = '" + this->header("tradeno") + "'"), "rush");
    }
};

using PurchaseLines = LineDialogWalk<PurchaseForm>;
using ReturnLines = LineDialogWalk<PurchaseReturnForm>;

TEST_F(PurchaseLines, ThePriceHistoryFillsALineWithoutAPriceAndTheTotals) { priceHistoryWalk(); }
TEST_F(ReturnLines, ThePriceHistoryFillsALineWithoutAPriceAndTheTotals) { priceHistoryWalk(); }
TEST_F(PurchaseLines, TheRemarkGoesIntoTheLineAndIsStoredWithIt) { remarkWalk(); }
TEST_F(ReturnLines, TheRemarkGoesIntoTheLineAndIsStoredWithIt) { remarkWalk(); }

// The batch take-over through its own grid: the range taken in, a row ticked with a
// click and its quantity typed into the cell, a bad quantity refused where it was
// typed; the ticked row becomes a line at the goods' cost, the blank line goes, the
// totals follow and the save stores them. Cancelled or with nothing ticked, the
// lines stay as they were.
TEST_F(PurchaseLines, TheBatchTakeOverTurnsTheTickedRowsIntoLines) {
    this->setting("1", 269, "0");
    newDocument();
    this->typeAndLeaveCell(1, 6, "50", Qt::Key_Tab);
    this->addRowsUpTo(2);  // a blank line, dropped by the take-over
    ui->onDialog("ipgoodadd", [](QDialog& d) {
        d.findChild<QAbstractButton*>("Command2")->click();
        return int(QDialog::Rejected);
    });
    this->press("Scmdbtn3");
    EXPECT_EQ(this->messages().last(), QStringLiteral("無資料代入"));
    EXPECT_EQ(this->shownLines(), (QStringList{"1 G1 3 50", "2  0 0"}));
    QStringList offered;
    QString refused;
    ui->onDialog("ipgoodadd", [&](QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        QApplication::processEvents();
        QTest::mouseClick(d.findChild<QAbstractButton*>("Command3"), Qt::LeftButton);
        auto* grid = d.findChild<fw::CursorGrid*>("Grid1");
        for (int r = 0; r < grid->model()->rowCount(); ++r) offered << grid->model()->index(r, 1).data().toString().trimmed();
        // G2 ticked by the space bar in its tick cell, 4 typed into its quantity.
        grid->setFocus(Qt::OtherFocusReason);
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QTest::keyClick(grid, Qt::Key_Space);
        QApplication::processEvents();
        grid->activate(2, 5);
        grid->edit(grid->currentIndex());
        QApplication::processEvents();
        auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!cell) return int(QDialog::Rejected);
        cell->selectAll();
        QTest::keyClicks(cell, "x");  // a bad value: no figure
        refused = cell->text();
        cell->selectAll();
        QTest::keyClicks(cell, "4");
        // OK straight from the cell.
        QTest::mouseClick(d.findChild<QAbstractButton*>("Command1"), Qt::LeftButton);
        return d.result();
    });
    this->press("Scmdbtn3");
    EXPECT_EQ(offered, (QStringList{"G1", "G2"}));
    EXPECT_NE(refused, "x");
    // G2 has no cost: 0.
    EXPECT_EQ(this->shownLines(), (QStringList{"1 G1 3 50", "2 G2 4 0"}));
    EXPECT_EQ(this->totalsShown(), "150 8 158");
    save();
    ASSERT_EQ(form->condflag(), fw::kIdle) << this->messages().join("; ").toStdString();
    EXPECT_EQ(stored("SELECT group_concat((line_no / 10) || goodno || ':' || (tradeqty / 1000), ' ') FROM (SELECT * FROM " +
                     linesTable() + " WHERE tradeno = '" + this->header("tradeno") + "' ORDER BY line_no)"),
              "1G1:3 2G2:4");
}

}  // namespace
