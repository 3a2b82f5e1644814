// Screenshots of the upload and download windows, the download during a run with its
// progress window. Run under a display of 1366x768 with a window manager and the
// test server, ZV_SCREENSHOT_DIR naming the folder for the pictures; skipped without.
#include "tests/modules/exchange/exchangefixture.h"

#include "framework/controls/controls.h"
#include "framework/controls/inputboxes.h"
#include "framework/windows/criteria.h"
#include "framework/controls/windowregistry.h"
#include "framework/controls/stdforms.h"
#include "modules/exchange/exchangewindows.h"
#include "services/progress.h"
#include "tests/support/replaced.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace zv;

namespace {

// Builds on the upload fixture for its server schema and local folder. Windows are driven
// in-process, and pictures are taken between bursts of event handling.
class ExchangeShots : public test::UploadTest {
protected:
    // Keeps handling events for at least `ms` milliseconds, so that a window just opened or
    // changed is painted before shoot() grabs it; a plain sleep would leave it undrawn.
    void settle(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Grabs the whole primary screen rather than one widget, so a progress window over the form is
    // in the picture too. The folder must already exist, as saving doesn't create it.
    void shoot(const QString& name) { QGuiApplication::primaryScreen()->grabWindow(0).save(out + "/" + name + ".png"); }
    QString out = QString::fromLocal8Bit(qgetenv("ZV_SCREENSHOT_DIR"));
};

TEST_F(ExchangeShots, BothWindowsAndADownloadUnderWay) {
    if (out.isEmpty()) GTEST_SKIP() << "ZV_SCREENSHOT_DIR not set";
    exchange::registerWindows();
    env().set("_xtoday", day);
    // The count has to keep the download running past the first timer below, at 1000 ms.
    exec(
        "INSERT INTO rc_routp (tradeno, tradedate, deptno) SELECT 'T' || lpad(i::text, 9, '0'), '2024-05-06', 'D1' "
        "FROM generate_series(1, 60000) i");
    exec(
        "INSERT INTO rc_roitem (tradeno, pkno, deptno) SELECT 'T' || lpad(i::text, 9, '0'), 1, 'D1' "
        "FROM generate_series(1, 60000) i");

    auto* up = qobject_cast<fw::StdForm*>(fw::openWindow("updsys", {9, 40}));
    ASSERT_TRUE(up);
    for (const char* box : {"Chkbox1", "Chkbox2", "Chkbox23"}) up->findChild<fw::ChkBox*>(box)->setChecked(true);
    settle(800);
    shoot("updsys");
    up->release();

    auto* down = qobject_cast<fw::StdForm*>(fw::openWindow("downsys", {9, 43}));
    ASSERT_TRUE(down);
    env().set("_xDownconnid", handle);  // the window's own connection goes to an SQL Server
    down->findChild<fw::ChkBox*>("Chkbox2")->setChecked(true);
    auto* range = down->findChild<fw::PChoiceX*>("Pchoice_x2");
    // Both ends get the same day, the one the rows above are dated.
    for (fw::STextBox* b : {range->xbeginno(), range->xendno()}) b->showValue(day);
    settle(800);
    shoot("downsys");
    int shots = 0;
    // `after` is captured by value because the loop variable is gone when its timer fires.
    const test::Replaced<std::function<void(QWidget&)>> shown(progressShownHook(), [&](QWidget&) {
        for (const int after : {1000, 10000})
            QTimer::singleShot(after, [&, after] {
                shoot(QString("downsys-run-%1").arg(after == 1000 ? 1 : 2));
                ++shots;
            });
    });
    // The click returns once the run is over, so the timers can fire only while the run itself
    // handles events.
    down->findChild<QPushButton*>("Scmdbtn2")->click();
    EXPECT_EQ(Runtime::instance().database()->scalar("SELECT count(*) FROM rc.routp").toInt(), 60000);
    // One is enough: a run shorter than ten seconds ends before the second picture is due.
    EXPECT_GE(shots, 1);
    down->release();
}

}  // namespace
