#pragma once
// The open order of the touch screen: its header and lines as the buttons change
// them. The buttons only change this buffer; saving it is the host's.
#include "services/decimal.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

namespace zv::orderentry {

struct OrderLine {
    int lineNo = 0;
    int pkno = 0;
    int bpkno = 0;
    QString goodno;
    QString goodname2;
    Decimal tradeqty;
    Decimal tradeqty2;
    Decimal saleprice;
    Decimal saleprice2;
    Decimal listprice;
    Decimal cost;
    Decimal gamount;
    Decimal stax;      // special tax per unit
    Decimal discrate;  // per cent of the price charged
    QString rem;
    QString okind;    // blank main line, "附" attached, "促" promotion, "折" discount, "刪" cancelled
    QString gnote15;  // a component's quantity per product unit, or "Y" once a promotion counted the line
    QString prodno;   // the assembled product a component line belongs to
    QString gnote2;
    int prtmark = 0;
    QString tsmno;
    int tskno = 0;
    int tsgno = 0;
    QString mkdname;
    bool notdis = false;
    bool nosmark = false;
    // The chosen options: size key and names, seasoning (or taste) codes, names and
    // add-on, set-meal codes, names and add-on.
    QString smemo, sizerem;
    QString omemo, orem;
    Decimal oaddpri;
    QString pmemo, pgrem;
    Decimal paddpri;
    QString pklist1, pklist2, pklist3;  // the process steps chosen at levels 1 to 3
    bool deleted = false;               // kept in the buffer, left out of every scan and sum
};

struct OrderHeader {
    QString tradeno;  // the order's number, given when it is first stored
    QDate tradedate;
    QString ctmno;
    QString deskno;
    int imaxno = 0;  // last line key given; only grows
    int bmaxno = 0;  // last group key given; only grows
    Decimal taxrate;
    Decimal taxamount;   // the amount bearing tax on the invoice
    Decimal taxamount0;  // its zero-rated part
    Decimal amount;
    Decimal tax;
};

// What a goods touch adds: one main line of quantity 1 at a unit price.
struct NewLine {
    QString goodno;
    QString goodname;
    Decimal price;
    Decimal cost;
    QString tsmno;
    int tskno = 0;
    int tsgno = 0;
    bool notdis = false;
    bool nosmark = false;
    QString rem;
};

// The words of the line kinds and of the service-charge line: Chinese, or the
// program's own English words when the English texts are on (setting 0/97 "!").
struct KindWords {
    QString attached = QStringLiteral("附");
    QString discount = QStringLiteral("折");
    QString service = QStringLiteral("服務費");
    static KindWords fromSettings();
};

class Order {
public:
    explicit Order(int amountDecimals = 0) : amountDecimals_(amountDecimals) {}

    const OrderHeader& header() const { return header_; }
    OrderHeader& header() { return header_; }
    const QVector<OrderLine>& lines() const { return lines_; }
    int amountDecimals() const { return amountDecimals_; }

    // The highest display number of the live lines, 0 when there are none.
    int lastLineNo() const;
    // Appends a line exactly as given, its keys and display number set (a stored
    // order read back, a component numbered by its key); returns its index.
    int putLine(const OrderLine& l);
    // The line of that key among the live lines, -1 when none.
    int indexOfKey(int pkno) const;
    // The index of the live line shown last, -1 when there is none.
    int lastLineIndex() const;

    // Appends a goods line of quantity 1 with the next line key and display order,
    // without a group key; returns its index.
    int addGoodsLine(const NewLine& n);
    // Appends a line as it stands, at the next display order; a line key of 0 takes
    // the next one. Returns its index.
    int appendLine(OrderLine l);
    void raiseQuantity(int lineIndex, const Decimal& by);
    OrderLine& line(int lineIndex) { return lines_[lineIndex]; }
    // Takes a line out of the order; it stays in the buffer as a deleted line.
    void removeLine(int lineIndex) { lines_[lineIndex].deleted = true; }

    // A line's amount: quantity times unit price, rounded to the amount decimals.
    Decimal lineAmount(const OrderLine& l) const;
    // The sum of the live lines' amounts, cancelled lines left out.
    Decimal total() const;
    // The same sum over the live lines of one kind.
    Decimal totalOfKind(const QString& okind) const;
    // The quantity of the live, not cancelled lines.
    Decimal quantity() const;
    // The quantity of the items ordered: each line's rounded to a whole number, leaving
    // out discount lines, the service charge and attached lines (names beginning "-").
    Decimal itemQuantity(const KindWords& words = KindWords()) const;
    int liveLineCount() const;

private:
    bool counts(const OrderLine& l) const { return !l.deleted && l.okind != QStringLiteral("刪"); }

    OrderHeader header_;
    QVector<OrderLine> lines_;
    int amountDecimals_;
};

// The host's decimals of quantities, prices and amounts.
inline constexpr int kQtyDecimals = 0;
inline constexpr int kPriceDecimals = 2;
inline constexpr int kAmountDecimals = 0;

// The tax of an amount on an invoice that shows it apart ("三聯", or "Plus_tax" in
// the English texts), at a rate in per cent; other invoices carry the tax inside the
// amount and give nothing here.
Decimal invoiceTax(const Decimal& amount, const Decimal& rate, const QString& invoiceKind);
bool showsTaxApart(const QString& invoiceKind);

// The order grid's model over the live lines of an order.
class OrderModel : public QAbstractTableModel {
public:
    // The remark shows what the touches added to a line: its options, tastes or process steps.
    enum Column { LineNo, Name, Remark, Qty, Price, Amount, Kind, ColumnCount };

    OrderModel(Order& order, int qtyDecimals, int priceDecimals, QObject* parent = nullptr);
    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return ColumnCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // The order changed: show it again.
    void reload();
    // The grid row of the line at that index of the order, or -1 for a hidden line.
    int rowOfLine(int lineIndex) const;
    // The order line index shown in a grid row, or -1.
    int lineOfRow(int row) const { return rows_.value(row, -1); }

private:
    Order& order_;
    QVector<int> rows_;  // order line index of each grid row
    int qtyDecimals_;
    int priceDecimals_;
};

}  // namespace zv::orderentry
