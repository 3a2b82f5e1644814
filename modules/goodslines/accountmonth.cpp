/*
 * Settles which month a date belongs to and prints it as zero-padded digits; an invalid date gives
 * an empty string.
 */
#include "accountmonth.h"

namespace zv::purchasing {

QString getdebtm(int ndebt, const QDate& date, const AccountMonthOptions& options) {
    if (!date.isValid()) return {};
    int day = ndebt == 31 ? 30 : ndebt;
    if (date.month() == 2 && day >= 28) day = 28;
    QDate month(date.year(), date.month(), 1);
    // Closing day 25 and 26 December 2024 give January 2025: "1401" in short form with rocYear.
    if (day > 0 && date.day() > day) month = month.addMonths(1);
    const int year = options.rocYear ? month.year() - 1911 : month.year();
    const QString mm = QString("%1").arg(month.month(), 2, 10, QChar('0'));
    if (options.shortForm) return QString("%1").arg(year % 100, 2, 10, QChar('0')) + mm;
    return QString("%1").arg(year, 4, 10, QChar('0')) + mm;
}

}  // namespace zv::purchasing
