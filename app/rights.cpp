/*
 * Converts ten rights flags to and from a string of ones and zeros, and carries such strings from
 * stored lines into the environment's matrix. Loading a user reads the lines, parses each function
 * number into a cell position and fills that cell. Testing a right then needs only the cell's
 * text.
 */
#include "rights.h"

#include "services/env.h"

namespace zv::app {

QString packRights(const RightsFlags& flags) {
    QString s;
    for (bool f : flags) s += f ? '1' : '0';
    return s;
}

RightsFlags unpackRights(const QString& usright) {
    RightsFlags flags{};
    for (int i = 0; i < kRightsFlags; ++i) flags[i] = usright.mid(i, 1) == "1";
    return flags;
}

void packLineRights(db::Cursor& lines) {
    for (lines.goTop(); !lines.eof(); lines.skip()) {
        RightsFlags flags{};
        for (int i = 0; i < kRightsFlags; ++i) flags[i] = lines.flag("ok" + QString::number(i));
        lines.setValue("usright", packRights(flags));
    }
    // The walk ended past the last row, so the cursor goes back to the first.
    lines.goTop();
}

std::optional<std::pair<int, int>> functionPair(const QString& funno) {
    bool padOk = false, barOk = false;
    // "03.12" gives {3, 12}; the third character is skipped unread.
    const int pad = funno.mid(0, 2).trimmed().toInt(&padOk);
    const int bar = funno.mid(3, 2).trimmed().toInt(&barOk);
    if (!padOk || !barOk) return std::nullopt;
    return std::pair{pad, bar};
}

int fillRights(const QVector<RightsLine>& lines) {
    int filled = 0;
    for (const RightsLine& l : lines) {
        const auto pair = functionPair(l.funno);
        // Cells count from 1, so a pad or bar of 0 is passed over and not counted.
        if (!pair || pair->first < 1 || pair->first > Environment::kRightsPads || pair->second < 1 ||
            pair->second > Environment::kRightsBars)
            continue;
        env().setRight(pair->first, pair->second, l.usright);
        ++filled;
    }
    return filled;
}

int loadUserRights(db::Database& db, const QString& logno) {
    db::Statement q =
        db.prepare(QString("SELECT funno, usright FROM rc.useritem WHERE logno = ?1 ORDER BY %1").arg(db::kRecnoColumn));
    q.bind(1, logno.trimmed());
    QVector<RightsLine> lines;
    while (q.step()) lines.push_back({q.columnText(0), q.columnText(1)});
    return fillRights(lines);
}

// With "1011", n = 2 is denied, while n = 7 lies past the end and is granted.
bool rightGranted(const QString& cell, int n) { return cell.isEmpty() || cell.mid(n - 1, 1) != "0"; }

}  // namespace zv::app
