/*
 * Holds the lines of an order, numbers and sums them, and presents them as a table. Lines are
 * addressed by their index in lines_; deleted ones keep their place there and are passed over by
 * flag, so an index differs from a line number and from a table row. Amounts are rounded line by
 * line and the totals add those rounded amounts. OrderModel keeps a sorted list of indexes and has
 * to be reloaded when lines are added, deleted or renumbered.
 */
#include "order.h"

#include "services/env.h"
#include "services/settingnames.h"
#include "services/settings.h"

namespace zv::orderentry {

int Order::lastLineNo() const {
    int lastNo = 0;
    for (const OrderLine& o : lines_)
        if (!o.deleted) lastNo = qMax(lastNo, o.lineNo);
    return lastNo;
}

// Stores the line as it is, with the number and key it brings, whereas appendLine assigns them.
int Order::putLine(const OrderLine& l) {
    lines_ << l;
    return int(lines_.size()) - 1;
}

int Order::indexOfKey(int pkno) const {
    for (int i = 0; i < lines_.size(); ++i)
        if (!lines_[i].deleted && lines_[i].pkno == pkno) return i;
    return -1;
}

int Order::lastLineIndex() const {
    int best = -1;
    // On equal line numbers the later entry wins, because of the >=. An order without live lines
    // gives -1.
    for (int i = 0; i < lines_.size(); ++i)
        if (!lines_[i].deleted && (best < 0 || lines_[i].lineNo >= lines_[best].lineNo)) best = i;
    return best;
}

int Order::addGoodsLine(const NewLine& n) {
    OrderLine l;
    l.goodno = n.goodno;
    l.goodname2 = n.goodname;
    l.tradeqty = 1;
    l.saleprice = n.price;
    l.saleprice2 = n.price;
    l.cost = n.cost;
    l.tsmno = n.tsmno;
    l.tskno = n.tskno;
    l.tsgno = n.tsgno;
    l.notdis = n.notdis;
    l.nosmark = n.nosmark;
    l.rem = n.rem;
    return appendLine(l);
}

int Order::appendLine(OrderLine l) {
    // Numbers follow the highest live line: with 1 and 3 live the new line is 4.
    l.lineNo = lastLineNo() + 1;
    // A line that brings a key keeps it; key 0 draws the next one from the header's counter.
    if (l.pkno == 0) l.pkno = ++header_.imaxno;
    lines_ << l;
    return int(lines_.size()) - 1;
}

// The index is not checked and must be that of an existing line. A negative `by` lowers the
// quantity.
void Order::raiseQuantity(int lineIndex, const Decimal& by) { lines_[lineIndex].tradeqty += by; }

Decimal Order::lineAmount(const OrderLine& l) const { return (l.tradeqty * l.saleprice).round(amountDecimals_); }

Decimal Order::total() const {
    Decimal sum;
    for (const OrderLine& l : lines_)
        if (counts(l)) sum += lineAmount(l);
    return sum;
}

Decimal Order::totalOfKind(const QString& okind) const {
    Decimal sum;
    // The kind is compared exactly, blanks included, and deletion is the one other condition,
    // unlike total(), which goes by counts().
    for (const OrderLine& l : lines_)
        if (!l.deleted && l.okind == okind) sum += lineAmount(l);
    return sum;
}

bool showsTaxApart(const QString& invoiceKind) {
    const QString kind = invoiceKind.trimmed();
    return kind == QStringLiteral("三聯") || kind == QStringLiteral("Plus_tax");
}

Decimal invoiceTax(const Decimal& amount, const Decimal& rate, const QString& invoiceKind) {
    if (!showsTaxApart(invoiceKind)) return Decimal();
    // `rate` is a percentage: 1000 at 5 gives 50. Other invoice kinds give zero tax.
    return (amount * rate).divide(100, kAmountDecimals);
}

Decimal Order::quantity() const {
    Decimal sum;
    for (const OrderLine& l : lines_)
        if (counts(l)) sum += l.tradeqty;
    return sum;
}

KindWords KindWords::fromSettings() {
    KindWords w;
    // The default words stay unless the setting is "!". Then each word comes from the environment,
    // or from its English fallback when it is absent or blank.
    if (sysmark::englishTexts() != "!") return w;
    const Environment& e = env();
    auto word = [&e](const char* name, const QString& fallback) {
        return e.exists(name) && !e.text(name).trimmed().isEmpty() ? e.text(name).trimmed() : fallback;
    };
    w.attached = word("_xAttachname", "Attach");
    w.discount = word("_xDiscountname", "dis");
    w.service = word("_xService", "Service");
    return w;
}

// Counts goods and not their extras: discount and attached lines, the service line and names
// starting with "-" are left out. Two set meals with a "-" detail line of 2 count as 2.
Decimal Order::itemQuantity(const KindWords& words) const {
    Decimal sum;
    for (const OrderLine& l : lines_) {
        if (!counts(l) || l.okind.trimmed() == words.discount || l.okind.trimmed() == words.attached) continue;
        const QString name = l.goodname2.trimmed();
        if (name == words.service || name.startsWith('-')) continue;
        // Each quantity is rounded to a whole number before it is added, so fractions do not build
        // up across lines.
        sum += l.tradeqty.round(0);
    }
    return sum.round(kQtyDecimals);
}

int Order::liveLineCount() const {
    int n = 0;
    for (const OrderLine& l : lines_)
        if (counts(l)) ++n;
    return n;
}

OrderModel::OrderModel(Order& order, int qtyDecimals, int priceDecimals, QObject* parent)
    : QAbstractTableModel(parent), order_(order), qtyDecimals_(qtyDecimals), priceDecimals_(priceDecimals) {
    reload();
}

// Rebuilds the row list within a model reset, so that views drop indexes that pointed at the old
// rows.
void OrderModel::reload() {
    beginResetModel();
    rows_.clear();
    const auto& lines = order_.lines();
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].deleted) rows_ << i;
    // The stable sort keeps lines with equal numbers in the order they were stored.
    std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) { return lines[a].lineNo < lines[b].lineNo; });
    endResetModel();
}

int OrderModel::rowOfLine(int lineIndex) const { return int(rows_.indexOf(lineIndex)); }

// A table has no child rows, so a valid parent gives 0.
int OrderModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant OrderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const OrderLine& l = order_.lines()[rows_[index.row()]];
    if (role == Qt::TextAlignmentRole)
        return index.column() >= Qty && index.column() <= Amount ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case LineNo: return l.lineNo;
    case Name: return l.goodname2;
    case Remark: return l.rem;
    case Qty: return l.tradeqty.toString(qtyDecimals_);
    case Price: return l.saleprice.toString(priceDecimals_);
    case Amount: return order_.lineAmount(l).toString();
    case Kind: return l.okind;
    }
    return {};
}

QVariant OrderModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const QStringList captions = {"序", "品名", "備註", "數量", "單價", "金額", "類別"};
    // value() gives an empty text for a section beyond the list. The captions must stay in the
    // column order that data() uses.
    return captions.value(section);
}

}  // namespace zv::orderentry
