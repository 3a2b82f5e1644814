/*
 * Checks what the current printer's page layout and copy count turn into: rewritten printer lines
 * in a layout file and rows of the csResult cursor. The last test covers the page range window,
 * which works from nTotpage instead. currentPrinter() outlives a single test, so the fixture saves
 * its layout and copy count and puts them back. A dialog is answered by a handler that must be
 * registered with ui->onDialog before the call that opens it.
 */
#include "services/env.h"
#include "ui/printer.h"
#include "services/report/layout.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPageSetupDialog>
#include <QSpinBox>

using namespace zv;

namespace {

class PrinterSettings : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        saved = currentPrinter().pageLayout();
        savedCopies = currentPrinter().copyCount();
    }
    void TearDown() override {
        currentPrinter().setPageLayout(saved);
        currentPrinter().setCopyCount(savedCopies);
        RuntimeTest::TearDown();
    }
    // Each call overwrites the same label.rpt, so a path taken from the first call stays good
    // after the text is changed. The file is closed on return, before the code under test opens
    // it.
    QString layoutFile(const QString& text) {
        const QString path = dir.filePath("label.rpt");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        return path;
    }
    static QString read(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    QPageLayout saved;
    int savedCopies = 1;
};

// The uneven spaces on the PAPERWIDTH line are deliberate: the rewritten line is expected with one
// space and nothing trailing.
const char* kLayout =
    "zvreport 1\n"
    "# a label on the paper of the printer\n"
    "page paper=A4\n"
    "printer PAPERSIZE=9\n"
    "printer   PAPERWIDTH=2100  \n"
    "printer ORIENTATION=1\n"
    "driver tag=AAEC tag2=AwQ=\n"
    "band detail height=5\n";

}  // namespace

TEST_F(PrinterSettings, LayoutTakesTheCurrentPaperInTheKeysItHas) {
    // A5 is 148 by 210 mm, so the A4 width of 2100 must become 1480, in tenths of a millimetre.
    currentPrinter().setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, {}));
    const QString path = layoutFile(kLayout);
    set92pzno(path);
    const QString after = read(path);
    EXPECT_TRUE(after.contains("printer PAPERSIZE=11\nprinter PAPERWIDTH=1480\nprinter ORIENTATION=1\n")) << after.toStdString();
    EXPECT_FALSE(after.contains("COPIES"));  // only keys already there are written
    EXPECT_FALSE(after.contains("driver"));  // the driver's own settings are dropped
    EXPECT_TRUE(after.contains("# a label on the paper of the printer"));
    const report::Layout l = report::parseLayout(after, "label.rpt");
    EXPECT_TRUE(l.tag.isEmpty() && l.tag2.isEmpty());

    // Copies below one are written as one.
    layoutFile("zvreport 1\nprinter COPIES=3\nprinter PAPERLENGTH=1\n\nband detail height=5\n");
    // The expected count is read back from the printer, so the check holds whether or not it
    // accepts 0. PAPERLENGTH=2100 is the 210 mm of A5.
    currentPrinter().setCopyCount(0);
    set92pzno(path);
    EXPECT_TRUE(read(path).contains("printer COPIES=" + QString::number(std::max(1, currentPrinter().copyCount())) +
                                    "\nprinter PAPERLENGTH=2100\n"));
}

TEST_F(PrinterSettings, LayoutIsLeftAloneWhenSwitchedOffOrWithoutPrinterSettings) {
    const QString path = layoutFile(kLayout);
    // This mark switches the rewriting off. It is set back to 1 below, so that the second file can
    // stay unchanged only because it has no printer lines.
    setmark("1", 92, 1, "0");
    set92pzno(path);
    EXPECT_EQ(read(path), kLayout);
    setmark("1", 92, 1, "1");
    const QString none = "zvreport 1\ndriver tag=AAEC\nband detail height=5\n";
    layoutFile(none);
    set92pzno(path);
    EXPECT_EQ(read(path), none);
    set92pzno(dir.filePath("nosuch.rpt"));
    EXPECT_TRUE(lastMessage().contains("nosuch.rpt"));
}

TEST_F(PrinterSettings, PageSetupListsTheChoiceInRows) {
    ui->onDialog("setprinter", [](QDialog&) { return int(QDialog::Rejected); });
    setprinter();
    EXPECT_EQ(Runtime::instance().currentSession().cursor("csResult"), nullptr);
    EXPECT_EQ(lastMessage(), "沒有可用的印表機,無法設定頁面");  // this machine has no printer of its own

    // The top margin differs from the left one, so a row that took the wrong side would show.
    currentPrinter().setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 12, 10, 12), QPageLayout::Millimeter));
    ui->onDialog("setprinter", [](QDialog&) { return int(QDialog::Accepted); });
    setprinter();
    db::Cursor* cs = Runtime::instance().currentSession().cursor("csResult");
    ASSERT_NE(cs, nullptr);
    // An assertion, because the checks below index the lists by position.
    ASSERT_EQ(cs->count(), 29);
    QStringList names, values;
    for (cs->goTop(); !cs->eof(); cs->skip()) {
        names << cs->text("name");
        values << cs->text("value");
    }
    EXPECT_EQ(names[0], "紙張寬(Paper width)");
    EXPECT_EQ(values[0], "2100.00");  // 1/100 mm, divided by 10
    EXPECT_EQ(values[1], "2970.00");
    EXPECT_EQ(names[7], "上編界(Margin top)");
    // 12 mm is 1200 hundredths, here not divided by 10 as the paper size above is.
    EXPECT_EQ(values[7], "1200.00");
    EXPECT_EQ(names[16], "紙張長(Paper length)");
    EXPECT_EQ(values[16], "2970.00");  // 1/10 mm, not divided
    EXPECT_EQ(names[17], "紙張寬(Paper width)");
    EXPECT_EQ(values[17], "210.00");  // 1/10 mm, divided
    EXPECT_EQ(values[15], "9.00");    // A4
    cs->goTop();
    EXPECT_EQ(cs->text("src"), "PAGESETUPDLG");
    cs->go(29);
    EXPECT_EQ(cs->text("src"), "DEVNAMES");

    // With this mark the name column holds the English part alone.
    setmark("0", 97, 1, "!");
    ui->onDialog("setprinter", [](QDialog&) { return int(QDialog::Accepted); });
    setprinter();
    cs = Runtime::instance().currentSession().cursor("csResult");
    // Records count from 1 and the lists above from 0, so go(8) is the row that was names[7].
    cs->go(8);
    EXPECT_EQ(cs->text("name"), "Margin top");
}

TEST_F(PrinterSettings, PageRangeWindowTurnsABackwardRangeRound) {
    env().set("nTotpage", QVariant::fromValue(Decimal(20)));
    int offered = 0;
    // The handler notes the offered end page before it types a backward range of 12 to 3.
    ui->onDialog("getpageno", [&](QDialog& d) {
        offered = d.findChild<QSpinBox*>("lnendpageno")->value();
        d.findChild<QSpinBox*>("lnbegpageno")->setValue(12);
        d.findChild<QSpinBox*>("lnendpageno")->setValue(3);
        return int(QDialog::Rejected);  // closing keeps what was typed
    });
    int first = 0, last = 0;
    getpageno(&first, &last);
    EXPECT_EQ(offered, 20);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 12);
    EXPECT_EQ(lastMessage(), "頁數起迄輸入錯誤,電腦自動調整為從    3 至    12");

    // Without a page total the window offers 100. first and last still hold 3 and 12, so the
    // checks also show that both are written anew.
    env().remove("nTotpage");
    ui->onDialog("getpageno", [&](QDialog& d) {
        offered = d.findChild<QSpinBox*>("lnendpageno")->value();
        return int(QDialog::Accepted);
    });
    getpageno(&first, &last);
    EXPECT_EQ(offered, 100);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 100);
}
