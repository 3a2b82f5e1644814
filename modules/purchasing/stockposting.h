#pragma once
// Stock postings of purchases, purchase returns and repair orders into goods
// (stock over all warehouses) and dgoods (stock per warehouse), and the
// moving-average cost that a new purchase sets.
//
// A save of a document first takes back what its stored version posted, then posts
// its current version; a deletion only takes back. Both run inside the caller's
// save transaction, as relative updates, so a failed save leaves no stock change and
// two workstations never lose each other's postings. goods.quantity moves with the
// sum of the item's dgoods rows in every posting.
//
// Typical save of a document that moves stock:
//
//   auto stored = storedReturnLines(db, tradeno);        // read before the save
//   saveCursors(db, items, [&](db::Database& d) {
//       replaceStock(d, StockDocument::PurchaseReturn, stored, current);
//   });
#include "services/db/database.h"
#include "services/decimal.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

namespace zv::purchasing {

enum class StockDocument {
    Purchase,        // adds to stock and raises goods.lastin
    PurchaseReturn,  // takes from stock
    RepairOrder,     // takes from stock and raises goods.lastout
};

// One document line as it affects stock: the quantity as the line holds it (a
// return line of 3 is 3; the kind of document gives the sign).
struct StockLine {
    QString stno;  // the warehouse: the header's for purchases and returns, the line's for repair orders
    QString goodno;
    Decimal quantity;
    Decimal price;  // unit price in the document's currency; only a new purchase's average cost reads it
};

struct StockVersion {
    QDate date;  // the document date
    QVector<StockLine> lines;
};

// What a new purchase that counts stock needs for the moving-average cost.
struct AverageCost {
    Decimal exrate;            // the purchase's rate; 0 counts as 1
    int priceDecimals = 4;     // the price decimals setting (1/251)
    int quantityDecimals = 3;  // the quantity decimals setting (1/250)
};

// Posts the current version: each line changes goods.quantity of its item (when the
// item is on file) and dgoods.quantity of its warehouse, appending the dgoods row on
// the first posting to that warehouse. With `average` (a new purchase only) each
// line first recomputes the item's cost on the stock left by the line before.
// Lines without a goods code or with quantity 0 move nothing.
void postStock(db::Database& db, StockDocument kind, const StockVersion& current, const std::optional<AverageCost>& average = {});

// Takes back what the stored lines posted, at the warehouses they were stored with.
void takeBackStock(db::Database& db, StockDocument kind, const QVector<StockLine>& stored);

// A save: takes back `stored` (empty for a new document), then posts `current`.
void replaceStock(db::Database& db, StockDocument kind, const QVector<StockLine>& stored, const StockVersion& current,
                  const std::optional<AverageCost>& average = {});

// The moving-average cost after receiving lineQty at linePrice (document currency)
// into stock `stock` held at `cost`; nothing when the cost stays as it is (a value
// below 0, no stock left, or a computed cost of 0).
std::optional<Decimal> movingAverageCost(const Decimal& stock, const Decimal& cost, const Decimal& lineQty,
                                         const Decimal& linePrice, const AverageCost& options);

// The lines that a stored purchase posted, at its stored warehouse: none when it is
// not on file or is marked not to count stock.
QVector<StockLine> storedPurchaseLines(db::Database& db, const QString& tradeno);
// The lines that a stored purchase return took out, at its stored warehouse.
QVector<StockLine> storedReturnLines(db::Database& db, const QString& tradeno);

// What the clerk is asked before a purchase or a return is saved, or empty: a
// purchase line of a negative quantity (it lowers stock and never enters the
// average cost); a return that takes more of a goods than the purchase it names
// (`purchase`, blank for none) holds, or more than is in stock once its own stored
// lines (`stored`) are put back. `lines` are the document's lines as on screen.
QString quantityQuestion(db::Database& db, StockDocument kind, const QVector<StockLine>& lines, const QVector<StockLine>& stored,
                         const QString& purchase, int quantityDecimals);

}  // namespace zv::purchasing
