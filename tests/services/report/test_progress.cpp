// Long work under the progress window: the event loop keeps turning while it runs
// (on a thread of its own or sliced here), 取消 stops it, and a canceled PDF keeps
// the old file and leaves no part of a new one.
#include "reportfixture.h"

#include "services/progress.h"
#include "ui/report/output.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <thread>

using namespace zv;
using namespace zv::report;

namespace {

// Counts the ticks of a 5 ms timer.
struct Ticker {
    QTimer timer;
    int ticks = 0;
    Ticker() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start();
    }
};

TEST(LongWork, TheEventLoopTurnsWhileTheWorkRunsAndCancelStopsIt) {
    for (const bool background : {true, false}) {
        SCOPED_TRACE(background ? "in the background" : "sliced");
        {
            Ticker ticker;
            QElapsedTimer ran;
            ran.start();
            auto work = [&](LongWork& w) {
                while (ran.elapsed() < 300) {
                    if (background) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    else w.step(ran.elapsed(), 300);
                }
            };
            const WorkEnd end = background ? runInBackground("work", work) : runSliced("work", work);
            EXPECT_EQ(end, WorkEnd::Finished);
            // The timer goes on ticking (how often is the benchmark's to measure).
            EXPECT_GT(ticker.ticks, 5);
        }
        test::CancelWhenShown cancel;
        bool sawCancel = false;
        auto endless = [&](LongWork& w) {
            QElapsedTimer limit;
            limit.start();
            while (!w.canceled() && limit.elapsed() < 5000) {
                if (!background) w.step();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            sawCancel = w.canceled();
        };
        const QString title = QStringLiteral("資料庫備份");
        EXPECT_EQ(background ? runInBackground(title, endless) : runSliced(title, endless), WorkEnd::Canceled);
        EXPECT_TRUE(sawCancel);
        EXPECT_EQ(cancel.title, title);
        EXPECT_EQ(cancel.caption, QStringLiteral("取消"));
    }
    // A failure of the work comes back to the caller.
    EXPECT_THROW(runInBackground("work", [](LongWork&) { throw std::runtime_error("failed"); }), std::runtime_error);
}

// A click on a window that was open before the work began goes nowhere while it
// runs; a window the work opens (its message) takes clicks.
TEST(LongWork, InputReachesOnlyTheWindowsTheWorkOpened) {
    auto press = [](QWidget& w) {
        const QPointF at(w.width() / 2.0, w.height() / 2.0);
        for (const QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(
                &w, new QMouseEvent(t, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    };
    QPushButton before("before");
    before.show();
    int clickedBefore = 0, clickedDuring = 0;
    QObject::connect(&before, &QPushButton::clicked, [&] { ++clickedBefore; });
    runSliced("work", [&](LongWork& w) {
        QPushButton during("during");
        during.show();
        QObject::connect(&during, &QPushButton::clicked, [&] { ++clickedDuring; });
        press(before);
        press(during);
        QElapsedTimer ran;
        ran.start();
        while (ran.elapsed() < 100) w.step();
    });
    QApplication::processEvents();
    EXPECT_EQ(clickedBefore, 0);
    EXPECT_EQ(clickedDuring, 1);
    press(before);
    QApplication::processEvents();
    EXPECT_EQ(clickedBefore, 1);  // and after it, as ever
}

TEST(LongWork, ACanceledPdfKeepsTheOldFileAndLeavesNoPart) {
    auto report = std::make_unique<Report>(loadLayout(test::fixture("customers.rpt")));
    auto cursor = test::customers({"甲類", "乙類", "丙類"}, 400);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("customers.pdf");
    QFile old(pdf);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the old file");
    old.close();
    test::CancelWhenShown cancel;
    RenderResult r;
    EXPECT_EQ(runSliced("print", [&](LongWork&) { r = writePdf(*report, *cursor, pdf, {}); }), WorkEnd::Canceled);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.canceled);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "the old file");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"customers.pdf"});

    // Not canceled: the new file replaces the old one whole.
    const test::Replaced<int> later(progressShowDelayMs(), 60000);
    EXPECT_EQ(runSliced("print", [&](LongWork&) { r = writePdf(*report, *cursor, pdf, {}); }), WorkEnd::Finished);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(test::pdfPages(pdf), r.pages);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"customers.pdf"});
}

TEST(LongWork, AProcessThatFailsSaysWhyInWords) {
    const ProcessRun missing = runProcess("print", "/nonexistent/lp", {});
    EXPECT_FALSE(missing.failure("lp").isEmpty());
    const ProcessRun refused = runProcess("print", "/bin/sh", {"-c", "cat >/dev/null; echo 'no such queue' >&2; exit 3"}, "job");
    EXPECT_EQ(refused.failure("lp"), QStringLiteral("lp 結束代碼 3: no such queue"));
    EXPECT_TRUE(runProcess("print", "/bin/sh", {"-c", "cat >/dev/null"}, "job").failure("lp").isEmpty());
    const ProcessRun slow = runProcess("print", "/bin/sh", {"-c", "sleep 5"}, {}, 200);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.failure("lp").isEmpty());
}

}  // namespace
