#pragma once
// Rules of the customer and supplier masters: the short name, and the running
// balances that other documents keep on a customer.
#include "services/db/database.h"
#include "services/decimal.h"

#include <QString>

namespace zv::partners {

// The short name of a customer or supplier when its name is entered: a short name
// already there stays; a blank one takes the first 8 bytes of the name, never
// cutting a Chinese character in two.
QString shortNameFor(const QString& name, const QString& shortname);

// Relative postings on a customer's running balances, inside the caller's
// transaction: `delta` is added to the customer's field (rounded to its decimals).
// A blank code or a customer not on file takes no posting.
void postPrepay(db::Database& db, const QString& ctmno, const Decimal& delta);     // prepaid balance `prepay`
void postUsecredit(db::Database& db, const QString& ctmno, const Decimal& delta);  // credit used `usecredit`

// A document's contribution moved from how it was stored to how it is now: the old
// amount comes off the old customer, the new one goes onto the new customer. A new
// document passes an empty old code, a deletion an empty new code.
struct Contribution {
    QString ctmno;
    Decimal amount;
};
void replacePrepay(db::Database& db, const Contribution& stored, const Contribution& current);
void replaceUsecredit(db::Database& db, const Contribution& stored, const Contribution& current);

}  // namespace zv::partners
