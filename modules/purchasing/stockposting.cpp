/*
 * Posts document lines as relative changes to goods.quantity and dgoods.quantity, with the
 * document kind giving the sign, and works out the moving-average cost for purchases. A save hands
 * the stored lines and the current version to replaceStock, which undoes the first before it posts
 * the second, so the caller must read the stored lines before the save overwrites them.
 * quantityQuestion stands apart from the posting: it reads the same tables and returns the text to
 * ask the clerk, or an empty string.
 */
#include "stockposting.h"

#include "modules/shared/currency.h"
#include "schema/st/st.h"
#include "services/db/rows.h"

#include <QHash>

namespace zv::purchasing {

using db::addToField;
using db::firstRow;
using schema::stTable;

namespace {

// A purchase line of 5 posts +5, while a return or repair order line of 5 posts -5. takeBackStock
// negates this value, so both directions depend on it.
int signOf(StockDocument kind) { return kind == StockDocument::Purchase ? 1 : -1; }

// The date field that a posting of this kind raises, if any.
QString dateFieldOf(StockDocument kind) {
    // A return falls out of the switch to the empty string, which tells postIntoGoods to leave the
    // date fields alone.
    switch (kind) {
    case StockDocument::Purchase: return "lastin";
    case StockDocument::RepairOrder: return "lastout";
    case StockDocument::PurchaseReturn: break;
    }
    return {};
}

// A negative quantity still moves stock. Posting and taking back share this test, so a line
// skipped by one is skipped by the other.
bool moves(const StockLine& l) { return !l.goodno.trimmed().isEmpty() && !l.quantity.isZero(); }

// Moves one item's stock at one warehouse by delta. The dgoods row is appended when
// missing, so goods.quantity keeps equal to the sum of the item's dgoods rows.
void moveWarehouseStock(db::Database& db, const QString& stno, const QString& goodno, const Decimal& delta) {
    const auto& dgoods = stTable("dgoods");
    if (auto d = firstRow(db, dgoods, {"stno", "goodno"}, {stno, goodno})) addToField(db, dgoods, *d, "quantity", delta);
    else db::appendRow(db, dgoods, {"stno", "goodno", "quantity"}, {stno, goodno, QVariant::fromValue(delta)});
}

void moveStock(db::Database& db, const QString& stno, const QString& goodno, const Decimal& delta) {
    const auto& goods = stTable("goods");
    // A goods code not on file has no total to change, but its warehouse row is still moved.
    if (auto g = firstRow(db, goods, {"goodno"}, {goodno})) addToField(db, goods, *g, "quantity", delta);
    moveWarehouseStock(db, stno, goodno, delta);
}

// One line posted into its goods row by one read and one write: the moving average
// cost worked out from the stock before the line, the date raised, the stock moved.
void postIntoGoods(db::Database& db, qint64 goodsRow, const StockLine& line, const Decimal& delta, const QString& dateField,
                   const QDate& date, const std::optional<AverageCost>& average) {
    const auto& goods = stTable("goods");
    const bool dated = !dateField.isEmpty() && date.isValid();
    // The order of this list matters: quantity and cost sit at positions 0 and 1 when an average
    // is wanted, and the date is appended last, so v.last() finds it in both cases.
    QStringList read = average ? QStringList{"quantity", "cost"} : QStringList{};
    if (dated) read << dateField;
    QStringList setting;
    QVariantList values;
    if (!read.isEmpty()) {
        const QVariantList v = db::readFields(db, goods, goodsRow, read);
        if (average)
            if (auto cost =
                    movingAverageCost(v[0].value<Decimal>(), v[1].value<Decimal>(), line.quantity, line.price, *average)) {
                setting << "cost";
                values << QVariant::fromValue(*cost);
            }
        if (dated) {
            const QDate stored = v.last().toDate();
            // The date moves only forward, so a document dated earlier than the stored one leaves
            // it. Taking back changes quantities alone and restores neither the date nor the cost.
            if (!stored.isValid() || date > stored) {
                setting << dateField;
                values << date;
            }
        }
    }
    addToField(db, goods, goodsRow, "quantity", delta, setting, values);
}

QVector<StockLine> storedLines(db::Database& db, const QString& header, const QString& lines, const QString& tradeno,
                               bool skipUncounted) {
    const auto& h = stTable(header);
    const auto& l = stTable(lines);
    auto row = firstRow(db, h, {"tradeno"}, {tradeno});
    if (!row) return {};
    const QStringList headerFields = skipUncounted ? QStringList{"stno", "stmark"} : QStringList{"stno"};
    const QVariantList hv = db::readFields(db, h, *row, headerFields);
    if (skipUncounted && hv[1].toLongLong() == 1) return {};
    db::Statement s = db.prepare(QString("SELECT goodno, tradeqty, saleprice FROM %1 WHERE tradeno = ?1 ORDER BY %2")
                                     .arg(l.qualifiedName(), db::kRecnoColumn));
    // This statement compares with the raw column, so the number is first brought into the form
    // the column stores.
    s.bind(1, l.field("tradeno").toStorage(l.field("tradeno").normalize(tradeno)));
    QVector<StockLine> out;
    while (s.step())
        out.push_back({hv[0].toString(), s.columnAs(0, l.field("goodno")).toString(),
                       s.columnAs(1, l.field("tradeqty")).value<Decimal>(),
                       s.columnAs(2, l.field("saleprice")).value<Decimal>()});
    return out;
}

}  // namespace

std::optional<Decimal> movingAverageCost(const Decimal& stock, const Decimal& cost, const Decimal& lineQty,
                                         const Decimal& linePrice, const AverageCost& options) {
    try {
        const Decimal rate = conversionRate(options.exrate);
        const int p = options.priceDecimals;
        // Each product is rounded to the price decimals before the sum. With stock 10 at cost 20
        // and 5 received at 26 at a rate of 1, the value is 200 + 130 = 330, the total is 15 and
        // the new cost is 22.
        const Decimal value = (stock * cost).round(p) + (lineQty * linePrice * rate).round(p);
        const Decimal total = (stock + lineQty).round(options.quantityDecimals);
        // Negative stock can make an average meaningless: -2 held at 10 plus 5 received at 2 gives
        // a value of -10, so the cost stays although 3 remain. The total test also keeps the
        // division away from zero.
        if (value.isNegative() || total.sign() <= 0) return std::nullopt;
        const Decimal averaged = value.divide(total, p);
        if (averaged.isZero()) return std::nullopt;
        return averaged;
    } catch (const DecimalError&) {
        // Reported like any value that does not fit, so the save rolls back.
        throw db::FieldError("欄位 cost 的數值超出範圍");
    }
}

void postStock(db::Database& db, StockDocument kind, const StockVersion& current, const std::optional<AverageCost>& average) {
    const auto& goods = stTable("goods");
    const Decimal sign(signOf(kind));
    // An average passed for another kind of document is ignored here.
    const std::optional<AverageCost> averaged = kind == StockDocument::Purchase ? average : std::nullopt;
    for (const auto& line : current.lines) {
        if (!moves(line)) continue;
        const Decimal delta = line.quantity * sign;
        // The goods row is read afresh for each line, so a second line of the same goods averages
        // over the stock and cost that the first one left.
        if (auto g = firstRow(db, goods, {"goodno"}, {line.goodno}))
            postIntoGoods(db, *g, line, delta, dateFieldOf(kind), current.date, averaged);
        moveWarehouseStock(db, line.stno, line.goodno, delta);
    }
}

void takeBackStock(db::Database& db, StockDocument kind, const QVector<StockLine>& stored) {
    // A stored purchase of 5 gives -5 here and a stored return of 3 gives +3.
    const Decimal sign(-signOf(kind));
    for (const auto& line : stored)
        if (moves(line)) moveStock(db, line.stno, line.goodno, line.quantity * sign);
}

void replaceStock(db::Database& db, StockDocument kind, const QVector<StockLine>& stored, const StockVersion& current,
                  const std::optional<AverageCost>& average) {
    // Changing a purchase line from 5 to 8 posts -5 and then +8, a net +3. If the warehouse
    // changed, the -5 goes to the stored warehouse and the +8 to the new one.
    takeBackStock(db, kind, stored);
    postStock(db, kind, current, average);
}

QVector<StockLine> storedPurchaseLines(db::Database& db, const QString& tradeno) {
    return storedLines(db, "inp", "ipitem", tradeno, true);
}

QVector<StockLine> storedReturnLines(db::Database& db, const QString& tradeno) {
    return storedLines(db, "inpback", "ibitem", tradeno, false);
}

namespace {
// The purchase's quantity of a goods: the column holds scaled integers.
Decimal purchasedQuantity(db::Database& db, const QString& purchase, const QString& goodno) {
    const int decimals = stTable("ipitem").field("tradeqty").decimals;
    // The sum over no rows becomes 0, so a goods that the named purchase does not hold counts as
    // bought 0 and a positive return of it raises the question.
    const qint64 units =
        db.scalar("SELECT coalesce(sum(tradeqty), 0) FROM st.ipitem WHERE tradeno = ?1 AND goodno = ?2", {purchase, goodno})
            .toLongLong();
    return Decimal::fromUnits(units, decimals);
}
}  // namespace

QString quantityQuestion(db::Database& db, StockDocument kind, const QVector<StockLine>& lines, const QVector<StockLine>& stored,
                         const QString& purchase, int quantityDecimals) {
    const auto shown = [&](const Decimal& d) { return d.toString(quantityDecimals); };
    if (kind == StockDocument::Purchase) {
        for (const StockLine& l : lines)
            if (!l.goodno.trimmed().isEmpty() && l.quantity.isNegative())
                return QStringLiteral(
                           "Y貨品 %1 的進貨數量為負數(%2),存檔將減少庫存且不計入平均成本;退貨請用應付退貨單,是否仍要存檔")
                    .arg(l.goodno.trimmed(), shown(l.quantity));
        return {};
    }
    if (kind != StockDocument::PurchaseReturn) return {};
    // The return's quantity of each goods, in the order the lines first name it.
    QStringList order;
    QHash<QString, Decimal> returned;
    for (const StockLine& l : lines) {
        const QString g = l.goodno.trimmed();
        if (g.isEmpty()) continue;
        if (!returned.contains(g)) order << g;
        // Lines of the same goods are added up under the trimmed code, so two lines of 3 are
        // checked as 6.
        returned[g] = returned.value(g) + l.quantity;
    }
    const auto& goods = stTable("goods");
    for (const QString& g : order) {
        const Decimal qty = returned.value(g);
        // Lines that cancel out, or a net negative return, take nothing from stock and need no
        // question.
        if (qty.sign() <= 0) continue;
        if (!purchase.trimmed().isEmpty()) {
            // The purchase is checked before the stock, and the first question found ends the
            // function, so the clerk sees one at a time.
            const Decimal bought = purchasedQuantity(db, purchase.trimmed(), g);
            if (qty > bought)
                return QStringLiteral("Y貨品 %1 的退貨數量 %2 超過進貨單 %3 的進貨數量 %4,是否仍要存檔")
                    .arg(g, shown(qty), purchase.trimmed(), shown(bought));
        }
        const auto row = firstRow(db, goods, {"goodno"}, {g});
        if (!row) continue;
        // The stock on file already lacks what the stored return took. With 2 in stock and a
        // stored line of 3, a changed return of 5 passes against 2 + 3 = 5, while 6 raises the
        // question.
        Decimal inStock = db::readFields(db, goods, *row, {"quantity"}).value(0).value<Decimal>();
        for (const StockLine& s : stored)
            if (s.goodno.trimmed() == g) inStock = inStock + s.quantity;
        if (qty > inStock)
            return QStringLiteral("Y貨品 %1 的退貨數量 %2 超過庫存數量 %3,是否仍要存檔").arg(g, shown(qty), shown(inStock));
    }
    return {};
}

}  // namespace zv::purchasing
