/*
 * Turns a touch on a menu button into order lines. touchMenuGoods keeps a copy of the order, lets
 * addMenuGoods do the work and restores the copy if a server read fails. addMenuGoods reads the
 * item and its prices, runs the option step, appends the main line, applies the promotions to it,
 * and only then appends the detail lines under the same group key. The order of these steps
 * matters, because the promotions need the main line in place and may still have it removed.
 */
#include "menutouch.h"

#include "menudata.h"
#include "menupromotions.h"
#include "options.h"
#include "secondscreen.h"
#include "services/settingnames.h"
#include "services/settings.h"

namespace zv::orderentry {

namespace {

Decimal menuDecimal(const Row& r, const QString& f) { return r.value(f).value<Decimal>(); }
int menuNumber(const Row& r, const QString& f) { return int(menuDecimal(r, f).toInt64()); }

// The remark of a menu line: the size names, then "/" and the seasoning names.
QString menuRemark(const Selection& s) {
    // With seasonings but no size the remark begins with the slash.
    const QString size = s.lcSmemon.trimmed(), seasonings = s.lcOmemon.trimmed();
    return seasonings.isEmpty() ? size : size + "/" + seasonings;
}

// The touch's steps; `early` stays true while the reads of the menu item and its
// category run, whose failure has a message of its own.
void addMenuGoods(const TableSource& src, Order& order, const MenuGoodsTouch& t, const QDateTime& now, QWidget* parent,
                  MenuTouchResult& out, bool& early) {
    const QString name = t.goodname.trimmed();
    // A button without a name does nothing: the result stays at its defaults, with no message.
    if (name.isEmpty()) return;
    const QString tsmno = t.tsmno.left(10).trimmed();
    const auto item = src.first("tsmmg", {{"tsmno", tsmno}, {"kpkno", t.kpkno}, {"pkno", t.pkno}});
    // Without a menu row all flags read as 0, so the item is neither stopped nor a set meal and is
    // still sold.
    auto flag = [&](const char* f) { return item ? menuNumber(*item, f) : 0; };
    if (flag("stopmark") == 1) {
        out.message = QStringLiteral("S 此商品已停售");
        return;
    }
    OptionStepInput in;
    in.keys = {tsmno, t.kpkno, t.pkno, "0"};
    in.setMeal = flag("pakmark") == 1;
    in.sizeqty = flag("sizeqty");
    in.pakqty = flag("pakqty");
    in.tstqty = flag("tstqty");
    // The category's tstqty is used only when the item's own is 0, and podatatype changes along
    // with it so that the keys match the source.
    if (in.tstqty == 0)
        if (const auto category = src.first("tsmmk", {{"tsmno", tsmno}, {"pkno", t.kpkno}})) {
            in.tstqty = menuNumber(*category, "tstqty");
            in.keys.podatatype = "1";
        }
    early = false;
    const QString goodno = t.goodno.trimmed();
    const auto goods = src.first("goods", {{"goodno", goodno}});
    const Decimal list = goods ? menuDecimal(*goods, "listprice") : Decimal();
    // This goods cost survives only when there is no menu row; otherwise the menu item's cost
    // replaces it after the option step.
    Decimal cost = goods ? menuDecimal(*goods, sysmark::costOfferedByCost() == "0" ? "scost" : "cost") : Decimal();
    in.basePrice = t.pprice > Decimal() ? t.pprice : list;

    OptionStepResult options = runOptionStep(src, in, parent);
    // No line or key has been created yet, so giving up leaves the order as it was.
    if (options.gaveUp) return;
    const Selection& sel = options.selection;
    if (item) cost = menuDecimal(*item, "cost");

    OrderLine main;
    // The bpkno drawn next is the touch's group key: the detail lines take it over, and
    // amountPromotion uses it to leave this touch out of its sum.
    main.pkno = ++order.header().imaxno;
    main.bpkno = ++order.header().bmaxno;
    main.goodno = goodno;
    main.goodname2 = name;
    main.tradeqty = 1;
    main.saleprice2 = options.basePrice;
    // saleprice2 keeps the price without surcharges, from which a promotion later rebuilds
    // saleprice. A base of 60 with surcharges of 5 and 10 gives 75.
    main.saleprice = options.basePrice + sel.lnOaddprice + sel.lnPaddprice;
    main.cost = cost;
    main.smemo = sel.lcSmemo;
    main.sizerem = sel.lcSmemon;
    main.omemo = sel.lcOmemo;
    main.orem = sel.lcOmemon;
    main.oaddpri = sel.lnOaddprice;
    main.pmemo = sel.lcPmemo;
    main.pgrem = sel.lcPmemon;
    main.paddpri = sel.lnPaddprice;
    main.rem = menuRemark(sel);
    main.tsmno = tsmno;
    main.tskno = t.kpkno;
    main.tsgno = t.pkno;
    main.notdis = sysmark::menuNoDiscount() == "1" && flag("notdis") == 1;
    main.nosmark = flag("nosmark") == 1;
    // The rate is a percentage to pay, surcharges included: 75 at 90 becomes 67.5. A zero rate
    // means no discount, not a free item.
    if (sysmark::customerDiscount() == "1" && !main.notdis)
        if (const auto c = src.first("ctm", {{"ctmno", t.customer.trimmed()}}); c && !t.customer.trimmed().isEmpty())
            if (const Decimal rate = menuDecimal(*c, "discrate"); !rate.isZero())
                main.saleprice = (main.saleprice * rate).divide(100, kPriceDecimals);
    out.mainLine = order.appendLine(main);
    const bool details = secondScreenDetails();
    if (details) appendSecondScreenLine(src.db, order.lines()[out.mainLine], name);

    // Runs before the detail lines are added, since they carry the same tsmno and tsgno and could
    // otherwise be counted towards an offer.
    MenuTouch touch{out.mainLine, tsmno, t.pkno, name, main.bpkno, sel.lnOaddprice, sel.lnPaddprice, sel.lcSmemon};
    const Refusal refusal = applyMenuPromotions(src, order, touch, PromotionSwitches::fromSettings(), now, parent);
    if (refusal != Refusal::None) {
        out.message =
            refusal == Refusal::LimitedSale ? QStringLiteral("S 此商品為限時銷售") : QStringLiteral("S 此商品為限時促銷");
        // With the main line taken back, mainLine is cleared too, so the caller gets no index to a
        // refused line.
        order.removeLine(out.mainLine);
        out.mainLine = -1;
        return;
    }
    // Each pending line is copied and given the main line's group and menu keys before it joins
    // the order.
    for (OrderLine l : options.pending) {
        l.bpkno = main.bpkno;
        l.tsmno = tsmno;
        l.tskno = t.kpkno;
        l.tsgno = t.pkno;
        out.lineIndex = order.appendLine(l);
        if (details) appendSecondScreenLine(src.db, order.lines()[out.lineIndex], l.goodname2);
    }
    out.added = true;
    out.keypad = flag("kbmark") == 1;
    // The last line of the order is current, or the main line when the keypad follows.
    if (out.keypad) out.lineIndex = out.mainLine;
    else
        for (int i = int(order.lines().size()) - 1; i >= 0; --i)
            if (!order.lines()[i].deleted) {
                // This can be an add-on line from a promotion when the touch brought no detail
                // lines.
                out.lineIndex = i;
                break;
            }
}

}  // namespace

MenuTouchResult touchMenuGoods(const TableSource& src, Order& order, const MenuGoodsTouch& t, const QDateTime& now,
                               QWidget* parent) {
    MenuTouchResult out;
    bool early = true;
    // A read that fails part-way leaves the order as it was before the touch: a main
    // line without its options or detail lines would be charged wrongly.
    const Order before = order;
    try {
        addMenuGoods(src, order, t, now, parent, out, early);
    } catch (const ServerReadError&) {
        order = before;
        // Indexes set before the failure would point at lines the restored order no longer has, so
        // the whole result is reset first.
        out = {};
        out.failed = true;
        out.message = early ? QStringLiteral("S 通道無法建立,請重新進入系統") : QStringLiteral("S 無法建立通道,請重新進入系統");
    }
    return out;
}

}  // namespace zv::orderentry
