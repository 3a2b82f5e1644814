#pragma once
// The options of a menu goods item: its size, seasonings and set-meal items, chosen on
// the option dialogs with the option-group and option-item buttons, and turned into the
// main line's prices, codes and names and the set's detail lines.
#include "order.h"
#include "panels.h"
#include "serverdata.h"
#include "services/db/database.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace zv::orderentry {

// What the clerk chose on an option dialog, as the order line keeps it.
struct Selection {
    bool lRet = false;    // the dialog was accepted
    Decimal lnSizeprice;  // price of the chosen size, 0 for none
    QString lcSmemo;      // key of the chosen size, right-aligned in 10
    QString lcSmemon;     // its name
    QString lcOmemo;      // ",code" per chosen seasoning
    QString lcOmemon;     // their names with add-on prices
    Decimal lnOaddprice;
    QString lcPmemo;  // ",code" and the quantity in 5 per chosen set-meal item
    QString lcPmemon;
    Decimal lnPaddprice;
};

// An option item's 30-character code: its group number in 20, its key right-aligned in 10.
QString optionCode(const QString& gtstno, qint64 pkno);
QString sizeKey(qint64 pkno);
// The quantity of a set-meal entry (the five characters after its code), or -1 when
// the code is not chosen.
int entryQuantity(const QString& pmemo, const QString& code);

// The menu goods item whose options are chosen.
struct OptionKeys {
    QString tsmno;
    int kpkno = 0;
    int gpkno = 0;
    QString podatatype = "0";  // "0": the item's own seasoning groups, else its category's
};

// An option group on a dialog: a tap shows the group's items.
class OptionGroupButton : public PanelButton {
    Q_OBJECT
public:
    OptionGroupButton(const QString& name, QWidget* parent);
    void clear(int backColor) override;
    QString ptsgsno;
};

// A size (mode 0), seasoning item (1) or set-meal item (2) on a dialog, with its choice
// mark and chosen quantity.
class OptionItemButton : public PanelButton {
    Q_OBJECT
public:
    OptionItemButton(const QString& name, QWidget* parent);
    void clear(int backColor) override;
    void refresh();
    qint64 ppkno = 0;
    int pmode = 0;
    bool pselect = false;
    int pqty = 0;
    QCheckBox* Chkbox1;
    QLabel* gnote;
};

// Buttons of the option dialogs' panels.
struct OptionPanelSizes {
    int sizes = 6;
    int groups = 6;
    int items = 10;
};

// The size-and-seasoning dialog and the set-meal dialog with their panels: sizes
// `menuctn`, seasoning groups `menuctno` and items `menuctnoi`; set-meal groups
// `menuctnp` and items `menuctnpi`. The buttons write the click's selection.
class OptionDialog : public QDialog {
    Q_OBJECT
public:
    enum Kind { SizesAndSeasonings, SetMeal };
    OptionDialog(const TableSource& src, Kind kind, const OptionKeys& keys, Selection& selection, const OptionPanelSizes& sizes,
                 QWidget* parent = nullptr);

    Panel* panel(const QString& name) const;
    QLineEdit* stextbox(int n) const;

    QString ptsgsno;
    qint64 ptsgxno = 0;
    int ptsmpageo = 0, ptsmpageon = 0, ptsmpageoi = 0, ptsmpageoin = 0;
    int ptsmpagep = 0, ptsmpagepn = 0, ptsmpagepi = 0, ptsmpagepin = 0;

    void groupTap(OptionGroupButton* b);
    // False when a choice limit refuses the tap.
    bool itemTap(OptionItemButton* b);
    void turnPage(Panel* p, int step);

private:
    struct Paged;
    Paged paged(Panel* p);
    void fillSizes();
    // A seasoning or set-meal group as its button shows it.
    struct Group {
        QString code;
        QString caption;
    };
    void fillGroups(int page);
    QVector<Group> groupPage(int page);
    void showGroups(const QVector<Group>& groups);
    void showItems(const QVector<QVariantMap>& rows, bool setMode);
    void fillItemButton(OptionItemButton* b, const QVariantMap& row, int mode, bool setMode);
    void clearItems();
    void sizeTap(OptionItemButton* b);
    bool choiceTap(OptionItemButton* b, const QString& code);
    void markItems();
    void summarizeSeasonings();
    void summarizeSetMeal();
    QVector<QVariantMap> groupRows(int page, int perPage);
    QVector<QVariantMap> itemRows(const QString& group, int page, int perPage);
    QString itemTable() const { return kind_ == SetMeal ? "tststgi" : "tststm"; }
    QString& memo() { return kind_ == SetMeal ? sel_.lcPmemo : sel_.lcOmemo; }

    TableSource src_;
    Kind kind_;
    OptionKeys keys_;
    Selection& sel_;
    QHash<QString, Panel*> panels_;
    QVector<QLineEdit*> boxes_;
};

// The option step of a menu goods touch.
struct OptionStepInput {
    OptionKeys keys;
    bool setMeal = false;  // pakmark 1
    int sizeqty = 0, tstqty = 0, pakqty = 0;
    Decimal basePrice;
};
struct OptionStepResult {
    bool gaveUp = false;  // options offered and none taken: the touch adds nothing
    Decimal basePrice;    // the chosen size's price when it has one
    Selection selection;
    QVector<OrderLine> pending;  // the set's detail lines, keys and numbers still to give
};
OptionStepResult runOptionStep(const TableSource& src, const OptionStepInput& in, QWidget* parent,
                               const OptionPanelSizes& sizes = OptionPanelSizes());

}  // namespace zv::orderentry
