/*
 * Turns the rows of a repair order into totals, and into postings on stock, customer credit and
 * vehicle dates. A save passes through three hooks: validate tidies the cursors and recomputes the
 * totals, beforeWrite captures what the stored order posted, and postings replaces that with what
 * the cursors now hold. The last two share one PostedOrder, so the capture has to happen before
 * the postings run. A delete makes the same capture but puts nothing in its place.
 */
#include "repairorder.h"

#include "modules/partners/partners.h"
#include "modules/purchasing/stockposting.h"
#include "modules/vehicles/lines.h"
#include "framework/controls/documentsave.h"
#include "schema/rv/rv.h"
#include "services/db/docsave.h"
#include "services/db/rows.h"

#include <memory>

namespace zv::repairs {

namespace {

const Decimal kFixedTaxRate = Decimal::fromUnits(5, 2);  // 0.05

const db::TableDef& rvTable(const char* name) { return *schema::rvDatabase().table(name); }

// What the order as stored posted: its stock lines and its total on its customer.
struct PostedOrder {
    // The customer is kept with the total, so the amount can be taken back from the old customer
    // even if the order now names another.
    partners::Contribution credit;
    QVector<purchasing::StockLine> stock;
};

// Reads the postings back from the tables, not from the screen. A number that is not on file gives
// an empty result, so nothing is taken back for it.
PostedOrder storedOrder(db::Database& db, const QString& tradeno) {
    PostedOrder out;
    const db::TableDef& outrv = rvTable("outrv");
    const auto row = db::firstRow(db, outrv, {"tradeno"}, {tradeno});
    if (!row) return out;
    const QVariantList h = db::readFields(db, outrv, *row, {"ctmno", "tamount"});
    out.credit = {h[0].toString(), h[1].value<Decimal>()};
    const db::TableDef& orvitem = rvTable("orvitem");
    db::Statement s = db.prepare(QString("SELECT stno, goodno, tradeqty FROM %1 WHERE tradeno = ? ORDER BY %2")
                                     .arg(orvitem.qualifiedName(), db::kRecnoColumn));
    // The statement compares raw column content, so the number is first brought to the form in
    // which the column stores it.
    s.bind(1, orvitem.field("tradeno").toStorage(orvitem.field("tradeno").normalize(tradeno)));
    while (s.step())
        out.stock.push_back({s.columnAs(0, orvitem.field("stno")).toString(), s.columnAs(1, orvitem.field("goodno")).toString(),
                             s.columnAs(2, orvitem.field("tradeqty")).value<Decimal>(), Decimal(0)});
    return out;
}

// A new order has posted nothing yet, even when another order holds its number.
PostedOrder postedBefore(db::Database& db, const db::Cursor& header) {
    if (header.state() == db::RowState::New) return {};
    // The number as it was read, not as it may have been edited since, because the stored postings
    // belong to that one.
    return storedOrder(db, header.originalValue("tradeno").toString());
}

// What the order on screen posts.
PostedOrder currentOrder(const db::Cursor& header, db::Cursor& lines) {
    // Takes tamount as it stands in the header, so computeTotals must have run before. The walk
    // leaves the lines cursor past its last row.
    PostedOrder out{{header.text("ctmno"), header.decimal("tamount")}, {}};
    for (lines.goTop(); !lines.eof(); lines.skip())
        out.stock.push_back({lines.text("stno"), lines.text("goodno"), lines.decimal("tradeqty"), Decimal(0)});
    return out;
}

}  // namespace

Decimal lineTotal(const Decimal& tradeqty, const Decimal& saleprice, const Decimal& disprice, const Decimal& wkprice,
                  int amountDecimals) {
    // Only the product is rounded; discount and labour enter as given. With 2 decimals, 3 x 12.346
    // = 37.038 becomes 37.04, and less 5 plus 20 gives 52.04.
    return (tradeqty * saleprice).round(amountDecimals) - disprice + wkprice;
}

Decimal repairTax(const Decimal& amount, int taxmark, const Decimal& typedTax, const RepairOptions& options) {
    // With taxmark 1 an amount of 1,248 gives 62.4, rounded to 62; any other taxmark gives 0.
    const Decimal fixed = taxmark == 1 ? (amount * kFixedTaxRate).round(0) : Decimal(0);
    if (!options.taxTyped) return fixed;
    // A typed zero cannot be told from no entry, so it falls back to the fixed tax. On 1,248 with
    // taxmark 1, a typed 0 gives 62 and a typed 70.4 gives 70.
    return typedTax.isZero() ? fixed : typedTax.round(0);
}

// Multiplies before dividing, so rounding happens once, at the end: 1,248 at 5 gives 6,240 / 100 =
// 62.4, which becomes 62.
Decimal taxAtRate(const Decimal& amount, const Decimal& ratePercent) { return (amount * ratePercent).divide(Decimal(100), 0); }

// Sums the lines in one pass, then writes the header. The lines cursor ends past its last row, so
// callers that show it must move it back.
void computeTotals(db::Cursor& header, db::Cursor& lines, const RepairOptions& options) {
    const int a = options.amountDecimals;
    Decimal parts, labour, discount, cost;
    for (lines.goTop(); !lines.eof(); lines.skip()) {
        const Decimal qty = lines.decimal("tradeqty");
        parts += (qty * lines.decimal("saleprice")).round(a);
        labour += lines.decimal("wkprice").round(a);
        discount += lines.decimal("disprice").round(a);
        cost += (qty * lines.decimal("cost")).round(a);
    }
    auto set = [&](const char* field, const Decimal& v) { header.setValue(field, QVariant::fromValue(v)); };
    // A tax of 0, or the one the amount before gave, was computed and follows the
    // lines; any other was typed and stays.
    const Decimal held = header.decimal("tax");
    // Must be decided before the new amount is set, since it compares the tax with the previous
    // amount. If the header held amount 1,000 and tax 50, the tax counts as computed and is worked
    // out anew; a tax of 80 is passed on as typed.
    const bool computed = held.isZero() || held == (header.decimal("amount") * kFixedTaxRate).round(0);
    set("psamount", parts);
    set("pwamount", labour);
    set("pdamount", discount);
    set("amtcost", cost);
    set("amount", parts + labour - discount);
    // Read back from the header so that tax and tamount build on the value the field holds.
    const Decimal amount = header.decimal("amount");
    set("tax", repairTax(amount, int(header.decimal("taxmark").toInt64()), computed ? Decimal(0) : held, options));
    set("tamount", amount + header.decimal("tax"));
}

Decimal openBalance(const db::Cursor& header, int amountDecimals) {
    // The header's discount comes off in addition to pdamount, which has already lowered the
    // amount. A tamount of 1,310 with 1,000 paid and 10 discount leaves 300; an overpayment gives
    // a negative balance.
    return (header.decimal("tamount") - header.decimal("moneypay") - header.decimal("discount")).round(amountDecimals);
}

// The order of steps matters: rows are dropped first, so that no key or number goes to a row that
// is not kept, and the totals come last, so that they count only the kept lines.
void prepareRepairSave(db::Cursor& header, db::Cursor& lines, db::Cursor& items, const RepairOptions& options) {
    using namespace vehicles;
    // A line without goods that charges labour is a labour line and is kept.
    dropLines(lines, [](const db::Cursor& l) {
        return l.decimal("line_no").isZero() || (l.text("goodno").trimmed().isEmpty() && l.decimal("wkprice").isZero());
    });
    stampLines(lines, {{"tradeno", header.value("tradeno")},
                       {"tradedate", header.value("tradedate")},
                       {"ctmno", header.value("ctmno")},
                       {"carno", header.value("carno")},
                       {"curtype", "NTD"},
                       {"exrate", 1}});
    issueMissingLineKeys(header, "imaxno", lines);
    // What is kept reads 1, 2, 3 on screen, on the bill and in the history.
    renumberLines(lines);

    dropLines(items, [](const db::Cursor& i) {
        return i.decimal("line_no").isZero() || (i.text("sopino").isEmpty() && i.text("sopiname").isEmpty());
    });
    stampLines(items, {{"tradeno", header.value("tradeno")},
                       {"tradedate", header.value("tradedate")},
                       {"carno", header.value("carno")},
                       {"ctmno", header.value("ctmno")}});
    issueMissingLineKeys(header, "smaxno", items);
    renumberLines(items);

    computeTotals(header, lines, options);
}

// The hooks hold the cursors by reference but copy the options, so only the cursors have to stay
// alive until the save is done.
db::SaveHooks repairSaveHooks(db::Cursor& header, db::Cursor& lines, db::Cursor& items, const RepairOptions& options) {
    auto stored = std::make_shared<PostedOrder>();
    db::SaveHooks hooks;
    hooks.validate = [&header, &lines, &items, options](db::SaveContext&) {
        prepareRepairSave(header, lines, items, options);
        // Computing the totals walked the lines to their end, so the cursor is put back on the
        // first row.
        lines.goTop();
        return QString();
    };
    // Read under the save's lock: what another workstation posted for the order
    // meanwhile is taken back too.
    hooks.beforeWrite = [stored](db::SaveContext& c) { *stored = postedBefore(c.db, c.header); };
    // The pointer is captured, not its content, so this hook sees what beforeWrite filled in
    // later. The current order is read only here, after validate has dropped and stamped the
    // lines.
    hooks.postings = [stored, &header, &lines](db::SaveContext& c) {
        const PostedOrder current = currentOrder(header, lines);
        const QDate date = header.date("tradedate");
        // Taking back and posting anew covers changed, added and removed lines alike: a part
        // stored with quantity 5 and now 3 ends with 2 more in stock.
        purchasing::replaceStock(c.db, purchasing::StockDocument::RepairOrder, stored->stock, {date, current.stock});
        // Each side names its own customer. If a total of 1,000 on one customer becomes 1,200 on
        // another, the first loses 1,000 and the second gains 1,200.
        partners::replaceUsecredit(c.db, stored->credit, current.credit);
        // A chk5k of 1 makes the visit count as a maintenance, which also raises rvlastin.
        raiseServiceDates(c.db, header.text("carno"), date, header.integer("chk5k") == 1);
    };
    return hooks;
}

db::SaveHooks repairDeleteHooks() {
    auto stored = std::make_shared<PostedOrder>();
    db::SaveHooks hooks;
    hooks.beforeWrite = [stored](db::SaveContext& c) { *stored = postedBefore(c.db, c.header); };
    hooks.postings = [stored](db::SaveContext& c) {
        // Works on the captured lines, because by now the order's own rows may no longer be there
        // to read.
        purchasing::takeBackStock(c.db, purchasing::StockDocument::RepairOrder, stored->stock);
        partners::replaceUsecredit(c.db, stored->credit, {});
    };
    return hooks;
}

db::DocumentSave repairDocumentSave(db::Database& db, db::Cursor& header, db::Cursor& lines, db::Cursor& items,
                                    db::SaveHooks hooks) {
    return fw::composeDocumentSave(db, header, "tradeno", true, {{&lines, {}, 0}, {&items, {}, 1}}, std::move(hooks));
}

db::SaveOutcome saveRepairOrder(db::Database& db, db::Cursor& header, db::Cursor& lines, db::Cursor& items,
                                const RepairOptions& options) {
    // The hooks refer to the caller's cursors, and the save completes within this statement, so
    // those references stay valid.
    return repairDocumentSave(db, header, lines, items, repairSaveHooks(header, lines, items, options)).save();
}

db::SaveOutcome deleteRepairOrder(db::Database& db, db::Cursor& header, db::Cursor& lines, db::Cursor& items) {
    return repairDocumentSave(db, header, lines, items, repairDeleteHooks()).remove();
}

// An invalid date or a plate without a vehicle record leaves everything untouched; neither counts
// as a failure of the save.
void raiseServiceDates(db::Database& db, const QString& carno, const QDate& date, bool maintenance) {
    if (!date.isValid()) return;
    const db::TableDef& ctmr = rvTable("ctmr");
    const auto row = db::firstRow(db, ctmr, {"carno"}, {carno});
    if (!row) return;
    QStringList fields{"lastin"};
    if (maintenance) fields << "rvlastin";
    const QVariantList stored = db::readFields(db, ctmr, *row, fields);
    QStringList raise;
    // Each date is judged on its own, and a missing one counts as older. With lastin 10 May and
    // rvlastin 1 March, a maintenance dated 20 April raises only rvlastin.
    for (int i = 0; i < fields.size(); ++i)
        if (!stored[i].toDate().isValid() || date > stored[i].toDate()) raise << fields[i];
    if (!raise.isEmpty()) db::writeFields(db, ctmr, *row, raise, QVariantList(raise.size(), date));
}

}  // namespace zv::repairs
