#pragma once
// The table map: one dining-table button per table of the area on view, painted from
// its row, and the clicks that open a table's order or clear, reserve, move, split
// and bind tables by the map's mode.
#include "framework/controls/stdforms.h"
#include "framework/document/boxtable.h"
#include "framework/document/dialogspec.h"
#include "tables.h"

#include <QDialog>
#include <QPushButton>

#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace zv::orderentry {

// One dining table on the map.
class TableButton : public QWidget {
    Q_OBJECT
public:
    TableButton(int pkno, QWidget* parent);
    // Paints the table from its row at a moment: state, colour, texts, time bar and lights.
    void paint(const TableRow& row, const QDateTime& now);
    // The selection border: none, blue (chosen), green (bound further), red (layout).
    enum class Border { None, Chosen, Further, Layout };
    void setBorder(Border b);
    Border border() const { return border_; }
    // Back to no time bar and no lights.
    void resetTime();
    // The compact text layout of a split table: the number and the seat time only.
    void setCompact(bool compact);
    bool compact() const { return compact_; }

    int ppkno = 0;
    int prunmode = 0;
    QString pnowtableno;
    int pusetime = 0;
    QString pbtableno;
    int ptablebind = 0;
    QString pnowcond;

    QFrame* tableform;
    QLabel* tbname;
    QLabel* tbintime;
    QLabel* tbinpno;
    QLabel* tbnowcond;
    QPushButton* execbtn;
    QLabel* notelight;
    QFrame* timebar;
    QLabel* prnlight;
    QLabel* notelight2;

protected:
    void resizeEvent(QResizeEvent*) override;
    // Paints the state, texts and colour of a table, and its time bar from the used part.
    void paintState(const QString& state, const QString& seat, const QString& persons, int color, double used);

private:
    void placeInside();
    Border border_ = Border::None;
    bool compact_ = false;
    double used_ = 0;  // the used part of the use time, for the bar's width
};

// The smaller dining-table button (zvtablebtn): its table's state comes from the
// per-area layout, and it shows no lights.
class AreaTableButton : public TableButton {
    Q_OBJECT
public:
    AreaTableButton(int pkno, QWidget* parent);
    // Paints the table of this layout row from its area's state; a table without a
    // state is left as it was. English (0/97 "!") names the dining state "Dine In".
    void paintFromArea(const TableRow& row, const std::optional<DiningTables::AreaState>& state, const QDateTime& now);
};

// The persons and amount text of a table ("4人$1100").
QString personsText(const TableRow& row);
// The used part of a table's use time at a moment, -1 when it has no seat time or no use time.
double usedPart(const TableRow& row, const QDateTime& now);

// The order of a table (`output4`): the persons seated; 確定 seats the table with the
// persons and the new order's number, the dialog staying open when the seat was not stored.
using TableSeat = std::function<bool(int persons, const QString& tradeno)>;
fw::DialogSpec tableOrderDialog(const QString& tableno, const QString& staff, int persons, const TableSeat& seat);

// The split of a table (`sptable`): the main table and the parts it is split into.
class SplitDialog : public QDialog {
    Q_OBJECT
public:
    SplitDialog(const TableRow& main, QWidget* parent = nullptr);
    QVector<DiningTables::SplitPart>& parts() { return parts_; }
    // Adds a part numbered after the main table; the parts and the main table share
    // the main table's place.
    void addPart();
    QString lcWork_mark = "1";

private:
    void show();
    QVector<DiningTables::SplitPart> parts_;
    DiningTables::SplitPart place_;  // the main table's own place
    QTableWidget* list_;
    QString mainNo_;
};

class TableMap : public fw::StdForm {
    Q_OBJECT
public:
    // With area buttons the map holds the smaller buttons over the per-area layout.
    explicit TableMap(QWidget* parent = nullptr, bool areaButtons = false);

    TableButton* button(int pkno) const;
    QFrame* container() const { return tablectn_; }
    void showArea(const QString& area);
    // A click on a table, as its button's click surface runs it.
    void tableClick(TableButton* b);
    // Completes the clearing, reserving or binding of the listed tables.
    void complete();
    void setMode(int mode);

    int pcmdtype = 0;
    QString pPklist;
    int poldpkno = 0;
    QString pOldtradeno, pOldtableno;
    QString pOldareano;  // the area of the first table of a move
    QString paddtableno;
    int paddtablepk = 0;
    QString pNowareano;
    bool paddmode = false;
    bool psqlquery = false;  // server data mode: the tables' rows are the server's
    QString stextbox1;       // "鎖定處理" asks the next order click to toggle the settle lock
    bool paddlock = false;
    int pprepkno = 0;
    bool pTablesize = false, pTablemove = false;
    bool layoutMode = false;

protected:
    void formInit() override;

private:
    void takeOrder(TableButton* b);
    // The settle lock of a table on the server: toggled when asked, else checked.
    // Answers whether ordering may go on.
    bool settleLockAllows(const QString& tableno);
    void takeAreaOrder(TableButton* b);
    QString say(const QString& chinese, const QString& english) const;
    QString notFree() const;
    void layoutClick(TableButton* b);
    void listForClearing(TableButton* b);
    void moveClick(TableButton* b);
    void splitClick(TableButton* b);
    void bindClick(TableButton* b);
    void drawTable(const TableRow& row);
    void repaint(TableButton* b);
    void refreshBound(const TableRow& main);
    void endOperation();
    // The mode buttons show the mode in force.
    void showMode();
    // The tables where the map reads and writes them: locally or, in server data mode, on the server.
    DiningTables tables();
    QString station() const;
    QString staffNumber(QString* shift);
    void clearBorders();

    const bool areaButtons_;
    QFrame* tablectn_ = nullptr;
    QComboBox* areas_ = nullptr;
    QHash<int, TableButton*> buttons_;
    QVector<QPushButton*> modeButtons_;
    fw::BoxTable layoutBoxes_;  // getkey2 .. getkey11
    QWidget* layoutPanel_ = nullptr;
    QTimer* timer1_ = nullptr;
};

void registerTableWindows();

}  // namespace zv::orderentry
