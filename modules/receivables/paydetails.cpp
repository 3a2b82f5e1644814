/*
 * Builds the small modal dialogs in which the details behind a receipt's payments are typed: six
 * with a single text box and one for a cheque. The boxes are bound to the caller's receipt row, so
 * what is typed goes there and not into a result. Follow-up rules, such as masking a card number
 * or working out a clearing date, are queued when a box is left and run once it has stored its
 * value, or at the latest when the dialog is confirmed. Registration at the end offers every
 * dialog under two names, one for each receipt view.
 */
#include "paydetails.h"

#include "prepay.h"
#include "writeoff.h"

#include "framework/controls/icons.h"
#include "framework/controls/controls.h"
#include "framework/controls/guard.h"
#include "framework/controls/inputboxes.h"
#include "framework/controls/stdforms.h"

#include "services/env.h"
#include "services/interaction.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <utility>
#include <vector>

namespace zv::receivables {

namespace {

struct TextDetail {
    PaymentDetail kind;
    const char* name;  // the write-off's name, also the internal name of both sets
    const char* caption;
    const char* label;
    const char* field;
};

// makePaymentDetail searches this table by kind and registerPaymentDialogs walks it, so a row
// added here gets its dialog and both registrations. The cheque has no row because it needs a
// class of its own.
const TextDetail kTextDetails[] = {
    {PaymentDetail::Remittance, "getttrem", "匯款資料輸入視窗", "匯款單號", "ttno"},
    {PaymentDetail::Card, "getcardno", "信用卡號輸入視窗", "信用卡號", "cardno"},
    {PaymentDetail::Transfer, "gettranrem", "轉帳備註輸入視窗", "轉帳備註", "tranrem"},
    {PaymentDetail::Giro, "getsrem", "劃撥備註輸入視窗", "劃撥備註", "srem"},
    {PaymentDetail::Other, "getothrem", "其他資料輸入視窗", "其他備註", "othrem"},
    {PaymentDetail::Discount, "getdisrem", "折讓資料輸入視窗", "折讓備註", "disrem"},
};

// A dialog of the family: the caller's mode, its boxes over the receipt view, and a
// button that stores what is still typed and closes.
class DetailDialog : public fw::PickWindow {
public:
    // A mode other than adding or editing is reduced to idle, so an unexpected argument opens the
    // dialog for viewing only.
    DetailDialog(const QString& name, const QString& caption, const QString& view, int mode, QWidget* parent)
        : PickWindow(name, caption, false, parent),
          view_(view),
          mode_(mode == fw::kAdding || mode == fw::kEditing ? mode : fw::kIdle) {
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        form()->setCondflag(mode_);
        grid_ = new QGridLayout(form1());
    }

protected:
    QString source(const QString& field) const { return view_ + "." + field; }
    db::Cursor& receipt() const { return form()->session().at(view_); }
    bool editable() const { return form()->inputAllowed(); }

    // The close (or confirm) button in the last row.
    void addCloseButton(const QString& caption) {
        auto* row = new QHBoxLayout;
        auto* close = new QPushButton(caption, form1());
        close->setObjectName("closebtn");
        close->setDefault(true);
        row->addStretch();
        row->addWidget(close);
        grid_->addLayout(row, grid_->rowCount(), 0, 1, 3);
        connect(close, &QPushButton::clicked, this, [this] { fw::guarded(this, windowTitle(), [this] { closeWithInput(); }); });
    }
    // Boxes with unsaved typing are committed first, and one that refuses its value keeps the
    // dialog open. Only then is the focused input committed and the dialog finished.
    virtual void closeWithInput() {
        if (editable())
            for (auto* box : form1()->findChildren<fw::BoundLineEdit*>())
                if (box->isModified() && !box->commit()) return;
        if (fw::commitFocusedInput(form())) finishAfterRules();
    }
    // Runs after the box stored what was typed into it, when it is left.
    void afterLeaving(QLineEdit* box, std::function<void()> rule) {
        // The rule is queued rather than called, because the box may not have stored its value yet
        // when editingFinished arrives. The zero timer fires after the current event has been
        // handled. If the dialog is confirmed before that, finishAfterRules empties the queue and
        // the timer finds nothing to do.
        connect(box, &QLineEdit::editingFinished, this, [this, rule] {
            pending_.push_back(rule);
            QTimer::singleShot(0, this, [this] { runPendingRules(); });
        });
    }
    // Enter in the last box leaves it and confirms at once: what leaving it asked
    // for is done before the dialog closes.
    void finishAfterRules() {
        runPendingRules();
        finish();
    }

    // Once the boxes are there: they take typing only in the caller's mode 1 or 3.
    void showInMode() {
        form()->setCondflag(mode_);
        form()->refresh();
    }

    QString view_;
    int mode_;
    QGridLayout* grid_;

private:
    void runPendingRules() {
        // The queue is emptied before any rule runs: each entry runs once, and a rule that makes
        // another box finish editing adds to a fresh list instead of the one being walked.
        const std::vector<std::function<void()>> rules = std::exchange(pending_, {});
        // Merely passing through a box in a viewing dialog also queues its rule. It is dropped
        // here, so looking at a receipt does not change it.
        if (!editable()) return;
        for (const auto& rule : rules) fw::guarded(this, windowTitle(), rule);
    }
    std::vector<std::function<void()>> pending_;
};

// The six one-line dialogs.
class TextDetailDialog : public DetailDialog {
public:
    TextDetailDialog(const TextDetail& d, const QString& view, int mode, QWidget* parent)
        : DetailDialog(d.name, QString::fromUtf8(d.caption), view, mode, parent), detail_(d) {
        auto* box = new fw::GetKey(form1(), "Getkey1", QString::fromUtf8(d.label));
        box->penablephrase = false;
        box->text1()->setControlSource(source(d.field));
        box->text1()->setCaption(QString::fromUtf8(d.label));
        box->text1()->setMinimumWidth(box->text1()->fontMetrics().averageCharWidth() * 42);
        grid_->addWidget(box, 0, 0, 1, 3);
        // Only the card dialog has a follow-up rule; the other five store the text as typed.
        if (d.kind == PaymentDetail::Card) afterLeaving(box->text1(), [this] { maskCard(); });
        addCloseButton(QStringLiteral("確定"));
        showInMode();
    }

private:
    // Repeats the base steps with one addition: the card number is masked between storing the box
    // and closing, so the full number is not left in the row even if the box was never left.
    void closeWithInput() override {
        if (editable()) {
            for (auto* box : form1()->findChildren<fw::BoundLineEdit*>())
                if (box->isModified() && !box->commit()) return;
            if (detail_.kind == PaymentDetail::Card) maskCard();
        }
        if (fw::commitFocusedInput(form())) finishAfterRules();
    }
    void maskCard() {
        const QString stored = receipt().text("cardno");
        const QString masked = maskedCardNumber(stored);
        // Can run twice for one entry, once on confirming and once from the queue, so it writes
        // only when masking changes the text.
        if (masked != stored) form()->storeValue(source("cardno"), masked);
        form()->refresh();
    }
    TextDetail detail_;
};

// The cheque: number, cash date, face amount, bank, receive date, out of town, days
// to clear and the expected clearing date.
class ChequeDialog : public DetailDialog {
public:
    // The face amount's field is a parameter because receipts and prepayments keep it under
    // different names, checkpay and chkpay. The other field names are fixed, so a view used here
    // has to carry all of them.
    ChequeDialog(const QString& name, const QString& view, const QString& amountField, int mode, QWidget* parent)
        : DetailDialog(name, QStringLiteral("應收票據輸入視窗"), view, mode, parent) {
        checkno_ = box("Text1", QStringLiteral("票據號碼"), "checkno", 0, 12);
        cashdate_ = box("Text2", QStringLiteral("兌現日期"), "cashdate", 1, 12);
        calendarButton("Calbtn1", "cashdate", 1);
        fw::BoundLineEdit* amount = box("Text3", QStringLiteral("票面金額"), amountField, 2, 16);
        amount->pdecimalsat = 252;
        box("Text4", QStringLiteral("付款銀行"), "paybank", 3, 42);
        box("Text5", QStringLiteral("收票日期"), "paydate", 4, 12);
        calendarButton("Calbtn2", "paydate", 4);
        auto* outside = new fw::ChkBox(form1(), "Check1");
        outside->setText(QStringLiteral("外        地"));
        outside->setControlSource(source("outplace"));
        grid_->addWidget(outside, 5, 1);
        days_ = box("Text6", QStringLiteral("預計兌現天數"), "cashday", 6, 5);
        fw::BoundLineEdit* expected = box("Text7", QStringLiteral("預估兌現日期"), "pcashdate", 7, 12);
        // The expected date is calculated from the cash date and the days, so its box is display
        // only and is skipped by the focus.
        expected->pshowonly = true;
        expected->setFocusPolicy(Qt::NoFocus);
        afterLeaving(days_, [this] { computeExpected(); });
        // Lets eventFilter see the cash date box gaining focus, which is when an empty date is
        // filled in.
        cashdate_->installEventFilter(this);
        addCloseButton(QStringLiteral("確定"));
        // A new receipt's receive date is today's as the window opens.
        if (editable() && !receipt().date("paydate").isValid()) form()->storeValue(source("paydate"), env().date("_xtoday"));
        showInMode();
        // Starting on the cheque number leaves an empty cash date empty until the user actually
        // enters that box.
        checkno_->setFocus(Qt::OtherFocusReason);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // An empty cash date takes the working date as it is entered.
        if (o == cashdate_ && e->type() == QEvent::FocusIn && editable() && !receipt().date("cashdate").isValid()) {
            form()->storeValue(source("cashdate"), env().date("_xtoday"));
            form()->refresh();
        }
        return DetailDialog::eventFilter(o, e);
    }

private:
    fw::BoundLineEdit* box(const QString& name, const QString& caption, const QString& field, int row, int chars) {
        grid_->addWidget(new fw::SLabel(form1(), "L" + name, caption), row, 0);
        auto* b = new fw::BoundLineEdit(form1(), name);
        b->setControlSource(source(field));
        b->setCaption(caption);
        b->setMinimumWidth(b->fontMetrics().averageCharWidth() * (chars + 2));
        // Grid columns 1 and 2 are shared with the calendar buttons. The bank box, 42 characters
        // wide, spans both, while a date box of 12 keeps to column 1 and leaves column 2 for its
        // button.
        grid_->addWidget(b, row, 1, 1, chars > 20 ? 2 : 1);
        return b;
    }
    void calendarButton(const QString& name, const QString& field, int row) {
        auto* b = new QToolButton(form1());
        b->setObjectName(name);
        b->setToolTip(QStringLiteral("萬年曆"));
        b->setIcon(fw::calendarIcon());
        grid_->addWidget(b, row, 2, Qt::AlignLeft);
        connect(b, &QToolButton::clicked, this,
                [this, field] { fw::guarded(this, windowTitle(), [this, field] { pickDate(field); }); });
    }
    void pickDate(const QString& field) {
        // The calendar button itself stays clickable in a viewing dialog, so the mode is checked
        // here.
        if (!editable()) return;
        std::unique_ptr<fw::PickWindow> w = fw::makeCalendar({receipt().date(field)}, this);
        w->setWindowTitle(QStringLiteral("萬年曆"));
        Interaction::current().exec(*w, "zvcalendar");
        const QDate d = w->answer().toDate();
        // Closing the calendar without a choice gives no valid date, and the field then keeps its
        // value.
        if (d.isValid()) form()->storeValue(source(field), d);
        form()->refresh();
    }
    // Only when the days are left: a later change of the cash date keeps the date.
    void computeExpected() {
        db::Cursor& r = receipt();
        // Reads both values from the receipt row, not from the boxes. That works because the rule
        // runs after the days box has stored its number.
        form()->storeValue(source("pcashdate"), pcashdate(r.date("cashdate"), int(r.decimal("cashday").toInt64())));
        form()->refresh();
    }

    fw::BoundLineEdit* checkno_;
    fw::BoundLineEdit* cashdate_;
    fw::BoundLineEdit* days_;
};

}  // namespace

std::unique_ptr<fw::PickWindow> makePaymentDetail(PaymentDetail kind, const QString& view, const QVariantList& args,
                                                  QWidget* parent) {
    // Called without an argument, the dialog opens in idle mode and accepts no typing.
    const int mode = args.value(0, fw::kIdle).toInt();
    if (kind == PaymentDetail::Cheque) return std::make_unique<ChequeDialog>("cashckin", view, "checkpay", mode, parent);
    for (const TextDetail& d : kTextDetails)
        if (d.kind == kind) return std::make_unique<TextDetailDialog>(d, view, mode, parent);
    return nullptr;
}

std::unique_ptr<fw::PickWindow> makeChequeDialog(const QString& name, const QString& view, const QString& amountField,
                                                 const QVariantList& args, QWidget* parent) {
    return std::make_unique<ChequeDialog>(name, view, amountField, args.value(0, fw::kIdle).toInt(), parent);
}

// Registers fourteen pickers, seven for each view: the card dialog, for example, is getcardno over
// rcashin_v and getcardno2 over rcashin_uv. The closures hold the kind and the view by value,
// since the loop variables are gone when a picker is opened.
void registerPaymentDialogs() {
    // The write-off's dialogs over its receipt, the payment windows' over theirs.
    const struct {
        const char* suffix;
        const char* view;
    } sets[] = {{"", "rcashin_v"}, {"2", "rcashin_uv"}};
    for (const auto& set : sets) {
        const QString view = set.view;
        for (const TextDetail& d : kTextDetails)
            fw::registerPicker(QString(d.name) + set.suffix, [kind = d.kind, view](const QVariantList& args, QWidget* parent) {
                return makePaymentDetail(kind, view, args, parent);
            });
        fw::registerPicker(QString("cashckin") + set.suffix, [view](const QVariantList& args, QWidget* parent) {
            return makePaymentDetail(PaymentDetail::Cheque, view, args, parent);
        });
    }
}

}  // namespace zv::receivables
