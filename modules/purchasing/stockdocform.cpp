/*
 * Builds the entry window for documents that move stock with a supplier, a purchase or a purchase
 * return by the kind in its settings. stockDocumentSpec ties fields, clicks and buttons to the
 * functions of stockrules, which work on the document's header and line cursors: entering a
 * supplier, currency or goods code fills what is still blank, and line changes recompute the
 * totals. On saving, prepareSave first drops incomplete lines, asks about quantities and settles
 * the totals. The form's hooks then keep the stored stock lines in stored_ before the write, and
 * the postings set them against the lines on screen. That order matters, since after the write the
 * old lines can no longer be read.
 */
#include "stockdocform.h"

#include "modules/goodslines/linecommands.h"

#include "modules/shared/currency.h"
#include "settlement.h"

#include "framework/controls/bindable.h"
#include "framework/controls/controls.h"
#include "framework/controls/cursorgrid.h"
#include "framework/controls/xbrowse.h"
#include "framework/controls/pickers.h"
#include "framework/controls/guard.h"
#include "framework/windows/resultlist.h"
#include "services/db/rows.h"

#include "services/env.h"
#include "services/formats.h"
#include "services/messages.h"
#include "services/numbering.h"
#include "services/runtime.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>

namespace zv::purchasing {

namespace {

QVariant stockDecimal(const Decimal& d) { return QVariant::fromValue(d); }

// A whole number as a field holds it (a numeric field's value is a Decimal).
int whole(const QVariant& v) { return v.userType() == qMetaTypeId<Decimal>() ? int(v.value<Decimal>().toInt64()) : v.toInt(); }

// One field of a goods record by its code; empty when it is not on file.
QString goodsText(const QString& goodno, const char* sql) {
    // A blank code skips the query, so an empty grid line costs no lookup.
    if (goodno.trimmed().isEmpty()) return {};
    // The statement is cached and used again for the next cell, so the text is taken out first and
    // the statement then reset, whether or not a row was found.
    db::Statement& s = Runtime::instance().database()->cached(sql);
    s.bind(1, goodno.trimmed());
    const QString found = s.step() ? s.column(0).toString().trimmed() : QString();
    s.reset();
    return found;
}

// Reads quantity and price of the lines in grid order; convertTaxInclusive relies on that order to
// put prices back. The totals are recomputed while the clerk is in the grid, so the cursor returns
// to the row it stood on, or to the top when that row cannot be reached.
QVector<PriceLine> priceLines(db::Cursor& lines) {
    QVector<PriceLine> out;
    const int at = lines.recno();
    for (lines.goTop(); !lines.eof(); lines.skip()) out.push_back({lines.decimal("tradeqty"), lines.decimal("saleprice")});
    if (!lines.go(at)) lines.goTop();
    return out;
}

}  // namespace

// The query window starts from a code of ten blanks, not from the supplier already in the box, and
// its answer goes into supno, which also gets the focus.
fw::PickerSpec supplierQuery() {
    return {.button = "Scmdbtn1",
            .kind = fw::PickKind::Query,
            .window = "supssfmt",
            .passed = {{.variable = "cSupno", .value = QString(10, ' ')}},
            .answers = {{.variable = "cSupno", .field = "supno"}},
            .focus = "supno"};
}

// A column read from the supplier register by supno instead of being stored with the row; the
// price history list shows it beside the purchase lines.
fw::DerivedField supplierName() {
    return fw::lookedUpField(db::C("supname", 40), "supno", "SELECT supname FROM st.sup WHERE supno = ? LIMIT 1");
}

QVector<fw::ColumnSpec> stockLineColumns(const QString& goodsCaption, const QString& nameCaption, const QString& quantityCaption,
                                         const QString& priceCaption, const QString& totalCaption, const QString& quantityTip) {
    fw::ColumnSpec goods{"goodno",
                         goodsCaption,
                         14,
                         {{"pshowform", "seekgood"}, {"pshowselect", "goods"}, {"pshowkey", "goodno"}, {"pshoworder", "goodn"}}};
    goods.rightClick = true;
    // The check needs the settings of the form the cell sits in, so it is looked up from the cell.
    // In a window of another class the typed code is accepted as it stands.
    goods.codeCheck = [](QWidget& cell, const QString& typed) -> std::optional<QString> {
        auto* form = qobject_cast<StockDocumentForm*>(fw::formOf(&cell));
        return form ? form->checkGoods(typed) : std::optional<QString>(typed);
    };
    fw::ColumnSpec name{"goodname", nameCaption, 26};
    // Goods name and line remark share one cell, joined by a blank. The outer trim removes that
    // blank when either is missing: name "Bolt" without remark shows "Bolt".
    name.shown = [](const db::Cursor& line) -> QVariant {
        const QString goods = goodsText(line.text("goodno"), "SELECT goodname FROM st.goods WHERE goodno = ? LIMIT 1");
        return QString(goods + " " + line.text("rem").trimmed()).trimmed();
    };
    name.rightClick = true;
    name.tip = QStringLiteral("按右鍵輸入貨品備註");
    fw::ColumnSpec quantity{"tradeqty", quantityCaption, 10, {}, 250};
    quantity.rightClick = true;
    quantity.tip = quantityTip;
    fw::ColumnSpec unit{"gunit", QStringLiteral("單位"), 5};
    // Shown from the goods record, not from the line's own unit field that goodsEntered fills.
    unit.shown = [](const db::Cursor& line) -> QVariant {
        return goodsText(line.text("goodno"), "SELECT unit FROM st.goods WHERE goodno = ? LIMIT 1");
    };
    // A figure as the other number columns show it, at the amount decimals.
    fw::ColumnSpec total{"total", totalCaption, 12, {}, 252};
    // Worked out for display from the line's quantity and price, so it follows either of them and
    // no line field has to be kept in step.
    total.shown = [](const db::Cursor& line) -> QVariant {
        return stockDecimal(lineTotal({line.decimal("tradeqty"), line.decimal("saleprice")}, sysmark::amountDecimals().toInt()));
    };
    return {{"line_no", QStringLiteral("項次"), 5}, goods, name, quantity, unit, {"saleprice", priceCaption, 11, {}, 251}, total};
}

namespace {

// Two ways only: anything that is not a Purchase is read as a return.
QVector<StockLine> storedStock(db::Database& db, StockDocument kind, const QString& tradeno) {
    return kind == StockDocument::Purchase ? storedPurchaseLines(db, tradeno) : storedReturnLines(db, tradeno);
}

// The document's own stock lines as they stand on screen.
StockVersion currentStock(const db::Cursor& h, db::Cursor& l) {
    // With stmark 1 in the header the version has a date but no lines, so the postings get nothing
    // to put in place of the stored lines. A header without that field counts as not marked. The
    // warehouse stno comes from the header, the rest from the lines.
    StockVersion v{h.date("tradedate"), {}};
    if (h.fieldIndex("stmark") >= 0 && h.integer("stmark") == 1) return v;
    for (l.goTop(); !l.eof(); l.skip())
        v.lines.push_back({h.text("stno"), l.text("goodno"), l.decimal("tradeqty"), l.decimal("saleprice")});
    l.goTop();
    return v;
}

const StockSettings& settingsOf(fw::Document& d) { return d.settings<StockSettings>(); }
// Rules and changes name a line field with its table in front: lines "items" and field "goodno"
// give "items.goodno". The string must match the names used in stockDocumentSpec.
QString lineField(fw::Document& d, const char* field) { return settingsOf(d).kind.lines + "." + field; }
void setDec(fw::Document& d, const QString& field, const Decimal& v) { d.set(field, stockDecimal(v)); }
void setTotals(fw::Document& d, const Totals& t) {
    setDec(d, "amount", t.amount);
    setDec(d, "tax", t.tax);
    setDec(d, "tamount", t.tamount);
}

// The dialogs of a line's cells.
void searchGoods(fw::DocumentForm& form, fw::Document& d) {
    // Blanked before the window opens, so that a code left from an earlier search is not taken for
    // an answer when nothing is picked.
    env().set("cSelgoodno", QString(20, ' '));
    env().set("cSelsupno", d.text("supno").left(10).leftJustified(10));
    fw::pickOverHeader(form, "getgoods1");
    const QString code = env().text("cSelgoodno").trimmed();
    if (code.isEmpty()) return;
    d.set(lineField(d, "goodno"), code);
    // The price is filled in before the change is announced, because the totals depend on the
    // goods code and should already see it.
    stockrules::goodsEntered(d);
    d.changed(lineField(d, "goodno"));
}

void packingQuantity(fw::DocumentForm& form, fw::Document& d) {
    const StockSettings& s = settingsOf(d);
    if (quantityFromDialog(form, d.lines(), s.kind.quantityDialog, s.kind.quantityVariable, s.quantityDecimals))
        d.changed(lineField(d, "tradeqty"));
}

// The list comes from the purchase lines for a return as well. The picked price is only a filler:
// it goes in when the line's price is 0, while a line at 12 stays at 12 whatever is picked.
void priceHistory(fw::DocumentForm& form, fw::Document& d) {
    db::Cursor& l = d.lines();
    if (l.text("goodno").trimmed().isEmpty()) return;
    // This supplier's purchase lines of the goods, newest first.
    const Decimal price = pickHistoryPrice(form,
                                           fw::selectRows(tempfile("C"), {"ipitem",
                                                                          {"tradeno", "tradedate", "supno", "saleprice"},
                                                                          {supplierName()},
                                                                          {{fw::Match::Equals, "goodno", l.text("goodno")},
                                                                           {fw::Match::Equals, "supno", d.text("supno")}},
                                                                          {"tradedate"}}),
                                           "lookiprice");
    if (l.decimal("saleprice").isZero() && !price.isZero()) {
        setDec(d, lineField(d, "saleprice"), price);
        d.changed(lineField(d, "saleprice"));
    }
}

void remark(fw::DocumentForm& form, fw::Document& d) {
    fw::pickOverHeader(form, settingsOf(d).kind.remarkDialog, {form.condflag()});
}

}  // namespace

// ---------------------------------------------------------------- the rules

namespace stockrules {

void defaults(fw::Document& d) {
    const TaxOptions& tax = settingsOf(d).tax;
    d.set("tradedate", env().date("_xtoday"));
    const QString taxKind = sysmark::defaultTaxKind();
    // The setting counts from 0 and the field from 1, so "0" gives 1 and "2" gives 3. With any
    // other setting taxmark is left alone.
    if (taxKind == "0" || taxKind == "1" || taxKind == "2") d.set("taxmark", taxKind.toInt() + 1);
    setDec(d, "taxrate", tax.taxRate);
    d.set("curtype", localCurrency());
    setDec(d, "exrate", Decimal(1));
    if (settingsOf(d).kind.stock == StockDocument::PurchaseReturn) d.set("paymark", 1);
}

// Runs when a supplier code is entered. A code not on file changes nothing. The values in v are
// addressed by position, so the field list and the indexes below must be changed together.
void supplierEntered(fw::Document& d, const QString&) {
    if (d.header().eof() || d.isBlank("supno")) return;
    const QVariantList v = fw::recordFields(d.database(), "sup", {"supno"}, {d.text("supno")},
                                            {"paytype", "payday", "addresss", "debtday", "curtype"});
    if (v.isEmpty()) return;
    // Payment type 1 with 30 days gives "貨到 30 天內期票"; another type gives 月結. The days are padded
    // to three places. A return gets neither terms nor currency here.
    if (settingsOf(d).kind.stock == StockDocument::Purchase) {
        // The supplier's terms replace any earlier ones; its currency fills a blank box.
        d.set("payment", (whole(v[0]) == 1 ? QStringLiteral("貨到") : QStringLiteral("月結")) +
                             QString::number(whole(v[1])).rightJustified(3) + QStringLiteral(" 天內期票"));
        if (d.isBlank("curtype")) d.set("curtype", v[4]);
    }
    if (d.isBlank("addresss")) d.set("addresss", v[2]);
    if (d.isBlank("monthsec")) {
        // The account month is worked out from the document's date, or from today while that is
        // not valid, together with the supplier's debtday. A month already in the box stays.
        const QDate date = d.date("tradedate").isValid() ? d.date("tradedate") : env().date("_xtoday");
        d.set("monthsec", getdebtm(whole(v[3]), date, accountMonthSettings()));
    }
}

// The code is cut to three characters and written back only when that alters it. The rate on file
// is fetched only while exrate is 0, so a rate already there is kept.
void currencyEntered(fw::Document& d, const QString&) {
    if (d.header().eof()) return;
    const QString code = d.text("curtype").left(3).trimmed();
    if (d.text("curtype").trimmed() != code) d.set("curtype", code);
    if (d.decimal("exrate").isZero())
        if (auto rate = currencyRate(d.database(), code)) setDec(d, "exrate", *rate);
}

// Fills only blank texts and zero figures, so running it again on the same line does not undo what
// the clerk typed. Unknown goods leave units and packing as they are, but a default price is still
// asked for.
void goodsEntered(fw::Document& d, const QString&) {
    db::Cursor& l = d.lines();
    if (l.eof() || l.text("goodno").trimmed().isEmpty()) return;
    const QVariantList g =
        fw::recordFields(d.database(), "goods", {"goodno"}, {l.text("goodno")}, {"punit1", "punit2", "unit", "pquan1", "pquan2"});
    if (!g.isEmpty()) {
        // The loop index is also the position in the field list above: 0 to 2 are the texts, 3 and
        // 4 the packing quantities.
        for (int i = 0; i < 3; ++i) {
            const char* f = i == 0 ? "punit1" : i == 1 ? "punit2" : "unit";
            if (l.text(f).trimmed().isEmpty()) l.setValue(f, g[i]);
        }
        if (l.decimal("pquan1").isZero()) l.setValue("pquan1", g[3]);
        if (l.decimal("pquan2").isZero()) l.setValue("pquan2", g[4]);
    }
    const StockSettings& s = settingsOf(d);
    if (l.decimal("saleprice").isZero())
        l.setValue("saleprice", stockDecimal(defaultLinePrice(d.database(), s.priceRule, l.text("goodno"), d.text("supno"),
                                                              d.decimal("exrate"), s.tax.priceDecimals)));
}

// The rule run while lines or taxmark change. Unlike documentTotals it also hands over the amount
// now in the header. The purchasing:: prefix names the calculation; without it the name would mean
// this rule.
void followingTotals(fw::Document& d, const QString&) {
    if (d.header().eof()) return;
    const Totals t = purchasing::followingTotals(priceLines(d.lines()), int(d.decimal("taxmark").toInt64()), d.decimal("tax"),
                                                 d.decimal("amount"), settingsOf(d).tax);
    setTotals(d, t);
}

void documentTotals(fw::Document& d, const QString&) {
    if (d.header().eof()) return;
    const Totals t = purchasing::documentTotals(priceLines(d.lines()), int(d.decimal("taxmark").toInt64()), d.decimal("tax"),
                                                settingsOf(d).tax);
    setTotals(d, t);
}

// Runs when the tax itself changes and leaves amount and tax alone: 100 with a tax of 5 gives 105,
// rounded to the amount decimals.
void totalOfTax(fw::Document& d, const QString&) {
    if (d.header().eof()) return;
    setDec(d, "tamount", (d.decimal("amount") + d.decimal("tax")).round(settingsOf(d).tax.amountDecimals));
}

void convertTaxInclusive(fw::Document& d) {
    db::Cursor& l = d.lines();
    // The conversion reads prices as including 5 %, whatever the rate settings hold.
    TaxOptions fixed = settingsOf(d).tax;
    // Set on a copy, so the document's own settings keep their rate.
    fixed.taxRate = 5;
    const TaxExclusive r = pricesWithoutTax(priceLines(l), fixed);
    // Prices come back in the order the lines were read, so the same walk from the top pairs the
    // i-th price with the i-th line.
    int i = 0;
    for (l.goTop(); !l.eof(); l.skip(), ++i) l.setValue("saleprice", stockDecimal(r.prices[i]));
    l.goTop();
    setTotals(d, r.totals);
    d.set("taxmark", r.taxmark);
}

// Readies the document for saving; false stops the save. Order counts: lines are dropped before
// the quantity question and the totals, so that both rest on the lines that will be stored.
bool prepareSave(fw::Document& d) {
    if (d.header().eof()) return false;
    const StockSettings& s = settingsOf(d);
    db::Cursor& l = d.lines();
    // A line without number, goods or quantity is dropped. The loop steps on only past a kept row;
    // after a deletion it tests the cursor's position again, so the following row is not passed
    // over.
    for (l.goTop(); !l.eof();) {
        if (l.decimal("line_no").isZero() || l.text("goodno").trimmed().isEmpty() || l.decimal("tradeqty").isZero())
            l.deleteRow();
        else l.skip();
    }
    QVector<StockLine> shown;
    // The question is about quantities, so the price stays empty.
    for (l.goTop(); !l.eof(); l.skip()) shown.push_back({d.text("stno"), l.text("goodno"), l.decimal("tradeqty"), {}});
    // A new or unnumbered document has nothing stored; for an edited one the lines already on file
    // go along, so that its own earlier quantities can be taken into account.
    const QString tradeno = d.text("tradeno").trimmed();
    const QVector<StockLine> stored =
        d.adding() || tradeno.isEmpty() ? QVector<StockLine>{} : storedStock(d.database(), s.kind.stock, tradeno);
    // Only some headers have the field for the purchase referred to; otherwise the number is
    // passed empty.
    const QString purchase = d.header().fieldIndex("otradeno") >= 0 ? d.text("otradeno") : QString();
    if (const QString q = quantityQuestion(d.database(), s.kind.stock, shown, stored, purchase, s.quantityDecimals);
        !q.isEmpty() && msgbox(q) != kYes) {
        // Any answer but yes keeps the document open, and the lines dropped above stay dropped.
        l.goTop();
        return false;
    }
    if (s.kind.renumberLines) {
        // 1, 2, 3 ... in the order of the line numbers; equal numbers keep their grid order.
        QVector<std::pair<Decimal, int>> order;
        for (l.goTop(); !l.eof(); l.skip()) order.push_back({l.decimal("line_no"), l.recno()});
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int i = 0; i < order.size(); ++i)
            if (l.go(order[i].second)) l.setValue("line_no", stockDecimal(i + 1));
    }
    l.goTop();
    documentTotals(d);
    return true;
}

// Feeds the read-only supplier boxes from the register. No supplier, or one not on file, gives an
// empty text.
QString supplierFigure(fw::Document& d, const QString& field) {
    if (d.isBlank("supno")) return {};
    if (field != "tel1") {
        const QVariantList v = fw::recordFields(d.database(), "sup", {"supno"}, {d.text("supno")}, {field});
        return v.value(0).toString().trimmed();
    }
    // Both telephones, or the one there is.
    const QVariantList v = fw::recordFields(d.database(), "sup", {"supno"}, {d.text("supno")}, {"tel1", "tel2"});
    QStringList phones;
    for (const QVariant& t : v)
        if (const QString p = t.toString().trimmed(); !p.isEmpty()) phones << p;
    return phones.join(" / ");
}

}  // namespace stockrules

// ---------------------------------------------------------------- the declaration

fw::DocumentSpec stockDocumentSpec(const fw::EntrySpec& entry, const StockDocumentKind& kind,
                                   std::function<StockSettings()> settings) {
    using namespace stockrules;
    const QString lines = kind.lines;
    // The field name is copied into the rule, which is kept and called after this function has
    // returned.
    auto figure = [](const char* box, const char* field) {
        return fw::FigureSpec{box, [f = QString(field)](fw::Document& d) { return supplierFigure(d, f); }};
    };
    // Two derived rules share tamount: line changes and taxmark recompute all three totals, while
    // a typed tax only adds up anew. Settings are handed over as a function, so they are read when
    // the framework asks and not when the declaration is built.
    return fw::DocumentSpec{
        .entry = entry,
        .number = fw::NumberSpec{.kind = kind.numbering,
                                 .blankNumber = kind.blankNumber,
                                 .blankRefused = fw::BlankNumber::NotTaken,
                                 .missingDate = kind.missingDate,
                                 .peekMissingDate = kind.missingDate,
                                 .peekDateAtNew = false},
        .settings = [settings] { return std::any(settings()); },
        .onNew = defaults,
        .derived = {{.fields = {"amount", "tax", "tamount"},
                     .dependsOn = {lines + ".goodno", lines + ".tradeqty", lines + ".saleprice", lines, "taxmark"},
                     .rule = stockrules::followingTotals},
                    {.fields = {"tamount"}, .dependsOn = {"tax"}, .rule = totalOfTax}},
        .rules = {{"supno", supplierEntered}, {"curtype", currencyEntered}, {lines + ".goodno", goodsEntered}},
        .pickers = {supplierQuery()},
        .buttons = {{"Scmdbtn4", convertTaxInclusive}},
        .clicks = {{.field = lines + ".goodno", .rule = searchGoods},
                   {.field = lines + ".goodname", .inputOnly = false, .rule = remark},
                   {.field = lines + ".tradeqty", .inputOnly = !kind.quantityDialogIdle, .rule = packingQuantity},
                   {.field = lines + ".saleprice", .click = fw::Click::Double, .rule = priceHistory}},
        .figures = {figure("Text3", "supname"), figure("Text4", "attention"), figure("Text5", "tel1"), figure("Text6", "mobtel")},
        .calendarEnters = false,
        .todayWhenEmpty = {"tradedate"},
        .prepareSave = prepareSave,
        .saveTexts = {.failed = QStringLiteral("S存檔不成功,請重存!"),
                      .continueAdding = QStringLiteral("Y存檔完成,是否繼續"),
                      .deleteQuestion = QStringLiteral("Y確定刪除本筆資料"),
                      .askAfterEdit = false},
    };
}

// ---------------------------------------------------------------- the window

StockDocumentForm::StockDocumentForm(const fw::DocumentSpec& spec, QWidget* parent) : DocumentForm(spec, parent) {
    const TaxOptions& tax = settings().tax;
    setNumberMasks();
    // The currency and rate boxes are shown only where documents carry a currency. A control the
    // window does not have is passed over.
    for (const char* name : {"Combo1", "LCombo1", "Getkey10", "LGetkey10"})
        if (QWidget* w = control(name)) w->setVisible(sysmark::documentCurrency() == "1");
    // The tax is typed, and prices converted, only where setting 2/121 lets the clerk.
    if (auto* box = lineEdit("Stextbox1")) box->setProperty("pshowonly", !tax.taxTyped);
    if (QAbstractButton* convert = declaredButton("Scmdbtn4")) convert->setVisible(tax.taxTyped);

    bar()->saveHooks.beforeWrite = [this](db::SaveContext& c) {
        db::Cursor& h = stockDocument();
        // What the document posted as it is stored now, under the save's lock.
        stored_ = c.adding ? QVector<StockLine>{} : storedStock(c.db, kind().stock, h.text("tradeno"));
        db::Cursor& l = lines();
        // The lines carry their own copy of these header fields. The price history selects lines
        // by supplier and orders them by date without the header, so a changed header must reach
        // them at each save.
        for (l.goTop(); !l.eof(); l.skip())
            for (const char* f : {"tradedate", "supno", "curtype", "exrate"}) l.setValue(f, h.value(f));
        l.goTop();
    };
    bar()->saveHooks.postings = [this](db::SaveContext& c) {
        db::Cursor& h = stockDocument();
        // Only a new purchase moves the average cost.
        std::optional<AverageCost> average;
        if (c.adding && kind().stock == StockDocument::Purchase)
            average = AverageCost{h.decimal("exrate"), settings().tax.priceDecimals, settings().quantityDecimals};
        // Takes both versions, the lines kept in stored_ before the write and those on screen, so
        // an edit replaces its earlier posting instead of adding to it. For a new document stored_
        // is empty.
        replaceStock(c.db, kind().stock, stored_, currentStock(h, lines()), average);
        // What it still owes, as stored: its total as saved now less what write-offs
        // have paid and discounted meanwhile.
        keepOpenBalance(c.db, *c.header.table(), h.text("tradeno"));
    };
    // keepOpenBalance works on the stored row, so the balance and closed mark on screen may be
    // behind. Both are read again after the commit; if the row is not found the screen stays as it
    // is.
    bar()->saveHooks.afterCommit = [this](db::SaveContext& c) {
        db::Cursor& h = stockDocument();
        const auto row = db::firstRow(c.db, *h.table(), {"tradeno"}, {h.text("tradeno").trimmed()});
        if (!row) return;
        const QVariantList v = db::readFields(c.db, *h.table(), *row, {"unpay", "clsmark"});
        h.setValue("unpay", v[0]);
        h.setValue("clsmark", v[1]);
        h.acceptWrite();
    };
    bar()->deleteHooks.beforeWrite = [this](db::SaveContext& c) {
        // Read before the rows are deleted, since the postings below need them to take the stock
        // back.
        stored_ = storedStock(c.db, kind().stock, stockDocument().text("tradeno"));
    };
    bar()->deleteHooks.postings = [this](db::SaveContext& c) { takeBackStock(c.db, kind().stock, stored_); };
}

// Called by the goods column's codeCheck. While the form takes no input the code passes unchecked,
// so merely moving through a displayed document starts no goods lookup.
std::optional<QString> StockDocumentForm::checkGoods(const QString& typed) {
    if (!inputAllowed()) return typed;
    return checkLineGoods(*this, typed, settings().barcodeFirst, settings().createGoods);
}

}  // namespace zv::purchasing
