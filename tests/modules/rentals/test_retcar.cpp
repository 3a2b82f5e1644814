// The return form through its widgets: a late return taken over from its rental,
// priced, saved (the rental closed), refused a second time, deleted (the rental
// open again); a failed save that keeps the typing; the tax and total rule.
#include "modules/rentals/retcar.h"
#include "tests/modules/rentals/returnfixture.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/controls.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/pickers.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/xbrowse.h"
#include "tests/support/busyholder.h"

#include <QAbstractButton>

#include <algorithm>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace zv;
using namespace zv::test;
using rentals::ReturnForm;

namespace {

class Return : public ReturnFixture, protected FormSteps<ReturnForm> {
protected:
    void TearDown() override {
        delete form;
        ReturnFixture::TearDown();
    }
    void open(const QVariantList& args = {2, 2}) { openWith(&rentals::openReturnForm, args); }
    // A charge line typed into the grid: item, quantity, price.
    void addLine(const QString& item, const Decimal& qty, const Decimal& price) {
        db::Cursor& l = form->lines();
        fw::CursorGrid* grid = form->lineGrid()->grid1();
        // The grid gives the clerk a blank line to type into; a line with an item gets another.
        if (l.eof() || !l.text("itemno").trimmed().isEmpty()) l.append();
        auto enter = [&](int column, const QVariant& v) {
            l.setValue(grid->columnSpecs()[column - 1].field, v);
            emit grid->valueStored(l.recno(), column);
        };
        enter(2, item);
        enter(5, QVariant::fromValue(qty));
        if (!price.isZero()) enter(6, QVariant::fromValue(price));
    }
    QString rentalMark() {
        return text("SELECT rtradeno || '|' || rdate || '|' || rtime || '|' || " + money("addcash") +
                    " FROM rc.routp WHERE tradeno = 'O00001'");
    }
};

}  // namespace

TEST_F(Return, ALateReturnClosesItsRentalAndItsDeleteOpensItAgain) {
    open();
    click(fw::CmdMenu::New);
    db::Cursor& h = form->returnRow();
    EXPECT_EQ(h.text("tradeno"), "T00001");  // peeked at New
    EXPECT_EQ(h.date("tradedate"), QDate(2024, 5, 20));
    EXPECT_EQ(h.text("ttime"), "11:30");
    EXPECT_EQ(h.integer("taxmark"), 1);
    EXPECT_EQ(h.text("curtype"), "NTD");

    typeInto("Fgetkey2", "O00001");
    press("Loadbtn");  // 代入
    EXPECT_EQ(h.text("ctmname"), QStringLiteral("大安租車"));
    EXPECT_EQ(h.text("carno"), "AB-1234");
    EXPECT_EQ(h.text("remark"), QStringLiteral("機場還車"));
    EXPECT_EQ(h.date("retdate"), QDate(2024, 5, 20));
    EXPECT_EQ(h.text("rettime"), "09:00");
    EXPECT_EQ(h.decimal("overhour"), Decimal::fromString("2.5"));      // 09:00 agreed, 11:30 back
    EXPECT_EQ(form->findChild<QLineEdit*>("Text32")->text(), "3150");  // 租車未收

    addLine("OVT", Decimal::fromString("2.5"), 0);  // the item's price 200
    addLine("", 1, 50);                             // no item: dropped at save
    EXPECT_EQ(form->lines().decimal("gamount"), 50);
    form->lines().goTop();
    EXPECT_EQ(form->lines().text("unit"), QStringLiteral("時"));
    EXPECT_EQ(form->lines().decimal("gamount"), 500);
    EXPECT_EQ(h.decimal("amount"), 550);

    ui->answer(kNo);  // "Y存檔完成,是否繼續"
    click(fw::CmdMenu::Save);
    EXPECT_EQ(messages().last(), QStringLiteral("存檔完成,是否繼續"));
    EXPECT_EQ(form->condflag(), fw::kIdle);
    EXPECT_EQ(text("SELECT tradeno || ' ' || otradeno || ' ' || (overhour / 100.0) || ' ' || " + money("amount") + " || ' ' || " +
                   money("tax") + " || ' ' || " + money("tamount") +
                   " || ' ' || (taxrate / 100) || "
                   "' ' || itemlist FROM rc.retcar"),
              QStringLiteral("T00001 O00001 2.5 500 25 525 5 超時費"));
    EXPECT_EQ(text("SELECT (line_no / 10) || ' ' || pkno || ' ' || tradeno || ' ' || ctmno || ' ' || tradedate || ' ' || " +
                   money("gamount") + " FROM rc.rcitem"),
              "1 1 T00001 C1 2024-05-20 500");
    EXPECT_EQ(rentalMark(), "T00001|2024-05-20|11:30|525");

    // The rental is closed: a second return of it is refused at the take-over.
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "O00001");
    press("Loadbtn");
    EXPECT_EQ(messages().last(), QStringLiteral("此租車單已還車(還車單號 T00001),請確認"));
    EXPECT_TRUE(form->returnRow().text("ctmno").isEmpty());
    click(fw::CmdMenu::Undo);

    // Deleted: the rental is out again.
    ASSERT_TRUE(form->showRecord("T00001"));
    ui->answer(kYes);  // "Y確定刪除本筆資料"
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(messages().last(), QStringLiteral("確定刪除本筆資料"));
    EXPECT_EQ(count("rc.retcar"), 0);
    EXPECT_EQ(count("rc.rcitem"), 0);
    EXPECT_EQ(rentalMark(), "|||0");
}

TEST_F(Return, AFailedSaveKeepsWhatWasTyped) {
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "O00001");
    press("Loadbtn");
    addLine("OVT", 1, 0);
    cancelRetriesFromNow(ui);
    {
        DatabasesHeldBusy busy(dir.path());
        ASSERT_TRUE(busy.ok()) << busy.error().toStdString();
        click(fw::CmdMenu::Save);
    }
    // The command bar's failure text, with the cause on its second line.
    const QStringList said = messages();
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const QString& m) {
        return m.startsWith(QStringLiteral("存檔不成功,請重存!\n"));
    })) << said.join('\n').toStdString();
    EXPECT_EQ(form->condflag(), fw::kAdding);
    EXPECT_EQ(form->returnRow().text("otradeno"), "O00001");
    EXPECT_EQ(form->lines().count(), 1);
    EXPECT_EQ(count("rc.retcar"), 0);
    EXPECT_EQ(rentalMark(), "|||0");

    ui->answer(kNo);
    click(fw::CmdMenu::Save);  // the same return, saved once the database is free
    EXPECT_EQ(text("SELECT tradeno || ' ' || " + money("tamount") + " FROM rc.retcar"), "T00001 210");
    EXPECT_EQ(rentalMark(), "T00001|2024-05-20|11:30|210");
}

TEST_F(Return, TaxAndTotalFollowTheTaxKindAndTheSettings) {
    struct Case {
        const char* name;
        QString customRate;  // 1/262 "!" with this rate in 1/258
        bool taxTyped;       // 2/121
        int kind;            // option clicked: 0 三聯, 1 二聯, 2 零稅
        const char* typedTax;
        const char* tax;
        const char* total;
    };
    const Case cases[] = {
        {"triplicate at 5%", "", false, 0, nullptr, "50", "1050"},
        {"triplicate at a custom 10%", "10", false, 0, nullptr, "100", "1100"},
        {"duplicate", "10", false, 1, nullptr, "0", "1000"},
        {"zero-rated", "", false, 2, nullptr, "0", "1000"},
        {"a typed tax stays", "", true, 0, "30", "30", "1030"},
        {"a typed tax stays over a change of kind", "", true, 1, "30", "30", "1030"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setting("1", 262, c.customRate.isEmpty() ? " " : "!");
        setting("1", 258, c.customRate.isEmpty() ? "    " : c.customRate.leftJustified(4));
        setting("2", 121, c.taxTyped ? "1" : "0");
        delete form;
        open();
        click(fw::CmdMenu::New);
        addLine("OIL", 1, 1000);
        auto* tax = form->findChild<QLineEdit*>("Text21");
        EXPECT_EQ(tax->isReadOnly(), !c.taxTyped);
        if (c.typedTax) typeInto("Text21", c.typedTax);
        form->control("Opkey2")->findChildren<QAbstractButton*>().at(c.kind)->click();
        QApplication::processEvents();
        db::Cursor& h = form->returnRow();
        EXPECT_EQ(h.decimal("tax"), Decimal::fromString(c.tax));
        EXPECT_EQ(h.decimal("tamount"), Decimal::fromString(c.total));
        click(fw::CmdMenu::Undo);
    }
}

// Pictures of the return form and its payment window as a clerk sees them, written
// when a test run asks for them (ZV_SCREENSHOT_DIR).
TEST_F(Return, PicturesWhenAsked) {
    const QString out = QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR"));
    if (out.isEmpty()) GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    open();
    form->resize(1280, 720);
    form->show();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "O00001");
    press("Loadbtn");
    addLine("OVT", Decimal::fromString("2.5"), 0);
    addLine("OIL", 1, 300);
    form->lines().goTop();
    form->refresh();
    QApplication::processEvents();
    form->grab().save(out + "/retcar-adding.png");
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    QApplication::processEvents();
    form->grab().save(out + "/retcar-saved.png");
    ui->onDialog("retcarpay", [&](QDialog& w) {
        auto* cash = w.findChild<fw::BoundLineEdit*>("Text_cashpay");
        cash->setText("600");
        cash->commit();
        w.show();
        w.adjustSize();
        QApplication::processEvents();
        w.grab().save(out + "/retcarpay.png");
        ui->onDialog("cashckin2", [&](QDialog& d) {
            d.show();
            d.adjustSize();
            QApplication::processEvents();
            d.grab().save(out + "/cashckin2.png");
            return int(QDialog::Accepted);
        });
        w.findChild<QAbstractButton*>("Btn_checkpay")->click();
        w.reject();
        return int(QDialog::Rejected);
    });
    press("Paybtn");
}

TEST_F(Return, TheQueryFindsByHandlerAndItsListNamesEveryHandler) {
    row("rc.retcar", {{"tradeno", "T00001"}, {"otradeno", "O00001"}, {"psalesno", "S1"}, {"tradedate", QDate(2024, 5, 19)}});
    row("rc.retcar", {{"tradeno", "T00002"}, {"psalesno", "S9"}, {"tradedate", QDate(2024, 5, 20)}});  // S9: no such staff
    open();
    ui->onDialog("retcarsfmt", [](QDialog& d) {
        d.findChild<QWidget*>("Fgetkey2")->findChild<QLineEdit*>("Text1")->setText("S1");  // 經辦人員
        d.findChild<QToolButton*>("Command1")->click();
        return d.result();
    });
    click(fw::CmdMenu::Query);
    EXPECT_EQ(form->returnRow().text("tradeno"), "T00001");

    QStringList names;
    ui->onDialog("retcarsfmt", [&](QDialog& d) {
        ui->onDialog("lookretcar", [&](QDialog& list) {
            auto* grid = list.findChild<fw::CursorGrid*>();
            for (int r = 0; r < grid->cursorModel()->rowCount(); ++r) names << grid->cursorModel()->index(r, 7).data().toString();
            return int(QDialog::Rejected);  // ten blanks: nothing chosen
        });
        d.findChild<QToolButton*>("Command1")->click();
        return d.result();
    });
    click(fw::CmdMenu::Query);
    EXPECT_EQ(names, (QStringList{QStringLiteral("王經辦"), QString()}));
    EXPECT_EQ(form->returnRow().text("tradeno"), "T00001");  // the form stays where it was
}

TEST_F(Return, TheDetailedRemarksAreTypedOnlyWhileTheReturnIsEdited) {
    open();
    click(fw::CmdMenu::New);
    // The agreed return entered empty: today, and the clock's time.
    for (const char* box : {"Text9", "Text10"}) {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(form->control(box), &in);
    }
    EXPECT_EQ(form->returnRow().date("retdate"), QDate(2024, 5, 20));
    EXPECT_EQ(form->returnRow().text("rettime"), "11:30");
    ui->onDialog("retcarremark2", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("詳細備註"));
        auto* memo = d.findChild<QPlainTextEdit*>("Textget1");
        EXPECT_FALSE(memo->isReadOnly());
        memo->setPlainText(QStringLiteral("右後車門刮傷"));
        memo->document()->setModified(true);  // as typing leaves it
        d.findChild<QPushButton*>("closebtn")->click();
        return d.result();
    });
    press("Remarkbtn");
    EXPECT_EQ(form->returnRow().text("remark2"), QStringLiteral("右後車門刮傷"));
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(text("SELECT remark2 FROM rc.retcar"), QStringLiteral("右後車門刮傷"));
    EXPECT_TRUE(form->navigator()->button(fw::FPointer::Browse)->isEnabled());  // idle again after the save
    ui->onDialog("retcarremark2", [](QDialog& d) {
        EXPECT_TRUE(d.findChild<QPlainTextEdit*>("Textget1")->isReadOnly());
        return int(QDialog::Accepted);
    });
    press("Remarkbtn");
}

TEST_F(Return, TheUnreturnedListOffersOnlyRentalsOutAndTakesThePickedOneOver) {
    row("rc.routp", {{"tradeno", "O00002"}, {"rtradeno", "T00009"}, {"rdate", QDate(2024, 5, 1)}});  // back already
    open();
    press("Unretbtn");
    EXPECT_EQ(messages().last(), QStringLiteral("新增或修改狀態下才能使用"));
    click(fw::CmdMenu::New);
    QStringList listed;
    ui->onDialog("lookroutp", [&](QDialog& d) {
        db::Cursor* rows = static_cast<fw::PickWindow&>(d).form()->session().selected();
        for (rows->goTop(); !rows->eof(); rows->skip()) listed << rows->text("tradeno");
        static_cast<fw::PickWindow&>(d).form()->pKeyvalue = "O00001";
        return int(QDialog::Accepted);
    });
    press("Unretbtn");
    EXPECT_EQ(listed, QStringList{"O00001"});
    EXPECT_EQ(form->returnRow().text("otradeno"), "O00001");
    EXPECT_EQ(form->returnRow().text("carno"), "AB-1234");  // taken over

    // Saved and paid: its receipts keep it from being deleted.
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    row("rc.rcashtra", {{"cashino", "I00001"}, {"rtradeno", "T00001"}, {"tpay", 1}});
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(messages().last(), QStringLiteral("此還車單已有收款資料,請先刪除收款單"));
    EXPECT_EQ(count("rc.retcar"), 1);
}

TEST_F(Return, ARentalAnotherWorkstationReturnedAfterTheTakeOverIsRefusedAtTheSave) {
    open();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "O00001");
    press("Loadbtn");  // not yet returned: taken over
    ASSERT_EQ(form->returnRow().text("carno"), "AB-1234");
    addLine("OVT", 1, 0);
    // Another workstation stores its return of the rental between the take-over and the save.
    row("rc.retcar", {{"tradeno", "T00099"}, {"otradeno", "O00001"}, {"tradedate", QDate(2024, 5, 20)}});
    database().exec("UPDATE rc.routp SET rtradeno = 'T00099' WHERE tradeno = 'O00001'");

    click(fw::CmdMenu::Save);
    EXPECT_EQ(messages().last(), QStringLiteral("此租車單已還車(還車單號 T00099),請確認"));
    EXPECT_EQ(form->condflag(), fw::kAdding);  // still on screen, as typed
    EXPECT_EQ(form->returnRow().text("otradeno"), "O00001");
    EXPECT_EQ(form->lines().count(), 1);
    EXPECT_EQ(text("SELECT group_concat(tradeno) FROM rc.retcar"), "T00099");
    EXPECT_EQ(rentalMark(), "T00099|||0");  // the other return's link stands
}

TEST_F(Return, AReturnDatedBeforeItsRentalIsRefusedAndKeepsWhatWasTyped) {
    struct Case {
        const char* name;
        QDate rented;
        const char* returned;  // typed into 還車日期; empty: the working day New gives
        bool stored;
    };
    const Case cases[] = {
        {"the day before the rent", QDate(2024, 5, 21), "", false},
        {"typed a month before the rent", QDate(2024, 5, 15), "2024/04/15", false},
        {"on the rent's own day", QDate(2024, 5, 20), "", true},
        {"a rental without a rent date", QDate(), "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database().exec("DELETE FROM rc.retcar");
        database().exec("UPDATE rc.routp SET rentdate = ?1, rtradeno = '', rdate = '', rtime = '', addcash = 0",
                        {c.rented.isValid() ? c.rented.toString(Qt::ISODate) : QString()});
        delete form;
        open();
        click(fw::CmdMenu::New);
        if (*c.returned) typeInto("Text7", c.returned);
        typeInto("Fgetkey2", "O00001");
        press("Loadbtn");
        ui->answer(kNo);
        click(fw::CmdMenu::Save);
        EXPECT_EQ(count("rc.retcar"), c.stored ? 1 : 0);
        if (c.stored) continue;
        EXPECT_EQ(messages().last(), QStringLiteral("還車日期(%1)不可早於租車日期(%2),請確認")
                                         .arg(fw::shownText(form->returnRow().date("tradedate")), fw::shownText(c.rented)));
        EXPECT_EQ(form->condflag(), fw::kAdding);
        EXPECT_EQ(form->returnRow().text("otradeno"), "O00001");
        EXPECT_EQ(rentalMark(), "|||0");
        click(fw::CmdMenu::Undo);
    }
}

// A charge line typed by keyboard alone: the code typed is taken from the charge
// items (this window holds no cursor of them) and fills the unit and price, Enter
// goes from cell to cell of the line over those that take no typing, each value
// lands in its own cell with the focus kept through the line's recompute, and the
// numbers show as typed. A code picked with F2 and left with Down is taken too.
TEST_F(Return, AChargeLineIsTypedByKeyboardCellAfterCell) {
    fw::registerSeekPicker({"seekcosti",
                            QStringLiteral("費用科目資料選擇視窗"),
                            "costi_sv",
                            {{"itemno", QStringLiteral("科目代號"), 10, {}}, {"itemname", QStringLiteral("科目名稱"), 30, {}}}});
    setting("1", 250, "0");  // quantities shown whole
    open();
    form->show();
    form->activateWindow();
    click(fw::CmdMenu::New);
    typeInto("Fgetkey2", "O00001");
    press("Loadbtn");
    ui->shown.clear();
    fw::CursorGrid* g = form->lineGrid()->grid1();
    g->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    auto send = [&](int key, const QString& text = {}) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr) << "the focus is on nothing";
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(at, &press);
        QApplication::processEvents();
    };
    auto type = [&](const QString& text) {
        for (const QChar ch : text) send(Qt::Key_unknown, ch);
        send(Qt::Key_Return);
    };
    auto cell = [&] { return QString("%1,%2").arg(g->currentRowNumber()).arg(g->currentColumnNumber()); };
    auto shown = [&](int row, int column) { return g->model()->index(row - 1, column - 1).data().toString(); };
    auto lines = [&] {
        QStringList out;
        db::Cursor& l = form->lines();
        for (int r = 0; r < g->cursorModel()->rowCount(); ++r) {
            l.goTop();
            l.skip(r);
            out << QString("%1 %2 %3 %4")
                       .arg(l.text("itemno").trimmed(), plainNumber(l.decimal("tradeqty")), plainNumber(l.decimal("saleprice")),
                            plainNumber(l.decimal("gamount")));
        }
        return out;
    };

    QStringList walked{cell()};
    send(Qt::Key_Return);  // 項次
    walked << cell();
    type("OVT");  // 加收費用科目代號
    walked << cell();
    send(Qt::Key_Return);  // 單位, as the item gave it
    walked << cell();
    type("25.5");  // 數量
    walked << cell();
    EXPECT_TRUE(g->hasFocus());
    EXPECT_EQ(shown(1, 6), "200.00");
    type("300");  // 單價
    walked << cell();
    EXPECT_EQ(walked.join(' '), "1,1 1,2 1,4 1,5 1,6 1,8");
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(lines().value(0), "OVT 25.5 300 7650");
    EXPECT_EQ(shown(1, 1), "1");        // 項次
    EXPECT_EQ(shown(1, 5), "25.5");     // 數量
    EXPECT_EQ(shown(1, 7), "7650.00");  // 總價, in prices' decimals

    send(Qt::Key_Down);  // a second line
    g->activate(2, 2);
    ui->onDialog("seekcosti", [](QDialog& d) {
        auto* picker = d.findChild<fw::ShowGrid*>();
        picker->grid()->activate(2, 1);  // OIL, after the cash book's account 4101
        picker->okButton()->click();
        return d.result();
    });
    send(Qt::Key_F2);
    send(Qt::Key_Down);
    EXPECT_TRUE(messages().isEmpty()) << messages().join('|').toStdString();
    EXPECT_EQ(lines().value(1), "OIL 0 0 0");
    EXPECT_EQ(g->model()->rowCount(), 3);
    click(fw::CmdMenu::Undo);
}

// Columns show their headings and their numbers whole.
TEST_F(Return, TheChargeLineColumnsShowTheirHeadingsWhole) {
    open();
    fw::CursorGrid* g = form->lineGrid()->grid1();
    for (int i = 0; i < g->columns(); ++i)
        EXPECT_GE(g->columnWidth(i), g->horizontalHeader()->sectionSizeHint(i)) << g->columnSpecs()[i].caption.toStdString();
}

// At a laptop's size the whole charge line shows, its last column included, with no
// scrolling sideways. Measured in the fonts of the display it runs on: the offscreen
// one draws narrower than a clerk's screen, so run it under a display to see a fault.
TEST_F(Return, TheWholeChargeLineShowsOnALaptopScreen) {
    open();
    form->resize(1366, 740);
    form->show();
    QApplication::processEvents();
    fw::CursorGrid* g = form->lineGrid()->grid1();
    EXPECT_EQ(g->horizontalScrollBar()->maximum(), 0);
    const int last = g->columns() - 1;
    EXPECT_LE(g->columnViewportPosition(last) + g->columnWidth(last), g->viewport()->width());
}
