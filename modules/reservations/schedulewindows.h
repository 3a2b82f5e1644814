#pragma once
// The day-grid windows: the vehicle schedule vehisch "車輛排程查詢系統", the driver
// schedule drvsch "司機排程查詢系統" with their prints pvehisch and pdrvsch, and the
// availability picker rentcar "可租車輛查詢系統" with its period dialog rentrange
// "租車期間". Each shows one row per vehicle or driver and one cell per day from a
// start date, filled by fillSchedule; none writes to a table.
#include "schedule.h"

#include "framework/controls/pickers.h"
#include "framework/controls/stdforms.h"

#include <QDate>

class QLabel;
class QToolButton;

namespace zv::fw {
class CursorGrid;
class GetKey;
class OpKey;
class PChoiceW;
}  // namespace zv::fw

namespace zv::reservations {

enum class GridRole { Vehicles, Drivers, Availability };

// The criteria, the grid and the buttons of one day-grid window, built on its form.
class DayGrid : public QObject {
    Q_OBJECT
public:
    DayGrid(fw::StdForm& form, GridRole role);

    fw::CursorGrid* grid() const { return grid_; }
    db::Cursor& rows() const;
    // The start date box and the span group ("7天", "15天", "31天": 1, 2, 3).
    fw::GetKey* startBox() const { return start_; }
    fw::OpKey* spanGroup() const { return span_; }
    QDate startDate() const;
    int span() const;
    // The buttons "查詢預約", "列印預約" (schedules only) and "結束作業".
    QToolButton* queryButton() const { return query_; }
    QToolButton* printButton() const { return print_; }
    QToolButton* closeButton() const { return close_; }

    // The query with the criteria as they stand.
    void runQuery();
    // What leaving the start date box does: new headings; the rows are emptied.
    void startDateLeft();
    // A double-click on day column `day` (1 to 31) of grid row `row` (from 1).
    void dayClicked(int row, int day);
    // The heading of a day column.
    QString heading(int day) const;

    // The date of day column n.
    QDate dayDate(int day) const { return shownStart_.addDays(day - 1); }

signals:
    // A free day picked in the availability picker.
    void freeDayPicked(const QString& carno, const QDate& day);

private:
    void build();
    void setHeadings();
    void showSpan();
    void openDocuments(bool rentals, const QString& key, const QDate& day);
    void pickAttribute(int which);
    void queryKey(fw::PChoiceW* range, bool end);

    fw::StdForm& form_;
    GridRole role_;
    QString view_;
    QString keyField_;
    fw::PChoiceW* keys_ = nullptr;
    fw::PChoiceW* departments_ = nullptr;
    QVector<fw::GetKey*> texts_;
    fw::GetKey* start_ = nullptr;
    fw::OpKey* span_ = nullptr;
    fw::CursorGrid* grid_ = nullptr;
    QToolButton* query_ = nullptr;
    QToolButton* print_ = nullptr;
    QToolButton* close_ = nullptr;
    QDate shownStart_;  // the start date the headings were made from
    bool startLeft_ = false;
    QString boundHeadings_;  // the first and last heading the grid was bound with
};

// The vehicle and driver schedules: query windows in editing mode for their life.
class ScheduleForm : public fw::StdForm {
    Q_OBJECT
public:
    explicit ScheduleForm(GridRole role);
    DayGrid* dayGrid() const { return grid_; }
    // "列印預約": the print window over the rows of the last query.
    void print();

private:
    GridRole role_;
    DayGrid* grid_;
};

// The print of a schedule's rows through the layout of its span, in the schedule's
// session: rows copied with every field, ldHdate1.. the headings from the last
// query's start date. `rights`: the schedule's rights, which the report bar honours.
class SchedulePrint : public fw::PickWindow {
    Q_OBJECT
public:
    SchedulePrint(GridRole role, const QString& rights, QWidget* parent);
    void run(int mode, int firstPage = 0, int lastPage = 0, const QString& exportProgram = {});

private:
    GridRole role_;
};

// The layout a schedule prints with for a span option (1 to 3), and its number of
// day columns.
QString scheduleLayout(GridRole role, int spanOption);
int headingCount(int spanOption);

// The availability picker: answers the return date (also in ldRetdate), with the
// picked day in ldRentdate and the vehicle in lcCarno; an empty date when nothing
// was picked or the period was cancelled.
class AvailabilityPicker : public fw::PickWindow {
    Q_OBJECT
public:
    explicit AvailabilityPicker(QWidget* parent);
    DayGrid* dayGrid() const { return grid_; }
    QVariant answer() const override;

private:
    void picked(const QString& carno, const QDate& day);
    DayGrid* grid_;
};

// The period dialog: the vehicle lcCarno and the rent date ldRentdate shown, the
// return date typed; answers it, or an empty date when cancelled. A period that
// another booking of the vehicle takes is refused with its numbers.
std::unique_ptr<fw::PickWindow> makeRentRange(const QVariantList& args, QWidget* parent);

void registerScheduleWindows();

}  // namespace zv::reservations
