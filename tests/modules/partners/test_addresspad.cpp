// The address keypad: words, the county, district and road lists of the postal
// address tree, and the postal code a road puts in front of the text.
#include "partnersfixture.h"

#include "modules/partners/addresspad.h"

#include "framework/controls/showgrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace zv;
using namespace zv::test;
using partners::AddressLevel;
using partners::AddressPad;

namespace {

class Keypad : public PartnersTest {
protected:
    void SetUp() override {
        PartnersTest::SetUp();
        const QVariantList nodes[] = {
            {"100001", "", QStringLiteral("台北市"), ""},
            {"100002", "", QStringLiteral("新北市"), ""},
            {"200001", "100001", QStringLiteral("中正區"), ""},
            {"200002", "100002", QStringLiteral("板橋區"), ""},
            {"300001", "200001", QStringLiteral("重慶南路"), "100"},
            {"300002", "200001", QStringLiteral("無號路"), ""},
        };
        for (const QVariantList& n : nodes) exec("INSERT INTO st.addr (serno, fatherno, name, areano) VALUES (?, ?, ?, ?)", n);
        host = openRegister();
    }
    // The list picks row `row` (0: cancel; -1: confirms whatever is there).
    void pickNode(int row) {
        onDialog("seekcity1", [row](QDialog& d) {
            auto* g = d.findChild<fw::ShowGrid*>();
            if (row == 0) return g->cancelButton()->click();
            if (row > 0) g->grid()->activate(row, 1);
            g->okButton()->click();
        });
    }
    partners::CustomerForm* host = nullptr;
};

TEST_F(Keypad, ComposesCountyDistrictRoadAndWords) {
    AddressPad pad(host);
    pad.word(QStringLiteral("  "));
    pickNode(1);
    pad.list(AddressLevel::County);
    EXPECT_EQ(pad.line()->text(), QStringLiteral("台北市"));
    EXPECT_EQ(pad.county(), "100001");
    pickNode(1);
    pad.list(AddressLevel::District);
    EXPECT_EQ(pad.line()->text(), QStringLiteral("台北市中正區"));
    pickNode(1);
    pad.list(AddressLevel::Road);
    EXPECT_EQ(pad.line()->text(), QStringLiteral("100  台北市中正區重慶南路"));  // the postal code, blanks included
    pad.word(QStringLiteral("一"));
    pad.word(QStringLiteral("段"));
    EXPECT_EQ(pad.line()->text(), QStringLiteral("100  台北市中正區重慶南路一段"));

    // A road without a postal code: five blanks, which the next word trims away.
    pad.line()->setText(QStringLiteral("中正區"));
    pickNode(2);
    pad.list(AddressLevel::Road);
    EXPECT_EQ(pad.line()->text(), QStringLiteral("     中正區無號路"));
    pad.word("1");
    EXPECT_EQ(pad.line()->text(), QStringLiteral("中正區無號路1"));

    // A second county replaces the county number; the district number stays.
    pickNode(2);
    pad.list(AddressLevel::County);
    EXPECT_EQ(pad.county(), "100002");
    EXPECT_EQ(pad.district(), "200001");
    pickNode(0);
    const QString before = pad.line()->text();
    pad.list(AddressLevel::Road);  // cancelled: nothing changes
    EXPECT_EQ(pad.line()->text(), before);
}

TEST_F(Keypad, ADistrictBeforeAnyCountyListsTheCountiesAndAnEmptyListBlanksTheNumber) {
    AddressPad pad(host);
    pickNode(2);
    pad.list(AddressLevel::District);
    EXPECT_EQ(pad.district(), "100002");
    EXPECT_EQ(pad.line()->text(), QStringLiteral("新北市"));
    // A level without rows: an empty list, confirmed, puts five blanks in front at
    // the road level and blanks the number at the county level.
    exec("DELETE FROM st.addr WHERE fatherno IN ('100002', '')");
    pad.line()->clear();
    pickNode(-1);
    pad.list(AddressLevel::Road);
    EXPECT_EQ(pad.line()->text(), QString(5, ' '));
    pickNode(-1);
    pad.list(AddressLevel::County);
    EXPECT_EQ(pad.county().trimmed(), "");
    EXPECT_EQ(pad.line()->text(), "");
}

TEST_F(Keypad, AnswersTheTextOnConfirmAndNothingOnCancel) {
    for (const bool confirm : {true, false}) {
        onDialog("getaddr", [confirm](QDialog& d) {
            auto& pad = static_cast<AddressPad&>(d);
            pad.word(QStringLiteral("中山路"));
            d.findChild<QToolButton*>(confirm ? "Command1" : "Command2")->click();
        });
        EXPECT_EQ(fw::runPick("getaddr", {}, host).toString(), confirm ? QStringLiteral("中山路") : QString());
    }
    EXPECT_EQ(host->session().cursor("addr_sv"), nullptr);  // the work list went with the keypad
}

}  // namespace
