// The label prints through their windows: the selection and its postal bounds, the
// pick list's counts, drops and hand-typed rows, the sort, the layouts printed to
// PDF and read back, and the barcode label program with a fake label printer.
#include "tests/support/sourcefile.h"
#include "partnersfixture.h"

#include "framework/windows/criteria.h"
#include "framework/controls/keyfields.h"
#include "framework/controls/stdforms.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/xbrowse.h"
#include "framework/controls/pickers.h"
#include "framework/controls/pickparts.h"
#include "modules/partners/labelprinter.h"
#include "modules/partners/labels.h"

#include "services/env.h"
#include "services/runtime.h"
#include "ui/printer.h"
#include "tests/support/replaced.h"
#include "tests/support/reporttext.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using namespace zv;
using namespace zv::test;

namespace {

// Fixture for the label print windows. SetUp fills the customer register, open() puts one print
// window into window, and the helpers then set its range, options and text boxes. A test registers
// its pick list handler first and presses print after it, because the list appears while the print
// button's click is still running. The labels are judged by the text read back from the PDF.
class Labels : public PartnersTest {
protected:
    void SetUp() override {
        PartnersTest::SetUp();
        env().set("_xTitle", QStringLiteral("測試租車有限公司"));
        // The four postal codes differ in length and order (106, 112, 220, 2601) so that bounds
        // and sorting can be told apart. Only C001 and C002 have a delivery address, and only they
        // have a company address in 台北市.
        customer("C001", QStringLiteral("大安租車"),
                 {{"addressc", QStringLiteral("台北市大安區")}, {"areano", "106"}, {"addresss", QStringLiteral("送貨甲地")}});
        customer("C002", QStringLiteral("北投貨運"),
                 {{"addressc", QStringLiteral("台北市北投區")}, {"areano", "112"}, {"addresss", QStringLiteral("送貨乙地")}});
        customer("C003", QStringLiteral("板橋商行"), {{"addressc", QStringLiteral("新北市板橋區")}, {"areano", "220"}});
        customer("C004", QStringLiteral("宜蘭民宿"), {{"addressc", QStringLiteral("宜蘭縣")}, {"areano", "2601"}});
    }
    void TearDown() override {
        // The window goes before the base fixture is torn down. A test that deletes the window
        // itself must set the pointer to null, or it would be deleted twice here.
        delete window;
        PartnersTest::TearDown();
    }
    // Opens the named window and keeps it for the helpers and for TearDown. The name must belong
    // to an fw::StdForm, since the cast result is used at once. Opening a second window without
    // deleting the first loses the only pointer to it.
    fw::StdForm* open(const QString& name, const QVariantList& args) {
        window = qobject_cast<fw::StdForm*>(fw::openWindow(name, args));
        window->activateWindow();
        QApplication::processEvents();
        return window;
    }
    fw::PChoiceW* range() const { return window->findChild<fw::PChoiceW*>(); }
    void option(const QString& group, int n) { window->findChild<fw::OpKey*>(group)->setValue(n); }
    QLineEdit* box(const QString& path) const { return at<QLineEdit>(window->form1(), path); }
    // Prints through the window's print button into a PDF and returns its text.
    QString print() { return printedText(window, dir.filePath(QString("labels%1.pdf").arg(++printed_))); }
    // The pick list: `edit` changes its rows, then confirm (or cancel).
    void pickList(const QString& name, std::function<void(QAbstractItemModel&)> edit, bool confirm = true) {
        // Wraps the model edit as a grid edit. An empty function is allowed here and means the
        // rows are left as listed; pickGrid itself calls its function without that check.
        pickGrid(
            name,
            [edit](fw::XBrowse& g) {
                if (edit) edit(*g.grid1()->model());
            },
            confirm);
    }
    // Registers what to do when the dialog called name opens, so it has to be called before the
    // print that opens it. The edit function is captured by value because it runs later, after the
    // caller's temporary is gone.
    void pickGrid(const QString& name, std::function<void(fw::XBrowse&)> edit, bool confirm = true) {
        onDialog(name, [edit, confirm](QDialog& d) {
            auto* grid = d.findChild<fw::XBrowse*>();
            grid->grid1()->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();
            edit(*grid);
            // Command1 confirms the list and Command2 cancels it. The click follows the edit even
            // when an ASSERT inside the edit has returned early, so the dialog still closes.
            d.findChild<QToolButton*>(confirm ? "Command1" : "Command2")->click();
        });
    }
    // Finds a row by the trimmed text of its first column, the number; -1 when no row has it.
    static int row(QAbstractItemModel& m, const QString& code) {
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.index(r, 0).data().toString().trimmed() == code) return r;
        return -1;
    }
    // The row is looked up again on each call, so once a row's number has been changed it must be
    // addressed by the new number. The code has to be one that is listed.
    static void set(QAbstractItemModel& m, const QString& code, int column, const QVariant& v) {
        m.setData(m.index(row(m, code), column), v, Qt::EditRole);
    }
    // NFKC folds compatibility forms, such as full-width letters and punctuation, onto their
    // ordinary ones. The Chinese texts looked for in a printout pass through it first, so that
    // only a real difference in wording counts.
    static QString norm(const QString& s) { return s.normalized(QString::NormalizationForm_KC); }

    // Owned by the fixture and deleted in TearDown; null while no window is open.
    fw::StdForm* window = nullptr;
    // Numbers the PDFs within a test: labels1.pdf, labels2.pdf and so on. A print that produces
    // nothing therefore cannot be mistaken for the file of the print before it.
    int printed_ = 0;
};

// A value is cut to the length of the bound before the two are compared. For 2601 between 220 and
// 260 that means 260 against both, which is inside. An empty bound does not limit, but an empty
// value fails a lower bound of 100.
TEST(LabelBounds, EachPostalBoundCountsOverItsOwnLength) {
    struct Case {
        QString value, from, to;
        bool in;
    };
    const Case cases[] = {
        {"1005", "", "100", true},  // an upper bound of three digits admits longer codes
        {"101", "", "100", false}, {"099", "100", "", false}, {"100", "100", "100", true},
        {"", "100", "", false},    {"", "", "", true},        {"2601", "220", "260", true},
    };
    for (const Case& c : cases) EXPECT_EQ(partners::withinBounds(c.value, c.from, c.to), c.in) << c.value.toStdString();
}

// C001 is left alone and prints once, C002 prints three times, C004 has a count of zero and C003
// loses its number. Only the first two may appear on the sheet.
TEST_F(Labels, CountsRepeatLabelsAndABlankNumberDropsItsRow) {
    open("plabelc", {6, 1});
    // The range opens on the first and last customers of the register, so the list below holds all
    // four without anything being typed.
    EXPECT_EQ(range()->xbeginno()->text().trimmed(), "C001");
    EXPECT_EQ(range()->xendno()->text().trimmed(), "C004");
    pickList("plabbroc", [](QAbstractItemModel& m) {
        EXPECT_EQ(m.rowCount(), 4);
        set(m, "C002", 2, 3);       // three labels
        set(m, "C004", 2, 0);       // none, the row stays
        set(m, "C003", 0, "");      // dropped whatever its count
        set(m, "C004", 0, "c004");  // a number typed in small letters is stored in capitals
        EXPECT_EQ(m.index(row(m, "C004"), 0).data().toString().trimmed(), "C004");
    });
    // This runs the handler registered above: the button opens the pick list, the rows are changed
    // and confirmed, and only then are the labels printed.
    const QString text = print();
    EXPECT_EQ(text.count(norm(QStringLiteral("北投貨運"))), 3);
    // An untouched row has a count of one.
    EXPECT_EQ(text.count(norm(QStringLiteral("大安租車"))), 1);
    EXPECT_FALSE(text.contains(norm(QStringLiteral("板橋商行"))));
    EXPECT_FALSE(text.contains(norm(QStringLiteral("宜蘭民宿"))));
    // Sorted by number, the three come one after another.
    const int first = text.indexOf(norm(QStringLiteral("北投貨運"))), last = text.lastIndexOf(norm(QStringLiteral("北投貨運")));
    EXPECT_LT(text.indexOf(norm(QStringLiteral("大安租車"))), first);
    // The slice runs from the first C002 label up to the start of the last one, so a C001 label
    // mixed in between them would show here.
    EXPECT_FALSE(text.mid(first, last - first).contains("C001"));
}

// Reads the customers offered in the pick list for several sets of bounds and address texts. The
// lists are compared whole, so their order by number counts too.
TEST_F(Labels, PostalBoundsAndTheAddressTextChooseTheCustomers) {
    struct Case {
        QString from, to, address;
        QStringList in;
    };
    // An upper bound of 112 admits 106 and 112. A lower bound of 220 admits 2601 because its first
    // three digits, 260, are compared. In the third case all four codes pass the bound of 260, and
    // the address text alone leaves C004.
    const Case cases[] = {
        {"", "112", "", {"C001", "C002"}},
        {"220", "", "", {"C003", "C004"}},
        {"", "260", QStringLiteral("宜蘭"), {"C004"}},
        {"", "", QStringLiteral("台北"), {"C001", "C002"}},
    };
    open("plabelc", {6, 1});
    for (const Case& c : cases) {
        // Getkey2 is the lower postal bound, Getkey3 the upper one and Getkey1 the address text.
        // All three are set in each round, because the same window serves every case and would
        // otherwise keep the previous values.
        box("Getkey2.Text1")->setText(c.from);
        box("Getkey3.Text1")->setText(c.to);
        box("Getkey1.Text1")->setText(c.address);
        // Filled by the handler through a reference while print() runs below, so it must live
        // until then. If the list never opened it would stay empty and fail, since each case
        // expects someone.
        QStringList listed;
        // The rows are only read here, so the list is cancelled and no sheet is printed.
        pickList(
            "plabbroc",
            [&listed](QAbstractItemModel& m) {
                for (int r = 0; r < m.rowCount(); ++r) listed << m.index(r, 0).data().toString().trimmed();
            },
            false);
        print();
        EXPECT_EQ(listed, c.in) << c.from.toStdString() << "-" << c.to.toStdString();
    }
}

// The text 台北市 occurs in the company addresses of C001 and C002 but in neither delivery address.
// Both labels can only come out if the text is matched against the company address while the
// delivery address is the one printed.
TEST_F(Labels, TheChosenAddressPrintsAndSortsWhileTheTextMatchesTheCompanyAddress) {
    open("plabelc", {6, 1});
    option("Opkey2", 3);  // 送貨一
    option("Opkey3", 3);  // by address
    box("Getkey1.Text1")->setText(QStringLiteral("台北市"));
    // Confirms the list with its rows unchanged.
    pickList("plabbroc", {});
    const QString text = print();
    EXPECT_TRUE(text.contains(norm(QStringLiteral("送貨甲地"))));
    // The company address chose the customer but must not be printed on the label.
    EXPECT_FALSE(text.contains(norm(QStringLiteral("台北市大安區"))));
    // In order of number C001 with 甲 would come first, so this order shows that the printed
    // address did the sorting.
    EXPECT_LT(text.indexOf(norm(QStringLiteral("送貨乙地"))),
              text.indexOf(norm(QStringLiteral("送貨甲地"))));  // 乙 sorts first in Big5
}

// Prints the same four customers once for each sort option and compares the order in which their
// names appear in the text.
TEST_F(Labels, EachSortOrderPrintsTheLabelsInItsOrder) {
    struct Case {
        int order;  // 客戶代號, 客戶名稱, 地址, 郵遞區號
        QStringList names;
    };
    const QString daan = QStringLiteral("大安租車"), beitou = QStringLiteral("北投貨運"), banqiao = QStringLiteral("板橋商行"),
                  yilan = QStringLiteral("宜蘭民宿");
    // Big5 arranges its common characters by stroke count, so by name 大 (3) comes before 北 (5),
    // and both before 宜 and 板 (8 each). By address the two 台北市 customers tie until 大安區 and 北投區,
    // which puts 大安 first.
    const Case cases[] = {
        {1, {daan, beitou, banqiao, yilan}},
        {2, {daan, beitou, yilan, banqiao}},  // 宜 before 板 in Big5
        {3, {daan, beitou, yilan, banqiao}},  // 台北市, 宜蘭縣, 新北市
        {4, {daan, beitou, banqiao, yilan}},  // 106, 112, 220, 2601
    };
    open("plabelc", {6, 1});
    for (const Case& c : cases) {
        option("Opkey3", c.order);
        // Registered anew for each print, since each press of the button asks for the list again.
        pickList("plabbroc", {});
        const QString text = print();
        QList<qsizetype> at;
        for (const QString& n : c.names) at << text.indexOf(norm(n));
        // A missing name gives -1, and at the front of the list that would still count as sorted,
        // so it is checked separately.
        EXPECT_FALSE(at.contains(-1)) << c.order;
        EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << c.order << ": " << text.toStdString();
    }
}

// Two ways to get no sheet: the clerk cancels the pick list, or nobody fits the bounds and the
// list is confirmed all the same.
TEST_F(Labels, ACancelledListOrAnEmptyRangePrintsNothing) {
    open("plabelc", {6, 1});
    pickList("plabbroc", {}, false);
    EXPECT_TRUE(print().isEmpty());
    // The cursors opened for the selection must be gone after a cancel as well; a leftover alias
    // would show up here.
    EXPECT_EQ(window->session().aliases(), QStringList{"ctm"});  // only the register's keys stay open

    // Even 2601 falls short, since its first three digits, 260, are below 999.
    box("Getkey2.Text1")->setText("999");  // nobody
    // With no customer found the list may be empty or show a single row; either is accepted, and
    // confirming it must not print.
    pickList("plabbroc", [](QAbstractItemModel& m) { EXPECT_LE(m.rowCount(), 1); });
    EXPECT_TRUE(print().isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("無資料可列印"));
}

// A row added by hand in the pick list prints from what was typed. X9 is not among the customers
// SetUp creates, so its name and address can come only from the row itself.
TEST_F(Labels, AHandTypedRowPrintsWhatWasTypedWithItsCount) {
    open("plabelc", {6, 1});
    option("Opkey1", 5);  // the bulk-mail list
    // The range already begins at C001, so this leaves that one customer and the inserted row
    // becomes the second.
    range()->xendno()->setText("C001");
    pickGrid("plabbroc", [](fw::XBrowse& g) {
        QAbstractItemModel& m = *g.grid1()->model();
        g.click(fw::XBrowse::Insert);
        QApplication::processEvents();
        // currentRowNumber() counts from 1 and the model's rows from 0.
        const int r = g.grid1()->currentRowNumber() - 1;
        EXPECT_EQ(m.rowCount(), 2);
        EXPECT_EQ(r, 1);
        // The columns are the number, the name, the count of labels and the address, in that
        // order.
        m.setData(m.index(r, 0), "X9", Qt::EditRole);
        m.setData(m.index(r, 1), QStringLiteral("手填客戶"), Qt::EditRole);
        m.setData(m.index(r, 2), 2, Qt::EditRole);
        m.setData(m.index(r, 3), QStringLiteral("花蓮市"), Qt::EditRole);
    });
    const QString text = print();
    EXPECT_TRUE(text.contains(norm(QStringLiteral("大宗郵件清單")))) << text.toStdString();
    EXPECT_EQ(text.count(norm(QStringLiteral("手填客戶"))), 2);
    // The total counts labels, not rows: one for C001 and two for the typed customer.
    EXPECT_TRUE(text.contains(norm(QStringLiteral("合計: 3 件")))) << text.toStdString();
}

// ---------------------------------------------------------------- goods

class GoodsLabels : public Labels {
protected:
    void SetUp() override {
        Labels::SetUp();
        // In text order G10 falls between G1 and G2, so a range can tell whole numbers from mere
        // beginnings. Only G1 has a weight, unit, barcode and price; the other two show how blank
        // and zero values are handled.
        exec(
            "INSERT INTO st.goods (goodno, goodname, nw, gwunit, udcname1, gbarcode, listprice) VALUES "
            "('G1', 'Oil filter', 1500, 'KG', 'blue', '4711', 990000), ('G2', 'Wiper', 0, '', '', '', 0), "
            "('G10', 'Brake pad', 0, '', '', '', 0)");
    }
};

// Follows the goods pick list through its count limit, a goods number typed into a new row, and a
// number changed in a row that already has a name.
TEST_F(GoodsLabels, CountsAndAHandTypedGoodsNumberFillTheLabels) {
    open("plabelg", {6, 2});
    range()->xbeginno()->setText("G1");
    range()->xendno()->setText("G1");  // a range of one goods, whatever its number's length
    pickGrid("plabbrog", [](fw::XBrowse& g) {
        QAbstractItemModel& m = *g.grid1()->model();
        // G10 begins with G1 but must not be listed.
        EXPECT_EQ(m.rowCount(), 1);
        set(m, "G1", 2, 5000);  // at most 999
        EXPECT_EQ(m.index(0, 2).data().toString().toDouble(), 999);
        set(m, "G1", 2, 2);
        g.click(fw::XBrowse::Insert);
        // An ASSERT in a lambda leaves only the lambda. It keeps the lines below from writing to a
        // row that does not exist.
        ASSERT_EQ(m.rowCount(), 2);
        m.setData(m.index(1, 0), "G2", Qt::EditRole);  // fills its name and a count of 1
        EXPECT_EQ(m.index(1, 1).data().toString().trimmed(), "Wiper");
        EXPECT_EQ(m.index(1, 2).data().toString().toDouble(), 1);
        // The name is changed before the number. When G10 is then typed, its own name, Brake pad,
        // must not replace the one already in the row.
        m.setData(m.index(0, 1), "Renamed", Qt::EditRole);
        m.setData(m.index(0, 0), "G10", Qt::EditRole);  // a name there stays
        EXPECT_EQ(m.index(0, 1).data().toString().trimmed(), "Renamed");
    });
    const QString text = print();
    // The row keeps its count of two through the change of name and number, while G2 has the one
    // label it was given on entry.
    EXPECT_EQ(text.count("Renamed"), 2);
    EXPECT_EQ(text.count("Wiper"), 1);
    EXPECT_TRUE(text.contains("G10"));
}

// Calls expandLabels directly on cursors built by hand, with no window. Zero, 999 and 2 labels
// make 1001.
TEST_F(GoodsLabels, ACountOfZeroGivesNoneAndOf999GivesAsMany) {
    db::Cursor selection("sel", db::Catalog::global().table("goods")->fields);
    for (const int n : {0, 999, 2}) {
        selection.append();
        selection.setValue("goodno", QString("G%1").arg(n));
        // The numeric field cost serves here as the count column, and expandLabels is told so by
        // name.
        selection.setValue("cost", n);
    }
    db::Cursor labels("lab", selection.fields());
    partners::expandLabels(selection, labels, "goodno", "cost", {"goodno"});
    EXPECT_EQ(labels.count(), 1001);
}

// A label printer that keeps what it was sent.
struct FakeDevice : partners::LabelDevice {
    // What this test's printer was sent, from nothing; the program's own device back after it.
    struct Installed {
        // Cleared at the start of each test because the members are static and would still hold
        // what an earlier test was sent.
        Installed() {
            sent.clear();
            printer.clear();
        }
        // While this object lives the label code gets a FakeDevice from the factory, so a test
        // must keep it in a named variable; a temporary would put the real device back at once.
        test::Replaced<std::function<std::unique_ptr<partners::LabelDevice>()>> factory{
            partners::labelDeviceFactory(), [] { return std::make_unique<FakeDevice>(); }};
    };
    // Static because the factory makes a new device on each call and the test never holds one.
    // What was sent outlives the device and can be read after the job.
    static inline QByteArray sent;
    static inline QString printer;
    bool open(const QString& p) override {
        printer = p;
        return true;
    }
    // Appends, so a job sent in several pieces reads as one. A test with several jobs has to clear
    // sent between them.
    void send(const QByteArray& b) override { sent += b; }
    QString close() override { return {}; }
};

// Runs the label program for a configured label printer, then with the barcode font through
// ordinary printing, and finally without its program file. The steps build on one another, since
// the window and its range of goods stay the same.
TEST_F(GoodsLabels, TheBarcodeProgramDrivesTheConfiguredPrinter) {
    const FakeDevice::Installed device;
    QDir().mkpath(dir.filePath("prg"));
    // The program is read from the test's own prg folder, so a copy of the real one is put there.
    // It can then be removed further down without touching the source tree.
    QFile::copy(zv::test::sourceFile(__FILE__).dir().absoluteFilePath("../../../prg/plabelset.js"),
                dir.filePath("prg/plabelset.js"));
    setting("3", 28, "6");  // TSC
    // Stored padded to 50 characters, while the device must be opened with the bare name TSC-1;
    // the padding has to be trimmed on the way.
    setting("3", 35, QString("TSC-1").leftJustified(50));
    open("plabelg2", {6, 3});
    range()->xbeginno()->setText("G1");
    range()->xendno()->setText("G10");
    window->findChild<QPushButton*>("printbtn")->click();
    EXPECT_EQ(FakeDevice::printer, "TSC-1") << messages().join("|").toStdString();
    // The bar code carries the goods number G1, not that item's gbarcode of 4711.
    EXPECT_TRUE(FakeDevice::sent.contains("BARCODE 20,50,\"128\",80,1,0,2,2,\"G1\"")) << FakeDevice::sent.toStdString();
    // One print command for each goods in the range. G2 sorts after G10 and stays out.
    EXPECT_EQ(FakeDevice::sent.count("PRINT 1,1"), 2);  // G1 and G10
    // The layout belongs to the barcode font, so with a label printer configured the button only
    // answers with a message.
    window->findChild<QPushButton*>("layoutbtn")->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("服務程式採條碼字型者,才能使用!,請調整參數!"));

    // The barcode font: no library, the program's own printing.
    setting("3", 28, "0");
    const QString pdf = dir.filePath("barcodes.pdf");
    // This part goes through the shared printer, which is pointed at a PDF so that its text can be
    // read back.
    currentPrinter().setOutputFormat(QPrinter::PdfFormat);
    currentPrinter().setOutputFileName(pdf);
    // Three copies of each label. Only G1 is called Oil filter, so its name must be found three
    // times.
    window->findChild<QSpinBox*>("Spin1")->setValue(3);
    window->findChild<QPushButton*>("printbtn")->click();
    QProcess p;
    // Needs the pdftotext tool; the dash sends the text to standard output.
    p.start("pdftotext", {pdf, "-"});
    p.waitForFinished();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).count("Oil filter"), 3);

    // The barcode font setting is still in force, so this shows that printing in that mode needs
    // the program file too. The program button does not stop at its absence but says it goes on
    // with the default program.
    QFile::remove(dir.filePath("prg/plabelset.js"));
    window->findChild<QPushButton*>("printbtn")->click();
    EXPECT_TRUE(lastMessage().endsWith(QStringLiteral(" 未建立!")));
    window->findChild<QPushButton*>("prgbtn")->click();
    EXPECT_EQ(lastMessage(), QStringLiteral("檔案不存在,執行預設程式!"));
}

// The picture and download functions of each printer language: the picture goes
// to the printer under its name (a PCX file as it is, other pictures as one-bit BMPs),
// placed where the function places it; a file outside the folders programs may use
// is refused and nothing is sent.
TEST_F(GoodsLabels, PicturesAndDownloadsReachTheLabelPrinter) {
    const FakeDevice::Installed device;
    // The pictures are saved in the export folder, one of those that programs may use, so the
    // calls below are not refused.
    const QString folder = exportFolder();
    QDir().mkpath(folder);
    // A 32-bit picture, so that the conversion to one bit per pixel has something to do.
    QImage logo(40, 16, QImage::Format_RGB32);
    logo.fill(Qt::white);
    const QString png = QDir(folder).filePath("logo.png");
    ASSERT_TRUE(logo.save(png));
    const QString pcx = QDir(folder).filePath("mark.pcx");
    {
        QFile f(pcx);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // This need not be a whole picture. A PCX file is passed on unconverted, and the check
        // below looks for these same bytes.
        f.write(QByteArray("\x0a\x05\x01\x01PCXDATA"));
    }
    struct Case {
        int kind;
        const char* function;
        QVariantList args;
        QByteArray header;  // what comes before the picture's bytes
        QByteArray placed;  // what places it on the label; empty: stored only
        bool bmp = true;
    };
    // Names go out in capitals, and where none is given the file's name is used, so logo.png
    // becomes LOGO. For kind 4 the placement ends in the vertical and then the horizontal
    // position: 100 and 50 give 0050 and 0100 before the name. For kind 7 the ending follows what
    // is really sent, so a PNG is stored as LOGO.BMP.
    const Case cases[] = {
        {4, "A_Get_Graphic", {100, 50, 1, "B", png}, "\x02IAbLOGO\r", "1Y1100000500100LOGO\r\n"},
        {4, "A_Get_Graphic", {0, 0, 2, "P", pcx}, "\x02IBpMARK\r", "1Y1100000000000MARK\r\n", false},
        {5, "intloadimage", {png, "head", "BMP"}, "~MDELG,HEAD\r\n~EB,HEAD,", {}},
        {5, "extloadimage", {pcx, "mk", "PCX"}, "~MDELG,MK\r\n~EP,MK,", {}, false},
        {5, "downloadimage", {png, 90, "turned"}, "~MDELG,TURNED\r\n~EB,TURNED,", {}},
        {5, "putimage", {20, 30, png, 0}, "~MDELG,LOGO\r\n~EB,LOGO,", "Y20,30,LOGO\r\n"},
        {5, "ectextdownload", {24, 0, "Noto Sans CJK TC", QStringLiteral("大安"), "name1"}, "~MDELG,NAME1\r\n~EB,NAME1,", {}},
        {7, "downloadpcx", {pcx, "mark"}, "DOWNLOAD \"MARK.PCX\",", {}, false},
        {7, "downloadpcx", {png, "logo"}, "DOWNLOAD \"LOGO.BMP\",", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // The fake device appends, so the previous case's bytes have to go first.
        FakeDevice::sent.clear();
        partners::LabelLibrary library(c.kind);
        EXPECT_EQ(library.call(c.function, c.args).toInt(), 1);
        const QByteArray& sent = FakeDevice::sent;
        ASSERT_TRUE(sent.startsWith(c.header)) << sent.left(60).toStdString();
        QByteArray rest = sent.mid(c.header.size());
        // Kinds 5 and 7 announce the number of bytes after their header; kind 4 does not, and its
        // picture starts straight away.
        if (c.header.endsWith(',')) {  // the size, then the bytes
            // The size ends with a comma for kind 7 and with a line end for kind 5, so one or two
            // characters are skipped after it.
            const int comma = c.kind == 7 ? rest.indexOf(',') : rest.indexOf("\r\n");
            const int size = rest.left(comma).toInt();
            rest = rest.mid(comma + (c.kind == 7 ? 1 : 2));
            // After the size come that many picture bytes, a line end of two, and the placement if
            // there is one. For putimage the placement has 13 characters, which makes size + 15.
            EXPECT_EQ(rest.size(), size + 2 + c.placed.size());
        }
        // BM is the signature at the start of a BMP file.
        EXPECT_EQ(rest.startsWith("BM"), c.bmp);
        if (!c.bmp) {
            EXPECT_TRUE(rest.startsWith("\x0a\x05\x01\x01PCXDATA"));
        }
        if (c.bmp) {
            // A picture that could not be read has a depth of 0, so this also fails when the bytes
            // are damaged.
            EXPECT_EQ(QImage::fromData(rest.left(rest.size() - c.placed.size())).depth(), 1);
        }
        EXPECT_TRUE(sent.endsWith(c.placed.isEmpty() ? QByteArray("\r\n") : c.placed));
    }

    // A picture outside the program's folders is refused with its message.
    FakeDevice::sent.clear();
    partners::LabelLibrary tsc(7);
    // The call answers 0 where a finished one answers 1, and the clerk is told why.
    EXPECT_EQ(tsc.call("downloadpcx", {"/etc/hostname", "x"}).toInt(), 0);
    EXPECT_TRUE(FakeDevice::sent.isEmpty());
    EXPECT_TRUE(lastMessage().contains(QStringLiteral("程式只能存取")));
}

// The goods list with barcodes and prices is there for a program to open: its
// columns over the selection, the copy button hidden.
TEST_F(GoodsLabels, TheBarcodeListOpensByItsName) {
    window = nullptr;
    // The form stands in for a program that opens the list. It is a local variable, so TearDown
    // has no window to delete.
    fw::StdForm host("host", "host", true);
    // The rows come in order of goods number, G1, G10, G2, which is why the first row below must
    // show the barcode 4711.
    host.session().add(fw::selectRows("sel", {.table = "goods", .order = {"goodno"}}));
    host.session().select("sel");
    onDialog("plabbrog2", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("貨品標籤列印"));
        auto* grid = d.findChild<fw::XBrowse*>();
        QAbstractItemModel& m = *grid->grid1()->model();
        QStringList heads;
        for (int c = 0; c < m.columnCount(); ++c) heads << m.headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(heads, (QStringList{QStringLiteral("列印數量"), QStringLiteral("貨品代號"), QStringLiteral("貨品名稱"),
                                      QStringLiteral("條碼編號"), QStringLiteral("標準售價")}));
        EXPECT_EQ(m.rowCount(), 3);
        EXPECT_EQ(m.index(0, 3).data().toString().trimmed(), "4711");
        // isVisibleTo asks whether the button would appear together with the grid, so the answer
        // does not depend on the dialog being on screen.
        EXPECT_FALSE(grid->findChild<QPushButton*>("Scmdbtn3")->isVisibleTo(grid));
        EXPECT_TRUE(grid->findChild<QPushButton*>("Scmdbtn1")->isVisibleTo(grid));
        d.findChild<QToolButton*>("Command2")->click();
    });
    fw::runPick("plabbrog2", {}, &host);
    // The checks above run only if the dialog opens, so without this line a list that never
    // appeared would pass.
    EXPECT_TRUE(ui->dialogsRun.contains("plabbrog2"));
}

}  // namespace

namespace {

// Pictures of the registers, a code list and a label sheet, for a run that asks for them.
// The label job goes to the print system's `lp`; one that lp refuses is told to the
// clerk with what lp said, never passed over as printed.
TEST_F(GoodsLabels, ALabelJobThatLpRefusesIsReportedWithItsCause) {
    QDir().mkpath(dir.filePath("prg"));
    QFile::copy(zv::test::sourceFile(__FILE__).dir().absoluteFilePath("../../../prg/plabelset.js"),
                dir.filePath("prg/plabelset.js"));
    setting("3", 28, "6");  // TSC
    setting("3", 35, QString("TSC-1").leftJustified(50));
    // No fake device is installed in this test, so the job takes its real way out through the lp
    // command, and job.txt receives what lp was given.
    const QString bin = dir.filePath("bin"), job = dir.filePath("job.txt");
    QDir().mkpath(bin);
    // A program `lp` of this test's own, found first on the path.
    struct Path {
        QByteArray old = qgetenv("PATH");
        // A destructor puts the path back even when an ASSERT leaves the test early; later tests
        // in the same process would otherwise find this lp.
        ~Path() { qputenv("PATH", old); }
    } path;
    qputenv("PATH", QFile::encodeName(bin) + ":" + path.old);
    // The refusing script reads the whole job before it fails, so the error comes from its exit
    // code and not from a broken pipe. The accepting one keeps its arguments and its input in two
    // files.
    const struct {
        const char* what;
        QByteArray script;
        QString says;  // empty: printed, no message
    } cases[] = {
        {"refused", "#!/bin/sh\ncat > /dev/null\necho 'lp: The printer or class does not exist.' >&2\nexit 1\n",
         QStringLiteral("標籤未列印:lp 結束代碼 1: lp: The printer or class does not exist.")},
        {"printed",
         "#!/bin/sh\necho \"$@\" > '" + QFile::encodeName(job) + ".args'\ncat > '" + QFile::encodeName(job) + "'\n",
         {}},
    };
    open("plabelg2", {6, 3});
    range()->xbeginno()->setText("G1");
    range()->xendno()->setText("G10");
    for (const auto& c : cases) {
        QFile lp(QDir(bin).filePath("lp"));
        ASSERT_TRUE(lp.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lp.write(c.script);
        lp.close();
        // Without the execute permission the script could not be started as lp.
        lp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The refusal from the first case would otherwise still be listed when the second expects
        // no message at all.
        ui->shown.clear();
        window->findChild<QPushButton*>("printbtn")->click();
        if (c.says.isEmpty()) {
            EXPECT_TRUE(messages().isEmpty()) << c.what << ": " << messages().join("|").toStdString();
            QFile sent(job);
            ASSERT_TRUE(sent.open(QIODevice::ReadOnly)) << c.what;
            EXPECT_TRUE(sent.readAll().contains("PRINT 1,1")) << c.what;
            QFile args(job + ".args");
            ASSERT_TRUE(args.open(QIODevice::ReadOnly));
            // The raw option hands the printer commands on unaltered, and the printer's name has
            // lost its padding.
            EXPECT_EQ(args.readAll().trimmed(), "-o raw -d TSC-1");
        } else {
            EXPECT_EQ(lastMessage(), c.says) << c.what;
        }
    }
}

// Makes pictures for people to look at and is skipped unless ZV_SCREENSHOT_DIR names a folder for
// them. Most of what it saves is not checked.
TEST_F(GoodsLabels, ScreenshotsWhenAsked) {
    const QString out = QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR"));
    if (out.isEmpty()) GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    exec("INSERT INTO st.sup (supno, supname, tel1, addressc) VALUES ('S001', ?, '02-2345678', ?)",
         {QStringLiteral("大同零件有限公司"), QStringLiteral("台北市中山區南京東路二段100號")});
    exec("INSERT INTO st.driver (driverno, drname, tel) VALUES ('D001', ?, '0912-345678')", {QStringLiteral("王大明")});
    exec("INSERT INTO st.sales (salesno, salesname, tel) VALUES ('E001', ?, '0933-222111')", {QStringLiteral("李小華")});
    exec("INSERT INTO st.stock (stno, stname, pkno) VALUES ('W1', ?, 1), ('W2', ?, 2)",
         {QStringLiteral("總倉"), QStringLiteral("桃園倉")});
    for (const auto& [name, args] : {std::pair{"sup", QVariantList{7, 4}},
                                     {"driver", QVariantList{7, 5}},
                                     {"sales", QVariantList{8, 5}},
                                     {"goods", QVariantList{7, 6}},
                                     {"stock", QVariantList{7, 8}},
                                     {"plabelc", QVariantList{6, 1}},
                                     {"plabelg", QVariantList{6, 2}},
                                     {"plabelg2", QVariantList{6, 3}}}) {
        // Held apart from the fixture's window and deleted at the end of each round, so the
        // windows do not pile up.
        QWidget* w = fw::openWindow(name, args);
        w->resize(w->sizeHint().expandedTo(QSize(640, 360)));
        w->show();
        // Lets the layout and the first painting finish before the picture is taken.
        QApplication::processEvents();
        w->grab().save(out + "/" + name + ".png");
        delete w;
    }
    open("plabelc", {6, 1});
    option("Opkey1", 2);
    pickList("plabbroc", {});
    const QString pdf = dir.filePath("sheet.pdf");
    currentPrinter().setOutputFormat(QPrinter::PdfFormat);
    currentPrinter().setOutputFileName(pdf);
    // The button is pressed directly rather than through print(), because the PDF itself is needed
    // here and not its text.
    window->findChild<QToolButton*>("prtbtn")->click();
    // Only the first page is turned into a PNG, at 60 dots per inch.
    QProcess::execute("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", pdf, out + "/label-sheet"});
    // The same sheet in the preview, as the clerk sees it before printing.
    pickList("plabbroc", {});
    // This handler returns the dialog's result itself: the preview is drawn, saved and then closed
    // as rejected.
    ui->onDialog("reportpreview", [&out](QDialog& d) {
        d.resize(1366, 740);
        d.show();
        QApplication::processEvents();
        d.grab().save(out + "/label-preview.png");
        return int(QDialog::Rejected);
    });
    window->findChild<QToolButton*>("prvbtn")->click();
    EXPECT_TRUE(ui->dialogsRun.contains("reportpreview"));
}

}  // namespace

namespace {

// Both buttons need the right and the setting together. A zero in the seventh place of the rights
// disables them, and so does setting 111 when it is 1, even with full rights.
TEST_F(GoodsLabels, TheProgramAndLayoutButtonsNeedTheAdjustRight) {
    struct Case {
        QString rights, hideAdjust;
        bool enabled;
    };
    const Case cases[] = {{"1111111111", "0", true}, {"1111110111", "0", false}, {"1111111111", "1", false}};
    setting("1", 40, "1");
    for (const Case& c : cases) {
        // Rights and setting are put in place before the window opens, and each case opens a new
        // one, so no button state is carried over.
        env().setRight(6, 3, c.rights);
        setting("1", 111, c.hideAdjust);
        open("plabelg2", {6, 3});
        EXPECT_EQ(window->findChild<QPushButton*>("prgbtn")->isEnabled(), c.enabled) << c.rights.toStdString();
        EXPECT_EQ(window->findChild<QPushButton*>("layoutbtn")->isEnabled(), c.enabled);
        delete window;
        // The next open() sets the pointer again; after the last case null keeps TearDown from
        // deleting the window a second time.
        window = nullptr;
    }
}

}  // namespace
