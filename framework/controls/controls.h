#pragma once
// The plain controls: drop-down list, check box, option group and spinner follow
// the window's mode and its function keys; page frame, label and command button are
// bases with settings only. BoundLineEdit is the text box the input boxes build on.
#include "framework/controls/bindable.h"
#include "services/decimal.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

class QValidator;

namespace zv::db {
struct FieldDef;
}

namespace zv::fw {

// Mode gate of a control: it cannot be entered or changed outside modes 1 and 3.
void applyInputGate(QWidget* w, bool allowed);

// A caption and its box side by side in a container (Label1 and Text1); the box
// takes the focus for the container.
void placeCaptionAndBox(QWidget* container, QLabel* label, QWidget* box);

// A field value as a text box shows it (numbers and dates as the settings show them).
QString shownText(const QVariant& v);
// A number with the decimals a setting gives at position `decimalsAt` of string 1
// (250 quantities, 251 prices, 252 amounts, 254 discounts; a blank or no digit:
// none), or more where the value holds more; 0 or a value that is no number: as
// shownText shows it.
QString shownNumber(const QVariant& v, int decimalsAt);
// The decimals a number holds, trailing zeros aside (1.50 holds one, 2.00 none).
int heldDecimals(const Decimal& d);
// Typed text as a value of the kind `like` is (a date text becomes a date; an
// unreadable date stays text, so the field reports it).
QVariant typedValue(const QString& text, const QVariant& like);

// What a box bound to a field takes while the user types, so that it never holds
// what the field cannot store: a text at most the field's width in Big5 bytes (a
// Chinese character counts two), a number with at most the integer and decimal
// digits of N(w,d), a date of digits and separators. Full-width digits, signs and
// separators typed into number and date boxes become their ASCII twins. Boxes bound
// to a field, the edit controls of grid cells and key cells all use it.
QValidator* makeFieldValidator(const db::FieldDef& field, QObject* parent);
// Why a field refuses a typed value, naming the box by its caption ("W客戶名稱：...");
// empty when the field takes it.
QString refusalMessage(const db::FieldDef& field, const QString& caption, const QVariant& v);
// Why a number box with a declared range refuses a value ("W盤商等級：須為 0 至 5");
// empty when it takes it (a value that is no number is the field's to refuse).
QString rangeRefusal(const QString& caption, const QVariant& v, qint64 least, qint64 most);
// Why a box whose input mask is a time of day ("99:99", "99:99:99") refuses what it
// shows (`shown`, its display text, blanks in place): a time half typed or out of
// the clock (25:00, 12:60). Empty when the box is blank or holds a whole time, and
// for every other box.
QString timeRefusal(const QString& caption, const QString& inputMask, const QString& shown);

class Combo : public QComboBox, public Bindable {
    Q_OBJECT
public:
    explicit Combo(QWidget* parent, const QString& name = "Combo1");
    // Rows of (shown text, stored value); the value is the text when left empty.
    void setRows(const QList<std::pair<QString, QVariant>>& rows);
    void showValue(const QVariant& v) override;
    // A list whose typed text must be one of its rows: anything else is refused
    // as a code not on file.
    void setOnlyListed(bool only) { onlyListed_ = only; }
    // Stores what was typed into a list that takes text (trimmed); false after the
    // message, with the focus back in the list and the typing kept.
    bool commitTyped();
    void setInputAllowed(bool allowed) override { applyInputGate(this, allowed); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool onlyListed_ = false;
    bool committing_ = false;
};

// Enter or Return without Shift, Ctrl or Alt.
bool isEnterKey(const QKeyEvent* e);

class ChkBox : public QCheckBox, public Bindable {
    Q_OBJECT
public:
    explicit ChkBox(QWidget* parent, const QString& name = "Check1");
    void showValue(const QVariant& v) override;
    void setInputAllowed(bool allowed) override { applyInputGate(this, allowed); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// An option group: the value is the number of the chosen button, from 1.
class OpKey : public QGroupBox, public Bindable {
    Q_OBJECT
public:
    explicit OpKey(QWidget* parent, const QString& name = "Opkey1");
    void setOptions(const QStringList& captions);  // two to eight buttons
    int value() const;
    void setValue(int v);
    void showValue(const QVariant& v) override;
    void setInputAllowed(bool allowed) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QButtonGroup* group_;
};

class Spin : public QSpinBox, public Bindable {
    Q_OBJECT
public:
    explicit Spin(QWidget* parent, const QString& name = "Spin1");
    void showValue(const QVariant& v) override;
    void setInputAllowed(bool allowed) override { applyInputGate(this, allowed); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// Pages painted in the form colour; pages 1 and 2 refresh themselves when shown.
class StdPage : public QTabWidget {
    Q_OBJECT
public:
    explicit StdPage(QWidget* parent, const QString& name = "Pageframe1", int pages = 2);
    QWidget* page(int n) const { return widget(n - 1); }
    QWidget* addPage(const QString& caption);
};

class SLabel : public QLabel {
    Q_OBJECT
public:
    explicit SLabel(QWidget* parent, const QString& name = "Label1", const QString& caption = QStringLiteral("欄位說明"));
};

class SCmdBtn : public QPushButton {
    Q_OBJECT
public:
    explicit SCmdBtn(QWidget* parent, const QString& name = "Command1", const QString& caption = "Command1");
};

// A text box bound to a field: numbers and dates are shown and read as the
// settings show them; a value the field refuses is reported and the field shown again.
class BoundLineEdit : public QLineEdit, public Bindable {
    Q_OBJECT
    // Shown only: the box never takes typing, whatever the window's mode.
    Q_PROPERTY(bool pshowonly MEMBER pshowonly)
    // A number shown with the decimals of a setting (see shownNumber); 0: the field's.
    Q_PROPERTY(int pdecimalsat MEMBER pdecimalsat)
public:
    bool pshowonly = false;
    int pdecimalsat = 0;
    explicit BoundLineEdit(QWidget* parent, const QString& name = "Text1");
    void showValue(const QVariant& v) override;
    void setInputAllowed(bool allowed) override;
    // Stores the text now (also done when the box is left). A value the field or the
    // box refuses: false after the message; the box keeps what was typed and the
    // focus, and the field keeps its value.
    virtual bool commit();
    // The typed text as a value of the kind the box last showed.
    QVariant value() const { return typedValue(text(), shown_); }
    // Whether the box holds an empty value of its kind (0, blanks, a blank date).
    bool isEmpty() const;
    // Whether the box still shows typing it refused (its field keeps the value it had):
    // the focus went on to a button that took it, a save must not pass it by.
    bool holdsRefusedTyping() const;
    // A button beside the box that opens a picker for its value (the calendar, the
    // time dialog). Pressed while the box holds typing, it leaves the typing as it
    // stands, unchecked: a choice in the picker replaces it; with none, the typing
    // is back in the box as the focus returns, to be put right there.
    void addPickButton(QAbstractButton* button);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // The focus comes back to the box once the event that took it is done.
    void keepFocus();
    // The same with the typing as it stood when it was refused.
    void keepFocus(const QString& typed);

private:
    QVariant shown_;
    bool validatorChecked_ = false;
    bool proposed_ = false;  // the window put in the value shown; the clerk has not been in the box since
    bool committing_ = false;
    bool holdsRefused_ = false;
    QList<QPointer<QAbstractButton>> pickButtons_;
    bool picking_ = false;  // a pick button beside the box is being clicked
    // The typing the box held as a pick button took the focus, and the value it showed then.
    std::optional<std::pair<QString, QString>> beforePick_;
};

}  // namespace zv::fw
