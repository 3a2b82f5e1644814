#pragma once
// A touch on a goods button (or a scanned code): the goods is identified by number,
// barcode or combined barcode, priced by the price mode and the customer's terms,
// and added to the order or raised on its line.
#include "order.h"
#include "services/db/database.h"

#include <QDateTime>
#include <QVariantMap>

namespace zv::orderentry {

// The settings a goods touch follows.
struct GoodsTouchOptions {
    QChar priceMode = '0';        // 3/133: 0 standard, 1 dealer, 2 goods discount, 3 customer discount, 4 price list
    bool dealerLevels = true;     // 1/274 not "0"
    bool standardCost = false;    // 1/328 "0": the standard cost, else the average cost
    bool accumulate = false;      // 9/393 "1": the same goods raises its line
    bool combinedBarcode = false; // 5/206 "1"
    int goodsStart = 0, goodsLength = 0, priceStart = 0, priceLength = 0, remarkStart = 0, remarkLength = 0;
    bool timedPromotion = false;  // 9/299 "1"
    int priceDecimals = 2;
    QDate today;                  // the working date, for sale stops and price lists
    QDateTime now;                // the system clock, for promotions

    // The options as the settings strings hold them, for the working date.
    static GoodsTouchOptions fromSettings(int priceDecimals);
};

struct GoodsTouchResult {
    int lineIndex = -1;  // the goods' line in the order, -1 when none was added or raised
    QString message;     // what the clerk is told, empty when nothing
};

// The number read at the front of a text: leading blanks skipped, reading stops at
// the first character that cannot belong to a number; nothing readable gives 0.
Decimal leadingNumber(const QString& text);

// Whether a promotion row runs at a moment: its days include the date and its daily
// window, as "HH:MM" texts, includes the time to the minute, both ends included.
// A window ending before it begins never runs.
bool promotionRuns(const QVariantMap& row, const QDateTime& at);

GoodsTouchResult touchGoods(db::Database& db, Order& order, const QString& code, const QString& customer,
                            const GoodsTouchOptions& options);

}  // namespace zv::orderentry
