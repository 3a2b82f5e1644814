#pragma once
// The promotions of a menu goods item, applied to the main line of a touch: the
// time-limited sale, the timed, quantity, amount and matching promotions, and the
// add-on and offer dialogs they open.
#include "order.h"
#include "serverdata.h"
#include "services/db/database.h"

#include <QDateTime>
#include <QDialog>
#include <QVariantMap>

class QSpinBox;
class QTableWidget;

namespace zv::orderentry {

// What the add-on dialog is offered and hands back.
struct AddOnOffer {
    Decimal lnMaxqty;      // the largest add-on quantity offered
    Decimal lnTot_tsqty;   // the quantity counted towards the offer
    QString lcMgoodname2;  // the touched item's name
    QString lcRet_goodno, lcRet_goodname;
    Decimal lnRet_listprice, lnRet_gcost;
    Decimal lnPromprice, lnPromdis, lnSelqty, lnSelqty2;
    int lnRet_gqty = 1;  // the quantity taken
    int lnRet_ok = 0;    // 1: the add-on is taken
};

// The add-on dialog: the offered item and the quantity to take.
class AddOnDialog : public QDialog {
    Q_OBJECT
public:
    AddOnDialog(AddOnOffer& offer, QWidget* parent = nullptr);
    QSpinBox* quantity() const { return qty_; }

private:
    AddOnOffer& offer_;
    QSpinBox* qty_;
};

// One row of a matching offer as the offer dialog shows it.
struct OfferRow {
    QString tsmno2;
    int gpkno2 = 0;
    QString goodname2, mkdname;
    Decimal saleprice, promprice, selqty;
    bool chkmark = false;
};

// The offer dialog of a matching promotion: each paired item ticked or not, with its quantity.
class OfferDialog : public QDialog {
    Q_OBJECT
public:
    OfferDialog(QVector<OfferRow>& rows, const QString& touchedName, QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }

private:
    QVector<OfferRow>& rows_;
    QTableWidget* table_;
};

// Which kinds run (settings 8/362 to 8/366).
struct PromotionSwitches {
    bool limitedSale = false, timed = false, quantity = false, amount = false, matching = false;
    bool secondScreenLines = false;  // the main line's and add-ons' rows of scr2_datai follow
    static PromotionSwitches fromSettings();
};

// The touch the promotions work on.
struct MenuTouch {
    int mainLine = -1;  // index of the main line in the order
    QString tsmno;
    int gpkno = 0;
    QString goodname;
    int group = 0;  // the touch's group key
    Decimal oaddpri, paddpri;
    QString sizeName;  // the chosen size's name
};

enum class Refusal { None, LimitedSale, Timed };

// Whether a promotion row applies on a day by its weekday and holiday marks.
bool dayRuleApplies(const QVariantMap& row, const QDate& day, bool holiday, bool timedKind);

// Applies the switched-on kinds in their order at the moment `now`. A refused item
// gets no quantity, amount or matching promotion: its main line goes, and nothing may
// be earned by it.
Refusal applyMenuPromotions(const TableSource& src, Order& order, const MenuTouch& touch, const PromotionSwitches& on,
                            const QDateTime& now, QWidget* parent);

}  // namespace zv::orderentry
