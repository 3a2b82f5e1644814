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

#include <QComboBox>
#include <QLineEdit>

#include <algorithm>

namespace zv::purchasing {

namespace {

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }

// A whole number as a field holds it (a numeric field's value is a Decimal).
int whole(const QVariant& v) { return v.userType() == qMetaTypeId<Decimal>() ? int(v.value<Decimal>().toInt64()) : v.toInt(); }

// One field of a goods record by its code; empty when it is not on file.
QString goodsText(const QString& goodno, const char* sql) {
    if (goodno.trimmed().isEmpty()) return {};
    db::Statement& s = Runtime::instance().database()->cached(sql);
    s.bind(1, goodno.trimmed());
    const QString found = s.step() ? s.column(0).toString().trimmed() : QString();
    s.reset();
    return found;
}

QVector<PriceLine> priceLines(db::Cursor& lines) {
    QVector<PriceLine> out;
    const int at = lines.recno();
    for (lines.goTop(); !lines.eof(); lines.skip()) out.push_back({lines.decimal("tradeqty"), lines.decimal("saleprice")});
    if (!lines.go(at)) lines.goTop();
    return out;
}

}  // namespace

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
    goods.codeCheck = [](QWidget& cell, const QString& typed) -> std::optional<QString> {
        auto* form = qobject_cast<StockDocumentForm*>(fw::formOf(&cell));
        return form ? form->checkGoods(typed) : std::optional<QString>(typed);
    };
    fw::ColumnSpec name{"goodname", nameCaption, 26};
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
    unit.shown = [](const db::Cursor& line) -> QVariant {
        return goodsText(line.text("goodno"), "SELECT unit FROM st.goods WHERE goodno = ? LIMIT 1");
    };
    fw::ColumnSpec total{"total", totalCaption, 12};
    total.shown = [](const db::Cursor& line) -> QVariant {
        const int decimals = sysmark::amountDecimals().toInt();
        return lineTotal({line.decimal("tradeqty"), line.decimal("saleprice")}, decimals).toString(decimals);
    };
    return {{"line_no", QStringLiteral("項次"), 5}, goods, name, quantity, unit, {"saleprice", priceCaption, 11, {}, 251}, total};
}

StockDocumentForm::StockDocumentForm(const fw::EntrySpec& spec, StockDocumentKind kind, QWidget* parent)
    : EntryForm(spec, parent), kind_(std::move(kind)) {
    tax_ = purchaseTaxOptions();
    quantityDecimals_ = sysmark::quantityDecimals().toInt();
    currencyShown_ = sysmark::documentCurrency() == "1";
    setNumberMasks();
    for (const char* name : {"Combo1", "LCombo1", "Getkey10", "LGetkey10"})
        if (QWidget* w = control(name)) w->setVisible(currencyShown_);
    // The tax is typed, and prices converted, only where setting 2/121 lets the clerk.
    if (auto* tax = lineEdit("Stextbox1")) tax->setProperty("pshowonly", !tax_.taxTyped);
    if (QAbstractButton* convert = declaredButton("Scmdbtn4")) convert->setVisible(tax_.taxTyped);

    bar()->saveTexts = {.failed = QStringLiteral("S存檔不成功,請重存!"),
                        .continueAdding = QStringLiteral("Y存檔完成,是否繼續"),
                        .deleteQuestion = QStringLiteral("Y確定刪除本筆資料"),
                        .askAfterEdit = false};
    const fw::DocumentNumber number{kind_.numbering, "tradeno", "tradedate"};
    bar()->saveHooks.number = [number](db::SaveContext& c) { return fw::takeNumber(number, c.header); };
    bar()->saveHooks.beforeWrite = [this](db::SaveContext& c) {
        // What the document posted as it is stored now, under the save's lock.
        stored_ = c.adding ? QVector<StockLine>{} : storedStock(c.db, document().text("tradeno"));
        db::Cursor& h = document();
        db::Cursor& l = lines();
        for (l.goTop(); !l.eof(); l.skip())
            for (const char* f : {"tradedate", "supno", "curtype", "exrate"}) l.setValue(f, h.value(f));
        l.goTop();
    };
    bar()->saveHooks.postings = [this](db::SaveContext& c) {
        // Only a new purchase moves the average cost.
        std::optional<AverageCost> average;
        if (c.adding && kind_.stock == StockDocument::Purchase)
            average = AverageCost{document().decimal("exrate"), tax_.priceDecimals, quantityDecimals_};
        replaceStock(c.db, kind_.stock, stored_, currentStock(), average);
        // What it still owes, as stored: its total as saved now less what write-offs
        // have paid and discounted meanwhile.
        keepOpenBalance(c.db, *c.header.table(), document().text("tradeno"));
    };
    bar()->saveHooks.afterCommit = [this](db::SaveContext& c) {
        db::Cursor& h = document();
        const auto row = db::firstRow(c.db, *h.table(), {"tradeno"}, {h.text("tradeno").trimmed()});
        if (!row) return;
        const QVariantList v = db::readFields(c.db, *h.table(), *row, {"unpay", "clsmark"});
        h.setValue("unpay", v[0]);
        h.setValue("clsmark", v[1]);
        h.acceptWrite();
    };
    bar()->deleteHooks.beforeWrite = [this](db::SaveContext& c) { stored_ = storedStock(c.db, document().text("tradeno")); };
    bar()->deleteHooks.postings = [this](db::SaveContext& c) { takeBackStock(c.db, kind_.stock, stored_); };

    rules({{"Getkey1", [this] { peekNumber(); }},
           {"Fgetkey2.Text1", [this] { supplierAccepted(); }},
           {"Scmdbtn4", [this] { convertTaxInclusive(); }},
           {"Scmdbtn1", [this] {
                if (fw::storeChoice(*this, "supno", fw::queryChoice(*this, "supssfmt", "cSupno", 10))) supplierAccepted();
                if (QLineEdit* box = lineEdit("Fgetkey2")) box->setFocus(Qt::OtherFocusReason);
            }}});
    if (auto* currency = qobject_cast<QComboBox*>(control("Combo1"))) {
        fw::onAction(currency, &QComboBox::activated, this, [this] { currencyChosen(); });
        if (currency->lineEdit())
            fw::onAction(currency->lineEdit(), &QLineEdit::editingFinished, this, [this] { currencyChosen(); });
    }
    fw::whenOptionChosen(*this, "Opkey1", [this] {
        recomputeTotals(true);
        refresh();
    });
    fw::totalWhenTyped(*this, "Stextbox1", "tamount", {"amount", "tax"}, tax_.amountDecimals);
    fw::fillWhenEnteredEmpty(*this, {"Getkey1"}, {});
    whenLineEntered([this](const QString& field) { lineEntered(field); });
    fw::afterLineCommands(*this, {fw::XBrowse::Insert, fw::XBrowse::Delete, fw::XBrowse::Copy}, [this] {
        recomputeTotals(false);
        refresh();
    });
    fw::CursorGrid* grid = lineGrid()->grid1();
    fw::onAction(grid, &fw::CursorGrid::cellRightClicked, this, [this, grid](int, int column) {
        const QString field = grid->columnSpecs().value(column - 1).field;
        if (field == "goodno") openGoodsSearch();
        else if (field == "goodname") openRemark();
        else if (field == "tradeqty") openQuantityDialog();
    });
    fw::onAction(grid, &fw::CursorGrid::cellDoubleClicked, this, [this, grid](int, int column) {
        if (grid->columnSpecs().value(column - 1).field == "saleprice") openPriceHistory();
    });
    connect(this, &StdForm::refreshed, this, [this] { showSupplierName(); });
}

// ---------------------------------------------------------------- New and the number

void StockDocumentForm::newDocument() {
    db::Cursor& h = document();
    const QDate today = env().date("_xtoday");
    h.setValue("tradedate", today);
    fw::numberBoxByMode(*this, kind_.numbering);
    const NumberingMode mode = numberingMode(kind_.numbering);
    if ((mode == NumberingMode::Serial || mode == NumberingMode::MachineSerial) &&
        !fw::peekNumberOrGiveUp(*this, {kind_.numbering, "tradeno", "tradedate"}, today))
        return;
    const QString taxKind = sysmark::defaultTaxKind();
    if (taxKind == "0" || taxKind == "1" || taxKind == "2") h.setValue("taxmark", taxKind.toInt() + 1);
    h.setValue("taxrate", dec(tax_.taxRate));
    h.setValue("curtype", localCurrency());
    h.setValue("exrate", dec(1));
    refresh();
    if (numberedByDate(mode))
        if (QLineEdit* date = lineEdit("Getkey1")) date->setFocus(Qt::OtherFocusReason);
}

void StockDocumentForm::peekNumber() {
    fw::peekDateNumber(*this, {kind_.numbering, "tradeno", "tradedate"}, kind_.missingDate, "Getkey1");
}

// ---------------------------------------------------------------- supplier and currency

void StockDocumentForm::supplierAccepted() {
    db::Cursor& h = document();
    if (!inputAllowed() || h.eof() || h.text("supno").trimmed().isEmpty()) return;
    const QVariantList v = fw::recordFields(database(), "sup", {"supno"}, {h.text("supno")},
                                            {"paytype", "payday", "addresss", "debtday", "curtype"});
    if (v.isEmpty()) return;
    if (kind_.stock == StockDocument::Purchase) {
        // The supplier's terms replace any earlier ones; its currency fills a blank box.
        h.setValue("payment", (whole(v[0]) == 1 ? QStringLiteral("貨到") : QStringLiteral("月結")) +
                                  QString::number(whole(v[1])).rightJustified(3) + QStringLiteral(" 天內期票"));
        if (h.text("curtype").trimmed().isEmpty()) h.setValue("curtype", v[4]);
    }
    if (h.text("addresss").trimmed().isEmpty()) h.setValue("addresss", v[2]);
    if (h.text("monthsec").trimmed().isEmpty()) {
        const QDate date = h.date("tradedate").isValid() ? h.date("tradedate") : env().date("_xtoday");
        h.setValue("monthsec", getdebtm(whole(v[3]), date, accountMonthSettings()));
    }
    refresh();
}

void StockDocumentForm::currencyChosen() {
    db::Cursor& h = document();
    auto* box = qobject_cast<QComboBox*>(control("Combo1"));
    if (!inputAllowed() || h.eof() || !box) return;
    const QString code = box->currentText().left(3).trimmed();
    if (h.text("curtype").trimmed() != code) h.setValue("curtype", code);
    if (h.decimal("exrate").isZero())
        if (auto rate = currencyRate(database(), code)) h.setValue("exrate", dec(*rate));
    refresh();
}

void StockDocumentForm::showSupplierName() {
    const db::Cursor& h = document();
    const QString supno = h.eof() ? QString() : h.text("supno");
    const QVariantList v = supno.trimmed().isEmpty() ? QVariantList{}
                                                     : fw::recordFields(database(), "sup", {"supno"}, {supno},
                                                                        {"supname", "attention", "tel1", "tel2", "mobtel"});
    auto show = [&](const char* box, const QString& text) {
        if (QLineEdit* b = lineEdit(box)) b->setText(text.trimmed());
    };
    show("Text3", v.value(0).toString());
    show("Text4", v.value(1).toString());
    // Both telephones, or the one there is.
    QStringList phones;
    for (int i : {2, 3})
        if (const QString t = v.value(i).toString().trimmed(); !t.isEmpty()) phones << t;
    show("Text5", phones.join(" / "));
    show("Text6", v.value(4).toString());
}

// ---------------------------------------------------------------- totals

void StockDocumentForm::recomputeTotals(bool taxToo) {
    db::Cursor& h = document();
    if (h.eof()) return;
    const QVector<PriceLine> l = priceLines(lines());
    if (!taxToo) {
        h.setValue("amount", dec(linesAmount(l, tax_.amountDecimals)));
        return;
    }
    const Totals t = documentTotals(l, int(h.decimal("taxmark").toInt64()), h.decimal("tax"), tax_);
    h.setValue("amount", dec(t.amount));
    h.setValue("tax", dec(t.tax));
    h.setValue("tamount", dec(t.tamount));
}

void StockDocumentForm::convertTaxInclusive() {
    if (!inputAllowed()) return;
    db::Cursor& h = document();
    db::Cursor& l = lines();
    // The conversion reads prices as including 5 %, whatever the rate settings hold.
    TaxOptions fixed = tax_;
    fixed.taxRate = 5;
    const TaxExclusive r = pricesWithoutTax(priceLines(l), fixed);
    int i = 0;
    for (l.goTop(); !l.eof(); l.skip(), ++i) l.setValue("saleprice", dec(r.prices[i]));
    l.goTop();
    h.setValue("amount", dec(r.totals.amount));
    h.setValue("tax", dec(r.totals.tax));
    h.setValue("tamount", dec(r.totals.tamount));
    h.setValue("taxmark", r.taxmark);
    refresh();
}

// ---------------------------------------------------------------- lines

std::optional<QString> StockDocumentForm::checkGoods(const QString& typed) {
    if (!inputAllowed()) return typed;
    return checkLineGoods(*this, typed, kind_.barcodeFirst, kind_.createGoods);
}

void StockDocumentForm::lineEntered(const QString& field) {
    if (field == "goodno") {
        copyGoodsUnits();
        db::Cursor& l = lines();
        if (!l.eof() && l.decimal("saleprice").isZero() && !l.text("goodno").trimmed().isEmpty())
            l.setValue("saleprice", dec(defaultLinePrice(database(), kind_.priceRule, l.text("goodno"), document().text("supno"),
                                                         document().decimal("exrate"), tax_.priceDecimals)));
    }
    if (field == "goodno" || field == "tradeqty" || field == "saleprice") {
        recomputeTotals(false);
        refresh();
    }
}

void StockDocumentForm::copyGoodsUnits() {
    db::Cursor& l = lines();
    if (l.eof() || l.text("goodno").trimmed().isEmpty()) return;
    const QVariantList g =
        fw::recordFields(database(), "goods", {"goodno"}, {l.text("goodno")}, {"punit1", "punit2", "unit", "pquan1", "pquan2"});
    if (g.isEmpty()) return;
    for (int i = 0; i < 3; ++i) {
        const char* f = i == 0 ? "punit1" : i == 1 ? "punit2" : "unit";
        if (l.text(f).trimmed().isEmpty()) l.setValue(f, g[i]);
    }
    if (l.decimal("pquan1").isZero()) l.setValue("pquan1", g[3]);
    if (l.decimal("pquan2").isZero()) l.setValue("pquan2", g[4]);
}

void StockDocumentForm::openGoodsSearch() {
    if (!inputAllowed() || lines().eof()) return;
    env().set("cSelgoodno", QString(20, ' '));
    env().set("cSelsupno", document().text("supno").left(10).leftJustified(10));
    fw::pickOverHeader(*this, "getgoods1");
    const QString code = env().text("cSelgoodno").trimmed();
    if (code.isEmpty()) return;
    lines().setValue("goodno", code);
    lineEntered("goodno");
}

void StockDocumentForm::openQuantityDialog() {
    db::Cursor& l = lines();
    if (l.eof() || (!kind_.quantityDialogIdle && !inputAllowed())) return;
    if (!quantityFromDialog(*this, l, kind_.quantityDialog, kind_.quantityVariable, quantityDecimals_)) return;
    recomputeTotals(false);
    refresh();
}

void StockDocumentForm::openPriceHistory() {
    db::Cursor& l = lines();
    if (!inputAllowed() || l.eof() || l.text("goodno").trimmed().isEmpty()) return;
    // This supplier's purchase lines of the goods, newest first.
    const Decimal price = pickHistoryPrice(
        *this,
        fw::selectRows(tempfile("C"),
                       {"ipitem",
                        {"tradeno", "tradedate", "supno", "saleprice"},
                        {supplierName()},
                        {{fw::Match::Equals, "goodno", l.text("goodno")}, {fw::Match::Equals, "supno", document().text("supno")}},
                        {"tradedate"}}),
        "lookiprice");
    if (l.decimal("saleprice").isZero() && !price.isZero()) {
        l.setValue("saleprice", dec(price));
        recomputeTotals(false);
    }
    refresh();
}

void StockDocumentForm::openRemark() {
    if (lines().eof()) return;
    fw::pickOverHeader(*this, kind_.remarkDialog, {condflag()});
    refresh();
}

// ---------------------------------------------------------------- save

bool StockDocumentForm::beforeSave() {
    db::Cursor& h = document();
    if (h.eof()) return false;
    if (!fw::numberReadyToSave(*this, {kind_.numbering, "tradeno", "tradedate"}, h, kind_.blankNumber, kind_.missingDate))
        return false;
    db::Cursor& l = lines();
    for (l.goTop(); !l.eof();) {
        if (l.decimal("line_no").isZero() || l.text("goodno").trimmed().isEmpty() || l.decimal("tradeqty").isZero())
            l.deleteRow();
        else l.skip();
    }
    {
        QVector<StockLine> shown;
        for (l.goTop(); !l.eof(); l.skip()) shown.push_back({h.text("stno"), l.text("goodno"), l.decimal("tradeqty"), {}});
        const QString tradeno = h.text("tradeno").trimmed();
        const QVector<StockLine> stored =
            condflag() == fw::kAdding || tradeno.isEmpty() ? QVector<StockLine>{} : storedStock(database(), tradeno);
        const QString purchase = h.fieldIndex("otradeno") >= 0 ? h.text("otradeno") : QString();
        if (const QString q = quantityQuestion(database(), kind_.stock, shown, stored, purchase, quantityDecimals_);
            !q.isEmpty() && msgbox(q) != kYes) {
            l.goTop();
            return false;
        }
    }
    if (kind_.renumberLines) {
        // 1, 2, 3 ... in the order of the line numbers; equal numbers keep their grid order.
        QVector<std::pair<Decimal, int>> order;
        for (l.goTop(); !l.eof(); l.skip()) order.push_back({l.decimal("line_no"), l.recno()});
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int i = 0; i < order.size(); ++i)
            if (l.go(order[i].second)) l.setValue("line_no", dec(i + 1));
    }
    l.goTop();
    recomputeTotals(true);
    return true;
}

StockVersion StockDocumentForm::currentStock() const {
    const db::Cursor& h = document();
    StockVersion v{h.date("tradedate"), {}};
    if (h.fieldIndex("stmark") >= 0 && h.integer("stmark") == 1) return v;
    db::Cursor& l = lines();
    for (l.goTop(); !l.eof(); l.skip())
        v.lines.push_back({h.text("stno"), l.text("goodno"), l.decimal("tradeqty"), l.decimal("saleprice")});
    l.goTop();
    return v;
}

QVector<StockLine> StockDocumentForm::storedStock(db::Database& db, const QString& tradeno) const {
    return kind_.stock == StockDocument::Purchase ? storedPurchaseLines(db, tradeno) : storedReturnLines(db, tradeno);
}

}  // namespace zv::purchasing
