#include "framework/controls/controls.h"

#include "framework/controls/guard.h"
#include "framework/controls/stdforms.h"

#include "services/db/cursor.h"
#include "services/decimal.h"
#include "services/env.h"
#include "services/formats.h"
#include "services/messages.h"
#include "services/settingnames.h"
#include "services/settings.h"
#include "services/text.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolTip>
#include <QTimer>
#include <QValidator>

namespace zv::fw {

namespace {
// Runs `f` once the events now waiting are handled, each time the mouse button or
// the key that pressed `button` is let go.
class AfterRelease : public QObject {
public:
    AfterRelease(QAbstractButton* button, QObject* context, std::function<void()> f)
        : QObject(button), context_(context), f_(std::move(f)) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::KeyRelease)
            QTimer::singleShot(0, this, [this] {
                if (context_) f_();
            });
        return false;
    }

private:
    QPointer<QObject> context_;
    std::function<void()> f_;
};
}  // namespace

void applyInputGate(QWidget* w, bool allowed) {
    w->setFocusPolicy(allowed ? Qt::StrongFocus : Qt::NoFocus);
    w->setAttribute(Qt::WA_TransparentForMouseEvents, !allowed);
    if (!allowed && w->hasFocus()) w->clearFocus();
}

void placeCaptionAndBox(QWidget* container, QLabel* label, QWidget* box) {
    label->setObjectName("Label1");
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);  // the spacing of the entry form's field grid, so captions line up
    layout->addWidget(label);
    layout->addWidget(box, 1);
    container->setFocusProxy(box);
}

QString shownText(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().toString();
    if (v.metaType().id() == QMetaType::QDate) return dtoc(v.toDate());
    return v.toString();
}

int heldDecimals(const Decimal& d) {
    int n = d.scale();
    while (n > 0 && d.truncate(n - 1) == d) --n;
    return n;
}

QString shownNumber(const QVariant& v, int decimalsAt) {
    if (decimalsAt <= 0 || v.metaType() != QMetaType::fromType<Decimal>()) return shownText(v);
    const QString d = getmark(decimalsAt, 1);
    const Decimal n = v.value<Decimal>();
    // The setting's decimals, but never fewer than the value holds: a quantity of
    // 25.5 is not shown (nor edited again) as 26.
    return n.toString(std::max(d.size() == 1 && d[0].isDigit() ? d.toInt() : 0, heldDecimals(n)));
}

QVariant typedValue(const QString& text, const QVariant& like) {
    if (like.metaType().id() != QMetaType::QDate) return text;
    const QDate d = readTypedDate(text);
    return text.trimmed().isEmpty() ? QVariant(QDate()) : d.isValid() ? QVariant(d) : QVariant(text);
}

// ---------------------------------------------------------------- what a box takes

namespace {

class FieldValidator : public QValidator {
public:
    FieldValidator(const db::FieldDef& f, QObject* parent) : QValidator(parent), f_(f) {}

    // Acceptable or Invalid only: a box must give its Enter and its editing end
    // also for a half-typed number ("-"), which the field then checks.
    State validate(QString& input, int&) const override {
        switch (f_.type) {
        case db::FieldType::Char:
            // The Big5 check of the characters themselves belongs here as well.
            return text::big5Width(text::rtrim(input)) <= f_.width ? Acceptable : Invalid;
        case db::FieldType::Numeric:
        case db::FieldType::Integer: {
            input = halfWidthNumerals(input);
            if (number(input)) return Acceptable;
            static const QRegularExpression numberChars("^[0-9 .+-]*$");
            if (!numberChars.match(input).hasMatch())
                refused(zhEn(QStringLiteral("此欄只能輸入數字"), QStringLiteral("Only figures go into this box")));
            return Invalid;
        }
        case db::FieldType::Date: {
            input = halfWidthNumerals(input);
            static const QRegularExpression dateChars("^[0-9/.\\- ]{0,10}$");
            if (dateChars.match(input).hasMatch()) return Acceptable;
            refused(zhEn(QStringLiteral("日期只能輸入數字及 / . -"), QStringLiteral("A date takes figures and / . - only")));
            return Invalid;
        }
        default: return Acceptable;
        }
    }

private:
    // A key the box refuses is said beside it, not dropped without a word.
    void refused(const QString& why) const {
        if (auto* box = qobject_cast<QWidget*>(parent()); box && box->hasFocus())
            QToolTip::showText(box->mapToGlobal(QPoint(0, box->height())), why, box);
    }
    bool number(const QString& input) const {
        static const QRegularExpression shape("^ *([-+]?)(\\d*)(?:\\.(\\d*))? *$");
        const auto m = shape.match(input);
        if (!m.hasMatch()) return false;
        const bool negative = m.captured(1) == "-";
        const int decimals = f_.type == db::FieldType::Integer ? 0 : f_.decimals;
        if (m.capturedLength(3) > decimals || (decimals == 0 && input.contains('.'))) return false;
        // N(w,d) holds w characters: sign, integer digits, point and d decimals.
        const int width = f_.type == db::FieldType::Integer ? 11 : f_.width;
        const int integerDigits = width - (decimals > 0 ? decimals + 1 : 0) - (negative ? 1 : 0);
        return m.capturedLength(2) <= std::max(integerDigits, f_.type == db::FieldType::Integer ? 10 : 1);
    }

    db::FieldDef f_;
};

// The field a control source names in the window's session, or none.
std::optional<db::FieldDef> boundField(const QWidget* w, const QString& source) {
    StdForm* f = formOf(w);
    db::Cursor* c = f && !source.isEmpty() ? f->session().cursor(source.section('.', 0, 0)) : nullptr;
    const int i = c ? c->fieldIndex(source.section('.', 1)) : -1;
    if (i < 0) return std::nullopt;
    return c->fields()[i];
}

bool insideItemView(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p)) return true;
    return false;
}

// Whether Enter stops at a widget: a bound control (or a radio button of an option
// group, the chosen one), a grid, or a stop the window marked.
bool isBoxStop(QWidget* w, const QWidget* from) {
    if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) return false;
    if (w->property("enterStop").toBool()) return true;
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        auto* group = dynamic_cast<OpKey*>(w->parentWidget());
        if (!group || from->parentWidget() == group) return false;
        const int chosen = std::max(group->value(), 1);
        return radio->objectName() == QString("Option%1").arg(chosen);
    }
    if (qobject_cast<QAbstractItemView*>(w)) return true;
    if (insideItemView(w)) return false;
    return dynamic_cast<Bindable*>(w) != nullptr;
}

}  // namespace

QValidator* makeFieldValidator(const db::FieldDef& field, QObject* parent) { return new FieldValidator(field, parent); }

QString refusalMessage(const db::FieldDef& field, const QString& caption, const QVariant& v) {
    try {
        const QVariant stored = field.normalize(v);
        // A date the numbers and prints cannot hold is refused as no date.
        const bool outOfRange = field.type == db::FieldType::Date && stored.toDate().isValid() && !inDateRange(stored.toDate());
        if (!outOfRange) return {};
    } catch (const db::FieldError&) {}
    QString why;
    switch (field.type) {
    case db::FieldType::Char:
        why = zhEn(QStringLiteral("內容過長,最多 %1 個位元組(中文字每字 2 個)"),
                   QStringLiteral("is too long: at most %1 bytes (a Chinese character counts two)"))
                  .arg(field.width);
        break;
    case db::FieldType::Numeric: {
        const int decimals = field.decimals;
        const int digits = field.width - (decimals > 0 ? decimals + 1 : 0);
        why = zhEn(QStringLiteral("須為數字,最多 %1 位整數、%2 位小數"),
                   QStringLiteral("must be a number of at most %1 digits and %2 decimals"))
                  .arg(digits)
                  .arg(decimals);
        break;
    }
    case db::FieldType::Integer: why = zhEn(QStringLiteral("須為整數"), QStringLiteral("must be a whole number")); break;
    case db::FieldType::Date:
        why = zhEn(QStringLiteral("不是有效的日期,%1,請輸入如 %2 的日期"),
                   QStringLiteral("is not a valid date (%1); type a date such as %2"))
                  .arg(dateRangeText(), dtoc(QDate(1980, 5, 12)));
        break;
    default: why = zhEn(QStringLiteral("內容無法存入"), QStringLiteral("cannot be stored")); break;
    }
    const QString name =
        caption.trimmed().isEmpty() ? zhEn(QStringLiteral("此欄"), QStringLiteral("This box")) : caption.trimmed();
    return "W" + name + zhEn(QStringLiteral("："), QStringLiteral(": ")) + why;
}

QString rangeRefusal(const QString& caption, const QVariant& v, qint64 least, qint64 most) {
    std::optional<Decimal> d;
    if (v.metaType() == QMetaType::fromType<Decimal>()) d = v.value<Decimal>();
    else if (const QString t = v.toString().trimmed(); !t.isEmpty()) d = Decimal::parse(t);
    if (!d || (*d >= Decimal(least) && *d <= Decimal(most))) return {};
    const QString name =
        caption.trimmed().isEmpty() ? zhEn(QStringLiteral("此欄"), QStringLiteral("This box")) : caption.trimmed();
    return "W" + name + zhEn(QStringLiteral("：須為 %1 至 %2"), QStringLiteral(": must be from %1 to %2")).arg(least).arg(most);
}

QString timeRefusal(const QString& caption, const QString& inputMask, const QString& shown) {
    const QString mask = inputMask.section(';', 0, 0);
    static const QRegularExpression timeMask("^99(:99){1,2}$");
    if (!timeMask.match(mask).hasMatch()) return {};
    const QString digits = QString(shown).remove(':');
    if (digits.trimmed().isEmpty()) return {};
    bool whole = shown.size() == mask.size();
    for (int i = 0; whole && i < mask.size(); ++i) whole = mask[i] == ':' ? shown[i] == ':' : shown[i].isDigit();
    if (whole) {
        const QStringList parts = shown.split(':');
        const int limits[] = {24, 60, 60};
        for (int i = 0; whole && i < parts.size(); ++i) whole = parts[i].toInt() < limits[i];
    }
    if (whole) return {};
    const QString name =
        caption.trimmed().isEmpty() ? zhEn(QStringLiteral("此欄"), QStringLiteral("This box")) : caption.trimmed();
    const QString last = mask.size() > 5 ? QStringLiteral("23:59:59") : QStringLiteral("23:59");
    const QString first = mask.size() > 5 ? QStringLiteral("00:00:00") : QStringLiteral("00:00");
    return "W" + name +
           zhEn(QStringLiteral("：不是有效的時間,請輸入 %1 至 %2 的時間"),
                QStringLiteral(": not a valid time; type a time from %1 to %2"))
               .arg(first, last);
}

bool Bindable::store(QWidget* self, const QVariant& v) {
    StdForm* f = formOf(self);
    if (!f || controlSource().isEmpty()) return false;
    if (const auto field = boundField(self, controlSource())) {
        QString refused = refusalMessage(*field, caption_, v);
        if (refused.isEmpty() && range_) refused = rangeRefusal(caption_, v, range_->first, range_->second);
        if (!refused.isEmpty()) {
            msgbox(refused);
            return false;
        }
    }
    return f->storeValue(controlSource(), v);
}

bool isEnterKey(const QKeyEvent* e) {
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
           !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
}

bool focusNextBox(QWidget* from, bool forward) {
    const QWidget* form = formOf(from);
    QWidget* w = from;
    for (int steps = 0; steps < 100000; ++steps) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // Round to the window again: no further box.
        if (!w || w == from || w == form || w == from->window()) return false;
        if (form && !form->isAncestorOf(w)) continue;
        if (isBoxStop(w, from)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- Combo

Combo::Combo(QWidget* parent, const QString& name) : QComboBox(parent) {
    setObjectName(name);
    onAction(this, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        const QVariant v = itemData(i).isValid() ? itemData(i) : QVariant(itemText(i));
        store(this, v);
    });
}

void Combo::setRows(const QList<std::pair<QString, QVariant>>& rows) {
    clear();
    for (const auto& [text, value] : rows) addItem(text, value);
}

void Combo::showValue(const QVariant& v) {
    // A list that takes free text takes no more than its field holds.
    if (QLineEdit* line = isEditable() ? lineEdit() : nullptr; line && !line->validator())
        if (const auto field = boundField(this, controlSource())) line->setValidator(makeFieldValidator(*field, line));
    int i = findData(v);
    if (i < 0) i = findText(v.toString().trimmed());
    setCurrentIndex(i);
    // A list that takes free text shows a stored value it does not offer.
    if (i < 0 && isEditable()) setEditText(v.toString().trimmed());
}

bool Combo::commitTyped() {
    if (!isEditable() || committing_ || !inputAllowedFor(this)) return true;
    committing_ = true;
    const QString typed = currentText().trimmed();
    bool ok = true;
    if (onlyListed_ && !typed.isEmpty() && findText(typed) < 0) {
        msgbox(zhEn(QStringLiteral("S此資料不在檔內"), QStringLiteral("SNumbers are not file")));
        ok = false;
    } else {
        ok = store(this, typed);
    }
    if (!ok) setFocus(Qt::OtherFocusReason);
    committing_ = false;
    return ok;
}

void Combo::keyPressEvent(QKeyEvent* e) {
    if (handleFunctionKey(this, e)) return;
    if (isEnterKey(e) && focusNextBox(this, true)) return;
    QComboBox::keyPressEvent(e);
}

// ---------------------------------------------------------------- ChkBox

ChkBox::ChkBox(QWidget* parent, const QString& name) : QCheckBox(QStringLiteral("說明"), parent) {
    setObjectName(name);
    onAction(this, &QCheckBox::clicked, this, [this](bool on) { store(this, on); });
}

void ChkBox::showValue(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>()) setChecked(!v.value<Decimal>().isZero());
    else setChecked(v.toBool());
}

void ChkBox::keyPressEvent(QKeyEvent* e) {
    if (handleFunctionKey(this, e)) return;
    if (isEnterKey(e) && focusNextBox(this, true)) return;
    QCheckBox::keyPressEvent(e);
}

// ---------------------------------------------------------------- OpKey

OpKey::OpKey(QWidget* parent, const QString& name) : QGroupBox(parent), group_(new QButtonGroup(this)) {
    setObjectName(name);
    setFlat(true);
    new QHBoxLayout(this);
    setOptions({"Option1", "Option2"});
    onAction(group_, &QButtonGroup::idClicked, this, [this](int id) { store(this, id); });
}

void OpKey::setOptions(const QStringList& captions) {
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    int id = 1;
    for (const QString& c : captions) {
        auto* b = new QRadioButton(c, this);
        b->setObjectName(QString("Option%1").arg(id));
        b->installEventFilter(this);
        group_->addButton(b, id++);
        layout()->addWidget(b);
    }
    if (auto* first = group_->button(1)) first->setChecked(true);
}

int OpKey::value() const { return group_->checkedId() < 0 ? 0 : group_->checkedId(); }

void OpKey::setValue(int v) {
    if (auto* b = group_->button(v)) {
        b->setChecked(true);
        return;
    }
    // A value no button stands for (0 of a new record) shows no choice.
    if (QAbstractButton* b = group_->checkedButton()) {
        group_->setExclusive(false);
        b->setChecked(false);
        group_->setExclusive(true);
    }
}

void OpKey::showValue(const QVariant& v) {
    const int n = v.metaType() == QMetaType::fromType<Decimal>() ? int(v.value<Decimal>().toInt64()) : v.toInt();
    setValue(n);
}

void OpKey::setInputAllowed(bool allowed) {
    for (QAbstractButton* b : group_->buttons()) applyInputGate(b, allowed);
}

bool OpKey::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && handleFunctionKey(static_cast<QWidget*>(o), static_cast<QKeyEvent*>(e))) return true;
    if (e->type() == QEvent::KeyPress && isEnterKey(static_cast<QKeyEvent*>(e)) && focusNextBox(static_cast<QWidget*>(o), true))
        return true;
    return QGroupBox::eventFilter(o, e);
}

// ---------------------------------------------------------------- Spin

Spin::Spin(QWidget* parent, const QString& name) : QSpinBox(parent) {
    setObjectName(name);
    onAction(this, &QSpinBox::editingFinished, this, [this] { store(this, value()); });
}

void Spin::showValue(const QVariant& v) {
    const QSignalBlocker block(this);
    setValue(v.metaType() == QMetaType::fromType<Decimal>() ? int(v.value<Decimal>().toInt64()) : v.toInt());
}

void Spin::keyPressEvent(QKeyEvent* e) {
    if (handleFunctionKey(this, e)) return;
    QSpinBox::keyPressEvent(e);  // Enter ends the editing first
    if (isEnterKey(e)) focusNextBox(this, true);
}

// ---------------------------------------------------------------- bases

StdPage::StdPage(QWidget* parent, const QString& name, int pages) : QTabWidget(parent) {
    setObjectName(name);
    for (int i = 1; i <= pages; ++i) addPage(QString("Page%1").arg(i));
    onAction(this, &QTabWidget::currentChanged, this, [this](int i) {
        if (i <= 1)
            if (StdForm* f = formOf(this)) f->refresh();
    });
}

QWidget* StdPage::addPage(const QString& caption) {
    auto* page = new QWidget(this);
    page->setObjectName(QString("Page%1").arg(count() + 1));
    page->setAutoFillBackground(true);
    const qint64 rgb = env().number("_xformrgb").toInt64();
    QPalette p = page->palette();
    p.setColor(QPalette::Window, QColor(int(rgb & 0xff), int((rgb >> 8) & 0xff), int((rgb >> 16) & 0xff)));
    page->setPalette(p);
    addTab(page, caption);
    return page;
}

SLabel::SLabel(QWidget* parent, const QString& name, const QString& caption) : QLabel(caption, parent) { setObjectName(name); }

SCmdBtn::SCmdBtn(QWidget* parent, const QString& name, const QString& caption) : QPushButton(caption, parent) {
    setObjectName(name);
}

// ---------------------------------------------------------------- BoundLineEdit

BoundLineEdit::BoundLineEdit(QWidget* parent, const QString& name) : QLineEdit(parent) {
    setObjectName(name);
    connect(this, &QLineEdit::returnPressed, this, [this] { commit(); });
}

void BoundLineEdit::showValue(const QVariant& v) {
    shown_ = v;
    if (!validatorChecked_) {
        // The first value shown: the box takes no more than its field holds.
        validatorChecked_ = true;
        if (const auto field = validator() ? std::nullopt : boundField(this, controlSource())) {
            setValidator(makeFieldValidator(*field, this));
            // A date box shows the form it takes while it is empty.
            if (field->type == db::FieldType::Date && placeholderText().isEmpty())
                setPlaceholderText(dateFormatFor(sysmark::dateOrder()).toLower());
        }
    }
    const bool number = v.metaType() == QMetaType::fromType<Decimal>() || v.metaType().id() == QMetaType::LongLong;
    setAlignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    const QString shown = shownNumber(v, pdecimalsat);
    // Pressed for a pick, a button beside the box left its typing to the pick: shown
    // again with the value it had (nothing chosen), the box keeps the typing; a value
    // chosen replaces it.
    if (beforePick_ && shown == beforePick_->second && inputAllowedFor(this)) {
        if (text() != beforePick_->first) setText(beforePick_->first);
        setModified(true);
        return;
    }
    if (std::exchange(beforePick_, std::nullopt)) holdsRefused_ = false;
    // A value the window puts into the box while the clerk types elsewhere (a short
    // name made from the name, a customer's telephone copied in) is a proposal.
    const bool proposal = shown != text() && inputAllowedFor(this);
    if (proposal) proposed_ = true;
    setText(shown);
    setModified(false);
    // Proposed while the clerk is already in the box (filled as the box before was
    // left, after the focus came here): selected now, as on entry.
    if (proposal && hasFocus()) {
        proposed_ = false;
        selectAll();
        // Once the event is done too: a click that brought the focus places the caret after this.
        QTimer::singleShot(0, this, [this, shown] {
            if (hasFocus() && text() == shown && !isModified()) selectAll();
        });
    }
}

void BoundLineEdit::setInputAllowed(bool allowed) {
    allowed = allowed && !pshowonly;
    setReadOnly(!allowed);
    setFocusPolicy(allowed ? Qt::StrongFocus : Qt::NoFocus);
    if (!allowed) {
        holdsRefused_ = false;
        beforePick_.reset();
    }
    if (!allowed && hasFocus()) clearFocus();
}

bool BoundLineEdit::isEmpty() const {
    const QString t = text().trimmed();
    if (shown_.metaType() == QMetaType::fromType<Decimal>() || shown_.metaType().id() == QMetaType::LongLong) {
        const auto d = Decimal::parse(t);
        return t.isEmpty() || (d && d->isZero());
    }
    if (shown_.metaType().id() == QMetaType::QDate) return !ctod(t).isValid();
    return t.isEmpty();
}

bool BoundLineEdit::commit() {
    beforePick_.reset();
    if (!isModified() || controlSource().isEmpty() || committing_) return true;
    // The typing as it stands before a message: the window may show its document again
    // while the message is up.
    const QString typed = text();
    // A half-typed time is put right in the box: nothing is stored or computed from it.
    if (const QString refused = timeRefusal(caption(), inputMask(), displayText()); !refused.isEmpty()) {
        msgbox(refused);
        keepFocus(typed);
        return false;
    }
    committing_ = true;
    // Leaving a box is an action of its own: the rules that follow what it stored
    // (the refresh's look-ups) run inside the guard.
    bool ok = false;
    const bool done = guarded(this, actionCaption(this), [&] {
        ok = store(this, value());
        if (ok)
            if (StdForm* f = formOf(this)) f->refresh();
    });
    committing_ = false;
    if (!done || !ok) {
        // What was typed stays in the box, to be put right there.
        keepFocus(typed);
        return false;
    }
    setModified(false);
    holdsRefused_ = false;
    return true;
}

bool BoundLineEdit::holdsRefusedTyping() const {
    // While a pick button beside the box is clicked, its pick is what replaces the typing.
    return !picking_ && holdsRefused_ && isModified() && inputAllowedFor(this);
}

void BoundLineEdit::addPickButton(QAbstractButton* button) {
    pickButtons_ << button;
    // Clicked, the button takes the focus itself (the pane behind it would take it
    // else, the box being left for it).
    button->setFocusPolicy(Qt::StrongFocus);
    connect(button, &QAbstractButton::pressed, this, [this] { picking_ = true; });
    // The click's own steps run as the button is let go (on it or off it); after them
    // the typing left in the box counts again (a save then says why it is refused).
    new AfterRelease(button, this, [this] { picking_ = false; });
}

void BoundLineEdit::keepFocus() { keepFocus(text()); }

void BoundLineEdit::keepFocus(const QString& typed) {
    holdsRefused_ = true;
    // The box the focus went to may have shown the document again meanwhile (a box
    // filled as it is entered): the refused typing comes back with the focus. A value
    // the window put into the field meanwhile (a time or a date picked by the button
    // beside the box) stands instead.
    QTimer::singleShot(0, this, [this, typed, held = shownNumber(shown_, pdecimalsat)] {
        if (!inputAllowedFor(this)) return;
        if (text() != typed && text() == held) {
            setText(typed);
            setModified(true);
        } else if (text() != typed) {
            holdsRefused_ = false;
        }
        if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    });
}

void BoundLineEdit::keyPressEvent(QKeyEvent* e) {
    if (handleFunctionKey(this, e)) return;
    const bool arrow = (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) &&
                       !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    if ((isEnterKey(e) || arrow) && !insideItemView(this) && formOf(this)) {
        // Enter and the arrows move on after the box stored what it holds.
        if (!commit()) return;
        if (focusNextBox(this, e->key() != Qt::Key_Up) || arrow) return;
    }
    QLineEdit::keyPressEvent(e);
}

void BoundLineEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // A box that shows only its empty value (blank, a zero, no date, a time mask's
    // colon) or a value the window proposed (filled in as the box is entered, or
    // while the clerk typed elsewhere) is selected,
    // so that typing replaces it: at once, and again once the event is done, since a
    // click places the caret after this and a box filled on entry (today, the time)
    // gets its value after this too.
    const QString t = text();
    const bool blankMask = std::none_of(t.begin(), t.end(), [](QChar c) { return c.isLetterOrNumber(); });
    // A proposal made while the box was not in front is still one when the focus
    // comes back with its window (a window that opens with the focus in a filled
    // box, a picker that filled it).
    const bool proposed = std::exchange(proposed_, false);
    if (!proposed && !isEmpty() && !blankMask) return;
    selectAll();
    QTimer::singleShot(0, this, [this, t] {
        if (hasFocus() && text() == t) selectAll();  // nothing typed meanwhile
    });
}

void BoundLineEdit::focusOutEvent(QFocusEvent* e) {
    // A box left because the window stops taking input (undo, the end of a save)
    // stores nothing: the field shows what the buffer holds. A message or a menu in
    // front leaves the box as it is.
    const auto r = e->reason();
    // Pressed, a pick button beside the box leaves the typing to its pick, unchecked.
    auto* to = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (r == Qt::MouseFocusReason && to && pickButtons_.contains(to) && isModified() && inputAllowedFor(this)) {
        beforePick_ = {text(), shownNumber(shown_, pdecimalsat)};
        holdsRefused_ = true;
    } else if (inputAllowedFor(this) && r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) {
        commit();
    }
    QLineEdit::focusOutEvent(e);
    // What the box shows once the clerk has been in it is theirs.
    if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) proposed_ = false;
}

}  // namespace zv::fw
