// Which texts a time box takes: blank, or a whole time on the clock; the masks of
// other boxes are not times.
#include "framework/controls/controls.h"

#include <gtest/gtest.h>

using namespace zv;

// Passes texts as a box would show them, blanks and separators included, to fw::timeRefusal
// together with the box's mask, and checks which ones bring back a refusal.
TEST(TimeRefusal, ABoxOfTheTimeMaskTakesBlankOrAWholeTimeOnTheClock) {
    struct Case {
        const char* mask;
        const char* shown;
        bool refused;
    };
    const Case cases[] = {
        {"99:99", "  :  ", false},       {"99:99", "00:00", false},
        {"99:99", "23:59", false},       {"99:99", "24:00", true},
        {"99:99", "09:60", true},        {"99:99", "9 :30", true},
        {"99:99", "  :3 ", true},        {"99:99", "12:  ", true},
        {"99:99; ", "1 :  ", true},      {"99:99:99", "23:59:59", false},
        {"99:99:99", "12:00:60", true},  {"99:99:99", "12:00:  ", true},
        {"99999.99", "   5 .  ", false}, {"", "1 :", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " [" + c.shown + "]");
        const QString why = fw::timeRefusal(QStringLiteral("還車時間"), c.mask, c.shown);
        // An empty answer means the text is taken: 23:59 gives none, while 24:00 must give one.
        EXPECT_EQ(!why.isEmpty(), c.refused) << why.toStdString();
        // A refusal has to contain the label passed in, so the user can tell which box it
        // concerns.
        if (c.refused) {
            EXPECT_TRUE(why.contains(QStringLiteral("還車時間"))) << why.toStdString();
        }
    }
}
