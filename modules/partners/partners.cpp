/*
 * Derives a short name for a master record and adds signed amounts to balance fields of customer
 * rows. The prepaid and credit functions differ only in the field name they hand to the same two
 * helpers, and a changed document becomes two postings.
 */
#include "partners.h"

#include "schema/st/st.h"
#include "services/db/rows.h"
#include "services/text.h"

namespace zv::partners {

namespace {

constexpr int kShortNameBytes = 8;

void post(db::Database& db, const QString& field, const QString& ctmno, const Decimal& delta) {
    if (ctmno.trimmed().isEmpty() || delta.isZero()) return;
    const auto& ctm = schema::stTable("ctm");
    if (auto row = db::firstRow(db, ctm, {"ctmno"}, {ctmno})) db::addToField(db, ctm, *row, field, delta);
}

void replace(db::Database& db, const QString& field, const Contribution& stored, const Contribution& current) {
    // Both postings run even when the customer is the same: 100 stored and 130 now posts -100,
    // then 130, a net 30. An empty code on either side drops just that half.
    post(db, field, stored.ctmno, -stored.amount);
    post(db, field, current.ctmno, current.amount);
}

}  // namespace

QString shortNameFor(const QString& name, const QString& shortname) {
    if (!shortname.trimmed().isEmpty()) return shortname;
    return text::rtrim(text::big5Cut(name, kShortNameBytes));
}

void postPrepay(db::Database& db, const QString& ctmno, const Decimal& delta) { post(db, "prepay", ctmno, delta); }
void postUsecredit(db::Database& db, const QString& ctmno, const Decimal& delta) { post(db, "usecredit", ctmno, delta); }

void replacePrepay(db::Database& db, const Contribution& stored, const Contribution& current) {
    replace(db, "prepay", stored, current);
}
void replaceUsecredit(db::Database& db, const Contribution& stored, const Contribution& current) {
    replace(db, "usecredit", stored, current);
}

}  // namespace zv::partners
