#pragma once
// The small modal windows the purchase and return lines are filled with: the goods
// search getgoods1 with its list lookgetg, the on-line goods creation newgoods, the
// packing-quantity dialogs getiqty and getibqty, the price history lookiprice, the
// batch take-over ipgoodadd, the tax-rate dialogs getitax and getibtax, and the line
// remark dialogs inprem and inpbrem. Each works in its caller's data session.
#include "framework/controls/pickparts.h"
#include "framework/document/dialogspec.h"

#include <QString>

#include <QDate>
#include <QStringList>

#include <functional>
#include <memory>

namespace zv::purchasing {

void registerLineDialogs();

// The same dialogs under the names and captions of other documents' lines: the
// goods search (the code chosen in cSelgoodno), the packing-quantity dialog, the
// tax-rate dialog and the remark dialog over `linesView`.rem.
void registerGoodsSearch(const QString& name);
void registerQuantityDialog(const QString& name, const QString& caption);
void registerTaxRateDialog(const QString& name);
// One rate in percent (mask 99999.99, opening at `opening`): "Y" and the rate in 8
// characters with 2 decimals, a single blank when cancelled.
void registerRateDialog(const QString& name, const QString& caption, const QString& label, const QString& opening);
void registerRemarkDialog(const QString& name, const QString& linesView);

// A dialog over one field of the caller's current line (the remark, a cost): its box
// bound to `source`, typed into only while the caller adds or edits; with
// `shownText` a read-only box shows that text instead. "離開" closes it.
struct LineFieldDialog {
    QString name, caption, label, source;
    QString shownText;  // null: the bound box
};
fw::DialogSpec lineFieldDialog(const LineFieldDialog& d, int callerMode);

// The batch take-over of goods into a work cursor (its alias the second argument):
// ticks and quantities over the goods of a code range, with the quantity column
// captioned `quantityCaption`. With `otherSource`, an option takes the goods codes
// it names for the code range and a date range instead of the register's.
struct GoodsTakeOverDialog {
    QString quantityCaption;
    QString otherCaption, dateCaption;
    std::function<QStringList(const QString& fromCode, const QString& toCode, const QDate& from, const QDate& to)> otherSource;
};
void registerGoodsTakeOver(const QString& name, const GoodsTakeOverDialog& d);

}  // namespace zv::purchasing
