#pragma once
// The counter "櫃檯作業": the rental desk's one screen. Its lists show the vehicles
// free on a date by group, the free vehicles of the group clicked with their nearest
// reservation, and every rental not yet returned (overdue ones marked). Its buttons
// open the documents, queries, schedules and registers with the customer, vehicle,
// driver and department at the desk handed over, and rebuild the lists after every
// document (only the rows the document wrote). The counter never writes to the
// database.
#include "framework/controls/stdforms.h"
#include "framework/document/boxtable.h"

#include <QPointer>
#include <QVector>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace zv::db {
class ChangeWatch;
}

namespace zv::fw {
class CursorGrid;
struct RowQuery;
}  // namespace zv::fw

namespace zv::counter {

// The program-wide values through which the counter hands its header block to the
// windows it opens (and the department, seen while the window is open).
namespace handover {
inline const QStringList kAll = {"lcCtmno",    "lcCtmname", "lcTel1",     "lcMobtel", "lcAddressc", "lcCarno",
                                 "lcCarbrand", "lcCarsize", "lcDriverno", "ldDate",   "lcTradeno",  "lcDeptno"};
// Creates them blank where the program does not have them yet.
void declare();
// Blanks every one of them, the date included.
void blank();
// Sets those of `copies` (bits of kAll) from the header block's row.
void from(const db::Cursor& header, int copies);
}  // namespace handover

class CounterForm : public fw::StdForm {
    Q_OBJECT
public:
    explicit CounterForm(QWidget* parent = nullptr);

    // The window a button opens and its arguments.
    struct Opening {
        QString window;
        QVariantList args;
    };
    // What one button of the counter does; the buttons stand in the table's order,
    // five to a row.
    struct Action {
        const char* name;  // the button's object name
        const char* caption;
        int pad = 0, bar = 0;  // its rights cell; 0: none
        enum Kind { Document, Query, Register, Other } kind;
        int copies;  // which hand-over values it fills (bits of handover::kAll)
        // Every window it may open: while the program has none of them the button is
        // disabled and says so.
        QStringList windows;
        // The window it opens now; `quick`: setting 1/344 asks for the quick windows.
        Opening (*opens)(bool quick);
    };
    static const QVector<Action>& actions();
    // The header block's row, blank but for the working date; the register records
    // its code boxes copy from.
    static std::unique_ptr<db::Cursor> headerBlock();
    static const QVector<fw::CopySpec>& headerCopies();
    // Runs a button as its click does, inside the error boundary under its caption.
    void press(const QString& name);

    // The lists, rebuilt as their buttons do.
    void rebuildFree();
    void rebuildUnreturned();
    // The lists after a document window: only the vehicles and rentals whose rows
    // it wrote are read again (all of them when the query date or the order
    // changed since the last rebuild, or another workstation saved since), and the
    // grids keep their rows.
    void updateAfter(const db::ChangeWatch& written);
    QString othersCommits();
    void clearHeader();
    void groupClicked();

    db::Cursor& header();
    db::Cursor& groups();
    db::Cursor& picked();
    db::Cursor& unreturned();
    fw::CursorGrid* grid(const QString& name) const;  // "Grid1" groups, "Grid2" their vehicles, "Grid3" unreturned
    QComboBox* sortBox() const { return sort_; }
    // The window opened last by a document button, while it is open.
    QWidget* documentWindow() const { return document_; }

    // The table the lists are laid out from (in counter.cpp).
    struct ScreenList;

protected:
    void formInit() override;

private:
    static const QVector<ScreenList>& lists();
    void layOut();
    QWidget* buildHeader();
    QWidget* buildButtons();
    QWidget* buildLists();
    void pickedTicked();
    void unreturnedTicked();
    void pickBrand();
    void pickModel();
    void queryInto(const QString& window, const QString& variable, const QString& field);
    bool allowed(int pad, int bar, bool quick);
    void run(const Action& a);
    void afterDocument(const db::ChangeWatch& written);
    int unreturnedOrder() const;
    void tick();
    void showEvent(QShowEvent* e) override;

    fw::BoxTable header_;
    QComboBox* sort_ = nullptr;
    QTimer* timer_ = nullptr;
    QPointer<QWidget> document_;
    bool fitted_ = false;
    QDate freeDate_;            // the day the free-vehicle list was built for
    int unreturnedOrder_ = -1;  // the order the unreturned list was built in
    // What other connections had committed to the lists' databases when each list
    // was last read whole: another workstation's save since then changes it.
    QString freeSeen_, unreturnedSeen_;
};

QWidget* openCounter(const QVariantList& args);

}  // namespace zv::counter
