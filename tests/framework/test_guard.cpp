#include "formsfixture.h"

#include "framework/controls/guard.h"

#include "services/db/database.h"
#include "services/settings.h"
#include "tests/support/busyholder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTimer>

#include <functional>
#include <optional>

using namespace zv;
using fw::CmdMenu;

class Guard : public test::FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        answers = std::make_shared<test::CancelsRetries>();
        Interaction::install(answers);
        ui = answers;
        documents();
        for (const char* c : {"C1", "C2", "C3"})
            exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES (?, ?)", {c, QString("name %1").arg(c)});
        // A busy database is answered at once, without the lock's wait.
        Runtime::instance().database()->setBusyTimeout(0);
    }
    QStringList stops(size_t from) const { return answers->stops(from); }
    std::shared_ptr<test::CancelsRetries> answers;
};

TEST_F(Guard, EveryActionOnABusyDatabaseReportsAndTheWindowKeepsItsModeAndTyping) {
    struct Case {
        const char* what;
        std::optional<CmdMenu::Button> mode;  // New or Edit: the typing is saved once the lock is gone
        std::function<void(test::LineWindow&)> act;
        const char* message;  // the message the action shows
    };
    const QString locked = QStringLiteral("目前檔案被鎖定,作業未完成");
    const Case cases[] = {
        {"save", CmdMenu::Edit, [&](test::LineWindow& w) { w.bar()->button(CmdMenu::Save)->click(); }, "存檔不成功"},
        {"save of a new document", CmdMenu::New, [&](test::LineWindow& w) { w.bar()->button(CmdMenu::Save)->click(); },
         "存檔不成功"},
        {"navigator next", std::nullopt, [&](test::LineWindow& w) { w.navigator()->button(fw::FPointer::Next)->click(); },
         "目前檔案被鎖定"},
        {"navigator last", std::nullopt, [&](test::LineWindow& w) { w.navigator()->button(fw::FPointer::End)->click(); },
         "目前檔案被鎖定"},
        {"key check on leaving a box", CmdMenu::Edit,
         [&](test::LineWindow& w) {
             w.customer->setFocus();
             w.customer->setText("C2");
             w.customer->setModified(true);
             leave(w.customer, w.amount);
         },
         "目前檔案被鎖定"},
        {"picker", CmdMenu::Edit, [&](test::LineWindow& w) { doubleClick(w.customer); }, "目前檔案被鎖定"},
        {"grid command", CmdMenu::Edit,
         [&](test::LineWindow& w) {
             // A window's row handler that reads the goods, as price look-ups do.
             w.lines->setHandler(fw::XBrowse::Insert, [&w] {
                 w.lines->runDefault(fw::XBrowse::Insert);
                 Runtime::instance().database()->scalar("SELECT goodname FROM st.goods WHERE goodno = ?", {"A"});
             });
             // The button takes the focus as it is pressed.
             w.lines->button(fw::XBrowse::Insert)->setFocus(Qt::MouseFocusReason);
             w.lines->button(fw::XBrowse::Insert)->click();
         },
         "目前檔案被鎖定"},
        // Last, as it takes a document away.
        {"delete", std::nullopt,
         [&](test::LineWindow& w) {
             ui->answer(kYes);
             w.bar()->button(CmdMenu::Delete)->click();
         },
         "目前檔案被鎖定"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto w = window();
        if (c.mode) {
            w->bar()->button(*c.mode)->click();
            if (*c.mode == CmdMenu::New) {
                w->number->setText("N1");
                w->number->setModified(true);
                ASSERT_TRUE(w->number->commit());
            }
            w->state->text1()->setFocus();
            w->state->text1()->setText("typed state");
            w->state->text1()->setModified(true);
        }
        const int mode = w->condflag();
        const QString docno = w->hdr->text("docno");
        QVector<bool> enabled;
        for (auto b : {CmdMenu::New, CmdMenu::Edit, CmdMenu::Save, CmdMenu::Undo}) enabled << w->bar()->button(b)->isEnabled();
        const size_t before = ui->shown.size();
        {
            test::DatabasesHeldBusy busy(dir.path());
            ASSERT_TRUE(busy.ok()) << busy.error().toStdString();
            c.act(*w);
            QApplication::processEvents();
        }
        bool asked = false, reported = false;
        for (size_t i = before; i < ui->shown.size(); ++i) {
            asked |= ui->shown[i].text == QStringLiteral("目前檔案被鎖定,請重試");  // the retry question, answered Cancel
            reported |= ui->shown[i].text.contains(QString::fromUtf8(c.message));
        }
        EXPECT_TRUE(asked);
        ASSERT_TRUE(reported) << (ui->shown.empty() ? "" : ui->shown.back().text.toStdString());
        if (QString::fromUtf8(c.message) == QStringLiteral("目前檔案被鎖定")) {
            ASSERT_EQ(stops(before).size(), 1);
            EXPECT_TRUE(stops(before)[0].startsWith(locked)) << stops(before)[0].toStdString();
        }
        // The window is in its mode, its bar as it was, and what was typed is there.
        EXPECT_EQ(w->condflag(), mode);
        QVector<bool> now;
        for (auto b : {CmdMenu::New, CmdMenu::Edit, CmdMenu::Save, CmdMenu::Undo}) now << w->bar()->button(b)->isEnabled();
        EXPECT_EQ(now, enabled);
        EXPECT_EQ(&Runtime::instance().currentSession(), &w->session());
        EXPECT_FALSE(Runtime::instance().database()->inTransaction());
        if (c.mode) {
            EXPECT_EQ(w->state->text1()->text(), "typed state");
        }
        if (QString(c.what) != "delete") {
            EXPECT_EQ(w->hdr->text("docno"), docno);  // a failed read keeps the rows it had
        }
        if (QString(c.what).startsWith("key check")) {
            EXPECT_EQ(w->customer->text(), "C2");
            EXPECT_TRUE(w->customer->hasFocus());  // refused for now: the box keeps the focus
        }
        EXPECT_FALSE(ui->dialogsRun.contains("seekctm"));

        // The program goes on: with the lock gone the same window saves what was typed.
        const size_t after = ui->shown.size();
        if (c.mode) {
            setmark("1", 113, 1, "1");  // no question after the save
            w->bar()->button(CmdMenu::Save)->click();
            EXPECT_TRUE(stops(after).isEmpty()) << stops(after).join("|").toStdString();
            EXPECT_EQ(w->condflag(), fw::kIdle);
            const QString saved = *c.mode == CmdMenu::New ? QString("N1") : docno;
            EXPECT_EQ(scalar("SELECT carstate FROM rv.xdoc WHERE docno = ?", {saved}).toString(), "typed state");
            if (QString(c.what).startsWith("key check")) {
                EXPECT_EQ(scalar("SELECT ctmno FROM rv.xdoc WHERE docno = ?", {saved}).toString(), "C2");
            }
            exec("UPDATE rv.xdoc SET carstate = '', ctmno = ''");
            exec("DELETE FROM rv.xdoc WHERE docno = 'N1'");
            setmark("1", 113, 1, "0");
        } else {
            c.act(*w);
            EXPECT_TRUE(stops(after).isEmpty()) << stops(after).join("|").toStdString();
        }
        if (QString(c.what) == "delete") {
            EXPECT_EQ(scalar("SELECT count(*) FROM rv.xdoc").toInt(), 1);  // once the lock was gone
        }
        w->release();
        QApplication::processEvents();
    }
}

TEST_F(Guard, AFailedActionPutsBackTheSessionAndRollsBackItsTransaction) {
    db::DataSession& mine = Runtime::instance().newSession("guardtest");
    mine.openView("xcode_v");
    mine.openView("xdoc_v");
    mine.select("xcode_v");
    Runtime::instance().setCurrentSession(&mine);
    db::DataSession& other = Runtime::instance().newSession("other");
    other.openView("xcode_v");

    const bool done = fw::guarded(nullptr, "test", [&] {
        Runtime::instance().setCurrentSession(&other);
        mine.select("xdoc_v");
        Runtime::instance().database()->begin();
        exec("INSERT INTO rv.xcode (code) VALUES ('K1')");
        throw db::FieldError(QStringLiteral("欄位 amt 的數值超出範圍"), "amt");
    });
    EXPECT_FALSE(done);
    EXPECT_EQ(&Runtime::instance().currentSession(), &mine);
    EXPECT_EQ(mine.selectedAlias(), "xcode_v");
    EXPECT_FALSE(Runtime::instance().database()->inTransaction());
    EXPECT_EQ(scalar("SELECT count(*) FROM rv.xcode").toInt(), 0);
    ASSERT_EQ(stops(0).size(), 1);
    // The field by its caption on the windows, or as "this box" where none shows it.
    EXPECT_EQ(stops(0)[0], QStringLiteral("作業未完成(test):\n此欄的數值超出範圍"));

    // A completed action keeps what it chose; a scope alone always puts back.
    EXPECT_TRUE(fw::guarded(nullptr, "test", [&] { Runtime::instance().setCurrentSession(&other); }));
    EXPECT_EQ(&Runtime::instance().currentSession(), &other);
    {
        const fw::SessionScope scope;
        Runtime::instance().setCurrentSession(&mine);
    }
    EXPECT_EQ(&Runtime::instance().currentSession(), &other);
    // A session that went away meanwhile gives way to the default one.
    {
        const fw::SessionScope scope;
        Runtime::instance().dropSession(&other);
    }
    EXPECT_EQ(&Runtime::instance().currentSession(), &Runtime::instance().defaultSession());
    Runtime::instance().dropSession(&mine);
}

TEST_F(Guard, AnErrorEscapingAnEventReachesTheLastNet) {
    ASSERT_NE(dynamic_cast<fw::GuardedApplication*>(QCoreApplication::instance()), nullptr);
    // A slot run by the event loop. The clerk reads where to look; the error's own
    // text is in the log, and the escape is counted as the handler's fault.
    const int escapes = fw::GuardedApplication::escapes();
    QTimer::singleShot(0, qApp, [] { throw DecimalError("decimal overflow"); });
    QApplication::processEvents();
    ASSERT_EQ(stops(0).size(), 1);
    EXPECT_TRUE(stops(0)[0].endsWith(QStringLiteral("詳見記錄檔 zverror.log"))) << stops(0)[0].toStdString();
    EXPECT_FALSE(stops(0)[0].contains("decimal"));
    EXPECT_EQ(fw::GuardedApplication::escapes(), escapes + 1);
    QFile log(QDir(dir.path()).filePath("zverror.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("decimal overflow"));

    // An event handler of a control.
    struct Failing : QWidget {
        void mousePressEvent(QMouseEvent*) override { throw db::SchemaError("no table xyz"); }
    } widget;
    const QPointF p(1, 1);
    QMouseEvent press(QEvent::MouseButtonPress, p, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    ASSERT_EQ(stops(0).size(), 2);
    EXPECT_FALSE(stops(0)[1].contains("xyz"));
    // The program goes on: the next event is delivered.
    bool ran = false;
    QTimer::singleShot(0, qApp, [&] { ran = true; });
    QApplication::processEvents();
    EXPECT_TRUE(ran);
}
