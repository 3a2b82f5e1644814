#pragma once
// The counter "櫃檯作業": the rental desk's one screen. Its lists show the vehicles
// free on a date by group, the free vehicles of the group clicked with their nearest
// reservation, and every rental not yet returned (overdue ones marked). Its buttons
// open the documents, queries, schedules and registers with the customer, vehicle,
// driver and department at the desk handed over, and rebuild the lists after every
// document. The counter never writes to the database.
#include "framework/windows/stdforms.h"

#include <QPointer>
#include <QVector>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

namespace zv::fw {
class CursorGrid;
struct RowQuery;
}

namespace zv::counter {

// The program-wide values through which the counter hands its header block to the
// windows it opens (and the department, seen while the window is open).
namespace handover {
inline const QStringList kAll = {"lcCtmno", "lcCtmname", "lcTel1", "lcMobtel", "lcAddressc", "lcCarno", "lcCarbrand",
                                 "lcCarsize", "lcDriverno", "ldDate", "lcTradeno", "lcDeptno"};
// Creates them blank where the program does not have them yet.
void declare();
// Blanks every one of them, the date included.
void blank();
}  // namespace handover

class CounterForm : public fw::StdForm {
    Q_OBJECT
public:
    explicit CounterForm(QWidget* parent = nullptr);

    // What one button of the counter does.
    struct Action {
        const char* name;      // the button's object name
        const char* caption;
        int pad = 0, bar = 0;  // its rights cell; 0: none
        enum Kind { Document, Query, Register, Other } kind;
        int copies;            // which hand-over values it fills (bits of handover::kAll)
    };
    static const QVector<Action>& actions();
    // Runs a button as its click does.
    void press(const QString& name);

    // The lists, rebuilt as their buttons do.
    void rebuildFree();
    void rebuildUnreturned();
    void clearHeader();
    void groupClicked();

    db::Cursor& header();
    db::Cursor& groups();
    db::Cursor& picked();
    db::Cursor& unreturned();
    fw::CursorGrid* grid(const QString& name) const;   // "Grid1" groups, "Grid2" their vehicles, "Grid3" unreturned
    QComboBox* sortBox() const { return sort_; }
    QLabel* clockLabel() const { return clock_; }
    // The window opened last by a document button, while it is open.
    QWidget* documentWindow() const { return document_; }

protected:
    void formInit() override;

private:
    QWidget* buildHeader();
    QWidget* buildButtons();
    QWidget* buildLists();
    void customerLeft();
    void vehicleLeft();
    void driverLeft();
    void pickedTicked();
    void unreturnedTicked();
    void pickBrand();
    void pickModel();
    QString pickFrom(const fw::RowQuery& query, const QString& list);
    void queryInto(const QString& window, const QString& variable, const QString& field);
    bool allowed(int pad, int bar, bool quick);
    void handOver(int copies);
    void openDocument(const Action& a);
    void afterDocument();
    QString choose(const Action& a, QVariantList* args) const;
    void tick();

    QComboBox* sort_ = nullptr;
    QLabel* clock_ = nullptr;
    QTimer* timer_ = nullptr;
    QPointer<QWidget> document_;
};

QWidget* openCounter(const QVariantList& args);

}  // namespace zv::counter
