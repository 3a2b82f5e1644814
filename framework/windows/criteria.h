#pragma once
// Criteria before a report, query or transfer runs: the range `pchoice_x` of two
// bare boxes (dates, as a rule), the code range `pchoice_w` of two grid key cells,
// and the older output-choice panel `pchoice_p`. The ranges hold `xbeginno` and
// `xendno`, which the window reads when the user runs it.
#include "framework/controls/inputboxes.h"
#include "framework/controls/keyfields.h"

#include <QGroupBox>

class QButtonGroup;
class QLabel;
class QPushButton;

namespace zv::fw {

// The smallest or largest value of a field over a table's stored rows; an invalid
// value when the table has none.
QVariant extremeValue(const QString& table, const QString& field, bool largest);

class CriteriaRange : public QWidget {
    Q_OBJECT
public:
    QLabel* slabel1() const { return label1_; }
    QLabel* slabel2() const { return label2_; }
    BoundLineEdit* begin() const { return begin_; }
    BoundLineEdit* end() const { return end_; }
    // The end box takes the start box's value unchanged (right-click on either
    // caption or on the end box).
    void copyStartToEnd();
    // The boxes' first values, once: when the window first shows the range, after
    // the window has set its properties.
    void init();

protected:
    CriteriaRange(QWidget* parent, const QString& name, const QString& from);
    void place(BoundLineEdit* begin, BoundLineEdit* end);
    virtual void firstValue(BoundLineEdit* box) = 0;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QLabel* label1_;
    QLabel* label2_;
    BoundLineEdit* begin_ = nullptr;
    BoundLineEdit* end_ = nullptr;
    bool initialised_ = false;
};

// Each box's first value: `pdispvalue` 1 the smallest, 2 the largest `pdispkey` of
// table `pdispselect`; 0 none.
class PChoiceX : public CriteriaRange {
    Q_OBJECT
public:
    explicit PChoiceX(QWidget* parent, const QString& name = "Pchoice_x1");
    STextBox* xbeginno() const { return xbegin_; }
    STextBox* xendno() const { return xend_; }

protected:
    void firstValue(BoundLineEdit* box) override;

private:
    STextBox* xbegin_;
    STextBox* xend_;
};

// Each box's first value: `pdispvalue` 1 the smallest, 2 the largest key of
// `pshowselect` (by a query when setting 1/61 is "1", else the first or last row
// of the open table in its order); 0 none.
class PChoiceW : public CriteriaRange {
    Q_OBJECT
public:
    explicit PChoiceW(QWidget* parent, const QString& name = "Pchoice_w1");
    BGetKey* xbeginno() const { return kbegin_; }
    BGetKey* xendno() const { return kend_; }

protected:
    void firstValue(BoundLineEdit* box) override;

private:
    BGetKey* kbegin_;
    BGetKey* kend_;
};

// Printer, screen or file, and the buttons of an older list window; the window
// gives `goprnbtn` its action.
class PChoiceP : public QWidget {
    Q_OBJECT
public:
    explicit PChoiceP(QWidget* parent, const QString& name = "Pchoice_p1");
    // 1 printer, 2 screen (the first choice), 3 file.
    int devset() const;
    void setDevset(int v);
    QPushButton* goprnbtn() const { return go_; }
    QPushButton* prnsetbtn() const { return setup_; }
    QPushButton* exitbtn() const { return exit_; }

private:
    QButtonGroup* devset_;
    QPushButton* go_;
    QPushButton* setup_;
    QPushButton* exit_;
};

}  // namespace zv::fw
