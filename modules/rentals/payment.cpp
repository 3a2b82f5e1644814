#include "payment.h"

#include "modules/receivables/receipts.h"

#include "framework/controls/cmdmenu.h"
#include "framework/controls/controls.h"
#include "framework/controls/guard.h"
#include "framework/document/documentspec.h"

#include "schema/rv/rv.h"
#include "services/db/docsave.h"
#include "services/db/rows.h"
#include "services/env.h"
#include "services/messages.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace zv::rentals {

namespace {

const QString kReceipt = QStringLiteral("rcashin_uv");
const QString kAllocation = QStringLiteral("rcashtra_uv");

// The two windows: what sets them apart.
struct PaymentWindowSpec {
    QString name;
    QString caption;
    QString header;  // the caller's header view
    QString numberLabel;
    QString totalLabel;  // the document's total
    bool isReturn;
};

const PaymentWindowSpec kRentalPayment{
    "routppay", QStringLiteral("車輛出租收款處理"), "routp_v", QStringLiteral("租車單號"), QStringLiteral("合計金額"), false};
const PaymentWindowSpec kReturnPayment{
    "retcarpay", QStringLiteral("車輛還車收款處理"), "retcar_v", QStringLiteral("還車單號"), QStringLiteral("加收合計"), true};

// A payment field with the detail dialog beside it.
struct PaymentField {
    const char* field;
    const char* label;
    const char* detail;  // dialog name of the payment windows' set; nullptr: none
};
const PaymentField kPaymentFields[] = {
    {"cashpay", "現　　金", nullptr},     {"ttpay", "匯　　款", "getttrem2"},   {"tranpay", "轉　　帳", "gettranrem2"},
    {"spay", "劃　　撥", "getsrem2"},     {"crdpay", "信用卡", "getcardno2"},   {"checkpay", "期　　票", "cashckin2"},
    {"dispay", "折　　讓", "getdisrem2"}, {"othpay", "其　　他", "getothrem2"}, {"prepay", "預　　收", nullptr},
};

bool isReturnView(const QString& headerView) { return headerView.compare(kReturnPayment.header, Qt::CaseInsensitive) == 0; }

// Brand and size shown: the rental's own, a return's from its vehicle.
std::pair<QString, QString> vehicleModel(db::Database& db, db::Cursor& doc, bool isReturn) {
    if (!isReturn) return {doc.text("carbrand"), doc.text("carsize")};
    const db::TableDef& ctmr = *schema::rvDatabase().table("ctmr");
    const auto row = db::firstRow(db, ctmr, {"carno"}, {doc.text("carno").trimmed()});
    if (!row) return {};
    const QVariantList v = db::readFields(db, ctmr, *row, {"carbrand", "carsize"});
    return {v[0].toString(), v[1].toString()};
}

// The document's paid and discount amounts as stored now, into the caller's idle row.
void showStoredPaid(db::Database& db, db::Cursor& doc) {
    const qint64 recno = doc.recordNumber();
    if (recno <= 0) return;
    const QVariantList v = db::readFields(db, *doc.table(), recno, {"moneypay", "discount"});
    doc.setValue("moneypay", v[0]);
    doc.setValue("discount", v[1]);
    doc.acceptWrite();
}

bool anyNegative(const receivables::Payment& p) {
    for (const Decimal& d : {p.cashpay, p.tranpay, p.spay, p.ttpay, p.crdpay, p.checkpay, p.othpay, p.dispay, p.prepay})
        if (d.isNegative()) return true;
    return false;
}

}  // namespace

PaymentOutcome confirmPayment(db::DataSession& session, const QString& headerView, const PaymentSettings& settings,
                              const std::function<bool(const QString&)>& ask) {
    db::Database& db = *session.database();
    db::Cursor& doc = session.at(headerView);
    db::Cursor& receipt = session.at(kReceipt);
    PaymentOutcome out;
    if (doc.eof() || receipt.eof()) return out;

    // Checks before anything is taken or changed: the window stays open.
    const receivables::Payment payment = receivables::paymentOf(receipt);
    if (anyNegative(payment)) {
        out.message = QStringLiteral("S 收款金額不可為負數,請確認");
        return out;
    }
    if (const QString why = receivables::receiptRefusal(payment); !why.isEmpty()) {
        out.message = why;
        return out;
    }
    if (const QString why = receivables::paymentSettingsRefusal(db, settings); !why.isEmpty()) {
        out.message = why;
        return out;
    }
    receivables::Receipt r = receivables::paymentReceipt(receivables::documentOf(doc, isReturnView(headerView)), payment,
                                                         QString(), env().date("_xtoday"));
    r.details = receivables::detailsOf(receipt);

    // Saved with the document, as it is stored now: the payment's figures are
    // checked there, under the lock.
    receivables::PostedPayment posted;
    db::SaveHooks hooks;
    hooks.postings = [&](db::SaveContext& c) { posted = receivables::postPayment(c, r, settings); };
    hooks.ask = ask;
    // The caller's row shows the amounts as stored now.
    hooks.afterCommit = [&](db::SaveContext& c) { showStoredPaid(c.db, doc); };
    const db::SaveOutcome saved = db::DocumentSave(db, doc, hooks).save();
    // A question declined was about the balance as stored: the window shows that one.
    if (!saved.declined.isEmpty()) showStoredPaid(db, doc);
    if (!saved.ok) {
        // Nothing stored; the amounts typed stay for another try.
        out.result = saved.refused ? PaymentOutcome::Refused : PaymentOutcome::Failed;
        out.message = fw::saveFailureText(saved, fw::documentSaveTexts().failed, QStringLiteral("收款"));
        return out;
    }
    // The receipt is stored: the window's row, only its typing, is done with.
    receipt.revertAll();
    out.result = PaymentOutcome::Saved;
    out.cashino = posted.cashino;
    out.cashno = posted.cashno;
    out.message = QStringLiteral("S 存檔成功");
    return out;
}

namespace {

class PaymentWindow : public fw::PickWindow {
public:
    PaymentWindow(const PaymentWindowSpec& spec, QWidget* parent)
        : PickWindow(spec.name, spec.caption, false, parent), spec_(spec) {
        setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        db::DataSession& s = form()->session();
        // A caller that did not prepare the receipt gets one all the same.
        for (const QString& v : {kReceipt, kAllocation})
            if (!s.cursor(v)) form()->openView(v);
        if (receipt().eof() || receipt().state() != db::RowState::New) receipt().append();
        build();
        // Adding for the window's whole life: every box takes typing.
        form()->setCondflag(fw::kAdding);
        showTotal();
        form()->refresh();
    }

    void reject() override {
        // Quit: the receipt and anything the dialogs wrote into it are gone.
        receipt().revertAll();
        form()->session().at(kAllocation).revertAll();
        PickWindow::reject();
    }

private:
    db::Cursor& receipt() const { return form()->session().at(kReceipt); }
    db::Cursor& document() const { return form()->session().at(spec_.header); }

    QLineEdit* shown(const QString& name, const QString& text, int chars) {
        auto* box = new QLineEdit(text.trimmed(), form1());
        box->setObjectName(name);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setMinimumWidth(box->fontMetrics().averageCharWidth() * (chars + 2));
        return box;
    }
    void place(QGridLayout* g, int row, int col, const QString& label, QWidget* box) {
        g->addWidget(new fw::SLabel(form1(), "L" + box->objectName(), label), row, col * 3);
        g->addWidget(box, row, col * 3 + 1);
    }

    void build() {
        db::Cursor& doc = document();
        auto* layout = new QVBoxLayout(form1());
        auto* top = new QGridLayout;
        const int money = 252;
        const auto [brand, size] = vehicleModel(form()->database(), doc, spec_.isReturn);
        place(top, 0, 0, spec_.numberLabel, shown("Text1", doc.text("tradeno"), 15));
        place(top, 0, 1, QStringLiteral("客戶代號"), shown("Text2", doc.text("ctmno"), 10));
        place(top, 0, 2, QStringLiteral("客戶名稱"), shown("Text3", doc.text("ctmname"), 24));
        place(top, 1, 0, QStringLiteral("廠　　牌"), shown("Text4", brand, 15));
        place(top, 1, 1, QStringLiteral("車　　型"), shown("Text5", size, 10));
        place(top, 1, 2, QStringLiteral("車牌號碼"), shown("Text6", doc.text("carno"), 10));
        place(top, 2, 0, QStringLiteral("金額小計"), shown("Text7", {}, 14));
        place(top, 2, 1, QStringLiteral("稅　　金"), shown("Text8", {}, 14));
        place(top, 2, 2, spec_.totalLabel, shown("Text9", {}, 14));
        place(top, 3, 2, QStringLiteral("未收金額"), shown("Text10", {}, 14));
        showAmounts();
        layout->addLayout(top);

        auto* frame = new QFrame(form1());
        frame->setFrameShape(QFrame::StyledPanel);
        auto* pay = new QGridLayout(frame);
        int i = 0;
        for (const PaymentField& f : kPaymentFields) {
            const int row = i / 2, col = i % 2;
            ++i;
            auto* box = new fw::BoundLineEdit(frame, QString("Text_") + f.field);
            box->setControlSource(kReceipt + "." + f.field);
            box->setCaption(QString::fromUtf8(f.label).remove(QChar(0x3000)));
            box->pdecimalsat = money;
            box->setAlignment(Qt::AlignRight);
            box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 16);
            connect(box, &QLineEdit::editingFinished, this, [this] { fw::later(this, windowTitle(), [this] { showTotal(); }); });
            pay->addWidget(new fw::SLabel(frame, QString("L_") + f.field, QString::fromUtf8(f.label)), row, col * 3);
            pay->addWidget(box, row, col * 3 + 1);
            if (f.detail) {
                auto* b = new QToolButton(frame);
                b->setObjectName(QString("Btn_") + f.field);
                b->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
                b->setToolTip(QString::fromUtf8(f.label).remove(QChar(0x3000)) + QStringLiteral("資料輸入"));
                b->setFocusPolicy(Qt::NoFocus);
                const QString dialog = f.detail;
                fw::onAction(b, &QToolButton::clicked, this, [this, dialog] {
                    fw::runPick(dialog, {form()->condflag()}, form());
                    form()->session().select(kReceipt);
                    form()->refresh();
                    showTotal();
                });
                pay->addWidget(b, row, col * 3 + 2);
            }
        }
        total_ = shown("Text_total", {}, 14);
        total_->setAlignment(Qt::AlignRight);
        pay->addWidget(new fw::SLabel(frame, "L_total", QStringLiteral("合　　計")), 4, 3);
        pay->addWidget(total_, 4, 4);
        layout->addWidget(frame);

        auto* buttons = new QHBoxLayout;
        auto* confirm = new QPushButton(style()->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("確定"), form1());
        confirm->setObjectName("Okbtn");
        auto* quit = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("放棄"), form1());
        quit->setObjectName("Quitbtn");
        confirm->setAutoDefault(false);
        quit->setAutoDefault(false);
        buttons->addStretch();
        buttons->addWidget(confirm);
        buttons->addWidget(quit);
        layout->addLayout(buttons);
        connect(confirm, &QPushButton::clicked, this, [this] { fw::guarded(this, windowTitle(), [this] { confirmClicked(); }); });
        connect(quit, &QPushButton::clicked, this, [this] { reject(); });
        if (auto* first = findChild<QLineEdit*>("Text_cashpay")) first->setFocus(Qt::OtherFocusReason);
    }

    // The document's amounts and what is open on it, as its row holds them.
    void showAmounts() {
        const db::Cursor& doc = document();
        const Decimal open = doc.decimal("tamount") - doc.decimal("moneypay") - doc.decimal("discount");
        const std::pair<const char*, Decimal> amounts[] = {
            {"Text7", doc.decimal("amount")}, {"Text8", doc.decimal("tax")}, {"Text9", doc.decimal("tamount")}, {"Text10", open}};
        for (const auto& [box, amount] : amounts)
            if (auto* b = findChild<QLineEdit*>(box)) b->setText(fw::shownNumber(QVariant::fromValue(amount), 252));
    }

    void showTotal() {
        if (receipt().eof()) return;
        total_->setText(fw::shownNumber(QVariant::fromValue(receivables::paymentOf(receipt()).total()), 252));
    }

    void confirmClicked() {
        if (!fw::commitFocusedInput(form())) return;
        showTotal();
        const PaymentOutcome r = confirmPayment(form()->session(), spec_.header, paymentSettings(), &receivables::askClerk);
        if (!r.message.isEmpty()) msgbox(r.message);
        form()->refresh();
        showAmounts();
        if (r.result == PaymentOutcome::Saved) finish();
    }

    PaymentWindowSpec spec_;
    QLineEdit* total_ = nullptr;
};

}  // namespace

void takePayment(fw::StdForm& caller, const QString& window) {
    const PaymentWindowSpec& spec =
        window.compare(kRentalPayment.name, Qt::CaseInsensitive) == 0 ? kRentalPayment : kReturnPayment;
    db::DataSession& s = caller.session();
    db::Cursor& doc = s.at(spec.header);
    if (doc.eof()) return;
    if (const QString why =
            receivables::paymentRefusal(receivables::documentOf(doc, spec.isReturn), paymentSettings().manualReceiptNumbers);
        !why.isEmpty()) {
        msgbox(why);
        return;
    }
    // A blank receipt over empty posting views, current while the window is up.
    for (const QString& v : {kReceipt, kAllocation}) {
        db::Cursor& c = s.cursor(v) ? s.at(v) : caller.openView(v);
        c.revertAll();
        c.clear();
    }
    s.at(kReceipt).append();
    s.select(kReceipt);
    fw::runPick(spec.name, {}, &caller);
    s.select(spec.header);
    caller.refresh();
}

std::unique_ptr<fw::PickWindow> makeRoutppay(const QVariantList&, QWidget* parent) {
    return std::make_unique<PaymentWindow>(kRentalPayment, parent);
}

std::unique_ptr<fw::PickWindow> makeRetcarpay(const QVariantList&, QWidget* parent) {
    return std::make_unique<PaymentWindow>(kReturnPayment, parent);
}

}  // namespace zv::rentals
