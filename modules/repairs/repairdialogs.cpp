/*
 * Builds the small modal windows that fill a repair order's current line and header, and registers
 * them by name. The rate dialogs, the cost window and the multiplying quantity are declared here;
 * the others come from shared goods line helpers that are given this module's names, captions and
 * line view. A window finds its line through the current data session and some inputs through
 * program variables, so the caller must set both before opening it. Results go back as an answer
 * text that the caller parses, while the list price is written straight into the line.
 */
#include "repairdialogs.h"

#include "repaircontext.h"
#include "repairlines.h"

#include "modules/goodslines/linedialogs.h"
#include "modules/goodslines/linerules.h"

#include "framework/document/docparts.h"
#include "framework/controls/pickers.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "services/numerals.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

namespace zv::repairs {

namespace {

// Keeps the value a Decimal inside the variant, so it reaches the cursor without passing through
// text or a double.
QVariant dialogDecimal(const Decimal& d) { return QVariant::fromValue(d); }

// getprice and getcost: a base, a rate in percent and the value at that rate. The
// base box of getprice is the line's list price itself; that of getcost a copy of
// the goods' cost.
fw::DialogSpec rateDialog(bool price) {
    const int p = sysmark::priceDecimals().toInt();
    db::DataSession& session = Runtime::instance().currentSession();
    // The list price is read while the dialog is being built, before anything can be typed,
    // because the quit action needs the value from before. With no current line it stays an
    // invalid variant, and keepListPrice then finds no line to write either.
    const db::Cursor* line = session.cursor(kLinesView);
    const QVariant listPrice = line && !line->eof() ? line->value("saleprice2") : QVariant();
    fw::DialogBox base{.name = "Text1", .caption = QStringLiteral("售        價"), .source = QString(kLinesView) + ".saleprice2"};
    if (!price) {
        // The goods are found by lcGoodno, which the caller sets before opening getcost. The
        // setting picks the field: "0" offers scost, another value cost. A code without a goods
        // record gives an empty list, and the base starts at 0.
        const QVariantList cost =
            fw::recordFields(*Runtime::instance().database(), "goods", {"goodno"}, {env().text("lcGoodno").trimmed()},
                             {sysmark::costOfferedByCost() == "0" ? "scost" : "cost"});
        base = {.name = "Text1",
                .caption = QStringLiteral("成        本"),
                .value = (cost.isEmpty() ? Decimal(0) : cost[0].value<Decimal>()).toString(p),
                .number = true};
    }
    auto computed = [p](const fw::DeclaredDialog& d) { return atRate(d.number("Text1"), d.number("Text2"), p); };
    // The list price typed is the line's: kept with the price it gave, put back by a cancel.
    auto keepListPrice = [price](fw::DeclaredDialog& d, const QVariant& v) {
        // For getcost the cursor is null by choice, so its confirm and quit leave the line's list
        // price alone.
        if (db::Cursor* l = price ? d.session().cursor(kLinesView) : nullptr; l && !l->eof()) l->setValue("saleprice2", v);
    };
    // The calculate button only previews the result in Text3. Confirm works it out again from the
    // two typed boxes, so the answer is right even when the preview was not pressed or is stale.
    return {
        .name = price ? "getprice" : "getcost",
        .caption = QStringLiteral("輸入折數"),
        .boxes = {base,
                  {.name = "Text2",
                   .caption = QStringLiteral("折        數"),
                   .unit = QStringLiteral("％"),
                   .row = 1,
                   .value = Decimal(0).toString(2),
                   .number = true},
                  {.name = "Text3",
                   .caption = price ? QStringLiteral("單位售價") : QStringLiteral("單位成本"),
                   .row = 2,
                   .number = true,
                   .shownOnly = true}},
        .buttons = {{.name = "Command3",
                     .caption = QStringLiteral("試算"),
                     .action = [computed, p](fw::DeclaredDialog& d) { d.setText("Text3", computed(d).toString(p)); }}},
        .answer = QString(),
        .confirm =
            [computed, keepListPrice](fw::DeclaredDialog& d) {
                keepListPrice(d, dialogDecimal(d.number("Text1")));
                d.answerWith(rateAnswerText({computed(d), d.number("Text2")}));
            },
        .quit =
            [keepListPrice, listPrice](fw::DeclaredDialog& d) {
                keepListPrice(d, listPrice);
                d.answerWith(QString());
            },
    };
}

// getrvcost: the line's cost, typed only while the caller adds or edits; a masked
// cost is shown in its code and never typed.
std::unique_ptr<fw::PickWindow> makeCostWindow(const QVariantList& args, QWidget* parent) {
    purchasing::LineFieldDialog d{"getrvcost", QStringLiteral("成本輸入視窗"), QStringLiteral("單位成本"),
                                  QString(kLinesView) + ".cost"};
    // The second argument says that the cost is masked; when it is absent the value reads as false
    // and the plain cost field is shown.
    if (args.value(1).toBool()) {
        const db::Cursor* line = Runtime::instance().currentSession().cursor(kLinesView);
        d.shownText =
            line && !line->eof() ? ntop(line->decimal("cost"), sysmark::costCode(), sysmark::priceDecimals()) : QString("");
    }
    return fw::makeDialog(purchasing::lineFieldDialog(d, args.value(0).toInt()), parent);
}

// getoqtyw: the quantity as the product of up to five factors, each labelled and
// given its decimals by settings string 3; a factor without a label is hidden and
// counts as 1.
fw::DialogSpec multiplyingQuantity(const QVariantList& args) {
    const purchasing::QuantityRequest r = purchasing::readQuantityRequest(args.value(0).toString());
    const int q = sysmark::quantityDecimals().toInt();
    struct Factor {
        Decimal value;
        int labelAt, decimalsAt, width;
    };
    // The row order fixes the box names Text1 to Text5 on which the product and the answer rely.
    // In the settings string a label takes four characters and its decimals digit follows: the
    // first label is at 2 to 5, its digit at 6, and the next label starts at 7.
    const Factor factors[] = {{r.packing.pquan1, 2, 6, 10},
                              {r.packing.pquan2, 7, 11, 10},
                              {r.packing.pqty1, 12, 16, 13},
                              {r.packing.pqty2, 17, 21, 13},
                              {r.packing.pqty4, 22, 26, 13}};
    QVector<fw::DialogBox> boxes;
    QVector<int> decimals;
    int column = 0;
    // A factor without a label still gets its box and its decimals entry, so the numbering never
    // shifts. Only labelled ones move the column on: with labels for factors 1 and 3 alone, Text1
    // stands in column 0 and Text3 in column 1.
    for (const Factor& fa : factors) {
        const QString label = getNmark("3", fa.labelAt, 4).trimmed();
        const int d = getNmark("3", fa.decimalsAt, 1).toInt();
        decimals << d;
        boxes.push_back({.name = QString("Text%1").arg(boxes.size() + 1),
                         .caption = column > 0 && !label.isEmpty() ? QStringLiteral("ｘ ") + label : label,
                         .column = column,
                         .value = (label.isEmpty() ? Decimal(1) : fa.value).toString(d),
                         .number = true,
                         .inputOnly = true,
                         .hidden = label.isEmpty(),
                         .maxLength = fa.width});
        if (!label.isEmpty()) ++column;
    }
    boxes.push_back({.name = "Text6", .caption = "=", .column = column, .number = true, .shownOnly = true});
    // Hidden boxes hold 1 and so do not alter the product. Rounding comes once, at the end: 2 by
    // 1.5 by 3 gives 9, whatever the quantity decimals.
    auto product = [q](const fw::DeclaredDialog& d) {
        Decimal p(1);
        for (int i = 1; i <= 5; ++i) p = p * d.number(QString("Text%1").arg(i));
        return p.round(q);
    };
    auto figure = [](const Decimal& v, int width, int d) { return v.round(d).toString(d).rightJustified(width); };
    return {
        .name = "getoqtyw",
        .caption = QStringLiteral("出貨數量計算"),
        .input = r.mode == fw::kAdding || r.mode == fw::kEditing,
        .boxes = boxes,
        .buttons = {{.name = "Command3",
                     .caption = QStringLiteral("計算"),
                     .action = [product, q](fw::DeclaredDialog& d) { d.setText("Text6", product(d).toString(q)); },
                     .inputOnly = true}},
        .answer = " N",
        .confirm =
            [product, figure, q, decimals](fw::DeclaredDialog& d) {
                // The answer is read by position, and its order is not that of the boxes: "Y", the
                // product, factors 3, 4 and 5 in 13 characters each, then factors 1 and 2 in 10
                // each, 73 characters when each figure fits. Another order or width here must be
                // matched where the answer is taken apart.
                d.answerWith("Y" + figure(product(d), 13, q) + figure(d.number("Text3"), 13, decimals[2]) +
                             figure(d.number("Text4"), 13, decimals[3]) + figure(d.number("Text5"), 13, decimals[4]) +
                             figure(d.number("Text1"), 10, decimals[0]) + figure(d.number("Text2"), 10, decimals[1]));
            },
        .confirmInputOnly = true,
    };
}

fw::ColumnSpec col(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return fw::gridColumn(field, caption, width, decimalsAt);
}

}  // namespace

void registerRepairDialogs() {
    fw::registerDialog("getprice", [](const QVariantList&) { return rateDialog(true); });
    fw::registerDialog("getcost", [](const QVariantList&) { return rateDialog(false); });
    fw::registerPicker("getrvcost", &makeCostWindow);
    purchasing::registerRateDialog("getdiscrate", QStringLiteral("請輸入折數"), QStringLiteral("折數"), "100.00");
    purchasing::registerRemarkDialog("outrvrem", kLinesView);
    purchasing::registerTaxRateDialog("getotax");
    purchasing::registerQuantityDialog("getoqty", QStringLiteral("出貨數量計算"));
    fw::registerDialog("getoqtyw", &multiplyingQuantity);
    purchasing::registerGoodsSearch("getgoods");
    purchasing::registerGoodsTakeOver("orvgoodadd",
                                      {QStringLiteral("本次出貨數"), QStringLiteral("進廠維修檔"), QStringLiteral("進廠日期從"),
                                       [](const QString& fromCode, const QString& toCode, const QDate& from, const QDate& to) {
                                           // The customer is read when the search runs, not when
                                           // the window is registered, so it is the one batchAdd
                                           // put into cCtmtemp for the order on screen.
                                           return repairedGoods(*Runtime::instance().database(), env().text("cCtmtemp").trimmed(),
                                                                fromCode, toCode, from, to);
                                       }});
    fw::registerResultList(
        {.name = "lookprice",
         .caption = QStringLiteral("最近進廠單價"),
         .columns = {col("tradedate", QStringLiteral("進廠日期")), col("tradeno", QStringLiteral("進廠單號")),
                     col("ctmno", QStringLiteral("車主/客戶代號")), col("ctmname", QStringLiteral("車主名稱"), 24),
                     col("saleprice", QStringLiteral("售    價"), 12, 251)},
         .quitAnswer = "NOSHOW"});
}

}  // namespace zv::repairs
