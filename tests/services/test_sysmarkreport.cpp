/*
 * Pins the text of the settings difference report. `chksysMark("INIT")` keeps the present settings
 * strings as the base, and `chksysMark("COMP")` lists what differs from it, position by position
 * with old and new character. Each test must therefore set its marks, take the base and only then
 * change them, or the change becomes part of the base.
 */
#include "services/env.h"
#include "services/settings.h"
#include "services/sysmarkreport.h"
#include "services/text.h"
#include "tests/support/runtimefixture.h"

using namespace zv;

using SettingsChangeReport = test::RuntimeTest;

TEST_F(SettingsChangeReport, NothingChangedGivesAnEmptyReport) {
    EXPECT_EQ(chksysMark("INIT"), "INIT");
    EXPECT_EQ(chksysMark("COMP"), "");
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_EQ(chksysMark("other"), "INIT");
}

TEST_F(SettingsChangeReport, ListsChangedPositionsPerString) {
    setmark("1", 40, 1, "0");
    env().setMark("5", QByteArray(400, '0'));
    chksysMark("INIT");
    setmark("1", 40, 1, "1");
    setmark("3", 7, 2, "AB");
    QByteArray five(400, '0');
    five += QByteArray(99, '1') + "^";  // a new "^" is no change
    env().setMark("5", five);
    setmark("a", 1, 1, "X");  // strings a to j are not reported

    QString expected5 = "<參5>原長:400新長:500,";
    // The old string ends at 400, so positions 401 to 499 show "^" as their old character.
    // Position 500 holds a real "^", equals that filler and gets no entry.
    for (int pos = 401; pos <= 499; ++pos) expected5 += QString::number(pos).rightJustified(4) + ":^/1,";
    EXPECT_EQ(chksysMark("COMP"), "<參 >  40:0/1,<參3>   7:0/A,   8:0/B," + expected5);

    // A shorter string shows "^" for its new characters.
    env().setMark("5", QByteArray(400, '0'));
    setmark("1", 40, 1, "0");
    setmark("3", 7, 2, "00");
    chksysMark("INIT");
    env().setMark("5", QByteArray(398, '0'));
    EXPECT_EQ(chksysMark("COMP"), "<參5>原長:400新長:398, 399:0/^, 400:0/^,");
}

TEST_F(SettingsChangeReport, ShowsTheReportWhenAskedAndHidesThePassword) {
    // With this mark set, COMP also shows its text, even when nothing differs.
    setmark("1", 107, 1, "!");
    chksysMark("INIT");
    EXPECT_EQ(chksysMark("COMP"), "參數無異動");
    EXPECT_EQ(lastMessage(), "參數無異動");

    setmark("2", 30, 2, "車");   // a Chinese character takes two positions
    setmark("2", 11, 3, "pw!");  // single-login password
    const QString report = chksysMark("COMP");
    EXPECT_EQ(report, "<參2>  11:*/*,  12:*/*,  13:*/*,  30:0/車,  31:0/車,");
    EXPECT_EQ(lastMessage(), report);
    EXPECT_FALSE(report.contains("pw"));
}

TEST_F(SettingsChangeReport, EnglishLabelsAndLengths) {
    setmark("0", 97, 1, "!");
    chksysMark("INIT");
    // String 4 is 500 long here, so the added "9" is position 501.
    env().setMark("4", env().mark("4") + "9");
    setmark("1", 2, 1, "Z");
    EXPECT_EQ(chksysMark("COMP"), "<參 >   2: /Z,<Parameter4>Original length:500New length:501, 501:^/9,");
}
