/*
 * Helpers for a document form's goods lines that hand a question to another window and read back
 * its answer. Input reaches those windows through env() variables set just before the call, and
 * for the pickers also as arguments. A missing answer comes back as nullopt, false or a zero
 * price. Only the quantity helper writes to the line.
 */
#include "linecommands.h"

#include "linerules.h"

#include "framework/controls/pickers.h"
#include "framework/document/docparts.h"
#include "framework/windows/resultlist.h"
#include "services/env.h"
#include "services/messages.h"

namespace zv::purchasing {

namespace {

QVariant dec(const Decimal& d) { return QVariant::fromValue(d); }

}  // namespace

std::optional<QString> checkLineGoods(fw::StdForm& form, const QString& typed, bool barcodeFirst, bool createGoods) {
    const QString code = typed.trimmed();
    if (auto found = matchGoods(form.database(), code, barcodeFirst)) return *found;
    if (!createGoods) {
        msgbox(QStringLiteral("S 資料不存在,請重新輸入"));
        return std::nullopt;
    }
    if (msgbox(QStringLiteral("Y 資料不在檔內,是否新增?")) != kYes) return std::nullopt;
    // The variable holds exactly 20 characters, cut or space-padded, while the picker gets the
    // whole trimmed code.
    env().set("lcGoodno", code.left(20).leftJustified(20));
    const QString made = fw::answerText(fw::pickOverHeader(form, "newgoods", {code}));
    if (made.isEmpty()) return std::nullopt;
    return made;
}

bool quantityFromDialog(fw::StdForm& form, db::Cursor& l, const QString& dialog, const QString& variable, int quantityDecimals) {
    QuantityRequest r;
    r.goodno = l.text("goodno");
    r.packing = {l.decimal("pqty1"),  l.decimal("pqty2"), l.decimal("pqty4"), l.decimal("pquan1"),
                 l.decimal("pquan2"), l.text("punit1"),   l.text("punit2"),   l.text("unit")};
    r.tradeqty = l.decimal("tradeqty");
    r.mode = form.condflag();
    const QString request = quantityRequestText(r, quantityDecimals);
    env().set(variable, request);
    const auto answer = readQuantityAnswer(fw::pickOverHeader(form, dialog, {request}).toString());
    // Nothing is written to the line before this test, so an unreadable answer or a form not
    // taking input leaves it unchanged.
    if (!answer || !form.inputAllowed()) return false;
    l.setValue("tradeqty", dec(answer->tradeqty));
    l.setValue("pqty1", dec(answer->packing.pqty1));
    l.setValue("pqty2", dec(answer->packing.pqty2));
    l.setValue("pqty4", dec(answer->packing.pqty4));
    l.setValue("pquan1", dec(answer->packing.pquan1));
    l.setValue("pquan2", dec(answer->packing.pquan2));
    return true;
}

Decimal pickHistoryPrice(fw::StdForm& form, std::unique_ptr<db::Cursor> found, const QString& listName) {
    std::vector<QVector<QVariant>> rows;
    for (found->goTop(); !found->eof(); found->skip()) {
        QVector<QVariant> r;
        for (int i = 0; i < found->fields().size(); ++i) r << found->value(i);
        rows.push_back(r);
    }
    // The rows were copied out first because the same cursor is emptied and refilled backwards: A,
    // B, C becomes C, B, A.
    found->clear();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) found->appendRead(*it);
    found->goTop();
    db::DataSession& s = form.session();
    db::DataSession::SelectGuard guard(s);
    // The session takes the cursor over here and `found` is null afterwards; the price must be
    // read before close().
    db::Cursor& list = s.add(std::move(found));
    const QString alias = list.alias();
    env().set("cTfile", alias);
    s.select(alias);
    // The list answers its first column; the price is read from the row it stood on.
    const QString answer = fw::runResultList(listName, &form);
    // A blank answer, one starting with kNoShow, or a cursor past its last row counts as no pick
    // and yields 0.
    const bool picked = !answer.trimmed().isEmpty() && !answer.startsWith(fw::kNoShow) && !list.eof();
    const Decimal price = picked ? list.decimal("saleprice") : Decimal(0);
    s.close(alias);
    env().set("nSaleprice", dec(price));
    return price;
}

}  // namespace zv::purchasing
