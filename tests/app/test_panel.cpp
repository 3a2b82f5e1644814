#include "app/callerid.h"
#include "app/mainwindow.h"
#include "app/menu.h"
#include "app/panel.h"
#include "app/shell.h"

#include "framework/controls/windowregistry.h"
#include "modules/settings/xbasefile.h"
#include "services/env.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <QToolButton>

using namespace zv;

class Panel : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        app::prepareDatabases();
        db::Database& db = *Runtime::instance().database();
        db.exec(
            "INSERT INTO st.ctm (ctmno, ctmname, tel1, tellist) VALUES ('C002', '王小明', '02-2345-6789', ''), "
            "('C001', '陳大文', '', '0911000111,0287654321')");
        db.exec(
            "INSERT INTO st.sup (supno, supname, tel1) VALUES ('S001', '大同材料', '0223456789'), "
            "('S002', '只有廠商', '0355512345')");
        opened.clear();
        for (const char* w : {"ctm", "sup", "tunknow", "rsalc", "opentel2"})
            fw::registerWindowFactory(w, [this, w](const QVariantList& args) -> QWidget* {
                opened.push_back({w, args});
                return nullptr;
            });
    }
    std::vector<std::pair<QString, QVariantList>> opened;
};

TEST_F(Panel, NumbersMatchCustomersBeforeSuppliers) {
    struct Case {
        const char* number;
        const char* type;
        const char* code;
    };
    const Case cases[] = {
        {"0223456789", "客戶", "C002"},    // dashes removed; the supplier matches too
        {" 0287654321 ", "客戶", "C001"},  // inside the list of further numbers
        {"0355512345", "廠商", "S002"},
        {"0999", "未知來電", ""},
        {"02", "客戶", "C001"},  // a short number: the lowest code that holds it
        {"%", "未知來電", ""},   // no pattern characters
    };
    for (const Case& c : cases) {
        const app::Caller k = app::findCaller(c.number);
        EXPECT_EQ(k.type, QString::fromUtf8(c.type)) << c.number;
        EXPECT_EQ(k.code, c.code) << c.number;
    }
}

TEST_F(Panel, HotSpotsTestRightsAndOpenWithThePair) {
    EXPECT_EQ(app::hotSpots().size(), 37);
    app::MainPanel p;
    p.openPanel();
    setmark("1", 40, 1, "1");
    env().setRight(1, 1, "0111111111");
    p.openHotSpot(1, 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("使用權限不足,不可使用此功能"));
    EXPECT_TRUE(opened.empty());
    env().setRight(1, 1, "1000000000");
    p.openHotSpot(1, 1);
    p.openHotSpot(1, 1);  // no open test: a second instance
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].second, (QVariantList{1, 1}));
    setmark("1", 40, 1, "0");
    env().setRight(1, 1, "0111111111");
    p.openHotSpot(1, 1);
    EXPECT_EQ(opened.size(), 3u);

    p.shortcut(app::MainPanel::Todo);
    EXPECT_EQ(lastMessage(), QStringLiteral("請選購或啟動待辦精靈"));
    p.customButton(3)->setProperty("dummy", 1);
    p.form1()->setProperty("pcmd3", "nosuchfunction()");
    p.runCustom(3);
    EXPECT_EQ(lastMessage(), QStringLiteral("程式檔nosuchfunction()未建立,請先建立!"));
    EXPECT_EQ(env().number("_xtop2").toString(), "3.75");
}

TEST_F(Panel, CallerIdBoxPopsUpTheRingingLine) {
    auto dev = std::make_unique<app::FakeCallerIdDevice>();
    app::FakeCallerIdDevice* fake = dev.get();
    app::setCallerIdDevice(std::move(dev));
    setmark("5", 1, 1, "2");
    setmark("5", 146, 1, "2");
    app::MainPanel p;
    p.openPanel();
    ASSERT_TRUE(p.poller()->active());
    fake->waiting[1] = QString("0355512345") + QChar(0);  // ends in a byte that is no digit
    fake->waiting[3] = "0223456789";                      // line 4: more lines than the box has
    p.poller()->tick();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "opentel2");
    EXPECT_EQ(opened[0].second[2].toString(), QStringLiteral("廠商"));
    EXPECT_EQ(opened[0].second[4].toString(), "0355512345");
    EXPECT_EQ(p.property("pcall2").toString(), "0355512345");
    EXPECT_TRUE(fake->waiting[1].isEmpty());  // dropped once it popped up
    EXPECT_EQ(fake->reads[3], 0);
    env().set("_xCallids1", 1);
    fake->waiting[0] = "0223456789";
    p.poller()->tick();
    EXPECT_EQ(fake->waiting[0], "0223456789");  // a busy line is not read
    app::setCallerIdDevice(nullptr);

    auto broken = std::make_unique<app::FakeCallerIdDevice>();
    broken->initResult = 0;
    app::setCallerIdDevice(std::move(broken));
    app::MainPanel q;
    q.openPanel();
    EXPECT_FALSE(q.poller()->active());
    EXPECT_EQ(lastMessage(), QStringLiteral("來電顯示設備未正確連接,無法啟動來電精靈功能"));
    app::setCallerIdDevice(nullptr);
}

TEST_F(Panel, StatusTableShowsTheEarliestCallOfThisExtension) {
    const QString folder = dir.filePath("tel") + "/";
    QDir().mkpath(folder);
    setmark("5", 1, 1, "3");
    setmark("5", 2, 40, folder);
    env().set("_xtelidno", "12");
    app::MainPanel p;
    p.openPanel();
    p.poller()->tick();  // no file yet: nothing
    EXPECT_FALSE(p.banner()->isVisibleTo(&p));
    settings::XbaseTable t;
    t.fields = {{"telidno", 'C', 5}, {"wstatus", 'C', 1}, {"callid", 'C', 20}, {"datem", 'C', 14}};
    t.rows = {{"99", "1", "0999", "20261221080000"},
              {"123", "1", "0223456789", "20261221090000"},
              {"12", "1", "0355512345", "20261221085900"},
              {"12", "2", "0111", "20261221070000"}};
    ASSERT_TRUE(settings::writeXbase(folder + "fstatus.dbf", t));
    p.poller()->tick();
    EXPECT_TRUE(p.banner()->isVisibleTo(&p));
    EXPECT_TRUE(p.banner()->text().contains("0355512345"));
    EXPECT_TRUE(p.banner()->text().contains(QStringLiteral("只有廠商")));
    EXPECT_TRUE(opened.empty());  // 5/48 is not "1"
    p.bannerClicked();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].second, (QVariantList{7, 4, "S002"}));

    setmark("5", 48, 1, "1");
    env().set("_xTelstatus", 1);  // the opened window marks the call as dealt with
    p.poller()->tick();
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(p.poller()->paused());
    p.poller()->tick();
    EXPECT_EQ(opened.size(), 2u);  // paused while the call is dealt with
    env().set("_xTelstatus", 0);
    p.poller()->tick();
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(Panel, LooksLikeAHomeScreen) {
    const QByteArray out = qgetenv("ZV_SCREENSHOT_DIR");
    app::registerWindows();
    app::MainWindow w;
    w.setWindowTitle(app::mainCaption());
    fw::StdForm::setWorkArea(w.workArea());
    app::installMenu(w);
    w.resize(1280, 800);
    w.show();
    fw::openWindow("funrc", {});
    QApplication::processEvents();
    if (!out.isEmpty()) w.grab().save(QString::fromLocal8Bit(out) + "/main-window.png");
    fw::StdForm::setWorkArea(nullptr);
    auto* panel = w.workArea()->viewport()->findChild<app::MainPanel*>();
    ASSERT_NE(panel, nullptr);
    // The shortcut buttons' pictures are the program's own: each one drawn, none blank.
    for (const char* name :
         {"exitbtn", "aboutbtn", "counterbtn", "todobtn", "mailbtn", "smsbtn", "callbtn", "backupbtn", "adjustbtn"}) {
        auto* b = panel->findChild<QToolButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        const QImage picture = b->icon().pixmap(QSize(28, 28)).toImage();
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) inked += qAlpha(picture.pixel(x, y)) > 128;
        EXPECT_GT(inked, 40) << name;
    }
}

// The hot spots are drawn by the panel itself: white where their window exists, grey
// where it is missing, pale blue under the mouse, each tile as tall as its caption
// needs and wide enough for it.
TEST_F(Panel, TilesShowWhetherTheirWindowOpens) {
    app::MainPanel p;
    p.openPanel();
    p.resize(1366, 768);
    p.show();
    QApplication::processEvents();
    auto* open = p.findChild<QToolButton*>("hs_1_1");     // rsalc, registered above
    auto* missing = p.findChild<QToolButton*>("hs_1_2");  // vehisch, not registered
    ASSERT_TRUE(open && missing);
    ASSERT_TRUE(open->isEnabled() && !missing->isEnabled());
    auto inside = [](QToolButton* b) { return QColor(b->grab().toImage().pixel(4, b->height() / 2)); };
    EXPECT_EQ(inside(open), QColor(0xff, 0xff, 0xff));
    EXPECT_EQ(inside(missing), QColor(0xf4, 0xf6, 0xf8));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(open, &enter);
    open->setAttribute(Qt::WA_UnderMouse);
    EXPECT_EQ(inside(open), QColor(0xea, 0xf3, 0xfb));
    EXPECT_GE(open->width(), open->fontMetrics().horizontalAdvance(open->text()) + 22);
    EXPECT_GE(open->height(), open->fontMetrics().height() + 14);
}

// A tile's caption is laid out once, and again when the tile is given another (an
// adjust program may rename it): the tile shows the caption it has.
TEST_F(Panel, ATileShowsTheCaptionItHas) {
    app::MainPanel p;
    p.openPanel();
    p.resize(1366, 768);
    p.show();
    QApplication::processEvents();
    auto* tile = p.findChild<QToolButton*>("hs_1_1");
    ASSERT_TRUE(tile);
    const QString caption = tile->text();
    const QImage first = tile->grab().toImage();
    tile->setText(QStringLiteral("預約"));
    EXPECT_NE(tile->grab().toImage(), first);
    tile->setText(caption);
    EXPECT_EQ(tile->grab().toImage(), first);
}

// Latin and Chinese text of the screens come from the one Chinese family asked for.
TEST(StartFont, LatinAndChineseComeFromTheFamilyAskedFor) {
    const QFont before = QApplication::font();
    app::askChineseFont();
    QTextLayout layout(QStringLiteral("汽車租賃 V06.00 abc"), QApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    for (const QGlyphRun& r : runs) EXPECT_EQ(r.rawFont().familyName(), "Noto Sans CJK TC");
    EXPECT_EQ(QApplication::font().pointSizeF(), before.pointSizeF()) << "the size stays";
    QApplication::setFont(before);
}
