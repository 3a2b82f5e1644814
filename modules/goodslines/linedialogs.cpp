/*
 * Builds the modal dialogs and result lists that fill document lines, and registers them with the
 * framework by name. Dialogs whose content is fixed are registered as ready specs; those that
 * depend on the caller are registered as factories that build the spec from the argument list. A
 * result goes back in one of three ways: as an answer text in the formats of linerules, in the
 * variable cSelgoodno, or as rows left in a work cursor of the data session. A handler that opens
 * a cursor of its own also closes it, so the alias is captured by the handlers that need it.
 */
#include "linedialogs.h"

#include "linerules.h"

#include "framework/document/docparts.h"
#include "framework/controls/pickers.h"
#include "framework/windows/criteria.h"
#include "framework/document/savepath.h"
#include "framework/report/reportwindow.h"
#include "framework/controls/guard.h"
#include "framework/controls/pickparts.h"
#include "framework/windows/resultlist.h"
#include "framework/controls/stdforms.h"

#include "services/db/docsave.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/messages.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

namespace zv::purchasing {

namespace {

fw::ColumnSpec col(const QString& field, const QString& caption, int width = 0, int decimalsAt = 0) {
    return {field, caption, width, {}, decimalsAt};
}

// ---------------------------------------------------------------- the dialogs' rules

// Every goods whose fields hold each typed criterion, in code order: one is chosen
// at once, several are listed to choose from.
void chooseGoods(fw::DeclaredDialog& d) {
    // The criteria are collected into one list, and an empty box adds none. With all three boxes
    // empty the search has no condition at all.
    QVector<fw::Match> where;
    const std::pair<const char*, const char*> criteria[] = {{"Text1", "sgoodno"}, {"Text2", "gbarcode"}, {"Text3", "goodname"}};
    for (const auto& [box, field] : criteria)
        if (!d.text(box).isEmpty()) where.push_back({fw::Match::Contains, field, d.text(box)});
    std::unique_ptr<db::Cursor> found = fw::selectRows(
        tempfile("C"),
        {"goods", {"goodno", "goodname", "spec", "supno", "sgoodno", "gbarcode", "quantity"}, {}, where, {"goodno"}});
    // A single hit is written to cSelgoodno straight away and no list appears. With no hit neither
    // branch runs: cSelgoodno keeps what it held, and the dialog still closes with its fixed
    // answer.
    if (found->count() == 1) env().set("cSelgoodno", found->text("goodno"));
    if (found->count() > 1) {
        db::DataSession& s = d.session();
        db::DataSession::SelectGuard guard(s);
        // After the move the session owns the cursor and `found` is empty, so from here on the
        // rows are reached, selected and closed by alias.
        const QString alias = s.add(std::move(found)).alias();
        s.select(alias);
        // The list is not told which rows to show, so they have to be the selected cursor first.
        // It stores the choice itself: lookgetg is registered to write cSelgoodno.
        fw::runResultList("lookgetg", &d);
        s.close(alias);
    }
    d.answerWith(d.spec().answer);
}

// Checks, saves and closes in that order. Each early return leaves the dialog open with the new
// row still in its cursor; only a completed save closes the cursor and answers with the code.
void saveNewGoods(fw::DeclaredDialog& d, const QString& alias) {
    if (!d.commitTyped()) return;
    db::Cursor& g = d.session().at(alias);
    // A goods without a code could never be found again.
    if (g.text("goodno").trimmed().isEmpty()) {
        msgbox(QStringLiteral("S 貨品代號不可空白,請重新輸入"));
        return;
    }
    db::DocumentSave save(d.database(), g, fw::askingClerk());
    // The goods code is the key the record is saved under, which is why a blank one is turned away
    // above.
    save.key = "goodno";
    // A failure keeps what was typed, for another try or a cancel.
    if (!fw::saveOrTell(save, {.failed = QStringLiteral("S存檔不成功,請重試!")})) return;
    // Copied before the close, because `g` refers to the cursor that the next line ends.
    const QString goodno = g.text("goodno");
    d.session().close(alias);
    d.answerWith(goodno);
}

// The boxes alternate count and factor as they stand on screen, while Packing lists the counts
// first. Hence the order 1, 3, 5 for the counts and 2, 4 for the factors. The unit names stay
// empty, as the answer text does not carry them.
Packing typedPacking(const fw::DeclaredDialog& d) {
    return Packing{d.number("Text1"), d.number("Text3"), d.number("Text5"), d.number("Text2"), d.number("Text4"), {}, {}, {}};
}

// The goods of the code range (or those the other source names for it) as unticked
// rows of the work cursor, offered at their list price.
void takeOverGoods(fw::DeclaredDialog& d, const GoodsTakeOverDialog& t, const QString& alias) {
    db::Cursor& rows = d.session().at(alias);
    QVector<fw::Match> where;
    fw::addRange(where, "goodno", d.text("Text1"), d.text("Text2"));
    // goodno has to stay first: a code that is not found below is written into the row by index 0.
    const QStringList fields{"goodno", "goodname", "quantity", "unit",   "listprice", "cost",
                             "punit1", "punit2",   "pquan1",   "pquan2", "scost"};
    std::unique_ptr<db::Cursor> goods = fw::selectRows(tempfile("C"), {"goods", fields, {}, where, {"goodno"}});
    // The other source is tested first because the Option2 box and the two date boxes exist only
    // when there is one.
    if (t.otherSource && d.checked("Option2")) {
        // One row per code the other source names, from the goods register where it is still on file.
        const QStringList codes = t.otherSource(d.text("Text1"), d.text("Text2"), ctod(d.text("Text3")), ctod(d.text("Text4")));
        // It has the same fields in the same order as `goods`, so that rows can be copied by
        // index.
        auto named = std::make_unique<db::Cursor>(tempfile("C"), goods->fields());
        for (const QString& code : codes) {
            QVector<QVariant> row(goods->fields().size());
            // Every field starts at the empty value of its own type, so a code without a goods
            // record still makes a complete row.
            for (int i = 0; i < goods->fields().size(); ++i) row[i] = goods->fields()[i].emptyValue();
            // Only the rows already selected for the code range are searched, with padding ignored
            // on both sides. If the source names A1 and B9 and only A1 is among them, A1 comes
            // with its name, units and prices, and B9 with its code alone.
            if (goods->locate([&](const db::Cursor& g) { return g.text("goodno").trimmed() == code.trimmed(); }))
                for (int i = 0; i < goods->fields().size(); ++i) row[i] = goods->value(i);
            else row[0] = code;
            named->appendRead(row);
        }
        goods = std::move(named);
    }
    // Rows are added to those the work cursor already holds, so taking over a second range extends
    // the list. The copy goes by field name, so the work cursor needs every field listed above.
    for (goods->goTop(); !goods->eof(); goods->skip()) {
        rows.append();
        for (const db::FieldDef& fd : goods->fields()) rows.setValue(fd.name, goods->value(fd.name));
        // tradeqty is not filled here; it is left for the clerk to type in the grid.
        rows.setValue("chktype", 0);
        rows.setValue("saleprice", goods->value("listprice"));
        rows.setValue("saleprice2", goods->value("listprice"));
    }
    // The loop leaves the cursor on the last row added, so it is moved back before the grid is
    // read again.
    rows.goTop();
    d.grid()->reload();
}

// ---------------------------------------------------------------- the goods search

fw::DialogSpec goodsSearch(const QString& name) {
    return {
        .name = name,
        .caption = QStringLiteral("貨品資料查詢選擇"),
        .boxes = {{.name = "Text1", .caption = QStringLiteral("原廠代號"), .maxLength = 30},
                  {.name = "Text2", .caption = QStringLiteral("條碼編號"), .row = 1, .maxLength = 25},
                  {.name = "Text3", .caption = QStringLiteral("貨品名稱"), .row = 2, .maxLength = 50}},
        .confirm = [](fw::DeclaredDialog& d) { chooseGoods(d); },
        .quit =
            [](fw::DeclaredDialog& d) {
                // The same 20 blanks that lookgetg answers when it is left, so a caller sees a
                // cancelled search alike from either window.
                env().set("cSelgoodno", QString(20, ' '));
                d.answerWith(d.spec().answer);
            },
    };
}

// ---------------------------------------------------------------- goods created on line

fw::DialogSpec newGoods(const QVariantList& args) {
    // The view is opened while the spec is being built, before any box is shown, because the boxes
    // are bound to its new row. Each way out then has to close it: saveNewGoods after a save,
    // `close` on quit or rejection.
    const QString alias = tempfile("C");
    db::Cursor& goods = Runtime::instance().currentSession().openView("goods_uv", alias, false);
    goods.append();
    // What was typed on the line may be a code or a barcode, so it is proposed for both fields and
    // the clerk can correct either. Without an argument both start empty.
    const QString typed = args.value(0).toString().trimmed();
    goods.setValue("goodno", typed);
    goods.setValue("gbarcode", typed);
    // The order of this table is the layout: entry i becomes box Text(i+1) at row i / 2, column i
    // % 2. The weight `gw`, entry 10, is therefore Text11 in row 5, column 0. Inserting an entry
    // moves all that follow.
    const std::pair<const char*, const char*> fields[] = {
        {"貨品代號", "goodno"},   {"條碼編號", "gbarcode"}, {"貨品名稱", "goodname"}, {"貨品規格", "spec"},
        {"原廠貨號", "sgoodno"},  {"計量單位", "unit"},     {"大  單  位", "punit1"}, {"換  算  值", "pquan1"},
        {"中  單  位", "punit2"}, {"換  算  值", "pquan2"}, {"單位重量", "gw"},       {"安全庫存", "safeqty"},
        {"存放位置", "stocks"},   {"平均成本", "cost"},     {"標準成本", "scost"},    {"折        數", "discrate"},
        {"產品描述", "desc2"}};
    QVector<fw::DialogBox> boxes;
    for (const auto& [caption, field] : fields) {
        const int i = int(boxes.size());
        boxes.push_back({.name = QString("Text%1").arg(i + 1),
                         .caption = QString::fromUtf8(caption),
                         .row = i / 2,
                         .column = i % 2,
                         .source = alias + "." + field});
    }
    // The alias is looked up first, so this does nothing when the cursor has already been closed.
    auto close = [alias](fw::DeclaredDialog& d) {
        if (d.session().cursor(alias)) d.session().close(alias);
    };
    return {
        .name = "newgoods",
        .caption = QStringLiteral("貨品資料線上新增"),
        .boxes = boxes,
        .confirm = [alias](fw::DeclaredDialog& d) { saveNewGoods(d, alias); },
        .quit =
            [close](fw::DeclaredDialog& d) {
                // The unsaved row goes with its cursor, and kNoShow is answered where a save would
                // answer the goods code.
                close(d);
                d.answerWith(fw::kNoShow);
            },
        .rejected = close,
    };
}

// ---------------------------------------------------------------- packing quantity

fw::DialogSpec quantityDialog(const QString& name, const QString& caption, const QVariantList& args) {
    // The whole state arrives as one fixed-width text. A missing argument reads as an empty text,
    // which gives zero figures and mode 0.
    const QuantityRequest r = readQuantityRequest(args.value(0).toString());
    const int decimals = sysmark::quantityDecimals().toInt();
    auto figure = [](const QString& box, const Decimal& v, int d, int column, const QString& unit) {
        return fw::DialogBox{
            .name = box, .unit = unit, .column = column, .value = v.toString(d), .number = true, .inputOnly = true};
    };
    const Packing& p = r.packing;
    // The boxes read as one formula, with the operators carried in the unit captions: 2 × 12 + 3 ×
    // 6 + 5 = 47. Text6 opens with the quantity the line has now, not with a computed one. The
    // blank default answer does not start with "Y", so readQuantityAnswer takes it as cancelled.
    return {
        .name = name,
        .caption = caption,
        .input = r.mode == fw::kAdding || r.mode == fw::kEditing,
        .boxes = {figure("Text1", p.pqty1.round(decimals), decimals, 0, p.punit1 + " ×"),
                  figure("Text2", p.pquan1, 4, 1, "+"),
                  figure("Text3", p.pqty2.round(decimals), decimals, 2, p.punit2 + " ×"),
                  figure("Text4", p.pquan2, 4, 3, "+"),
                  figure("Text5", p.pqty4.round(decimals), decimals, 4, p.unit + " ="),
                  {.name = "Text6", .column = 5, .value = r.tradeqty.toString(decimals), .number = true, .shownOnly = true}},
        .buttons = {{.name = "Command3",
                     .caption = QStringLiteral("計算"),
                     .action =
                         [decimals](fw::DeclaredDialog& d) {
                             // This only refreshes the total on screen; confirming does not depend
                             // on it.
                             d.setText("Text6", packedQuantity(typedPacking(d), decimals).toString(decimals));
                         },
                     .inputOnly = true}},
        .answer = " ",
        .confirm =
            [decimals](fw::DeclaredDialog& d) {
                // The total is worked out again from the boxes and Text6 is not read, so the
                // answer fits the typed figures even if the calculate button was not pressed after
                // the last change.
                const Packing typed = typedPacking(d);
                d.answerWith(quantityAnswerText({packedQuantity(typed, decimals), typed}));
            },
        .confirmInputOnly = true,
    };
}

// ---------------------------------------------------------------- tax rate and remark

fw::DialogSpec rateDialog(const QString& name, const QString& caption, const QString& label, const QString& opening) {
    // The input mask is 8 characters wide, the width of the rate in the answer text. A rate of 5
    // is answered as "Y", four blanks and "5.00".
    return {
        .name = name,
        .caption = caption,
        .boxes = {{.name = "Text1", .caption = label, .unit = QStringLiteral("％"), .value = opening, .inputMask = "99999.99"}},
        .answer = " ",
        .confirm = [](fw::DeclaredDialog& d) { d.answerWith(taxRateAnswerText(d.number("Text1"))); },
    };
}

// ---------------------------------------------------------------- batch take-over

fw::DialogSpec goodsTakeOver(const GoodsTakeOverDialog& t, const QVariantList& args) {
    // The caller owns this work cursor and must have it open in the session with the fields of
    // goodsTakeOverFields. The grid shows it and takeOverGoods fills it.
    const QString alias = args.value(1).toString();
    // The two ends open at the smallest and the largest code on file, so an untouched range covers
    // the whole register.
    auto codeBox = [](const QString& name, const QString& caption, int column, bool largest) {
        return fw::DialogBox{
            .name = name,
            .caption = caption,
            .row = 1,
            .column = column,
            .kind = fw::DialogBox::Key,
            .value = fw::extremeValue("goods", "goodno", largest).toString(),
            .props = {{"pshowform", "seekgood"}, {"pshowselect", "goods"}, {"pshowkey", "goodno"}, {"pshoworder", "goodn"}}};
    };
    QVector<fw::DialogBox> boxes;
    // Where the offered goods come from: the goods register, or the caller's other source.
    if (t.otherSource) {
        // Both dates open at the program's current date, so the range starts as that one day.
        const QString today = dtoc(env().date("_xtoday"));
        boxes = {{.name = "Option1",
                  .caption = QStringLiteral("資料選擇方式"),
                  .kind = fw::DialogBox::Option,
                  .value = QStringLiteral("貨品基本檔"),
                  .checked = true},
                 {.name = "Option2", .column = 1, .kind = fw::DialogBox::Option, .value = t.otherCaption},
                 {.name = "Text3", .caption = t.dateCaption, .column = 2, .value = today},
                 {.name = "Text4", .caption = QStringLiteral("至"), .column = 3, .value = today}};
    }
    boxes << codeBox("Text1", QStringLiteral("貨品代號從"), 0, false);
    // This box has to be the last one added, because the handler below is attached through
    // boxes.back().
    boxes << codeBox("Text2", QStringLiteral("至"), 1, true);
    // A right-click on the upper end makes the range the one lower code.
    boxes.back().onContextMenu = [](fw::DeclaredDialog& d) { d.setText("Text2", d.text("Text1")); };
    fw::ColumnSpec tick = col("chktype", QStringLiteral("選擇"), 4);
    tick.check = true;
    // The editable columns are counted from 1: the tick is column 1 and tradeqty is column 5. A
    // column added or moved before tradeqty needs the numbers in `editable` changed too.
    return {
        .name = "stdforms",
        .caption = QStringLiteral("貨品基本檔整批代入"),
        .boxes = boxes,
        .buttons = {{.name = "Command3",
                     .caption = QStringLiteral("資料代入"),
                     .action = [t, alias](fw::DeclaredDialog& d) { takeOverGoods(d, t, alias); },
                     .row = 1,
                     .column = 2}},
        .grid =
            fw::DialogGrid{
                .alias = alias,
                .columns = {tick, col("goodno", QStringLiteral("貨品代號"), 14), col("goodname", QStringLiteral("貨品名稱"), 24),
                            col("quantity", QStringLiteral("目前庫存"), 10, 250), col("tradeqty", t.quantityCaption, 10, 250),
                            col("unit", QStringLiteral("單位"), 5), col("listprice", QStringLiteral("標準售價"), 10, 251)},
                // Only the tick and the quantity take typing: a code typed here would skip the line checks.
                .editable = [](int column) { return column == 1 || column == 5; },
                .row = 2},
        .confirm =
            [](fw::DeclaredDialog& d) {
                // The caller reads ticks and quantities from the work cursor, so an entry still
                // being typed is committed before the dialog closes.
                d.commitTyped();
                d.answerWith(d.spec().answer);
            },
        .quit =
            [alias](fw::DeclaredDialog& d) {
                // Quitting gives the same answer as confirming. The emptied work cursor is what
                // tells the caller that nothing was taken.
                d.session().at(alias).clear();
                d.answerWith(d.spec().answer);
            },
        .rejected =
            [alias](fw::DeclaredDialog& d) {
                // Looked up with a null check instead of `at`, for the case that the session no
                // longer has the cursor.
                if (db::Cursor* c = d.session().cursor(alias)) c->clear();
            },
        .size = {900, 520},
    };
}

}  // namespace

fw::DialogSpec lineFieldDialog(const LineFieldDialog& d, int callerMode) {
    // The test is for null, not for empty: an empty but non-null shownText still gives the
    // read-only box, with nothing in it.
    const bool bound = d.shownText.isNull();
    return {
        .name = d.name,
        .caption = d.caption,
        .input = bound && (callerMode == fw::kAdding || callerMode == fw::kEditing),
        .boxes = {{.name = "Text1",
                   .caption = d.label,
                   .source = bound ? d.source : QString(),
                   .value = d.shownText,
                   .shownOnly = !bound}},
        .buttons = {{.name = "Command1",
                     .caption = QStringLiteral("離開"),
                     .action =
                         [](fw::DeclaredDialog& w) {
                             // A refused entry keeps the window open, so the clerk can correct it.
                             if (w.commitTyped()) w.answerWith(w.spec().answer);
                         },
                     .row = 0,
                     .column = 1}},
    };
}

void registerGoodsSearch(const QString& name) { fw::registerDialog(goodsSearch(name)); }

void registerQuantityDialog(const QString& name, const QString& caption) {
    // A factory, since figures, units and mode differ from line to line. Name and caption are
    // captured by copy because the factory outlives this call.
    fw::registerDialog(name, [name, caption](const QVariantList& a) { return quantityDialog(name, caption, a); });
}

void registerRateDialog(const QString& name, const QString& caption, const QString& label, const QString& opening) {
    // Nothing here depends on the caller's line, so one spec built now serves every opening, each
    // starting at the same rate.
    fw::registerDialog(rateDialog(name, caption, label, opening));
}

void registerTaxRateDialog(const QString& name) {
    registerRateDialog(name, QStringLiteral("請輸入稅率"), QStringLiteral("稅率"), "5.00");
}

void registerRemarkDialog(const QString& name, const QString& linesView) {
    // The first argument is the caller's mode, which decides whether the remark can be typed.
    // shownText is left out and so stays null, which selects the bound box.
    fw::registerDialog(name, [name, linesView](const QVariantList& a) {
        return lineFieldDialog({name, QStringLiteral("備註"), {}, linesView + ".rem"}, a.value(0).toInt());
    });
}

void registerGoodsTakeOver(const QString& name, const GoodsTakeOverDialog& d) {
    // The description is copied into the factory together with its otherSource function, so
    // whatever that function captures must stay valid as long as the dialog is registered.
    fw::registerDialog(name, [d](const QVariantList& a) { return goodsTakeOver(d, a); });
}

void registerLineDialogs() {
    registerGoodsSearch("getgoods1");
    // chooseGoods runs this list by name, so a goods search registered under any name relies on
    // it. The 20 blanks on quit go into cSelgoodno like a chosen code.
    fw::registerResultList(
        {.name = "lookgetg",
         .caption = QStringLiteral("貨品資料瀏覽視窗"),
         .columns = {col("goodno", QStringLiteral("貨品代號"), 14), col("goodname", QStringLiteral("貨品名稱"), 24),
                     col("spec", QStringLiteral("規     格"), 14), col("supno", QStringLiteral("主供應商")),
                     col("sgoodno", QStringLiteral("原廠貨號"), 14), col("gbarcode", QStringLiteral("條碼編號"), 14),
                     col("quantity", QStringLiteral("目前庫存"), 10, 250)},
         .quitAnswer = QString(20, ' '),
         .writesVariable = "cSelgoodno"});
    fw::registerDialog("newgoods", &newGoods);
    registerQuantityDialog("getiqty", QStringLiteral("進貨數量計算"));
    registerQuantityDialog("getibqty", QStringLiteral("退貨數量計算"));
    // The columns name the fields that the cursor handed to this list has to hold. A caller must
    // tell the answer "NOSHOW" from a chosen row.
    fw::registerResultList({.name = "lookiprice",
                            .caption = QStringLiteral("最近進貨進價"),
                            .columns = {col("tradedate", QStringLiteral("進貨日期")), col("tradeno", QStringLiteral("進貨單號")),
                                        col("supno", QStringLiteral("廠商代號")), col("supname", QStringLiteral("廠商名稱"), 24),
                                        col("saleprice", QStringLiteral("進    價"), 12, 251)},
                            .quitAnswer = "NOSHOW"});
    // Only the quantity caption is given, so otherSource is empty: the dialog has no option or
    // date boxes and offers the register's goods alone.
    registerGoodsTakeOver("ipgoodadd", {QStringLiteral("本次進貨數")});
    registerTaxRateDialog("getitax");
    registerTaxRateDialog("getibtax");
    registerRemarkDialog("inprem", "ipitem_v");
    registerRemarkDialog("inpbrem", "ibitem_v");
}

}  // namespace zv::purchasing
