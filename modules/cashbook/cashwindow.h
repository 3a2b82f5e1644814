#pragma once
// The cash-book entry window cash "收支帳款管理系統": an entry's date, department and
// the two totals over its lines, each line an income or expense booked against an
// account, with a cheque and a customer. Entries that receipts, prepayments and
// supplier write-offs posted show their document's number and are edited here like
// any other; deleting one clears the back link of the document that posted it.
#include "framework/document/entryform.h"
#include "framework/document/documentspec.h"

namespace zv::cashbook {

const fw::DocumentSpec& cashSpec();

// The entry's income and expense totals, those of its lines (cursor kept where it was).
void cashTotals(fw::Document& d, const QString& cause = {});
// The customer's name onto the current line whose customer code was entered.
void lineCustomerName(fw::Document& d, const QString& cause = {});

class CashForm : public fw::DocumentForm {
    Q_OBJECT
public:
    explicit CashForm(QWidget* parent = nullptr);
    db::Cursor& entry() const { return headerCursor(); }
    db::Cursor& lines() const { return detailCursor(); }
    // The phrase pick of the current line's remark, as a double-click on it runs.
    void pickRemarkPhrase();
};

QWidget* openCashForm(const QVariantList& args);

}  // namespace zv::cashbook
