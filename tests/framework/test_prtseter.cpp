// The report button bar on a report form: rights, settings, what each button hands
// the run handler, the page range of the right-click and the exit's log row.
#include "framework/report/prtseter.h"

#include "framework/controls/stdforms.h"

#include "services/changelog.h"
#include "services/env.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zv;
using zv::fw::Prtseter;

namespace zv::test {
// Answers the page-range dialog: "all", "cancel", "esc", "close" (its close box) or
// a range typed under "頁數".
void answerPageRange(ScriptedInteraction& ui, const QString& how) {
    // The handler runs after this function has returned, when the dialog opens, so how is captured
    // by copy.
    ui.onDialog("getppage", [how](QDialog& d) {
        // The close box is played by returning Rejected without touching the dialog, whereas "esc"
        // goes through the dialog's own key handling. The bar tells them apart: the first still
        // prints all pages, the second prints nothing.
        if (how == "close") return int(QDialog::Rejected);
        if (how == "esc") {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&d, &esc);
            return d.result();
        }
        if (how != "all" && how != "cancel") {
            // Option2 comes first, since choosing it enables Text1 and writes the preset range
            // into it, which would replace a text typed earlier.
            d.findChild<QRadioButton*>("Option2")->click();
            d.findChild<QLineEdit*>("Text1")->setText(how);
        }
        d.findChild<QPushButton*>(how == "cancel" ? "Command2" : "Command1")->click();
        return d.result();
    });
}
}  // namespace zv::test

namespace {

struct Call {
    int mode, first, last;
    QString program;
    // Whether the busy picture was up at the moment of the call: true for the buttons' left
    // clicks, false for a print by right-click.
    bool busy;
    bool operator==(const Call& o) const {
        return mode == o.mode && first == o.first && last == o.last && program == o.program && busy == o.busy;
    }
};

// A report form as every report window is one: a bar whose run handler records its calls.
class ReportForm : public fw::StdForm {
public:
    explicit ReportForm(const QString& name = "pctm") : StdForm(name, QStringLiteral("客戶資料列印"), true) {
        auto* layout = new QVBoxLayout(form1());
        bar = new Prtseter(form1());
        layout->addWidget(bar);
        // isVisibleTo(bar) tells whether the picture would show along with the bar, so the answer
        // does not depend on the window being on screen.
        bar->setRunHandler([this](int mode, int first, int last, const QString& program) {
            calls.push_back({mode, first, last, program, bar->runboy()->isVisibleTo(bar)});
        });
    }
    Prtseter* bar;
    std::vector<Call> calls;
};

class ReportBar : public test::RuntimeTest {
protected:
    std::unique_ptr<ReportForm> form(const QString& rights = {}) {
        // The rights are stored before open({1, 5}), which names the same cell; without an
        // argument the cell keeps what it had.
        if (!rights.isEmpty()) env().setRight(1, 5, rights);
        auto f = std::make_unique<ReportForm>();
        f->open({1, 5});
        return f;
    }
    static QString visible(Prtseter* bar) {
        QString s;
        // isHidden reports an explicit hide and not what is on screen, and the characters follow
        // the order of the Button values.
        for (int b = 0; b < Prtseter::kButtons; ++b) s += bar->button(Prtseter::Button(b))->isHidden() ? '0' : '1';
        return s;
    }
    void rightClick(QWidget* w) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        // sendEvent returns after the press is handled, page-range dialog included, so callers can
        // check the calls at once.
        QApplication::sendEvent(w, &press);
    }
};

}  // namespace

TEST_F(ReportBar, RightsHideButtonsOnlyWithLoginOn) {
    // Order: print, preview, convert, printer setup, export, adjust, exit, run.
    struct Case {
        const char* login;
        const char* rights;
        const char* shown;
    };
    // With login on, characters 1 to 6 of the rights, counted from 0, match print to adjust. In
    // 1011010000 they are 0, 1, 1, 0, 1, 0, which gives 011010; exit then stays shown and run
    // hidden, so 01101010. With login off the rights do not count.
    const Case cases[] = {
        {"0", "1100000000", "11111110"},
        {"1", "1100000000", "10000010"},  // print and exit remain
        {"1", "1111111111", "11111110"},
        {"1", "1011010000", "01101010"},
    };
    for (const Case& c : cases) {
        setmark("1", 40, 1, c.login);
        auto f = form(c.rights);
        EXPECT_EQ(visible(f->bar), c.shown) << c.login << " " << c.rights;
        f->release();
    }
}

TEST_F(ReportBar, SettingsRemoveAdjustAndExportAndEnglishCaptions) {
    setmark("1", 111, 1, "1");
    setmark("1", 108, 1, "!");
    auto f = form();
    EXPECT_EQ(visible(f->bar), "11110010");
    EXPECT_FALSE(f->bar->button(Prtseter::Adjust)->isEnabled());
    EXPECT_TRUE(f->bar->button(Prtseter::Export)->isEnabled());  // hidden, still enabled
    f->release();

    setmark("0", 97, 1, "!");
    auto g = form();
    QStringList captions;
    // Run is the last value and is left out, because the list below holds the seven buttons before
    // it.
    for (int b = 0; b < Prtseter::Run; ++b) captions << g->bar->button(Prtseter::Button(b))->text();
    EXPECT_EQ(captions, (QStringList{"Print(&W)", "Preview(&V)", "Convert(&T)", "Print Set(&X)", "DataExprot(&E)", "Modify(&G)",
                                     "Exit(&H)"}));
    EXPECT_TRUE(g->bar->button(Prtseter::Print)->toolTip().startsWith("Press the left button"));
    // The page-range dialog keeps its Chinese texts under an English caption.
    QString title, option;
    ui->onDialog("getppage", [&](QDialog& d) {
        title = d.windowTitle();
        option = d.findChild<QRadioButton*>("Option1")->text();
        return int(QDialog::Rejected);
    });
    rightClick(g->bar->button(Prtseter::Print));
    EXPECT_EQ(title, "Print pages to select");
    EXPECT_EQ(option, QStringLiteral("全部"));
    g->release();
}

TEST_F(ReportBar, ButtonsCallTheRunHandlerWithModeRangeAndExportProgram) {
    auto f = form();
    for (Prtseter::Button b : {Prtseter::Preview, Prtseter::Convert, Prtseter::Print, Prtseter::Export})
        f->bar->button(b)->click();
    // In click order: preview is mode 2, convert 3, print 1 and export 6. A left click sends 0, 0
    // for no page range, and export adds a program name made of ex_ and the form's name, here
    // ex_pctm.
    const std::vector<Call> expected{{2, 0, 0, "", true}, {3, 0, 0, "", true}, {1, 0, 0, "", true}, {6, 0, 0, "ex_pctm", true}};
    EXPECT_EQ(f->calls, expected);
    // The picture is up just for the length of the handler: each call above saw it, and it is
    // hidden again after the click.
    EXPECT_TRUE(f->bar->runboy()->isHidden());
    f->release();
}

TEST_F(ReportBar, RightClickOnPrintAsksForThePages) {
    auto f = form();
    struct Case {
        const char* how;  // "all", "cancel", "esc", "close" or a range to type
        std::vector<Call> calls;
    };
    // 0 stands for an open end: "3-5" gives 3 and 5, "7-" gives 7 and 0, and all pages are 0 and
    // 0.
    const Case cases[] = {
        {"all", {{1, 0, 0, "", false}}},
        {"3-5", {{1, 3, 5, "", false}}},
        {"7-", {{1, 7, 0, "", false}}},
        {"cancel", {}},
        {"esc", {}},
        {"close", {{1, 0, 0, "", false}}},
    };
    for (const Case& c : cases) {
        f->calls.clear();
        test::answerPageRange(*ui, c.how);
        rightClick(f->bar->button(Prtseter::Print));
        EXPECT_EQ(f->calls, c.calls) << c.how;
    }
    f->release();
}

TEST_F(ReportBar, PagesOptionShowsThePresetRangeEachTimeItIsChosen) {
    QStringList shown;
    ui->onDialog("getppage", [&shown](QDialog& d) {
        auto* box = d.findChild<QLineEdit*>("Text1");
        EXPECT_FALSE(box->isEnabled());
        d.findChild<QRadioButton*>("Option2")->click();
        shown << box->text();
        box->setText("2-9");
        d.findChild<QRadioButton*>("Option1")->click();
        EXPECT_FALSE(box->isEnabled());
        shown << box->text();  // left as it was
        d.findChild<QRadioButton*>("Option2")->click();
        shown << box->text();
        d.findChild<QPushButton*>("Command1")->click();
        return d.result();
    });
    // The Option2 chosen last writes 1-100 over the 2-9 typed before, so 1-100 is what Command1
    // returns.
    EXPECT_EQ(showPageRangeDialog("x"), "1-100");
    EXPECT_EQ(shown, (QStringList{"1-100", "2-9", "1-100"}));
}

TEST_F(ReportBar, ExitWritesTheLogRowWhenTheLogIsOn) {
    checkChangeLog(*Runtime::instance().database());
    for (const char* log : {"0", "1"}) {
        setmark("1", 104, 1, log);
        // Emptied in each round, so the count below takes in this round's exit alone.
        Runtime::instance().database()->exec("DELETE FROM main.syszvlog");
        auto f = form();
        f->bar->button(Prtseter::Exit)->click();
        // The window's opening writes a row of its own.
        const int rows =
            Runtime::instance().database()->scalar("SELECT count(*) FROM main.syszvlog WHERE cmdname = 'exitbtn'").toInt();
        if (QString(log) == "0") {
            EXPECT_EQ(rows, 0);
        } else {
            // Stops here unless there is exactly one row, since the text is read from that row
            // next.
            ASSERT_EQ(rows, 1);
            const QString row =
                Runtime::instance()
                    .database()
                    ->scalar("SELECT sysname || '|' || tradeno || '|' || cmdname FROM main.syszvlog WHERE cmdname = 'exitbtn'")
                    .toString();
            EXPECT_EQ(row, QStringLiteral("客戶資料列印|離開列印|exitbtn"));
        }
        EXPECT_TRUE(f->isHidden());
    }
}

namespace {

// A window sized to its bar keeps the bar whole while the busy picture shows (a run
// that asks a question keeps it up as long as the question is open).
TEST_F(ReportBar, TheBusyPictureTakesNoRoomTheBarDidNotHave) {
    auto f = form();
    f->adjustSize();
    const QSize before = f->bar->sizeHint();
    f->bar->runboy()->show();
    EXPECT_EQ(f->bar->sizeHint(), before);
    f->bar->runboy()->hide();
    f->release();
}

}  // namespace
