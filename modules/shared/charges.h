#pragma once
// Charges of reservations, rentals and returns: the arithmetic of a charge line, the
// totals and tax of a document, its tax kind, tax rate and currency when it starts,
// and the default charge lines a new reservation or rental begins with.
//
// The settings these rules depend on come in as ChargeSettings; the callers read
// them, so nothing here reads a setting itself.
#include "services/db/cursor.h"
#include "services/db/database.h"
#include "services/decimal.h"

#include <QString>
#include <QVector>

namespace zv::reservations {

// Tax kinds (`taxmark`).
enum TaxKind : int { kTaxAdded = 1, kTaxIncluded = 2, kZeroRated = 3 };

struct ChargeSettings {
    int priceDecimals = 4;       // 1/251
    int amountDecimals = 4;      // 1/252
    int rateDecimals = 4;        // 1/254
    bool amountTyped = false;    // 1/264 is "1": a line amount may be typed
    QString taxKind;             // 1/263: "0" tax added, "1" tax included, else zero-rated
    bool customTaxRate = false;  // 1/262 is "!"
    Decimal taxRate = 5;         // 1/258, in percent, read when customTaxRate
    bool taxTyped = false;       // 2/121 is "1": a typed tax other than 0 stays
    QString currency;            // 1/335, the default currency
};

// The tax kind a new document takes.
int defaultTaxKind(const ChargeSettings& s);
// The rate a document stores: the custom rate for tax kind 1 while one is set, else 5.
Decimal taxRateFor(int taxmark, const ChargeSettings& s);
// The currency a new document takes: setting 1/335 unless blank or "000", else "NTD".
QString defaultCurrency(const QString& setting);
// The currency's rate in the currency table, 1 when the code is not on file.
Decimal currencyRateOrOne(db::Database& db, const QString& curtype);

struct Totals {
    Decimal amount;
    Decimal tax;
    Decimal tamount;
};

// Tax and total of a document from its subtotal. Tax kind 1 adds amount × rate / 100
// rounded to the amount decimals, the other kinds none; while taxes may be typed, a
// tax other than 0 that the document holds stays as it is.
Totals documentTotals(const Decimal& amount, int taxmark, const Decimal& currentTax, const ChargeSettings& s);
// A typed total split back into subtotal and tax: for kind 1 amount = total / (1 +
// rate / 100) rounded to the amount decimals and tax the rest; otherwise no tax.
Totals splitTotal(const Decimal& tamount, int taxmark, const ChargeSettings& s);

// The amounts of one charge line.
struct ChargeLine {
    Decimal tradeqty;
    Decimal saleprice2;  // list price
    Decimal discrate;    // percent of the list price
    Decimal saleprice;   // net unit price
    Decimal gamount;     // line amount
};

// Which box of the line was entered.
enum class LineInput { Quantity, ListPrice, Rate, NetPrice, Amount };

// Reservation lines derive the rate from every net price (100 without a list
// price); rental lines derive it only while it is 0 (0 without a list price).
enum class LineRules { Reservation, Rental };

// Quantity × price rounded to the amount decimals.
Decimal lineAmount(const Decimal& quantity, const Decimal& price, int amountDecimals);
// A typed amount divided by the quantity, rounded to the price decimals; 0 for no quantity.
Decimal priceFromAmount(const Decimal& amount, const Decimal& quantity, int priceDecimals);

// Updates the line after one of its boxes was entered. A list price or a rate sets
// the net price while it is 0; a net price derives the rate; a typed amount (only
// while amounts may be typed) derives the net price and then the rate; every other
// entry recomputes the line amount from quantity and net price.
void enterLine(ChargeLine& line, LineInput input, LineRules rules, const ChargeSettings& s);

// A charge item marked as a default (`costi.bmark` 1), in the table's stored order.
struct DefaultItem {
    QString itemno;
    QString unit;
    Decimal amount;
};
QVector<DefaultItem> defaultItems(db::Database& db);

// Appends one line per default item to the new document's lines (quantity 1, list
// and net price the item's amount, rate 100, the amount rounded), numbers them 1, 2,
// 3 ... in line_no and pkno, and sets the header's imaxno to their count. Returns
// the sum of their amounts.
Decimal addDefaultLines(db::Database& db, db::Cursor& header, db::Cursor& lines, const ChargeSettings& s);

// The document's subtotal: the sum of quantity × net price over its lines that are
// not deleted, unrounded. The current line stays current.
Decimal linesAmount(db::Cursor& lines);

// The totals rule written into the header (amount, tax, tamount): the subtotal of
// the lines, the tax of the header's kind and the total. `rounded` writes the
// amount rounded to the amount decimals (New, rent calculation, save); a line edit
// writes it as summed. Tax and total are always rounded. A typed tax is kept only
// while the settings say so.
Totals writeTotals(db::Cursor& header, db::Cursor& lines, const ChargeSettings& s, bool rounded = true);

// The rental's totals rule: the subtotal is the sum of the lines' amounts as they
// stand (not rounded again), then the tax of the header's kind and the total as
// documentTotals gives them, written into the header (amount, tax, tamount).
Totals writeLineAmountTotals(db::Cursor& header, db::Cursor& lines, const ChargeSettings& s);

// The lines a rental save writes: every line kept, in its order, given the
// header's values of `copied`.
void stampLines(const db::Cursor& header, db::Cursor& lines, const QStringList& copied);

// The lines a save writes: those without an item code or with quantity 0 are
// dropped, the rest renumbered line_no 1, 2, 3 ... in their order and given the
// header's values of `copied` (pkno keeps its value).
void prepareSaveLines(const db::Cursor& header, db::Cursor& lines, const QStringList& copied);

// The settings of the charge rules, as settings strings 1 and 2 hold them.
ChargeSettings chargeSettings();

}  // namespace zv::reservations
