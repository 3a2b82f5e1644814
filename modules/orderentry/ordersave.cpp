#include "ordersave.h"

#include "services/numbering.h"

#include <QSet>

#include <functional>

namespace zv::orderentry {

namespace {

QVariant toVariant(const QString& v) { return v; }
QVariant toVariant(int v) { return v; }
QVariant toVariant(bool v) { return v ? 1 : 0; }
QVariant toVariant(const Decimal& v) { return QVariant::fromValue(v); }
QVariant toVariant(const QDate& v) { return v; }
void fromVariant(const QVariant& v, QString& out) { out = v.toString(); }
void fromVariant(const QVariant& v, int& out) { out = v.canConvert<Decimal>() ? int(v.value<Decimal>().toInt64()) : v.toInt(); }
void fromVariant(const QVariant& v, bool& out) { out = v.value<Decimal>() != 0; }
void fromVariant(const QVariant& v, Decimal& out) { out = v.value<Decimal>(); }
void fromVariant(const QVariant& v, QDate& out) { out = v.toDate(); }

// One stored field of a record and the member that holds it in memory.
template <class Record>
struct Field {
    const char* name;
    std::function<QVariant(const Record&)> get;
    std::function<void(Record&, const QVariant&)> set;
};

template <class Record, class T>
Field<Record> field(const char* name, T Record::*member) {
    return {name, [member](const Record& r) { return toVariant(r.*member); },
            [member](Record& r, const QVariant& v) { fromVariant(v, r.*member); }};
}

const QVector<Field<OrderHeader>>& headerFields() {
    using H = OrderHeader;
    static const QVector<Field<H>> f = {
        field("tradeno", &H::tradeno),
        field("tradedate", &H::tradedate),
        field("ctmno", &H::ctmno),
        field("deskno", &H::deskno),
        field("imaxno", &H::imaxno),
        field("bmaxno", &H::bmaxno),
        field("taxrate", &H::taxrate),
        field("taxamount", &H::taxamount),
        field("taxamount0", &H::taxamount0),
        field("amount", &H::amount),
        field("tax", &H::tax),
    };
    return f;
}

const QVector<Field<OrderLine>>& lineFields() {
    using L = OrderLine;
    static const QVector<Field<L>> f = {
        field("line_no", &L::lineNo),
        field("pkno", &L::pkno),
        field("bpkno", &L::bpkno),
        field("goodno", &L::goodno),
        field("goodname2", &L::goodname2),
        field("tradeqty", &L::tradeqty),
        field("tradeqty2", &L::tradeqty2),
        field("saleprice", &L::saleprice),
        field("saleprice2", &L::saleprice2),
        field("listprice", &L::listprice),
        field("cost", &L::cost),
        field("gamount", &L::gamount),
        field("stax", &L::stax),
        field("discrate", &L::discrate),
        field("okind", &L::okind),
        field("rem", &L::rem),
        field("gnote15", &L::gnote15),
        field("prodno", &L::prodno),
        field("gnote2", &L::gnote2),
        field("prtmark", &L::prtmark),
        field("tsmno", &L::tsmno),
        field("tskno", &L::tskno),
        field("tsgno", &L::tsgno),
        field("mkdname", &L::mkdname),
        field("notdis", &L::notdis),
        field("nosmark", &L::nosmark),
        field("smemo", &L::smemo),
        field("sizerem", &L::sizerem),
        field("omemo", &L::omemo),
        field("orem", &L::orem),
        field("oaddpri", &L::oaddpri),
        field("pmemo", &L::pmemo),
        field("pgrem", &L::pgrem),
        field("paddpri", &L::paddpri),
        field("pklist1", &L::pklist1),
        field("pklist2", &L::pklist2),
        field("pklist3", &L::pklist3),
    };
    return f;
}

template <class Record>
void write(db::Cursor& c, const Record& r, const QVector<Field<Record>>& fields) {
    for (const auto& f : fields) c.setValue(f.name, f.get(r));
}

template <class Record>
Record read(const db::Cursor& c, const QVector<Field<Record>>& fields) {
    Record r;
    for (const auto& f : fields) f.set(r, c.value(f.name));
    return r;
}

std::unique_ptr<db::Cursor> openView(db::Database& db, const QString& view, const QString& tradeno) {
    const db::Catalog& catalog = db::Catalog::global();
    const db::ViewDef* v = catalog.view(view);
    if (!v) throw db::SchemaError("no declaration of view " + view);
    auto c = std::make_unique<db::Cursor>(view, db, *v, *catalog.table(v->table));
    c->setParameter(tradeno);
    if (!tradeno.isEmpty()) c->requery();
    return c;
}

}  // namespace

db::SaveOutcome saveOrder(db::Database& db, Order& order) {
    OrderHeader& h = order.header();
    auto header = openView(db, "outp_v", h.tradeno);
    auto lines = openView(db, "opitem_v", h.tradeno);
    if (header->count() == 0) header->append();
    header->goTop();
    write(*header, h, headerFields());

    // The stored lines the order still has are written over, the others deleted;
    // the order's new lines are appended.
    QSet<int> stored;
    for (lines->goTop(); !lines->eof();) {
        const int pkno = int(lines->integer("pkno"));
        const int i = order.indexOfKey(pkno);
        if (i < 0) {
            lines->deleteRow();
            continue;
        }
        stored.insert(pkno);
        write(*lines, order.lines()[i], lineFields());
        lines->skip();
    }
    for (const OrderLine& l : order.lines())
        if (!l.deleted && !stored.contains(l.pkno)) {
            lines->append();
            write(*lines, l, lineFields());
        }

    db::SaveHooks hooks;
    hooks.number = [](db::SaveContext&) { return getbotno("tsseqno", "outpseqno", "T", kTake, {}, "outp", "tradeno"); };
    db::DocumentSave save(db, *header, hooks);
    save.key = "tradeno";
    save.addLines(*lines);
    const db::SaveOutcome outcome = save.save();
    if (outcome.ok) {
        header->goTop();
        h.tradeno = header->text("tradeno");
        order = *loadOrder(db, h.tradeno, order.amountDecimals());
    }
    return outcome;
}

std::optional<Order> loadOrder(db::Database& db, const QString& tradeno, int amountDecimals) {
    auto header = openView(db, "outp_v", tradeno);
    if (tradeno.isEmpty() || header->count() == 0) return std::nullopt;
    header->goTop();
    Order order(amountDecimals);
    order.header() = read(*header, headerFields());
    auto lines = openView(db, "opitem_v", tradeno);
    for (lines->goTop(); !lines->eof(); lines->skip()) order.putLine(read(*lines, lineFields()));
    return order;
}

}  // namespace zv::orderentry
