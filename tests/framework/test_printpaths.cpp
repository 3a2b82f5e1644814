// Printing a report by each way the clerk takes: the report bar's 印表列印 (the
// dispatch and the older one) and the preview's 列印. On a machine without a
// printer each says so in words; with a printer each prints under the progress
// window, whose 取消 prints nothing and reports no failure.
#include "ui/report/previewwindow.h"

#include "services/env.h"
#include "services/progress.h"
#include "services/settings.h"
#include "ui/printer.h"
#include "ui/report/dispatch.h"
#include "ui/report/output.h"
#include "tests/services/report/reportfixture.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>

using namespace zv;
using namespace zv::report;

namespace zv::test {
// Answers the page-range dialog (defined beside the report bar's tests).
void answerPageRange(ScriptedInteraction& ui, const QString& how);
}  // namespace zv::test

namespace {

class PrintPaths : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        env().set("_xtemppath", dir.filePath("tmp") + "/");
        QDir().mkpath(dir.filePath("tmp"));
        QDir().mkpath(dir.filePath("rpt"));
        QFile::copy(test::fixture("customers.rpt"), dir.filePath("rpt/customers.rpt"));
        db::DataSession& s = Runtime::instance().currentSession();
        s.add(test::customers({QStringLiteral("甲類"), QStringLiteral("乙類")}, 400));
        s.select("rptcur");
        setmark("1", 112, 1, "0");
        printed = dir.filePath("printed.pdf");
        savedFormat = currentPrinter().outputFormat();
    }
    void TearDown() override {
        currentPrinter().setOutputFileName({});
        currentPrinter().setOutputFormat(savedFormat);
        RuntimeTest::TearDown();
    }
    struct Way {
        const char* name;
        std::function<void()> print;
    };
    // Each way to the printer, the page range answered where one is asked.
    std::vector<Way> ways() {
        return {
            {"report bar", [] { xReport2(kToPrinter, "customers", 0, 0); }},
            {"older dispatch", [] { xReport(1, "customers", 0); }},
            {"preview",
             [this] {
                 ZvPreviewWindow w("customers");
                 test::answerPageRange(*ui, "all");
                 w.toolbar()->action("cmdPrint")->trigger();
             }},
        };
    }
    QString printed;
    QPrinter::OutputFormat savedFormat = QPrinter::NativeFormat;
};

}  // namespace

TEST_F(PrintPaths, WithoutAPrinterEveryWaySaysSoInWords) {
    // This machine has no printer of its own: the printer writes no file either.
    currentPrinter().setOutputFileName({});
    ASSERT_NE(currentPrinter().outputFormat(), QPrinter::NativeFormat);
    for (const Way& w : ways()) {
        ui->shown.clear();
        w.print();
        EXPECT_EQ(lastMessage(), QStringLiteral("報表無法輸出(customers):沒有可用的印表機,請先安裝印表機")) << w.name;
    }
    // A file printer chosen after a failed job (a folder that cannot be written)
    // prints: the failure does not stay with the printer.
    currentPrinter().setOutputFileName(dir.filePath("no/such/folder/printed.pdf"));
    xReport2(kToPrinter, "customers", 0, 0);
    EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("報表無法輸出(customers):"))) << lastMessage().toStdString();
    currentPrinter().setOutputFileName(printed);
    xReport2(kToPrinter, "customers", 0, 0);
    EXPECT_GT(test::pdfPages(printed), 1);
}

TEST_F(PrintPaths, EveryWayPrintsUnderTheProgressWindowAndItsCancelPrintsNothing) {
    currentPrinter().setOutputFormat(QPrinter::PdfFormat);
    currentPrinter().setOutputFileName(printed);
    for (const Way& w : ways()) {
        QFile::remove(printed);
        w.print();
        EXPECT_GT(test::pdfPages(printed), 1) << w.name;

        QFile::remove(printed);
        ui->shown.clear();
        ui->unexpected.clear();
        {
            test::CancelWhenShown cancel;
            w.print();
            EXPECT_EQ(cancel.title, QStringLiteral("報表列印中")) << w.name;
        }
        EXPECT_FALSE(QFile::exists(printed) && test::pdfPages(printed) > 0) << w.name;
        for (const Message& m : ui->shown) EXPECT_FALSE(m.text.contains(QStringLiteral("無法輸出"))) << w.name;
    }
}
