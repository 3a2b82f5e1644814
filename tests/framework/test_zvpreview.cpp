// The report preview window over a three-page fixture report: opening from the
// dispatch, printing with page ranges, every conversion, saved report files opened
// again, and the mail button.
#include "ui/report/previewwindow.h"

#include "services/env.h"
#include "services/mail.h"
#include "ui/printer.h"
#include "ui/report/dispatch.h"
#include "ui/report/output.h"
#include "ui/report/pagepanel.h"
#include "services/settings.h"
#include "tests/services/report/reportfixture.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include "ui/report/pageview.h"
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

using namespace zv;
using namespace zv::report;

namespace zv::test {
// Answers the page-range dialog (defined beside the report bar's tests).
void answerPageRange(ScriptedInteraction& ui, const QString& how);
}  // namespace zv::test

namespace {

// Waits at most 30 seconds and returns standard output alone. The exit code and error output are
// not looked at, so a tool that is not installed yields an empty string, and the text checks in
// the caller are what fail.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A file that cannot be opened is recorded as a failure and read as empty text, because EXPECT,
// unlike ASSERT, may stand in a function that returns a value.
QString fileText(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Searches the whole tree below the object by object name and type. A miss records the name and
// returns null, yet callers use the result at once, so the names must match those in the dialogs.
template <typename T>
T* child(QObject& o, const char* name) {
    T* c = o.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Gives each test its own folders, a copy of the customers report, the rptcur cursor filled to
// make three pages, and a printer that writes to a file. The page counts expected in the tests
// below rest on those three pages.
class Preview : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        env().set("_xtemppath", dir.filePath("tmp") + "/");
        QDir().mkpath(dir.filePath("tmp"));
        QDir().mkpath(dir.filePath("rpt"));
        QFile::copy(test::fixture("customers.rpt"), dir.filePath("rpt/customers.rpt"));
        // As many customers as make three pages.
        db::DataSession& s = Runtime::instance().currentSession();
        // Grows the data until the layout itself reports three pages, so no fixed row count has to
        // be kept in step with the report. If 29 customers per kind were still not enough, the
        // loop would just end and the page checks in the tests would fail.
        for (int perKind = 1; perKind < 30; ++perKind) {
            s.close("rptcur");
            s.add(test::customers({QStringLiteral("甲類"), QStringLiteral("乙類"), QStringLiteral("丙類")}, perKind));
            // countPages reads the selected cursor. The selection also outlasts the loop, and the
            // tests then open the window with nothing but the report name.
            s.select("rptcur");
            auto r = Report::load("customers");
            if (countPages(*r, *s.selected(), {}).pages == 3) break;
        }
        printed = dir.filePath("printed.pdf");
        // Printing goes to a PDF whose pages can be counted. TearDown clears the name again, so a
        // later test does not inherit this path.
        currentPrinter().setOutputFileName(printed);
    }
    void TearDown() override {
        currentPrinter().setOutputFileName({});
        RuntimeTest::TearDown();
    }
    // Answers the options window: the file name, and a page range or every page.
    void answerOptions(const QString& file, const QString& range = {}, QString* target = nullptr) {
        // The handler runs later, when the dialog opens, so the arguments are captured by value.
        // The target is a copied pointer, and the caller's string must still exist at that time.
        ui->onDialog("frmoptions", [=](QDialog& d) {
            // Reads what the dialog proposes before anything is typed over it: the format and the
            // default name, as in "XLS|output.xlsx".
            if (target)
                *target = child<QComboBox>(d, "Combo1")->currentData().toString() + "|" + child<QLineEdit>(d, "Text1")->text();
            if (!range.isEmpty()) {
                child<QRadioButton>(d, "Option2")->setChecked(true);
                child<QLineEdit>(d, "Text2")->setText(range);
            }
            if (!file.isEmpty()) child<QLineEdit>(d, "Text1")->setText(file);
            // An empty file name stands for canceling, so Command2 is pressed in place of
            // Command1.
            child<QPushButton>(d, file.isEmpty() ? "Command2" : "Command1")->click();
            return d.result();
        });
    }
    void answerPages(const QString& how) { test::answerPageRange(*ui, how); }
    // The range was shown while the step ran, without waiting for a key.
    bool noted(const QString& text) const {
        // An entry counts when its text is equal and its flag is false. Entries pile up over a
        // test, so clear ui->waits before the step in question or an older one may match.
        for (const auto& w : ui->waits)
            if (w.first == text && !w.second) return true;
        return false;
    }
    // A conversion says where it wrote: the export folder for a bare name.
    QString written(const QString& name) {
        const QString path = dir.filePath("export/" + name);
        // Looks at the last message, so call this right after the conversion. The message is then
        // taken off the unexpected list, which lets a test end by checking that the list is empty.
        EXPECT_EQ(lastMessage(), QStringLiteral("檔案已寫入:") + path);
        ui->unexpected.removeAll(QStringLiteral("檔案已寫入:") + path);
        return path;
    }
    // Page pictures of a document, to compare two documents page by page.
    static QList<QImage> pictures(const PageDocument& d) {
        QList<QImage> out;
        // Both documents are drawn with the same size argument, so the lists can be compared with
        // ==, which covers the number of pages as well as their pixels.
        for (int i = 0; i < d.pageCount(); ++i) out << d.image(i, 40);
        return out;
    }

    QString printed;
};

}  // namespace

// The two readers differ on purpose in this table. For "9-5" the preview orders the ends to 5 and
// 9 while the bar passes 9 and 5 on; for "4-0" the preview takes page 4 alone while the bar keeps
// the 0.
TEST(PageScope, PreviewAndBarReadRangesTheirOwnWay) {
    struct Case {
        const char* typed;
        int first, last;        // the preview's pages
        int barFirst, barLast;  // what the bar hands the run handler
    };
    const Case cases[] = {
        {"9-5", 5, 9, 9, 5},   {"0-3", 1, 3, 0, 3},   {"4-0", 4, 4, 4, 0}, {"7-", 7, 7, 7, 0},
        {"  2-6", 2, 6, 2, 6}, {"abc-x", 1, 1, 0, 0}, {"3-5", 3, 5, 3, 5},
    };
    for (const Case& c : cases) {
        const PageSpan s = parsePageScope(c.typed);
        EXPECT_EQ(s.first, c.first) << c.typed;
        EXPECT_EQ(s.last, c.last) << c.typed;
        const QString t = c.typed;
        // Splits at the first dash as the bar's values expect: "7-" leaves an empty right half,
        // which reads as 0, and "abc" reads as 0 too. Without a dash both halves would be the
        // whole text, so the cases all carry one.
        EXPECT_EQ(leadingNumber(t.left(t.indexOf('-'))), c.barFirst) << c.typed;
        EXPECT_EQ(leadingNumber(t.mid(t.indexOf('-') + 1)), c.barLast) << c.typed;
    }
}

TEST_F(Preview, DispatchModeThreeOpensTheWindowOnTheRenderedReport) {
    // The window is looked at from inside the dialog handler, and its values are copied out for
    // the checks after xReport2 returns. If the handler never ran, pages would still be -1 and the
    // test would fail.
    int pages = -1;
    QString caption, bar;
    bool maximised = false;
    ui->onDialog("reportpreview", [&](QDialog& d) {
        auto* window = dynamic_cast<ZvPreviewWindow*>(&d);
        // ASSERT cannot be used in a lambda that returns a value, hence the EXPECT followed by an
        // early return before the pointer is used.
        EXPECT_NE(window, nullptr);
        if (!window) return int(QDialog::Rejected);
        auto& w = *window;
        pages = w.document().pageCount();
        caption = w.windowTitle();
        bar = w.toolbar()->windowTitle();
        maximised = w.windowState() & Qt::WindowMaximized;
        EXPECT_EQ(w.pReportname, "customers");
        EXPECT_EQ(w.pWorkalias, "rptcur");
        EXPECT_EQ(w.container()->pageCount(), 3);
        // The page fills the width, and the toolbar speaks Chinese.
        EXPECT_EQ(w.container()->zoomMode(), PageView::FitToWidth);
        EXPECT_EQ(w.toolbar()->action("cmdClose")->text(), QStringLiteral("結束"));
        EXPECT_EQ(w.toolbar()->action("cmdFind")->toolTip(), QStringLiteral("尋找文字"));
        return int(QDialog::Accepted);
    });
    xReport2(kToPreviewWindow, "customers");
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(caption, QStringLiteral("報表預覽器 V1.0"));
    EXPECT_EQ(bar, QStringLiteral("報表預覽器 V1.0"));
    EXPECT_TRUE(maximised);
    EXPECT_TRUE(ui->unexpected.isEmpty()) << ui->unexpected.join("|").toStdString();
}

TEST_F(Preview, EveryConversionOfTheThreePageReport) {
    ZvPreviewWindow w("customers");
    ASSERT_EQ(w.document().pageCount(), 3);
    tbrpreviewer* bar = w.toolbar();
    // Triggers a toolbar action and checks that the conversion left rptcur selected, since several
    // conversions run one after another on the same window. The dialog's answer has to be
    // registered beforehand.
    auto convert = [&](const char* action) {
        bar->action(action)->trigger();
        EXPECT_EQ(Runtime::instance().currentSession().selectedAlias(), "rptcur");
    };

    QString proposed;
    answerOptions("out/list.xlsx", {}, &proposed);  // its folder is made
    convert("cmdExcel");
    EXPECT_EQ(proposed, "XLS|output.xlsx");
    // written() checks the message and supplies the path, then xlsx2csv prints the sheet as plain
    // text that can be searched.
    const QString csv = run("xlsx2csv", {written("out/list.xlsx")});
    EXPECT_TRUE(csv.contains(QStringLiteral("客戶應收明細表")));
    EXPECT_TRUE(csv.contains(QStringLiteral("客戶1號")));
    EXPECT_TRUE(csv.contains("100.25"));

    answerOptions("report.odt", {}, &proposed);
    convert("cmdWord");
    EXPECT_EQ(proposed, "DOC|output.odt");
    const QString odt = run("unzip", {"-p", written("report.odt"), "content.xml"});
    EXPECT_TRUE(odt.contains(QStringLiteral("客戶應收明細表")));
    EXPECT_TRUE(odt.contains(QStringLiteral("總計")));

    // Emptied so that noted() can find nothing but the notice of the PDF conversion.
    ui->waits.clear();
    answerOptions("report.pdf", "3-2");  // turned round: pages 2 to 3
    convert("cmdPdf");
    EXPECT_EQ(test::pdfPages(written("report.pdf")), 2);
    EXPECT_TRUE(test::pdfText(dir.filePath("export/report.pdf")).contains(QStringLiteral("總計")));
    // The notice repeats the range as typed, although the pages were put in order.
    EXPECT_TRUE(noted("3-2"));

    ui->waits.clear();
    answerOptions("report.html", "1-1");
    convert("cmdHtml");
    const QString page = fileText(written("report.html"));
    EXPECT_EQ(page.count("class=\"page\""), 1);
    EXPECT_TRUE(page.contains(QStringLiteral("客戶1號")));
    EXPECT_TRUE(ui->waits.empty());  // no waiting window for HTML

    answerOptions("report.txt");
    convert("cmdText");
    const QString text = fileText(written("report.txt"));
    // Form feeds stand between pages and not after the last, so three pages give two.
    EXPECT_EQ(text.count('\f'), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("客戶應收明細表")));

    answerOptions("report.rpk");
    convert("cmdPortable");
    QString error;
    const auto reopened = PageDocument::loadRpk(written("report.rpk"), &error);
    // ASSERT stops the test here, because the next check dereferences the result.
    ASSERT_TRUE(reopened) << error.toStdString();
    EXPECT_EQ(pictures(*reopened), pictures(w.document()));  // every page intact

    answerOptions("", {}, &proposed);  // cancel: nothing is written
    convert("cmdExcel");
    // The proposed name is the one to look for. The earlier Excel conversion wrote to
    // out/list.xlsx, so it cannot have left this file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("export/output.xlsx")));

    answerOptions("output.JPG", "2-2", &proposed);  // a range changes nothing here
    // This conversion ends with a message of its own, answered in advance and compared in full
    // below instead of through written().
    ui->answer(kOk);
    convert("cmdJpg");
    EXPECT_EQ(proposed, "JPG|output.JPG");
    // The page number goes between name and extension, so output.JPG becomes output1.JPG to
    // output3.JPG. All three exist in spite of the range 2-2.
    for (int n = 1; n <= 3; ++n) {
        QImage jpg(dir.filePath(QString("export/output%1.JPG").arg(n)));
        EXPECT_FALSE(jpg.isNull()) << n;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("export/output4.JPG")));
    EXPECT_EQ(lastMessage(), QStringLiteral("轉檔完成,共轉    3張,主檔名為:") + dir.filePath("export/output1.JPG...."));
    EXPECT_TRUE(ui->unexpected.isEmpty()) << ui->unexpected.join("|").toStdString();
}

TEST_F(Preview, PrintAsksForPagesAndPrintsTheReport) {
    ZvPreviewWindow w("customers");
    struct Case {
        const char* answer;
        int pages;  // -1: nothing printed
    };
    // Of the ways to leave the dialog, "close" prints the whole report while "cancel" and "esc"
    // print nothing. "3-2" is turned round to pages 2 and 3, "3-" is page 3 alone, and "4-0"
    // starts beyond the last of three pages.
    const Case cases[] = {{"all", 3}, {"cancel", -1}, {"esc", -1}, {"close", 3}, {"3-2", 2}, {"4-0", -1}, {"3-", 1}};
    for (const Case& c : cases) {
        // Without this, the output of the previous case would be counted for one that prints
        // nothing.
        QFile::remove(printed);
        answerPages(c.answer);
        w.toolbar()->action("cmdPrint")->trigger();
        // Either no file or a file without pages counts as not printed. The existence test comes
        // first so that pdfPages is not asked about a missing file.
        if (c.pages < 0) EXPECT_FALSE(QFile::exists(printed) && test::pdfPages(printed) > 0) << c.answer;
        else EXPECT_EQ(test::pdfPages(printed), c.pages) << c.answer;
    }
    EXPECT_TRUE(ui->dialogsRun.contains("getppage"));
}

// The clerk's 取消 during a conversion, on any writer, leaves the file of that name
// as it was and says nothing, as a canceled print does; a conversion that cannot
// write its file says why.
TEST_F(Preview, ACanceledConversionSaysNothingAndAFailedOneSaysWhy) {
    ZvPreviewWindow w("customers");
    // The xml case exports an opened file, not the report, so the window needs one before the
    // cases run.
    ASSERT_TRUE(w.document().saveRpk(dir.filePath("saved.rpk"), nullptr));
    ASSERT_TRUE(w.openFile(dir.filePath("saved.rpk")));
    QDir().mkpath(dir.filePath("export"));
    QFile blocker(dir.filePath("export/blocked"));  // a file where the folder would go
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case {
        const char* ext;
        std::function<void()> convert;  // from the toolbar, or the export entry of an opened file
    };
    const Case cases[] = {
        {"xlsx", [&] { w.toolbar()->action("cmdExcel")->trigger(); }},
        {"odt", [&] { w.toolbar()->action("cmdWord")->trigger(); }},
        {"pdf", [&] { w.toolbar()->action("cmdPdf")->trigger(); }},
        {"rpk", [&] { w.toolbar()->action("cmdPortable")->trigger(); }},
        {"xml", [&] { w.exportOpened("XML"); }},
    };
    for (const Case& c : cases) {
        const QString name = QStringLiteral("old.") + c.ext;
        const QString path = dir.filePath("export/" + name);
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Known content shows whether a canceled writer touched the file. It is closed before
        // converting so that the bytes are on disk.
        old.write("before");
        old.close();
        answerOptions(name);
        const size_t messages = ui->shown.size();
        {
            // 取消 on the progress window, pressed as the conversion starts.
            test::CancelWhenShown cancel;
            // Stepping until the cancel has arrived means the conversion starts inside a canceled
            // run, however fast its writer is. The enclosing block ends the canceling before the
            // second conversion, which must fail for its own reason.
            runSliced("convert", [&](LongWork& work) {
                while (!work.canceled()) work.step();
                c.convert();
            });
        }
        EXPECT_EQ(ui->shown.size(), messages) << c.ext << ": " << lastMessage().toStdString();
        EXPECT_EQ(fileText(path), "before") << c.ext;

        // "blocked" is a plain file, so no folder of that name can be made and the writer has to
        // fail. The message must name the path.
        answerOptions(QStringLiteral("blocked/new.") + c.ext);
        c.convert();
        EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("轉檔失敗:"))) << c.ext << ": " << lastMessage().toStdString();
        EXPECT_TRUE(lastMessage().contains("blocked")) << c.ext << ": " << lastMessage().toStdString();
        ui->unexpected.removeAll(lastMessage());
    }
    EXPECT_TRUE(ui->unexpected.isEmpty()) << ui->unexpected.join("|").toStdString();
}

TEST_F(Preview, SavedReportFilesOpenAgainWhileTheReportStaysTheOne) {
    ZvPreviewWindow w("customers");
    // Saving pages 2 to 3 gives the file a different page count from the report, so the checks
    // below can tell which of the two is in use.
    ASSERT_TRUE(w.document().saveRpk(dir.filePath("saved.rpk"), nullptr, 2, 3));
    ASSERT_TRUE(w.document().saveXml(dir.filePath("saved.xml"), nullptr));
    ui->onDialog("openreport", [&](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(dir.filePath("saved.rpk"));
        return int(QDialog::Accepted);
    });
    w.toolbar()->action("cmdOpen")->trigger();
    ASSERT_TRUE(w.oReport());
    EXPECT_EQ(w.shown()->pageCount(), 2);
    EXPECT_EQ(w.container()->pageCount(), 2);
    // A page keeps its number from the report: the first page of the opened file is still page 2.
    EXPECT_EQ(w.shown()->page(0).number, 2);

    // Printing still prints the report the window was opened with.
    QFile::remove(printed);
    answerPages("all");
    w.toolbar()->action("cmdPrint")->trigger();
    // Three pages, not the two on display, show that printing went back to the report.
    EXPECT_EQ(test::pdfPages(printed), 3);

    // The XML form holds the same pages.
    ASSERT_TRUE(w.openFile(dir.filePath("saved.xml")));
    EXPECT_EQ(pictures(*w.shown()), pictures(w.document()));

    // The hidden export entry converts the opened file.
    answerOptions("again.pdf");
    // The XML file has replaced the two-page one as the opened document, so the PDF has three
    // pages.
    EXPECT_TRUE(w.exportOpened("PDF"));
    EXPECT_EQ(test::pdfPages(written("again.pdf")), 3);

    // A file that is not a report file is refused with a message.
    QFile junk(dir.filePath("junk.rpk"));
    junk.open(QIODevice::WriteOnly);
    junk.write("not a report");
    junk.close();
    EXPECT_FALSE(w.openFile(junk.fileName()));
    EXPECT_TRUE(lastMessage().contains("junk.rpk"));

    // The second preview window shows saved files only.
    frmpreviewer second;
    EXPECT_TRUE(second.openFile(dir.filePath("saved.rpk")));
    EXPECT_EQ(second.container()->pageCount(), 2);
    EXPECT_EQ(second.toolbar()->windowTitle(), "Report Tool v1.0");
}

TEST_F(Preview, MailButtonOpensAnEmptyMessageOrSaysTheClientIsMissing) {
    ZvPreviewWindow w("customers");
    // The launcher is shared beyond this test and the replacement refers to local variables, so
    // the original must be put back at the end. The checks use EXPECT, so a failed one still
    // reaches that line.
    auto saved = mailClientLauncher();
    QList<QStringList> calls;
    bool works = true;
    mailClientLauncher() = [&](const QStringList& args) {
        calls << args;
        return works;
    };
    w.toolbar()->action("cmdMail")->trigger();
    EXPECT_EQ(calls, (QList<QStringList>{{"--utf8"}}));  // no recipient, subject, text or attachment
    EXPECT_TRUE(ui->shown.empty());
    // Captured by reference, so the launcher already in place now reports failure.
    works = false;
    w.toolbar()->action("cmdMail")->trigger();
    EXPECT_EQ(lastMessage(), QStringLiteral("電子郵件服務程式未安裝完整,請洽硬體資訊人員"));
    mailClientLauncher() = saved;
}

TEST_F(Preview, EnglishCaptionsWhereTheyExist) {
    // Set before the window is built, as the title is checked straight after construction.
    setmark("0", 97, 1, "!");
    ZvPreviewWindow w("customers");
    EXPECT_EQ(w.windowTitle(), "Report Preview V1.0");
    EXPECT_EQ(w.toolbar()->action("cmdExcel")->toolTip(), QStringLiteral("轉EXCEL"));  // tooltips stay
    EXPECT_EQ(w.toolbar()->action("cmdFind")->text(), "Find");
    // Tooltips differ item by item: this one changes to English while the one for cmdExcel does
    // not.
    EXPECT_EQ(w.toolbar()->action("cmdFind")->toolTip(), "Seek string data");
    QString title;
    ui->onDialog("frmoptions", [&](QDialog& d) {
        title = d.windowTitle();
        EXPECT_TRUE(child<QLabel>(d, "Label5")->text().startsWith("Excel Conversion"));
        child<QPushButton>(d, "Command2")->click();
        return d.result();
    });
    w.toolbar()->action("cmdExcel")->trigger();
    EXPECT_EQ(title, "File conversion window");
    // The title variable still holds the options window's caption, so the last check fails if this
    // dialog never opens.
    ui->onDialog("getppage", [&](QDialog& d) {
        title = d.windowTitle();
        return int(QDialog::Rejected);
    });
    QFile::remove(printed);
    w.toolbar()->action("cmdPrint")->trigger();
    EXPECT_EQ(title, "Print Pages Select window");
}
