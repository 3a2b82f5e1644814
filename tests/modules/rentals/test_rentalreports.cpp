// The rental reports over a small office: rentals returned and not, on several
// weekdays, of three tax kinds, one return. Each result table is checked against
// what the test works out from its own list of rentals; each window then prints
// through its print button into a PDF file whose text is read back.
#include "modules/rentals/rentalreports.h"

#include "schema/schema.h"
#include "services/db/rows.h"
#include "services/clock.h"
#include "services/db/database.h"
#include "services/env.h"
#include "services/settings.h"
#include "services/text.h"
#include "tests/support/reportfixture.h"
#include "tests/support/reporttext.h"

#include "framework/controls/controls.h"
#include "framework/report/reportwindow.h"
#include "framework/controls/stdforms.h"
#include "framework/registry/windowdeclarations.h"
#include "framework/controls/windowregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QLocale>
#include <QPointer>
#include <QSpinBox>

#include <QStringList>

using namespace zv;
using namespace zv::test;
using namespace zv::rentals;

namespace {

// One rental as the tests know it, used both to seed rc.routp and to work out the expected
// results. The four dates differ: tradedate is the document's, rentdate the start, retdate the
// agreed return, and rdate the actual return. A rental counts as returned only when rdate is
// valid.
struct RentalRow {
    const char* tradeno;
    const char* ctmno;
    const char* ctmname;
    const char* salesno;
    const char* carno;
    QDate tradedate, rentdate, retdate, rdate;
    // taxmark steers the net-of-tax sums: 1 takes off the rental's own tax, 2 has the tax inside
    // tamount and divides by the rate, and 3 has none to remove.
    int tamount, tax, taxmark, discount;
    const char* rentname;
};

// The dates of the list lean on this day: O2 was due the day before, O3 is due on it and O6 two
// days later, so moving it changes the expected results throughout.
const QDate kReportToday(2024, 5, 20);  // a Monday

// O5 has no rental and no agreed return date; O4 is returned.
const RentalRow kReportRentals[] = {
    {"O1", "C1", "大安租車", "S1", "AB-1", {2024, 5, 5}, {2024, 5, 6}, {2024, 5, 8}, {}, 1050, 50, 1, 0, "日租"},
    {"O2", "C2", "信義%商行", "S2", "AB-2", {2024, 5, 13}, {2024, 5, 13}, {2024, 5, 19}, {}, 2100, 100, 2, 100, "日租"},
    {"O3", "C1", "大安租車", "S1", "AB-1", {2024, 5, 14}, {2024, 5, 14}, {2024, 5, 20}, {}, 500, 0, 3, 0, "月租"},
    {"O4", "C3", "王小明", "S2", "AB-2", {2024, 5, 9}, {2024, 5, 10}, {2024, 5, 11}, {2024, 5, 12}, 3150, 150, 1, 0, "日租"},
    {"O5", "C3", "王小明", "", "", {2024, 5, 1}, {}, {}, {}, 200, 0, 3, 0, ""},
    {"O6", "C2", "信義%商行", "S1", "AB-3", {2024, 5, 18}, {2024, 5, 20}, {2024, 5, 22}, {}, 840, 40, 1, 0, "日租"},
};

Decimal reportMoney(int v) { return Decimal(v); }

class RentalReports : public ReportsTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        openDatabases(kReportToday);
        setmark("1", 252, 1, "0");
        // The customers get a number but no name, so a name criterion can only match the ctmname
        // stored on the rentals themselves.
        for (const char* c : {"C1", "C2", "C3"}) row("st.ctm", {{"ctmno", c}});
        row("st.sales", {{"salesno", "S1"}, {"salesname", QStringLiteral("張三")}});
        row("st.sales", {{"salesno", "S2"}, {"salesname", QStringLiteral("李四")}});
        // The loop writes each list entry as it stands, so expected values computed from
        // kReportRentals and the database agree. Only O4 has a valid rdate, so it alone gets the
        // return number T1, which the rc.retcar row below answers with otradeno O4.
        for (const RentalRow& r : kReportRentals)
            row("rc.routp", {{"tradeno", r.tradeno},
                             {"ctmno", r.ctmno},
                             {"ctmname", QString::fromUtf8(r.ctmname)},
                             {"salesno", r.salesno},
                             {"carno", r.carno},
                             {"tradedate", r.tradedate},
                             {"rentdate", r.rentdate},
                             {"retdate", r.retdate},
                             {"rdate", r.rdate},
                             {"tamount", QVariant::fromValue(reportMoney(r.tamount))},
                             {"tax", QVariant::fromValue(reportMoney(r.tax))},
                             {"taxmark", r.taxmark},
                             {"discount", QVariant::fromValue(reportMoney(r.discount))},
                             {"taxrate", QVariant::fromValue(Decimal(5))},
                             {"rentname", QString::fromUtf8(r.rentname)},
                             {"rtradeno", r.rdate.isValid() ? "T1" : ""}});
        // Charge lines: three on O2, one on O1, none on the others.
        line("O1", 1, "RENT", 2, 500);
        // The lines of O2 add up to 1800 + 100 + 100 = 2000, which the printed line report is
        // checked for later.
        line("O2", 1, "RENT", 6, 300);
        line("O2", 2, "INS", 1, 100);
        line("O2", 3, "GPS", 1, 100);
        // T1 is dated 12 May while its rental O4 began on the 10th, so a period that begins on the
        // 12th tells the return date from the rental date.
        row("rc.retcar", {{"tradeno", "T1"},
                          {"otradeno", "O4"},
                          {"ctmno", "C3"},
                          {"ctmname", QStringLiteral("王小明")},
                          {"salesno", "S2"},
                          {"carno", "AB-2"},
                          {"tradedate", QDate(2024, 5, 12)},
                          {"tamount", QVariant::fromValue(reportMoney(300))}});
        // T2 names no original rental and no staff, and it is dated one day after kReportToday.
        // The default period therefore leaves it out until a test moves the end date.
        row("rc.retcar", {{"tradeno", "T2"},
                          {"ctmno", "C1"},
                          {"ctmname", QStringLiteral("大安租車")},
                          {"carno", "AB-1"},
                          {"tradedate", QDate(2024, 5, 21)},
                          {"tamount", QVariant::fromValue(reportMoney(90))}});
    }
    // Numbers restart at 1 for each rental, and the same number serves as pkno and line_no.
    // gamount is the plain product, for example 6 * 300 = 1800.
    void line(const char* tradeno, int no, const char* item, int qty, int price) {
        row("rc.roitem", {{"tradeno", tradeno},
                          {"pkno", no},
                          {"line_no", QVariant::fromValue(Decimal(no))},
                          {"itemno", item},
                          {"tradeqty", QVariant::fromValue(Decimal(qty))},
                          {"saleprice", QVariant::fromValue(Decimal(price))},
                          {"gamount", QVariant::fromValue(Decimal(qty * price))}});
    }
    // The default criteria of a window opened today: blank begin, today's end.
    static RentalCriteria defaults() {
        // Fields not set here keep the values a new RentalCriteria has. The upper codes are the
        // highest in the seeded data, and the blank staff number of O5 still falls within the
        // range up to S2.
        RentalCriteria c;
        c.to = kReportToday;
        c.ctmnoTo = "C3";
        c.salesnoTo = "S2";
        return c;
    }
    // One text per row: the fields asked for, joined by "|".
    static QStringList rows(db::Cursor& c, const QStringList& fields) {
        QStringList out;
        // Starting at the top lets a test read the same cursor twice. The loop leaves the cursor
        // at the end, so a test that wants a field of the first row must take it from a fresh
        // result.
        for (c.goTop(); !c.eof(); c.skip()) {
            QStringList v;
            for (const QString& f : fields) {
                const QVariant x = c.value(f);
                // A Decimal is written without decimals so that it compares with plain integers
                // such as 1050. The exact type is tested as well because canConvert alone may also
                // hold for other types; these go through toString.
                v << (x.canConvert<Decimal>() && x.metaType() == QMetaType::fromType<Decimal>() ? x.value<Decimal>().toString(0)
                                                                                                : x.toString());
            }
            out << v.join("|");
        }
        return out;
    }
};

}  // namespace

TEST_F(RentalReports, OverdueRentalsAreTheUnreturnedOnesDueBeforeTheDate) {
    // Worked out from the list: not returned, due before the 20th; days late.
    QStringList want;
    // An invalid QDate compares as earlier than any valid one, so O5 passes the test and gets 0
    // days. O1 gives 20 - 8 = 12 days and O2 gives 20 - 19 = 1, while O3, due on the day itself,
    // stays out.
    for (const RentalRow& r : kReportRentals)
        if (!r.rdate.isValid() && r.retdate < kReportToday)
            want << QString("%1|%2").arg(r.tradeno).arg(r.retdate.isValid() ? r.retdate.daysTo(kReportToday) : 0);
    // The limit of 0 days keeps O5, which is 0 days late, whereas the limit of 1 below drops O2 at
    // exactly 1. So 0 acts as no limit rather than as "more than 0".
    auto all = overdueRentals("_r", defaults(), kReportToday, 0, 1);
    // By rental date: O5 (no date) first.
    EXPECT_EQ(rows(*all, {"tradeno", "lateday"}), (QStringList{"O5|0", "O1|12", "O2|1"}));
    // The computed list is in the order of kReportRentals and the report in date order, so both
    // are sorted before the contents are compared.
    QStringList got = rows(*all, {"tradeno", "lateday"});
    got.sort();
    want.sort();
    EXPECT_EQ(got, want);

    // More than one day late: O2, one day late, and O5 without a date go.
    auto late = overdueRentals("_r", defaults(), kReportToday, 1, 3);
    EXPECT_EQ(rows(*late, {"tradeno"}), QStringList{"O1"});
    // By customer name, then rental date.
    auto byName = overdueRentals("_r", defaults(), kReportToday, 0, 2);
    EXPECT_EQ(byName->count(), 3);
    // The rental due on the date itself is not late yet; a day later it is.
    EXPECT_EQ(rows(*overdueRentals("_r", defaults(), kReportToday.addDays(1), 0, 3), {"tradeno", "lateday"}),
              (QStringList{"O5|0", "O1|13", "O2|2", "O3|1"}));
}

// Each case runs through two reports, overdueRentals and periodRentals, so one expected list
// covers the criteria of both. The lists are in rental date order with the undated O5 first.
TEST_F(RentalReports, CriteriaAreBoundAndComparedAsFarAsTheTypedText) {
    const RentalCriteria c = defaults();
    struct Case {
        const char* name;
        std::function<void(RentalCriteria&)> set;
        QStringList want;
    };
    // The periods test rentdate with both ends included: an end of 13 May keeps O2, which starts
    // that day. The staff case matches on the beginning of the number, so "S" finds S1 and S2 but
    // not the blank one of O5.
    const Case cases[] = {
        {"every rental of the period", [](RentalCriteria&) {}, {"O5", "O1", "O4", "O2", "O3", "O6"}},
        {"a period end before today", [](RentalCriteria& c) { c.to = QDate(2024, 5, 13); }, {"O5", "O1", "O4", "O2"}},
        {"an end before the begin",
         [](RentalCriteria& c) {
             // With a begin date set, the undated O5 drops out too, so nothing is left.
             c.from = QDate(2024, 5, 14);
             c.to = QDate(2024, 5, 13);
         },
         {}},
        {"a customer range of one code", [](RentalCriteria& c) { c.ctmnoFrom = c.ctmnoTo = "C1"; }, {"O1", "O3"}},
        {"staff by the typed text", [](RentalCriteria& c) { c.salesno = "S"; }, {"O1", "O4", "O2", "O3", "O6"}},
        {"a vehicle", [](RentalCriteria& c) { c.carno = "AB-2"; }, {"O4", "O2"}},
        {"a name contained anywhere", [](RentalCriteria& c) { c.ctmname = QStringLiteral("小"); }, {"O5", "O4"}},
        {"a typed % is a plain character", [](RentalCriteria& c) { c.ctmname = "%"; }, {"O2", "O6"}},
        {"a typed _ is a plain character", [](RentalCriteria& c) { c.ctmname = "_"; }, {}},
        {"a rent type", [](RentalCriteria& c) { c.rentname = QStringLiteral("月租"); }, {"O3"}},
    };
    for (const Case& k : cases) {
        // The copy keeps the change of one case from reaching the next, since every setter edits
        // the criteria it is given.
        RentalCriteria x = c;
        k.set(x);
        // Every rental not returned, by a date far ahead; and every rental, returned or not.
        auto r = overdueRentals("_r", x, QDate(2099, 1, 1), 0, 1);
        // This report gives one row per charge line, so O2 comes three times. Keeping only the
        // first sight of a number reduces the rows to rentals without disturbing their order.
        auto listed = periodRentals("_p", x, false);
        QStringList got;
        for (listed->goTop(); !listed->eof(); listed->skip())
            if (!got.contains(listed->text("tradeno"))) got << listed->text("tradeno");
        // That report takes the name as a pattern, checked on its own below.
        if (x.ctmname.isEmpty()) {
            EXPECT_EQ(got, k.want) << k.name;
        }
        // O4 is the one returned rental, so it belongs in the period list but can never be
        // overdue. The others all qualify against a date in 2099.
        QStringList overdue;
        for (const QString& t : k.want)
            if (t != "O4") overdue << t;
        EXPECT_EQ(rows(*r, {"tradeno"}), overdue) << k.name;
    }
}

TEST_F(RentalReports, TheStaffAndPeriodReportsTakeTheNameAsAPattern) {
    RentalCriteria c = defaults();
    c.ctmname = "%";  // any run of characters: every named rental
    // Within S1 the document dates run 5, 14 and 18 May (O1, O3, O6), and within S2 they run 9 and
    // 13 May (O4, O2).
    auto perStaff = rentalsPerStaff("_s", c);
    // By staff number (blank first), then document date.
    EXPECT_EQ(rows(*perStaff, {"tradeno"}), (QStringList{"O5", "O1", "O3", "O6", "O4", "O2"}));
    c.ctmname = QStringLiteral("信義_商");  // one character between
    // The underscore stands for the "%" in the stored name, and the rest of the name after 商 needs
    // no wildcard. O6 precedes O2 despite its later date because staff S1 sorts before S2.
    EXPECT_EQ(rows(*rentalsPerStaff("_s", c), {"tradeno"}), (QStringList{"O6", "O2"}));
    c.ctmname = QStringLiteral("信義*商");  // no pattern character of another kind
    EXPECT_TRUE(rows(*rentalsPerStaff("_s", c), {"tradeno"}).isEmpty());
    c.ctmname = QStringLiteral("大安");
    c.to = QDate(2024, 5, 13);  // proutpsa tests the document date: O3 of the 14th falls out
    EXPECT_EQ(rows(*rentalsPerStaff("_s", c), {"tradeno"}), QStringList{"O1"});
}

TEST_F(RentalReports, PeriodRentalsRepeatTheRentalOnEachChargeLine) {
    // A rental without charge lines must still appear once, with a blank item and a zero amount.
    // The lines of O2 keep their entry order RENT, INS, GPS, which is not alphabetical.
    auto byDate = periodRentals("_p", defaults(), false);
    EXPECT_EQ(rows(*byDate, {"tradeno", "itemno", "gamount"}),
              (QStringList{"O5||0", "O1|RENT|1000", "O4||0", "O2|RENT|1800", "O2|INS|100", "O2|GPS|100", "O3||0", "O6||0"}));
    auto byNumber = periodRentals("_p", defaults(), true);
    EXPECT_EQ(rows(*byNumber, {"tradeno"}), (QStringList{"O1", "O2", "O2", "O2", "O3", "O4", "O5", "O6"}));
    // A blank end date selects only rentals without a rental date.
    RentalCriteria blank = defaults();
    blank.to = QDate();
    EXPECT_EQ(rows(*periodRentals("_p", blank, false), {"tradeno"}), QStringList{"O5"});
}

TEST_F(RentalReports, TotalsPerVehicleAndWeekdayMatchTheRentals) {
    // QMap iterates in key order, so the expected rows come out by vehicle and by weekday number
    // without sorting. The vehicle map also holds the blank vehicle of O5, with one rental and
    // 200.
    QMap<QString, std::pair<int, int>> perCar;  // carno: count, sum
    QMap<int, std::pair<int, int>> perDay;
    for (const RentalRow& r : kReportRentals) {
        auto& v = perCar[r.carno];
        ++v.first;
        v.second += r.tamount;
        // O5 has no rental date and thus no weekday: dayOfWeek() would give 0 and form a group
        // that the report does not have. It has already been counted under its vehicle.
        if (!r.rentdate.isValid()) continue;
        auto& d = perDay[r.rentdate.dayOfWeek()];
        ++d.first;
        d.second += r.tamount;
    }
    QStringList wantCars, wantDays;
    for (auto it = perCar.begin(); it != perCar.end(); ++it)
        wantCars << QString("%1|%2|%3").arg(it.key()).arg(it->first).arg(it->second);
    // Monday collects O1, O2 and O6: 1050 + 2100 + 840 = 3990 over three rentals. Tuesday has O3
    // with 500 and Friday has O4 with 3150; days without rentals give no row.
    for (auto it = perDay.begin(); it != perDay.end(); ++it)
        wantDays << QString("%1|%2|%3|%4").arg(weekdayChineseName(it.key())).arg(it.key()).arg(it->first).arg(it->second);
    EXPECT_EQ(rows(*rentalsPerVehicle("_v", defaults()), {"carno", "tradeqty", "tamount"}), wantCars);
    EXPECT_EQ(rows(*rentalsPerWeekday("_w", defaults(), false), {"wcname", "index", "tradeqty", "tamount"}), wantDays);
    // The field is read without a goTop, so this also relies on the report handing its cursor back
    // on the first row.
    auto summary = rentalsPerWeekday("_w", defaults(), false);
    EXPECT_EQ(summary->text("wname"), "Monday");
    // Per weekday and vehicle, Monday first and by vehicle within a day.
    EXPECT_EQ(rows(*rentalsPerWeekday("_w", defaults(), true), {"wname", "carno", "tradeqty"}),
              (QStringList{"Monday|AB-1|1", "Monday|AB-2|1", "Monday|AB-3|1", "Tuesday|AB-1|1", "Friday|AB-2|1"}));
}

// All four combinations of the two switches are worked out per rental first and only then summed
// by staff, because tax kinds and rounding differ from one rental to the next.
TEST_F(RentalReports, TheStaffRankingCountsAmountsNetOfTaxAndDiscount) {
    struct Case {
        bool netOfTax, netOfDiscount;
    };
    for (const Case k : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        QMap<QString, std::pair<int, Decimal>> perStaff;
        for (const RentalRow& r : kReportRentals) {
            Decimal a = reportMoney(r.tamount);
            // The discount has to go before the tax. For O2 with both switches on, (2100 - 100) /
            // 1.05 is about 1905, while dividing first would give 2000 - 100 = 1900.
            if (k.netOfDiscount) a -= reportMoney(r.discount);
            if (k.netOfTax && r.taxmark == 1) a -= reportMoney(r.tax);
            // The tax stored on such a rental is not used; the total is divided by the 5 % rate
            // that was seeded. O2 without the discount switch becomes 2100 / 1.05 = 2000.
            if (k.netOfTax && r.taxmark == 2) a = a.divide(Decimal::fromString("1.05"), 0);
            auto& s = perStaff[r.salesno];
            ++s.first;
            s.second += a;
        }
        QVector<std::tuple<Decimal, QString, int>> ranked;
        for (auto it = perStaff.begin(); it != perStaff.end(); ++it) ranked.push_back({it->second, it.key(), it->first});
        // Largest total first. The stable sort leaves equal totals in staff number order, as the
        // map supplied them, and the rank is then simply the position counted from 1.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
        QStringList want;
        for (int i = 0; i < ranked.size(); ++i)
            want << QString("%1|%2|%3|%4")
                        .arg(i + 1)
                        .arg(std::get<1>(ranked[i]))
                        .arg(std::get<2>(ranked[i]))
                        .arg(std::get<0>(ranked[i]).toString(0));
        EXPECT_EQ(
            rows(*staffRanking("_t", defaults(), k.netOfTax, k.netOfDiscount, 0), {"rank", "salesno", "tradeqty", "tamount"}),
            want)
            << k.netOfTax << k.netOfDiscount;
    }
    // S2 leads with 2100 + 3150 = 5250 against 2390 for S1, so the first row must carry the name
    // that st.sales holds for S2.
    auto ranking = staffRanking("_t", defaults(), false, false, 0);
    EXPECT_EQ(ranking->text("salesname"), QStringLiteral("李四"));
}

TEST_F(RentalReports, AnInclusiveTotalLosesItsTaxAtTheRentalsOwnRate) {
    // 1/258 at 10 % while the rental was taxed at 5 %: the rental's rate counts.
    setmark("1", 262, 1, "!");
    // The two rates must differ for the test to tell them apart: at 10 % O2 would count 1909 and
    // the sum would be 4909 instead of 5000.
    setmark("1", 258, 4, "10");
    RentalCriteria c = defaults();
    c.salesnoFrom = c.salesnoTo = "S2";
    EXPECT_EQ(rows(*staffRanking("_t", c, true, false, 0), {"tamount"}), QStringList{"5000"});  // 3150 - 150 + 2100 / 1.05
    // Only O2 is affected by the rate. O4 has tax kind 1 and loses its stored tax either way, so
    // the sum becomes 3000 + 1909.
    Runtime::instance().database()->exec("UPDATE rc.routp SET taxrate = 0 WHERE tradeno = 'O2'");
    // Without a rate of its own, the program's rate: 2100 / 1.10 = 1909.
    EXPECT_EQ(rows(*staffRanking("_t", c, true, false, 0), {"tamount"}), QStringList{"4909"});
}

TEST_F(RentalReports, ReturnsOfAPeriodGoByTheReturnDate) {
    RentalCriteria c = defaults();
    EXPECT_EQ(rows(*periodReturns("_r", c), {"tradeno", "otradeno"}), QStringList{"T1|O4"});
    // Both ends of the period are included: T1 lies on the new begin date and T2 on the new end
    // date. T2 appears although it refers to no rental.
    c.to = kReportToday.addDays(1);
    c.from = QDate(2024, 5, 12);
    EXPECT_EQ(rows(*periodReturns("_r", c), {"tradeno"}), (QStringList{"T1", "T2"}));
    c.carno = "AB-1";
    EXPECT_EQ(rows(*periodReturns("_r", c), {"tradeno"}), QStringList{"T2"});
}

namespace {

// The report windows as the menu opens them, printed through their print buttons.
class RentalReportWindows : public RentalReports {
protected:
    void SetUp() override {
        RentalReports::SetUp();
        setmark("1", 31, 1, "2");  // dates as yyyy/MM/dd
        // The windows must be registered before open() can find them by name.
        registerRentalReports();
    }
    // Windows go before the base fixture is torn down, so none outlives the data it was opened on.
    void TearDown() override {
        // A QPointer turns null once its widget is destroyed, and the cast then yields null, so a
        // window that has already gone is skipped.
        for (QPointer<QWidget>& w : windows_)
            if (auto* f = qobject_cast<fw::StdForm*>(w.data())) f->release();
        // Deletions requested with deleteLater wait for an event loop. None is running here, so
        // they are carried out explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        RentalReports::TearDown();
    }
    // The window is kept for TearDown to release. Pending events are processed first, so a test
    // meets the window after its posted start-up work.
    QWidget* open(const char* name, int bar) {
        QWidget* w = fw::openWindow(name, {2, bar});
        QApplication::processEvents();
        windows_ << w;
        return w;
    }
    // A failed assertion here only returns from this helper; the test itself goes on. ASSERT_NE
    // also needs a function that returns void.
    static void put(QWidget* w, const char* variable, const QVariant& v) {
        QWidget* c = fw::reportWindowControl(w, variable);
        ASSERT_NE(c, nullptr) << variable;
        if (auto* box = dynamic_cast<fw::BoundLineEdit*>(c)) {
            // A date goes through showValue so that the box formats it itself. An empty QDate
            // still has the date type, so it takes this path as well and blanks the box.
            if (v.metaType().id() == QMetaType::QDate) box->showValue(v);
            else box->setText(v.toString());
        } else if (auto* check = qobject_cast<QCheckBox*>(c)) {
            check->setChecked(v.toBool());
        } else if (auto* options = qobject_cast<fw::OpKey*>(c)) {
            options->setValue(v.toInt());
        } else if (auto* spin = qobject_cast<QSpinBox*>(c)) {
            spin->setValue(v.toInt());
        }
    }
    // The name also becomes the PDF's file name, so different names keep the prints of one test
    // apart. Tests take an empty result to mean that nothing was printed.
    QString print(QWidget* w, const QString& name) { return printedText(w, dir.filePath(name + ".pdf")); }
    QStringList messages() const {
        QStringList out;
        for (const Message& m : ui->shown) out << m.text;
        return out;
    }
    // A sum as the layouts print it.
    static QString amount(int v) { return QLocale(QLocale::English).toString(v) + ".00"; }

private:
    QVector<QPointer<QWidget>> windows_;
};

}  // namespace

TEST_F(RentalReportWindows, EachReportPrintsItsRowsAndTotals) {
    // From the list: overdue is 1050 + 2100 + 200 = 3350 (O1, O2 and the undated O5), all is 7840,
    // and tamountS1 is 1050 + 500 + 840 = 2390.
    int overdue = 0, all = 0, tamountS1 = 0;
    for (const RentalRow& r : kReportRentals) {
        all += r.tamount;
        if (!r.rdate.isValid() && r.retdate < kReportToday) overdue += r.tamount;
        if (QString(r.salesno) == "S1") tamountS1 += r.tamount;
    }
    const QString late = print(open("proutplate", 3), "proutplate");
    EXPECT_TRUE(late.contains(QStringLiteral("出租逾期未還清單"))) << late.toStdString();
    EXPECT_TRUE(late.contains("O1") && late.contains("O2") && !late.contains("O3")) << late.toStdString();
    EXPECT_TRUE(late.contains(amount(overdue))) << late.toStdString();

    const QString perCar = print(open("proutptot", 9), "proutptot");
    EXPECT_TRUE(perCar.contains("AB-1") && perCar.contains(amount(all))) << perCar.toStdString();

    const QString week = print(open("proutpweek", 10), "proutpweek");
    // The 200 of O5 is taken off because it has no rental date and so falls on no weekday, leaving
    // 7,640.00.
    EXPECT_TRUE(week.contains(QStringLiteral("星期一")) && week.contains(amount(all - 200))) << week.toStdString();
    QWidget* weekly = open("proutpweek", 10);
    // The check box switches from the weekday summary to the table by weekday and vehicle, the
    // only one of the two that shows vehicle numbers.
    put(weekly, "lcChkbox", true);
    const QString perDayAndCar = print(weekly, "proutpweek2");
    EXPECT_TRUE(perDayAndCar.contains(QStringLiteral("明細")) && perDayAndCar.contains("AB-3")) << perDayAndCar.toStdString();

    QWidget* ranking = open("psalestot", 11);
    const QString staff = print(ranking, "psalestot");
    EXPECT_TRUE(staff.contains(QStringLiteral("李四")) && staff.contains(amount(tamountS1))) << staff.toStdString();

    const QString returns = print(open("pdayrc", 8), "pdayrc");
    EXPECT_TRUE(returns.contains("T1") && returns.contains("300.00")) << returns.toStdString();

    QWidget* period = open("pdayroutp", 7);
    // Option 2 selects the layout with charge lines; the item GPS can only come from there.
    put(period, "lnRptype", 2);
    const QString lines = print(period, "pdayroutp2");
    EXPECT_TRUE(lines.contains("GPS") && lines.contains("2,000.00")) << lines.toStdString();  // O2's three lines

    const QString perStaff = print(open("proutpsa", 5), "proutpsa");
    EXPECT_TRUE(perStaff.contains(amount(all))) << perStaff.toStdString();
    // Checked after all the prints, so one report that found no rows would fail here even if its
    // text checks were loosened.
    EXPECT_FALSE(messages().join("|").contains(QStringLiteral("查無資料"))) << messages().join("|").toStdString();
}

TEST_F(RentalReportWindows, APercentTypedIntoANameBoxIsAPlainCharacterWhereNotAPattern) {
    QWidget* w = open("proutptot", 9);
    put(w, "lcCtmname", "%");
    const QString percent = print(w, "percent");
    EXPECT_TRUE(percent.contains("AB-2") && percent.contains("AB-3") && !percent.contains("AB-1")) << percent.toStdString();
    // As plain text this needs a name in which "%" directly follows 大. No rental has one, so
    // nothing prints and the no-data message appears. The same text below matches O1 and O3 as a
    // pattern.
    put(w, "lcCtmname", QStringLiteral("大%"));
    EXPECT_TRUE(print(w, "none").isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("查無資料"));
    // proutpsa takes the name as a pattern: "大%" is every name that has 大 in it.
    QWidget* staff = open("proutpsa", 5);
    put(staff, "lcCtmname", QStringLiteral("大%"));
    const QString pattern = print(staff, "pattern");
    EXPECT_TRUE(pattern.contains("O1") && pattern.contains("O3") && !pattern.contains("O2")) << pattern.toStdString();
}

TEST_F(RentalReportWindows, TheOverdueDateMayNotBeBlank) {
    QWidget* w = open("proutplate", 3);
    // The blank must be passed as a QDate for put() to treat it as a date. The window then refuses
    // with its message before any PDF is made.
    put(w, "ldLatedate", QDate());
    EXPECT_TRUE(print(w, "blank").isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("逾期計算日不可為空白"));
}

TEST_F(RentalReportWindows, EachReportHasItsAdjustWindowOverTheLayoutsItPrints) {
    // The order of the layouts counts, since the lists are compared element by element. Two of the
    // reports print through either of two layouts.
    const std::pair<const char*, QStringList> reports[] = {
        {"proutplate", {"rproutplate"}},
        {"pdayrc", {"rpdayrc"}},
        {"proutptot", {"rproutptot"}},
        {"proutpweek", {"rproutpweek", "rproutpweek2"}},
        {"psalestot", {"rpsalestot"}},
        {"proutpsa", {"rproutpsa"}},
        {"pdayroutp", {"rpdayroutp1", "rpdayroutp2"}},
    };
    for (const auto& [name, layouts] : reports) {
        EXPECT_TRUE(fw::hasWindowFactory(name)) << name;
        // An unknown name gives an empty spec, so a missing declaration shows up as a difference
        // in the layouts below.
        const fw::AdjustSpec spec = fw::windowDeclarations().adjusts.value(QString("scr_") + name);
        QStringList got;
        for (const fw::AdjustLayout& l : spec.layouts) got << l.layout;
        EXPECT_EQ(got, layouts) << name;
        EXPECT_TRUE(spec.print) << name;
        for (const QString& l : layouts) EXPECT_TRUE(QFile::exists(dir.filePath("rpt/" + l + ".rpt"))) << l.toStdString();
    }
    // Index 1 is the second layout, rpdayroutp2, the one with the charge lines.
    EXPECT_EQ(fw::windowDeclarations().adjusts.value("scr_pdayroutp").layouts.value(1).caption, QStringLiteral("明細表"));
}
