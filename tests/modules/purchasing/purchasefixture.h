#pragma once
// A started program with the purchasing windows registered over a small register:
// suppliers S1 (closing day 25, monthly terms of 30 days) and S2, goods G1 (10 in
// stock at W1, average cost 90, boxes of 12) and G2 (none, barcode BC2), warehouses
// W1 and W2; whole amounts, prices with 2 decimals, tax added at 5 %. The working
// date is 3 June 2024.
#include "modules/purchasing/windows.h"

#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "framework/document/docparts.h"
#include "tests/support/busyholder.h"
#include "tests/support/documentformtest.h"
#include "tests/support/otherdesk.h"
#include "tests/support/runtimefixture.h"
#include "tests/support/tablerows.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace zv::test {

inline QVariant dec(int v) { return QVariant::fromValue(Decimal(v)); }

template <class Form>
class PurchasingTest : public RuntimeTest, protected FormSteps<Form> {
protected:
    using FormSteps<Form>::form;
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        purchasing::registerWindows();
        Clock::fix(QDateTime(QDate(2024, 6, 3), QTime(9, 0)));
        env().set("_xtoday", QDate(2024, 6, 3));
        setting("1", 250, "0");
        setting("1", 251, "2");
        setting("1", 252, "0");
        setting("1", 263, "0");
        setting("1", 31, "0");
        setting("5", kAccountMonthFormPos, "0");
        addRow("st.sup", {{"supno", "S1"},
                          {"supname", QStringLiteral("台北汽材")},
                          {"debtday", 25},
                          {"paytype", 2},
                          {"payday", 30},
                          {"addresss", QStringLiteral("台北市中山路1號")},
                          {"tel1", "02-5555"}});
        addRow("st.sup", {{"supno", "S2"}, {"supname", QStringLiteral("高雄輪胎")}});
        addRow("st.goods", {{"goodno", "G1"},
                            {"goodname", QStringLiteral("機油")},
                            {"quantity", dec(10)},
                            {"cost", dec(90)},
                            {"punit1", QStringLiteral("箱")},
                            {"pquan1", dec(12)},
                            {"unit", QStringLiteral("瓶")}});
        addRow("st.goods",
               {{"goodno", "G2"}, {"goodname", QStringLiteral("雨刷")}, {"gbarcode", "BC2"}, {"unit", QStringLiteral("支")}});
        addRow("st.dgoods", {{"stno", "W1"}, {"goodno", "G1"}, {"quantity", dec(10)}});
        addRow("st.stock", {{"stno", "W1"}, {"stname", QStringLiteral("總倉")}});
        addRow("st.stock", {{"stno", "W2"}, {"stname", QStringLiteral("門市")}});
    }
    void TearDown() override {
        delete form;
        Clock::release();
        RuntimeTest::TearDown();
    }
    void setting(const QString& string, int pos, const QString& v) { setmark(string, pos, text::big5Width(v), v); }
    QString text(const QString& sql) { return Runtime::instance().database()->scalar(sql, {}).toString(); }
    // A goods item's stock over all warehouses and its cost, then its stock per
    // warehouse: "total@cost W1:n W2:n".
    QString stock(const QString& goodno) {
        const QVariantList g =
            fw::recordFields(*Runtime::instance().database(), "goods", {"goodno"}, {goodno}, {"quantity", "cost"});
        QString out = plainNumber(g[0].value<Decimal>()) + "@" + plainNumber(g[1].value<Decimal>());
        for (const char* w : {"W1", "W2"}) {
            const QVariantList d =
                fw::recordFields(*Runtime::instance().database(), "dgoods", {"stno", "goodno"}, {w, goodno}, {"quantity"});
            out += QString(" %1:%2").arg(w, d.isEmpty() ? "-" : plainNumber(d[0].value<Decimal>()));
        }
        return out;
    }
    // Stock over all warehouses equals the sum of the warehouse rows, for every goods.
    bool stockAddsUp() {
        return text(
                   "SELECT count(*) FROM st.goods g WHERE g.quantity <> "
                   "(SELECT ifnull(sum(d.quantity), 0) FROM st.dgoods d WHERE d.goodno = g.goodno)") == "0";
    }
    void put(const QString& field, const QVariant& v) { form->storeValue(form->spec().header + "." + field, v); }
    // Types into a cell of the line grid (row and column from 1).
    void typeCell(int row, int column, const QString& value) {
        fw::CursorGrid* g = form->lineGrid()->grid1();
        addRowsUpTo(row);
        ASSERT_TRUE(g->model()->setData(g->model()->index(row - 1, column - 1), value, Qt::EditRole));
        QApplication::processEvents();
    }
    // Rows past the last are added as the clerk adds them: the grid's first blank
    // line, then the insert button.
    void addRowsUpTo(int row) {
        fw::CursorGrid* g = form->lineGrid()->grid1();
        while (g->model()->rowCount() < row) {
            const int before = g->model()->rowCount();
            if (before == 0) {
                g->setFocus(Qt::TabFocusReason);
                form->lineGrid()->enterGrid();
            } else {
                form->lineGrid()->click(fw::XBrowse::Insert);
            }
            QApplication::processEvents();
            ASSERT_GT(g->model()->rowCount(), before);
        }
    }
    // Types into a cell of the line grid through its editor, as the clerk does, and
    // leaves it by `leave` (Tab or Enter); a row past the last is added first.
    void typeAndLeaveCell(int row, int column, const QString& value, Qt::Key leave) {
        fw::CursorGrid* g = form->lineGrid()->grid1();
        addRowsUpTo(row);
        g->setFocus(Qt::MouseFocusReason);
        g->activate(row, column);
        g->edit(g->currentIndex());
        QApplication::processEvents();
        auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(cell, nullptr) << row << "," << column;
        cell->selectAll();
        QTest::keyClicks(cell, value);
        QTest::keyClick(cell, leave);
        QApplication::processEvents();
    }
    // The amount, tax and total boxes as the clerk reads them.
    QString totalsShown() {
        QStringList out;
        for (const char* box : {"Getkey6", "Stextbox1", "Stextbox2"}) out << form->lineEdit(box)->text().trimmed();
        return out.join(' ');
    }
    // The totals shown as the clerk types a new document's lines, left by Tab and by
    // Enter, copies and deletes one and chooses another tax kind; with typed taxes a
    // tax typed into its box stays through the lines that follow. The stored figures
    // are those last shown.
    void totalsFollowTheLinesAsTyped(QWidget* (*open)(const QVariantList&), const QVariantList& args, bool typedTaxes) {
        setting("2", 121, typedTaxes ? "1" : "0");
        // Stock enough for any return: no question about the quantities.
        Runtime::instance().database()->exec("UPDATE st.goods SET quantity = 1000000");
        Runtime::instance().database()->exec("UPDATE st.dgoods SET quantity = 1000000");
        this->openWith(open, args);
        form->show();
        QApplication::processEvents();
        this->click(fw::CmdMenu::New);
        put("stno", "W1");
        typeAndLeaveCell(1, 2, "G1", Qt::Key_Tab);
        typeAndLeaveCell(1, 6, "100", Qt::Key_Tab);
        EXPECT_EQ(totalsShown(), "0 0 0");
        typeAndLeaveCell(1, 4, "10", Qt::Key_Return);
        EXPECT_EQ(totalsShown(), "1000 50 1050");
        // The line's total stands as the other figures do.
        const QModelIndex lineTotal = form->lineGrid()->grid1()->model()->index(0, 6);
        EXPECT_EQ(lineTotal.data().toString().trimmed(), "1000");
        EXPECT_TRUE(lineTotal.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        form->lineGrid()->grid1()->activate(1, 2);
        form->lineGrid()->click(fw::XBrowse::Copy);
        QApplication::processEvents();
        EXPECT_EQ(totalsShown(), "2000 100 2100");
        typeAndLeaveCell(2, 4, "3", Qt::Key_Return);
        EXPECT_EQ(totalsShown(), "1300 65 1365");
        // Back from the packing dialog: a box of 12 and 3 bottles.
        ui->onDialog(form->spec().name == "input" ? "getiqty" : "getibqty", [](QDialog& d) {
            d.findChild<QLineEdit*>("Text1")->setText("1");
            d.findChild<QLineEdit*>("Text5")->setText("3");
            d.findChild<QAbstractButton*>("Command1")->click();
            return int(QDialog::Accepted);
        });
        rightClickCell(2, 4);
        EXPECT_EQ(totalsShown(), "2500 125 2625");
        typeAndLeaveCell(2, 4, "3", Qt::Key_Tab);
        EXPECT_EQ(totalsShown(), "1300 65 1365");
        typeAndLeaveCell(1, 6, "110", Qt::Key_Tab);
        EXPECT_EQ(totalsShown(), "1400 70 1470");
        form->lineGrid()->grid1()->activate(2, 4);
        form->lineGrid()->click(fw::XBrowse::Delete);
        QApplication::processEvents();
        EXPECT_EQ(totalsShown(), "1100 55 1155");
        QWidget* kinds = form->control("Opkey1");
        kinds->findChildren<QAbstractButton*>()[1]->click();  // 二聯: the tax is in the prices
        QApplication::processEvents();
        EXPECT_EQ(totalsShown(), "1100 0 1100");
        kinds->findChildren<QAbstractButton*>()[0]->click();
        QApplication::processEvents();
        EXPECT_EQ(totalsShown(), "1100 55 1155");
        if (typedTaxes) {
            QLineEdit* tax = form->lineEdit("Stextbox1");
            tax->setFocus(Qt::MouseFocusReason);
            tax->selectAll();
            QTest::keyClicks(tax, "30");
            QTest::keyClick(tax, Qt::Key_Tab);
            QApplication::processEvents();
            EXPECT_EQ(totalsShown(), "1100 30 1130");
            typeAndLeaveCell(1, 4, "12", Qt::Key_Tab);
            EXPECT_EQ(totalsShown(), "1320 30 1350");
        }
        const QString shown = totalsShown();
        ui->answer(kNo);  // Y存檔完成,是否繼續
        this->click(fw::CmdMenu::Save);
        ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("; ").toStdString();
        EXPECT_EQ(totalsShown(), shown);
        const QString table = form->headerCursor().table()->qualifiedName();
        EXPECT_EQ(text("SELECT (amount / 10000) || ' ' || tax || ' ' || (tamount / 10000) FROM " + table +
                       " ORDER BY rowid DESC LIMIT 1"),
                  shown);
    }
    // A function key pressed in the open cell of the first line (column from 1); the
    // widget that has the focus after it.
    QWidget* keyInCell(int column, int key) {
        fw::CursorGrid* g = form->lineGrid()->grid1();
        const QModelIndex at = g->model()->index(0, column - 1);
        g->setFocus(Qt::OtherFocusReason);
        g->setCurrentIndex(at);
        g->edit(at);
        QApplication::processEvents();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::processEvents();
        return QApplication::focusWidget();
    }
    void rightClickCell(int row, int column) {
        fw::CursorGrid* g = form->lineGrid()->grid1();
        g->setCurrentIndex(g->model()->index(row - 1, column - 1));
        emit g->cellRightClicked(row, column);
        QApplication::processEvents();
    }
    // The lines on screen as "line goods quantity price".
    QStringList shownLines() {
        QStringList out;
        db::Cursor& l = form->lines();
        for (l.goTop(); !l.eof(); l.skip())
            out << QString("%1 %2 %3 %4")
                       .arg(plainNumber(l.decimal("line_no")), l.text("goodno").trimmed(), plainNumber(l.decimal("tradeqty")),
                            plainNumber(l.decimal("saleprice")));
        l.goTop();
        return out;
    }
    QString header(const QString& field) {
        const QVariant v = form->headerCursor().value(field);
        return v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>() ? plainNumber(v.value<Decimal>())
                                                                                 : v.toString().trimmed();
    }
    QStringList messages() const { return shownTexts(*ui); }
    // The window is editing its stored document: another workstation saves it with
    // `change` (or deletes it, with none), then this one saves. The save is refused
    // with the words for it, the window stays editing with the lines as typed, and
    // the document as the other desk left it, its lines and the stock stand.
    void expectRefusedOverAnotherDesk(const std::function<void(db::Cursor&)>& change) {
        const QString table = form->headerCursor().table()->qualifiedName();
        const QString key = form->headerCursor().text(form->spec().key);
        const QStringList typed = shownLines();
        ASSERT_TRUE(otherDeskSaves(dir.path(), form->spec().header, key, change).ok);
        auto stored = [&] {
            return text(QString("SELECT count(*) || ' ' || ifnull(group_concat(remark || _ver), '') FROM %1 WHERE %2 = '%3'")
                            .arg(table, form->spec().key, key)) +
                   " | " + text("SELECT group_concat(goodno || tradeqty) FROM " + form->lines().table()->qualifiedName()) +
                   " | " + stock("G1");
        };
        const QString before = stored();
        const size_t shown = ui->shown.size();
        this->click(fw::CmdMenu::Save);
        ASSERT_GT(ui->shown.size(), shown) << form->condflag() << " " << stored().toStdString() << " / " << before.toStdString();
        // The refusal is the last word of the save (a question about the lines may come first).
        EXPECT_TRUE(ui->shown.back().text.endsWith(kChangedElsewhere)) << ui->shown.back().text.toStdString();
        EXPECT_EQ(form->condflag(), fw::kEditing);
        EXPECT_EQ(shownLines(), typed);
        EXPECT_EQ(stored(), before);
    }
};

}  // namespace zv::test
