#pragma once
// The claim and ticket reports: the claims of a period (one row a claim, or one a
// claim line), the tickets of a period, and per vehicle the number and total of
// its claims or tickets.
#include "services/db/cursor.h"

#include <QDate>
#include <QString>

#include <memory>

namespace zv::receivables {

struct ClaimCriteria {
    QDate from, to;              // the period; an empty start sets no lower bound
    QString ctmnoFrom, ctmnoTo;  // ranges, compared as stored
    QString carnoFrom, carnoTo;
    QString ctmname;                           // contained, "%" and "_" as wildcards
    QString salesno, carno, deptno, rentname;  // each a beginning
    int closed = 3;                            // 1 closed only, 2 open only, 3 all
};

// The claims by claim date, with the vehicle's brand and model and the rental's
// rent type; with `lines`, the lines of those claims by claim number instead.
std::unique_ptr<db::Cursor> periodClaims(const QString& alias, const ClaimCriteria& c, bool lines);
// Whether the criteria select any claim.
bool anyClaims(const ClaimCriteria& c);
// The tickets of the period of the received date, or of the offence date, in that order.
std::unique_ptr<db::Cursor> periodTickets(const QString& alias, const ClaimCriteria& c, bool byOffenceDate);
// One row per plate (a blank plate too) in plate order: the count (rcdcount or
// rpucount) and the sum of the amounts, the other fields of its first row.
std::unique_ptr<db::Cursor> perVehicle(const QString& alias, const ClaimCriteria& c, bool tickets);

void registerClaimReports();

}  // namespace zv::receivables
