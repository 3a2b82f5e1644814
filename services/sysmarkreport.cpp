#include "sysmarkreport.h"

#include "env.h"
#include "messages.h"
#include "settingnames.h"
#include "settings.h"
#include "text.h"

#include <QByteArray>
#include <QVector>

namespace zv {
namespace {

// The strings of the report, in its order; strings a to j have no part in it.
const QStringList kReported = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
// Where string 2 reserves the single-login password: its characters are never shown.
constexpr int kPasswordFirst = 11, kPasswordLast = 25;

// The character that covers each byte of a Big5 string: a position is one byte, and
// a Chinese character spans two of them.
QVector<QString> charactersByPosition(const QByteArray& b) {
    QVector<QString> out(b.size());
    for (int i = 0; i < b.size();) {
        const bool wide = static_cast<unsigned char>(b[i]) >= 0x81 && i + 1 < b.size();
        const int n = wide ? 2 : 1;
        const QString c = text::fromCp950(b.mid(i, n));
        for (int k = 0; k < n; ++k) out[i + k] = c;
        i += n;
    }
    return out;
}

QString label(const QString& suffix) {
    if (suffix == "1") return "<參 >";
    if (suffix == "2" || suffix == "3") return "<參" + suffix + ">";
    return zhEn("<參" + suffix + ">", "<Parameter" + suffix + ">");
}

QString section(const QString& suffix) {
    const QByteArray before = env().mark(suffix, true), now = env().mark(suffix);
    QString out;
    if (before.size() != now.size())
        out += zhEn("原長:", "Original length:") + QString::number(before.size()) + zhEn("新長:", "New length:") +
               QString::number(now.size()) + ",";
    const QVector<QString> oldChars = charactersByPosition(before), newChars = charactersByPosition(now);
    const qsizetype longest = std::max(before.size(), now.size());
    for (qsizetype i = 0; i < longest; ++i) {
        const bool hadOld = i < before.size(), hasNew = i < now.size();
        if ((hadOld ? before[i] : '^') == (hasNew ? now[i] : '^')) continue;
        const int pos = int(i) + 1;
        const bool secret = suffix == "2" && pos >= kPasswordFirst && pos <= kPasswordLast;
        const QString o = !hadOld ? "^" : secret ? "*" : oldChars[i];
        const QString n = !hasNew ? "^" : secret ? "*" : newChars[i];
        out += QString::number(pos).rightJustified(4) + ":" + o + "/" + n + ",";
    }
    return out.isEmpty() ? out : label(suffix) + out;
}

}  // namespace

QString chksysMark(const QString& request) {
    const QString r = request.trimmed().toUpper();
    if (r == "INIT") {
        for (const QString& s : kReported) env().setMark(s, env().mark(s), true);
    } else if (r == "COMP") {
        QString report;
        for (const QString& s : kReported) report += section(s);
        if (sysmark::settingsReportShown() != "!") return report;
        if (report.isEmpty()) report = zhEn("參數無異動", "Parameter no change");
        msgbox("S" + report);
        return report;
    }
    return "INIT";
}

}  // namespace zv
