// Screenshots of the progress window over a long list print, the main window still
// painting beneath it (a clock in its status bar ticks between the two pictures).
// Run under a display of 1366x768 with a window manager, ZV_SCREENSHOT_DIR naming
// the folder for the pictures; skipped without it.
#include "app/mainwindow.h"
#include "app/menu.h"
#include "app/shell.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/stdforms.h"
#include "services/env.h"
#include "ui/printer.h"
#include "services/progress.h"
#include "tests/support/replaced.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolButton>

using namespace zv;

namespace {

// Fills the fixture's database with 100000 customers, prints the whole list to a PDF through the
// real print window and saves two pictures of the screen while the progress window stands over the
// main window. The pictures are taken by single-shot timers that the progress window's hook
// starts, so the print has to let the event loop run for them to fire. The test then checks that
// both were taken and that the PDF exists.
class ProgressShots : public test::RuntimeTest {};

TEST_F(ProgressShots, AProgressWindowOverALongPrintWithTheMainWindowPainting) {
    const QString out = QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR"));
    if (out.isEmpty()) GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    app::prepareDatabases();
    app::registerWindows();
    QDir().mkpath(dir.filePath("rpt"));
    // QFile::copy does not overwrite, so a layout already in the folder stays as it is.
    for (const QFileInfo& f : QDir(ZV_SOURCE_DIR "/rpt").entryInfoList({"*.rpt"}, QDir::Files))
        QFile::copy(f.filePath(), dir.filePath("rpt/" + f.fileName()));
    env().set("_xtitle", QStringLiteral("測試租車有限公司"));
    // One statement counts from 1 to 100000; i = 42 gives the key C0000042 and the telephone
    // 02-00000042. The leading zeros make the keys sort in the order of the numbers.
    Runtime::instance().database()->exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO st.ctm (ctmno, ctmname, tel1, addresss) SELECT printf('C%07d', i), printf('客戶名稱%07d號', i), "
        "printf('02-%08d', i), printf('台北市中山區南京東路%d號', i) FROM n");

    app::MainWindow w;
    w.setWindowTitle(app::mainCaption());
    fw::StdForm::setWorkArea(w.workArea());
    app::installMenu(w);
    auto* clock = new QLabel(&w);
    w.statusBar()->addPermanentWidget(clock);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [clock] { clock->setText(QTime::currentTime().toString("HH:mm:ss.zzz")); });
    tick.start(50);
    w.showMaximized();
    fw::openWindow("funrc", {});
    QApplication::processEvents();

    QStringList shots;
    // The hook starts both timers each time it runs, so a second progress window would add two
    // more pictures and break the count of 2 below.
    const test::Replaced<std::function<void(QWidget&)>> shown(progressShownHook(), [&](QWidget&) {
        for (const int after : {400, 1400})
            QTimer::singleShot(after, [&, after] {
                // The delay is captured by value because the loop variable is gone when the timer
                // fires; 400 names picture 1, and 1400 picture 2.
                const QString file = out + QString("/progress-print-%1.png").arg(after == 400 ? 1 : 2);
                QGuiApplication::primaryScreen()->grabWindow(0).save(file);
                shots << file;
            });
    });
    const QString pdf = dir.filePath("list.pdf");
    currentPrinter().setOutputFormat(QPrinter::PdfFormat);
    currentPrinter().setOutputFileName(pdf);
    ui->onDialog("pctm", [](QDialog& d) {
        d.show();
        // The window manager frames and places it first.
        QElapsedTimer framed;
        framed.start();
        while (framed.elapsed() < 500) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        d.findChild<QToolButton*>("prtbtn")->click();
        d.findChild<QToolButton*>("exitbtn")->click();
        return d.result();
    });
    fw::openWindow("pctm", {});
    // The work area belongs to w, which is destroyed with this test, so the forms have to let go
    // of it first.
    fw::StdForm::setWorkArea(nullptr);
    EXPECT_EQ(shots.size(), 2);
    EXPECT_TRUE(QFile::exists(pdf));
}

}  // namespace
