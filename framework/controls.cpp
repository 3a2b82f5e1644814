/*
 * Input controls that show a field's value and hand what the user enters back to the form.
 * showValue() brings a value into the widget; a choice, a click, Enter or leaving the box sends
 * the widget's value to store(). The signals connected for storing come from the user's actions,
 * so showing a value does not store it again. Key presses go to handleFunctionKey() first and
 * reach the widget's own handling when it does not want them. The text helpers here also serve the
 * browse window.
 */
#include "controls.h"

#include "services/settings.h"

#include "stdforms.h"

#include "services/decimal.h"
#include "services/env.h"
#include "services/formats.h"

#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>

namespace zv::fw {

// Shuts a control without disabling it, so it keeps its normal look: it takes no focus, and mouse
// events pass through it. Focus it already has must be dropped separately, as a new focus policy
// does not take it away.
void applyInputGate(QWidget* w, bool allowed) {
    w->setFocusPolicy(allowed ? Qt::StrongFocus : Qt::NoFocus);
    w->setAttribute(Qt::WA_TransparentForMouseEvents, !allowed);
    if (!allowed && w->hasFocus()) w->clearFocus();
}

void placeCaptionAndBox(QWidget* container, QLabel* label, QWidget* box) {
    label->setObjectName("Label1");
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);   // the spacing of the entry form's field grid, so captions line up
    layout->addWidget(label);
    layout->addWidget(box, 1);
    // Setting the focus on the container puts it in the box.
    container->setFocusProxy(box);
}

// Decimals and dates get the program's own text form. The browse window builds its sort keys from
// this text, so a change here also changes its sort order and quick seek.
QString shownText(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Decimal>()) return v.value<Decimal>().toString();
    if (v.metaType().id() == QMetaType::QDate) return dtoc(v.toDate());
    return v.toString();
}

// Only the type of `like` counts. For a date field, blank text becomes a null date, and text that
// is no date is returned as text, so that it is not mistaken for an empty date.
QVariant typedValue(const QString& text, const QVariant& like) {
    if (like.metaType().id() != QMetaType::QDate) return text;
    const QDate d = ctod(text);
    return text.trimmed().isEmpty() ? QVariant(QDate()) : d.isValid() ? QVariant(d) : QVariant(text);
}

// ---------------------------------------------------------------- Combo

Combo::Combo(QWidget* parent, const QString& name) : QComboBox(parent) {
    setObjectName(name);
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        // Rows from setRows() carry a value to store; rows added as plain text have none, so their
        // text is stored.
        const QVariant v = itemData(i).isValid() ? itemData(i) : QVariant(itemText(i));
        store(this, v);
    });
}

void Combo::setRows(const QList<std::pair<QString, QVariant>>& rows) {
    clear();
    for (const auto& [text, value] : rows) addItem(text, value);
}

void Combo::showValue(const QVariant& v) {
    // Looks for the value first and then for its text without outer blanks, so a padded text still
    // finds its row. With neither found the index is -1, no choice.
    int i = findData(v);
    if (i < 0) i = findText(v.toString().trimmed());
    setCurrentIndex(i);
    // A list that takes free text shows a stored value it does not offer.
    if (i < 0 && isEditable()) setEditText(v.toString().trimmed());
}

void Combo::keyPressEvent(QKeyEvent* e) {
    // Asked before the box itself, which would open its list on F4.
    if (!handleFunctionKey(this, e)) QComboBox::keyPressEvent(e);
}

// ---------------------------------------------------------------- ChkBox

ChkBox::ChkBox(QWidget* parent, const QString& name) : QCheckBox(QStringLiteral("說明"), parent) {
    setObjectName(name);
    connect(this, &QCheckBox::clicked, this, [this](bool on) { store(this, on); });
}

void ChkBox::showValue(const QVariant& v) {
    // Any number but zero shows as checked; a null value shows as unchecked.
    if (v.metaType() == QMetaType::fromType<Decimal>()) setChecked(!v.value<Decimal>().isZero());
    else setChecked(v.toBool());
}

void ChkBox::keyPressEvent(QKeyEvent* e) {
    if (!handleFunctionKey(this, e)) QCheckBox::keyPressEvent(e);
}

// ---------------------------------------------------------------- OpKey

OpKey::OpKey(QWidget* parent, const QString& name) : QGroupBox(parent), group_(new QButtonGroup(this)) {
    setObjectName(name);
    setFlat(true);
    // The layout must exist before setOptions(), which adds the buttons to it.
    new QHBoxLayout(this);
    setOptions({"Option1", "Option2"});
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { store(this, id); });
}

void OpKey::setOptions(const QStringList& captions) {
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    // Numbers count from 1 because they are the stored values: the third caption stores 3, and 0
    // is left to mean no choice.
    int id = 1;
    for (const QString& c : captions) {
        auto* b = new QRadioButton(c, this);
        b->setObjectName(QString("Option%1").arg(id));
        // The radio buttons have the focus, not the group, so their key presses are caught through
        // eventFilter().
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
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // for this one step.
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
    // The buttons take the focus and the clicks, so each is gated by itself.
    for (QAbstractButton* b : group_->buttons()) applyInputGate(b, allowed);
}

bool OpKey::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && handleFunctionKey(static_cast<QWidget*>(o), static_cast<QKeyEvent*>(e)))
        return true;
    return QGroupBox::eventFilter(o, e);
}

// ---------------------------------------------------------------- Spin

Spin::Spin(QWidget* parent, const QString& name) : QSpinBox(parent) {
    setObjectName(name);
    connect(this, &QSpinBox::editingFinished, this, [this] { store(this, value()); });
}

void Spin::showValue(const QVariant& v) {
    const QSignalBlocker block(this);
    // The spin box moves a value outside its range to the nearest bound, so the range must cover
    // what the field can hold; Qt's default is 0 to 99.
    setValue(v.metaType() == QMetaType::fromType<Decimal>() ? int(v.value<Decimal>().toInt64()) : v.toInt());
}

void Spin::keyPressEvent(QKeyEvent* e) {
    if (!handleFunctionKey(this, e)) QSpinBox::keyPressEvent(e);
}

// ---------------------------------------------------------------- bases

StdPage::StdPage(QWidget* parent, const QString& name, int pages) : QTabWidget(parent) {
    setObjectName(name);
    // The pages are added before the signal is connected, since the first one changes the current
    // page and would refresh the form during construction.
    for (int i = 1; i <= pages; ++i) addPage(QString("Page%1").arg(i));
    connect(this, &QTabWidget::currentChanged, this, [this](int i) {
        // Counted from 0, so changing to one of the first two pages refreshes the form.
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
    // The lowest byte is red, then green, then blue: 33023 gives red 255, green 128 and blue 0.
    // The page paints this colour because it fills its own background.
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
    // Kept for its type, by which isEmpty() judges the typed text, and unrounded when the decimals
    // below shorten what is shown.
    shown_ = v;
    const bool number = v.metaType() == QMetaType::fromType<Decimal>() || v.metaType().id() == QMetaType::LongLong;
    setAlignment(number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    if (pdecimalsat > 0 && v.metaType() == QMetaType::fromType<Decimal>()) {
        const int decimals = getmark(pdecimalsat, 1).toInt();
        setText(v.value<Decimal>().round(decimals).toString(decimals));
    } else {
        setText(shownText(v));
    }
    setModified(false);
}

void BoundLineEdit::setInputAllowed(bool allowed) {
    allowed = allowed && !pdisplayonly;
    // Read-only instead of applyInputGate(), so the mouse still reaches the text and can select it
    // for copying.
    setReadOnly(!allowed);
    setFocusPolicy(allowed ? Qt::StrongFocus : Qt::NoFocus);
    if (!allowed && hasFocus()) clearFocus();
}

// Goes by the type of the value last shown. In a number box 0.00 counts as empty, but text that is
// no number does not; in a date box anything that is no valid date counts as empty.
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
    // Only typed text is stored. After Enter the flag is cleared, so leaving the box does not
    // store the same text twice. A box without a field reports success.
    if (!isModified() || controlSource().isEmpty()) return true;
    const bool ok = store(this, value());
    // Refreshed whether or not the field took the value, so that after a refusal the field's own
    // value can show again.
    if (StdForm* f = formOf(this)) f->refresh();
    setModified(false);
    return ok;
}

void BoundLineEdit::keyPressEvent(QKeyEvent* e) {
    if (!handleFunctionKey(this, e)) QLineEdit::keyPressEvent(e);
}

void BoundLineEdit::focusOutEvent(QFocusEvent* e) {
    // A box left because the window stops taking input (undo, the end of a save)
    // stores nothing: the field shows what the buffer holds.
    if (inputAllowedFor(this)) commit();
    QLineEdit::focusOutEvent(e);
}

}  // namespace zv::fw
