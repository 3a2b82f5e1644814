// What the reservation form and its lists show beside its own fields: the brand and
// model searches, the driver columns of the result list, and the display masks.
#include "modules/partners/windows.h"
#include "modules/reservations/rsalc.h"
#include "modules/reservations/windows.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/showgrid.h"
#include "framework/controls/stdforms.h"
#include "schema/schema.h"
#include "services/db/rows.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/support/runtimefixture.h"
#include "tests/modules/reservations/rows.h"

#include <QApplication>
#include <QToolButton>

using namespace zv;
using namespace zv::test;
using reservations::ReservationForm;

namespace {

// These tests write brand, model, driver and reservation rows into fresh databases, then act on a
// reservation form or run the result list as a clerk would. A search opens its dialog inside the
// call under test, so the answer has to be registered first; the handler then collects the listed
// texts into a list the test owns and presses a button. After the call returns, the test compares
// those texts and the values left in the form. Settings that the form reads while loading must be
// written before it is opened.
class ReservationLists : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        makeDatabases();
        partners::registerWindows();
        reservations::registerWindows();
        env().set("_xtoday", QDate(2024, 5, 20));
        setting(113, "1");
        setting(267, "0");
    }
    void TearDown() override {
        // The form goes before the base fixture is torn down. Tests that never call open() leave
        // the pointer null, and deleting null does nothing.
        delete form;
        RuntimeTest::TearDown();
    }
    void open() {
        form = qobject_cast<ReservationForm*>(reservations::openReservationForm({1, 1}));
        QApplication::processEvents();
    }
    // The texts of one column of the list a dialog shows, then its answer: the row
    // whose column 1 is `pick`, or a cancel when none is.
    void answerList(const QString& name, int column, QStringList* listed, const QString& pick = {}) {
        // The handler runs after this function has returned, so column and pick are captured by
        // copy. listed is captured as a pointer, and the list behind it must live until the dialog
        // has been answered.
        ui->onDialog(name, [=](QDialog& d) {
            fw::CursorGrid* g = d.findChild<fw::ShowGrid*>()->grid();
            int chosen = 0;
            for (int r = 0; r < g->cursorModel()->rowCount(); ++r) {
                *listed << g->cursorModel()->index(r, column).data().toString().trimmed();
                // Model rows count from 0 but chosen counts from 1, which leaves 0 free to mean
                // that no row matched. If several rows match, the last one wins.
                if (!pick.isEmpty() && g->cursorModel()->index(r, 0).data().toString().trimmed() == pick) chosen = r + 1;
            }
            if (chosen) {
                g->activate(chosen, 1);
                d.findChild<fw::ShowGrid*>()->okButton()->click();
            } else {
                d.findChild<fw::ShowGrid*>()->cancelButton()->click();
            }
            return d.result();
        });
    }
    ReservationForm* form = nullptr;
};

// A brand is listed when it sorts at or after the typed text, with both compared only over the
// length of the shorter one. For TOYOTA, the brand TOY is equal over three characters and stays,
// VOLVO sorts later and stays, and NISSAN sorts earlier and drops out.
TEST_F(ReservationLists, TheBrandSearchComparesBrandsAsFarAsTheShorterReaches) {
    for (const char* brand : {"NISSAN", "TOY", "TOYOTA", "VOLVO", "豐田", "豐田汽車"})
        row("rv.carmodel", {{"mtradeno", QString::fromUtf8(brand)}, {"carbrand", QString::fromUtf8(brand)}});
    open();
    form->bar()->click(fw::CmdMenu::New);
    struct Case {
        const char* typed;
        QStringList listed;  // empty: nothing found
    };
    // Each case moves the lower bound. With TOYZ, TOYOTA drops out at the fourth character because
    // O sorts before Z, while TOY is still equal over its three. The last text sorts after every
    // brand, so nothing is left.
    const Case cases[] = {
        {"", {"NISSAN", "TOY", "TOYOTA", "VOLVO", "豐田", "豐田汽車"}},
        {"TOYOTA", {"TOY", "TOYOTA", "VOLVO", "豐田", "豐田汽車"}},  // a brand that begins the text counts
        {"TOYOTA ALTIS", {"TOY", "TOYOTA", "VOLVO", "豐田", "豐田汽車"}},
        {"TOYZ", {"TOY", "VOLVO", "豐田", "豐田汽車"}},  // TOYOTA sorts before TOYZ
        {"豐田汽車股份", {"豐田", "豐田汽車"}},
        {"ZZZ", {"豐田", "豐田汽車"}},
        {"體", {}},
    };
    for (const Case& c : cases) {
        QStringList listed;
        // When nothing is found a message is expected instead of a list, so no dialog answer is
        // registered for that case.
        if (!c.listed.isEmpty()) answerList("lookcarmodel", 0, &listed);
        // Messages from the previous case are dropped, so that lastMessage() can only report what
        // this search showed.
        ui->shown.clear();
        form->storeValue("rsalc_v.carbrand", QString::fromUtf8(c.typed));
        form->pickBrand();
        EXPECT_EQ(listed, c.listed) << c.typed;
        EXPECT_EQ(lastMessage(), c.listed.isEmpty() ? QStringLiteral("查無資料") : QString()) << c.typed;
    }
}

TEST_F(ReservationLists, TheModelSearchTakesModelsOfABrandThatBeginsTheTypedOne) {
    // The rows differ in key, brand, size and displacement; cartype and pkno stay the same, so
    // those two cannot decide which models are listed.
    auto model = [&](const char* key, const char* brand, const char* size, const char* cap) {
        row("rv.carmitem",
            {{"mtradeno", key}, {"carbrand", brand}, {"cartype", "A"}, {"carsize", size}, {"carcap", cap}, {"pkno", 1}});
    };
    model("B1", "NISSAN", "MARCH", "1200");
    model("B2", "TOY", "YARIS", "1300");
    model("B3", "TOYOTA", "VIOS", "1500");
    open();
    form->bar()->click(fw::CmdMenu::New);
    form->storeValue("rsalc_v.carbrand", "TOYOTA");
    QStringList listed;
    answerList("lookcarmitem", 0, &listed, "VIOS");
    form->pickModel();
    // NISSAN does not begin TOYOTA, so MARCH is missing. The order is not by size, which would put
    // VIOS first; it agrees with both the brand and the key order.
    EXPECT_EQ(listed, (QStringList{"YARIS", "VIOS"}));
    EXPECT_EQ(form->reservation().text("carsize").trimmed(), "VIOS");
    EXPECT_EQ(form->reservation().text("carcap").trimmed(), "1500");
    // A model of the shorter brand: the displacement is that of the reservation's
    // own brand with the model, and there is none.
    listed.clear();
    answerList("lookcarmitem", 0, &listed, "YARIS");
    form->pickModel();
    EXPECT_EQ(form->reservation().text("carsize").trimmed(), "YARIS");
    // The first pick left 1500 here, so the empty text also shows that the old displacement is
    // cleared and not kept beside the new model.
    EXPECT_EQ(form->reservation().text("carcap").trimmed(), "");
}

TEST_F(ReservationLists, TheResultListShowsTheDriverOfEachReservation) {
    row("st.driver", {{"driverno", "D1"}, {"drname", "王大明"}, {"tel", "02-555"}, {"mobtel", "0912"}});
    // The reservation carries its own telephone and mobile numbers, different from the driver's,
    // so a column filled from the wrong table shows up: 0933 belongs in column 5 and 0912 in
    // column 13.
    row("rc.rsalc", {{"rsalcno", "R1"}, {"driverno", "D1"}, {"tel1", "02-111"}, {"mobtel", "0933"}});
    row("rc.rsalc", {{"rsalcno", "R2"}, {"driverno", "D9"}});  // a driver no longer on file
    row("rc.rsalc", {{"rsalcno", "R3"}});
    const fw::ResultListSpec* list = fw::resultList("lookrsalc");
    ASSERT_TRUE(list);
    // The rows have to come as R1, R2, R3, because the expected lists go by position and the
    // handler activates row 2.
    fw::RowQuery q{"rsalc", fw::resultFields(*list), {}, {}, {"rsalcno"}};
    fw::StdForm caller("caller", "caller", true);
    // The result list is given only its name and the calling form, so the found rows must be in
    // that form's session and selected before it runs.
    caller.session().add(fw::selectRows("hits", q));
    caller.session().select("hits");
    QStringList names, tels, mobiles, customerMobiles;
    ui->onDialog("lookrsalc", [&](QDialog& d) {
        auto* m = d.findChild<fw::ShowGrid*>()->grid()->cursorModel();
        EXPECT_EQ(m->headerData(11, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("司機名稱"));
        for (int r = 0; r < m->rowCount(); ++r) {
            names << m->index(r, 11).data().toString().trimmed();
            tels << m->index(r, 12).data().toString().trimmed();
            mobiles << m->index(r, 13).data().toString().trimmed();
            customerMobiles << m->index(r, 5).data().toString().trimmed();
        }
        d.findChild<fw::ShowGrid*>()->grid()->activate(2, 1);
        d.findChild<fw::ShowGrid*>()->okButton()->click();
        return d.result();
    });
    EXPECT_EQ(fw::runResultList("lookrsalc", &caller).trimmed(), "R2");
    // R2 names a driver without a record and R3 names none. Both stay in the list with blank
    // driver columns.
    EXPECT_EQ(names, (QStringList{QStringLiteral("王大明"), "", ""}));
    EXPECT_EQ(tels, (QStringList{"02-555", "", ""}));
    EXPECT_EQ(mobiles, (QStringList{"0912", "", ""}));
    EXPECT_EQ(customerMobiles, (QStringList{"0933", "", ""}));
}

TEST_F(ReservationLists, LoadSetsTheDisplayMasksFromTheDecimalSettings) {
    // The four settings ask for different numbers of decimals, so a mask built from the wrong
    // setting would fail. A setting of 0 gives a mask without a decimal point, as in cPripic.
    setting(250, "2");
    setting(251, "0");
    setting(252, "3");
    setting(254, "1");
    open();
    EXPECT_EQ(env().text("cQtypic"), "9999999999.99");
    EXPECT_EQ(env().text("cPripic"), "99999999999999");
    EXPECT_EQ(env().text("cAmopic"), "9999999999.999");
    EXPECT_EQ(env().text("cDispic"), "999999999999.9");
}

}  // namespace
