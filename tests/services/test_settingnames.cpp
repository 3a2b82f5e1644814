#include "services/settingnames.h"
#include "services/settings.h"
#include "tests/support/runtimefixture.h"

#include <QSet>

using namespace zv;

namespace {

class SettingNames : public test::RuntimeTest {};

// Each name reads its own string and positions: a mark written there, and nothing
// written beside it, is what the name answers.
TEST_F(SettingNames, EachNameReadsItsStringAndPositions) {
    QSet<QString> places;
    for (const sysmark::Named& s : sysmark::all()) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(QString("0123456789").contains(QLatin1String(s.string)));
        EXPECT_GE(s.pos, 1);
        EXPECT_LE(s.pos + s.len - 1, 500);
        const QString place = QString("%1/%2/%3").arg(QLatin1String(s.string)).arg(s.pos).arg(s.len);
        EXPECT_FALSE(places.contains(place)) << "two names for " << place.toStdString();
        places.insert(place);

        const QString mark = QString("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwx").left(s.len);
        setmark(QLatin1String(s.string), s.pos - 1, 1, "<");
        setmark(QLatin1String(s.string), s.pos, s.len, mark);
        setmark(QLatin1String(s.string), s.pos + s.len, 1, ">");
        EXPECT_EQ(s.read(), mark);
    }
}

}  // namespace
