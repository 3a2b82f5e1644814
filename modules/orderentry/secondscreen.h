#pragma once
// The customer's second screen: the current line and the totals (scr2_data, one
// row) and the order's lines as entered (scr2_datai), which the goods buttons write,
// and the window that shows them on a second display when there is one.
#include "order.h"
#include "services/db/database.h"

#include <QWidget>

class QLabel;
class QListWidget;

namespace zv::orderentry {

struct SecondScreenSummary {
    QString name;
    Decimal qty, price, amount;
    int itemCount = 0;
    Decimal total;
};

// The line text of the summary: quantity, " X ", price, "=", amount, each without blanks.
QString secondScreenLine(const SecondScreenSummary& s, int qtyDecimals, int priceDecimals, int amountDecimals);

// Sets every row of scr2_data to the summary (a row is made when there is none).
void writeSecondScreenSummary(db::Database& db, const SecondScreenSummary& s, int qtyDecimals, int priceDecimals,
                              int amountDecimals);
// Appends a row of the line to scr2_datai, under the name given.
void appendSecondScreenLine(db::Database& db, const OrderLine& line, const QString& name);
// Sets the row of scr2_datai under the line's key to the line, under the name given.
void refreshSecondScreenLine(db::Database& db, const OrderLine& line, const QString& name);
// Whether the menu goods write their lines to scr2_datai: the second screen is the
// customer display (3/91 "2") and shows the lines (8/390 "1").
bool secondScreenDetails();

// The window of the second screen: it shows what the tables hold and is placed on the
// second display when there is one.
class SecondScreen : public QWidget {
    Q_OBJECT
public:
    explicit SecondScreen(db::Database& db, QWidget* parent = nullptr);
    // Shows what the tables hold now.
    void reload();

private:
    db::Database& db_;
    QLabel* line1_;
    QLabel* line2_;
    QLabel* total_;
    QListWidget* lines_;
};

}  // namespace zv::orderentry
