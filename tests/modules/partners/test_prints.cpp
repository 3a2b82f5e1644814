// The master list prints through their windows, printed to PDF files and read back;
// and the adjust windows they and the register open.
#include "partnersfixture.h"

#include "framework/controls/adjustwindow.h"
#include "framework/windows/criteria.h"
#include "framework/controls/keyfields.h"
#include "framework/report/listprint.h"
#include "framework/controls/windowregistry.h"

#include "services/env.h"
#include "ui/printer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace zv;
using namespace zv::test;

namespace {

class Prints : public PartnersTest {
protected:
    void SetUp() override {
        PartnersTest::SetUp();
        // The company title is expected in the printed heading, so it must be set before a list is
        // printed.
        env().set("_xtitle", QStringLiteral("測試租車有限公司"));
        // Three consecutive numbers with two addresses in 台北市 and one in 新北市 let the range and the
        // address filter each exclude a different customer.
        customer("C001", QStringLiteral("大安租車"), {{"addressc", QStringLiteral("台北市大安區")}, {"tel1", "02-1111"}});
        customer("C002", QStringLiteral("北投貨運"), {{"addressc", QStringLiteral("台北市北投區")}});
        customer("C003", QStringLiteral("板橋商行"), {{"addressc", QStringLiteral("新北市板橋區")}});
    }
    // Prints from the window's print button into a PDF file and returns its text.
    QString printToPdf(QDialog& d) {
        // Each print gets a file name of its own, list1.pdf, list2.pdf and so on. With a shared
        // name, a print that produced nothing would be read back as the previous list.
        const QString pdf = dir.filePath(QString("list%1.pdf").arg(++printed_));
        currentPrinter().setOutputFormat(QPrinter::PdfFormat);
        currentPrinter().setOutputFileName(pdf);
        d.findChild<QToolButton*>("prtbtn")->click();
        // A list without rows writes no file; the empty string returned here is how a test
        // recognises that.
        if (!QFile::exists(pdf)) return {};
        // Needs the pdftotext program on the search path. The -layout option keeps the columns in
        // place, and the final dash sends the text to standard output, where it is read as UTF-8.
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        p.waitForFinished();
        // The text tool writes some ideographs as their radicals' compatibility forms.
        return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    }
    fw::PChoiceW* range(QDialog& d) { return d.findChild<fw::PChoiceW*>(); }
    int printed_ = 0;
};

TEST_F(Prints, TheCustomerListPrintsItsRangeAndAddressFilterInEitherLayout) {
    QString general, byAddress, filtered;
    // The handler only waits here; it runs when openWindow below opens the window of that name.
    // The three prints share one window, so each choice stays in force for the next print.
    onDialog("pctm", [&](QDialog& d) {
        EXPECT_EQ(range(d)->xbeginno()->text().trimmed(), "C001");  // the smallest and largest numbers
        EXPECT_EQ(range(d)->xendno()->text().trimmed(), "C003");
        general = printToPdf(d);
        d.findChild<QRadioButton*>("Option2")->setChecked(true);  // "地 址": only the layout changes
        byAddress = printToPdf(d);
        // The blanks around the text must be ignored, since the stored address 台北市北投區 contains
        // none and is still expected to match.
        at<QLineEdit>(&d, "pctm.Form1.Getkey1.Text1")->setText(QStringLiteral(" 台北市 "));
        // The third print keeps the address layout and runs from C002 to C003. C001 falls before
        // the range and C003 lies in 新北市, which leaves one row, C002.
        range(d)->xbeginno()->setText("C002");
        filtered = printToPdf(d);
        d.findChild<QToolButton*>("exitbtn")->click();
    });
    fw::openWindow("pctm", {});
    EXPECT_TRUE(general.contains(QStringLiteral("客戶基本資料表")));
    EXPECT_TRUE(general.contains(QStringLiteral("測試租車有限公司")));
    for (const QString& name : {QStringLiteral("大安租車"), QStringLiteral("北投貨運"), QStringLiteral("板橋商行")}) {
        EXPECT_TRUE(general.contains(name));
        EXPECT_TRUE(byAddress.contains(name));
    }
    EXPECT_TRUE(general.contains(QStringLiteral("合計: 3 筆")));
    EXPECT_TRUE(byAddress.contains(QStringLiteral("客戶地址資料表")));
    EXPECT_TRUE(byAddress.contains(QStringLiteral("新北市板橋區")));
    EXPECT_TRUE(filtered.contains(QStringLiteral("北投貨運")));
    EXPECT_FALSE(filtered.contains(QStringLiteral("大安租車")));  // before the range
    EXPECT_FALSE(filtered.contains(QStringLiteral("板橋商行")));  // not in 台北市
    EXPECT_TRUE(filtered.contains(QStringLiteral("合計: 1 筆")));
}

TEST_F(Prints, RangeBoxesCheckTheirCodesAndRightClickCopiesTheStart) {
    onDialog("pctm", [&](QDialog& d) {
        fw::BGetKey* end = range(d)->xendno();
        // An end code that is in no customer record must fail the check and raise the message
        // looked for after the window has closed.
        end->setText("NOBODY");
        EXPECT_FALSE(end->check());
        range(d)->xbeginno()->setText("C002");
        // The event goes straight to the label between the boxes, without a real mouse. It must
        // overwrite the unknown code in the end box with the start code, C002.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(1, 1));
        QApplication::sendEvent(range(d)->slabel2(), &click);
        EXPECT_EQ(end->text(), "C002");
        d.findChild<QToolButton*>("exitbtn")->click();
    });
    fw::openWindow("pctm", {});
    EXPECT_TRUE(messages().contains(QStringLiteral("此資料不在檔內")));
}

TEST_F(Prints, VehicleAndGoodsLists) {
    exec("INSERT INTO rv.ctmr (carno, ctmname) VALUES ('AB-1234', ?), ('ZZ-9999', ?)",
         {QStringLiteral("大安租車"), QStringLiteral("王先生")});
    exec("INSERT INTO st.goods (goodno, goodname) VALUES ('G01', ?), ('G02', ?)",
         {QStringLiteral("機油濾芯"), QStringLiteral("雨刷")});
    QString vehicles;
    onDialog("pctmr", [&](QDialog& d) {
        EXPECT_EQ(range(d)->xbeginno()->text().trimmed(), "");  // the vehicle list starts blank
        // The end box is still filled with the largest number, so the untouched range covers both
        // vehicles.
        EXPECT_EQ(range(d)->xendno()->text().trimmed(), "ZZ-9999");
        vehicles = printToPdf(d);
        d.findChild<QToolButton*>("exitbtn")->click();
    });
    fw::openWindow("pctmr", {});
    EXPECT_TRUE(vehicles.contains("AB-1234"));
    EXPECT_TRUE(vehicles.contains("ZZ-9999"));

    QString goods, none;
    onDialog("pgoods", [&](QDialog& d) {
        d.findChild<QRadioButton*>("Option4")->setChecked(true);  // "圖片表"
        goods = printToPdf(d);
        // G02 to G01 is a range that no goods number can fall in. It must give a message and no
        // PDF, so printToPdf returns an empty text.
        range(d)->xbeginno()->setText("G02");
        range(d)->xendno()->setText("G01");
        none = printToPdf(d);  // start after end
        d.findChild<QToolButton*>("exitbtn")->click();
    });
    fw::openWindow("pgoods", {});
    EXPECT_TRUE(goods.contains(QStringLiteral("貨品圖片表")));
    EXPECT_TRUE(goods.contains(QStringLiteral("雨刷")));
    EXPECT_TRUE(none.isEmpty());
    // Holds only while the empty print is the last action in the window that shows a message.
    EXPECT_EQ(lastMessage(), QStringLiteral("無此資料"));
}

TEST_F(Prints, AdjustWindowsEditTheirFilesAndCheckTheProgram) {
    // Opening a file for writing doesn't create its folder, so the folder must exist before the
    // program file is written further down.
    QDir().mkpath(dir.filePath("prg"));
    // The register's adjust window: both options edit prg/scr_ctm; a missing file is
    // reported with its path and nothing is created.
    onDialog("scr_ctm", [](QDialog& d) {
        d.findChild<QRadioButton*>("Option2")->setChecked(true);
        d.findChild<QToolButton*>("Command1")->click();
        d.reject();
    });
    fw::openWindow("scr_ctm", {});
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("欄位名稱調整檔(")));
    EXPECT_TRUE(lastMessage().contains("prg/scr_ctm.js"));
    // Checked before the test writes Scr_ctm.js, because on a file system that ignores case that
    // file would answer to this name too.
    EXPECT_FALSE(QFile::exists(dir.filePath("prg/scr_ctm.js")));

    // A program found without regard to case, edited into a broken one: the check
    // after the editor says so at once.
    QFile f(dir.filePath("prg/Scr_ctm.js"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file starts with a program that parses, so the error expected later can only come from
    // the text put in by the editor.
    f.write("ooKey.Label1.Caption = 'x';\n");
    f.close();
    // Three dialogs are nested here: scr_ctm opens the program editor on Command1, and the
    // editor's handler runs inside that click. Both handlers must therefore be in place before
    // scr_ctm is opened.
    ui->onDialog("programeditor", [](QDialog& d) {
        // The cast is unchecked and relies on the dialog registered as programeditor being a
        // ProgramEditor.
        auto& editor = static_cast<fw::ProgramEditor&>(d);
        // An unfinished function header can't be parsed, so saving works but the check that
        // follows must fail.
        editor.editor()->setPlainText("function (");
        return editor.saveFile() ? QDialog::Accepted : QDialog::Rejected;
    });
    onDialog("scr_ctm", [](QDialog& d) {
        d.findChild<QToolButton*>("Command1")->click();
        d.reject();
    });
    fw::openWindow("scr_ctm", {});
    // The prompt to start compiling is searched among all the messages because the error comes
    // after it; the last one shown must carry the stop icon.
    EXPECT_TRUE(messages().contains(QStringLiteral("請按確定鈕開始編譯程式!")));
    EXPECT_TRUE(ui->shown.back().icon == Icon::Stop) << lastMessage().toStdString();

    // A print list's adjust button opens its adjust window, which edits the export
    // program named after the print window.
    onDialog("scr_pgoods", [](QDialog& d) {
        // The third option selects the export program. No such file exists, so the message names
        // the path it would have, which shows that ex_ was put before the print window's name.
        d.findChild<QRadioButton*>("Option3")->setChecked(true);
        d.findChild<QToolButton*>("Command1")->click();
        d.reject();
    });
    // The click on the adjust button opens scr_pgoods inside this handler, so the handler for the
    // inner window had to be registered first.
    onDialog("pgoods", [](QDialog& d) {
        d.findChild<QToolButton*>("prgsetbtn")->click();
        d.findChild<QToolButton*>("exitbtn")->click();
    });
    fw::openWindow("pgoods", {});
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("匯出檔(")));
    EXPECT_TRUE(lastMessage().contains("prg/ex_pgoods.js"));
}

TEST_F(Prints, EveryDefaultLayoutPrintsItsTitle) {
    // SetUp supplies customers only. The other lists need at least one row each, as a list without
    // rows prints no file and its title could not be found.
    exec("INSERT INTO st.sup (supno, supname) VALUES ('P1', 'Parts One')");
    exec("INSERT INTO rv.ctmr (carno, ctmname) VALUES ('AB-1', 'Owner')");
    exec("INSERT INTO st.goods (goodno, goodname, pquan1, punit1) VALUES ('G1', 'Oil', 120000, 'BOX')");
    struct Case {
        QString window, title;
        int option;  // 0: the window has no choice
    };
    const Case cases[] = {
        {"pctm", QStringLiteral("客戶基本資料表"), 1},  {"pctm", QStringLiteral("客戶地址資料表"), 2},
        {"psup", QStringLiteral("廠商基本資料表"), 1},  {"psup", QStringLiteral("廠商地址資料表"), 2},
        {"pctmr", QStringLiteral("車輛基本資料表"), 0}, {"pgoods", QStringLiteral("貨品基本資料表"), 1},
        {"pgoods", QStringLiteral("貨品規格表"), 2},    {"pgoods", QStringLiteral("貨品包裝表"), 3},
        {"pgoods", QStringLiteral("貨品圖片表"), 4},    {"pgoods", QStringLiteral("貨品單價表"), 5},
        {"pgoods", QStringLiteral("貨品成本表"), 6},    {"pgoods", QStringLiteral("貨品成本圖片表"), 7},
    };
    for (const Case& c : cases) {
        QString text;
        onDialog(c.window, [&](QDialog& d) {
            // The window is opened afresh for each case, so the layout is always chosen
            // explicitly, even when it is the first one.
            if (c.option) d.findChild<QRadioButton*>(QString("Option%1").arg(c.option))->setChecked(true);
            text = printToPdf(d);
            d.findChild<QToolButton*>("exitbtn")->click();
        });
        fw::openWindow(c.window, {});
        // The last message is added to a failure because a refused print leaves an empty text, and
        // the message is then the only hint at the reason.
        EXPECT_TRUE(text.contains(c.title)) << c.title.toStdString() << ": " << lastMessage().toStdString();
    }
}

TEST_F(Prints, APrintListTakesTheRightsOfTheRegisterThatOpensIt) {
    setting("1", 40, "1");  // login on
    // Both start with the opposite of what is expected, so the test fails if the print window
    // never opens and the handler never runs.
    bool adjustShown = true, printShown = false;
    onDialog("pctm", [&](QDialog& d) {
        // isHidden tells whether the button itself was hidden, whereas isVisible would also depend
        // on its parents being on screen.
        adjustShown = !d.findChild<QToolButton*>("prgsetbtn")->isHidden();
        printShown = !d.findChild<QToolButton*>("prtbtn")->isHidden();
        d.findChild<QToolButton*>("exitbtn")->click();
    });
    // The register's rights: no new records, no adjusting, but printing.
    env().setRight(7, 2, "1011110111");
    // The rights are set for the same pair 7, 2 that the register is opened with, and before it
    // opens. The print list is reached through the register's Print button, so it has to take
    // those rights over.
    openRegister({7, 2});
    form->bar()->click(fw::CmdMenu::Print);
    EXPECT_FALSE(adjustShown);
    EXPECT_TRUE(printShown);
    // The sixth place is the print right. With a 0 there, places 2 to 6 all become 0, while the
    // first and the last four stay as they were.
    EXPECT_EQ(fw::reportRights("1111101111"), "1000001111");  // no print right: no output at all
}

}  // namespace

// The customer list at 10,000 customers prints the same pages with the same texts
// as it always did: the page count and the text of every page, against the
// fingerprint of the list as first printed.
TEST_F(Prints, TheCustomerListAtTenThousandCustomersKeepsItsPagesAndTexts) {
    // The three customers from SetUp would add rows and change the total, the page breaks and the
    // fingerprint.
    exec("DELETE FROM st.ctm");
    db::Database& db = *Runtime::instance().database();
    {
        // One transaction for all the rows avoids a commit per insert. The block ends before
        // printing, so the statement and the transaction are gone when the list reads the table.
        db::Transaction t(db);
        db::Statement s = db.prepare(
            "INSERT INTO st.ctm (ctmno, ctmname, shortname, tel1, fax1, mobtel, attention, idno, credit, addressc, rem) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < 10000; ++i) {
            // Every value is fixed or computed from i, so each run prints the same text. The
            // credit, for example, is 9999 x 37 = 369963, cut to 69963 for the last customer.
            // Changing any printed value here changes the fingerprint.
            s.bindAll({QString("C%1").arg(i, 6, 10, QChar('0')), QString("客戶名稱%1號").arg(i, 6, 10, QChar('0')),
                       QString("客戶%1").arg(i % 1000), QString("02-%1").arg(i, 8, 10, QChar('0')), "02-2222", "0912-345678",
                       QStringLiteral("王先生"), QString("%1").arg(i, 8, 10, QChar('0')), qint64(i * 37 % 100000),
                       QStringLiteral("台北市中正區重慶南路一段%1號").arg(i % 500), "x"});
            s.step();
            // The statement is used again for the next row and must be reset before new values are
            // bound.
            s.reset();
        }
        t.commit();
    }
    QString text;
    onDialog("pctm", [&](QDialog& d) {
        text = printToPdf(d);
        d.findChild<QToolButton*>("exitbtn")->click();
    });
    fw::openWindow("pctm", {});
    const QStringList pages = text.split('\f');
    // Splitting at 345 form feeds gives 346 pieces, the last one empty, hence the minus one; the
    // last page is piece 344.
    EXPECT_EQ(pages.size() - 1, 345);  // the text tool ends every page with a form feed
    EXPECT_TRUE(pages.value(0).contains(QStringLiteral("第 1 頁 / 共 345 頁")));
    EXPECT_TRUE(pages.value(344).contains(QStringLiteral("合計: 10000 筆")));
    // The hash covers the text as printToPdf returns it, including the column spacing and the
    // normalised characters. A change to that helper or to the company title in SetUp alters it as
    // well, even if the list itself is unchanged.
    EXPECT_EQ(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex(),
              QByteArray("345f25f5d8775e948c94a21653419bcfea49434b"));
}
