/*
 * Sends report requests through xReport, xReport2 and bz_rpt2pdf against a thirty-row cursor and a
 * sample layout, then checks the PDF pages, exported files, messages and the nTotpage variable
 * they leave. The Dispatch fixture turns printing into a PDF file and the opening of files into a
 * list, so results can be read back. Answers and dialog handlers are queued in ui before a call,
 * because the call runs through its dialogs before it returns. Runs within one test share the
 * printer output, the environment and the recorded messages, so a test that repeats a run clears
 * or resets what it checks next.
 */
#include "tests/support/sourcefile.h"
#include "reportfixture.h"

#include "services/env.h"
#include "services/messages.h"
#include "ui/printer.h"
#include "ui/report/dispatch.h"
#include "services/report/exportprogram.h"
#include "ui/report/output.h"
#include "services/settings.h"
#include "tests/support/replaced.h"
#include "tests/support/runtimefixture.h"

#include "services/progress.h"

#include <QAbstractButton>
#include <QFileDialog>

#include <gtest/gtest.h>

#include "ui/report/pageview.h"
#include <QSpinBox>

using namespace zv;
using namespace zv::report;

namespace {

// A file that cannot be opened reads as an empty string, so a missing export shows up as a failed
// comparison. A leading UTF-8 byte-order mark is dropped by fromUtf8, which is why the first line
// of an export compares without it.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// pdftotext -layout pads text with spaces to keep its position on the page, so labels are compared
// with all whitespace taken out.
QString packed(QString s) { return s.remove(QRegularExpression("\\s")); }

// Gives each test its own rpt, prg and tmp folders under dir, a selected cursor rptcur, and a
// printer and file opener whose effects can be inspected. The printer output and the opener live
// outside the fixture, so TearDown has to put both back.
class Dispatch : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The trailing slash is part of the value. The folder is the one the printing test later
        // expects to find empty.
        env().set("_xtemppath", dir.filePath("tmp") + "/");
        QDir().mkpath(dir.filePath("tmp"));
        QDir().mkpath(dir.filePath("rpt"));
        QDir().mkpath(dir.filePath("prg"));
        // Found whatever the case of its name.
        QFile::copy(test::fixture("customers.rpt"), dir.filePath("rpt/Customers.RPT"));
        db::DataSession& s = Runtime::instance().currentSession();
        // Three kinds of ten rows make thirty rows: C001 to C010 are 甲類, and the amounts run from
        // 100.25 to 3007.50.
        s.add(test::customers({"甲類", "乙類", "丙類"}, 10));
        s.select("rptcur");
        printed = dir.filePath("printed.pdf");
        currentPrinter().setOutputFileName(printed);
        savedOpener = fileOpener();
        // Records the path in place of starting a desktop program, and reports success. The lambda
        // holds this, so it must not outlive the fixture.
        fileOpener() = [this](const QString& path) {
            opened << path;
            return true;
        };
    }
    void TearDown() override {
        currentPrinter().setOutputFileName({});
        fileOpener() = savedOpener;
        RuntimeTest::TearDown();
    }
    // Counts the pages directly from the layout and the selected cursor, without going through the
    // dispatch, so tests have an independent figure to compare with. It must be called while
    // rptcur is selected.
    int pagesOfFixture() {
        auto r = Report::load(dir.filePath("rpt/Customers.RPT"));
        return countPages(*r, *Runtime::instance().currentSession().selected(), {}).pages;
    }
    // Searches everything recorded in ui->waits since it was last cleared, so a caller that
    // repeats runs has to clear the list first.
    bool waited() const {
        for (const auto& w : ui->waits)
            if (w.first.startsWith("報表資料整理中")) return true;
        return false;
    }
    // A failed ASSERT here leaves this helper only; the calling test goes on. The file is flushed
    // and closed when f goes out of scope.
    void writeProgram(const QString& name, const QString& source) {
        QFile f(dir.filePath("prg/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source.toUtf8());
    }

    QString printed;
    QStringList opened;
    std::function<bool(const QString&)> savedOpener;
};

}  // namespace

// Pins down how the setting and the page variable combine. "1" gives Silent and "2" gives
// ScratchFile whatever the variable holds in these rows, and a blank with -1 gives ScratchFile
// too. With "0" the variable decides: 0 and -2 give Silent, while -3 and 5 give None.
TEST(ReportCounting, MethodBySettingAndPageVariable) {
    struct Case {
        const char* setting;
        int before;
        Counting method;
    };
    const Case cases[] = {
        {"1", -1, Counting::Silent},     {"1", -3, Counting::Silent}, {"2", -3, Counting::ScratchFile},
        {"2", 0, Counting::ScratchFile}, {"0", 0, Counting::Silent},  {" ", -1, Counting::ScratchFile},
        {"0", -2, Counting::Silent},     {"0", -3, Counting::None},   {"0", 5, Counting::None},
    };
    for (const Case& c : cases) EXPECT_EQ(countingMethod(c.setting, Decimal(c.before)), c.method) << c.setting << " " << c.before;
}

TEST_F(Dispatch, PrintingCountsThePagesAsAskedAndTheLayoutPrintsTheCount) {
    const int n = pagesOfFixture();
    // The expected totals rest on a report of several pages; with a single page a wrong count
    // could go unnoticed.
    ASSERT_GE(n, 3);
    struct Case {
        const char* setting;
        int before;
        int after;
    };
    // The first five rows end with the real count n in nTotpage. The last two do no counting, so 5
    // and -3 stay as they are and the first page reads 第1頁/共5頁 or 第1頁/共-3頁, although the PDF still
    // has n pages.
    const Case cases[] = {{"1", -1, n}, {"2", -3, n}, {"0", 0, n}, {"0", -1, n}, {"0", -2, n}, {"0", 5, 5}, {"0", -3, -3}};
    for (const Case& c : cases) {
        setmark("1", 112, 1, c.setting);
        env().set("nTotpage", QVariant::fromValue(Decimal(c.before)));
        // Without these two resets, the wait message or the PDF of the previous round could
        // satisfy the checks of this one.
        ui->waits.clear();
        QFile::remove(printed);
        xReport2(kToPrinter, "customers", 0, 0);
        EXPECT_EQ(env().number("nTotpage"), Decimal(c.after)) << c.setting << " " << c.before;
        EXPECT_TRUE(packed(test::pdfText(printed, 1, 1)).contains(QString("第1頁/共%1頁").arg(c.after)));
        EXPECT_EQ(test::pdfPages(printed), n);
        // Expected in every round, including those that count nothing, so the wait message does
        // not depend on the counting.
        EXPECT_TRUE(waited());
        // The scratch run leaves nothing behind.
        EXPECT_TRUE(QDir(dir.filePath("tmp")).entryList(QDir::Files).isEmpty());
    }
    // A page variable that is not a number becomes one.
    setmark("1", 112, 1, "0");
    env().remove("nTotpage");
    env().set("nTotpage", "abc");
    xReport2(kToPrinter, "customers", 0, 0);
    EXPECT_EQ(env().type("nTotpage"), VarType::Number);
    // The text ends up as the real count, so it was handled like a value that asks for counting,
    // not like 5 or -3, which would have been left alone.
    EXPECT_EQ(env().number("nTotpage"), Decimal(n));
    EXPECT_TRUE(ui->unexpected.isEmpty()) << ui->unexpected.join("|").toStdString();
}

// With the range 2 to 3 the PDF holds two pages, and its first one still reads page 2 of n:
// numbering and total refer to the whole report, not to the part printed.
TEST_F(Dispatch, APageRangePrintsThosePagesAndAZeroBoundPrintsAll) {
    const int n = pagesOfFixture();
    env().set("nTotpage", QVariant::fromValue(Decimal(-1)));
    xReport2(kToPrinter, "customers", 2, 3);
    EXPECT_EQ(test::pdfPages(printed), 2);
    EXPECT_TRUE(packed(test::pdfText(printed, 1, 1)).contains(QString("第2頁/共%1頁").arg(n)));
    // One zero is enough to drop the range: 3 to 0 and 0 to 2 both print all n pages.
    for (auto [first, last] : {std::pair{3, 0}, std::pair{0, 2}}) {
        QFile::remove(printed);
        xReport2(kToPrinter, "customers", first, last);
        EXPECT_EQ(test::pdfPages(printed), n);
    }
}

TEST_F(Dispatch, AnExportProgramThatThrowsIsReportedWithItsName) {
    // The script puts cursor.count() into its error text, so "30 rows" in the message shows both
    // that it ran on the selected cursor and that its own error reached the user.
    writeProgram("ex_pcust.js", "var n = cursor.count();\nthrow new Error('no sheet for ' + n + ' rows');\n");
    env().set("nTotpage", QVariant::fromValue(Decimal(7)));
    xReport2(kToExport, "customers", 0, 0, "ex_pcust");
    EXPECT_TRUE(lastMessage().startsWith("匯出程式")) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains("ex_pcust.js"));
    EXPECT_TRUE(lastMessage().contains("no sheet for 30 rows"));
    EXPECT_FALSE(waited());
    EXPECT_EQ(env().number("nTotpage"), Decimal(7));  // mode 6 counts nothing
}

TEST_F(Dispatch, AMissingExportProgramIsMadeFromTheStandardOneAndRunsNextTime) {
    QFile::copy(zv::test::sourceFile(__FILE__).dir().filePath("../../../prg/stdrptexport.js"),
                dir.filePath("prg/stdrptexport.js"));
    // Answers are used up in the order queued: No to exporting the raw data, Yes to making the
    // program, then OK to the notice that it was made.
    ui->answer(kNo);
    ui->answer(kYes);
    ui->answer(kOk);
    xReport2(kToExport, "customers", 0, 0, "ex_pcust");
    // Stops the test if a message is missing, since the next lines index shown[0] to shown[2].
    ASSERT_EQ(ui->shown.size(), 3u);
    EXPECT_EQ(ui->shown[0].text, "匯出格式檔未製作,檔名:ex_pcust.js  !以原始資料匯出EXCEL");
    EXPECT_EQ(ui->shown[1].text, "自動產生匯出格式檔:ex_pcust.js");
    EXPECT_EQ(ui->shown[2].text, "自生匯出格式檔:prg/ex_pcust.* 已完成,修改格式請至調整功能修改");
    EXPECT_TRUE(QFile::exists(dir.filePath("prg/ex_pcust.js")));
    EXPECT_TRUE(opened.isEmpty());  // nothing is exported this time
    EXPECT_FALSE(waited());

    // The program made asks for its file in export/ and says where it went.
    QString proposed;
    // Accepts the save dialog unchanged and notes the name it proposed. The handler refers to the
    // local variable proposed, so no later dialog may reach it once this test has ended.
    ui->onEveryDialog("savefile", [&](QDialog& d) {
        proposed = static_cast<QFileDialog&>(d).selectedFiles().value(0);
        return int(QDialog::Accepted);
    });
    ui->answer(kOk);  // S檔案已寫入
    xReport2(kToExport, "customers", 0, 0, "ex_pcust");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).absoluteFilePath(), QFileInfo(proposed).absoluteFilePath());
    // The name x is a filler: only the folder of the resolved path is compared.
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(Runtime::instance().path("export/x")).absolutePath());
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("檔案已寫入:"))) << lastMessage().toStdString();
    QFile csv(opened[0]);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.peek(3) == "\xEF\xBB\xBF");  // a byte-order mark, so spreadsheets read it as UTF-8
    const QStringList lines = readAll(opened[0]).split("\r\n", Qt::SkipEmptyParts);
    // The columns the report prints in their order across the page, then the group's
    // kind under the heading its group band prints.
    EXPECT_EQ(lines.value(0), QStringLiteral("ctmno,ctmname,amount,類別"));
    // One heading line plus thirty rows. The empty piece after the last line break is skipped by
    // the split.
    EXPECT_EQ(lines.size(), 31);
    // Index 0 is the heading, so index 2 is the second customer: 2 * 100.25 = 200.50, in the first
    // kind.
    EXPECT_EQ(lines.value(2), "C002,客戶2號,200.50,甲類");
    EXPECT_TRUE(ui->unexpected.isEmpty()) << ui->unexpected.join("|").toStdString();
}

TEST_F(Dispatch, ARawExportGoesWhereTheClerkSaysHeadedByTheWindowsCaptions) {
    // Both hooks are put back when these objects go out of scope, so the title and captions do not
    // leak into other tests. The space in the title becomes an underscore in the proposed file
    // name.
    const test::Replaced<std::function<QString()>> title(exportTitle(), [] { return QStringLiteral("客戶 清單"); });
    // Has a caption for ctmname and an empty string for other fields. The heading line therefore
    // mixes 客戶名稱 with the plain names ctmno and amount.
    const test::Replaced<std::function<QString(const QString&)>> captions(
        fieldCaptionLookup(), [](const QString& field) { return field == "ctmname" ? QStringLiteral("客戶名稱") : QString(); });
    const QString exported = Runtime::instance().path("export/客戶_清單.csv");
    QString proposed;
    ui->onEveryDialog("savefile", [&](QDialog& d) {
        const QStringList files = static_cast<QFileDialog&>(d).selectedFiles();
        proposed = files.value(0);
        return int(QDialog::Accepted);
    });
    // Taken as proposed: in export/, said where, headed by the captions (the field's name where none), opened.
    ui->answer(kYes);
    xReport2(kToExport, "customers", 0, 0, "ex_pcust");
    EXPECT_EQ(QFileInfo(proposed).absoluteFilePath(), QFileInfo(exported).absoluteFilePath());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).absoluteFilePath(), QFileInfo(exported).absoluteFilePath());
    const QStringList lines = readAll(exported).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.value(0), QStringLiteral("ctmno,客戶名稱,amount,類別"));
    EXPECT_EQ(lines.size(), 31);
    EXPECT_EQ(lastMessage(), "檔案已寫入:" + QDir::toNativeSeparators(exported));

    // No program of the desktop opens it: the clerk is told where it stays.
    fileOpener() = [](const QString&) { return false; };
    ui->answer(kYes);
    xReport2(kToExport, "customers", 0, 0, "ex_pcust");
    EXPECT_EQ(lastMessage(), "桌面沒有可開啟此檔案的程式,檔案仍保留在:" + QDir::toNativeSeparators(exported));

    // 取消 under the progress window leaves the file of before, and says nothing more.
    db::DataSession& s = Runtime::instance().currentSession();
    // The small cursor is closed first because the new one carries the same name, rptcur. The new
    // one has 3 * 20000 = 60000 rows.
    s.close("rptcur");
    s.add(test::customers({"甲類", "乙類", "丙類"}, 20000));  // long enough for the window to show
    s.select("rptcur");
    QFile::remove(exported);
    QFile old(exported);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    // Closing flushes the old content to disk before the export runs, so the later comparison sees
    // a complete file.
    old.close();
    const size_t before = ui->shown.size();
    {
        // With no delay the window shows at once, and the hook clicks cancelbtn as it does. The
        // inner block limits both replacements to this one export.
        const test::Replaced<int> delay(progressShowDelayMs(), 0);
        const test::Replaced<std::function<void(QWidget&)>> cancel(progressShownHook(), [](QWidget& w) {
            if (auto* b = w.findChild<QAbstractButton*>("cancelbtn")) b->click();
        });
        ui->answer(kYes);
        xReport2(kToExport, "customers", 0, 0, "ex_pcust");
    }
    // The old content must survive a cancelled export, so the target may not be emptied or
    // replaced before all rows are written.
    EXPECT_EQ(readAll(exported), "old");
    EXPECT_EQ(ui->shown.size(), before + 1);  // the question only
}

// Walks through the other answers to the two questions: Yes to the raw export, No to both, and Yes
// to making the program when its model is not there.
TEST_F(Dispatch, AMissingExportProgramAnsweredOtherwise) {
    ui->onEveryDialog("savefile", [](QDialog&) { return int(QDialog::Accepted); });
    ui->answer(kYes);  // raw export
    xReport2(kToExport, "customers", 0, 0, "ex_pcust");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(".csv"));
    // Counts line ends, not lines: the last row is closed by one too, so heading and thirty rows
    // give 31.
    EXPECT_EQ(readAll(opened[0]).count("\r\n"), 31);

    // Refusing both offers leaves no trace: opened keeps the one entry from the run before and no
    // program is written.
    ui->answer(kNo);
    ui->answer(kNo);
    xReport2(kToExport, "customers", 0, 0, "ex_pcust");
    EXPECT_EQ(opened.size(), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("prg/ex_pcust.js")));

    // Without the standard program there is nothing to copy, and the user is told.
    ui->answer(kNo);
    ui->answer(kYes);
    xReport2(kToExport, "customers", 0, 0, "ex_pcust");
    EXPECT_TRUE(lastMessage().startsWith("標準匯出格式檔不存在")) << lastMessage().toStdString();

    // After this mark is set, the same two questions come in English.
    setmark("0", 97, 1, "!");
    ui->answer(kNo);
    ui->answer(kNo);
    xReport2(kToExport, "customers", 0, 0, "ex_pcust");
    // With both questions refused, the run shows just these two messages, so the second to last is
    // the first question.
    EXPECT_EQ(ui->shown[ui->shown.size() - 2].text,
              "Export format file is not produced,filename:ex_pcust.js  !Export raw excel data");
    EXPECT_EQ(lastMessage(), "Automatically generate the export format file:ex_pcust.js");
}

// A layout printed again is not read or compiled again while its file stays as it
// was; a save of the layout (a new file in its place) or an edit is read at once.
TEST_F(Dispatch, ALayoutIsReadAgainExactlyWhenItsFileChanged) {
    const QString file = dir.filePath("rpt/Customers.RPT");
    const auto loaded = Report::load("customers");
    // Compares the returned pointers: a name in another case yields the very same loaded layout,
    // not an equal copy.
    EXPECT_EQ(Report::load("CUSTOMERS"), loaded);
    auto titleOf = [](const Report& r) { return r.layout().bands.at(0).objects.at(0).text; };
    EXPECT_EQ(titleOf(*loaded), "客戶應收明細表");

    // Changes a separately loaded Layout and saves it, so the Report held in loaded is not touched
    // by the edit.
    Layout saved = loadLayout(file);
    saved.bands[0].objects[0].text = "客戶明細";
    QString error;
    ASSERT_TRUE(saveLayout(saved, file, &error)) << error.toStdString();
    const auto again = Report::load("customers");
    EXPECT_NE(again, loaded);
    EXPECT_EQ(titleOf(*again), "客戶明細");
    EXPECT_EQ(titleOf(*loaded), "客戶應收明細表");  // a run holding the old one keeps it

    // Written in place, the same size, within the same second.
    QString text = readAll(file);
    // 客戶 and 廠商 each take six bytes in UTF-8, so the file length stays the same. Neither the size
    // nor a time in whole seconds is enough to notice this change.
    text.replace("客戶明細", "廠商明細");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    EXPECT_EQ(titleOf(*Report::load("customers")), "廠商明細");

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("zvreport 1\nband nosuch\n");
    f.close();
    // Loads twice so that a failed read is shown to leave nothing behind, neither the earlier good
    // layout nor a half-read one, that a second call could return.
    for (int i = 0; i < 2; ++i) EXPECT_THROW(Report::load("customers"), ReportError);
}

TEST_F(Dispatch, MissingOrWrongLayoutsAndPrinterFailuresAreReportedByName) {
    xReport2(kToPrinter, "nosuch", 0, 0);
    EXPECT_EQ(lastMessage(), "報表格式檔不存在:nosuch");
    EXPECT_FALSE(QFile::exists(printed));

    QFile bad(dir.filePath("rpt/broken.rpt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The faulty expression stands on the third line of the layout, after the header and the band,
    // hence the 3 in broken.rpt:3.
    bad.write("zvreport 1\nband detail height=5\n  field x=0 y=0 w=9 h=5 expr=\"amount +* 2\"\n");
    bad.close();
    xReport2(kToPrinter, "broken", 0, 0);
    EXPECT_TRUE(lastMessage().contains("broken.rpt:3: amount +* 2")) << lastMessage().toStdString();
    EXPECT_FALSE(QFile::exists(printed));

    // The folder does not exist, so the printer cannot create its output. The message names the
    // layout as its file is spelled, Customers, not as the caller wrote it.
    currentPrinter().setOutputFileName(dir.filePath("no/such/folder/printed.pdf"));
    xReport2(kToPrinter, "customers", 0, 0);
    EXPECT_TRUE(lastMessage().startsWith("報表無法輸出(Customers):")) << lastMessage().toStdString();
}

TEST_F(Dispatch, PreviewAndPreviewWindowShowTheCountedPages) {
    const int n = pagesOfFixture();
    for (int mode : {kToPreview, kToPreviewWindow}) {
        // Stays at -1 if no preview opens, which makes the page check fail for that mode.
        int shown = -1;
        ui->onDialog("reportpreview", [&](QDialog& d) {
            shown = d.findChild<report::PageView*>()->pageCount();
            EXPECT_EQ(d.windowTitle(), QStringLiteral("報表預覽器 V1.0")) << mode;  // never the layout's file name
            return int(QDialog::Rejected);
        });
        // Set again for each mode, because the run before leaves the real count in the variable
        // and would hide a missing count.
        env().set("nTotpage", QVariant::fromValue(Decimal(-1)));
        xReport2(mode, "customers", 0, 0);
        EXPECT_EQ(shown, n) << mode;
        EXPECT_EQ(env().number("nTotpage"), Decimal(n));
    }
    EXPECT_TRUE(ui->unexpected.isEmpty()) << ui->unexpected.join("|").toStdString();
}

TEST_F(Dispatch, OlderDispatchWritesTextFilesAndAsksForARange) {
    setmark("1", 58, 1, "0");
    ui->answer(kOk);
    xReport(3, "customers", 0);
    ASSERT_GE(ui->waits.size(), 1u);
    // The text file's name is picked by the run itself, so it is recovered from the last wait
    // message by cutting off the label in front.
    const QString file = ui->waits.back().first.mid(QString("檔案名稱:").size());
    EXPECT_TRUE(file.endsWith(".txt"));
    EXPECT_EQ(lastMessage(), "檔案名稱:" + file + "  轉檔完成");
    EXPECT_TRUE(readAll(file).contains("客戶應收明細表"));

    setmark("1", 78, 1, "1");
    env().set("nTotpage", QVariant::fromValue(Decimal(pagesOfFixture())));
    // The range comes from the dialog's two spin boxes here, not from arguments: 2 to 3 gives a
    // PDF of two pages.
    ui->onDialog("getpageno", [](QDialog& d) {
        d.findChild<QSpinBox*>("lnbegpageno")->setValue(2);
        d.findChild<QSpinBox*>("lnendpageno")->setValue(3);
        return int(QDialog::Accepted);
    });
    xReport(1, "customers", 0);
    EXPECT_EQ(test::pdfPages(printed), 2);
    EXPECT_TRUE(ui->unexpected.isEmpty()) << ui->unexpected.join("|").toStdString();
}

TEST_F(Dispatch, PdfOfAReportIsWrittenSilentlyAndNeverWithoutItsPassword) {
    const QString pdf = dir.filePath("out.pdf");
    // A positive count is taken as given, so the page label reads 共4頁.
    env().set("nTotpage", QVariant::fromValue(Decimal(4)));
    bz_rpt2pdf("", "customers", pdf);
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_TRUE(packed(test::pdfText(pdf)).contains("第1頁/共4頁"));

    // Layouts read the program-wide variables by name.
    QFile title(dir.filePath("rpt/title.rpt"));
    ASSERT_TRUE(title.open(QIODevice::WriteOnly));
    // The expression joins the variable _xtitle with a fixed text. The space between them is lost
    // in packed, so the expected string has none.
    title.write("zvreport 1\nband title height=10\n  field x=0 y=0 w=100 h=8 expr=\"_xtitle + ' 出租單'\"\n");
    title.close();
    env().set("_xtitle", "好運租車行");
    bz_rpt2pdf("", "title", dir.filePath("title.pdf"));
    EXPECT_TRUE(packed(test::pdfText(dir.filePath("title.pdf"))).contains("好運租車行出租單"));

    const QString locked = dir.filePath("locked.pdf");
    // With a password that cannot be applied, the call must leave no PDF at all and say so, rather
    // than write one that opens without it.
    bz_rpt2pdf("", "customers", locked, "secret");
    EXPECT_FALSE(QFile::exists(locked));
    EXPECT_TRUE(lastMessage().startsWith("PDF 無法設定密碼"));
}
