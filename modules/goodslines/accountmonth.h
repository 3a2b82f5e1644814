#pragma once
// The account month (`monthsec`) of purchases, purchase returns and repair orders:
// the month of the counterpart's statement in which a document is settled.
#include <QDate>
#include <QString>

namespace zv::purchasing {

struct AccountMonthOptions {
    bool shortForm = true;  // setting 5/23 is "0": two-digit year and month
    bool rocYear = true;    // setting 1/31 is "0": years counted from 1911
};

// The account month of a document dated `date` for a counterpart whose closing day
// is `ndebt` (0: no closing day). A date after the closing day of its month falls
// into the next month. Callers pass the working date when the document has none.
QString getdebtm(int ndebt, const QDate& date, const AccountMonthOptions& options);

}  // namespace zv::purchasing
