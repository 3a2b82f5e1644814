#include "conversion.h"

#include "framework/document/savepath.h"
#include "modules/purchasing/settlement.h"
#include "services/db/docsave.h"
#include "services/db/schema.h"
#include "services/env.h"
#include "services/numbering.h"
#include "services/settingnames.h"
#include "services/settings.h"

#include <memory>

namespace zv::repairs {

namespace {

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }

bool convertedBefore(db::Database& db, const QString& tradeno) {
    return db.scalar("SELECT COUNT(*) FROM st.inp WHERE stradeno = ?", {tradeno.trimmed()}).toInt() > 0;
}

std::unique_ptr<db::Cursor> viewCursor(db::Database& db, const QString& alias, const QString& view, const QString& table) {
    const db::Catalog& c = db::Catalog::global();
    return std::make_unique<db::Cursor>(alias, db, *c.view(view), *c.table(table));
}

const QString kConvertedBefore = QStringLiteral("S 此維修單已拋轉過");

}  // namespace

QString convertToPurchase(db::Database& db, const db::Cursor& order, db::Cursor& lines,
                          const std::function<bool(const QString&)>& ask) {
    if (sysmark::purchaseNumbering() == "1") return QStringLiteral("S 進貨單號不可為自定，請確認");
    const QString tradeno = order.text("tradeno").trimmed();
    if (convertedBefore(db, tradeno)) return kConvertedBefore;
    // A purchase without a supplier is one no payable write-off or statement finds.
    if (order.text("supno").trimmed().isEmpty() &&
        !(ask && ask(QStringLiteral("Y 此維修單未輸入維修廠商,轉出的進貨單將沒有廠商,是否仍要轉進貨單"))))
        return QStringLiteral("S 請先輸入維修廠商再轉進貨單");

    const QDate date = order.date("tradedate").isValid() ? order.date("tradedate") : env().date("_xtoday");
    const QString curtype = sysmark::documentCurrency() == "0" ? QStringLiteral("NTD") : sysmark::localCurrency().trimmed();
    auto header = viewCursor(db, "_convinp", "inp_v", "inp");
    db::Cursor& inp = *header;
    auto purchaseLines = viewCursor(db, "_convipitem", "ipitem_v", "ipitem");
    db::Cursor& ipitem = *purchaseLines;
    inp.append();
    inp.setValue("stradeno", tradeno);
    inp.setValue("tkindno", QStringLiteral("維修"));
    for (const char* f : {"supno", "deptno", "carno", "monthsec", "recpno", "amount", "tax", "tamount"})
        inp.setValue(f, order.value(f));
    inp.setValue("tradedate", date);
    inp.setValue("curtype", curtype);
    inp.setValue("exrate", dec(Decimal(1)));
    inp.setValue("stmark", 1);
    inp.setValue("taxmark", order.decimal("taxmark").toInt64() == 1 ? 1 : 3);
    // The customer's payments on the order are not payments to the repair shop: the
    // payable starts open, as any other purchase does.
    inp.setValue("moneypay", dec(Decimal(0)));
    inp.setValue("discount", dec(Decimal(0)));
    const int at = lines.recno();
    for (lines.goTop(); !lines.eof(); lines.skip()) {
        ipitem.append();
        for (const char* f : {"line_no", "goodno", "tradeqty", "saleprice"}) ipitem.setValue(f, lines.value(f));
        ipitem.setValue("supno", order.value("supno"));
        ipitem.setValue("tradedate", date);
        ipitem.setValue("curtype", curtype);
        ipitem.setValue("exrate", dec(Decimal(1)));
    }
    if (!lines.go(at)) lines.goTop();

    db::SaveHooks hooks;
    hooks.ask = ask;
    hooks.number = [date](db::SaveContext&) { return documentNumber(DocumentKind::Purchase, kTake, date); };
    // Asked again under the lock: of two workstations converting the order at once,
    // one writes the purchase and the other is told.
    hooks.beforeWrite = [&](db::SaveContext& c) {
        if (convertedBefore(c.db, tradeno)) c.refuse(kConvertedBefore);
    };
    hooks.postings = [&](db::SaveContext& c) { purchasing::keepOpenBalance(c.db, *c.header.table(), inp.text("tradeno")); };
    db::DocumentSave save(db, inp, hooks);
    save.key = "tradeno";
    save.addLines(ipitem);
    const db::SaveOutcome r = save.save();
    // The purchase's lines are the parts at the prices charged; labour and discounts
    // are only in its amounts: said, so that the lines' sum is no surprise.
    if (r.ok)
        return QStringLiteral("S存檔成功!已轉成進貨單 %1(明細為零件,工資與折讓只計入進貨單金額)")
            .arg(inp.text("tradeno").trimmed());
    return fw::saveFailureText(r, {.failed = QStringLiteral("S存檔不成功!")});
}

}  // namespace zv::repairs
