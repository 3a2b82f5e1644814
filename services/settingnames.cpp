#include "settingnames.h"

#include "settings.h"

namespace zv::sysmark {

namespace {
// String 1 has a reader of its own; getNmark reads the others.
QString read(const char* string, int pos, int len) {
    return QLatin1String(string) == QLatin1String("1") ? getmark(pos, len) : getNmark(QLatin1String(string), pos, len);
}
}  // namespace

#define ZV_SETTING_READER(name, string, pos, len, meaning) \
    QString name() { return read(string, pos, len); }
ZV_SETTING_NAMES(ZV_SETTING_READER)
#undef ZV_SETTING_READER

const QVector<Named>& all() {
#define ZV_SETTING_ROW(name, string, pos, len, meaning) {#name, string, pos, len, meaning, &name},
    static const QVector<Named> table = {ZV_SETTING_NAMES(ZV_SETTING_ROW)};
#undef ZV_SETTING_ROW
    return table;
}

}  // namespace zv::sysmark
