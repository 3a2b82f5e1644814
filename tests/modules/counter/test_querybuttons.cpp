// The query buttons beside the customer and supplier codes of the document windows:
// each one's caption and tip as the clerk sees them.
#include "modules/communication/msgwindows.h"
#include "modules/counter/quickrsalc.h"
#include "modules/purchasing/payables.h"
#include "modules/purchasing/purchaseforms.h"
#include "modules/receivables/rcashin.h"
#include "modules/receivables/rcdebt.h"
#include "modules/receivables/rpunish.h"
#include "modules/rentals/retcar.h"
#include "modules/rentals/routp.h"
#include "modules/reservations/rsalc.h"

#include "framework/controls/guard.h"
#include "framework/document/entryform.h"

#include <QToolButton>

#include <gtest/gtest.h>

using namespace zv;

namespace {

// Looks a button up by name among the fields of a window's spec, so captions and tips are checked
// on the declarations without opening a window. The first match wins, and null means no field
// declares it. The pointer refers into the spec and is good only as long as the spec is. The
// second test needs no spec: it sets up plain tool buttons.
const fw::ButtonSpec* declaredButton(const fw::EntrySpec& spec, const QString& name) {
    for (const fw::FieldSpec& f : spec.fields)
        if (f.button.name == name) return &f.button;
    return nullptr;
}

TEST(QueryButtons, EachWindowsQueryButtonHasItsOwnCaptionAndTip) {
    const QString customer = QStringLiteral("客戶資料查詢");
    struct Window {
        const char* what;
        const fw::EntrySpec& (*spec)();
        const char* button;
        QString caption;
        QString tip;
    };
    // The return's button has three dots where the others have five. The three purchasing windows
    // each have a tip of their own, while the rest share the customer tip.
    const Window windows[] = {
        {"reservation", &reservations::reservationSpec, "Ctmbtn", ".....", customer},
        {"rental order", &rentals::rentalSpec, "Ctmbtn", ".....", customer},
        {"return", &rentals::returnSpec, "Ctmbtn", "...", customer},
        {"quick reservation", &counter::quickReservationSpec, "Scmdbtn5", ".....", customer},
        {"receivable write-off", &receivables::writeOffSpec, "Ctmbtn", ".....", customer},
        {"damage claim", &receivables::claimSpec, "Ctmbtn", ".....", customer},
        {"traffic ticket", &receivables::ticketSpec, "Ctmbtn", ".....", customer},
        {"message record", &communication::messageEntry, "Ctmbtn", ".....", customer},
        {"purchase", &purchasing::purchaseSpec, "Scmdbtn1", ".....", QStringLiteral("按右鍵可查詢廠商資料")},
        {"purchase return", &purchasing::purchaseReturnSpec, "Scmdbtn1", ".....", QStringLiteral("廠商多重查詢")},
        {"payable write-off", &purchasing::payableWriteOffEntry, "Scmdbtn1", ".....", QStringLiteral("廠商資料查詢視窗")},
    };
    for (const Window& w : windows) {
        const fw::ButtonSpec* b = declaredButton(w.spec(), w.button);
        // An assertion rather than an expectation, since the lines below dereference the pointer;
        // a missing button therefore ends the test and the later windows go unchecked.
        ASSERT_NE(b, nullptr) << w.what;
        EXPECT_EQ(b->caption, w.caption) << w.what;
        EXPECT_EQ(b->tip, w.tip) << w.what;
        EXPECT_TRUE(b->inputOnly) << w.what << ": the query acts only while adding or editing";
    }
}

// A failed query names the button by its tip, not by its dots; a worded button keeps
// its caption.
TEST(QueryButtons, AButtonOfDotsIsNamedByItsTip) {
    // Both runs of full stops and the single ellipsis character give way to the tip. "..查詢" starts
    // with dots but also holds words, so it stays as it is: leading dots alone are not enough.
    const struct {
        const char* caption;
        const char* named;
    } cases[] = {
        {"...", "客戶資料查詢"}, {".....", "客戶資料查詢"}, {"…", "客戶資料查詢"}, {"查詢", "查詢"}, {"..查詢", "..查詢"}};
    for (const auto& c : cases) {
        QToolButton b;
        b.setText(QString::fromUtf8(c.caption));
        b.setToolTip(QStringLiteral("客戶資料查詢"));
        EXPECT_EQ(fw::actionCaption(&b), QString::fromUtf8(c.named)) << c.caption;
    }
}

}  // namespace
