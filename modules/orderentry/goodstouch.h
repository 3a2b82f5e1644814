#pragma once
// A touch on a goods button (or a scanned code): the goods is identified by number,
// barcode or combined barcode, priced by the price mode and the customer's terms,
// added to the order or raised on its line, priced by its quantity breaks, expanded
// into its components and given its promotions.
#include "menupromotions.h"
#include "order.h"
#include "services/db/database.h"

#include <QDateTime>
#include <QVariantMap>

#include <functional>

namespace zv::orderentry {

// The settings a goods touch follows.
struct GoodsTouchOptions {
    QChar priceMode = '0';         // 3/133: 0 standard, 1 dealer, 2 goods discount, 3 customer discount, 4 price list
    bool dealerLevels = true;      // 1/274 not "0"
    bool standardCost = false;     // 1/328 "0": the standard cost, else the average cost
    bool accumulate = false;       // 9/393 "1": the same goods raises its line
    bool combinedBarcode = false;  // 5/206 "1"
    int goodsStart = 0, goodsLength = 0, priceStart = 0, priceLength = 0, remarkStart = 0, remarkLength = 0;
    bool safetyWarning = false;      // 9/397 "1"
    bool priceBreaks = false;        // 9/392 "1"
    bool expandAssembled = false;    // 7/84 "1"
    bool timedPromotion = false;     // 9/299 "1"
    bool quantityPromotion = false;  // 9/300 "1"
    int qtyDecimals = 0;
    int priceDecimals = 2;
    QDate today;    // the working date, for sale stops and price lists
    QDateTime now;  // the system clock, for promotions

    // The options as the settings strings hold them, for the working date.
    static GoodsTouchOptions fromSettings(int qtyDecimals, int priceDecimals);
};

// Opens the host's add-on dialog on a quantity promotion's offer; the answer stands
// in the offer (lnRet_ok 1 and the quantity in lnRet_gqty when taken).
using AddOnAsk = std::function<void(AddOnOffer&)>;

// The settings of the local goods button and of the process-product button.
struct LocalTouchOptions {
    bool processButton = false;  // the process-product button's own settings and group keys
    QChar priceMode = '0';       // 0 list, 1 dealer, 2 goods discount, 3 customer discount
    bool accumulate = false;
    bool standardCost = false;
    bool english = false;  // 0/97 "!"
    bool server = false;   // the screen's server data mode: customers and goods from the server
    int qtyDecimals = 0;
    int priceDecimals = 2;

    static LocalTouchOptions fromSettings(bool processButton, int qtyDecimals, int priceDecimals);
};

// One step of a process product in the process dialog.
struct ProcessStep {
    int pkno = 0;
    QString mkno, mkname, mkspec;
    bool chosen = false;
};
// What the process dialog is handed and hands back: the chosen steps with their
// specifications, whether the clerk confirmed, the product's quantity and price,
// and the second- and third-level lists.
struct ProcessChoice {
    QString goodno;
    QVector<ProcessStep> steps;
    bool confirmed = false;
    Decimal qty;
    Decimal amount;
    QString pklist2, pklist3;
};
using ProcessDialog = std::function<void(ProcessChoice&)>;

// The settings of the server goods button.
struct ServerTouchOptions {
    QChar priceMode = '0';      // 4/79, the modes of the touch goods button
    bool dealerLevels = true;   // 1/274 not "0"
    bool standardCost = false;  // 1/328 "0"
    int priceDecimals = 2;
    int amountDecimals = 0;
    QDate today;

    static ServerTouchOptions fromSettings(int priceDecimals, int amountDecimals);
};

struct GoodsTouchResult {
    bool touched = false;     // the code was not blank: the totals and displays follow
    int lineIndex = -1;       // the goods' line in the order, -1 when none was added or raised
    QString warning;          // the safety-stock warning, shown first
    QString message;          // what the clerk is told at the end, empty when nothing
    bool lineAction = false;  // the goods asks for the host's line action
    QString photo;            // the goods' photo path, for a host that shows it
    bool process = false;     // a process product was added with its steps
    bool failed = false;      // a server read failed: the touch ends with the message
};

// The number read at the front of a text: leading blanks skipped, reading stops at
// the first character that cannot belong to a number; nothing readable gives 0.
Decimal leadingNumber(const QString& text);

// Whether a promotion row runs at a moment: its days include the date and its daily
// window, as "HH:MM" texts, includes the time to the minute, both ends included.
// A window ending before it begins never runs.
bool promotionRuns(const QVariantMap& row, const QDateTime& at);

GoodsTouchResult touchGoods(db::Database& db, Order& order, const QString& code, const QString& customer,
                            const GoodsTouchOptions& options, const AddOnAsk& addOn = {});

// A touch on the local goods button or the process-product button: the goods by
// number or barcode, priced by the button's price mode for dealer levels 0 to 5,
// appended or raised; a process product opens the process dialog and is added with
// its chosen steps as attached lines of one group, the order renumbered after. A
// cancelled dialog leaves everything as it was (the result is not touched).
// A touch on the server goods button: the masters read from the server's tables,
// every touch appending a line with its stored amount, an assembled product always
// expanded. A failed read ends the touch with its message, keeping what was appended.
GoodsTouchResult touchServerGoods(Order& order, const QString& code, const QString& customer, const ServerTouchOptions& options);

GoodsTouchResult touchLocalGoods(db::Database& db, Order& order, const QString& code, const QString& customer,
                                 const LocalTouchOptions& options, const ProcessDialog& process = {});

}  // namespace zv::orderentry
