#include "app/login.h"
#include "app/menu.h"
#include "app/panel.h"
#include "app/shell.h"

#include "framework/document/entryform.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>

using namespace zv;

namespace {

// The customers edited as single records, as a register does.
class CustomerWindow : public fw::EntryForm {
public:
    CustomerWindow() : EntryForm(spec()) {}
    static fw::EntrySpec spec() {
        return {.name = "tctm",
                .caption = QStringLiteral("客戶資料"),
                .header = "ctm",
                .key = "ctmno",
                .keyCaption = QStringLiteral("客戶代號"),
                .fields = {{.name = "Getkey1", .caption = QStringLiteral("客戶名稱"), .source = "ctm.ctmname"}}};
    }
};

class Exit : public test::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        app::prepareDatabases();
        setmark("1", 113, 1, "1");  // no "continue?" after a save
        db().exec("INSERT INTO st.ctm (ctmno, ctmname) VALUES ('C001', ?)", {QStringLiteral("王小明")});
    }
    db::Database& db() { return *Runtime::instance().database(); }
    QString stored() { return db().scalar("SELECT ctmname FROM st.ctm WHERE ctmno = 'C001'").toString(); }
    // The window on C001, editing its name to `typed`.
    std::unique_ptr<CustomerWindow> editing(const QString& typed) {
        auto w = std::make_unique<CustomerWindow>();
        w->open({});
        w->navigator()->top();
        w->bar()->click(fw::CmdMenu::Edit);
        w->headerCursor().setValue("ctmname", typed);
        w->refresh();
        return w;
    }
};

}  // namespace

TEST_F(Exit, AnEditedWindowIsSavedDiscardedOrKeptBeforeTheProgramEnds) {
    struct Case {
        const char* what;
        int answer;
        bool otherChanged;  // another workstation changed the record meanwhile: the save fails
        bool leaves;
        const char* stored;
        bool stillEditing;
    };
    const Case cases[] = {
        {"save", kYes, false, true, "陳大文", false},
        {"discard", kNo, false, true, "王小明", false},
        {"stay", kCancel, false, false, "王小明", true},
        {"failed save", kYes, true, false, "別人改的", true},
    };
    for (const Case& c : cases) {
        db().exec("UPDATE st.ctm SET ctmname = ? WHERE ctmno = 'C001'", {QStringLiteral("王小明")});
        auto w = editing(QStringLiteral("陳大文"));
        if (c.otherChanged) db().exec("UPDATE st.ctm SET ctmname = ? WHERE ctmno = 'C001'", {QStringLiteral("別人改的")});
        ui->shown.clear();
        ui->answer(c.answer);
        if (c.otherChanged) ui->answer(kOk);  // the failed save's message
        EXPECT_EQ(app::exitProgram(), c.leaves) << c.what;
        ASSERT_FALSE(ui->shown.empty());
        EXPECT_EQ(ui->shown[0].buttons, Buttons::YesNoCancel) << c.what;
        EXPECT_TRUE(ui->shown[0].text.contains(QStringLiteral("客戶資料"))) << c.what;  // names the window
        EXPECT_EQ(stored(), QString::fromUtf8(c.stored)) << c.what;
        EXPECT_EQ(w->hasUnsavedInput(), c.stillEditing) << c.what;
        if (c.stillEditing) {
            EXPECT_EQ(w->headerCursor().text("ctmname"), QStringLiteral("陳大文")) << c.what;
        }  // the typing stays
        w->release();
        QApplication::processEvents();
    }
    EXPECT_EQ(ui->pendingAnswers(), 0u);
}

// Yes to the exit's question saves and leaves: the save's own question whether to go
// on adding is not asked, so no blank record is left open to be asked about again.
TEST_F(Exit, SavingAnAdditionOnTheWayOutLeavesWithoutAskingToGoOn) {
    setmark("1", 113, 1, "0");  // the save asks "continue?" as a rule
    auto w = std::make_unique<CustomerWindow>();
    w->open({});
    w->bar()->click(fw::CmdMenu::New);
    w->headerCursor().setValue("ctmno", "C002");
    w->headerCursor().setValue("ctmname", QStringLiteral("林美玲"));
    w->refresh();
    ui->shown.clear();
    ui->answer(kYes);
    EXPECT_TRUE(app::exitProgram());
    EXPECT_EQ(ui->shown.size(), 1u);  // the exit's question alone
    EXPECT_EQ(db().scalar("SELECT ctmname FROM st.ctm WHERE ctmno = 'C002'").toString(), QStringLiteral("林美玲"));
    EXPECT_FALSE(w->hasUnsavedInput());
    EXPECT_EQ(ui->pendingAnswers(), 0u);
    w->release();
}

TEST_F(Exit, NothingIsAskedWithoutTypingAndThePanelsExitAsksToo) {
    auto idle = std::make_unique<CustomerWindow>();
    idle->open({});
    EXPECT_TRUE(app::exitProgram());
    EXPECT_TRUE(ui->shown.empty());
    idle->release();

    auto w = editing(QStringLiteral("陳大文"));
    app::MainPanel panel;
    panel.openPanel();
    ui->answer(kCancel);
    panel.findChild<QToolButton*>("exitbtn")->click();
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(w->hasUnsavedInput());
    // A shortcut whose window the program does not have is disabled and says so.
    QToolButton* counter = panel.findChild<QToolButton*>("counterbtn");
    EXPECT_FALSE(counter->isEnabled());
    EXPECT_EQ(counter->toolTip(), QStringLiteral("此功能尚未提供"));
    w->release();
    QApplication::processEvents();
}

TEST_F(Exit, TheLoginWindowOpensOnTheUserBox) {
    app::LoginWindow w;
    w.show();
    w.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w.userBox());
}
