// Leaving an empty document date while adding asks for it under the date modes and
// the machine serial mode alike, in every window numbered so: OK keeps the focus in
// the date box, and a Cancel lets the empty date stand.
#include "modules/purchasing/purchaseforms.h"
#include "modules/rentals/rentalwindows.h"
#include "modules/rentals/retcar.h"
#include "modules/rentals/returnwindows.h"
#include "modules/rentals/routp.h"
#include "modules/reservations/rsalc.h"
#include "modules/reservations/windows.h"
#include "modules/purchasing/windows.h"

#include "tests/support/documentformtest.h"

#include <QApplication>
#include <QLineEdit>

using namespace zv;
using namespace zv::test;

namespace {

// Takes five entry windows through every date mode with the same steps: the mode is written, the
// window opened and put into adding, the date box emptied as if by hand, and a Tab sent with the
// answer already queued. SetUp creates the databases and registers the windows once for all the
// passes, which also share one _xtoday and one machine code. TearDown deletes the last form before
// the base class takes the runtime down.
class DateQuestion : public RuntimeTest, protected FormSteps<fw::EntryForm> {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        createDeclaredDatabases();
        reservations::registerWindows();
        rentals::registerRentalWindows();
        rentals::registerReturnWindows();
        purchasing::registerWindows();
        env().set("_xtoday", QDate(2024, 6, 3));
        setmark("1", 376, 2, "AB");  // the machine code
    }
    void TearDown() override {
        delete form;
        RuntimeTest::TearDown();
    }
};

TEST_F(DateQuestion, AnEmptyDateIsAskedForUnderTheDateAndMachineSerialModes) {
    struct Window {
        const char* what;
        QWidget* (*open)(const QVariantList&);
        QVariantList args;
        int modePosition;
        QString dateBox, question;
    };
    const Window windows[] = {
        {"reservation", &reservations::openReservationForm, {1, 1}, 267, "Text1", QStringLiteral("訂單日期未輸入")},
        {"rental", &rentals::openRentalForm, {2, 1}, 291, "Text1", QStringLiteral("處理日期未輸入")},
        {"return", &rentals::openReturnForm, {2, 2}, 289, "Text7", QStringLiteral("還車日期未輸入")},
        {"purchase", &purchasing::openPurchaseForm, {4, 1}, 272, "Getkey1", QStringLiteral("訂單日期未輸入")},
        {"purchase return", &purchasing::openPurchaseReturnForm, {4, 2}, 276, "Getkey1", QStringLiteral("進貨日期未輸入")},
    };
    struct Mode {
        const char* mode;
        bool asks;
    };
    const Mode modes[] = {{"0", false}, {"1", false}, {"2", true}, {"3", true}, {"4", true}, {"5", true}};
    for (const Window& w : windows)
        for (const Mode& m : modes)
            for (const int answer : {kOk, kCancel}) {
                // With no question there is nothing to answer, so modes 0 and 1 run once and modes
                // 2 to 5 twice: 10 passes a window, 50 in all.
                if (!m.asks && answer == kCancel) continue;
                const std::string what = std::string(w.what) + " mode " + m.mode + (answer == kOk ? " OK" : " Cancel");
                // Written before the window opens, so that the form runs under this mode from its
                // start.
                setmark("1", w.modePosition, 1, m.mode);
                openWith(w.open, w.args);
                form->show();
                click(fw::CmdMenu::New);
                ASSERT_EQ(form->condflag(), fw::kAdding) << what;
                QLineEdit* date = form->lineEdit(w.dateBox);
                date->setFocus(Qt::OtherFocusReason);
                QApplication::processEvents();
                date->clear();
                // QLineEdit::clear() is a change by program: it emits no textEdited. The modified
                // flag and the signal are supplied by hand so the box looks typed in.
                date->setModified(true);
                emit date->textEdited(QString());
                // Drops whatever was shown up to here, so the check below sees only what the Tab
                // brings up.
                ui->shown.clear();
                // Queued before the Tab, since the question comes up while the key and its events
                // are handled. In modes 0 and 1 nothing is queued.
                if (m.asks) ui->answer(answer);
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
                QApplication::sendEvent(date, &tab);
                for (int i = 0; i < 3; ++i) QApplication::processEvents();
                const QStringList said = shownTexts(*ui);
                EXPECT_EQ(said.contains(w.question), m.asks) << what << ": " << said.join("|").toStdString();
                // An answer left over would mean the question never took it, even if its text was
                // shown.
                EXPECT_EQ(ui->pendingAnswers(), 0u) << what;
                if (m.asks) {
                    // Compares two truths: after OK the focus must be in the date box, after
                    // Cancel it must be anywhere else.
                    EXPECT_EQ(QApplication::focusWidget() == date, answer == kOk) << what;
                }
            }
}

}  // namespace
