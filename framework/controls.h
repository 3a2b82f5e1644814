#pragma once
// The plain controls: drop-down list, check box, option group and spinner follow
// the window's mode and its function keys; page frame, label and command button are
// bases with settings only. BoundLineEdit is the text box the input boxes build on.
#include "bindable.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace zv::fw {

// Mode gate of a control: it cannot be entered or changed outside modes 1 and 3.
void applyInputGate(QWidget* w, bool allowed);

// A caption and its box side by side in a container (Label1 and Text1); the box
// takes the focus for the container.
void placeCaptionAndBox(QWidget* container, QLabel* label, QWidget* box);

// A field value as a text box shows it (numbers and dates as the settings show them).
QString shownText(const QVariant& v);
// Typed text as a value of the kind `like` is (a date text becomes a date; an
// unreadable date stays text, so the field reports it).
QVariant typedValue(const QString& text, const QVariant& like);

class Combo : public QComboBox, public Bindable {
    Q_OBJECT
public:
    explicit Combo(QWidget* parent, const QString& name = "Combo1");
    // Rows of (shown text, stored value); the value is the text when left empty.
    void setRows(const QList<std::pair<QString, QVariant>>& rows);
    void showValue(const QVariant& v) override;
    void setInputAllowed(bool allowed) override { applyInputGate(this, allowed); }

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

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
    void setOptions(const QStringList& captions);   // two to eight buttons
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
    // A box that only shows its field (a total the window computes): never typed into.
    Q_PROPERTY(bool pdisplayonly MEMBER pdisplayonly)
    // A number shows the decimals that this position of settings string 1 gives (250
    // quantities, 251 prices, 252 amounts, 254 discounts); 0: the field's own.
    Q_PROPERTY(int pdecimalsat MEMBER pdecimalsat)
public:
    explicit BoundLineEdit(QWidget* parent, const QString& name = "Text1");
    void showValue(const QVariant& v) override;
    void setInputAllowed(bool allowed) override;
    // Stores the text now (also done when the box is left). Boxes that check what
    // was typed refuse it here: false, and the field keeps its value.
    virtual bool commit();
    // The typed text as a value of the kind the box last showed.
    QVariant value() const { return typedValue(text(), shown_); }
    // Whether the box holds an empty value of its kind (0, blanks, a blank date).
    bool isEmpty() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

    bool pdisplayonly = false;
    int pdecimalsat = 0;

private:
    QVariant shown_;
};

}  // namespace zv::fw
