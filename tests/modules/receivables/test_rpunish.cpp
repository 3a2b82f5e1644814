// The ticket form through its widgets: a ticket taken over from its rental with its
// picture, numbered by month, and refused a save over another workstation's change;
// the claim and ticket reports' selections and per-vehicle figures.
#include "modules/receivables/claimreports.h"
#include "modules/receivables/rpunish.h"
#include "tests/modules/receivables/formfixture.h"

#include "framework/controls/fpointer.h"
#include "framework/controls/imagefield.h"
#include "framework/controls/showgrid.h"
#include "framework/windows/querywindow.h"

#include <QImage>
#include <QLabel>
#include <QToolButton>

using namespace zv;
using namespace zv::test;

namespace {

class Ticket : public ReceivableForm<receivables::TicketForm> {
protected:
    Ticket() : ReceivableForm("rpunish_v") {}
};

}  // namespace

// A ticket taken over from its rental with its two pictures; another workstation's
// change of the same ticket since it was read refuses the save.
TEST_F(Ticket, TakenOverWithPicturesAndGuardedAgainstAnotherSave) {
    setting(338, "3");  // monthly numbers, head P
    setting(339, "P");
    row("rv.ctmr", {{"carno", "AB-1"}});
    row("rc.routp", {{"tradeno", "O1"}, {"ctmno", "C1"}, {"ctmname", QStringLiteral("大安租車")}, {"carno", "AB-1"}, {"sex", 1}});
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(dir.filePath("t1.jpg")));
    openWith(&receivables::openTicketForm, {5, 4});
    form->show();
    click(fw::CmdMenu::New);
    typeInto("Text1", "");
    EXPECT_EQ(form->ticket().text("tradeno").trimmed(), "P24060001");
    typeInto("Fgetkey2", "O1");
    press("Rentbtn");
    EXPECT_EQ(form->ticket().text("ctmno") + form->ticket().text("carno"), "C1AB-1");
    put("pphoto1", dir.filePath("t1.jpg"));
    put("punamo", dec("1800"));
    ui->answer(kNo);
    click(fw::CmdMenu::Save);
    ASSERT_EQ(form->condflag(), fw::kIdle) << messages().join("|").toStdString();
    EXPECT_EQ(text("SELECT tradeno || ' ' || otradeno || ' ' || (punamo / 10000) FROM rc.rpunish"), "P24060001 O1 1800");
    EXPECT_FALSE(form->findChild<fw::GetImage*>("Getimage1")->findChild<QLabel*>("Image1")->pixmap().isNull());

    click(fw::CmdMenu::Edit);
    put("drname", QStringLiteral("王"));
    Runtime::instance().database()->exec("UPDATE rc.rpunish SET okrem = 'x'", {});
    ui->answer(kOk);
    click(fw::CmdMenu::Save);
    EXPECT_EQ(text("SELECT drname || '|' || okrem FROM rc.rpunish"), "|x");
}

// Tickets added out of number order: the window opens on the first one added, the
// navigator goes through them in the order they were added, a delete shows the next
// one added (else the last), and a query that chose nothing the first one added.
TEST_F(Ticket, TheNavigatorFollowsTheOrderTheTicketsWereAdded) {
    for (const char* no : {"P3", "P1", "P4", "P2"}) row("rc.rpunish", {{"tradeno", no}});
    openWith(&receivables::openTicketForm, {5, 4});
    fw::FPointer* nav = form->navigator();
    auto shown = [&] { return form->ticket().text("tradeno").trimmed(); };
    auto on = [&](fw::FPointer::Button b) { return nav->button(b)->isEnabled(); };
    EXPECT_EQ(shown(), "P3");
    EXPECT_FALSE(on(fw::FPointer::Top) || on(fw::FPointer::Back));
    EXPECT_TRUE(on(fw::FPointer::Next) && on(fw::FPointer::End));
    QStringList walked{shown()};
    for (int i = 0; i < 3; ++i) {
        nav->next();
        walked << shown();
    }
    EXPECT_EQ(walked, (QStringList{"P3", "P1", "P4", "P2"}));
    EXPECT_FALSE(on(fw::FPointer::Next) || on(fw::FPointer::End));
    nav->next();  // already the last
    EXPECT_EQ(shown(), "P2");
    EXPECT_EQ(messages().last(), QStringLiteral("已最後一筆"));
    nav->back();
    EXPECT_EQ(shown(), "P4");
    nav->top();
    EXPECT_EQ(shown(), "P3");
    nav->end();
    EXPECT_EQ(shown(), "P2");

    nav->back();
    nav->back();  // P1
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);
    EXPECT_EQ(shown(), "P4");
    nav->end();
    ui->answer(kYes);
    click(fw::CmdMenu::Delete);  // the last one added: the one before it is now last
    EXPECT_EQ(shown(), "P4");
    EXPECT_FALSE(on(fw::FPointer::Next));

    ui->onDialog("rpusfmt", [](QDialog& d) {
        d.findChild<QToolButton*>("Command2")->click();  // quit
        return d.result();
    });
    click(fw::CmdMenu::Query);
    EXPECT_EQ(shown(), "P3");
}

TEST_F(Ticket, PerVehicleStatisticsCountAndTotal) {
    for (int i = 0; i < 12; ++i)
        row("rc.rpunish", {{"tradeno", QString("P%1").arg(i, 2, 10, QChar('0'))},
                           {"carno", i < 9 ? "AB-1" : ""},
                           {"datadate", QDate(2024, 5, 1 + i)},
                           {"punamo", dec(QString::number(100 + i))}});
    const receivables::ClaimCriteria c{.to = QDate(2024, 6, 3)};
    auto rows = receivables::perVehicle("r", c, true);
    QStringList got;
    for (rows->goTop(); !rows->eof(); rows->skip())
        got << QString("%1 %2 %3")
                   .arg(rows->text("carno").trimmed(), plainNumber(rows->decimal("rpucount")),
                        plainNumber(rows->decimal("punamo")));
    // 100..108 on AB-1; 109..111 on no plate, a group of its own.
    EXPECT_EQ(got, (QStringList{" 3 330", "AB-1 9 936"}));
}

namespace {

class ClaimReports : public ReceivableForm<receivables::TicketForm> {
protected:
    ClaimReports() : ReceivableForm("rpunish_v") {}
    void SetUp() override {
        ReceivableForm::SetUp();
        row("rc.routp", {{"tradeno", "O1"}, {"rentname", QStringLiteral("長租")}});
        // Claims entered out of number order: the list is by date, the lines by number.
        claim("D3", QDate(2024, 5, 1), "C1", "S10", QStringLiteral("王%小明"), 1, "O1");
        claim("D1", QDate(2024, 5, 9), "C2", "S1", QStringLiteral("王大明"), 0, "");
        claim("D2", QDate(2024, 5, 5), "C9", "S2", QStringLiteral("李四"), 0, "O1");
        for (const auto& [no, key] : {std::pair{"D1", 1}, {"D3", 2}, {"D3", 1}, {"D2", 1}})
            row("rc.rcditem", {{"tradeno", no}, {"pkno", key}, {"gamount", dec(QString::number(key * 10))}});
    }
    void claim(const QString& no, const QDate& date, const QString& ctmno, const QString& salesno, const QString& name,
               int closed, const QString& rental) {
        row("rc.rcdebt", {{"tradeno", no},
                          {"datadate", date},
                          {"ctmno", ctmno},
                          {"salesno", salesno},
                          {"ctmname", name},
                          {"clsmark", closed},
                          {"otradeno", rental},
                          {"tamount", dec("100")}});
    }
    QStringList numbers(std::unique_ptr<db::Cursor> rows) {
        QStringList out;
        for (rows->goTop(); !rows->eof(); rows->skip()) out << rows->text("tradeno").trimmed();
        return out;
    }
};

}  // namespace

TEST_F(ClaimReports, SelectionsOfThePeriodList) {
    using C = receivables::ClaimCriteria;
    const struct {
        const char* what;
        C criteria;
        QStringList claims;
    } cases[] = {
        {"all up to today, by date", C{.to = QDate(2024, 6, 3)}, {"D3", "D2", "D1"}},
        {"a period", C{.from = QDate(2024, 5, 2), .to = QDate(2024, 5, 9)}, {"D2", "D1"}},
        {"S1 also selects S10", C{.to = QDate(2024, 6, 3), .salesno = "S1"}, {"D3", "D1"}},
        {"a customer range as stored", C{.to = QDate(2024, 6, 3), .ctmnoFrom = "C1", .ctmnoTo = "C2"}, {"D3", "D1"}},
        {"a name pattern", C{.to = QDate(2024, 6, 3), .ctmname = QStringLiteral("王_明")}, {"D1"}},
        {"a rent type needs the rental", C{.to = QDate(2024, 6, 3), .rentname = QStringLiteral("長")}, {"D3", "D2"}},
        {"closed only", C{.to = QDate(2024, 6, 3), .closed = 1}, {"D3"}},
        {"open only", C{.to = QDate(2024, 6, 3), .closed = 2}, {"D2", "D1"}},
    };
    for (const auto& c : cases) EXPECT_EQ(numbers(receivables::periodClaims("r", c.criteria, false)), c.claims) << c.what;
    // The detail form: the lines of the claims selected, by claim number, each as stored.
    auto lines = receivables::periodClaims("r", C{.to = QDate(2024, 6, 3), .closed = 2}, true);
    QStringList got;
    for (lines->goTop(); !lines->eof(); lines->skip()) got << lines->text("tradeno").trimmed() + "/" + lines->text("pkno");
    EXPECT_EQ(got, (QStringList{"D1/1", "D2/1"}));
    auto summary = receivables::periodClaims("r", C{.to = QDate(2024, 6, 3)}, false);
    EXPECT_EQ(summary->text("rentname").trimmed(), QStringLiteral("長租"));
}

// The claim, ticket and prepayment queries: what each writes into the variable its
// window reads for a typed number, a criterion matching several, one or no records,
// and a quit.
TEST_F(Ticket, TheQueriesOfClaimsTicketsAndPrepayments) {
    row("st.ctm", {{"ctmno", "C01"}});
    row("st.ctm", {{"ctmno", "C010"}});
    row("rc.rcdebt", {{"tradeno", "D1"}, {"ctmno", "C01"}, {"datadate", QDate(2024, 6, 3)}});
    row("rc.rcdebt", {{"tradeno", "D2"}, {"ctmno", "C010"}, {"datadate", QDate(2024, 6, 3)}});
    row("rc.rcdebt", {{"tradeno", "D3"}, {"ctmno", "C01"}, {"datadate", QDate(2024, 6, 1)}});  // before today's range
    row("rc.rpunish", {{"tradeno", "P1"}, {"ctmno", "C1"}, {"datadate", QDate(2024, 5, 1)}});
    openWith(&receivables::openTicketForm, {5, 4});
    const QString unchanged = "UNCHANGED!";
    auto query = [&](const QString& window, const QString& variable, const QVariantMap& boxes, int pickRow = 0,
                     bool quit = false) {
        env().set(variable, unchanged);
        ui->onDialog(window, [boxes, quit](QDialog& d) {
            for (auto it = boxes.begin(); it != boxes.end(); ++it) {
                QWidget* w = d.findChild<QWidget*>(it.key());
                QLineEdit* box = w ? w->findChild<QLineEdit*>("Text1") : nullptr;
                if (!box) box = qobject_cast<QLineEdit*>(w);
                if (!box) return 0;
                box->setText(it.value().toString());
            }
            d.findChild<QToolButton*>(quit ? "Command2" : "Command1")->click();
            return d.result();
        });
        if (pickRow > 0)
            ui->onDialog(window == "rcdebtsfmt" ? "lookrcdebt" : "lookrpu", [pickRow](QDialog& d) {
                auto* g = d.findChild<fw::ShowGrid*>();
                g->grid()->activate(pickRow, 1);
                g->okButton()->click();
                return d.result();
            });
        fw::runQuery(window, form);
        return env().text(variable);
    };
    const QString d1 = QString("D1").leftJustified(15), d2 = QString("D2").leftJustified(15);
    EXPECT_EQ(query("rcdebtsfmt", "cTradeno", {{"Fgetkey1", "D1"}}), d1);
    // C01 also finds C010's claim; only today's claims by default.
    EXPECT_EQ(query("rcdebtsfmt", "cTradeno", {{"Fgetkey2", "C01"}}, 2), d2);
    EXPECT_EQ(query("rcdebtsfmt", "cTradeno", {}, 0, true), QString(15, ' '));
    // One ticket found is taken without a list; none leaves the variable.
    EXPECT_EQ(query("rpusfmt", "cTradeno", {{"Fgetkey3", "C1"}}).trimmed(), "P1");
    EXPECT_EQ(query("rpusfmt", "cTradeno", {{"Fgetkey3", "C01"}}), unchanged);
    EXPECT_EQ(query("preoutsfmt", "cCashino", {{"Fgetkey2", "C1"}}), QString(10, ' '));
    EXPECT_EQ(query("preoutsfmt", "cCashino", {}, 0, true), "NOSHOW    ");
}
